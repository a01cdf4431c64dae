#pragma once
// Conversions to int that are defined for every float: values past the int
// range stop at its ends and NaN gives 0.
#include <climits>
#include <cmath>

inline int ClampToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

// The tessellation level for a face ratio: trunc(6 sqrt(r) - 0.5), r at
// least 0.
inline int PatchLevel(float faceRatio)
{
    const double ratio = faceRatio > 0.0f ? static_cast<double>(faceRatio) : 0.0;
    return ClampToInt(6.0 * std::sqrt(ratio) - 0.5);
}
