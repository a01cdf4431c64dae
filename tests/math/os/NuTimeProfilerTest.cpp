#include "NuTimeProfiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

TEST(NuTimeProfiler, SplitReturnsElapsedTimeAndRestarts)
{
    NuTimeProfiler profiler;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const float elapsed = profiler.Split();
    EXPECT_GE(elapsed, 3.0f);
    // Restarted: what follows is measured from the split, not from the start.
    EXPECT_LT(profiler.Current(), elapsed);
    EXPECT_GE(profiler.Current(), 0.0f);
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
    profiler.Reset();
    EXPECT_LT(profiler.Current(), first);
}

// Whichever clock the stopwatch counts, its milliseconds are the monotonic
// clock's: the stopwatch's interval lies between the one read just inside
// it and the one read just outside, give or take the measured rate's error.
TEST(NuTimeProfiler, MillisecondsAgreeWithTheMonotonicClock)
{
    using Clock = std::chrono::steady_clock;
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
