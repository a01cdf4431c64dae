/*
 * Checks XHashTable, a chained hash table whose entries sit in one pool sized at three quarters of
 * the bucket count. The template takes the value type first and the key type second, while Insert
 * takes the key first. Tests fix the sizes, the hash values and the iteration order, since bucket
 * order, chain order and pool position are all visible to callers. KeyOrder lists the keys as the
 * iterator meets them. A last test runs random operations against std::unordered_map as the
 * reference.
 */
#include "XHashTable.h"
#include "XHashTableTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

using XHashTableTesting::KeyOrder;

TEST(XHashTable, BucketCountAndPoolFollowInitialSize)
{
    struct Case
    {
        int initialSize;
        int buckets;
        int capacity;
    };
    // The bucket count is the initial size rounded up to a power of two, with 4 as the least, and
    // the pool holds 3/4 of it. For example, 10 gives 16 buckets and 16 * 3 / 4 = 12 entries.
    const Case cases[] = { { 0, 4, 3 }, { 3, 4, 3 }, { 4, 4, 3 }, { 5, 8, 6 }, { 10, 16, 12 }, { 16, 16, 12 } };
    for (const Case& c : cases) {
        const XHashTable<int, int> table(c.initialSize);
        EXPECT_EQ(table.GetBucketCount(), c.buckets) << c.initialSize;
        EXPECT_EQ(table.GetPoolCapacity(), c.capacity) << c.initialSize;
        EXPECT_EQ(table.Begin(), table.End());
    }
}

TEST(XHashTable, ThirteenthKeyDoublesSixteenBuckets)
{
    XHashTable<int, int> table(16);
    // Twelve keys fill the pool exactly, so the table stands at the edge of growth without having
    // grown.
    for (int key = 0; key < 12; ++key)
        table.Insert(key * 7, key);
    EXPECT_EQ(table.GetBucketCount(), 16);
    table.Insert(0, 99); // present: no growth
    EXPECT_EQ(table.GetBucketCount(), 16);
    // A new key finds the pool full: 16 buckets become 32 and the pool becomes 24.
    table.Insert(1000, 12);
    EXPECT_EQ(table.GetBucketCount(), 32);
    EXPECT_EQ(table.GetPoolCapacity(), 24);
    EXPECT_EQ(table.Size(), 13);
    EXPECT_EQ(*table.Find(0), 99);
}

TEST(XHashTable, FunctorsHashAsTheEngineDoes)
{
    const XHashFun<XString> stringHash;
    // Each step multiplies the hash by 5 and adds the next byte: 'a' is 97 and 'b' is 98, so 97 *
    // 5 + 98 = 583.
    EXPECT_EQ(stringHash(XString("ab")), 583u);
    EXPECT_EQ(stringHash(XString()), 0u);
    EXPECT_EQ(stringHash(XString("")), 0u);
    EXPECT_EQ(XHashString("\xff"), 255u); // bytes count unsigned

    const XEqual<XString> stringEqual;
    EXPECT_TRUE(stringEqual(XString(), XString("")));
    EXPECT_FALSE(stringEqual(XString(), XString("a")));
    EXPECT_FALSE(stringEqual(XString("Abc"), XString("abc")));
    EXPECT_TRUE(stringEqual(XString("abc"), XString("abc")));

    // Only the first number of the GUID enters the hash, so GUIDs that differ in the second share
    // a bucket and equality has to tell them apart.
    EXPECT_EQ(XHashFun<OXGUID>()(OXGUID(0x12345678, 0x9abcdef0)), 0x12345678u);
    EXPECT_FALSE(XEqual<OXGUID>()(OXGUID(1, 2), OXGUID(1, 3)));
    EXPECT_EQ(XHashFun<int>()(-1), 0xFFFFFFFFu);
    // The high and low halves are combined by exclusive or: 5 ^ 3 = 6. The pointer below follows
    // the same rule, 7 ^ 1 = 6, and is never dereferenced.
    EXPECT_EQ(XHashFun<uint64_t>()(0x0000000500000003ull), 6u);
    int* pointer = reinterpret_cast<int*>(uintptr_t(0x0000000700000001ull));
    EXPECT_EQ(XHashFun<int*>()(pointer), 6u);
}

