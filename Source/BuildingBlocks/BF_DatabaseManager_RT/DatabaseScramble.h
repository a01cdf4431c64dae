#pragma once
// The byte scramble of array database files: negate, mask with K, rotate
// right by r; read back by the inverse steps. Fixed for the product, so
// every scrambled file reads back with these constants.
#include <cstddef>
#include <cstdint>

namespace DatabaseScramble {

constexpr int Rotation = 3;
constexpr uint8_t Mask = 0xA5;

constexpr uint8_t ScrambleByte(uint8_t byte)
{
    const uint8_t masked = static_cast<uint8_t>(static_cast<uint8_t>(-byte) ^ Mask);
    return static_cast<uint8_t>((masked >> Rotation) | (masked << (8 - Rotation)));
}

constexpr uint8_t UnscrambleByte(uint8_t stored)
{
    const uint8_t rotated = static_cast<uint8_t>((stored << Rotation) | (stored >> (8 - Rotation)));
    return static_cast<uint8_t>(-static_cast<uint8_t>(rotated ^ Mask));
}

// In place, through a table of the 256 bytes.
void Scramble(uint8_t* data, size_t size);
void Unscramble(uint8_t* data, size_t size);

} // namespace DatabaseScramble
