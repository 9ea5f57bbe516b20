/*
 * Writes ZPF files byte by byte, loads them through CZpfParameterFile and compares what can then
 * be read from it. CZpfWriter makes the bytes, Load runs one watched load and collects the result,
 * the objects and the reported messages, and DescribeEntry turns an object into one comparable
 * line. The global allocation functions are replaced so that the largest request made during a
 * load is known, which shows whether a length in the file was used before it was checked. Reading
 * goes in two steps: a load fills the file object, and the Read calls then copy from it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "ParameterFileTestSupport.h"
#include "core/ConversionFixtures.h"
#include "parameters/ObjectDictionary.h"
#include "parameters/ParameterFileRecords.h"
#include "parameters/ZpfParameterFile.h"
#include "platform/StringFormat.h"

namespace ZpfParameterFileTestLocal
{
namespace
{

namespace
{
// The largest single allocation on this thread while a load is watched, so that a test sees
// whether a length from the file was trusted before it was checked.
thread_local bool t_watchingAllocations = false;
// Set back to 0 by Load before each watched load. It is kept per thread, so allocations on other
// threads do not count.
thread_local size_t t_largestAllocation = 0;

// Common body of both forms of operator new. It must not allocate through new itself, which would
// call it again.
void* Allocate(std::size_t size)
{
    // Noted before the memory is requested, so a huge request counts even when malloc refuses it.
    if (t_watchingAllocations && size > t_largestAllocation)
        t_largestAllocation = size;
    // operator new has to return a valid pointer for a size of 0 as well, while malloc(0) may
    // return null, so at least one byte is requested.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    // operator new may not return null, so failure has to be an exception.
    throw std::bad_alloc();
}
} // namespace

}  // namespace
}  // namespace ZpfParameterFileTestLocal

// The allocation functions are replaced for the whole program, so they stay global.
void* operator new(std::size_t size)
{
    return ZpfParameterFileTestLocal::Allocate(size);
}
void* operator new[](std::size_t size)
{
    return ZpfParameterFileTestLocal::Allocate(size);
}
void operator delete(void* p) noexcept
{
    // Memory from the replaced operator new comes from malloc, so each form of delete has to hand
    // it to free.
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
// The forms with a size are replaced too, so that a delete which passes the size ends in free like
// the others. The size itself is not needed.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace ZpfParameterFileTestLocal
{
namespace
{

namespace
{
// Writes ZPF bytes: little-endian numbers and archive strings in each prefix form.
class CZpfWriter
{
public:
    // Keeps the low 8 bits only, which lets Word pass its whole value for the first byte. Each
    // writer method returns the object, so calls can be chained in file order.
    CZpfWriter& Byte(unsigned value)
    {
        bytes += static_cast<char>(value & 0xFF);
        return *this;
    }
    // The low byte goes first: 0x2126 becomes 26 21. Dword and Qword are built from this in the
    // same order, so 0xDEADBEEF becomes EF BE AD DE.
    CZpfWriter& Word(unsigned value) { return Byte(value).Byte(value >> 8); }
    CZpfWriter& Dword(uint32_t value) { return Word(value & 0xFFFF).Word(value >> 16); }
    CZpfWriter& Qword(uint64_t value) { return Dword(static_cast<uint32_t>(value)).Dword(value >> 32); }
    CZpfWriter& Raw(const std::string& raw)
    {
        bytes += raw;
        return *this;
    }
    // The shortest prefix, as the class library writes it.
    CZpfWriter& String(const std::string& text)
    {
        // Lengths up to 254 take one byte, because 0xFF announces a longer form. Lengths up to
        // 0xFFFD take 16 bits: 0xFFFE there marks a wide string and 0xFFFF announces a 32-bit
        // length.
        if (text.size() < 0xFF)
            Byte(static_cast<unsigned>(text.size()));
        else if (text.size() < 0xFFFE)
            Byte(0xFF).Word(static_cast<unsigned>(text.size()));
        else
            Byte(0xFF).Word(0xFFFF).Dword(static_cast<uint32_t>(text.size()));
        return Raw(text);
    }
    // Uses the 32-bit form even for a short text, so a reader can be tested without a huge string.
    // "rww" becomes FF FF FF 03 00 00 00 and the three letters.
    CZpfWriter& String32(const std::string& text)
    {
        return Byte(0xFF).Word(0xFFFF).Dword(static_cast<uint32_t>(text.size())).Raw(text);
    }
    // One step further: 0xFFFFFFFF in place of the 32-bit length announces a length of 64 bits.
    CZpfWriter& String64(const std::string& text)
    {
        return Byte(0xFF).Word(0xFFFF).Dword(0xFFFFFFFF).Qword(text.size()).Raw(text);
    }
    // UTF-16 characters behind the marker, with the short or the 16-bit prefix after it.
    CZpfWriter& Wide(const std::u16string& text)
    {
        // The marker is FF FE FF in the file. The length after it counts 16-bit units and not
        // bytes, so 3 characters are followed by 6 bytes.
        Byte(0xFF).Word(0xFFFE);
        if (text.size() < 0xFF)
            Byte(static_cast<unsigned>(text.size()));
        else
            Byte(0xFF).Word(static_cast<unsigned>(text.size()));
        for (char16_t c : text)
            Word(c);
        return *this;
    }

    // The fields have no tags, so a reader depends on this order alone. The four words in the
    // middle are the ones GetDeviceVersion returns, in the same order.
    CZpfWriter& Header(const std::string& tool = "3.1", unsigned nodeId = 5,
                       const std::string& date = "07.03.2019 16.45", const std::string& user = "tester",
                       const std::string& description = "Drive parameters")
    {
        String(tool).Byte(nodeId).String(date).String("second").Dword(0xDEADBEEF);
        Word(0x2126).Word(0x0301).Word(0x1234).Word(0x0005);
        return String(user).String(description);
    }
    // Records follow the header directly, with no count in front of them, so the end of the file
    // is what ends the list.
    CZpfWriter& Record(unsigned index, unsigned subIndex, const std::string& name, unsigned dataType,
                       const std::string& access, const std::string& value)
    {
        return Word(index).Byte(subIndex).String(name).Word(dataType).String(access).String(value);
    }

    // Open to the tests, which cut, pad and extend the bytes to make damaged files.
    std::string bytes;
};

struct SLoaded
{
    bool ok = false;
    std::vector<std::string> objects;
    std::vector<std::string> reported;
    size_t largestAllocation = 0; // of the load
};

// Gives one line for an object, such as "6040sub0 Controlword|6|rw|0x000F": index and subindex in
// hexadecimal, name, data type as a decimal number, access and value.
std::string DescribeEntry(const CObjectEntry& entry)
{
    std::string name, access, value;
    entry.GetParameterName(&name);
    entry.GetAccessTypeDcfText(&access);
    // A dash stands for a value that has no text, which keeps it apart from an empty one.
    if (!entry.GetValueText(&value))
        value = "-";
    return FormatString("%.4Xsub%X %s|%d|%s|%s", entry.GetIndex(), entry.GetSubIndex(), name.c_str(),
                        entry.GetDataType(), access.c_str(), value.c_str());
}

// The lines follow the order of the iterator and duplicates are not merged, so the tests can
// compare the order and the number of objects too.
std::vector<std::string> Describe(const CObjectDictionary& dictionary)
{
    std::vector<std::string> lines;
    const auto entries = dictionary.CreateEntryIterator();
    for (entries->MoveFirst(); !entries->IsEnd(); entries->MoveNext())
        lines.push_back(DescribeEntry(*entries->GetCurrent()));
    return lines;
}

// Loads the bytes from a disk file, so that a file error names a path.
SLoaded Load(CZpfParameterFile& file, const std::string& bytes, const std::string& path)
{
    WriteDiskFile(path, bytes);
    CTestJob job;
    file.SetReportHandling(&job.report);
    SLoaded loaded;
    t_largestAllocation = 0;
    // Only the load itself is watched. Writing the disk file and describing the objects allocate
    // as well and would distort the number.
    t_watchingAllocations = true;
    loaded.ok = file.Load(&job, path, &job.running) != FALSE;
    t_watchingAllocations = false;
    loaded.largestAllocation = t_largestAllocation;
    CObjectDictionary dictionary;
    // Done after a failed load too, so that the objects read before the failure can be compared.
    // If there is nothing to copy, the list stays empty.
    if (file.ReadObjectDictionary(nullptr, dictionary, &k_Running))
        loaded.objects = Describe(dictionary);
    loaded.reported = job.Reported();
    // The report belongs to the local job, which ends with this function, while the file object
    // lives on in the caller and must not keep the pointer.
    file.SetReportHandling(nullptr);
    return loaded;
}

} // namespace

// One file uses every form of string prefix: one byte, 16, 32 and 64 bits, and wide characters.
// The other fields of the header are then checked through the Read calls.
TEST(ZpfParameterFile, HeaderAndRecordsInEveryStringForm)
{
    FixedTimeZone zone;
    CTemporaryFolder folder;
    // 300 characters are more than the 254 that fit the one-byte prefix, so the name is written
    // with a 16-bit length.
    const std::string longName(300, 'n');
    CZpfWriter writer;
    writer.Header();
    writer.Record(0x6040, 0, "Controlword", 6, "RW", "0x000F");
    // The value is decimal in the file and comes back in hexadecimal: 4660 is 0x1234, shown with
    // eight digits for this data type.
    writer.Word(0x2000).Byte(1).String(longName).Word(7).String32("rww").String64("4660");
    writer.Word(0x2001).Byte(0).Wide(u"Gr\u00FC\u00DFe \u20AC").Word(9).Wide(u"Const").Wide(u"\u00B5s");
    // The same address twice: both are kept, in file order.
    writer.Record(0x6040, 0, "Controlword", 6, "RW", "0x0006");
    // What cannot be read is kept as the entry makes it.
    writer.Record(0x3000, 2, "Odd", 0x1234, "readable", "x");

    // The 300 characters go behind 0xFF and 300 as a 16-bit number.
    const std::string prefix300 = "\xFF\x2C\x01";
    EXPECT_NE(writer.bytes.find(prefix300 + longName), std::string::npos);

    CZpfParameterFile file;
    const SLoaded loaded = Load(file, writer.bytes, folder.Path("drive.zpf"));
    EXPECT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.reported.empty());
    // Access texts come back in lower case, and wide text comes back as one byte per character,
    // the euro sign as \x80. In the last record the unknown data type becomes 0, the unknown
    // access "ro", and the value has no text. The literal with \xDF is split because the e after
    // it would otherwise be read as another hexadecimal digit.
    const std::vector<std::string> expected = {
        "6040sub0 Controlword|6|rw|0x000F",
        "2000sub1 " + longName + "|7|rww|0x00001234",
        "2001sub0 Gr\xFC\xDF" "e \x80|9|const|\xB5s",
        "6040sub0 Controlword|6|rw|0x0006",
        "3000sub2 Odd|0|ro|-",
    };
    EXPECT_EQ(loaded.objects, expected);

    CToolInfos tool;
    EXPECT_TRUE(file.ReadToolInfos(nullptr, tool, nullptr));
    EXPECT_EQ(tool.GetToolVersion(), "3.1");
    CDeviceCommissioning commissioning;
    EXPECT_TRUE(file.ReadDeviceCommissioning(nullptr, commissioning, nullptr));
    EXPECT_EQ(commissioning.GetNodeId(), 5);
    WORD versions[4] = {};
    EXPECT_TRUE(file.GetDeviceVersion(&versions[0], &versions[1], &versions[2], &versions[3]));
    EXPECT_EQ(std::vector<WORD>(versions, versions + 4), (std::vector<WORD>{0x2126, 0x0301, 0x1234, 0x0005}));

    CFileInfo info;
    // Set beforehand to show that ReadFileInfo leaves the file name alone, since the header holds
    // none.
    info.SetFileName("kept");
    EXPECT_TRUE(file.ReadFileInfo(nullptr, info, &k_Running));
    EXPECT_EQ(info.GetDescription(), "Drive parameters");
    EXPECT_EQ(info.GetCreationTime(), Local(2019, 3, 7, 16, 45));
    // The header holds one date and one user, and each serves for the creation and for the
    // modification.
    EXPECT_EQ(info.GetModificationTime(), Local(2019, 3, 7, 16, 45));
    EXPECT_EQ(info.GetCreatedBy(), "tester");
    EXPECT_EQ(info.GetModifiedBy(), "tester");
    EXPECT_EQ(info.GetFileName(), "kept");
    EXPECT_EQ(info.GetEDSVersion(), "0.0");

    std::string title, extension;
    file.GetFormatInfo(&title, &extension);
    EXPECT_EQ(title, "Zuna Parameter File");
    EXPECT_EQ(extension, "zpf");
    EXPECT_EQ(file.GetTextFormat(), 0);
}

TEST(ZpfParameterFile, AWideToolVersion)
{
    CTemporaryFolder folder;
    CZpfWriter writer;
    // The length 10 is given because the literal holds zero bytes: 3 for the marker, 1 for the
    // length and 6 for the three characters.
    writer.Raw(std::string("\xFF\xFE\xFF\x03Z\0P\0F\0", 10));
    writer.Byte(1).String("01.01.2020 00.00").String("").Dword(0).Word(1).Word(2).Word(3).Word(4);
    writer.String("").String("");
    CZpfParameterFile file;
    EXPECT_TRUE(Load(file, writer.bytes, folder.Path("wide.zpf")).ok);
    CToolInfos tool;
    file.ReadToolInfos(nullptr, tool, nullptr);
    EXPECT_EQ(tool.GetToolVersion(), "ZPF");
}

TEST(ZpfParameterFile, AHeaderAloneIsAnEmptyDictionary)
{
    CTemporaryFolder folder;
    CZpfParameterFile file;
    CObjectDictionary target;
    // Before a load there is nothing to copy.
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, target, &k_Running));
    WORD version = 9;
    // Null pointers are allowed for the parts a caller does not want. Before a load the version is
    // 0, and it replaces the 9 set above.
    EXPECT_TRUE(file.GetDeviceVersion(&version, nullptr, nullptr, nullptr));
    EXPECT_EQ(version, 0);

    CZpfWriter writer;
    writer.Header();
    EXPECT_TRUE(Load(file, writer.bytes, folder.Path("header.zpf")).ok);
    // The target already holds an entry, and the read must remove it: the copy replaces the
    // content and does not add to it.
    CObjectEntry old;
    old.SetIndex(0x1000);
    target.AddEntry(&old);
    CTestJob job;
    EXPECT_TRUE(file.ReadObjectDictionary(&job, target, &job.running));
    EXPECT_TRUE(Describe(target).empty());
    EXPECT_EQ(job.StatusTexts(), std::vector<std::string>{"Reading ObjectDictionary from File"});
}

// Each case ends too early or claims more bytes than there are. The load must fail with one
// message, keep the records that were complete, and allocate nothing near the claimed size.
TEST(ZpfParameterFile, ShortFilesAndLengthsBeyondTheFileFail)
{
    CTemporaryFolder folder;
    CZpfWriter header;
    header.Header();
    CZpfWriter twoRecords = header;
    twoRecords.Record(0x6040, 0, "Controlword", 6, "RW", "0x000F").Record(0x6060, 0, "Mode", 2, "RW", "1");

    const auto cut = [](const std::string& bytes, size_t drop) { return bytes.substr(0, bytes.size() - drop); };
    // Up to 100 bytes in all, of which a string claims far more.
    const auto claiming = [](CZpfWriter writer) {
        // Pads the bytes to exactly 100, so that some data follows the false length and the reader
        // has something to compare it with.
        writer.bytes.resize(100, 'x');
        return writer.bytes;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> objects; // read before the failure
        const char* tool;                 // the header's tool version as far as it was read
    };
    // The length that wraps is 0x8000000000000010 characters of two bytes each. Doubled in 64 bits
    // it becomes 0x20, that is 32 bytes, which would fit in the file. A check made after the
    // multiplication would let it pass, so the limit has to be compared before doubling.
    const Case cases[] = {
        {"an empty file", "", {}, ""},
        {"a header cut in its last string", cut(header.bytes, 1), {}, "3.1"},
        {"a record cut in its value", cut(twoRecords.bytes, 1), {"6040sub0 Controlword|6|rw|0x000F"}, "3.1"},
        {"a record cut after its index", header.bytes + std::string("\x40", 1), {}, "3.1"},
        {"a 32-bit length of 0x7FFFFFFF", claiming(CZpfWriter().Byte(0xFF).Word(0xFFFF).Dword(0x7FFFFFFF)), {}, ""},
        {"a 64-bit length beyond any memory",
         claiming(CZpfWriter().Byte(0xFF).Word(0xFFFF).Dword(0xFFFFFFFF).Qword(0xFFFFFFFFFFFFFFF0ULL)), {}, ""},
        {"a 64-bit length that wraps when doubled",
         claiming(CZpfWriter().Byte(0xFF).Word(0xFFFE).Byte(0xFF).Word(0xFFFF).Dword(0xFFFFFFFF).Qword(
             0x8000000000000010ULL)),
         {}, ""},
        {"a wide string one byte short", CZpfWriter().Byte(0xFF).Word(0xFFFE).Byte(2).Raw("a").bytes, {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CZpfParameterFile file;
        const std::string path = folder.Path("short.zpf");
        const SLoaded loaded = Load(file, c.bytes, path);
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.reported, std::vector<std::string>{"file 1 " + path + " Failed Loading Binary Format"});
        EXPECT_EQ(loaded.objects, c.objects);
        // No length is trusted beyond the bytes that remain: nothing near the claimed size is
        // allocated.
        EXPECT_LT(loaded.largestAllocation, 4096u);
        // Guards the check above: if the replaced operator new were not in use, the number would
        // stay 0 and the upper limit would hold without having tested anything.
        EXPECT_GT(loaded.largestAllocation, 0u) << "the load's allocations were not watched";
        CToolInfos tool;
        file.ReadToolInfos(nullptr, tool, nullptr);
        // The tool version is the first field, so it survives when the file breaks off later and
        // is empty when that field is the broken one.
        EXPECT_EQ(tool.GetToolVersion(), c.tool);
    }
}

TEST(ZpfParameterFile, DatesAndTheRunFlag)
{
    FixedTimeZone zone;
    CTemporaryFolder folder;
    struct Case
    {
        const char* date;
        LONG running;
        bool ok;
        TIME64 created; // 0: as constructed
        const char* createdBy;
    };
    // Put into the info object before each read, so that an untouched time can be told from one
    // that was set.
    const TIME64 constructed = Local(2000, 1, 1, 12, 0);
    const Case cases[] = {
        {"07.03.2019 16.45", 1, true, Local(2019, 3, 7, 16, 45), "tester"},
        {"07.03.2019 16.4", 1, false, constructed, ""},  // 15 characters
        {"31.02.2019 16.45", 1, false, constructed, ""}, // no such day
        // A cleared flag takes the time value 0 for every time; the users are still set.
        {"07.03.2019 16.45", 0, true, 0, "tester"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.date);
        CZpfWriter writer;
        writer.Header("3.1", 5, c.date);
        CZpfParameterFile file;
        // The load succeeds even with a bad date, because the date text is only interpreted by
        // ReadFileInfo.
        ASSERT_TRUE(Load(file, writer.bytes, folder.Path("dates.zpf")).ok);
        CFileInfo info;
        info.SetCreationDate(&constructed);
        info.SetCreationTime(&constructed);
        const ParameterRunFlag running{c.running};
        // A date that cannot be read makes the call fail and leaves the times and the users as
        // they were. The description has been set by then, so a failed call does not leave the
        // object unchanged.
        EXPECT_EQ(file.ReadFileInfo(nullptr, info, &running) != FALSE, c.ok);
        EXPECT_EQ(info.GetDescription(), "Drive parameters"); // set before the date is read
        EXPECT_EQ(info.GetCreationTime(), c.created);
        EXPECT_EQ(info.GetCreatedBy(), c.createdBy);
    }

    // A load that finds the flag cleared reads nothing and succeeds.
    CZpfWriter writer;
    writer.Header().Record(0x6040, 0, "Controlword", 6, "RW", "1");
    CMemFile memory;
    FillFile(memory, writer.bytes);
    CZpfParameterFile file;
    const ParameterRunFlag stopped{0};
    // Stopping is not an error, so the result is true, but no data was taken in. The dictionary
    // read that follows has nothing to copy and returns false.
    EXPECT_TRUE(file.LoadFromMemFile(nullptr, memory, &stopped));
    CObjectDictionary dictionary;
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    // A copy that finds it cleared fails.
    EXPECT_TRUE(file.LoadFromMemFile(nullptr, memory, &k_Running));
    // The file is loaded this time, so it is the cleared flag alone that makes the copy fail.
    EXPECT_FALSE(file.ReadObjectDictionary(nullptr, dictionary, &stopped));
}

// Each way of writing must return false, leave the files on disk as they were and report nothing.
// Save is tried on an existing path and on a new one, since the first could empty a file and the
// second could create one.
TEST(ZpfParameterFile, TheFormatIsReadOnly)
{
    CTemporaryFolder folder;
    const std::string existing = folder.Path("existing.zpf");
    CZpfWriter writer;
    writer.Header();
    WriteDiskFile(existing, writer.bytes);
    CZpfParameterFile file;
    // Loaded first, so that the refusal to save cannot come from having no data.
    ASSERT_TRUE(file.Load(nullptr, existing, &k_Running));
    CTestJob job;
    file.SetReportHandling(&job.report);
    EXPECT_FALSE(file.Save(&job, existing, &job.running));
    EXPECT_FALSE(file.Save(&job, folder.Path("new.zpf"), &job.running));
    EXPECT_EQ(ReadDiskFile(existing), writer.bytes);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"existing.zpf"});
    CMemFile memory;
    CFileInfo info;
    CToolInfos tool;
    CDeviceCommissioning commissioning;
    CObjectDictionary dictionary;
    EXPECT_FALSE(file.StoreToMemFile(&job, memory, &job.running));
    EXPECT_FALSE(file.WriteFileInfo(&job, info, &job.running));
    EXPECT_FALSE(file.WriteToolInfos(&job, tool, &job.running));
    EXPECT_FALSE(file.WriteDeviceCommissioning(&job, commissioning, &job.running));
    EXPECT_FALSE(file.WriteObjectDictionary(&job, dictionary, &job.running));
    EXPECT_EQ(memory.GetLength(), 0u);
    EXPECT_TRUE(job.Reported().empty());
}

// The index goes up after every 256 records, so the subindex stays within one byte and no address
// occurs twice. The last record is number 9999: 39 full blocks make index 0x2027, the rest of 15
// makes subindex F, and the value is 0x270F.
TEST(ZpfParameterFile, TenThousandRecords)
{
    CZpfWriter writer;
    writer.Header();
    for (unsigned i = 0; i < 10000; ++i)
        writer.Record(0x2000 + i / 256, i % 256, "P", 7, "rw", std::to_string(i));
    CMemFile memory;
    FillFile(memory, writer.bytes);
    CZpfParameterFile file;
    ASSERT_TRUE(file.LoadFromMemFile(nullptr, memory, &k_Running));
    CObjectDictionary dictionary;
    ASSERT_TRUE(file.ReadObjectDictionary(nullptr, dictionary, &k_Running));
    const std::vector<std::string> objects = Describe(dictionary);
    // An assertion and not an expectation, because back() on an empty vector is undefined.
    ASSERT_EQ(objects.size(), 10000u);
    EXPECT_EQ(objects.back(), "2027subF P|7|rw|0x0000270F");
}

}  // namespace
}  // namespace ZpfParameterFileTestLocal
