/*
 * Checks XOpenHashTable, which stores entries directly in a power-of-two array of slots and tries
 * the next slot on a collision. Removing a key leaves its slot marked as used, so that searches
 * still run past it. Size therefore counts live entries, while GetFilledCount also includes
 * removed slots and is what growth depends on. Find returns a slot number or -1, and Insert
 * returns 1 when it stored the value and 0 when it kept an existing one.
 */
#include "XOpenHashTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

TEST(XOpenHashTable, SixthKeyOfEightSlotsDoublesTheTable)
{
    XOpenHashTable<int> table(8);
    EXPECT_EQ(table.SlotCount(), 8);
    EXPECT_EQ(table.GetThreshold(), 6);
    // Multiples of 8 all start at slot 0, so these five keys collide and fill slots 0 to 4.
    for (int key = 1; key <= 5; ++key)
        EXPECT_EQ(table.Insert(key * 8, key, false), 1);
    EXPECT_EQ(table.SlotCount(), 8);
    // The sixth key brings the filled count to the threshold of 6, so 8 slots become 16 and the
    // threshold 12.
    table.Insert(100, 6, false);
    EXPECT_EQ(table.SlotCount(), 16);
    EXPECT_EQ(table.GetThreshold(), 12);
    for (int key = 1; key <= 5; ++key)
        EXPECT_EQ(*table.FindPtr(key * 8), key);
    // An initial size of 10 is rounded down to 8 slots, half of the 16 seen here.
    EXPECT_EQ(table.SlotCount(), XOpenHashTable<int>(10).SlotCount() * 2);
}

TEST(XOpenHashTable, KeyStoredPastRemovedSlotStaysFindable)
{
    // 1 and 9 both start at slot 1 of 8: 9 lands in slot 2.
    XOpenHashTable<int> table(8);
    table.Insert(1, 10, false);
    table.Insert(9, 90, false);
    EXPECT_EQ(table.Find(9), 2);
    EXPECT_EQ(table.Remove(1), 1);
    EXPECT_EQ(table.Size(), 1);
    // Slot 1 holds no live entry but still counts as filled.
    EXPECT_EQ(table.GetFilledCount(), 2);

    // The search starts at slot 1 and must not stop at the removed entry there, or it would miss 9
    // in slot 2.
    EXPECT_EQ(table.Find(9), 2);
    EXPECT_EQ(table.FindSlot(9), 2);
    EXPECT_EQ(table.Insert(9, 91, false), 0); // present: not inserted twice
    EXPECT_EQ(table.Size(), 1);
    EXPECT_EQ(table.Insert(9, 92, true), 1);
    EXPECT_EQ(table.Size(), 1);
    EXPECT_EQ(*table.FindPtr(9), 92);

    // An absent key of the same start slot reuses the removed slot.
    EXPECT_EQ(table.FindSlot(17), 1);
    EXPECT_EQ(table.Insert(17, 170, false), 1);
    EXPECT_EQ(table.Find(17), 1);
    EXPECT_EQ(table.Size(), 2);
    // The reused slot was already counted, so the size grows but the filled count doesn't.
    EXPECT_EQ(table.GetFilledCount(), 2);
    EXPECT_EQ(table.Find(1), -1);
}

TEST(XOpenHashTable, RehashDropsRemovedSlotsAndIteratesInSlotOrder)
{
    XOpenHashTable<int> table(8);
    for (int key : { 7, 15, 3, 2, 10 })
        table.Insert(key, key * 10);
    table.Remove(15);
    table.Remove(2);
    std::vector<int> keys;
    for (auto it = table.Begin(); it != table.End(); ++it)
        keys.push_back(it.GetKey());
    // 15 wrapped from slot 7 to slot 0; 10 was pushed past 2 and 3 to slot 4.
    EXPECT_EQ(keys, (std::vector<int>{ 3, 10, 7 }));

    // Rehashing to the same size is enough to clean up: the filled count falls from 5 to 3, and 10
    // returns to its start slot.
    table.Rehash(8);
    EXPECT_EQ(table.GetFilledCount(), 3);
    EXPECT_EQ(table.Size(), 3);
    EXPECT_EQ(table.Find(10), 2); // slot 2 is free after the rehash
    table.Clear();
    EXPECT_EQ(table.Size(), 0);
    EXPECT_EQ(table.Begin(), table.End());
    EXPECT_EQ(table.Find(7), -1);
}

