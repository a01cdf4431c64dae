/*
 * Answers tick requests from an installed source if there is one, otherwise from the monotonic
 * clock.
 */
#include "OxInputClock.h"

#include <atomic>
#include <ctime>

namespace OxPlatform {

namespace {

std::atomic<TickCountSource> tickCountSource{nullptr};

uint64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

} // namespace

uint32_t GetTickCount()
{
    if (TickCountSource source = tickCountSource.load())
        return source();
    // Fixed on the first call that gets here, before the second reading below, so the first result
    // is at least 1.
    static const uint64_t origin = MonotonicMilliseconds();
    return static_cast<uint32_t>(MonotonicMilliseconds() - origin + 1);
}

void SetTickCountSource(TickCountSource source)
{
    tickCountSource.store(source);
}

} // namespace OxPlatform
