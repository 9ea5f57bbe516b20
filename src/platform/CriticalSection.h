#pragma once
// A recursive critical section with a hold count, as the class library's: the holder may lock
// again and must unlock as often as it locked before another thread gets in.
//
// Unlike a bare recursive mutex, an Unlock by a thread that does not hold it is refused
// (FALSE) instead of being undefined, and the lock may be destroyed while held by the
// destroying thread.

#include <condition_variable>
#include <mutex>

#include "platform/ThreadIdentity.h"
#include "platform/Types.h"

class CCriticalSection
{
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    // Waits as long as another thread holds it; always TRUE.
    BOOL Lock();
    // Gives up one hold of the calling thread; FALSE when the calling thread holds none.
    BOOL Unlock();
    // TRUE when the calling thread holds it.
    BOOL IsLockedByCurrentThread() const;

    // For std::lock_guard and std::unique_lock.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    mutable std::mutex m_state;
    std::condition_variable m_released;
    TThreadIdentity m_owner = 0; // thread identity of the holder, 0 when free
    DWORD m_count = 0;
};
