#pragma once
// Vector helpers of the particle code, exact to the last bit so that a
// seeded system can be followed by a model of its arithmetic.
#include <cmath>

#include "NuMatrix.h"
#include "NuVector.h"

// Below this squared length a vector has no direction to keep.
constexpr float DirectionEpsilon = 1.1920929e-7f;

// Scaled to length 1 by a true square root; a vector too short to have a
// direction stays as it is.
inline NuVector UnitOrSame(const NuVector& vector)
{
    const float squared = vector.SquareMagnitude();
    if (!(squared > DirectionEpsilon))
        return vector;
    return vector / std::sqrt(squared);
}

// Right-handed turns about the world axes.
inline NuVector RotateAboutX(const NuVector& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return NuVector(v.x, v.y * c - v.z * s, v.y * s + v.z * c);
}

inline NuVector RotateAboutY(const NuVector& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return NuVector(v.x * c + v.z * s, v.y, -v.x * s + v.z * c);
}

inline NuVector RotateAboutZ(const NuVector& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return NuVector(v.x * c - v.y * s, v.x * s + v.y * c, v.z);
}

// The 4 × 4 product whose row vectors go through first, then second.
inline NuMatrix Product(const NuMatrix& first, const NuMatrix& second)
{
    NuMatrix product;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += first[row][k] * second[k][column];
            product[row][column] = sum;
        }
    return product;
}
