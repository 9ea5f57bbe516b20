#include "core/CriticalSectionEx.h"

#include <chrono>

#include "platform/Clock.h"
#include "platform/ThreadIdentity.h"

CCriticalSectionEx::CCriticalSectionEx() = default;

// A hold of the destroying thread needs no release: nothing outlives the object.
CCriticalSectionEx::~CCriticalSectionEx() = default;

BOOL CCriticalSectionEx::LockTimed(DWORD timeoutMs, std::string_view)
{
    const TThreadIdentity self = CurrentThreadIdentity();
    TThreadIdentity owner = m_owner.load(std::memory_order_relaxed);
    if (owner == self)
        return TRUE;
    // A free lock is taken without the mutex and without reading the clock: it has kept no one
    // waiting, so there is nothing to time and no one to tell. (Giving up the time slice then
    // would only cost a system call on every command.)
    if (timeoutMs != 0 && owner == 0 && TryAcquire(self))
        return TRUE;

    const DWORD start = TickCountMilliseconds();
    DWORD elapsed = 0;
    LONG abortSeen = 0; // the flag is first read after the first wait
    while (abortSeen == 0 && elapsed < timeoutMs)
    {
        bool acquired = false;
        {
            std::unique_lock<std::mutex> guard(m_state);
            // Counted before the look at the owner, so that a release that frees the lock after
            // this look sees the waiter and wakes it.
            m_waiters.fetch_add(1);
            m_waitSteps.fetch_add(1, std::memory_order_relaxed);
            acquired = m_released.wait_for(guard, std::chrono::milliseconds(kWaitStepMs),
                                           [&] { return TryAcquire(self); });
            m_waiters.fetch_sub(1);
        }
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

BOOL CCriticalSectionEx::TryLock()
{
    const TThreadIdentity self = CurrentThreadIdentity();
    return m_owner.load(std::memory_order_relaxed) == self || TryAcquire(self) ? TRUE : FALSE;
}

bool CCriticalSectionEx::TryAcquire(TThreadIdentity self)
{
    TThreadIdentity expected = 0;
    return m_owner.compare_exchange_strong(expected, self);
}

void CCriticalSectionEx::WakeWaitingThread()
{
    // Taking the mutex orders this wake after a waiter's look at the owner, or before its wait.
    {
        std::lock_guard<std::mutex> guard(m_state);
    }
    m_released.notify_one();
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

TThreadIdentity CCriticalSectionEx::TakeOver()
{
    const TThreadIdentity self = CurrentThreadIdentity();
    const TThreadIdentity former = m_owner.exchange(self);
    return former == self ? 0 : former;
}

BOOL CCriticalSectionEx::HandOver(TThreadIdentity holder)
{
    TThreadIdentity self = CurrentThreadIdentity();
    if (!m_owner.compare_exchange_strong(self, holder))
        return FALSE;
    if (holder == 0)
        WakeWaiter();
    return TRUE;
}
