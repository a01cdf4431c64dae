/*
 * Puts XSmallArray through long runs of random edits and gives a std::vector the same edits, so
 * that any difference between the two shows up at the step that caused it. RunRandomEdits draws
 * the edits and Make turns the small numbers it draws into entries of the type under test, which
 * makes duplicates common. ExpectSame then reads the whole array back against the vector. Its
 * fatal assertions only leave ExpectSame itself, so the edit loop has to ask for a failure after
 * each comparison, free the array and return.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "XSmallArray.h"

namespace {

// An entry of class type whose three words all depend on one number, so an entry copied only in
// part compares unequal. From 5, Make gives 5, 15 and 0xFFFFFFFA.
struct Triple
{
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    bool operator==(const Triple& other) const { return a == other.a && b == other.b && c == other.c; }
};

template <class T>
T Make(uint32_t value)
{
    // The branches must be if constexpr, because the casts of one branch do not compile for the
    // types of another. The pointers run from 0x10 for 0 to 0x80 for 7, so none is null, and they
    // are only compared, not followed.
    if constexpr (std::is_same_v<T, Triple>)
        return Triple{ value, value * 3u, ~value };
    else if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<uintptr_t>(value + 1) * 16u);
    else
        return static_cast<T>(value);
}

// Every entry read through each access: the index, the iterators (both
// forms) and the search, against the vector kept beside it.
template <class Array, class T>
void ExpectSame(const Array& array, const std::vector<T>& expected, int round, int step)
{
    ASSERT_EQ(array.Size(), static_cast<int>(expected.size())) << "round " << round << ", step " << step;
    ASSERT_EQ(array.IsEmpty(), expected.empty());
    ASSERT_EQ(array.End() - array.Begin(), array.Size());
    for (int index = 0; index < array.Size(); ++index) {
        ASSERT_TRUE(array[index] == expected[index]) << "round " << round << ", step " << step << ", entry " << index;
        ASSERT_TRUE(array.Begin()[index] == expected[index]);
        int first = 0;
        // With duplicates the search has to answer the first match: for entries 3, 5, 3 the
        // expected position of index 2 is 0. The loop needs no bound, since it stops at index at
        // the latest.
        while (!(expected[first] == expected[index]))
            ++first;
        ASSERT_EQ(array.GetPosition(expected[index]), first);
    }
    std::vector<T> walked;
    for (const T& entry : array)
        walked.push_back(entry);
    ASSERT_TRUE(walked == expected);
}

// Random inserts, removals, resizes, clears, copies, assignments and
// bytewise moves, across the move of the entries from the array itself to
// a block and back: every access answers what the vector holds.
template <class T, int InlineCount>
void RunRandomEdits(uint32_t seed)
{
    // A xorshift generator, whose state must not start at zero or it would stay there. The fixed
    // seed makes a failing round and step repeat exactly, and bound must not be 0.
    const auto next = [&seed](uint32_t bound) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed % bound;
    };
    for (int round = 0; round < 300; ++round) {
        // Held on the heap so that the copy and the bytewise move below can swap in another object
        // at another address.
        auto* array = new XSmallArray<T, InlineCount>();
        std::vector<T> expected;
        for (int step = 0; step < 60; ++step) {
            switch (next(9)) {
            case 0:
            case 1: {
                const T value = Make<T>(next(8));
                array->PushBack(value);
                expected.push_back(value);
                break;
            }
            case 2: {
                // The extra 1 allows an insert at the very end and keeps the bound above zero when
                // the vector is empty.
                const int index = static_cast<int>(next(static_cast<uint32_t>(expected.size()) + 1));
                const T value = Make<T>(next(8));
                array->Insert(index, value);
                expected.insert(expected.begin() + index, value);
                break;
            }
            case 3:
                if (!expected.empty()) {
                    const int index = static_cast<int>(next(static_cast<uint32_t>(expected.size())));
                    array->RemoveAt(index);
                    expected.erase(expected.begin() + index);
                }
                break;
            case 4: {
                // Only shrinks are compared: grown entries are not set.
                const int count = static_cast<int>(next(static_cast<uint32_t>(expected.size()) + 1));
                array->Resize(count);
                expected.resize(static_cast<size_t>(count));
                break;
            }
            case 5:
                // Clears in one of four draws only, so arrays get the chance to outgrow
                // InlineCount.
                if (next(4) == 0) {
                    array->Clear();
                    expected.clear();
                }
                break;
            case 6: {
                // A copy, then the original dropped.
                auto* copy = new XSmallArray<T, InlineCount>(*array);
                delete array;
                array = copy;
                break;
            }
            case 7: {
                XSmallArray<T, InlineCount> other;
                // The target first gets 0 to 2 * InlineCount + 1 entries, so the assignment
                // replaces contents on either side of the inline count.
                for (uint32_t count = next(2 * InlineCount + 2); count > 0; --count)
                    other.PushBack(Make<T>(next(8)));
                other = *array;
                *array = other;
                break;
            }
            default: {
                // Moved bytewise, as the objects holding one may be.
                alignas(XSmallArray<T, InlineCount>) unsigned char moved[sizeof(XSmallArray<T, InlineCount>)];
                // The old storage is released without running the destructor, because the copied
                // bytes take over whatever the array owned. A plain delete would free a block that
                // the moved array still uses. An array that kept a pointer into itself would also
                // break here.
                std::memcpy(moved, static_cast<void*>(array), sizeof(moved));
                ::operator delete(static_cast<void*>(array));
                array = static_cast<XSmallArray<T, InlineCount>*>(::operator new(sizeof(moved)));
                std::memcpy(static_cast<void*>(array), moved, sizeof(moved));
                break;
            }
            }
            ExpectSame(*array, expected, round, step);
            ExpectSame(static_cast<const XSmallArray<T, InlineCount>&>(*array), expected, round, step);
            if (::testing::Test::HasFatalFailure()) {
                delete array;
                return;
            }
        }
        delete array;
    }
}

} // namespace

TEST(XSmallArrayTest, EveryAccessFindsTheEntriesInPlaceAndInABlock)
{
    RunRandomEdits<uint8_t, 2>(0x9E3779B9u);
    RunRandomEdits<uint64_t, 1>(0x85EBCA6Bu);
    RunRandomEdits<void*, 2>(0xC2B2AE35u);
    RunRandomEdits<Triple, 4>(0x27D4EB2Fu);
}
