/*
 * Builds a re-entrant lock from an owner identity and a hold count, both guarded by a mutex that
 * no holder keeps between calls.
 */
#include "platform/CriticalSection.h"

#include "platform/ThreadIdentity.h"

BOOL CCriticalSection::Lock()
{
    const TThreadIdentity self = CurrentThreadIdentity();
    std::unique_lock<std::mutex> guard(m_state);
    if (m_owner != self)
    {
        m_released.wait(guard, [this] { return m_owner == 0; });
        m_owner = self;
    }
    ++m_count;
    return TRUE;
}

BOOL CCriticalSection::Unlock()
{
    const TThreadIdentity self = CurrentThreadIdentity();
    {
        std::lock_guard<std::mutex> guard(m_state);
        if (m_owner != self || m_count == 0)
            return FALSE;
        // After two Locks the first Unlock leaves the count at 1 and the owner in place; waiters
        // stay asleep.
        if (--m_count > 0)
            return TRUE;
        m_owner = 0;
    }
    m_released.notify_one();
    return TRUE;
}

BOOL CCriticalSection::IsLockedByCurrentThread() const
{
    std::lock_guard<std::mutex> guard(m_state);
    return m_owner == CurrentThreadIdentity() ? TRUE : FALSE;
}
