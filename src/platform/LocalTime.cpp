#include "platform/LocalTime.h"

#include <atomic>
#include <ctime>
#include <limits>

// The 32-bit build asks the C library for its 64-bit time_t (see cmake/i686-linux.cmake).
static_assert(sizeof(std::time_t) == 8, "time values need a 64-bit time_t");

namespace
{
LocalTimeFields FieldsOf(const std::tm& tm)
{
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
} // namespace

bool MakeLocalTime(const LocalTimeFields& fields, TIME64* time, LocalTimeFields* normalized)
{
    if (!time || fields.year < std::numeric_limits<int>::min() + 1900)
        return false;
    std::tm tm{};
    tm.tm_year = fields.year - 1900;
    tm.tm_mon = fields.month - 1;
    tm.tm_mday = fields.day;
    tm.tm_hour = fields.hour;
    tm.tm_min = fields.minute;
    tm.tm_sec = fields.second;
    tm.tm_isdst = -1;
    // mktime returns -1 both for failure and for 1969-12-31 23:59:59 UTC; only the unchanged
    // weekday sentinel tells them apart.
    tm.tm_wday = -1;
    const std::time_t result = std::mktime(&tm);
    if (result == static_cast<std::time_t>(-1) && tm.tm_wday == -1)
        return false;
    *time = static_cast<TIME64>(result);
    if (normalized)
        *normalized = FieldsOf(tm);
    return true;
}

bool BreakLocalTime(TIME64 time, LocalTimeFields* fields)
{
    if (!fields)
        return false;
    if (time < static_cast<TIME64>(std::numeric_limits<std::time_t>::min()) ||
        time > static_cast<TIME64>(std::numeric_limits<std::time_t>::max()))
        return false;
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    // localtime_r need not look at TZ again; mktime does, and both should agree.
    tzset();
    if (!localtime_r(&t, &tm))
        return false;
    *fields = FieldsOf(tm);
    return true;
}

namespace
{
std::atomic<CurrentTimeSource> currentTimeSource{nullptr};
} // namespace

TIME64 CurrentTime()
{
    if (const CurrentTimeSource source = currentTimeSource.load())
        return source();
    return static_cast<TIME64>(std::time(nullptr));
}

CurrentTimeSource SetCurrentTimeSource(CurrentTimeSource source)
{
    return currentTimeSource.exchange(source);
}
