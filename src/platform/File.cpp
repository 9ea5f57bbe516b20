#include "platform/File.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <vector>

#include "platform/ProcessIdentity.h"

// The 32-bit build asks for 64-bit file offsets (see cmake/i686-linux.cmake).
static_assert(sizeof(off_t) == 8, "file offsets need 64 bits");

namespace
{
// As many links in a row as the system follows before it gives up (ELOOP).
constexpr int k_MaxLinksFollowed = 40;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a store to the path replaces: the path itself, or for a symbolic link the file
// it leads to (a relative link read from the link's folder), so that the link stays a link and
// its file gets the new content, as a write through the link would give it. False for a loop of
// links or one that cannot be read.
bool FileReplacedByStore(const std::string& path, std::string* pFile)
{
    std::string current = path;
    for (int followed = 0; followed <= k_MaxLinksFollowed; ++followed)
    {
        struct stat info{};
        if (current.empty() || ::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        {
            *pFile = current;
            return true;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof target)
            return false;
        const size_t slash = current.rfind('/');
        current = target[0] == '/' || slash == std::string::npos
                      ? std::string(target, static_cast<size_t>(length))
                      : current.substr(0, slash + 1).append(target, static_cast<size_t>(length));
    }
    return false;
}

// What a store's new file adds to the target's name: ".~PID-N".
std::string TemporarySuffix(unsigned number)
{
    return ".~" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(number);
}

// An existing regular file that a store may not replace: one this user could not open for
// writing, and one that nobody may write, which a user whom the system lets write anything
// (root) could open, but whose owner marked it read-only.
bool IsWriteProtected(const std::string& path, const struct stat& info)
{
    return S_ISREG(info.st_mode) && ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                                     ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0);
}

// The one open of a file to read. An open of a FIFO waits for a writer and a device's open may
// wait for the device, so what is there is looked at first and a device is never opened; the
// open itself does not wait (O_NONBLOCK), in case something else took the name meanwhile, and
// what it opened is kept only when it is a regular file. -1 otherwise, errno EINVAL for a name
// that names no regular file.
int OpenRegularFileToRead(const std::string& path, int createFlags, struct stat* pInfo)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    int fd;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | createFlags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    if (::fstat(fd, pInfo) != 0 || !S_ISREG(pInfo->st_mode))
    {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; cleared so that the descriptor is a plain one.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The one open of a file to write (access O_WRONLY or O_RDWR). An open of a FIFO for writing
// waits for a reader, and a device's open may wait for the device (a serial line for its
// carrier): this one does not wait (O_NONBLOCK), so that a FIFO that nobody reads is refused at
// once (ENXIO). The descriptor then waits again, so that a write to a reader slower than the
// writer waits for it, as it would without, instead of failing whenever the pipe is full. A FIFO
// is opened for writing alone: opened for reading too, this process would be its own reader, so
// the open would succeed with no reader there, and a write would fill the pipe and wait for ever.
// *pPipe tells whether a pipe was opened.
int OpenToWrite(const std::string& path, int access, int createFlags, bool* pPipe)
{
    const auto open = [&](int how) {
        int fd;
        do
            fd = ::open(path.c_str(), how | createFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        return fd;
    };
    // A FIFO is looked at before it is opened: an open for reading and writing would let a reader
    // that waits in its open go on, and the close before the open for writing alone would then
    // hand it the end of an empty stream.
    struct stat info{};
    if (access == O_RDWR && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
        access = O_WRONLY;
    int fd = open(access);
    if (fd >= 0 && access == O_RDWR && ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
    {
        // Another took the name meanwhile.
        ::close(fd);
        fd = open(O_WRONLY);
    }
    if (fd < 0)
        return -1;
    *pPipe = ::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Holds back, while it lives, the SIGPIPE that a write to a pipe whose reader has gone raises,
// which would end the host: the write fails with EPIPE instead, and the signal it raised is
// taken back. One that was pending already is left to the host.
class CBrokenPipeSignalHeld
{
public:
    explicit CBrokenPipeSignalHeld(bool hold) : m_held(hold)
    {
        if (!m_held)
            return;
        sigemptyset(&m_signal);
        sigaddset(&m_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_signal, &m_before);
        sigset_t pending;
        m_wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~CBrokenPipeSignalHeld()
    {
        if (!m_held)
            return;
        const int error = errno;
        if (m_raised && !m_wasPending)
        {
            const timespec noWait{};
            while (sigtimedwait(&m_signal, nullptr, &noWait) < 0 && errno == EINTR)
            {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
        errno = error;
    }
    CBrokenPipeSignalHeld(const CBrokenPipeSignalHeld&) = delete;
    CBrokenPipeSignalHeld& operator=(const CBrokenPipeSignalHeld&) = delete;

    // After a write that failed with EPIPE.
    void Raised() { m_raised = m_held; }

private:
    const bool m_held;
    bool m_wasPending = false;
    bool m_raised = false;
    sigset_t m_signal{};
    sigset_t m_before{};
};

// The process id in a name that a store of the file name gave its new file (NAME.~PID-N);
// false for any other name.
bool IsTemporaryName(const std::string& name, const std::string& fileName, pid_t* pProcessId)
{
    const std::string prefix = fileName + ".~";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t dash = name.find('-', prefix.size());
    const auto digits = [&](size_t from, size_t to) {
        return to > from && to - from <= 10 && name.find_first_not_of("0123456789", from) >= to;
    };
    if (dash == std::string::npos || !digits(prefix.size(), dash) || !digits(dash + 1, name.size()))
        return false;
    const unsigned long long id = std::strtoull(name.c_str() + prefix.size(), nullptr, 10);
    if (id == 0 || id > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()))
        return false;
    *pProcessId = static_cast<pid_t>(id);
    return true;
}

// Removes the new files that stores of the file left behind when their process ended before
// the rename. A store holds a lock on its file while it writes it, so that a file whose id names
// no running process of this system's view, but whose store runs where ids are counted
// otherwise (another PID namespace sharing the folder), stays.
void RemoveLeftoverTemporaries(const std::string& file)
{
    const std::string folder = FolderOf(file);
    const std::string fileName = file.substr(file.rfind('/') + 1);
    DIR* listing = fileName.empty() ? nullptr : ::opendir(folder.c_str());
    if (!listing)
        return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing))
    {
        pid_t processId = 0;
        if (IsTemporaryName(entry->d_name, fileName, &processId) && !IsProcessRunning(static_cast<DWORD>(processId)))
            leftovers.push_back((folder == "/" ? "" : folder) + "/" + entry->d_name);
    }
    ::closedir(listing);
    for (const std::string& path : leftovers)
    {
        struct stat info{};
        const int fd = OpenRegularFileToRead(path, 0, &info);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Puts the folder's entries on the disk, so that a rename in it outlasts a power loss. Some
// file systems cannot flush a folder; the rename stands all the same.
void FlushFolder(const std::string& folder)
{
    int fd;
    do
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}
} // namespace

EFileAccess CheckFileReadable(const std::string& path)
{
    struct stat info{};
    if (path.empty())
        return EFileAccess::missing;
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EFileAccess::missing : EFileAccess::denied;
    if (!S_ISREG(info.st_mode) || ::access(path.c_str(), R_OK) != 0)
        return EFileAccess::denied;
    return EFileAccess::ok;
}

bool ReadFileBytes(const std::string& path, size_t limit, std::string* pBytes)
{
    int fd = -1;
    if (!ReadFileBytesKeepingOpen(path, limit, pBytes, &fd))
        return false;
    ::close(fd);
    return true;
}

bool ReadFileBytesKeepingOpen(const std::string& path, size_t limit, std::string* pBytes, int* pFd)
{
    pBytes->clear();
    *pFd = -1;
    struct stat info{};
    const int fd = OpenRegularFileToRead(path, 0, &info);
    if (fd < 0)
        return false;
    char chunk[8192];
    bool good = true;
    while (pBytes->size() < limit)
    {
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, limit - pBytes->size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            good = got == 0;
            break;
        }
        pBytes->append(chunk, static_cast<size_t>(got));
    }
    if (good)
    {
        *pFd = fd;
        return true;
    }
    const int error = errno;
    ::close(fd);
    pBytes->clear();
    errno = error;
    return false;
}

EFileAccess CheckFileCreatable(const std::string& path)
{
    std::string file;
    if (!FileReplacedByStore(path, &file))
        return EFileAccess::denied;
    const std::string folder = FolderOf(file);
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0)
        return errno == EACCES ? EFileAccess::denied : EFileAccess::folderMissing;
    if (!S_ISDIR(info.st_mode))
        return EFileAccess::folderMissing;
    if (file.empty() || file.back() == '/' || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return EFileAccess::denied;
    if (::stat(file.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode) || IsWriteProtected(file, info))
            return EFileAccess::denied;
        // A device or a FIFO is written in place.
        if (!S_ISREG(info.st_mode))
            return EFileAccess::ok;
    }
    else if (errno == ENAMETOOLONG)
        return EFileAccess::denied;
    // A new file is written beside the target first (OpenTemporaryBeside), under a longer name:
    // a name that leaves no room for it is refused now, not once the work for the file is done.
    const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t slash = file.rfind('/');
    const size_t nameLength = slash == std::string::npos ? file.size() : file.size() - slash - 1;
    if (nameMax > 0 && nameLength + TemporarySuffix(~0u).size() > static_cast<size_t>(nameMax))
        return EFileAccess::denied;
    return EFileAccess::ok;
}

bool IsSpecialFile(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

EStoreResult StoreReplacing(const std::string& path, const std::function<bool(CFile&)>& write)
{
    CFile file;
    if (IsSpecialFile(path))
    {
        if (!file.Open(path, CFile::modeWrite))
            return EStoreResult::notCreated;
        return write(file) ? EStoreResult::stored : EStoreResult::notWritten;
    }
    if (!file.OpenTemporaryBeside(path))
        return EStoreResult::notCreated;
    const std::string temporary = file.GetFilePath();
    // Closed only once it has taken the target's place: until then its lock tells the stores of
    // other processes that it is no leftover.
    const bool written = write(file) && file.Flush();
    const bool replaced = written && CFile::Rename(temporary, path);
    file.Close();
    if (replaced)
    {
        FlushFolder(FolderOf(temporary));
        return EStoreResult::stored;
    }
    CFile::Remove(temporary);
    return written ? EStoreResult::notReplaced : EStoreResult::notWritten;
}

CFile::~CFile()
{
    Close();
}

bool CFile::Open(const std::string& path, UINT flags)
{
    Close();
    const int create = (flags & modeCreate) ? O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC) : 0;
    int fd;
    if ((flags & 0x3) == modeRead)
    {
        struct stat info{};
        fd = OpenRegularFileToRead(path, create, &info);
        if (fd < 0)
            return false;
        m_readEnd = static_cast<ULONGLONG>(info.st_size);
    }
    else
    {
        fd = OpenToWrite(path, (flags & 0x3) == modeWrite ? O_WRONLY : O_RDWR, create, &m_pipe);
        if (fd < 0)
            return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void CFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
    m_readEnd = ~0ull;
    m_pipe = false;
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0 || !buffer)
        return 0;
    if (m_readEnd != ~0ull)
    {
        const ULONGLONG position = GetPosition();
        if (position >= m_readEnd)
            return 0;
        count = static_cast<UINT>(std::min<ULONGLONG>(count, m_readEnd - position));
    }
    UINT done = 0;
    while (done < count)
    {
        const ssize_t n = ::read(m_fd, static_cast<BYTE*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

bool CFile::Write(const void* buffer, UINT count)
{
    if (m_fd < 0 || (!buffer && count))
        return false;
    CBrokenPipeSignalHeld held(m_pipe);
    UINT done = 0;
    while (done < count)
    {
        const ssize_t n = ::write(m_fd, static_cast<const BYTE*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EPIPE)
            held.Raised();
        if (n <= 0)
        {
            // A write of no byte without an error is a full medium (as a write past its space).
            m_writeError = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<UINT>(n);
    }
    return true;
}

bool CFile::Seek(LONGLONG offset, SeekPosition from)
{
    if (m_fd < 0)
        return false;
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    return ::lseek(m_fd, static_cast<off_t>(offset), whence) >= 0;
}

ULONGLONG CFile::GetPosition() const
{
    if (m_fd < 0)
        return 0;
    const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    return position < 0 ? 0 : static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const
{
    struct stat info{};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return 0;
    return std::min(static_cast<ULONGLONG>(info.st_size), m_readEnd);
}

std::string CFile::GetWriteErrorText() const
{
    return m_writeError != 0 ? std::string(std::strerror(m_writeError)) : std::string();
}

bool CFile::Flush()
{
    if (m_fd < 0)
        return false;
    int result;
    do
        result = ::fsync(m_fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool CFile::SetLength(ULONGLONG length)
{
    if (m_fd < 0 || length > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()))
        return false;
    // A FIFO or a device has no length to cut (the system refuses it): it is empty as written.
    struct stat info{};
    if (::fstat(m_fd, &info) == 0 && !S_ISREG(info.st_mode))
        return length == 0;
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
    {
        m_writeError = errno;
        return false;
    }
    if (GetPosition() > length)
        ::lseek(m_fd, static_cast<off_t>(length), SEEK_SET);
    return true;
}

std::string CFile::GetFileName() const
{
    const size_t slash = m_path.find_last_of("/\\");
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

bool CFile::OpenTemporaryBeside(const std::string& targetPath)
{
    Close();
    std::string file;
    if (targetPath.empty() || !FileReplacedByStore(targetPath, &file))
        return false;
    struct stat target{};
    const bool targetExists = ::stat(file.c_str(), &target) == 0 && S_ISREG(target.st_mode);
    if (targetExists && IsWriteProtected(file, target))
        return false;
    RemoveLeftoverTemporaries(file);
    // Unique within the process by the counter and between processes by the process id; O_EXCL
    // keeps a file of that name that is there already untouched.
    static std::atomic<unsigned> s_counter{0};
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string path = file + TemporarySuffix(s_counter.fetch_add(1));
        int fd;
        do
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Held until the file is closed: a store of the file in another process sees that this
        // one is no leftover.
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        if (targetExists)
        {
            // The owner first, as far as this user may give the file away (else it stays this
            // user's, with the target's group when allowed): a change of owner clears the
            // set-id bits, which the mode then brings back.
            if (::fchown(fd, target.st_uid, target.st_gid) != 0)
                (void)::fchown(fd, static_cast<uid_t>(-1), target.st_gid);
            ::fchmod(fd, target.st_mode & 07777);
        }
        m_fd = fd;
        m_path = path;
        return true;
    }
    return false;
}

bool CFile::Rename(const std::string& from, const std::string& to)
{
    std::string file;
    return FileReplacedByStore(to, &file) && std::rename(from.c_str(), file.c_str()) == 0;
}

bool CFile::Remove(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

CMemFile::CMemFile(UINT growBytes) : m_growBytes(growBytes ? growBytes : 1024)
{
}

void CMemFile::Close()
{
    m_data.clear();
    m_data.shrink_to_fit();
    m_position = 0;
}

bool CMemFile::Resize(ULONGLONG length)
{
    if (length > m_data.max_size())
        return false;
    try
    {
        const size_t size = static_cast<size_t>(length);
        if (size > m_data.capacity())
        {
            // Grow in whole steps, so that a file written in small pieces is not copied each time.
            const size_t steps = size / m_growBytes + 1;
            m_data.reserve(steps <= m_data.max_size() / m_growBytes ? steps * m_growBytes : size);
        }
        m_data.resize(size);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    if (!buffer || m_position >= m_data.size())
        return 0;
    const ULONGLONG available = m_data.size() - m_position;
    const UINT n = available < count ? static_cast<UINT>(available) : count;
    std::memcpy(buffer, m_data.data() + m_position, n);
    m_position += n;
    return n;
}

bool CMemFile::Write(const void* buffer, UINT count)
{
    if (!count)
        return true;
    if (!buffer || m_position > std::numeric_limits<ULONGLONG>::max() - count)
        return false;
    const ULONGLONG end = m_position + count;
    if (end > m_data.size() && !Resize(end))
        return false;
    std::memcpy(m_data.data() + m_position, buffer, count);
    m_position = end;
    return true;
}

bool CMemFile::Seek(LONGLONG offset, SeekPosition from)
{
    const LONGLONG base = from == begin ? 0
                          : from == current ? static_cast<LONGLONG>(m_position)
                                            : static_cast<LONGLONG>(m_data.size());
    if ((offset < 0 && base < -offset) ||
        (offset > 0 && base > std::numeric_limits<LONGLONG>::max() - offset))
        return false;
    m_position = static_cast<ULONGLONG>(base + offset);
    return true;
}

bool CMemFile::SetLength(ULONGLONG length)
{
    if (!Resize(length))
        return false;
    if (m_position > length)
        m_position = length;
    return true;
}