TEST(XHashTable, IterationFollowsBucketsThenChains)
{
    // Integer keys hash as themselves, so buckets are key & 3 here.
    XHashTable<int, int> table(4);
    // 1 and 9 both fall in bucket 1 and 6 falls in bucket 2. Three entries fill the pool of a
    // four-bucket table, so the next new key forces growth.
    table.Insert(1, 10);
    table.Insert(9, 90);
    table.Insert(6, 60);
    // Bucket 1 chains newest first; bucket 2 follows.
    EXPECT_EQ(KeyOrder(table), (std::vector<int>{ 9, 1, 6 }));

    // Growth walks the old chain 9, 1 and pushes each at the head of its new
    // bucket, so keys that stay together come out reversed.
    table.Insert(17, 170);
    EXPECT_EQ(table.GetBucketCount(), 8);
    // With 8 buckets, 9, 1 and 17 all have key & 7 = 1. The old chain comes out as 1, 9, then 17
    // is pushed in front, and 6 stays alone in bucket 6.
    EXPECT_EQ(KeyOrder(table), (std::vector<int>{ 17, 1, 9, 6 }));

    table.Remove(1);
    EXPECT_EQ(KeyOrder(table), (std::vector<int>{ 17, 9, 6 }));
    // Removing an absent key must change nothing.
    table.Remove(42);
    EXPECT_EQ(table.Size(), 3);
}

TEST(XHashTable, RemovalMovesOnlyTheLastPoolEntry)
{
    XHashTable<int, int> table(16);
    // Keys 3, 19 and 35 share bucket 3 of 16, while 4 and 5 have their own. Five entries stay
    // below the pool's 12, so no growth disturbs the addresses taken below.
    for (int key : { 3, 19, 4, 35, 5 })
        table.Insert(key, key * 10);
    auto address = [&](int key) { return table.Find(key).GetEntry(); };
    auto* of3 = address(3);
    auto* of19 = address(19);
    auto* of4 = address(4);
    auto* of35 = address(35);

    table.Remove(5); // last in the pool: nothing moves
    EXPECT_EQ(address(3), of3);
    EXPECT_EQ(address(19), of19);
    EXPECT_EQ(address(4), of4);
    EXPECT_EQ(address(35), of35);

    // 35 (now last) moves into the slot of 19 and keeps its place in the
    // chain 35 -> 19 -> 3 of bucket 3.
    table.Remove(19);
    // Whatever linked to 35 must now point to its new slot, or the lookups and the chain walk
    // below would fail. Code that holds an entry pointer across Remove can therefore find another
    // key there.
    EXPECT_EQ(address(35), of19);
    EXPECT_EQ(address(3), of3);
    EXPECT_EQ(KeyOrder(table), (std::vector<int>{ 35, 3, 4 }));
    EXPECT_EQ(*table.Find(35), 350);
    EXPECT_EQ(*table.Find(4), 40);
}

TEST(XHashTable, InsertReplacesTestInsertKeeps)
{
    XHashTable<int, XString> table;
    table.Insert(XString("key"), 1);
    const auto replaced = table.Insert(XString("key"), 2);
    EXPECT_EQ(*replaced, 2);
    EXPECT_EQ(table.Size(), 1);

    // TestInsert returns an iterator and a flag. For a present key the flag is false and the
    // iterator leads to the old value, which stays 2.
    const auto [kept, added] = table.TestInsert(XString("key"), 3);
    EXPECT_FALSE(added);
    EXPECT_EQ(*kept, 2);
    const auto [fresh, freshAdded] = table.TestInsert(XString("other"), 4);
    EXPECT_TRUE(freshAdded);
    EXPECT_EQ(fresh.GetKey(), XString("other"));
    EXPECT_EQ(table.Size(), 2);
    EXPECT_EQ(table.Find(XString("KEY")), table.End());
}

TEST(XHashTable, ClearKeepsBucketCount)
{
    XHashTable<int, int> table(4);
    // Twenty keys take the table from 4 buckets to 32, whose pool of 24 is the first that holds
    // them.
    for (int key = 0; key < 20; ++key)
        table.Insert(key, key);
    const int buckets = table.GetBucketCount();
    table.Clear();
    EXPECT_EQ(table.Size(), 0);
    EXPECT_EQ(table.GetBucketCount(), buckets);
    EXPECT_EQ(table.Begin(), table.End());
    EXPECT_EQ(table.Find(3), table.End());
    table.Insert(3, 30);
    EXPECT_EQ(KeyOrder(table), (std::vector<int>{ 3 }));
}

TEST(XHashTable, InsertOfOwnKeyDuringGrowthIsSafe)
{
    XHashTable<XString, XString> table(4);
    table.Insert(XString("a"), XString("1"));
    table.Insert(XString("b"), XString("2"));
    table.Insert(XString("c"), XString("3"));
    // The iterator leads into the table's own pool, so the value passed for "d" comes from storage
    // that growth replaces. It has to be read before the old pool goes away.
    const auto first = table.Begin();
    table.Insert(XString("d"), *first); // the pool is full: this rehashes
    EXPECT_EQ(table.GetBucketCount(), 8);
    EXPECT_EQ(table.Size(), 4);
    EXPECT_NE(table.FindPtr(XString("d")), nullptr);
}

