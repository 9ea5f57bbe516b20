#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "BoundedWait.h"
#include "core/CriticalSectionEx.h"
#include "platform/Clock.h"

namespace CriticalSectionExTestLocal
{
namespace
{

namespace
{
// Holds a lock on a thread of its own until released; the lock is taken before the
// constructor returns.
class ForeignHolder
{
public:
    explicit ForeignHolder(CCriticalSectionEx& lock) : m_lock(lock)
    {
        std::promise<void> held;
        m_thread = std::thread([this, &held] {
            EXPECT_TRUE(m_lock.LockTimed(0xFFFFFFFF, "holder"));
            held.set_value();
            m_release.get_future().wait();
            EXPECT_TRUE(m_lock.Unlock("holder"));
        });
        held.get_future().wait();
    }
    ~ForeignHolder() { Release(); }

    // Lets the holder unlock, without waiting for it.
    void ReleaseSoon()
    {
        if (!m_released)
            m_release.set_value();
        m_released = true;
    }
    void Release()
    {
        ReleaseSoon();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    CCriticalSectionEx& m_lock;
    std::promise<void> m_release;
    bool m_released = false;
    std::thread m_thread;
};

UINT64 ElapsedMs(UINT64 startMs)
{
    return MonotonicMilliseconds() - startMs;
}
} // namespace

TEST(CriticalSectionEx, HolderReentersAtOnceAndOneUnlockFreesIt)
{
    CCriticalSectionEx lock;
    EXPECT_FALSE(lock.IsLocked("test"));
    ASSERT_TRUE(lock.LockTimed(1000, "test"));
    EXPECT_TRUE(lock.LockTimed(0, "test"));
    EXPECT_TRUE(lock.LockTimed(0xFFFFFFFF, "test"));
    EXPECT_EQ(lock.GetWaitStepCount(), 0u) << "neither the take nor the re-entries waited";
    EXPECT_TRUE(lock.IsLocked("test"));

    EXPECT_TRUE(lock.Unlock("test")); // re-entry is not counted
    EXPECT_FALSE(lock.IsLocked("test"));
    EXPECT_FALSE(lock.Unlock("test"));

    BOOL otherGotIt = FALSE;
    std::thread([&] {
        otherGotIt = lock.LockTimed(500, "other");
        lock.Unlock("other");
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(CriticalSectionEx, TimeoutsWhileAnotherThreadHoldsIt)
{
    CCriticalSectionEx lock;
    ForeignHolder holder(lock);

    EXPECT_FALSE(lock.LockTimed(0, "zero"));
    EXPECT_EQ(lock.GetWaitStepCount(), 0u) << "a time-out of 0 makes no attempt";

    // Used up in 100 ms steps: a time-out of 1 ms still waits one step, and 250 ms ends after the
    // step in which the time is up, not before it (about 300 ms when each wait takes its whole
    // step; a busy machine's late wake-ups put the time-out within an earlier one). The upper
    // bounds leave room for a busy machine but not for a step of a second.
    struct Case
    {
        DWORD timeout;
        UINT64 atLeast;
        UINT64 atMost;
        DWORD mostSteps;
    };
    UINT64 start = 0;
    for (const Case& c : {Case{1, 90, 950, 1}, Case{250, 250, 950, 3}})
    {
        SCOPED_TRACE(c.timeout);
        const DWORD stepsBefore = lock.GetWaitStepCount();
        start = MonotonicMilliseconds();
        EXPECT_FALSE(lock.LockTimed(c.timeout, "timed"));
        const UINT64 spent = ElapsedMs(start);
        const DWORD steps = lock.GetWaitStepCount() - stepsBefore;
        EXPECT_GE(spent, c.atLeast);
        EXPECT_LE(spent, c.atMost);
        EXPECT_GE(steps, 1u);
        EXPECT_LE(steps, c.mostSteps);
        EXPECT_FALSE(lock.IsLocked("timed"));
    }

    // Timed from before the releaser starts, whose sleep may begin well before this thread goes on.
    start = MonotonicMilliseconds();
    std::thread releaser([&] {
        SleepMilliseconds(200);
        holder.Release();
    });
    EXPECT_TRUE(lock.LockTimed(0xFFFFFFFF, "forever"));
    EXPECT_GE(ElapsedMs(start), 200u);
    EXPECT_LE(ElapsedMs(start), 5000u);
    EXPECT_TRUE(lock.IsLocked("forever"));
    releaser.join();
    EXPECT_TRUE(lock.Unlock("forever"));
}

TEST(CriticalSectionEx, AbortEndsWaitersUntilCleared)
{
    CCriticalSectionEx lock;
    ForeignHolder holder(lock);

    auto waiter = std::async(std::launch::async, [&] { return lock.LockTimed(0xFFFFFFFF, "waiter"); });
    const UINT64 waitingBy = MonotonicMilliseconds() + 5000;
    while (lock.GetWaiterCount() == 0 && MonotonicMilliseconds() < waitingBy)
        SleepMilliseconds(1);
    EXPECT_EQ(lock.GetWaiterCount(), 1) << "the waiter is in a wait step";
    // Within the step it is in, or the next if that one had just ended when the abort came.
    const DWORD stepsAtTheAbort = lock.GetWaitStepCount();
    EXPECT_TRUE(lock.SetAbort(1));
    EXPECT_FALSE(Await(waiter, "the aborted waiter"));
    EXPECT_LE(lock.GetWaitStepCount(), stepsAtTheAbort + 1);

    // A call made while the flag is set still waits once and takes a lock freed in that wait.
    holder.ReleaseSoon();
    EXPECT_TRUE(lock.LockTimed(0xFFFFFFFF, "late"));
    EXPECT_TRUE(lock.Unlock("late"));
    holder.Release();

    // Cleared: a contended wait runs its full time again.
    EXPECT_TRUE(lock.SetAbort(0));
    ForeignHolder second(lock);
    const UINT64 start = MonotonicMilliseconds();
    EXPECT_FALSE(lock.LockTimed(250, "after"));
    EXPECT_GE(ElapsedMs(start), 200u);
}

TEST(CriticalSectionEx, OnlyTheHolderCanUnlock)
{
    CCriticalSectionEx lock;
    ASSERT_TRUE(lock.LockTimed(100, "main"));
    std::thread([&] {
        EXPECT_FALSE(lock.IsLocked("other"));
        EXPECT_FALSE(lock.Unlock("other"));
        EXPECT_FALSE(lock.LockTimed(150, "other")) << "a refused Unlock released the holder";
    }).join();
    EXPECT_TRUE(lock.IsLocked("main"));
    EXPECT_TRUE(lock.Unlock("main"));
}

TEST(CriticalSectionEx, NewThreadsNeverInheritAnEndedHoldersLock)
{
    // The first thread ends while holding the lock; the system is free to give later threads
    // its id, yet none of them may count as the holder.
    CCriticalSectionEx lock;
    std::thread([&] { EXPECT_TRUE(lock.LockTimed(100, "gone")); }).join();
    for (int i = 0; i < 20; ++i)
    {
        std::thread([&] {
            EXPECT_FALSE(lock.IsLocked("later"));
            EXPECT_FALSE(lock.LockTimed(0, "later"));
            EXPECT_FALSE(lock.Unlock("later"));
        }).join();
    }
}

// A take-over must survive a holder's Unlock that started just before it: the holder then no
// longer holds the lock, and its Unlock must not free the lock of the thread that took it.
TEST(CriticalSectionEx, AnUnlockRacingATakeOverLeavesTheNewHolderHoldingIt)
{
    CCriticalSectionEx lock;
    std::atomic<bool> stop{false};
    std::atomic<int> holds{0};
    std::thread holder([&] {
        while (!stop)
        {
            if (!lock.LockTimed(0xFFFFFFFF, "holder"))
                continue;
            ++holds;
            lock.Unlock("holder");
        }
    });
    int lost = 0;
    const UINT64 start = MonotonicMilliseconds();
    for (int round = 0; round < 100000 && ElapsedMs(start) < 1000 && lost == 0; ++round)
    {
        // Take the lock while the holder is busy locking and unlocking it.
        const int seen = holds;
        while (holds == seen && ElapsedMs(start) < 1000)
            std::this_thread::yield();
        lock.TakeOver();
        // Whatever the holder's Unlock was doing, the lock is now this thread's.
        std::this_thread::yield();
        if (!lock.IsLocked("taker"))
            ++lost;
        lock.HandOver(0);
    }
    stop = true;
    holder.join();
    EXPECT_EQ(lost, 0) << "a former holder's Unlock freed a lock that was taken over";
}

}  // namespace
}  // namespace CriticalSectionExTestLocal
