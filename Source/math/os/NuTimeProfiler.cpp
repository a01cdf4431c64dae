/*
 * Picks the one tick source that the stopwatches share, on the first read that finds none chosen,
 * and serves reads the inline counter path does not take.
 */
#include "NuTimeProfiler.h"

#include <x86intrin.h>

#include <mutex>

#include "NuProcessor.h"
#include "OxClock.h"

NuTickClock g_NuTickClock;

namespace {

constexpr float MillisecondsPerNanosecond = 1.0e-6f;

std::once_flag tickClockOnce;

void ChooseTickClock()
{
    const float factor = NuGetProcessorTickFactor();
    const bool counter = NuHasInvariantTimeStampCounter() && factor > 0.0f;
    // The factor is written before the release store of Source, so a thread that acquires a chosen
    // source also sees its factor.
    g_NuTickClock.MillisecondsPerTick = counter ? factor : MillisecondsPerNanosecond;
    g_NuTickClock.Source.store(counter ? NuTickClock::TimeStampCounter : NuTickClock::Monotonic,
                               std::memory_order_release);
}

} // namespace

uint64_t NuReadTicksSlowly()
{
    if (g_NuTickClock.Source.load(std::memory_order_acquire) == NuTickClock::Unchosen)
        std::call_once(tickClockOnce, ChooseTickClock);
    if (g_NuTickClock.Source.load(std::memory_order_acquire) == NuTickClock::TimeStampCounter)
        return __rdtsc();
    return OxPlatform::MonotonicNanoseconds();
}
