/*
 * Checks XNodeHashTable, a chained hash table that keeps each entry in a node of its own and grows
 * once its count has reached a threshold. The threshold comes from the bucket count and a load
 * factor. Tests compare iteration order through KeyOrder and node addresses through FindPtr, which
 * shows that growth relinks nodes while copying makes new ones. Random operations are then checked
 * against std::unordered_map.
 */
#include "XNodeHashTable.h"
#include "XHashTableTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

using XHashTableTesting::KeyOrder;

TEST(XNodeHashTable, BucketCountIsPowerOfTwoNotAboveInitialSize)
{
    struct Case
    {
        int initialSize;
        float loadFactor;
        int buckets;
        int threshold;
    };
    // The size is rounded down to a power of two, with 1 as the least, and the threshold is
    // buckets times load factor, cut to a whole number: 17 with 0.5 gives 16 and 8, and one bucket
    // with 0.75 gives 0. A factor of zero or less acts as 0.75.
    const Case cases[] = {
        { 0, 0.75f, 1, 0 },  { 1, 0.75f, 1, 0 },   { 10, 0.75f, 8, 6 },   { 16, 0.75f, 16, 12 },
        { 17, 0.5f, 16, 8 }, { 16, 0.0f, 16, 12 }, { 16, -1.0f, 16, 12 },
    };
    for (const Case& c : cases) {
        const XNodeHashTable<int, int> table(c.initialSize, c.loadFactor);
        EXPECT_EQ(table.GetBucketCount(), c.buckets) << c.initialSize;
        EXPECT_EQ(table.GetThreshold(), c.threshold) << c.initialSize;
    }
}

TEST(XNodeHashTable, GrowthRechainsFromEachHeadAndKeepsNodes)
{
    XNodeHashTable<int, int> table(4);
    // 1, 5 and 9 all have key & 3 = 1, so they form one chain, newest first.
    table.Insert(1, 10);
    table.Insert(5, 50);
    table.Insert(9, 90);
    EXPECT_EQ(KeyOrder(table), (std::vector<int>{ 9, 5, 1 }));
    int* nodeOf5 = table.FindPtr(5);

    // The fourth key meets the threshold of 3: 8 buckets, threshold 6. Nodes
    // leave the old chain head first and are pushed at their new heads.
    table.Insert(2, 20);
    EXPECT_EQ(table.GetBucketCount(), 8);
    EXPECT_EQ(table.GetThreshold(), 6);
    // 9 goes to bucket 1, 5 to bucket 5, and 1 is pushed in front of 9. Key 2 lands in bucket 2,
    // between them.
    EXPECT_EQ(KeyOrder(table), (std::vector<int>{ 1, 9, 2, 5 }));
    // The node was relinked, not copied, so pointers to values stay good across growth.
    EXPECT_EQ(table.FindPtr(5), nodeOf5);

    // A table of one bucket and threshold 0 grows before its first node.
    XNodeHashTable<int, int> tiny(0);
    tiny.Insert(7, 70);
    EXPECT_EQ(tiny.GetBucketCount(), 2);
    EXPECT_EQ(*tiny.FindPtr(7), 70);
}

TEST(XNodeHashTable, InsertReplacesInsertUniqueKeeps)
{
    XNodeHashTable<int, OXGUID> table(16);
    table.Insert(OXGUID(1, 2), 1);
    table.Insert(OXGUID(1, 2), 2);
    EXPECT_EQ(table.Size(), 1);
    EXPECT_EQ(*table.Find(OXGUID(1, 2)), 2);
    // InsertUnique leads to the stored value 2 and drops the 3 it was given.
    EXPECT_EQ(*table.InsertUnique(OXGUID(1, 2), 3), 2);
    EXPECT_EQ(*table.InsertUnique(OXGUID(1, 3), 4), 4); // same bucket, other GUID
    EXPECT_EQ(table.Size(), 2);
    EXPECT_EQ(table.Remove(OXGUID(1, 2)), 1);
    EXPECT_EQ(table.Remove(OXGUID(1, 2)), 0);
    EXPECT_EQ(table.Size(), 1);
    table.Clear();
    EXPECT_EQ(table.Size(), 0);
    EXPECT_EQ(table.GetBucketCount(), 16);
    EXPECT_EQ(table.Begin(), table.End());
}

TEST(XNodeHashTable, CopyKeepsChainsAndOrder)
{
    // A load factor of 2 gives 4 buckets a threshold of 8, so six keys build real chains, such as
    // 11, 7, 3, without growth.
    XNodeHashTable<int, int> source(4, 2.0f);
    for (int key : { 3, 7, 11, 4, 8, 1 })
        source.Insert(key, key);
    XNodeHashTable<int, int> assigned(64);
    assigned.Insert(5, 5);
    // The target's 64 buckets and its key 5 must both be gone afterwards.
    assigned = source;
    const XNodeHashTable<int, int> copy(source);
    for (const XNodeHashTable<int, int>* table : { &copy, static_cast<const XNodeHashTable<int, int>*>(&assigned) }) {
        // Inserting the source's entries one by one in iteration order would reverse each chain,
        // so equal order shows the chains were kept.
        EXPECT_EQ(KeyOrder(*table), KeyOrder(source));
        EXPECT_EQ(table->GetBucketCount(), source.GetBucketCount());
        EXPECT_EQ(table->GetThreshold(), source.GetThreshold());
        EXPECT_EQ(table->Size(), source.Size());
        // Different addresses show that the copy owns its nodes, so changing one table can't reach
        // the other.
        EXPECT_NE(table->FindPtr(3), source.FindPtr(3));
    }
}

TEST(XNodeHashTable, MatchesUnorderedMapUnderRandomOperations)
{
    std::mt19937 random(1218);
    // Two buckets at the start make the table grow many times on the way to a few hundred keys.
    XNodeHashTable<int, int> table(2);
    std::unordered_map<int, int> reference;
    for (int step = 0; step < 20000; ++step) {
        const int key = static_cast<int>(random() % 500);
        const int value = static_cast<int>(random());
        switch (random() % 8) {
        case 0:
        case 1:
        case 2:
            table.Insert(key, value);
            reference[key] = value;
            break;
        case 3:
            table.InsertUnique(key, value);
            reference.emplace(key, value);
            break;
        case 4:
        case 5:
            // Both calls return the number of entries removed, 0 or 1.
            EXPECT_EQ(table.Remove(key), static_cast<int>(reference.erase(key)));
            break;
        default: {
            const auto found = reference.find(key);
            const int* stored = table.FindPtr(key);
            ASSERT_EQ(stored != nullptr, found != reference.end());
            if (stored) {
                EXPECT_EQ(*stored, found->second);
            }
        }
        }
        ASSERT_EQ(table.Size(), static_cast<int>(reference.size()));
    }
    std::unordered_map<int, int> visited;
    for (auto it = table.Begin(); it != table.End(); ++it)
        EXPECT_TRUE(visited.emplace(it.GetKey(), *it).second);
    EXPECT_EQ(visited, reference);
    // The table may hold exactly as many entries as its threshold, because growth waits for the
    // next new key, but never more.
    EXPECT_LT(table.Size(), table.GetThreshold() + 1);
}
