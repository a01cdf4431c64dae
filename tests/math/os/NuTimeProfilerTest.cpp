#include "NuTimeProfiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The span in milliseconds, with room for the stopwatch's rate error.
double MillisecondsAtMost(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count() * 1.001 + 0.001;
}

} // namespace

// Restarted: what follows is measured from the split, not from the start.
// It is bounded by the monotonic clock read around the split, not by the
// time before it: the thread can be held for longer than that on a busy
// machine.
TEST(NuTimeProfiler, SplitReturnsElapsedTimeAndRestarts)
{
    NuTimeProfiler profiler;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const Clock::time_point before = Clock::now();
    const float elapsed = profiler.Split();
    const float current = profiler.Current();
    const Clock::time_point after = Clock::now();
    EXPECT_GE(elapsed, 3.0f);
    EXPECT_LE(current, MillisecondsAtMost(after - before));
    EXPECT_GE(current, 0.0f);
}

TEST(NuTimeProfiler, CurrentKeepsRunningAndCopiesCarryTheStart)
{
    NuTimeProfiler profiler;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const float first = profiler.Current();
    EXPECT_GE(first, 2.0f);
    NuTimeProfiler copy;
    copy = profiler;
    EXPECT_GE(copy.Current(), first);
    copy = copy;
    const Clock::time_point before = Clock::now();
    profiler.Reset();
    const float reset = profiler.Current();
    const Clock::time_point after = Clock::now();
    EXPECT_LE(reset, MillisecondsAtMost(after - before));
}

// Whichever clock the stopwatch counts, its milliseconds are the monotonic
// clock's: the stopwatch's interval lies between the one read just inside
// it and the one read just outside, give or take the measured rate's error.
TEST(NuTimeProfiler, MillisecondsAgreeWithTheMonotonicClock)
{
    const auto milliseconds = [](Clock::duration span) {
        return std::chrono::duration<double, std::milli>(span).count();
    };
    const Clock::time_point outerStart = Clock::now();
    NuTimeProfiler profiler;
    const Clock::time_point innerStart = Clock::now();
    while (Clock::now() - innerStart < std::chrono::milliseconds(20)) {
    }
    const Clock::time_point innerEnd = Clock::now();
    const double elapsed = profiler.PreciseCurrent();
    const Clock::time_point outerEnd = Clock::now();
    EXPECT_GE(elapsed, milliseconds(innerEnd - innerStart) * 0.999);
    EXPECT_LE(elapsed, milliseconds(outerEnd - outerStart) * 1.001);
}
