/*
 * Checks that seed 1 starts a fixed known sequence and that reseeding replays the same values;
 * NuSrand sets and NuRand advances shared state, so each test seeds first.
 */
#include "NuRandom.h"

#include <gtest/gtest.h>

TEST(NuRandom, SeedOneGivesTheWindowsRuntimeSequence)
{
    NuSrand(1);
    const int expected[] = { 41, 18467, 6334, 26500, 19169 };
    for (int value : expected)
        EXPECT_EQ(NuRand(), value);
}

TEST(NuRandom, ReseedingRepeatsAndValuesStayInRange)
{
    NuSrand(12345);
    int first[64];
    for (int& value : first) {
        value = NuRand();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, NU_RAND_MAX);
    }
    NuSrand(12345);
    for (int value : first)
        EXPECT_EQ(NuRand(), value);
}
