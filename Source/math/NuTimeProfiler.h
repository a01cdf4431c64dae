#pragma once
// A stopwatch in milliseconds over the monotonic clock; it starts when
// constructed and never stops (Reset and Split restart it).
#include <cstdint>

class NuTimeProfiler
{
public:
    NuTimeProfiler() { Reset(); }
    NuTimeProfiler(const NuTimeProfiler& other) = default;

    NuTimeProfiler& operator=(const NuTimeProfiler& other)
    {
        if (&other != this) {
            m_Start = other.m_Start;
            m_Ticks = other.m_Ticks;
        }
        return *this;
    }

    void Reset();
    // Milliseconds since the last Reset; the stopwatch keeps running.
    float Current();
    // Current, then Reset.
    float Split();
    // Milliseconds since the last Reset in double precision, for clocks that
    // run for hours (a float loses whole milliseconds there).
    double PreciseCurrent() const;

private:
    uint64_t m_Start;
    uint64_t m_Ticks;
};
