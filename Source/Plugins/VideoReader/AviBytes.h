/*
 * Assembles 16, 32 and 64-bit integers from single bytes, lowest first, so results depend neither
 * on the host's byte order nor on the buffer's alignment.
 */
#pragma once
// Little-endian fields of AVI headers and indexes.
#include <cstdint>

inline uint16_t AviRead16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

inline uint32_t AviRead32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

inline uint64_t AviRead64(const uint8_t* bytes)
{
    return AviRead32(bytes) | static_cast<uint64_t>(AviRead32(bytes + 4)) << 32;
}