TEST(XOpenHashTable, TableBuiltWithZeroSlotsWorks)
{
    for (int initialSize : { 0, -4, 1 }) {
        XOpenHashTable<int> table(initialSize);
        EXPECT_GE(table.SlotCount(), 1);
        // A search in the smallest table must still end, which needs at least one free slot.
        EXPECT_EQ(table.Find(5), -1);
        for (int key = 0; key < 10; ++key)
            EXPECT_EQ(table.Insert(key, key + 1, false), 1);
        for (int key = 0; key < 10; ++key)
            EXPECT_EQ(*table.FindPtr(key), key + 1);
        EXPECT_LT(table.GetFilledCount(), table.GetThreshold());
    }
}

TEST(XOpenHashTable, PointerKeysKeepTheirHighBits)
{
    // Equal low words, different high words: distinct keys.
    int* low = reinterpret_cast<int*>(uintptr_t(0x0000000100000040ull));
    int* high = reinterpret_cast<int*>(uintptr_t(0x0000000200000040ull));
    XOpenHashTable<int, int*> table(8);
    table.Insert(low, 1, false);
    // Comparing only the low 32 bits, 0x40 in both, would take the second key for the first and
    // return 0.
    EXPECT_EQ(table.Insert(high, 2, false), 1);
    EXPECT_EQ(table.Size(), 2);
    EXPECT_EQ(*table.FindPtr(low), 1);
    EXPECT_EQ(*table.FindPtr(high), 2);
    EXPECT_EQ(table.GetKey(table.Find(high)), high);
}

TEST(XOpenHashTable, MatchesUnorderedMapUnderRandomOperations)
{
    std::mt19937 random(42);
    XOpenHashTable<int> table(8);
    std::unordered_map<int, int> reference;
    for (int step = 0; step < 30000; ++step) {
        // Keys that collide often, so probes run over many removed slots.
        const int key = static_cast<int>(random() % 64) * 16 + static_cast<int>(random() % 3);
        const int value = static_cast<int>(random());
        switch (random() % 8) {
        case 0:
        case 1:
            EXPECT_EQ(table.Insert(key, value, true), 1);
            reference[key] = value;
            break;
        case 2: {
            const bool added = reference.emplace(key, value).second;
            EXPECT_EQ(table.Insert(key, value, false), added ? 1 : 0);
            break;
        }
        case 3:
        case 4:
        case 5:
            EXPECT_EQ(table.Remove(key), static_cast<int>(reference.erase(key)));
            break;
        default: {
            const auto found = reference.find(key);
            const int* stored = table.FindPtr(key);
            ASSERT_EQ(stored != nullptr, found != reference.end()) << key;
            if (stored) {
                EXPECT_EQ(*stored, found->second);
            }
        }
        }
        ASSERT_EQ(table.Size(), static_cast<int>(reference.size()));
        // One slot must stay free, as a search for an absent key ends only there. Removed slots
        // count against this.
        ASSERT_LT(table.GetFilledCount(), table.SlotCount());
    }
    std::unordered_map<int, int> visited;
    int previousSlot = -1;
    for (auto it = table.Begin(); it != table.End(); ++it) {
        // Iteration goes through the slots upwards, so the slot number must rise at each step.
        EXPECT_GT(it.GetSlot(), previousSlot);
        previousSlot = it.GetSlot();
        EXPECT_TRUE(visited.emplace(it.GetKey(), *it).second);
    }
    EXPECT_EQ(visited, reference);
}
