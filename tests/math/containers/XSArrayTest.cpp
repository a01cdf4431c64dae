/*
 * Checks XSArray, an array whose storage holds exactly its elements, with no spare room. Each test
 * makes a few changes and compares the result with a vector built by Contents. An array with no
 * elements has a null Begin, and tests look for this after construction, removal, resizing and
 * assignment.
 */
#include "XSArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> Contents(const XSArray<int>& array) { return std::vector<int>(array.Begin(), array.End()); }

} // namespace

TEST(XSArray, EveryChangeKeepsExactSize)
{
    XSArray<int> array;
    EXPECT_EQ(array.Begin(), nullptr);
    array.PushBack(2);
    array.Insert(array.Begin(), 1);
    array.Insert(array.End(), 4);
    // Index 2 is the place of 4, which moves up to make room for 3.
    array.Insert(2, 3);
    EXPECT_EQ(Contents(array), (std::vector<int>{ 1, 2, 3, 4 }));
    EXPECT_EQ(array.Size(), 4);

    int* next = array.RemoveAt(array.Begin() + 1);
    EXPECT_EQ(*next, 3);
    // RemoveAt returns the element after the removed one, as a pointer into the current storage,
    // so a loop can go on from it.
    EXPECT_EQ(next, array.Begin() + 1);
    EXPECT_EQ(array.Remove(4), 1);
    EXPECT_EQ(array.Remove(4), 0);
    EXPECT_EQ(array.AddIfNotHere(1), 0);
    EXPECT_EQ(array.AddIfNotHere(7), 1);
    EXPECT_EQ(Contents(array), (std::vector<int>{ 1, 3, 7 }));
}

TEST(XSArray, InsertOfOwnElementIsSafe)
{
    XSArray<int> array;
    array.PushBack(5);
    array.PushBack(6);
    // The argument refers to the array's own 6, so it must be read before the elements move or the
    // old block is released.
    array.Insert(array.Begin(), array[1]);
    array.PushBack(array[0]);
    EXPECT_EQ(Contents(array), (std::vector<int>{ 6, 5, 6, 6 }));
}

TEST(XSArray, RemovingTheOnlyElementLeavesNoStorage)
{
    XSArray<int> array;
    array.PushBack(9);
    EXPECT_EQ(array.RemoveAt(0), nullptr);
    EXPECT_EQ(array.Begin(), nullptr);
    EXPECT_EQ(array.End(), nullptr);
    EXPECT_EQ(array.Size(), 0);
}

TEST(XSArray, ResizeKeepsLeadingElements)
{
    XSArray<int> array;
    for (int i = 0; i < 5; ++i)
        array.PushBack(i);
    array.Resize(3);
    EXPECT_EQ(Contents(array), (std::vector<int>{ 0, 1, 2 }));
    array.Resize(6);
    EXPECT_EQ(array.Size(), 6);
    EXPECT_EQ(array[2], 2);
    // A negative size acts like zero and releases the storage.
    array.Resize(-1);
    EXPECT_EQ(array.Begin(), nullptr);
    EXPECT_EQ(array.Size(), 0);
}

TEST(XSArray, CopiesHaveExactSize)
{
    XSArray<int> source;
    source.PushBack(1);
    source.PushBack(2);
    XSArray<int> copy(source);
    EXPECT_EQ(Contents(copy), Contents(source));
    EXPECT_NE(copy.Begin(), source.Begin());

    XSArray<int> target;
    for (int i = 0; i < 5; ++i)
        target.PushBack(i);
    target = source;
    EXPECT_EQ(Contents(target), (std::vector<int>{ 1, 2 }));
    const XSArray<int>& alias = target;
    // Assigning an array to itself must not release the elements before they are copied. The const
    // reference makes this the same call as an assignment from another array.
    target = alias;
    EXPECT_EQ(Contents(target), (std::vector<int>{ 1, 2 }));
    target = XSArray<int>();
    EXPECT_EQ(target.Begin(), nullptr);
}
