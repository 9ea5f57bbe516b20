#pragma once
// Shared by the XML document tests: file bytes in and out of memory files, the document's text,
// and a wrapper that records what its walk shows.

#include <gtest/gtest.h>

#include <string>

#include "parameters/XmlParser.h"
#include "platform/File.h"

inline void FillFile(CFile& file, const std::string& bytes)
{
    file.SetLength(0);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

inline std::string FileBytes(CFile& file)
{
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

// The document as written, without the indentation a save adds.
inline std::string DocumentText(const XML_PARSER& parser)
{
    std::string text;
    EXPECT_TRUE(parser.Get_Document_Text(text));
    return text;
}

inline bool LoadText(XML_PARSER& parser, const std::string& bytes)
{
    CMemFile file;
    FillFile(file, bytes);
    return parser.Load_From_File(&file);
}

// One line per OnElement call: "tag path" and, when there are, " text=..." and " name=value".
class RecordingParser : public XML_PARSER
{
public:
    void OnElement() override
    {
        std::string line = m_tag + " " + m_path;
        if (!m_nodeText.empty())
            line += " text=" + m_nodeText;
        for (size_t i = 0; i < m_attributeNames.size(); ++i)
            line += " " + m_attributeNames[i] + "=" + m_attributeValues[i];
        calls += line + "\n";
    }

    std::string calls;
};
