#include "platform/NamedLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/Clock.h"
#include "platform/Registry.h"

namespace
{
// A name becomes a file name that cannot leave the lock folder.
std::string FileNameOf(const std::string& name)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string file;
    for (const char c : name)
    {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        if (plain)
            file += c;
        else
        {
            file += '%';
            file += kHex[b >> 4];
            file += kHex[b & 0x0F];
        }
    }
    return file + ".lock";
}

int OpenLockFile(const std::string& folder, const std::string& path)
{
    // Make the folders down to the lock folder, private to the user.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1))
    {
        (void)mkdir(folder.substr(0, end).c_str(), 0700);
        if (end == std::string::npos)
            break;
    }
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}
} // namespace

CNamedLock::CNamedLock(const std::string& name) : m_name(name)
{
    m_path = GetRegistryFolder() + "/locks/" + FileNameOf(name);
}

CNamedLock::~CNamedLock()
{
    Release();
}

bool CNamedLock::Acquire(DWORD timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> guard(m_guard);
    // Threads of this process that share the object queue here; other objects and processes
    // meet at the file lock.
    if (!m_released.wait_until(guard, deadline, [this] { return !m_held && !m_acquiring; }))
        return false;
    m_acquiring = true;
    guard.unlock();

    const std::string folder = m_path.substr(0, m_path.rfind('/'));
    int fd = OpenLockFile(folder, m_path);
    bool locked = false;
    while (fd >= 0)
    {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            break;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            break;
        SleepMilliseconds(5);
    }
    if (!locked && fd >= 0)
    {
        close(fd);
        fd = -1;
    }

    guard.lock();
    m_acquiring = false;
    m_held = locked;
    m_fd = fd;
    m_released.notify_all();
    return locked;
}

bool CNamedLock::Release()
{
    std::lock_guard<std::mutex> guard(m_guard);
    if (!m_held)
        return false;
    // Closing the only descriptor of the file releases its lock.
    close(m_fd);
    m_fd = -1;
    m_held = false;
    m_released.notify_all();
    return true;
}

bool CNamedLock::IsHeld() const
{
    std::lock_guard<std::mutex> guard(m_guard);
    return m_held;
}
