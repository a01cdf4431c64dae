#pragma once
// The calendar time in the local time zone, as the system's clock gives it
// now: the month and day from 1, the hour from 0 to 23.
struct NuLocalTime
{
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

NuLocalTime NuGetLocalTime();
