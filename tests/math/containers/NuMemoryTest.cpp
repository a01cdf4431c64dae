#include "NuMemory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <new>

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

// Blocks of mynew and mynewarray come from the global operator new, the one
// heap every deliverable's containers use: each holds its whole size, and
// goes back through either release form or through another module's own
// delete; a block of this module's new goes back through mydelete. (A
// release into the wrong heap is what the sanitizer tree reports.)
TEST(NuMemory, BlocksCrossBetweenReleaseFormsAndModules)
{
    for (void* (*allocate)(size_t) : {mynew, mynewarray}) {
        auto* block = static_cast<unsigned char*>(allocate(100));
        ASSERT_NE(block, nullptr);
        EXPECT_GE(malloc_usable_size(block), 100u);
        std::memset(block, 0xA5, 100);
        EXPECT_EQ(block[99], 0xA5);
        mydeletearray(block);
    }
    mydelete(mynewarray(10));
    ::operator delete(mynew(10));
    mydelete(::operator new(10));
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
