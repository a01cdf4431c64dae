#include "NuMemory.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(NuMemory, AlignedBlocksHonourEffectiveAlignment)
{
    struct Case
    {
        size_t requested;
        size_t effective;
    };
    const Case cases[] = { { 0, 8 },   { 3, 8 },   { 4, 8 },   { 8, 8 },   { 12, 16 },
                           { 16, 16 }, { 24, 32 }, { 33, 64 }, { 64, 64 }, { 4096, 4096 } };
    for (const Case& c : cases) {
        void* block = NuNewAligned(100, c.requested);
        ASSERT_NE(block, nullptr) << c.requested;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.effective, 0u) << c.requested;
        NuDeleteAligned(block);
    }
}

TEST(NuMemory, BlocksCrossBetweenReleaseForms)
{
    mydeletearray(mynew(10));
    mydelete(mynewarray(10));
    mydelete(nullptr);
    mydeletearray(nullptr);
}

TEST(NuMemory, AlignedBlockRefusesSizeThatWouldWrap)
{
    EXPECT_EQ(NuNewAligned(SIZE_MAX, 16), nullptr);
    EXPECT_EQ(NuNewAligned(SIZE_MAX - 3, 8), nullptr);
    EXPECT_EQ(NuNewAligned(16, SIZE_MAX), nullptr);
    void* empty = NuNewAligned(0, 32);
    EXPECT_NE(empty, nullptr);
    NuDeleteAligned(empty);
}
