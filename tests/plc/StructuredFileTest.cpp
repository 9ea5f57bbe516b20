/*
 * Builds compound files (the OLE structured storage format) in memory with CPackageWriter, writes
 * them to a temporary folder and reads them back through CStructuredFile. Most tests share the
 * tree of SamplePackage and reach the file through WritePackage, then compare what was read with
 * the same patterns that went in. As a second opinion, OurListing and OlefileListing turn one file
 * into equal text lines, one by this reader and one by Python's olefile. The last test damages the
 * built bytes at offsets asked of the writer, and checks that the reader refuses them in bounded
 * time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "plc/PackageWriter.h"
#include "plc/StructuredFile.h"
#include "recorder/TemporaryFolder.h"

namespace StructuredFileTestLocal
{
namespace
{

using namespace package_test;

namespace
{
// Rewinds first, so the result is the whole file wherever the position stood, and leaves the
// position after the last byte read. A caller that wants to check the position must do so before
// calling this.
std::string Contents(CMemFile& file)
{
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}

// A small package: streams in the mini stream and in regular sectors, nested storages, names
// that need the code page or that the path rules clean.
std::vector<SNode> SamplePackage()
{
    // The sizes sit on both sides of the format's 4096-byte limit: 4095 bytes still go to the mini
    // stream, 5000 go to regular sectors. The tests count on these sizes, as 5000 bytes take ten
    // sectors of 512 and 200 bytes take four mini sectors of 64. The mixed case of the names
    // serves the lookups that ignore case, and \xFC is a u-umlaut in code page 1252.
    return {
        Storage("FW_1", {Stream("Summary.txt", "[Header]\r\n"),
                         Storage("Parameter", {Stream("ObjectDictionary.eds", Pattern(5000))}),
                         Storage("DocFiles", {Stream("ReadMe.txt", Pattern(4095, 7))})}),
        Storage("fw_2", {Stream("Summary.txt", Pattern(200, 3))}),
        Storage("X_FW", {Storage("M\xFCll", {Stream("Empty", "")})}),
        Storage("FwA1", {Stream("Data", "colon and bang")}),
        Stream("Top.txt", "top"),
    };
}

// A failed write is reported by EXPECT, as ASSERT cannot be used in a function that returns a
// value. The path comes back all the same.
std::string WritePackage(const CTemporaryFolder& folder, const std::string& name, CPackageWriter& writer,
                         std::vector<BYTE>* bytes = nullptr)
{
    std::vector<BYTE> built = writer.Build();
    const std::string path = folder.File(name);
    EXPECT_TRUE(CTemporaryFolder::WriteBytes(path, built));
    // Moving the bytes out has to wait until they are written, as it leaves the local vector
    // without them.
    if (bytes)
        *bytes = std::move(built);
    return path;
}

// The bitwise, reflected CRC-32 that zlib.crc32 computes as well, so that both listings can be
// compared as text. Empty data gives 0, the start value inverted.
DWORD Crc32(const std::string& data)
{
    DWORD crc = 0xFFFFFFFF;
    for (const char c : data)
    {
        // Without the cast a char of 0xFC could be widened with its sign to 0xFFFFFFFC and upset
        // the upper 24 bits.
        crc ^= static_cast<BYTE>(c);
        // Subtracting the low bit from 0 gives a mask: all ones when the bit is set, so the
        // polynomial is applied, and zero when it is not.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// "path size crc" of every stream, as this reader sees the file.
std::vector<std::string> OurListing(CStructuredFile& file)
{
    CStringArray streams;
    EXPECT_TRUE(file.FindStreams("", "", &streams, TRUE));
    std::vector<std::string> lines;
    for (const std::string& full : streams)
    {
        // Every path starts with a backslash, so one is always found. "\Top.txt" splits into the
        // storage "" and the stream "Top.txt", "\FW_1\Summary.txt" into "\FW_1" and "Summary.txt".
        const size_t slash = full.rfind('\\');
        CMemFile content;
        EXPECT_TRUE(file.ReadStream(full.substr(0, slash), full.substr(slash + 1), &content)) << full;
        const std::string data = Contents(content);
        // The leading backslash is cut because the script joins the names without one: "\Top.txt"
        // becomes "Top.txt 3 " and the checksum.
        lines.push_back(full.substr(1) + " " + std::to_string(data.size()) + " " + std::to_string(Crc32(data)));
    }
    // This reader lists in sibling order and olefile in its own, so both sides are sorted before
    // they are compared.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same listing by Debian's olefile; empty where it is not installed (`notInstalled` says so)
// or where it failed on the file (`failure` holds what it said).
std::vector<std::string> OlefileListing(const std::string& path, std::string* notInstalled, std::string* failure)
{
    // The names are written as code page 1252 bytes, the form in which this reader returns them.
    // The four backslashes are halved by C++ and again by Python, which leaves the single
    // separator.
    const std::string script =
        "import sys, zlib\n"
        "try:\n"
        "    import olefile\n"
        "except ImportError:\n"
        "    sys.exit(3)\n"
        "ole = olefile.OleFileIO(sys.argv[1])\n"
        "for entry in ole.listdir(streams=True, storages=False):\n"
        "    data = ole.openstream(entry).read()\n"
        "    line = '\\\\'.join(entry) + ' %d %d\\n' % (len(data), zlib.crc32(data))\n"
        "    sys.stdout.buffer.write(line.encode('cp1252'))\n";
    // The script travels in an environment variable, so its quotes and line breaks need no
    // escaping for the shell. Errors are merged into the output, which is how a Python traceback
    // ends up in `failure`.
    const std::string command = "/usr/bin/python3 -c \"$ZUNA_OLE_SCRIPT\" '" + path + "' 2>&1";
    setenv("ZUNA_OLE_SCRIPT", script.c_str(), 1);
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    if (pipe)
    {
        char buffer[4096];
        size_t n;
        // Reads to the end of the output before pclose, so the script is never cut off while it
        // still writes.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
    }
    // Stays -1 when no pipe could be opened, which ends below as a failure and not as a missing
    // installation.
    const int status = pipe ? pclose(pipe) : -1;
    // 3: the script found no olefile; 127: the shell found no python3.
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitCode == 3 || exitCode == 127)
    {
        *notInstalled = "python3-olefile is not installed (scripts/setup.sh installs it)";
        return {};
    }
    // Lines printed before the script failed are not returned as a listing; they only go into the
    // message.
    if (status != 0)
    {
        *failure = output.empty() ? "exit status " + std::to_string(exitCode) : output;
        return {};
    }
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}
} // namespace

// The parameter is the major version of the format: 3 has sectors of 512 bytes, 4 has sectors of
// 4096.
class StructuredFileVersions : public testing::TestWithParam<int>
{
};

TEST_P(StructuredFileVersions, RegularAndMiniStreamsAreCopiedByteForByte)
{
    CTemporaryFolder folder;
    CPackageWriter writer(GetParam());
    writer.root = SamplePackage();
    const std::string path = WritePackage(folder, "package.cfb", writer);

    CStructuredFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.GetFilePath(), path);
    struct Case
    {
        const char* storage;
        const char* stream;
        std::string content;
    };
    // Each row also tries another spelling of a path: a closing separator, a name in other case,
    // the "Root\" prefix, and an empty path for the root itself.
    const Case cases[] = {
        {"FW_1\\Parameter", "ObjectDictionary.eds", Pattern(5000)},
        {"FW_1\\DocFiles\\", "ReadMe.txt", Pattern(4095, 7)},
        {"fw_2", "summary.TXT", Pattern(200, 3)},
        {"Root\\X_FW\\M\xFCll", "Empty", ""},
        {"", "Top.txt", "top"},
    };
    for (const Case& c : cases)
    {
        CMemFile content;
        ASSERT_TRUE(file.ReadStream(c.storage, c.stream, &content)) << c.storage << " " << c.stream;
        // Must come before Contents, which moves the position itself.
        EXPECT_EQ(content.GetPosition(), 0u);
        EXPECT_EQ(Contents(content), c.content) << c.storage << " " << c.stream;
    }
    // A stream is no storage, and a storage no stream.
    CMemFile content;
    EXPECT_FALSE(file.ReadStream("Top.txt", "Top.txt", &content));
    EXPECT_FALSE(file.ReadStream("FW_1", "Parameter", &content));
    EXPECT_FALSE(file.ReadStream("FW_1", "Summary.txt", nullptr));
}

TEST_P(StructuredFileVersions, OlefileListsTheSameStreamsWithTheSameContent)
{
    if constexpr (sizeof(void*) != 8)
        GTEST_SKIP() << "the cross-check runs in the 64-bit trees";
    CTemporaryFolder folder;
    CPackageWriter writer(GetParam());
    writer.root = SamplePackage();
    // Version 3 past 109 FAT sectors (7 MB) has its FAT listed in DIFAT sectors as well.
    if (GetParam() == 3)
        writer.root.push_back(Stream("Large.bin", Pattern(7400000, 11)));
    // In version 3 the added 7,400,000 bytes fill 14,454 sectors. With 128 entries to a FAT sector
    // that takes at least 113 of them, more than the 109 the header can list.
    const std::string path = WritePackage(folder, "package.cfb", writer);
    std::string notInstalled, failure;
    const std::vector<std::string> theirs = OlefileListing(path, &notInstalled, &failure);
    if (!notInstalled.empty())
        GTEST_SKIP() << notInstalled;
    // Stops here because a failed listing is empty, and comparing it would only bury the real
    // message.
    ASSERT_EQ(failure, "") << "olefile failed on the file";
    CStructuredFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(OurListing(file), theirs);
}

INSTANTIATE_TEST_SUITE_P(V3AndV4, StructuredFileVersions, testing::Values(3, 4));

TEST(StructuredFile, PathsNameTheSameStorageWithOrWithoutRootAndOuterSeparators)
{
    CTemporaryFolder folder;
    CPackageWriter writer;
    writer.root = SamplePackage();
    CStructuredFile file;
    ASSERT_TRUE(file.Open(WritePackage(folder, "package.cfb", writer)));
    for (const char* path : {"FW_1\\DocFiles", "Root\\FW_1\\DocFiles", "\\FW_1\\DocFiles", "FW_1\\DocFiles\\",
                             "\\FW_1\\DocFiles\\", "fw_1\\docfiles"})
    {
        CMemFile content;
        EXPECT_TRUE(file.ReadStream(path, "ReadMe.txt", &content)) << path;
    }
    // ':', '!' and '/' are dropped from an element; "root\" is no prefix of its own.
    CMemFile content;
    // '/' does not separate: "F:w!A/1" is one element and becomes "FwA1".
    EXPECT_TRUE(file.ReadStream("F:w!A/1", "Data", &content));
    EXPECT_FALSE(file.ReadStream("root\\FW_1\\DocFiles", "ReadMe.txt", &content));
    EXPECT_FALSE(file.ReadStream("FW_1\\Missing", "ReadMe.txt", &content));

    // Listings give the path as it was given, a backslash and the name.
    CStringArray storages;
    EXPECT_TRUE(file.FindStorages("", "", &storages));
    // Sibling order: shorter names first, then by upper-case letters ('A' before '_').
    EXPECT_EQ(storages, (CStringArray{"\\FwA1", "\\FW_1", "\\fw_2", "\\X_FW"}));
    storages.clear();
    // The filter ignores case and matches the start of a name: "X_FW" contains the letters but is
    // left out.
    EXPECT_TRUE(file.FindStorages("", "fw", &storages));
    EXPECT_EQ(storages, (CStringArray{"\\FwA1", "\\FW_1", "\\fw_2"}));
    storages.clear();
    EXPECT_TRUE(file.FindStorages("Root\\FW_1", "", &storages));
    EXPECT_EQ(storages, (CStringArray{"Root\\FW_1\\DocFiles", "Root\\FW_1\\Parameter"}));
    EXPECT_FALSE(file.FindStorages("Nowhere", "", &storages));

    // Every stream once, depth first in the order of the sibling trees.
    CStringArray streams;
    EXPECT_TRUE(file.FindStreams("", "", &streams, TRUE));
    // Storages and streams share one sibling order, so "Top.txt" with seven characters follows the
    // storages with four.
    EXPECT_EQ(streams, (CStringArray{"\\FwA1\\Data", "\\FW_1\\DocFiles\\ReadMe.txt",
                                     "\\FW_1\\Parameter\\ObjectDictionary.eds", "\\FW_1\\Summary.txt",
                                     "\\fw_2\\Summary.txt", "\\X_FW\\M\xFCll\\Empty", "\\Top.txt"}));
    streams.clear();
    EXPECT_TRUE(file.FindStreams("", "SUMMARY.txt", &streams, TRUE));
    EXPECT_EQ(streams, (CStringArray{"\\FW_1\\Summary.txt", "\\fw_2\\Summary.txt"}));
    streams.clear();
    EXPECT_TRUE(file.FindStreams("", "", &streams, FALSE));
    EXPECT_EQ(streams, (CStringArray{"\\Top.txt"}));
}

TEST(StructuredFile, OpenCloseAndASecondOpen)
{
    CTemporaryFolder folder;
    CPackageWriter first, second;
    first.root = {Stream("One", "1")};
    second.root = {Stream("Two", "2")};
    const std::string one = WritePackage(folder, "one.cfb", first);
    const std::string two = WritePackage(folder, "two.cfb", second);

    CStructuredFile file;
    EXPECT_FALSE(file.Close());
    CMemFile content;
    EXPECT_FALSE(file.ReadStream("", "One", &content));
    ASSERT_TRUE(file.Open(one));
    ASSERT_TRUE(file.Open(two));
    EXPECT_EQ(file.GetFilePath(), two);
    EXPECT_FALSE(file.ReadStream("", "One", &content));
    // Reads one after the other each stand alone; a read appends at the memory file's position.
    EXPECT_TRUE(file.ReadStream("", "Two", &content));
    // A read leaves the position at 0, so without this step the second "2" would overwrite the
    // first.
    content.Seek(0, CFile::end);
    EXPECT_TRUE(file.ReadStream("", "Two", &content));
    EXPECT_EQ(Contents(content), "22");
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(folder.File("missing.cfb")));
}

// Broken files: each is refused, quickly, whatever table the damage is in.
TEST(StructuredFile, BrokenFilesAreRefusedWithoutLoopsOrLargeAllocations)
{
    CTemporaryFolder folder;
    struct Case
    {
        const char* what;
        int version;
        // Gets the writer for its offsets and the built bytes to change in place.
        std::function<void(CPackageWriter&, std::vector<BYTE>&)> damage;
        bool opens; // the damage shows only when the stream is read
        const char* storage = "FW_1\\Parameter";
        const char* stream = "ObjectDictionary.eds";
    };
    const Case cases[] = {
        {"a looping FAT chain", 3,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             // The chain of ten sectors now runs start+1, +2, +3 and back to +1. Stopping after
             // ten sectors would avoid the endless loop but return wrong data, so the read must
             // fail.
             const DWORD start = w.StartSector("FW_1\\Parameter\\ObjectDictionary.eds");
             PutDword(b, w.FatEntryOffset(start + 3), start + 1);
         },
         true},
        {"a looping FAT chain", 4,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             const DWORD start = w.StartSector("FW_1\\Parameter\\ObjectDictionary.eds");
             PutDword(b, w.FatEntryOffset(start), start);
         },
         true},
        {"a sibling pointing back to its parent", 3,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             PutDword(b, w.EntryOffset(w.EntryId("FW_1\\Summary.txt")) + CPackageWriter::rightSibling, w.EntryId("FW_1"));
         },
         false},
        {"a child pointing to the root", 4,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             PutDword(b, w.EntryOffset(w.EntryId("X_FW\\M\xFCll")) + CPackageWriter::childEntry, 0);
         },
         false},
        {"a stream longer than its chain", 3,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             // 9000 bytes need 18 sectors of 512, and the chain has ten.
             PutDword(b, w.EntryOffset(w.EntryId("FW_1\\Parameter\\ObjectDictionary.eds")) + CPackageWriter::streamSize, 9000);
         },
         true},
        {"a mini stream longer than its chain", 4,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             // 1000 bytes need 16 mini sectors where the chain has four. The size stays below
             // 4096, so the stream is still looked up in the mini FAT.
             PutDword(b, w.EntryOffset(w.EntryId("fw_2\\Summary.txt")) + CPackageWriter::streamSize, 1000);
         },
         true, "fw_2", "Summary.txt"},
        {"a looping mini FAT chain", 3,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             const DWORD start = w.StartSector("fw_2\\Summary.txt");
             PutDword(b, w.MiniFatEntryOffset(start + 2), start);
         },
         true, "fw_2", "Summary.txt"},
        {"a size of 2^40 bytes in a version 4 file", 4,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             // Only the upper half of the 64-bit size is written: 0x100 times 2^32 is 2^40, on top
             // of the 5000 in the lower half.
             PutDword(b, w.EntryOffset(w.EntryId("FW_1\\Parameter\\ObjectDictionary.eds")) + CPackageWriter::streamSize + 4, 0x100);
         },
         true},
        {"a chain leaving the file", 3,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             PutDword(b, w.FatEntryOffset(w.StartSector("FW_1\\Parameter\\ObjectDictionary.eds")), 0x7FFFFFFF);
         },
         true},
        {"a sibling id beyond the directory", 3,
         [](CPackageWriter& w, std::vector<BYTE>& b) {
             PutDword(b, w.EntryOffset(w.EntryId("fw_2")) + CPackageWriter::leftSibling, 0x00FFFFFF);
         },
         false},
        {"a FAT sector count beyond the file", 3, [](CPackageWriter&, std::vector<BYTE>& b) { PutDword(b, 0x2C, 0x10000000); },
         false},
        {"a directory start beyond the file", 4, [](CPackageWriter&, std::vector<BYTE>& b) { PutDword(b, 0x30, 0xFFFFFFF0); },
         false},
        {"a wrong sector size", 3, [](CPackageWriter&, std::vector<BYTE>& b) { b[0x1E] = 12; }, false},
        {"a file cut after its header", 3, [](CPackageWriter&, std::vector<BYTE>& b) { b.resize(512); }, false},
        {"no signature", 4, [](CPackageWriter&, std::vector<BYTE>& b) { b[0] = 'P'; }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(c.version));
        CPackageWriter writer(c.version);
        writer.root = SamplePackage();
        // Build comes first, as the damage is placed by offsets into these bytes.
        std::vector<BYTE> bytes = writer.Build();
        c.damage(writer, bytes);
        const std::string path = folder.File("broken.cfb");
        ASSERT_TRUE(CTemporaryFolder::WriteBytes(path, bytes));
        // Started after the file is written, so the limit covers only the reader's own work.
        const auto began = std::chrono::steady_clock::now();
        CStructuredFile file;
        EXPECT_EQ(file.Open(path) != FALSE, c.opens);
        CMemFile content;
        // Runs after a refused Open too, where the read has to fail on a file that is not open.
        EXPECT_FALSE(file.ReadStream(c.storage, c.stream, &content));
        CStringArray list;
        // The result is not checked, since damage inside a stream's data can leave the directory
        // readable. The call is here for the time limit: the walk must end.
        file.FindStreams("", "", &list, TRUE);
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    }
}

}  // namespace
}  // namespace StructuredFileTestLocal
