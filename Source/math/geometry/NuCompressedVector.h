#pragma once
// A unit direction as two whole-degree angles; expanded by NuVector::operator=.
#include "NuTrigTable.h"
#include "NuVector.h"

#include <cmath>
#include <cstdint>

struct NuCompressedVector
{
    int16_t Elevation;
    int16_t Heading;

    constexpr NuCompressedVector() : Elevation(0), Heading(0) {}
    constexpr NuCompressedVector(int16_t elevation, int16_t heading) : Elevation(elevation), Heading(heading) {}
    // Compression of a unit normal; the round trip keeps whole degrees only.
    explicit NuCompressedVector(const NuVector& normal) { Set(normal); }

    void Set(const NuVector& normal)
    {
        const float clampedY = normal.y < -1.0f ? -1.0f : (normal.y > 1.0f ? 1.0f : normal.y);
        Elevation = static_cast<int16_t>(-radToAngle(std::asin(clampedY)));
        Heading = static_cast<int16_t>(radToAngle(std::atan2(normal.x, normal.z)));
    }
};
static_assert(sizeof(NuCompressedVector) == 4, "NuCompressedVector is two signed 16-bit angles");
