#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "XSObjectPointerArray.h"
#include "XSmallObjectPointerArray.h"

namespace {

// Distinct addresses standing for objects; never read through. Slot 0 is
// the null entry a loaded list may hold.
OXObject* Entry(uint32_t slot)
{
    static char objects[16];
    return slot == 0 ? nullptr : reinterpret_cast<OXObject*>(&objects[slot]);
}

template <class Array>
std::vector<OXObject*> Contents(const Array& array)
{
    return std::vector<OXObject*>(array.begin(), array.end());
}

} // namespace

// Every edit a behaviour makes of its pin and parameter lists, done on the
// small array and on the exactly sized array it replaces, which must agree
// after each one, across the move from entries in place to a block and back.
TEST(XSmallObjectPointerArrayTest, AgreesWithTheExactlySizedArrayThroughRandomEdits)
{
    uint32_t seed = 0x9E3779B9u;
    const auto next = [&seed](uint32_t bound) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed % bound;
    };
    for (int round = 0; round < 500; ++round) {
        XSmallObjectPointerArray lists[2];
        XSObjectPointerArray oracles[2];
        const uint32_t values = 2 + next(12);
        const int steps = 1 + static_cast<int>(next(80));
        for (int step = 0; step < steps; ++step) {
            const int which = static_cast<int>(next(2));
            XSmallObjectPointerArray& list = lists[which];
            XSObjectPointerArray& oracle = oracles[which];
            OXObject* const value = Entry(next(values));
            const int size = oracle.Size();
            switch (next(10)) {
            case 0:
            case 1:
            case 2:
                list.PushBack(value);
                oracle.PushBack(value);
                break;
            case 3: {
                const int index = static_cast<int>(next(static_cast<uint32_t>(size) + 1));
                list.Insert(index, value);
                oracle.Insert(index, value);
                break;
            }
            case 4:
                if (size > 0) {
                    const int index = static_cast<int>(next(static_cast<uint32_t>(size)));
                    list.RemoveAt(index);
                    oracle.RemoveAt(index);
                }
                break;
            case 5: {
                // As a load fills a list: sized once, then every entry set.
                const int count = static_cast<int>(next(7));
                list.Resize(count);
                oracle.Resize(count);
                for (int index = size; index < count; ++index)
                    list[index] = oracle[index] = Entry(next(values));
                break;
            }
            case 6:
                if (size > 0) {
                    const int index = static_cast<int>(next(static_cast<uint32_t>(size)));
                    list[index] = value;
                    oracle[index] = value;
                }
                break;
            case 7:
                if (next(4) == 0) {
                    list.Clear();
                    oracle.Clear();
                }
                break;
            case 8: {
                // A copy of the other list, or of itself.
                const int from = static_cast<int>(next(2));
                list = lists[from];
                oracle = oracles[from];
                const XSmallObjectPointerArray copy(list);
                ASSERT_EQ(Contents(copy), Contents(oracle));
                break;
            }
            default:
                ASSERT_EQ(list.GetPosition(value), oracle.GetPosition(value));
                ASSERT_EQ(list.IsHere(value), oracle.IsHere(value));
                break;
            }
            for (int index = 0; index < 2; ++index) {
                ASSERT_EQ(lists[index].Size(), oracles[index].Size()) << "round " << round << ", step " << step;
                ASSERT_EQ(lists[index].IsEmpty(), oracles[index].IsEmpty());
                ASSERT_EQ(Contents(lists[index]), Contents(oracles[index])) << "round " << round << ", step " << step;
                ASSERT_EQ(lists[index].End() - lists[index].Begin(), oracles[index].Size());
            }
        }
    }
}
