#pragma once
// The math the operation functions share: the engine's Euler convention,
// the quaternion quotient, and integer conversions that never overflow.
#include <bit>
#include <cstdint>

#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "NuVector.h"

// The rotation of the Euler angles x, y, z (radians); translation row 3 is zero.
void EulerToMatrix(NuMatrix& out, float x, float y, float z);
// The angles of a rotation matrix, the inverse of EulerToMatrix for |Y| < pi/2;
// the matrix is used as it is, scale included.
NuVector MatrixToEuler(const NuMatrix& m);
// p times the conjugate of q over |q|^2; the identity for a q too short.
void QuaternionDivide(NuQuaternion& out, const NuQuaternion& p, const NuQuaternion& q);

// Truncation toward zero; NaN and floats outside the 32-bit range give
// -2147483648, the value x86 gives for a conversion it cannot represent.
inline int32_t TruncateToInteger(float value)
{
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Sign bits handled as bits: 0 becomes -0, and a NaN keeps its payload.
inline float FlipSignBit(float value) { return std::bit_cast<float>(std::bit_cast<uint32_t>(value) ^ 0x80000000u); }
inline float ClearSignBit(float value) { return std::bit_cast<float>(std::bit_cast<uint32_t>(value) & 0x7FFFFFFFu); }

// Two's-complement arithmetic on 32 bits.
inline int32_t WrapToInteger(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }
inline int32_t WrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrappingSubtract(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrappingMultiply(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
inline int32_t WrappingNegate(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
