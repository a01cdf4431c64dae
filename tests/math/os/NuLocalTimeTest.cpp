// The local calendar time agrees with the C library's reading of the clock.
#include <gtest/gtest.h>

#include <ctime>

#include "NuLocalTime.h"

TEST(NuLocalTime, ReadsTheLocalCalendarOfTheSystemClock)
{
    // The two readings of the clock enclose the call, so the bounds hold however long the thread
    // is held up in between.
    const std::time_t before = std::time(nullptr);
    const NuLocalTime now = NuGetLocalTime();
    const std::time_t after = std::time(nullptr);
    std::tm fields{};
    fields.tm_year = now.Year - 1900;
    fields.tm_mon = now.Month - 1;
    fields.tm_mday = now.Day;
    fields.tm_hour = now.Hour;
    fields.tm_min = now.Minute;
    fields.tm_sec = now.Second;
    // A negative value lets mktime work out whether daylight saving time applies.
    fields.tm_isdst = -1;
    const std::time_t read = std::mktime(&fields);
    EXPECT_GE(read, before - 1);
    EXPECT_LE(read, after);
    EXPECT_GE(now.Millisecond, 0);
    EXPECT_LT(now.Millisecond, 1000);
}
