#include "core/CriticalSectionEx.h"

#include <chrono>

#include "platform/Clock.h"
#include "platform/ThreadIdentity.h"

CCriticalSectionEx::CCriticalSectionEx() = default;

// A hold of the destroying thread needs no release: nothing outlives the object.
CCriticalSectionEx::~CCriticalSectionEx() = default;

BOOL CCriticalSectionEx::LockTimed(DWORD timeoutMs, std::string_view)
{
    const UINT64 self = CurrentThreadIdentity();
    if (m_owner.load(std::memory_order_relaxed) == self)
        return TRUE;

    const DWORD start = TickCountMilliseconds();
    DWORD elapsed = 0;
    LONG abortSeen = 0; // the flag is first read after the first wait
    while (abortSeen == 0 && elapsed < timeoutMs)
    {
        bool acquired = false;
        bool waited = false;
        {
            std::unique_lock<std::mutex> guard(m_state);
            acquired = m_owner.load() == 0;
            if (!acquired)
            {
                waited = true;
                acquired = m_released.wait_for(guard, std::chrono::milliseconds(kWaitStepMs),
                                               [this] { return m_owner.load() == 0; });
            }
            if (acquired)
                m_owner.store(self);
        }
        // A lock found free has kept no one waiting: giving up the time slice then would only
        // cost a system call on every command (and, on a busy machine, the rest of the slice).
        if (acquired && !waited)
            return TRUE;
        elapsed = TickCountMilliseconds() - start;
        abortSeen = m_abort.load(std::memory_order_relaxed);
        if (m_breakingWaits.load(std::memory_order_relaxed) != 0)
            abortSeen = 1;
        YieldThread();
        if (acquired)
            return TRUE;
    }
    return FALSE;
}

BOOL CCriticalSectionEx::Unlock(std::string_view)
{
    const UINT64 self = CurrentThreadIdentity();
    if (m_owner.load(std::memory_order_relaxed) != self)
        return FALSE;
    {
        // Checked again under the mutex: a take-over may have come between the look above and
        // here, and the lock is then the new holder's, not this thread's to free.
        std::lock_guard<std::mutex> guard(m_state);
        if (m_owner.load() != self)
            return FALSE;
        m_owner.store(0);
    }
    m_released.notify_one();
    return TRUE;
}

BOOL CCriticalSectionEx::IsLocked(std::string_view) const
{
    return m_owner.load(std::memory_order_relaxed) == CurrentThreadIdentity() ? TRUE : FALSE;
}

BOOL CCriticalSectionEx::SetAbort(LONG value)
{
    m_abort.store(value, std::memory_order_relaxed);
    return TRUE;
}

void CCriticalSectionEx::BeginBreakingWaits()
{
    m_breakingWaits.fetch_add(1, std::memory_order_relaxed);
}

void CCriticalSectionEx::EndBreakingWaits()
{
    m_breakingWaits.fetch_sub(1, std::memory_order_relaxed);
}

UINT64 CCriticalSectionEx::TakeOver()
{
    const UINT64 self = CurrentThreadIdentity();
    std::lock_guard<std::mutex> guard(m_state);
    const UINT64 former = m_owner.load();
    m_owner.store(self);
    return former == self ? 0 : former;
}

BOOL CCriticalSectionEx::HandOver(UINT64 holder)
{
    const UINT64 self = CurrentThreadIdentity();
    {
        std::lock_guard<std::mutex> guard(m_state);
        if (m_owner.load() != self)
            return FALSE;
        m_owner.store(holder);
    }
    if (holder == 0)
        m_released.notify_one();
    return TRUE;
}
