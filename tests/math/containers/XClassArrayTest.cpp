/*
 * Checks XClassArray, a growing array that keeps a constructed object in every slot of its
 * capacity, used or spare. Tracked counts live objects, so a test can compare that count with the
 * capacity and see slots built or destroyed at the wrong time. Texts turns the used part into
 * plain strings for comparing contents. Growth by insertion doubles the block, while Reserve,
 * Resize and copying ask for exact sizes.
 */
#include "XClassArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live objects so that every slot's construction and destruction shows.
struct Tracked
{
    static inline int live = 0;
    std::string text;

    Tracked() { ++live; }
    Tracked(const char* value) : text(value) { ++live; }
    Tracked(const Tracked& other) : text(other.text) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& other) const { return text == other.text; }
};

std::vector<std::string> Texts(const XClassArray<Tracked>& array)
{
    std::vector<std::string> texts;
    for (const Tracked& element : array)
        texts.push_back(element.text);
    return texts;
}

} // namespace

TEST(XClassArray, GrowthDoublesCapacityFromOne)
{
    // The counter is static and shared by the tests, so it is reset before any object of this one
    // exists.
    Tracked::live = 0;
    {
        XClassArray<Tracked> array;
        const int expectedCapacity[] = { 1, 2, 4, 4, 8 };
        for (int i = 0; i < 5; ++i) {
            array.Insert(array.Begin(), Tracked(std::to_string(i).c_str()));
            EXPECT_EQ(array.Capacity(), expectedCapacity[i]) << "after insertion " << i + 1;
            // The temporary passed to Insert has died by now, so only the objects in the slots are
            // counted.
            EXPECT_EQ(Tracked::live, array.Capacity()) << "every slot holds an object";
        }
        EXPECT_EQ(Texts(array), (std::vector<std::string>{ "4", "3", "2", "1", "0" }));
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(XClassArray, InsertShiftsTailAndSurvivesAliasing)
{
    XClassArray<Tracked> array;
    array.Reserve(8);
    array.PushBack("a");
    array.PushBack("c");
    array.Insert(1, "b");
    // Moving "b" up puts it in slot 2, where the argument "c" lives, so the value must be saved
    // before the shift.
    array.Insert(array.Begin(), array[2]); // shift overwrites the source slot
    EXPECT_EQ(Texts(array), (std::vector<std::string>{ "c", "a", "b", "c" }));
    array.Resize(4);
    array.PushBack(array[0]);
    array.PushBack(array[1]);
    array.PushBack(array[2]);
    array.PushBack(array[3]);
    // Four pushes have filled the 8 slots, so this ninth element doubles the block to 16.
    array.PushBack(array[4]); // grows while the value lives in the old block
    EXPECT_EQ(Texts(array), (std::vector<std::string>{ "c", "a", "b", "c", "c", "a", "b", "c", "c" }));
    EXPECT_EQ(array.Capacity(), 16);

    Tracked* next = array.RemoveAt(array.Begin());
    EXPECT_EQ(next->text, "a");
    // Two elements equal "b" at this point, yet the size falls only from 8 to 7: one call removes
    // one match.
    EXPECT_EQ(array.Remove(Tracked("b")), 1);
    EXPECT_EQ(array.Size(), 7);
}

TEST(XClassArray, ShrinkingKeepsObjectsInSpareSlots)
{
    Tracked::live = 0;
    XClassArray<Tracked> array;
    array.Resize(3);
    // Resize takes exactly 3 slots, where growth by insertion would have gone to 4.
    EXPECT_EQ(array.Capacity(), 3);
    array[0].text = "x";
    array[2].text = "z";
    array.Resize(1);
    EXPECT_EQ(Tracked::live, 3);
    array.Resize(3);
    // Shrinking left the object in slot 2 alive, so its old text shows again instead of a fresh
    // empty one.
    EXPECT_EQ(array[2].text, "z");

    // Reserve always makes a block of exactly the count, even a smaller one.
    array.Reserve(2);
    EXPECT_EQ(array.Capacity(), 2);
    EXPECT_EQ(array.Size(), 2);
    EXPECT_EQ(Tracked::live, 2);
    array.Clear();
    EXPECT_EQ(array.Begin(), nullptr);
    EXPECT_EQ(Tracked::live, 0);
}

TEST(XClassArray, AssignmentReusesOrReplacesStorage)
{
    XClassArray<Tracked> target;
    target.Reserve(4);
    target.PushBack("old");
    XClassArray<Tracked> source;
    source.PushBack("a");
    source.PushBack("b");

    target = source;
    // Two elements fit the 4 slots already there, so the block is kept.
    EXPECT_EQ(target.Capacity(), 4);
    EXPECT_EQ(Texts(target), (std::vector<std::string>{ "a", "b" }));

    const XClassArray<Tracked> empty;
    target = empty;
    EXPECT_EQ(target.Size(), 0);
    EXPECT_EQ(target.Capacity(), 4);

    XClassArray<Tracked> large;
    for (const char* text : { "1", "2", "3", "4", "5" })
        large.PushBack(text);
    target = large;
    // Five elements don't fit in 4 slots. The new block matches the source's size of 5, not its
    // capacity, which doubling has taken to 8.
    EXPECT_EQ(target.Capacity(), 5);

    const XClassArray<Tracked> copy(large);
    EXPECT_EQ(copy.Capacity(), 5);
    EXPECT_EQ(Texts(copy), Texts(large));
    const XClassArray<Tracked> emptyCopy{ XClassArray<Tracked>() };
    EXPECT_EQ(emptyCopy.Begin(), nullptr);
}
