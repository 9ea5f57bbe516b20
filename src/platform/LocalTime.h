#pragma once
// Local calendar time, as the C library's mktime and localtime see it (time zone from TZ).
// Time values are 64-bit seconds since 1 January 1970 00:00 UTC in both builds.

#include <cstdint>

using TIME64 = int64_t;

struct LocalTimeFields
{
    int year = 1970;  // full year, e.g. 2010
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0;     // 0-23
    int minute = 0;   // 0-59
    int second = 0;   // 0-60
};

// The time value of the given local calendar time, with daylight saving time decided by the
// system. When normalized is given it receives the calendar fields the system made of them
// (a 31 April becomes 1 May). False when the system cannot represent the time.
bool MakeLocalTime(const LocalTimeFields& fields, TIME64* time, LocalTimeFields* normalized = nullptr);

// The local calendar fields of a time value; false when the system cannot represent it.
bool BreakLocalTime(TIME64 time, LocalTimeFields* fields);

// The current calendar time: the system's clock, or the source that a test put in place.
TIME64 CurrentTime();

// Puts a source of the current time in place of the system's clock (null restores the clock)
// and returns the previous source (null for the clock). Tests fix the time with it.
using CurrentTimeSource = TIME64 (*)();
CurrentTimeSource SetCurrentTimeSource(CurrentTimeSource source);
