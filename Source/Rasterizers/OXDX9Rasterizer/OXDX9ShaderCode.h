#pragma once
// The copy of a shader's function code that a shader descriptor keeps to
// create its shader again: whole 32-bit words, the tail of the last one zero.
#include <cstdint>
#include <cstring>

inline uint32_t* CopyShaderCode(const uint32_t* code, uint32_t sizeInBytes)
{
    const uint32_t words = (sizeInBytes + 3) / 4;
    uint32_t* copy = new uint32_t[words]();
    std::memcpy(copy, code, sizeInBytes);
    return copy;
}
