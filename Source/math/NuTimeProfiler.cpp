/*
 * Measures elapsed time by subtracting a stored start reading from the monotonic nanosecond clock
 * and scaling to milliseconds, so 2,500,000 ticks read as 2.5.
 */
#include "NuTimeProfiler.h"

#include "OxClock.h"

namespace {

// The counter is the monotonic clock in nanoseconds.
constexpr float MillisecondsPerTick = 1.0e-6f;

} // namespace

void NuTimeProfiler::Reset()
{
    m_Start = OxPlatform::MonotonicNanoseconds();
    m_Ticks = 0;
}

float NuTimeProfiler::Current()
{
    m_Ticks = OxPlatform::MonotonicNanoseconds() - m_Start;
    return static_cast<float>(m_Ticks) * MillisecondsPerTick;
}

float NuTimeProfiler::Split()
{
    // Read before Reset moves the start, or the result would be near zero.
    const float elapsed = Current();
    Reset();
    return elapsed;
}

double NuTimeProfiler::PreciseCurrent() const
{
    return static_cast<double>(OxPlatform::MonotonicNanoseconds() - m_Start) * 1.0e-6;
}
