#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace
{
template <typename Unit>
UINT64 SteadyCount()
{
    const auto sinceOrigin = std::chrono::steady_clock::now().time_since_epoch();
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
