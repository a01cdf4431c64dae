#pragma once
// The part of a solid below a plane n·x = offset (n a unit vector pointing
// out of the liquid): its volume and centroid. A hull is clipped face by
// face; the tetrahedra from a point of the plane to the clipped faces add
// up to the part's volume, the cut itself adding none. A ball's part is a
// spherical cap.
#include <array>
#include <vector>

#include "OxPhysicsTypes.h"

namespace OxPlatform {

struct SubmergedPart
{
    double Volume = 0.0;
    PhysicsVector Centroid;
};

// A closed convex hull of outward-facing (counter-clockwise) triangles.
SubmergedPart SubmergedHull(const std::vector<PhysicsVector>& points, const std::vector<std::array<int, 3>>& triangles,
                            const PhysicsVector& normal, double offset);
SubmergedPart SubmergedBall(const PhysicsVector& centre, double radius, const PhysicsVector& normal, double offset);

} // namespace OxPlatform
