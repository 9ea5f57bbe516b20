#pragma once
// A clock whose time moves only by what is slept on it, at once, and which writes every sleep
// down: pauses and time-outs run through without waiting, and a test reads which were taken.

#include <mutex>
#include <vector>

#include "platform/Clock.h"

class CSleptTimeClock : public CClock
{
public:
    UINT64 NowMicroseconds() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    void Sleep(DWORD milliseconds) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sleeps.push_back(milliseconds);
        m_now += UINT64{milliseconds} * 1000;
    }
    // Every sleep so far, in order.
    std::vector<DWORD> Sleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }

private:
    std::mutex m_mutex;
    UINT64 m_now = 0;
    std::vector<DWORD> m_sleeps;
};
