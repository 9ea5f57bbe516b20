#pragma once
// Named locks shared by all processes of the user, in place of named system semaphores with a
// count of one. The lock is an advisory lock on a file of the user's registry folder, so the
// system releases it when its holder dies, however it dies. Waits are always bounded.

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/Types.h"

class CNamedLock
{
public:
    // Any text names the lock; objects of one name exclude each other, in this process and in
    // others, also between threads of one process.
    explicit CNamedLock(const std::string& name);
    // Releases the lock if this object holds it.
    ~CNamedLock();

    CNamedLock(const CNamedLock&) = delete;
    CNamedLock& operator=(const CNamedLock&) = delete;

    // Waits up to the time for the lock; true when this object now holds it. Like a semaphore,
    // the object is held once: a second Acquire waits for a Release, from any thread.
    bool Acquire(DWORD timeoutMs);
    // False when the object did not hold the lock.
    bool Release();
    bool IsHeld() const;

    const std::string& GetName() const { return m_name; }
    // The file whose lock stands for the name.
    const std::string& GetFilePath() const { return m_path; }

private:
    std::string m_name;
    std::string m_path;
    mutable std::mutex m_guard;
    std::condition_variable m_released;
    bool m_held = false;
    bool m_acquiring = false;
    int m_fd = -1;
};
