#pragma once
// The stopwatch of path problems and followers. Its time comes from the
// monotonic profiler; a test may drive every clock of the library from a
// source of its own, so that budgets and waits run on a time it controls.
#include "NuTimeProfiler.h"

class GridPathClock
{
public:
    // Milliseconds of a driven time line.
    using Source = double (*)();

    // Null gives the clocks back to the profiler. Clocks reset afterwards
    // count on the new time line.
    static void SetSource(Source source);

    GridPathClock() { Reset(); }

    void Reset();
    // Milliseconds since the last Reset.
    float Current();

private:
    NuTimeProfiler m_Profiler;
    double m_Start = 0.0;
};
