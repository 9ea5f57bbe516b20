// Parses arbitrary bytes with the INI file parser, looks up every section and key it read, and
// writes the model. A written model that parses again must write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "parameters/IniFileParser.h"
#include "platform/File.h"

namespace
{
std::string Contents(CFile& file)
{
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

bool ParseAndWrite(const std::string& text, std::string* written)
{
    CMemFile file;
    file.Write(text.data(), static_cast<UINT>(text.size()));
    CIniFileParser parser;
    parser.SetShowErrors(FALSE);
    parser.AttachFile(&file);
    const bool ok = parser.Parse(nullptr, "fuzz.dcf") != FALSE;
    for (const auto& element : parser.GetElements())
    {
        if (!element->IsSection())
            continue;
        // The lookup may find an earlier section of the same name; its keys are all found.
        CIniFileParser::CSection* section = nullptr;
        if (!parser.FindSection(element->GetText(), &section))
            __builtin_trap();
        for (const auto& line : section->GetElements())
        {
            DWORD number = 0;
            std::string value;
            if (line->IsLine() && !parser.GetKeyValue(section, line->GetText(), &value))
                __builtin_trap();
            parser.GetKeyUInt32(section, line->GetText(), &number);
        }
    }
    std::string name;
    parser.GetPreviousSectionName(&name);
    CStringArray names;
    parser.GetSectionNames("*", &names);
    CMemFile out;
    parser.AttachFile(&out);
    if (!parser.WriteFile())
        __builtin_trap();
    *written = Contents(out);
    return ok;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string first;
    if (!ParseAndWrite(text, &first))
        return 0;
    std::string second;
    if (ParseAndWrite(first, &second) && second != first)
        __builtin_trap();
    return 0;
}
