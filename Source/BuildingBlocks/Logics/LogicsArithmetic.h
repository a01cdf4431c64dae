#pragma once
// Integer arithmetic as the blocks' saved and fed values need it: 32-bit
// two's-complement wrapping, and float truncation that never overflows.
#include <cstdint>

inline int32_t WrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrappingSubtract(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Toward zero; NaN and floats outside the 32-bit range give -2147483648, as
// the processor's conversion does.
inline int32_t TruncateToInteger(float value)
{
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
