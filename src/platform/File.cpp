#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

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

// An existing regular file that a store may not replace: one this user could not open for
// writing, and one that nobody may write, which a user whom the system lets write anything
// (root) could open, but whose owner marked it read-only.
bool IsWriteProtected(const std::string& path, const struct stat& info)
{
    return S_ISREG(info.st_mode) && ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                                     ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0);
}
} // namespace

EFileAccess CheckFileReadable(const std::string& path)
{
    struct stat info{};
    if (path.empty())
        return EFileAccess::missing;
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EFileAccess::missing : EFileAccess::denied;
    if (S_ISDIR(info.st_mode) || ::access(path.c_str(), R_OK) != 0)
        return EFileAccess::denied;
    return EFileAccess::ok;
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
    if (::stat(file.c_str(), &info) == 0 && (S_ISDIR(info.st_mode) || IsWriteProtected(file, info)))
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
    const bool written = write(file);
    file.Close();
    if (written && CFile::Rename(temporary, path))
        return EStoreResult::stored;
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
    int mode = O_RDONLY;
    if ((flags & 0x3) == modeWrite)
        mode = O_WRONLY;
    else if ((flags & 0x3) == modeReadWrite)
        mode = O_RDWR;
    if (flags & modeCreate)
        mode |= O_CREAT | ((flags & modeNoTruncate) ? 0 : O_TRUNC);
    int fd;
    do
        fd = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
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
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (m_fd < 0 || !buffer)
        return 0;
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
    UINT done = 0;
    while (done < count)
    {
        const ssize_t n = ::write(m_fd, static_cast<const BYTE*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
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
    return static_cast<ULONGLONG>(info.st_size);
}

bool CFile::SetLength(ULONGLONG length)
{
    if (m_fd < 0 || length > static_cast<ULONGLONG>(std::numeric_limits<off_t>::max()))
        return false;
    if (::ftruncate(m_fd, static_cast<off_t>(length)) != 0)
        return false;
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
    // Unique within the process by the counter and between processes by the process id; O_EXCL
    // keeps a file of that name that is there already untouched.
    static std::atomic<unsigned> s_counter{0};
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string path = file + ".~" + std::to_string(static_cast<long>(::getpid())) + "-" +
                                 std::to_string(s_counter.fetch_add(1));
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
