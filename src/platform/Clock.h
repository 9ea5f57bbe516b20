#pragma once
// Monotonic time and sleeps. The clock never steps with wall-clock changes; its origin is
// arbitrary (about the machine's start), so only differences between readings mean anything.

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
