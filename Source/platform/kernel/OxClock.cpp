/*
 * Reads one clock as a single nanosecond count, of which only differences mean anything, and
 * another as local calendar fields.
 */
#include "OxClock.h"

#include <ctime>

namespace OxPlatform {

uint64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

CalendarTime LocalCalendarTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    CalendarTime time;
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    time.Year = local.tm_year + 1900;
    time.Month = local.tm_mon + 1;
    time.Day = local.tm_mday;
    time.Hour = local.tm_hour;
    time.Minute = local.tm_min;
    time.Second = local.tm_sec;
    time.Millisecond = static_cast<int>(now.tv_nsec / 1000000);
    return time;
}

} // namespace OxPlatform
