// Loads arbitrary bytes as an XML file into the document wrapper (the file text with its
// declaration fixed and its bytes decoded, then the parse and the walk), moves and reads at every
// node as the parameter readers do, edits, indents and saves the document, and reads it back:
// whatever loads must save as a document that loads again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parameters/XmlParser.h"
#include "platform/File.h"

namespace
{
class CReadingParser : public XML_PARSER
{
public:
    void OnElement() override
    {
        if (Tag_Equals("<#document>") && !m_removed)
            m_removed = Remove_Node("/*/*[2]");
        if (Select_Attribute("index"))
            m_read += Get_Attribute_Value().size();
        m_read += Get_TextValue().size();
        if (Move_To_Child("#TEXT#"))
            Move_To_Parent();
        if (Move_To_Child("X"))
        {
            while (Move_To_Next("X"))
                ++m_read;
            Move_To_Parent();
        }
    }

private:
    bool m_removed = false;
    size_t m_read = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemFile file;
    file.Write(data, static_cast<UINT>(size));
    CReadingParser parser;
    if (!parser.Load_From_File(&file))
        return 0;
    parser.Set_Header("xml", "encoding", "utf-8");
    parser.Add_Child_Element("Added");
    parser.Put_Attribute("value", "<&\"\xB5");
    CMemFile saved;
    if (!parser.Save_To_File(&saved))
        __builtin_trap();
    XML_PARSER again;
    if (!again.Load_From_File(&saved))
        __builtin_trap();
    return 0;
}
