/*
 * Checks XBitArray, a set of bits held in 32-bit words that grows when a bit past its end is set.
 * Each test builds its own arrays, changes them and reads back the size, the bits or the raw
 * words. IsSet and Unset leave the size alone, while Set, Or, CheckSize and GetUnsetBitPosition
 * may enlarge it. Free drops to zero words, after which the array must still accept new bits.
 */
#include "XBitArray.h"

#include <gtest/gtest.h>

#include <utility>

TEST(XBitArray, DefaultIsOneClearWord)
{
    XBitArray bits;
    EXPECT_EQ(bits.Size(), 32);
    // The range passes both ends on purpose: -1 and 32 to 39 lie outside the single word and must
    // read as clear.
    for (int bit = -1; bit < 40; ++bit)
        EXPECT_FALSE(bits.IsSet(bit)) << bit;
}

TEST(XBitArray, SetGrowsByDoublingWords)
{
    XBitArray bits;
    bits.Set(100);
    // Bit 100 lies in word 3, as 100 = 3 * 32 + 4, so one word doubles to two and then four: 4 *
    // 32 = 128 bits.
    EXPECT_EQ(bits.Size(), 128);
    for (int bit = 0; bit < 128; ++bit)
        EXPECT_EQ(bits.IsSet(bit), bit == 100) << bit;
    EXPECT_EQ(bits.GetWords()[3], 1u << 4);

    bits.Set(-1);
    EXPECT_EQ(bits.Size(), 128);
    bits.Unset(100);
    bits.Unset(500);
    bits.Unset(-3);
    EXPECT_EQ(bits.BitSetCount(), 0);
    EXPECT_EQ(bits.Size(), 128);
    // CheckSize takes a bit index, not a count: 128 is the first index outside 128 bits, so the
    // words double again.
    bits.CheckSize(128);
    EXPECT_EQ(bits.Size(), 256);
}

TEST(XBitArray, SetAfterFreeStartsFromOneWord)
{
    XBitArray bits;
    bits.Set(70);
    bits.Free();
    EXPECT_EQ(bits.Size(), 0);
    EXPECT_EQ(bits.GetWords(), nullptr);
    EXPECT_FALSE(bits.IsSet(0));
    bits.Set(5);
    EXPECT_EQ(bits.Size(), 32);
    EXPECT_EQ(bits.GetWords()[0], 1u << 5);
}

TEST(XBitArray, UnsetBitPositionCountsClearBitsAndGrowsWhenShort)
{
    XBitArray bits;
    bits.Set(0);
    bits.Set(1);
    bits.Set(3);
    // The argument counts clear bits from zero. With 0, 1 and 3 set, the clear ones are 2, 4, 5
    // and so on, so 0 gives 2 and 1 gives 4.
    EXPECT_EQ(bits.GetUnsetBitPosition(0), 2);
    EXPECT_EQ(bits.GetUnsetBitPosition(1), 4);
    EXPECT_EQ(bits.Size(), 32);

    XBitArray full;
    for (int bit = 0; bit < 64; ++bit)
        full.Set(bit);
    EXPECT_EQ(full.GetUnsetBitPosition(0), 64);
    EXPECT_EQ(full.Size(), 128);

    XBitArray freed;
    freed.Free();
    EXPECT_EQ(freed.GetUnsetBitPosition(0), 0);
    EXPECT_EQ(freed.Size(), 32);
}

TEST(XBitArray, OrGrowsToTheLongerArray)
{
    XBitArray mask;
    mask.Set(1);
    XBitArray other;
    other.Set(2);
    other.Set(90);
    mask.Or(other);
    EXPECT_EQ(mask.Size(), 128);
    EXPECT_TRUE(mask.IsSet(1));
    EXPECT_TRUE(mask.IsSet(2));
    EXPECT_TRUE(mask.IsSet(90));
    EXPECT_TRUE(mask.CheckCommon(other));

    XBitArray small;
    small.Set(4);
    other.Or(small);
    EXPECT_EQ(other.Size(), 128);
    EXPECT_TRUE(other.IsSet(4));
    // The single word of small must also clear the longer part of mask, or bit 90 would survive.
    mask.And(small);
    EXPECT_EQ(mask.BitSetCount(), 0);
}

TEST(XBitArray, CopiesTakeSizeAndBits)
{
    XBitArray source;
    source.Set(33);
    XBitArray copy(source);
    EXPECT_EQ(copy.Size(), 64);
    EXPECT_TRUE(copy.IsSet(33));

    XBitArray target;
    target.Set(200);
    target = source;
    EXPECT_EQ(target.Size(), 64);
    EXPECT_TRUE(target.IsSet(33));
    EXPECT_FALSE(target.IsSet(200));

    XBitArray freed;
    freed.Free();
    target = freed;
    EXPECT_EQ(target.Size(), 0);
    EXPECT_FALSE(target.IsSet(33));
    const XBitArray freedCopy(freed);
    EXPECT_EQ(freedCopy.Size(), 0);
}

// One word lives in the array itself, more on the heap: copies, moves and
// assignments between the two keep every bit and leave the source usable.
TEST(XBitArray, CopiesAndMovesKeepTheirBitsInlineAndOnTheHeap)
{
    // 5 and 31 fit the inline word, 32 needs 64 bits and 100 needs 128, so both sides of the limit
    // are tried.
    for (const int highest : {5, 31, 32, 100}) {
        SCOPED_TRACE(highest);
        XBitArray source;
        source.Set(3);
        source.Set(highest);
        const XBitArray copy(source);
        XBitArray assigned;
        // Bit 200 puts the target on the heap first, so with 5 and 31 the assignment goes from
        // heap storage to a single word.
        assigned.Set(200);
        assigned = source;
        XBitArray moved(std::move(assigned));
        EXPECT_EQ(assigned.Size(), 0);
        assigned.Set(1);
        EXPECT_TRUE(assigned.IsSet(1));
        XBitArray moveAssigned;
        moveAssigned = std::move(moved);
        const XBitArray* const checked[] = {&copy, &moveAssigned};
        for (const XBitArray* bits : checked) {
            EXPECT_EQ(bits->Size(), source.Size());
            EXPECT_EQ(bits->BitSetCount(), 2);
            EXPECT_TRUE(bits->IsSet(3) && bits->IsSet(highest));
        }
        source.Unset(3);
        EXPECT_TRUE(copy.IsSet(3));
    }
}
