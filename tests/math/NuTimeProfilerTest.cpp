/*
 * Checks NuTimeProfiler against short real sleeps. A sleep lasts at least as long as asked, so its
 * length is a sound lower bound in milliseconds, while upper bounds are only taken relative to an
 * earlier reading.
 */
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
    // Self-assignment only has to be survived.
    copy = copy;
    profiler.Reset();
    EXPECT_LT(profiler.Current(), first);
}
