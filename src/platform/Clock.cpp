/*
 * Reads and sleeps on the steady clock, and implements the two clocks behind CClock: one on real
 * time and one that stands still until it is advanced. The real clock forwards mostly to the free
 * functions. The interrupt and the hand-driven clock each keep their state beside a mutex and a
 * condition variable, and their waiters recheck that state under the mutex at each wake-up.
 */
#include "platform/Clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
template <typename Unit>
UINT64 SteadyCount()
{
    const auto sinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
    // The cast drops the fraction, so 1999 microseconds count as 1 millisecond.
    return static_cast<UINT64>(std::chrono::duration_cast<Unit>(sinceOrigin).count());
}
} // namespace

UINT64 MonotonicMicroseconds()
{
    return SteadyCount<std::chrono::microseconds>();
}

UINT64 MonotonicMilliseconds()
{
    return SteadyCount<std::chrono::milliseconds>();
}

DWORD TickCountMilliseconds()
{
    // Keeps the low 32 bits, so a count of 4294967296 reads as 0 again.
    return static_cast<DWORD>(MonotonicMilliseconds());
}

void SleepMilliseconds(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void YieldThread()
{
    std::this_thread::yield();
}

struct CSleepInterrupt::SState
{
    std::mutex guard;
    std::condition_variable changed;
    bool set = false;
};

CSleepInterrupt::CSleepInterrupt() : m_state(std::make_unique<SState>()) {}

CSleepInterrupt::~CSleepInterrupt() = default;

void CSleepInterrupt::Set()
{
    {
        // The flag changes under the mutex, so a waiter that has just found it unset cannot miss
        // the notification before it blocks.
        std::lock_guard<std::mutex> lock(m_state->guard);
        m_state->set = true;
    }
    m_state->changed.notify_all();
}

bool CSleepInterrupt::IsSet() const
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    return m_state->set;
}

bool CSleepInterrupt::WaitFor(DWORD milliseconds)
{
    std::unique_lock<std::mutex> lock(m_state->guard);
    // The flag is tested before blocking, so an interrupt set earlier returns true at once; after
    // a time-out the result is the flag's last value.
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                     [this] { return m_state->set; });
}

namespace
{
// A sleeping thread wakes some tens, on a busy machine hundreds, of microseconds late; this much
// before the end of an exact sleep the thread stops sleeping and yields until the end.
constexpr auto k_ExactSleepSpin = std::chrono::microseconds(200);

class CSystemClock : public CClock
{
public:
    UINT64 NowMicroseconds() override { return MonotonicMicroseconds(); }
    void Sleep(DWORD milliseconds) override { SleepMilliseconds(milliseconds); }
    void SleepExactly(DWORD milliseconds) override
    {
        if (milliseconds == 0)
            return YieldThread();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // For a pause of 1 ms the thread sleeps about 800 microseconds and yields through the last
        // 200; if it wakes after the end, the loop below does not run.
        std::this_thread::sleep_until(end - k_ExactSleepSpin);
        while (std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    }
    void SleepUnless(DWORD milliseconds, CSleepInterrupt& interrupt) override
    {
        if (milliseconds == 0)
            YieldThread();
        else
            interrupt.WaitFor(milliseconds);
    }
};
} // namespace

CClock& SystemClock()
{
    // Never destroyed: workers of objects in static storage may still sleep on it while the
    // program's statics end.
    static CSystemClock* const pClock = new CSystemClock;
    return *pClock;
}

struct CManualClock::SState
{
    std::mutex guard;
    // Shared by sleepers and by WaitForSleepers, which wait for different things, so each change
    // has to notify all of them.
    std::condition_variable changed;
    UINT64 nowUs = 0;
    size_t sleepers = 0;
    size_t watchdogExpiries = 0;
    DWORD watchdogMs = 0;
};

CManualClock::CManualClock(UINT64 startMicroseconds, DWORD watchdogMilliseconds) : m_state(std::make_unique<SState>())
{
    m_state->nowUs = startMicroseconds;
    m_state->watchdogMs = watchdogMilliseconds;
}

CManualClock::~CManualClock() = default;

UINT64 CManualClock::NowMicroseconds()
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    return m_state->nowUs;
}

void CManualClock::Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
    {
        std::this_thread::yield();
        return;
    }
    std::unique_lock<std::mutex> lock(m_state->guard);
    // The wake time is fixed on entry: at 5000 microseconds a sleep of 3 ms waits for 8000,
    // however many steps the advance takes.
    const UINT64 wakeUs = m_state->nowUs + UINT64(milliseconds) * 1000;
    ++m_state->sleepers;
    // Tells WaitForSleepers of the new sleeper; the mutex stays held until the wait below releases
    // it, so an advance made after the sleeper is seen counts towards its wake time.
    m_state->changed.notify_all();
    // The watchdog runs in real time from here, and advances that fall short of the wake time do
    // not restart it.
    const bool reached = m_state->changed.wait_for(lock, std::chrono::milliseconds(m_state->watchdogMs),
                                                   [&] { return m_state->nowUs >= wakeUs; });
    if (!reached)
        ++m_state->watchdogExpiries;
    --m_state->sleepers;
    m_state->changed.notify_all();
}

void CManualClock::AdvanceMicroseconds(UINT64 microseconds)
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    m_state->nowUs += microseconds;
    m_state->changed.notify_all();
}

size_t CManualClock::SleeperCount()
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    return m_state->sleepers;
}

bool CManualClock::WaitForSleepers(size_t count, DWORD realTimeoutMs)
{
    std::unique_lock<std::mutex> lock(m_state->guard);
    return m_state->changed.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                                     [&] { return m_state->sleepers >= count; });
}

size_t CManualClock::WatchdogExpiries()
{
    std::lock_guard<std::mutex> lock(m_state->guard);
    return m_state->watchdogExpiries;
}
