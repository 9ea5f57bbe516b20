#pragma once
// A clock whose sleeps return at once, moved on by their time: the searches' pause after each
// open costs nothing.

#include <atomic>

#include "platform/Clock.h"

class CInstantClock : public CClock
{
public:
    UINT64 NowMicroseconds() override { return m_nowUs.load(); }
    void Sleep(DWORD milliseconds) override { m_nowUs += UINT64{milliseconds} * 1000; }

private:
    std::atomic<UINT64> m_nowUs{0};
};
