#pragma once
// The convex hull of a point list, computed with qhull: a solid with its
// outward-facing triangles, a flat convex polygon when every point lies in
// one plane, or nothing for points on one line or one spot (or any point
// that is not finite).
#include <array>
#include <vector>

#include "OxPhysicsTypes.h"

namespace OxPlatform {

struct ConvexHull
{
    enum class Kind { None, Flat, Solid };

    Kind Shape = Kind::None;
    std::vector<PhysicsVector> Vertices;
    // Solid hulls only: counter-clockwise seen from outside.
    std::vector<std::array<int, 3>> Triangles;
};

ConvexHull ComputeConvexHull(const PhysicsVector* points, int count);

} // namespace OxPlatform
