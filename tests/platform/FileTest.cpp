#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/File.h"

namespace FileTestLocal
{
namespace
{

namespace
{
std::string ReadAll(CFile& file)
{
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    file.SeekToBegin();
    bytes.resize(file.Read(bytes.data(), static_cast<UINT>(bytes.size())));
    return bytes;
}
} // namespace

TEST(MemFile, GrowsCutsAndKeepsThePositionWithinBounds)
{
    CMemFile file(16);
    EXPECT_TRUE(file.Write("abcdef", 6));
    EXPECT_EQ(file.GetLength(), 6u);
    // Writing past the end fills the gap with zeros.
    EXPECT_TRUE(file.Seek(2, CFile::end));
    EXPECT_TRUE(file.Write("xy", 2));
    EXPECT_EQ(ReadAll(file), std::string("abcdef\0\0xy", 10));
    char buffer[4] = {};
    EXPECT_TRUE(file.Seek(-3, CFile::end));
    EXPECT_EQ(file.Read(buffer, 4), 3u);
    EXPECT_EQ(std::string(buffer, 3), std::string("\0xy", 3));
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_FALSE(file.Seek(-11, CFile::end));
    EXPECT_EQ(file.GetPosition(), 10u);
    // Cutting moves a position beyond the new end back to it.
    EXPECT_TRUE(file.SetLength(3));
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_TRUE(file.Write("D", 1));
    EXPECT_EQ(ReadAll(file), "abcD");
    EXPECT_FALSE(file.Write(nullptr, 1));
    EXPECT_EQ(file.GetFileName(), "");
}

TEST(DiskFile, CreatesWritesCutsAndReadsBack)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/data.bin";
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite));
        EXPECT_EQ(file.GetFileName(), "data.bin");
        EXPECT_TRUE(file.Write("0123456789", 10));
        EXPECT_TRUE(file.SetLength(4));
        EXPECT_EQ(file.GetPosition(), 4u);
        EXPECT_TRUE(file.Write("x", 1));
        EXPECT_EQ(ReadAll(file), "0123x");
    }
    {
        // Without modeNoTruncate a create empties the file; with it the bytes stay.
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeRead));
        EXPECT_EQ(ReadAll(file), "0123x");
        EXPECT_FALSE(file.Write("y", 1));
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        EXPECT_EQ(file.GetLength(), 0u);
    }
    CFile missing;
    EXPECT_FALSE(missing.Open(std::string(folder) + "/none", CFile::modeRead));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.Read(folder, 1), 0u);
    unlink(path.c_str());
    rmdir(folder);
}

TEST(DiskFile, FileNameIsThePartAfterEitherSeparator)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/a\\b.xdc";
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetFileName(), "b.xdc");
    EXPECT_EQ(file.GetFilePath(), path);
    file.Close();
    unlink(path.c_str());
    rmdir(folder);
}

TEST(DiskFile, TemporaryBesideATargetReplacesItByRename)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string target = std::string(folder) + "/target.dcf";
    {
        CFile old;
        ASSERT_TRUE(old.Open(target, CFile::modeCreate | CFile::modeWrite));
        EXPECT_TRUE(old.Write("old", 3));
    }
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);

    CFile first, second;
    ASSERT_TRUE(first.OpenTemporaryBeside(target));
    ASSERT_TRUE(second.OpenTemporaryBeside(target));
    EXPECT_NE(first.GetFilePath(), second.GetFilePath());
    EXPECT_EQ(first.GetFilePath().rfind(target + ".", 0), 0u);
    EXPECT_EQ(first.GetLength(), 0u);
    struct stat info{};
    ASSERT_EQ(stat(first.GetFilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    EXPECT_TRUE(first.Write("new", 3));
    const std::string firstPath = first.GetFilePath();
    const std::string secondPath = second.GetFilePath();
    first.Close();
    second.Close();
    EXPECT_TRUE(CFile::Rename(firstPath, target));
    CFile check;
    ASSERT_TRUE(check.Open(target, CFile::modeRead));
    EXPECT_EQ(ReadAll(check), "new");
    EXPECT_TRUE(CFile::Remove(secondPath));
    EXPECT_FALSE(CFile::Remove(secondPath));

    CFile nowhere;
    EXPECT_FALSE(nowhere.OpenTemporaryBeside(std::string(folder) + "/missing/target.dcf"));
    EXPECT_FALSE(nowhere.OpenTemporaryBeside(""));
    EXPECT_FALSE(nowhere.IsOpen());
    unlink(target.c_str());
    rmdir(folder);
}

// What the checks before a run report: the folder's and the file's state, before anything is
// opened. Read and write rights are not tried here: the tests may run as root, who has them all.
TEST(DiskFile, ReadAndCreateChecksNameWhatStandsInTheWay)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base(folder);
    {
        CFile file;
        ASSERT_TRUE(file.Open(base + "/a.dcf", CFile::modeCreate | CFile::modeWrite));
    }
    ASSERT_EQ(mkdir((base + "/sub").c_str(), 0755), 0);
    const struct
    {
        std::string path;
        EFileAccess read;
        EFileAccess create;
    } cases[] = {
        {base + "/a.dcf", EFileAccess::ok, EFileAccess::ok},
        {base + "/b.dcf", EFileAccess::missing, EFileAccess::ok},
        {base + "/sub", EFileAccess::denied, EFileAccess::denied},
        {base + "/sub/", EFileAccess::denied, EFileAccess::denied},
        {base + "/none/b.dcf", EFileAccess::missing, EFileAccess::folderMissing},
        {base + "/a.dcf/b.dcf", EFileAccess::missing, EFileAccess::folderMissing}, // a file as folder
        {"", EFileAccess::missing, EFileAccess::denied},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CheckFileReadable(c.path), c.read) << c.path;
        EXPECT_EQ(CheckFileCreatable(c.path), c.create) << c.path;
    }
    unlink((base + "/a.dcf").c_str());
    rmdir((base + "/sub").c_str());
    rmdir(folder);
}

}  // namespace
}  // namespace FileTestLocal
