// The five segment tests on the cases their callers rely on.
#include <gtest/gtest.h>

#include <cmath>

#include "DeflectorIntersections.h"

namespace {

// A cube of side 2 about the origin, so each face lies at 1 or -1 on its axis and the expected
// points can be read off.
const NuBbox UnitBox(NuVector(-1, -1, -1), NuVector(1, 1, 1));

// Compares by the distance between the two points, not axis by axis, and prints the actual point
// when they differ.
void ExpectNear(const NuVector& actual, const NuVector& expected)
{
    EXPECT_NEAR((actual - expected).Magnitude(), 0.0f, 1e-6f) << actual.x << "," << actual.y << "," << actual.z;
}

} // namespace

TEST(DeflectorIntersections, BoxesHitTheFaceFirstCrossedAndTellAStartInside)
{
    NuVector point, normal;
    EXPECT_EQ(IntersectSegmentBox(UnitBox, NuVector(-2, 0, 0), NuVector(2, 0, 0), point, normal), 1);
    ExpectNear(point, NuVector(-1, 0, 0));
    ExpectNear(normal, NuVector(-1, 0, 0));
    // A start inside answers -1 and gives the start itself as the point. The inclusive variant
    // below gives the same point but answers 1, so callers of the two must test the result
    // differently.
    EXPECT_EQ(IntersectSegmentBox(UnitBox, NuVector(0, 0, 0), NuVector(3, 0, 0), point, normal), -1);
    ExpectNear(point, NuVector(0, 0, 0));
    EXPECT_EQ(IntersectSegmentBoxInclusive(UnitBox, NuVector(0, 0, 0), NuVector(3, 0, 0), point, normal), 1);
    ExpectNear(point, NuVector(0, 0, 0));
    EXPECT_EQ(IntersectSegmentBox(UnitBox, NuVector(-3, 0, 0), NuVector(-2, 0, 0), point, normal), 0)
        << "short of the box";
    EXPECT_EQ(IntersectSegmentBox(UnitBox, NuVector(-2, 3, 0), NuVector(2, 3, 0), point, normal), 0) << "beside it";
    // The farthest candidate plane wins: entering through y = 1.
    EXPECT_EQ(IntersectSegmentBox(UnitBox, NuVector(-1.5f, 3, 0), NuVector(0.5f, -1, 0), point, normal), 1);
    // The segment moves by (2, -4, 0). It reaches x = -1 a quarter of the way along, where y is
    // still 2 and outside the box, and y = 1 halfway, at x = -1.5 + 0.5 * 2 = -0.5. The later
    // crossing is the entry.
    ExpectNear(point, NuVector(-0.5f, 1, 0));
    ExpectNear(normal, NuVector(0, 1, 0));
}

TEST(DeflectorIntersections, APlaneIsCrossedOnlyAcrossIt)
{
    NuVector point;
    const NuVector up(0, 1, 0);
    // From y = 3 to y = 1 the plane at y = 2 is met halfway, going against the normal.
    EXPECT_EQ(IntersectSegmentPlane(up, NuVector(0, 2, 0), NuVector(1, 3, 0), NuVector(1, 1, 0), point), 1);
    ExpectNear(point, NuVector(1, 2, 0));
    // A segment in the plane has no single crossing point, so it answers 0.
    EXPECT_EQ(IntersectSegmentPlane(up, NuVector(), NuVector(0, 0, 0), NuVector(5, 0, 0), point), 0)
        << "lying in the plane";
    EXPECT_EQ(IntersectSegmentPlane(up, NuVector(), NuVector(0, 3, 0), NuVector(0, 1, 0), point), 0) << "short of it";
}

TEST(DeflectorIntersections, TheUnitShapesAreCrossedFromOneSideToTheOther)
{
    NuVector point, normal;
    EXPECT_EQ(IntersectSegmentUnitSphere(NuVector(0, 0, 0), NuVector(2, 0, 0), point, normal), 1);
    ExpectNear(point, NuVector(1, 0, 0));
    // On a unit sphere about the origin the outward normal at a point has the same coordinates as
    // the point.
    ExpectNear(normal, point);
    EXPECT_EQ(IntersectSegmentUnitSphere(NuVector(0.5f, 0, 0), NuVector(0.5f, 2, 0), point, normal), 1);
    // At x = 0.5 the surface is where y * y = 1 - 0.25.
    ExpectNear(point, NuVector(0.5f, std::sqrt(0.75f), 0));
    EXPECT_EQ(IntersectSegmentUnitSphere(NuVector(2, 0, 0), NuVector(3, 0, 0), point, normal), 0);
    // The line at y = 0.1 meets the surface twice, but neither end is inside, so it does not count
    // as a crossing.
    EXPECT_EQ(IntersectSegmentUnitSphere(NuVector(-2, 0.1f, 0), NuVector(2, 0.1f, 0), point, normal), 0)
        << "through it, both ends outside";

    // The axis is z. The radius reaches 1 halfway along, where z is 2.5, and the normal has no z
    // part.
    EXPECT_EQ(IntersectSegmentUnitCylinder(NuVector(0, 0, 0), NuVector(2, 0, 5), point, normal), 1);
    ExpectNear(point, NuVector(1, 0, 2.5f));
    ExpectNear(normal, NuVector(1, 0, 0));
    // It reaches radius 1 at the same point as the segment above, (1, 0, 2.5), yet answers 0. It
    // starts at z = 2 instead of 0, so the answer does not follow from the crossing point alone.
    EXPECT_EQ(IntersectSegmentUnitCylinder(NuVector(0, 0, 2), NuVector(2, 0, 3), point, normal), 0) << "above the caps";
    // Crossing inward counts as well as crossing outward.
    EXPECT_EQ(IntersectSegmentUnitCylinder(NuVector(2, 0, 0), NuVector(0, 0, 0), point, normal), 1);
    ExpectNear(point, NuVector(1, 0, 0));
}
