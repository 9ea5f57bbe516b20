// Loading an XDC parameter document of 2,000 objects (about 1 MB) into the document wrapper:
// the file text read and decoded, the parse, and the walk with a handler that reads each object's
// attributes as the object dictionary does. Throughput counts the file's bytes.

#include <benchmark/benchmark.h>

#include <string>

#include "parameters/XmlParser.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

namespace
{
constexpr int k_Objects = 2000;

// An indented XDC document with k_Objects objects of three sub-objects each.
std::string XdcDocument()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<ISO15745ProfileContainer xmlns=\"http://www.canopen.org/xml/1.0\">\n"
                       "\t<ISO15745Profile>\n\t\t<ProfileBody fileName=\"device.xdc\" fileVersion=\"1\">\n"
                       "\t\t\t<ApplicationLayers>\n\t\t\t\t<CANopenObjectList>\n";
    for (int i = 0; i < k_Objects; ++i)
    {
        text += FormatString("\t\t\t\t\t<CANopenObject index=\"%04X\" name=\"Parameter %d of the drive\" "
                             "objectType=\"9\" uniqueIDRef=\"UID_OBJ_%04X\" subNumber=\"3\">\n",
                             0x2000 + i, i, 0x2000 + i);
        for (int sub = 0; sub < 3; ++sub)
            text += FormatString("\t\t\t\t\t\t<CANopenSubObject subIndex=\"%02X\" name=\"Value %d\" objectType=\"7\" "
                                 "dataType=\"0007\" accessType=\"rw\" defaultValue=\"0x%08X\" "
                                 "PDOmapping=\"optional\" actualValue=\"%d\"/>\n",
                                 sub, sub, i * 3 + sub, i * 7 + sub);
        text += "\t\t\t\t\t</CANopenObject>\n";
    }
    text += "\t\t\t\t</CANopenObjectList>\n\t\t\t</ApplicationLayers>\n\t\t</ProfileBody>\n"
            "\t</ISO15745Profile>\n</ISO15745ProfileContainer>\n";
    return text;
}

class CObjectCounter : public XML_PARSER
{
public:
    void OnElement() override
    {
        if (!Tag_Equals("<CANopenSubObject>"))
            return;
        ++objects;
        for (const char* name : {"subIndex", "dataType", "accessType", "defaultValue", "actualValue"})
            if (Select_Attribute(name))
                bytes += Get_Attribute_Value().size();
    }
    int objects = 0;
    size_t bytes = 0;
};

void XdcLoadAndWalk(benchmark::State& state)
{
    const std::string document = XdcDocument();
    CMemFile file;
    file.Write(document.data(), static_cast<UINT>(document.size()));
    for (auto _ : state)
    {
        CObjectCounter parser;
        if (!parser.Load_From_File(&file) || parser.objects != 3 * k_Objects)
        {
            state.SkipWithError("the document did not load");
            break;
        }
        benchmark::DoNotOptimize(parser.bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(document.size()));
    state.counters["document_bytes"] = static_cast<double>(document.size());
}
BENCHMARK(XdcLoadAndWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
