#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/FifoRelease.h"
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

// A store through a link replaces the file the link leads to, in that file's folder, and the
// link stays; a relative link is read from the link's folder, a chain is followed to its end.
TEST(DiskFile, AStoreThroughALinkReplacesTheFileItLeadsTo)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base(folder);
    ASSERT_EQ(mkdir((base + "/shared").c_str(), 0755), 0);
    const std::string real = base + "/shared/real.dcf";
    {
        CFile old;
        ASSERT_TRUE(old.Open(real, CFile::modeCreate | CFile::modeWrite));
        EXPECT_TRUE(old.Write("old", 3));
    }
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("shared/real.dcf", (base + "/link.dcf").c_str()), 0);
    ASSERT_EQ(symlink((base + "/link.dcf").c_str(), (base + "/chain.dcf").c_str()), 0);
    ASSERT_EQ(symlink("shared/gone.dcf", (base + "/dangling.dcf").c_str()), 0);
    ASSERT_EQ(symlink("loop.dcf", (base + "/loop.dcf").c_str()), 0);

    const struct
    {
        const char* link;
        std::string file; // the file that takes the new text
    } cases[] = {
        {"/link.dcf", real},
        {"/chain.dcf", real},
        {"/dangling.dcf", base + "/shared/gone.dcf"}, // as a write through it would create it
    };
    for (const auto& c : cases)
    {
        const std::string link = base + c.link;
        EXPECT_EQ(CheckFileCreatable(link), EFileAccess::ok) << c.link;
        CFile store;
        ASSERT_TRUE(store.OpenTemporaryBeside(link)) << c.link;
        const std::string temporary = store.GetFilePath();
        EXPECT_EQ(temporary.rfind(c.file + ".", 0), 0u) << temporary;
        EXPECT_TRUE(store.Write(c.link, static_cast<UINT>(std::strlen(c.link))));
        store.Close();
        ASSERT_TRUE(CFile::Rename(temporary, link)) << c.link;
        struct stat info{};
        ASSERT_EQ(lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.link << " is still a link";
        CFile check;
        ASSERT_TRUE(check.Open(c.file, CFile::modeRead));
        EXPECT_EQ(ReadAll(check), c.link);
        ASSERT_EQ(stat(c.file.c_str(), &info), 0);
        if (c.file == real)
        {
            EXPECT_EQ(info.st_mode & 07777, 0640u) << "the permissions of the file replaced";
        }
    }
    // A loop of links cannot be written through.
    CFile loop;
    EXPECT_FALSE(loop.OpenTemporaryBeside(base + "/loop.dcf"));
    EXPECT_EQ(CheckFileCreatable(base + "/loop.dcf"), EFileAccess::denied);
    std::filesystem::remove_all(base);
}

// A store is refused for a file that may not be written, as an open for writing would be for
// this user, and also for one that nobody may write, which root could open but whose owner
// marked it read-only. In a child without root's rights (when the tests run as root) the
// refusal is exactly that of the open.
TEST(DiskFile, AStoreNeverReplacesAWriteProtectedFile)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base(folder);
    ASSERT_EQ(chmod(folder, 0777), 0); // the child may create files in it
    const struct
    {
        const char* name;
        mode_t mode;
        bool storable; // for this user
    } cases[] = {
        {"/read-only.dcf", 0444, false},
        {"/nobody.dcf", 0000, false},
        {"/owner-writes.dcf", 0644, true},
        {"/group-writes.dcf", 0464, getuid() == 0},
        {"/all-write.dcf", 0666, true},
    };
    for (const auto& c : cases)
    {
        const std::string path = base + c.name;
        {
            CFile file;
            ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
            EXPECT_TRUE(file.Write("old", 3));
        }
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        CFile store;
        EXPECT_EQ(store.OpenTemporaryBeside(path), c.storable) << c.name;
        EXPECT_EQ(CheckFileCreatable(path), c.storable ? EFileAccess::ok : EFileAccess::denied) << c.name;
        if (store.IsOpen())
        {
            EXPECT_TRUE(CFile::Remove(store.GetFilePath()));
        }
    }
    if (getuid() == 0)
    {
        // Another user: the files are root's, so only what the others may write can be stored.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            int wrong = 0;
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(100);
            for (const auto& c : cases)
            {
                const std::string path = base + c.name;
                const int fd = open(path.c_str(), O_WRONLY);
                const bool writable = fd >= 0;
                if (fd >= 0)
                    close(fd);
                CFile store;
                const bool stored = store.OpenTemporaryBeside(path);
                if (stored)
                    CFile::Remove(store.GetFilePath());
                wrong += stored != writable || (CheckFileCreatable(path) == EFileAccess::ok) != writable ||
                         writable != (c.mode == 0666);
            }
            _exit(wrong);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "cases where the store and the open disagree";
    }
    for (const auto& c : cases)
    {
        CFile check;
        chmod((base + c.name).c_str(), 0644);
        ASSERT_TRUE(check.Open(base + c.name, CFile::modeRead));
        EXPECT_EQ(ReadAll(check), "old") << c.name;
    }
    std::filesystem::remove_all(base);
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
        // A name longer than the folder takes (255 bytes here), and one that leaves no room for
        // what the store's new file beside it adds (".~PID-N"), cannot be created.
        {base + "/" + std::string(252, 'n') + ".dcf", EFileAccess::denied, EFileAccess::denied},
        {base + "/" + std::string(246, 'n') + ".dcf", EFileAccess::missing, EFileAccess::denied},
        {base + "/" + std::string(200, 'n') + ".dcf", EFileAccess::missing, EFileAccess::ok},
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

