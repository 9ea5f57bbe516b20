/*
 * Covers the time functions, the thread identities, the counted lock and the two kinds of clock.
 * The system clock is measured against real time, so its tests set firm lower bounds and, where
 * they set upper ones, generous ones. The manual clock moves only when a test advances it, which
 * makes the moment a sleeper wakes exact. Tests with a second thread wait for it to reach a known
 * state or give it time to do wrong before they check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/CriticalSection.h"
#include "platform/ThreadIdentity.h"

namespace ClockThreadTestLocal
{
namespace
{

TEST(Clock, SleepsAtLeastTheTimeAndClocksAgree)
{
    const UINT64 startUs = MonotonicMicroseconds();
    const UINT64 startMs = MonotonicMilliseconds();
    const DWORD startTick = TickCountMilliseconds();
    SleepMilliseconds(50);
    const UINT64 spentUs = MonotonicMicroseconds() - startUs;
    const UINT64 spentMs = MonotonicMilliseconds() - startMs;
    // Unsigned subtraction stays right when the 32-bit tick count wraps: from 0xFFFFFFF0 to 0x22
    // gives 0x32, which is 50.
    const DWORD spentTick = TickCountMilliseconds() - startTick;
    EXPECT_GE(spentUs, 50000u);
    EXPECT_LT(spentUs, 2000000u);
    // The clocks are read one after the other, so a busy machine may slip between the reads.
    EXPECT_GE(spentMs, 49u);
    EXPECT_LT(spentMs, 2000u);
    EXPECT_GE(spentTick, 49u);
    EXPECT_LT(spentTick, 2000u);
}

TEST(ThreadIdentity, NeverReusedBySuccessiveThreads)
{
    // The system hands the ids of ended threads to new ones; these identities must not repeat.
    std::set<UINT64> identities{CurrentThreadIdentity()};
    std::set<DWORD> ids{CurrentThreadId()};
    // Each thread is joined before the next starts, which gives the system the chance to hand out
    // an old id again.
    for (int i = 0; i < 20; ++i)
    {
        UINT64 identity = 0;
        DWORD id = 0;
        std::thread([&] {
            identity = CurrentThreadIdentity();
            id = CurrentThreadId();
            EXPECT_EQ(identity, CurrentThreadIdentity());
        }).join();
        EXPECT_NE(identity, 0u);
        EXPECT_NE(id, 0u);
        // insert() reports false for a value already in the set. Both sets begin with the main
        // thread's own value, so a clash with that counts too.
        EXPECT_TRUE(identities.insert(identity).second);
        EXPECT_TRUE(ids.insert(id).second);
    }
}

TEST(CriticalSection, HoldsAreCountedAndOnlyTheHolderReleases)
{
    CCriticalSection section;
    section.Lock();
    // The second hold by the same thread must not block; it takes two calls of Unlock to free the
    // section.
    section.Lock();
    EXPECT_TRUE(section.IsLockedByCurrentThread());

    std::atomic<bool> entered{false};
    std::thread other([&] {
        EXPECT_FALSE(section.Unlock()); // not its lock: refused, the holder keeps it
        section.Lock();
        entered = true;
        section.Unlock();
    });
    EXPECT_TRUE(section.Unlock());
    // Gives the other thread time to get in, should the first Unlock have freed the section by
    // mistake.
    SleepMilliseconds(100);
    EXPECT_FALSE(entered.load()) << "one of two holds released the lock";
    EXPECT_TRUE(section.IsLockedByCurrentThread());
    EXPECT_TRUE(section.Unlock());
    other.join();
    EXPECT_TRUE(entered.load());
    // With no hold left, even the former holder is refused.
    EXPECT_FALSE(section.Unlock());
    EXPECT_FALSE(section.IsLockedByCurrentThread());
}

TEST(ManualClock, SleepersWakeOnlyWhenTheTestAdvancesTime)
{
    // The start is given in microseconds: 1000000 reads as 1000 milliseconds.
    CManualClock clock(1000000);
    EXPECT_EQ(clock.NowMilliseconds(), 1000u);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        clock.Sleep(500);
        woke = true;
    });
    // Time may move only once the sleeper is registered. Were it advanced earlier, the sleep would
    // begin at a later reading and the steps below would not reach its end.
    ASSERT_TRUE(clock.WaitForSleepers(1, 2000));
    // The sleep runs from 1000 to 1500. This step reaches 1499, and the 1000 microseconds further
    // down complete it.
    clock.AdvanceMilliseconds(499);
    // Real time, so that a sleeper woken too early gets to set its flag before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke);
    clock.AdvanceMicroseconds(1000);
    sleeper.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(clock.TickCount(), 1500u);
    EXPECT_EQ(clock.SleeperCount(), 0u);
    EXPECT_EQ(clock.WatchdogExpiries(), 0u);
}

TEST(ManualClock, AForgottenSleeperEndsByTheWatchdog)
{
    CManualClock clock(0, 50);
    // Nobody else advances this clock, so only the watchdog can end the call; the clock's own time
    // stays at 0.
    clock.Sleep(1000);
    EXPECT_EQ(clock.WatchdogExpiries(), 1u);
    EXPECT_EQ(clock.NowMicroseconds(), 0u);
    clock.Sleep(0);  // only yields
    EXPECT_EQ(clock.WatchdogExpiries(), 1u);
}

TEST(SystemClock, FollowsTheMonotonicClock)
{
    CClock& clock = SystemClock();
    const UINT64 before = MonotonicMicroseconds();
    const UINT64 reading = clock.NowMicroseconds();
    clock.Sleep(20);
    EXPECT_GE(reading, before);
    EXPECT_GE(clock.NowMicroseconds() - reading, 20000u);
}

// An exact sleep spins through its last part: it still never ends before its time.
TEST(SystemClock, AnExactSleepNeverEndsEarly)
{
    CClock& clock = SystemClock();
    // The shortest sleep is repeated because an early return need not show on the first try.
    for (DWORD milliseconds : {1u, 1u, 1u, 2u, 5u})
    {
        const UINT64 start = MonotonicMicroseconds();
        clock.SleepExactly(milliseconds);
        EXPECT_GE(MonotonicMicroseconds() - start, milliseconds * 1000u) << milliseconds;
    }
}

}  // namespace
}  // namespace ClockThreadTestLocal
