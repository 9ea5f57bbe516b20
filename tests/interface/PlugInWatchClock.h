#pragma once
// A drivable clock for the plug-in watch's worker: the test moves time one worker pass at a
// time and waits (in real time, bounded) until the worker has gone through the pass.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "interface/InterfacePlugInWatch.h"
#include "platform/Clock.h"

class CPlugInWatchClock : public CClock
{
public:
    explicit CPlugInWatchClock(UINT64 startMilliseconds) : m_clock(startMilliseconds * 1000) {}

    UINT64 NowMicroseconds() override { return m_clock.NowMicroseconds(); }
    void Sleep(DWORD milliseconds) override
    {
        m_sleepsEntered.fetch_add(1);
        m_clock.Sleep(milliseconds);
    }

    // True once the worker has begun its sleep number `count` (counted from 1) and sleeps.
    bool WaitAsleep(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
        {
            // A sleep counted here has ended the one before, so a sleeper is this one.
            if (m_sleepsEntered.load() >= count && m_clock.SleeperCount() >= 1)
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }
    // One worker pass: 100 ms on, then the worker's check and look at its queue, and asleep again.
    bool Pass() { return Step(100, true); }
    // Moves time on; when that ends the worker's sleep, waits until it sleeps again.
    bool Step(DWORD milliseconds, bool wakesWorker)
    {
        const size_t entered = m_sleepsEntered.load();
        m_clock.AdvanceMilliseconds(milliseconds);
        return !wakesWorker || WaitAsleep(entered + 1);
    }
    size_t SleepsEntered() const { return m_sleepsEntered.load(); }
    bool Passes(int count)
    {
        for (int i = 0; i < count; ++i)
            if (!Pass())
                return false;
        return true;
    }
    size_t WatchdogExpiries() { return m_clock.WatchdogExpiries(); }

    // Stops the watch while time keeps moving, so that the worker's sleeps end; bounded.
    BOOL StopWatch(CInterfacePlugInWatch& watch)
    {
        auto stopped = std::async(std::launch::async, [&watch] { return watch.StopWatch(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (stopped.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline)
            m_clock.AdvanceMilliseconds(100);
        EXPECT_EQ(stopped.wait_for(std::chrono::seconds(15)), std::future_status::ready);
        return stopped.get();
    }

private:
    CManualClock m_clock;
    std::atomic<size_t> m_sleepsEntered{0};
};
