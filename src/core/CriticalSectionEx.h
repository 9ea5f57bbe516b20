#pragma once
// The lock that serialises command traffic on one handle and inside one gateway.
//
// A thread that holds it gets it again at once, but holds are not counted: one Unlock frees it
// however often the holder locked. Callers therefore lock only when IsLocked is false and unlock
// only what they locked. Acquisition waits in 100 ms steps, between which it checks the elapsed
// time and the abort flag, so an abort ends a waiter within one step.
//
// The caller name of each operation identifies the taker for diagnostics only.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "core/NonCopyable.h"
#include "platform/ThreadIdentity.h"
#include "platform/Types.h"

class CCriticalSectionEx : private CNonCopyable
{
public:
    CCriticalSectionEx();
    virtual ~CCriticalSectionEx();

    // TRUE when the calling thread holds the lock afterwards. 0 makes no attempt;
    // 0xFFFFFFFF waits until the lock is free or an abort is set. The two takes stay calls of
    // their own wherever the compiler could inline them, so that a profile counts every take.
    [[gnu::noinline]] BOOL LockTimed(DWORD timeoutMs, std::string_view callerName = {});
    // Takes the lock at once when it is free (TRUE also when the calling thread holds it);
    // FALSE, without waiting, when another thread holds it.
    [[gnu::noinline]] BOOL TryLock();
    // TRUE when the calling thread held the lock and has released it; FALSE, with the
    // holder undisturbed, when it did not hold it.
    BOOL Unlock(std::string_view callerName = {})
    {
        // Checked and released in one step: a take-over may come at any moment, and the lock is
        // then the new holder's, not this thread's to free.
        TThreadIdentity self = CurrentThreadIdentity();
        if (m_owner.load(std::memory_order_relaxed) != self || !m_owner.compare_exchange_strong(self, 0))
            return FALSE;
        WakeWaiter();
        return TRUE;
    }
    // TRUE when the calling thread holds the lock. Inline, as Unlock: both come several times
    // with every command.
    BOOL IsLocked(std::string_view = {}) const
    {
        return m_owner.load(std::memory_order_relaxed) == CurrentThreadIdentity() ? TRUE : FALSE;
    }
    // TRUE when no thread holds the lock (a moment's view: only a holder's own view lasts).
    // Sequentially consistent, as the takes are: a gateway that skips its lock under a record
    // looks at it after the record's naming, and a take looks at the naming after the take.
    BOOL IsFree() const { return m_owner.load() == 0 ? TRUE : FALSE; }
    // The threads now in a wait for the lock (a moment's view), for tests that must know that a
    // waiter is there before they go on.
    int GetWaiterCount() const { return m_waiters.load(); }
    // The wait steps begun on the lock so far, by all threads: for tests that must tell a call
    // that waited from one that did not, however slow the machine.
    DWORD GetWaitStepCount() const { return m_waitSteps.load(); }
    // Nonzero makes every waiting acquisition give up after its current step; 0 clears it.
    BOOL SetAbort(LONG value);
    // Ends the waiting acquisitions as an abort does, but apart from the abort value, which
    // belongs to the user: the library's own interruptions (a close) can neither clear nor
    // overwrite it. Each BeginBreakingWaits is ended by one EndBreakingWaits; waits are broken
    // while any is in force.
    void BeginBreakingWaits();
    void EndBreakingWaits();
    // The abort value last set, 0 when none.
    LONG GetAbort() const { return m_abort.load(std::memory_order_relaxed); }

    // For a close that must not wait for a holder that is not using what the lock guards (it
    // holds the lock between the commands of an exchange): makes the calling thread the holder
    // at once, free or not, and returns the identity of the thread that held it (0 when free).
    // The former holder then no longer holds it; its Unlock returns FALSE.
    TThreadIdentity TakeOver();
    // Passes the calling thread's hold to the thread of the given identity (0 frees the lock);
    // FALSE, changing nothing, when the calling thread does not hold it.
    BOOL HandOver(TThreadIdentity holder);

private:
    static constexpr DWORD kWaitStepMs = 100;

    // Takes the lock when it is free.
    bool TryAcquire(TThreadIdentity self);
    // Wakes one waiter after a release, when any waits.
    void WakeWaiter()
    {
        if (m_waiters.load() != 0)
            WakeWaitingThread();
    }
    void WakeWaitingThread();

    // Guards the waits only: the owner changes by atomic exchanges, so taking a free lock and
    // releasing one that no one waits for touch no mutex.
    std::mutex m_state;
    std::condition_variable m_released;
    // Identity of the holding thread, 0 when free. A thread compares it with its own identity
    // without further ado: only it can make that comparison come true. A take-over can make it
    // false at any moment, so a release exchanges it only from its own identity.
    std::atomic<TThreadIdentity> m_owner{0};
    // Threads in a wait step; a release that finds none wakes no one.
    std::atomic<int> m_waiters{0};
    std::atomic<DWORD> m_waitSteps{0};
    std::atomic<LONG> m_abort{0};
    std::atomic<LONG> m_breakingWaits{0};
};
