#pragma once
// The monotonic clock in nanoseconds, and the calendar time in the local
// time zone. Both are served by the vDSO, so reading them does not enter
// the kernel.
#include <cstdint>

namespace OxPlatform {

uint64_t MonotonicNanoseconds();

// A moment of the calendar: the month and day from 1, the hour from 0 to 23.
struct CalendarTime
{
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

CalendarTime LocalCalendarTime();

} // namespace OxPlatform
