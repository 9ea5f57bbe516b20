// The parameter files on generated data: a DCF template of 2,000 objects (plain objects, records
// with four sub-objects and compact arrays) read into a dictionary; the dictionary's values
// written back into the template, which expands the compact arrays first (also at 20,000
// objects, in the template's order and shuffled, where each section is found elsewhere than
// after the last one); a whole DCF built from the dictionary and stored; and a ZPF file of
// 10,000 records loaded and copied into a dictionary.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/DictionaryOrder.h"
#include "parameters/DcfParameterFile.h"
#include "parameters/DeviceDescriptionRecords.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/ZpfParameterFile.h"
#include "platform/File.h"
#include "platform/StringFormat.h"

namespace
{
// One flag serves every load, read, write and build below. It is constant, so it stays at 1
// through all iterations.
const ParameterRunFlag k_Running{1};

// Builds one complete section ending in a blank line, so that sections can simply be appended to
// each other. The value goes into ParameterValue while DefaultValue stays 0. Values must stay
// within the limits written here; the largest one generated for 20,000 objects is 19,998 x 7 =
// 139,986.
std::string Variable(const std::string& section, const std::string& name, int value)
{
    return FormatString("[%s]\r\nParameterName=%s\r\nObjectType=0x7\r\nDataType=0x0007\r\nLowLimit=0x00000000\r\n"
                        "HighLimit=0x7FFFFFFF\r\nAccessType=rw\r\nDefaultValue=0x00000000\r\nPDOMapping=0\r\n"
                        "ParameterValue=%d\r\n\r\n",
                        section.c_str(), name.c_str(), value);
}

// Every fifth object a record with four sub-objects, every tenth a compact array of four.
std::string GenerateDcf(int objects)
{
    std::string lists = "[MandatoryObjects]\r\nSupportedObjects=0\r\n\r\n[OptionalObjects]\r\nSupportedObjects=0\r\n\r\n";
    lists += FormatString("[ManufacturerObjects]\r\nSupportedObjects=%d\r\n", objects);
    std::string sections;
    for (int i = 0; i < objects; ++i)
    {
        // Indices run upwards without gaps. 20,000 objects end at 0x2000 + 19,999 = 0x6E1F, so the
        // four hex digits of the section names suffice.
        const int index = 0x2000 + i;
        // The list counts from 1 while i counts from 0: the first line is "1=0x2000".
        lists += FormatString("%d=0x%.4X\r\n", i + 1, index);
        const std::string name = FormatString("%.4X", index);
        // This test must come before the one for records, because every i with i % 10 == 9 also
        // has i % 5 == 4. Records are thus left with i = 4, 14, 24 and so on: 2,000 objects give
        // 200 arrays, 200 records and 1,600 plain objects.
        if (i % 10 == 9)
            sections += FormatString("[%s]\r\nCompactSubObj=4\r\nParameterName=Array %d\r\nObjectType=0x8\r\n"
                                     "DataType=0x0007\r\nAccessType=rw\r\nDefaultValue=0x00000000\r\n"
                                     "PDOMapping=0\r\n\r\n",
                                     name.c_str(), i);
        else if (i % 5 == 4)
        {
            sections += FormatString("[%s]\r\nSubNumber=4\r\nParameterName=Record %d\r\nObjectType=0x9\r\n\r\n",
                                     name.c_str(), i);
            // The count matches the SubNumber written above. For i = 4 the sections are 2004sub0
            // to 2004sub3, with the values 0 to 3.
            for (int s = 0; s < 4; ++s)
                sections += Variable(FormatString("%ssub%X", name.c_str(), s), FormatString("Field %d", s), s);
        }
        else
            sections += Variable(name, FormatString("Parameter %d", i), i * 7);
    }
    return "[FileInfo]\r\nFileName=drive.dcf\r\n\r\n" + lists + "\r\n" + sections;
}

// Replaces whatever the file held. Callers load from it as it is left here, without rewinding, and
// some do so again in each iteration.
void Fill(CMemFile& file, const std::string& bytes)
{
    file.SetLength(0);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

// Loads the text into the caller's file object, then reads the dictionary out of that object. A
// failed load skips the read, and either failure returns false.
bool ReadDcf(const std::string& text, CDcfParameterFile& file, CObjectDictionary& dictionary)
{
    CMemFile memory;
    Fill(memory, text);
    return file.LoadFromMemFile(nullptr, memory, &k_Running) &&
           file.ReadObjectDictionary(nullptr, dictionary, &k_Running);
}

// The text is generated once, outside the timing. Each timed iteration covers copying it into a
// memory file, loading, reading, and destroying both objects.
void DcfReadObjectDictionary(benchmark::State& state)
{
    const std::string text = GenerateDcf(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        CDcfParameterFile file;
        CObjectDictionary dictionary;
        if (!ReadDcf(text, file, dictionary))
        {
            // SkipWithError only marks the run as failed; the loop has to be left explicitly.
            state.SkipWithError("the template did not read");
            break;
        }
        benchmark::DoNotOptimize(dictionary);
    }
    state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(DcfReadObjectDictionary)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The timed write on its own, for the instruction counts of scripts/bench.sh.
[[gnu::noinline]] bool WriteDcfValues(CDcfParameterFile& file, const CObjectDictionary& dictionary)
{
    return file.WriteObjectDictionary(nullptr, dictionary, &k_Running) != FALSE;
}

// The dictionary comes from the same text as the template, so each object written has its section
// there. Only the order of the objects differs between the two callers.
void WriteValuesIntoTemplate(benchmark::State& state, bool shuffled)
{
    const std::string text = GenerateDcf(static_cast<int>(state.range(0)));
    CDcfParameterFile source;
    CObjectDictionary read;
    if (!ReadDcf(text, source, read))
    {
        state.SkipWithError("the template did not read");
        return;
    }
    CObjectDictionary dictionary;
    CopyObjects(read, shuffled, &dictionary);
    CMemFile memory;
    Fill(memory, text);
    for (auto _ : state)
    {
        // Each write goes into a fresh template: the first write expands its compact arrays.
        // Loading the template and freeing it afterwards are not timed.
        state.PauseTiming();
        // Held by pointer so that the file can be destroyed by reset() while the timer is paused,
        // instead of at the end of the loop body.
        auto file = std::make_unique<CDcfParameterFile>();
        const bool loaded = file->LoadFromMemFile(nullptr, memory, &k_Running);
        state.ResumeTiming();
        // A failed load skips the write and is reported by the same check below, once the timer
        // runs again.
        const bool written = loaded && WriteDcfValues(*file, dictionary);
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
        if (!written)
        {
            state.SkipWithError("the values were not written");
            break;
        }
    }
}
void DcfWriteValuesIntoTemplate(benchmark::State& state)
{
    WriteValuesIntoTemplate(state, false);
}
BENCHMARK(DcfWriteValuesIntoTemplate)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

void DcfWriteValuesIntoTemplateShuffled(benchmark::State& state)
{
    WriteValuesIntoTemplate(state, true);
}
BENCHMARK(DcfWriteValuesIntoTemplateShuffled)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dictionary is read once before the timing; each iteration then builds a new file from it,
// with default-constructed header objects, and stores it.
void DcfBuildAndStore(benchmark::State& state)
{
    CDcfParameterFile source;
    CObjectDictionary dictionary;
    if (!ReadDcf(GenerateDcf(static_cast<int>(state.range(0))), source, dictionary))
    {
        state.SkipWithError("the template did not read");
        return;
    }
    CFileInfo fileInfo;
    CComments comments;
    CToolInfos toolInfos;
    CDeviceInfo deviceInfo;
    CDummyUsage dummyUsage;
    CDeviceCommissioning commissioning;
    // Lives outside the loop so that its length can be reported after the last iteration.
    CMemFile out;
    for (auto _ : state)
    {
        CDcfParameterFile file;
        if (!file.BuildFile(nullptr, fileInfo, comments, toolInfos, deviceInfo, dummyUsage, commissioning, dictionary,
                            &k_Running) ||
            !file.StoreToMemFile(nullptr, out, &k_Running))
        {
            state.SkipWithError("the file was not built");
            break;
        }
    }
    state.counters["file_bytes"] = static_cast<double>(out.GetLength());
}
BENCHMARK(DcfBuildAndStore)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ZPF file as the class library's archive writes it: short string prefixes.
std::string GenerateZpf(int records)
{
    std::string bytes;
    // The length takes a single byte, so strings must stay short; the longest here has 16
    // characters.
    const auto text = [&](const std::string& s) {
        bytes += static_cast<char>(s.size());
        bytes += s;
    };
    // Writes the low byte first: 0x2126 in two bytes becomes 26 21.
    const auto number = [&](unsigned value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // The fields carry neither names nor separators, so their order and widths alone define the
    // header.
    text("3.1");
    number(5, 1);
    text("07.03.2019 16.45");
    text("");
    number(0, 4);
    for (int i = 0; i < 4; ++i)
        number(0x2126, 2);
    text("tester");
    text("Drive parameters");
    for (int i = 0; i < records; ++i)
    {
        // Index and sub-index together count up, so no pair repeats: i = 300 gives 0x2001 with
        // sub-index 44, and the last of 10,000 records is 0x2027 with sub-index 15.
        number(0x2000 + i / 256, 2);
        number(i % 256, 1);
        text(FormatString("Parameter %d", i));
        number(7, 2);
        text("RW");
        text(FormatString("%d", i * 3));
    }
    return bytes;
}

// The bytes are generated once; each iteration loads them into a new file object and copies the
// records into a new dictionary, whose destruction is timed too.
void ZpfLoad(benchmark::State& state)
{
    CMemFile memory;
    Fill(memory, GenerateZpf(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        CZpfParameterFile file;
        CObjectDictionary dictionary;
        if (!file.LoadFromMemFile(nullptr, memory, &k_Running) ||
            !file.ReadObjectDictionary(nullptr, dictionary, &k_Running))
        {
            state.SkipWithError("the file did not load");
            break;
        }
        benchmark::DoNotOptimize(dictionary);
    }
    state.counters["file_bytes"] = static_cast<double>(memory.GetLength());
}
BENCHMARK(ZpfLoad)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
