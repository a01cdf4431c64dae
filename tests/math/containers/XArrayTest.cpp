/*
 * Pins down how the array grows, shrinks, copies and releases its storage, using integers.
 * Capacity is checked along with the contents, because single insertions grow by doubling while
 * sizing and assignment allocate exactly what is asked for. Storage is kept when elements are
 * removed and given up by Clear.
 */
#include "XArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the elements out for comparison; an array without storage gives an empty vector, as both
// ends are null.
std::vector<int> Contents(const XArray<int>& array) { return std::vector<int>(array.Begin(), array.End()); }

} // namespace

TEST(XArray, PushBackDoublesFromTwo)
{
    XArray<int> array;
    EXPECT_EQ(array.Begin(), nullptr);
    // Entry i is the capacity after push i + 1. The third, fifth and ninth pushes find the array
    // full and double it.
    const int expectedCapacity[] = { 2, 2, 4, 4, 8, 8, 8, 8, 16 };
    for (int i = 0; i < 9; ++i) {
        array.PushBack(i);
        EXPECT_EQ(array.Capacity(), expectedCapacity[i]) << "after push " << i + 1;
    }
    EXPECT_EQ(Contents(array), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST(XArray, PushBackOfOwnElementSurvivesGrowth)
{
    XArray<int> array;
    array.PushBack(7);
    array.PushBack(9);
    // The array is full at 2, so this push moves the storage while its argument still refers to
    // the old block.
    array.PushBack(array[0]);
    // There is room here, but the shift moves the argument's own element: slot 2 holds 7 before it
    // and 9 after it, and the 7 must be inserted.
    array.Insert(array.Begin(), array[3 - 1]);
    EXPECT_EQ(Contents(array), (std::vector<int>{ 7, 7, 9, 7 }));
}

TEST(XArray, InsertAndRemoveKeepOrder)
{
    XArray<int> array;
    array.Insert(array.Begin(), 3); // grows an empty array
    array.Insert(array.Begin(), 1);
    array.Insert(array.Begin() + 1, 2); // grows a full one in one pass
    array.Insert(array.End(), 4);
    EXPECT_EQ(Contents(array), (std::vector<int>{ 1, 2, 3, 4 }));
    EXPECT_EQ(array.Capacity(), 4);

    // The returned pointer is to the element that moved into the freed place.
    int* next = array.RemoveAt(array.Begin() + 1);
    EXPECT_EQ(*next, 3);
    EXPECT_EQ(array.Remove(4), 1);
    EXPECT_EQ(array.Remove(4), 0);
    EXPECT_EQ(Contents(array), (std::vector<int>{ 1, 3 }));
    EXPECT_EQ(array.Capacity(), 4);

    EXPECT_EQ(array.AddIfNotHere(3), 0);
    EXPECT_EQ(array.AddIfNotHere(5), 1);
    EXPECT_EQ(array.GetPosition(5), 2);
    EXPECT_EQ(array.GetPosition(6), -1);
}

TEST(XArray, ResizeAllocatesExactlyAndShrinkKeepsStorage)
{
    XArray<int> array;
    array.Resize(0);
    EXPECT_EQ(array.Begin(), nullptr);

    array.Reserve(8);
    EXPECT_EQ(array.Capacity(), 8);
    for (int i = 0; i < 5; ++i)
        array.PushBack(i);
    array.Resize(3);
    EXPECT_EQ(array.Size(), 3);
    EXPECT_EQ(array.Capacity(), 8);
    // Growth is to exactly 20, where doubling from 8 would have reached 32.
    array.Resize(20);
    EXPECT_EQ(array.Capacity(), 20);
    EXPECT_EQ(array.Size(), 20);
    EXPECT_EQ(array[2], 2);
    array.Reserve(10);
    EXPECT_EQ(array.Capacity(), 20);
}

TEST(XArray, AssignmentRules)
{
    XArray<int> target;
    for (int i = 0; i < 5; ++i)
        target.PushBack(i);
    const XArray<int> empty;
    // Assigning an empty array drops the elements but keeps the storage.
    target = empty;
    EXPECT_EQ(target.Size(), 0);
    EXPECT_EQ(target.Capacity(), 8);

    XArray<int> small;
    small.PushBack(42);
    small.PushBack(43);
    target = small;
    EXPECT_EQ(target.Capacity(), 8);
    EXPECT_EQ(Contents(target), (std::vector<int>{ 42, 43 }));

    XArray<int> large;
    for (int i = 0; i < 9; ++i)
        large.PushBack(i);
    // Nine elements do not fit in 8, so new storage is made to the source's size, 9, and not to
    // its capacity, 16.
    target = large;
    EXPECT_EQ(target.Capacity(), 9);
    EXPECT_EQ(target.Size(), 9);

    const XArray<int> copy(large);
    EXPECT_EQ(copy.Capacity(), 9);
    const XArray<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.Begin(), nullptr);

    const XArray<int>& alias = target;
    // Source and target are the same array, so the contents must survive.
    target = alias;
    EXPECT_EQ(target.Size(), 9);
    target.Clear();
    EXPECT_EQ(target.Begin(), nullptr);
    EXPECT_EQ(target.End(), nullptr);
    EXPECT_EQ(target.Capacity(), 0);
}
