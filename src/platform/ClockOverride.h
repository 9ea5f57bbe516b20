#pragma once
// The clock a subsystem reads through when a test can put its own in place of the system clock
// for the whole process: null (the default) leaves the system clock.

#include <atomic>

#include "platform/Clock.h"

class CClockOverride
{
public:
    void Set(CClock* pClock) { m_pClock.store(pClock); }
    CClock& Get() const
    {
        CClock* pClock = m_pClock.load();
        return pClock ? *pClock : SystemClock();
    }
    // The time of Get(), without the system clock's call through its interface: for readings on
    // a path that runs with every frame.
    UINT64 NowMicroseconds() const
    {
        CClock* pClock = m_pClock.load();
        return pClock ? pClock->NowMicroseconds() : MonotonicMicroseconds();
    }

private:
    std::atomic<CClock*> m_pClock{nullptr};
};