// Only a regular file is opened for reading; whatever else a name leads to is refused without a
// wait and without a read: a FIFO with no writer (whose open would wait for one), a link to an
// endless device, a device, a socket, a folder.
TEST(DiskFile, AReadOpensRegularFilesOnlyAndNeverWaits)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base(folder);
    CFifoRelease fifo(base + "/fifo.dcf");
    ASSERT_TRUE(fifo.Made());
    ASSERT_EQ(symlink("/dev/zero", (base + "/zero.dcf").c_str()), 0);
    ASSERT_EQ(mkdir((base + "/folder.dcf").c_str(), 0755), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/socket.dcf", folder);
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    for (const std::string& path :
         {base + "/fifo.dcf", base + "/zero.dcf", std::string("/dev/null"), base + "/folder.dcf", base + "/socket.dcf"})
    {
        EXPECT_EQ(CheckFileReadable(path), EFileAccess::denied) << path;
        CFile file;
        EXPECT_FALSE(file.Open(path, CFile::modeRead)) << path;
        EXPECT_FALSE(file.IsOpen());
        std::string bytes = "x";
        EXPECT_FALSE(ReadFileBytes(path, 64, &bytes)) << path;
        EXPECT_EQ(bytes, "") << path;
    }
    EXPECT_FALSE(fifo.Released()) << "a read waited for a writer of the FIFO";
    close(listening);
    std::filesystem::remove_all(base);
}

// A store into what is no regular file writes into it, and never waits for a reader: a FIFO
// that nobody reads is refused at once, as a file that cannot be created, for every open to
// write; /dev/null takes the bytes, and stays the device it is.
TEST(DiskFile, AStoreIntoAFifoThatNobodyReadsIsRefusedAtOnce)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/fifo.dcf";
    const auto text = [](CFile& file) { return file.Write("abc", 3); };
    {
        CFifoRelease fifo(path, CFifoRelease::EOpener::writer);
        ASSERT_TRUE(fifo.Made());
        EXPECT_EQ(StoreReplacing(path, text), EStoreResult::notCreated);
        for (const UINT flags : {UINT(CFile::modeWrite), UINT(CFile::modeReadWrite),
                                 UINT(CFile::modeCreate | CFile::modeWrite),
                                 UINT(CFile::modeCreate | CFile::modeReadWrite)})
        {
            CFile file;
            EXPECT_FALSE(file.Open(path, flags)) << std::hex << flags;
            EXPECT_FALSE(file.IsOpen());
        }
        EXPECT_FALSE(fifo.Released()) << "a store waited for a reader of the FIFO";
    }
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    EXPECT_EQ(StoreReplacing("/dev/null", text), EStoreResult::stored);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    std::filesystem::remove_all(folder);
}

// With a reader there, a store into a FIFO writes all its bytes, waiting for the reader while
// the pipe is full (the reader here takes nothing before the pipe has filled); a reader that
// goes away fails the write, and the host goes on: no SIGPIPE ends it, none is left pending,
// and the signal mask is as it was.
TEST(DiskFile, AStoreIntoAFifoWaitsForItsReaderAndFailsWhenItGoes)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/fifo.csv";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int pipeSize = fcntl(reader, F_GETPIPE_SZ);
    ASSERT_GT(pipeSize, 0);
    std::string bytes(static_cast<size_t>(pipeSize) * 4, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31 + i / 4096);
    std::string received;
    std::thread read([&] {
        // The pipe fills (within a bound of seconds) once the writer has come.
        int waiting = 0;
        for (int queued = 0; ioctl(reader, FIONREAD, &queued) == 0 && queued < pipeSize && waiting < 2000; ++waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) & ~O_NONBLOCK);
        char chunk[8192];
        for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;)
            received.append(chunk, static_cast<size_t>(got));
    });
    EXPECT_EQ(StoreReplacing(path, [&](CFile& file) { return file.Write(bytes.data(), static_cast<UINT>(bytes.size())); }),
              EStoreResult::stored);
    read.join();
    EXPECT_EQ(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes);
    close(reader);

    reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite));
    EXPECT_TRUE(file.Write("abc", 3));
    close(reader);
    EXPECT_FALSE(file.Write("def", 3));
    EXPECT_EQ(errno, EPIPE);
    sigset_t pending;
    sigset_t blocked;
    ASSERT_EQ(sigpending(&pending), 0);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0);
    file.Close();
    EXPECT_TRUE(std::filesystem::is_fifo(path));
    std::filesystem::remove_all(folder);
}

