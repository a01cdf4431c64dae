/*
 * Clocks read one shared source while it is set, and otherwise their own profiler, so a Reset must
 * follow each switch between the two.
 */
#include "GridPathClock.h"

namespace {

GridPathClock::Source& DrivenSource()
{
    static GridPathClock::Source source = nullptr;
    return source;
}

} // namespace

void GridPathClock::SetSource(Source source) { DrivenSource() = source; }

void GridPathClock::Reset()
{
    if (Source source = DrivenSource())
        m_Start = source();
    else
        m_Profiler.Reset();
}

float GridPathClock::Current()
{
    if (Source source = DrivenSource())
        return static_cast<float>(source() - m_Start);
    return m_Profiler.Current();
}
