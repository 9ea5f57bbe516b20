#pragma once
// A clock whose time moves only by what is slept on it, at once, and which writes every sleep
// down: pauses and time-outs run through without waiting, and a test reads which were taken.
// What is to happen at a time of the clock (a frame that arrives) runs on the sleeper's thread
// once a sleep has brought the time there.

#include <functional>
#include <mutex>
#include <utility>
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
        std::vector<std::function<void()>> due;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_sleeps.push_back(milliseconds);
            m_now += UINT64{milliseconds} * 1000;
            for (auto it = m_actions.begin(); it != m_actions.end();)
            {
                if (it->first > m_now)
                {
                    ++it;
                    continue;
                }
                due.push_back(std::move(it->second));
                it = m_actions.erase(it);
            }
        }
        for (const auto& action : due)
            action();
    }
    // Every sleep so far, in order.
    std::vector<DWORD> Sleeps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sleeps;
    }
    // Runs the action once a sleep brings the time to at least that many milliseconds.
    void At(DWORD milliseconds, std::function<void()> action)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_actions.emplace_back(UINT64{milliseconds} * 1000, std::move(action));
    }

private:
    std::mutex m_mutex;
    UINT64 m_now = 0;
    std::vector<DWORD> m_sleeps;
    std::vector<std::pair<UINT64, std::function<void()>>> m_actions;
};
