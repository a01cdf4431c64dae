/*
 * Copies one clock reading, so the fields belong to the same moment.
 */
#include "NuLocalTime.h"

#include "OxClock.h"

NuLocalTime NuGetLocalTime()
{
    const OxPlatform::CalendarTime now = OxPlatform::LocalCalendarTime();
    return { now.Year, now.Month, now.Day, now.Hour, now.Minute, now.Second, now.Millisecond };
}