// The opens and closes of a file, as the system tells them while the object lives.
class COpenWatch
{
public:
    explicit COpenWatch(const std::string& path) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    }
    ~COpenWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    COpenWatch(const COpenWatch&) = delete;
    COpenWatch& operator=(const COpenWatch&) = delete;

    // "open", "close written", "close unwritten", in order, since the last call.
    std::vector<std::string> Events()
    {
        std::vector<std::string> events;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                events.push_back(event->mask & IN_OPEN ? "open" : event->mask & IN_CLOSE_WRITE ? "close written"
                                                                                                : "close unwritten");
                p += sizeof(inotify_event) + event->len;
            }
        return events;
    }

private:
    const int m_fd;
};

// A file opened to read and write that turns out to be a FIFO is opened once, for writing alone:
// a writer that came and went first would hand a reader the end of an empty stream before the
// bytes. A FIFO or a device has no length to cut: emptying it, as a writer of a file does
// first, succeeds and changes nothing.
TEST(DiskFile, AFifoOrADeviceIsWrittenAsItIsWithNoLengthToCut)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/fifo.xdc";
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    {
        CFifoReader reader(path);
        ASSERT_TRUE(reader.Opened());
        COpenWatch watch(path);
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite));
        EXPECT_EQ(watch.Events(), (std::vector<std::string>{"open"}));
        EXPECT_TRUE(file.SetLength(0));
        EXPECT_FALSE(file.SetLength(3));
        EXPECT_TRUE(file.Write("abc", 3));
        file.Close();
        EXPECT_EQ(watch.Events(), (std::vector<std::string>{"close written"}));
        EXPECT_EQ(reader.Text(), "abc");
    }
    CFile device;
    ASSERT_TRUE(device.Open("/dev/null", CFile::modeCreate | CFile::modeWrite));
    EXPECT_TRUE(device.SetLength(0));
    EXPECT_TRUE(device.Write("abc", 3));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    std::filesystem::remove_all(folder);
}

// A file opened for reading is read up to the length it had at the open: one that grows
// meanwhile cannot keep a reader going.
TEST(DiskFile, AReadEndsAtTheLengthOfTheFileWhenItWasOpened)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/growing.dcf";
    const int writer = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "abc", 3), 3);
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    ASSERT_EQ(write(writer, "def", 3), 3);
    char buffer[16] = {};
    EXPECT_EQ(file.GetLength(), 3u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
    EXPECT_TRUE(file.Seek(1, CFile::begin));
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 2u);
    // Opened anew it reads the whole file; ReadFileBytes stops at its limit.
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    EXPECT_EQ(ReadAll(file), "abcdef");
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(path, 4, &bytes));
    EXPECT_EQ(bytes, "abcd");
    close(writer);
    std::filesystem::remove_all(folder);
}

// A store that dies part-way leaves its new file beside the target; the next store of that
// target removes it, once its process no longer runs and no store holds the file. A store in
// a child is killed while it writes; the leftovers of a running process, of a store that still
// holds its file, and the files of other targets stay.
TEST(DiskFile, TheNextStoreRemovesWhatAStoreThatDiedLeftBehind)
{
    char folder[] = "/tmp/zuna-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base(folder);
    const std::string target = base + "/target.dcf";
    const auto text = [](const std::string& text) {
        return [text](CFile& file) { return file.Write(text.data(), static_cast<UINT>(text.size())); };
    };
    ASSERT_EQ(StoreReplacing(target, text("old")), EStoreResult::stored);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        StoreReplacing(target, [](CFile& file) {
            file.Write("part", 4);
            raise(SIGKILL);
            return true;
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string killed;
    for (const auto& entry : std::filesystem::directory_iterator(base))
        if (entry.path().string().rfind(target + ".~" + std::to_string(child) + "-", 0) == 0)
            killed = entry.path().string();
    ASSERT_FALSE(killed.empty()) << "the store of the child left its file";

    // A dead process's id, whose file a running store holds (as one of another PID namespace).
    const std::string held = target + ".~" + std::to_string(child) + "-7777";
    const int holder = open(held.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    const std::string running = target + ".~" + std::to_string(getpid()) + "-99";
    const std::string others[] = {running, target + ".~" + std::to_string(child) + "-x",
                                  base + "/other.dcf.~" + std::to_string(child) + "-0"};
    for (const std::string& path : others)
        close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));

    ASSERT_EQ(StoreReplacing(target, text("new")), EStoreResult::stored);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(held));
    for (const std::string& path : others)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    CFile check;
    ASSERT_TRUE(check.Open(target, CFile::modeRead));
    EXPECT_EQ(ReadAll(check), "new");
    close(holder);
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace FileTestLocal
