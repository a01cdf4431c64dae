/*
 * Replaces the bytes of a buffer in place by lookup in one of two tables, both worked out at
 * compile time from the header's byte functions.
 */
#include "DatabaseScramble.h"

#include <array>

namespace DatabaseScramble {

namespace {

template <uint8_t (*Transform)(uint8_t)>
constexpr std::array<uint8_t, 256> MakeTable()
{
    std::array<uint8_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[static_cast<size_t>(byte)] = Transform(static_cast<uint8_t>(byte));
    return table;
}

// Byte 1 is negated to 0xFF, masked to 0x5A and rotated to 0x4B; the second table turns 0x4B back
// into 1.
constexpr std::array<uint8_t, 256> ScrambleTable = MakeTable<ScrambleByte>();
constexpr std::array<uint8_t, 256> UnscrambleTable = MakeTable<UnscrambleByte>();

void Apply(const std::array<uint8_t, 256>& table, uint8_t* data, size_t size)
{
    for (size_t index = 0; index < size; ++index)
        data[index] = table[data[index]];
}

} // namespace

void Scramble(uint8_t* data, size_t size) { Apply(ScrambleTable, data, size); }
void Unscramble(uint8_t* data, size_t size) { Apply(UnscrambleTable, data, size); }

} // namespace DatabaseScramble