TEST(XHashTable, CopyIteratesLikeTheSource)
{
    XHashTable<int, OXGUID> source(4);
    for (uint32_t i = 0; i < 11; ++i)
        source.Insert(OXGUID(i * 3, i), static_cast<int>(i));
    // The removals shift pool entries, so the source is no longer in plain insertion order when it
    // is copied.
    source.Remove(OXGUID(6, 2));
    source.Remove(OXGUID(0, 0));

    const XHashTable<int, OXGUID> copy(source);
    // The target starts with 64 buckets and must take over the source's 16, or the iteration order
    // could differ.
    XHashTable<int, OXGUID> assigned(64);
    assigned = source;
    const XHashTable<int, OXGUID>* copies[] = { &copy, &assigned };
    for (const auto* table : copies) {
        EXPECT_EQ(table->GetBucketCount(), source.GetBucketCount());
        EXPECT_EQ(table->GetPoolCapacity(), source.GetPoolCapacity());
        auto expected = source.Begin();
        for (auto it = table->Begin(); it != table->End(); ++it, ++expected) {
            // Both iterators advance in step. This stops the walk if the copy has more entries
            // than the source, and the check after the loop catches one with fewer.
            ASSERT_NE(expected, source.End());
            EXPECT_EQ(it.GetKey(), expected.GetKey());
            EXPECT_EQ(*it, *expected);
        }
        EXPECT_EQ(expected, source.End());
    }
}

TEST(XHashTable, MatchesUnorderedMapUnderRandomOperations)
{
    // The fixed seed repeats the same operations on each run, so a failure can be reproduced.
    std::mt19937 random(20261218);
    XHashTable<int, int> table(0);
    // This table gets the same operations under the key's decimal text, which exercises string
    // hashing and comparison as well.
    XHashTable<int, XString> named(4);
    std::unordered_map<int, int> reference;
    for (int step = 0; step < 20000; ++step) {
        // Keys run from -100 to 499, so negative keys are covered and the 600 values repeat often
        // enough to hit present keys.
        const int key = static_cast<int>(random() % 600) - 100;
        const XString name(std::to_string(key).c_str());
        const int value = static_cast<int>(random());
        switch (random() % 10) {
        case 0:
        case 1:
        case 2:
            table.Insert(key, value);
            named.Insert(name, value);
            reference[key] = value;
            break;
        case 3:
        case 4: {
            const bool added = table.TestInsert(key, value).second;
            EXPECT_EQ(named.TestInsert(name, value).second, added);
            // emplace also keeps an existing value, so the tables and the reference must agree on
            // whether the key was new.
            EXPECT_EQ(added, reference.emplace(key, value).second);
            break;
        }
        case 5:
        case 6:
        case 7:
            table.Remove(key);
            named.Remove(name);
            reference.erase(key);
            break;
        default: {
            const auto found = reference.find(key);
            const int* value = table.FindPtr(key);
            const int* byName = named.FindPtr(name);
            ASSERT_EQ(value != nullptr, found != reference.end());
            ASSERT_EQ(byName != nullptr, found != reference.end());
            if (value) {
                EXPECT_EQ(*value, found->second);
                EXPECT_EQ(*byName, found->second);
            }
        }
        }
        // The last step is left out so that a clear can't empty the tables just before the final
        // comparison.
        if (step % 4000 == 3999 && step < 19999) {
            // Clear once in a while to cover refilling kept buckets.
            if (random() % 2 == 0) {
                table.Clear();
                named.Clear();
                reference.clear();
            }
        }
        ASSERT_EQ(table.Size(), static_cast<int>(reference.size()));
        ASSERT_EQ(named.Size(), static_cast<int>(reference.size()));
    }
    std::unordered_map<int, int> visited;
    for (auto it = table.Begin(); it != table.End(); ++it)
        EXPECT_TRUE(visited.emplace(it.GetKey(), *it).second) << "visited twice: " << it.GetKey();
    EXPECT_EQ(visited, reference);
    int namedCount = 0;
    for (auto it = named.Begin(); it != named.End(); ++it, ++namedCount)
        EXPECT_EQ(*it, reference.at(std::stoi(it.GetKey().CStr())));
    EXPECT_EQ(namedCount, static_cast<int>(reference.size()));
    EXPECT_GE(table.GetPoolCapacity(), table.Size());
    // The ratio of pool to buckets must survive growth and clearing, not only construction.
    EXPECT_EQ(table.GetPoolCapacity(), table.GetBucketCount() * 3 / 4);
}
