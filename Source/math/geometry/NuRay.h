#pragma once
// One record for rays (t >= 0), lines (any t) and segments (0 <= t <= 1).
// Direction is not normalised: for a segment it runs from start to end, and
// every parameter a query returns is in units of Direction.
#include "NuVector.h"

struct NuRay
{
    NuVector Origin;
    NuVector Direction;

    constexpr NuRay() = default;
    constexpr NuRay(const NuVector& origin, const NuVector& direction) : Origin(origin), Direction(direction) {}

    // The segment from start to end.
    static constexpr NuRay FromPoints(const NuVector& start, const NuVector& end) { return NuRay(start, end - start); }

    constexpr NuVector PointAt(float t) const { return Origin + Direction * t; }
    constexpr NuVector GetEnd() const { return Origin + Direction; }
};
static_assert(sizeof(NuRay) == 24, "NuRay crosses deliverables as Origin then Direction");
