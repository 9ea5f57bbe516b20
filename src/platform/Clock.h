#pragma once
// Monotonic time and sleeps. The clock never steps with wall-clock changes; its origin is
// arbitrary (about the machine's start), so only differences between readings mean anything.

#include <cstddef>
#include <memory>

#include "platform/Types.h"

// Microseconds and milliseconds of the monotonic clock.
UINT64 MonotonicMicroseconds();
UINT64 MonotonicMilliseconds();

// The millisecond tick count cut to 32 bits: it wraps after about 49.7 days, so callers
// measure spans by 32-bit subtraction, which stays right across one wrap.
DWORD TickCountMilliseconds();

// Blocks the calling thread for at least the given time; 0 only yields.
void SleepMilliseconds(DWORD milliseconds);

// Gives up the rest of the calling thread's time slice.
void YieldThread();

// Ends sleeps early: a sleep through CClock::SleepUnless returns once the interrupt is set, so a
// worker that sleeps between passes stops at once instead of at its next pass.
class CSleepInterrupt
{
public:
    CSleepInterrupt();
    ~CSleepInterrupt();
    CSleepInterrupt(const CSleepInterrupt&) = delete;
    CSleepInterrupt& operator=(const CSleepInterrupt&) = delete;

    // Wakes the sleepers; stays set.
    void Set();
    bool IsSet() const;
    // Blocks in real time until it is set or the time has passed; true when set.
    bool WaitFor(DWORD milliseconds);

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

// A clock that code with time-outs and delays reads through, so that tests can drive time:
// objects take a CClock& (SystemClock() unless a test passes its own) and use it for every
// reading and every sleep that decides a time-out.
class CClock
{
public:
    virtual ~CClock() = default;
    // Monotonic microseconds; as above, only differences mean anything.
    virtual UINT64 NowMicroseconds() = 0;
    // Blocks until the clock has moved on by at least the time; 0 only yields.
    virtual void Sleep(DWORD milliseconds) = 0;
    // As Sleep, but no longer than until the interrupt is set (at once when it is set already).
    // A clock that cannot be woken, as a test's, sleeps its time unless it was set before.
    virtual void SleepUnless(DWORD milliseconds, CSleepInterrupt& interrupt)
    {
        if (!interrupt.IsSet())
            Sleep(milliseconds);
    }

    // As Sleep, but over as soon after the time as the machine lets the thread run again: for
    // the short pauses a device asks for between the steps of a long walk, where the lateness of
    // each wake-up (often a tenth of the pause) would add up. A clock of a test sleeps its time.
    virtual void SleepExactly(DWORD milliseconds) { Sleep(milliseconds); }

    UINT64 NowMilliseconds() { return NowMicroseconds() / 1000; }
    // The 32-bit millisecond tick of this clock, wrapping as TickCountMilliseconds does.
    DWORD TickCount() { return static_cast<DWORD>(NowMilliseconds()); }
};

// The machine's monotonic clock and real sleeps.
CClock& SystemClock();

// A clock that moves only when a test advances it. Sleepers wake once the time they wait for
// is reached. So that a test that forgets to advance cannot hang, a sleeper also gives up
// after a real-time watchdog; each such give-up is counted.
class CManualClock : public CClock
{
public:
    explicit CManualClock(UINT64 startMicroseconds = 0, DWORD watchdogMilliseconds = 10000);
    ~CManualClock() override;

    CManualClock(const CManualClock&) = delete;
    CManualClock& operator=(const CManualClock&) = delete;

    UINT64 NowMicroseconds() override;
    void Sleep(DWORD milliseconds) override;

    void AdvanceMicroseconds(UINT64 microseconds);
    void AdvanceMilliseconds(DWORD milliseconds) { AdvanceMicroseconds(UINT64(milliseconds) * 1000); }
    // Threads now blocked in Sleep.
    size_t SleeperCount();
    // Waits (in real time, up to the limit) until at least that many threads sleep on the
    // clock; true when they do.
    bool WaitForSleepers(size_t count, DWORD realTimeoutMs);
    // Sleeps that the watchdog ended instead of the clock.
    size_t WatchdogExpiries();

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};
