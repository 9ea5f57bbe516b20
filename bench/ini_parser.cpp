// The INI file parser on a generated DCF file of 2,000 objects (about 26,000 lines): the parse
// through the 10,000-byte read buffer, and reading every key in file order, which the parser's
// search cursors make one step per lookup: the time per lookup stays the same for a file ten
// times smaller.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "parameters/IniFileParser.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

namespace
{
// Builds a DCF text in memory, puts it in a memory file and times the parser on it in two
// benchmarks. One parses the whole text afresh in every iteration; the other parses once, untimed,
// and then times lookups of every object's section and keys. The section names that the generator
// returns beside the text drive those lookups. These keys must stand in the order in which the
// generator writes them, or the lookups no longer follow the file.
const char* const k_Keys[] = {"ParameterName", "ObjectType", "DataType", "LowLimit", "HighLimit", "AccessType",
                               "DefaultValue", "PDOMapping", "ObjFlags", "ParameterValue", "Denotation"};

struct Dcf
{
    std::string text;
    std::vector<std::string> sections;
};

// Sections are named in upper-case hex without a prefix: object 10 becomes [200A], with
// DefaultValue 0x0000001E (10 * 3) and ParameterValue 70 (10 * 7).
Dcf Generate(int objects)
{
    Dcf dcf;
    dcf.text = "[FileInfo]\r\nFileName=drive.dcf\r\nFileVersion=1\r\nCreationDate=03-04-2011\r\n\r\n";
    dcf.sections.push_back("FileInfo");
    for (int i = 0; i < objects; ++i)
    {
        const std::string name = FormatString("%X", 0x2000 + i);
        dcf.sections.push_back(name);
        dcf.text += FormatString("[%s]\r\nParameterName=Parameter %d of the drive\r\nObjectType=0x7\r\n"
                                 "DataType=0x0007\r\nLowLimit=0x00000000\r\nHighLimit=0x7FFFFFFF\r\n"
                                 "AccessType=rw\r\nDefaultValue=0x%08X\r\nPDOMapping=0\r\nObjFlags=0\r\n"
                                 "ParameterValue=%d\r\nDenotation=\r\n\r\n",
                                 name.c_str(), i, i * 3, i * 7);
    }
    return dcf;
}

// Truncates first, so that nothing of an earlier, longer text is left behind the new one.
void FillFile(CMemFile& file, const std::string& text)
{
    file.SetLength(0);
    file.Write(text.data(), static_cast<UINT>(text.size()));
}

void DcfParse(benchmark::State& state)
{
    const Dcf dcf = Generate(static_cast<int>(state.range(0)));
    CMemFile file;
    FillFile(file, dcf.text);
    for (auto _ : state)
    {
        // A new parser per iteration starts without elements of the previous parse; its
        // construction and destruction are in the measured time.
        CIniFileParser parser;
        parser.SetShowErrors(FALSE);
        parser.AttachFile(&file);
        if (!parser.Parse(nullptr, "drive.dcf"))
        {
            state.SkipWithError("the file did not parse");
            break;
        }
        benchmark::DoNotOptimize(parser.GetElements().size());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(dcf.text.size()));
    state.counters["file_bytes"] = static_cast<double>(dcf.text.size());
}
BENCHMARK(DcfParse)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void DcfReadKeysInFileOrder(benchmark::State& state)
{
    const Dcf dcf = Generate(static_cast<int>(state.range(0)));
    // Declared before the parser that is given its address, so it is destroyed after it.
    CMemFile file;
    FillFile(file, dcf.text);
    CIniFileParser parser;
    parser.SetShowErrors(FALSE);
    parser.AttachFile(&file);
    if (!parser.Parse(nullptr, "drive.dcf"))
    {
        state.SkipWithError("the file did not parse");
        return;
    }
    int64_t lookups = 0;
    std::string value;
    for (auto _ : state)
    {
        // Restarted on each pass, so it ends as the count of one pass: 12 per object (the section
        // and 11 keys), 24,000 for 2,000 objects.
        lookups = 0;
        // Starts at 1 because section 0 is FileInfo, which has none of the keys looked up.
        for (size_t s = 1; s < dcf.sections.size(); ++s)
        {
            CIniFileParser::CSection* section = nullptr;
            if (!parser.FindSection(dcf.sections[s], &section))
            {
                state.SkipWithError("a section was not found");
                return;
            }
            ++lookups;
            for (const char* key : k_Keys)
            {
                // Denotation is written without a value and must still count as found, or the run
                // ends with an error.
                if (!parser.GetKeyValue(section, key, &value))
                {
                    state.SkipWithError("a key was not found");
                    return;
                }
                ++lookups;
            }
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetItemsProcessed(state.iterations() * lookups);
    state.counters["lookups"] = static_cast<double>(lookups);
}
BENCHMARK(DcfReadKeysInFileOrder)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
