// Writing object values into an XDC template of 2,000 objects (every fifth a record of two
// sub-objects): the dictionary read from the template written back in document order, where each
// entry is found one step after the last, and with its objects shuffled, where each search passes
// the list at most once.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/DictionaryOrder.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/XdcParameterFile.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

namespace
{
// Every load, read and write gets the address of this one constant flag, so no benchmark changes
// it while it runs.
const ParameterRunFlag k_Running{1};

// The default value is always 0 and only the actual value varies, so apart from the zeros an
// object's value can be told from its default.
std::string Variable(const char* element, const std::string& address, const std::string& name, int value)
{
    return FormatString("\t\t\t\t\t<%s %s name=\"%s\" objectType=\"7\" dataType=\"0x0007\" accessType=\"rw\" "
                        "PDOmapping=\"TPDO\" defaultValue=\"0\" actualValue=\"%d\"/>\n",
                        element, address.c_str(), name.c_str(), value);
}

// Indices run upward without gaps from 0x2000. For 2000 objects they end at 0x27CF, with 1600
// plain variables and 400 records, which makes 2400 values in all.
std::string GenerateXdc(int objects)
{
    std::string list;
    for (int i = 0; i < objects; ++i)
    {
        // The precision pads to four upper-case hex digits: i = 10 gives index="200A".
        const std::string index = FormatString("index=\"%.4X\"", 0x2000 + i);
        // The objects with i = 4, 9, 14 and so on fall through to the record branch.
        if (i % 5 != 4)
        {
            list += Variable("CANopenObject", index, FormatString("Parameter %d", i), i);
            continue;
        }
        list += FormatString("\t\t\t\t\t<CANopenObject %s name=\"Record %d\" objectType=\"9\">\n", index.c_str(), i);
        for (int s = 0; s < 2; ++s)
        {
            list += '\t';
            // Both sub-objects carry the same name, so only the sub-index, 00 or 01, tells them
            // apart.
            list += Variable("CANopenSubObject", FormatString("subIndex=\"%.2X\"", s), "Field", s);
        }
        list += "\t\t\t\t\t</CANopenObject>\n";
    }
    std::string text = "<?xml version=\"1.0\"?>\n<ISO15745ProfileContainer>\n\t<ISO15745Profile>\n\t\t<ProfileHeader>\n"
                       "\t\t\t<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>\n\t\t</ProfileHeader>\n"
                       "\t\t<ProfileBody>\n\t\t\t<ApplicationLayers communicationEntityType=\"slave\">\n"
                       "\t\t\t\t<CANopenObjectList>\n";
    text += list;
    text += "\t\t\t\t</CANopenObjectList>\n\t\t\t</ApplicationLayers>\n\t\t</ProfileBody>\n\t</ISO15745Profile>\n"
            "</ISO15745ProfileContainer>\n";
    return text;
}

// The same memory file is loaded for the source and again in each iteration, so a load has to
// leave it readable for the next.
bool LoadTemplate(CXdcParameterFile& file, CMemFile& memory)
{
    return file.LoadFromMemFile(nullptr, memory, &k_Running) != FALSE;
}

// The timed write on its own, for the instruction counts of scripts/bench.sh.
[[gnu::noinline]] bool WriteXdcValues(CXdcParameterFile& file, const CObjectDictionary& dictionary)
{
    return file.WriteObjectDictionary(nullptr, dictionary, &k_Running) != FALSE;
}

// Shared body of both benchmarks, which differ only in the order of the dictionary's objects.
void WriteValues(benchmark::State& state, bool shuffled)
{
    const std::string text = GenerateXdc(static_cast<int>(state.range(0)));
    CMemFile memory;
    memory.Write(text.data(), static_cast<UINT>(text.size()));
    CXdcParameterFile source;
    CObjectDictionary read;
    if (!LoadTemplate(source, memory) || !source.ReadObjectDictionary(nullptr, read, &k_Running))
    {
        state.SkipWithError("the template did not read");
        return;
    }
    CObjectDictionary dictionary;
    // The order is fixed once, before the loop, so the shuffling is not timed and each iteration
    // writes the same sequence.
    CopyObjects(read, shuffled, &dictionary);

    for (auto _ : state)
    {
        // Each iteration writes into a freshly loaded template, so no run meets values left by the
        // one before. The load itself is kept out of the measured time.
        state.PauseTiming();
        CXdcParameterFile file;
        const bool loaded = LoadTemplate(file, memory);
        state.ResumeTiming();
        // A template that did not load is never written to. The loop must be left after
        // SkipWithError, which does not end it by itself.
        if (!loaded || !WriteXdcValues(file, dictionary))
        {
            state.SkipWithError("the values were not written");
            break;
        }
    }
}

void XdcWriteValuesInOrder(benchmark::State& state)
{
    WriteValues(state, false);
}
BENCHMARK(XdcWriteValuesInOrder)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void XdcWriteValuesShuffled(benchmark::State& state)
{
    WriteValues(state, true);
}
BENCHMARK(XdcWriteValuesShuffled)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
BENCHMARK_MAIN();
