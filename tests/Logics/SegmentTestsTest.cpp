// The segment tests of "Object Between" against an exact kernel on random
// segments, boxes and triangles. Cases within a small margin of a boundary,
// where float rounding decides, are left out: a case counts when the exact
// answer is the same for the shape grown and shrunk by the margin, and for
// the segment lengthened and shortened by it.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/intersections.h>

#include <cmath>
#include <random>

#include "NuBbox.h"
#include "NuVector.h"
#include "Test/SegmentTests.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Point = Kernel::Point_3;
using Segment = Kernel::Segment_3;
using Triangle = Kernel::Triangle_3;
using Cuboid = Kernel::Iso_cuboid_3;

// The count checks that close each random test are fractions of this number, so it can be changed
// without touching them.
constexpr int Trials = 20000;
// For the box and the segment ends this is an absolute distance. The triangle test uses it as a
// relative factor instead, scaling by 1.001 and 0.999.
constexpr double Margin = 1e-3;


// The segment moved by the margin at both ends, along itself.
Segment Stretched(const NuVector& start, const NuVector& end, double by)
{
    // A segment of no length has no direction to move along, so its scale is 0 and both ends stay
    // put. Otherwise a length of 2 with a margin of 0.001 gives a scale of 0.0005, which moves
    // each end by 0.001.
    const NuVector direction = end - start;
    const double length = std::sqrt(static_cast<double>(direction.SquareMagnitude()));
    const double scale = length > 0 ? by / length : 0.0;
    auto moved = [&](const NuVector& point, double sign) {
        return Point(point.x + sign * scale * direction.x, point.y + sign * scale * direction.y,
                     point.z + sign * scale * direction.z);
    };
    // The start goes against the direction and the end goes with it, so a positive amount
    // lengthens the segment and a negative one shortens it.
    return Segment(moved(start, -1.0), moved(end, 1.0));
}

// Each test builds its own generator from the same fixed seed, so a failing trial number comes up
// again on the next run of the same build.
class RandomShapes
{
public:
    NuVector Vector(float range)
    {
        std::uniform_real_distribution<float> coordinate(-range, range);
        return NuVector(coordinate(m_Engine), coordinate(m_Engine), coordinate(m_Engine));
    }

private:
    std::mt19937 m_Engine{ 20240617u };
};

TEST(SegmentTestsTest, SegmentAgainstBoxAgreesWithTheExactKernel)
{
    RandomShapes random;
    int decided = 0;
    int meetings = 0;
    for (int trial = 0; trial < Trials; ++trial) {
        const NuVector a = random.Vector(4.0f);
        const NuVector b = random.Vector(4.0f);
        const NuBbox box(Minimize(a, b), Maximize(a, b));
        const NuVector start = random.Vector(8.0f);
        // Half the segments end inside the box's range, to meet it often.
        const NuVector end = trial % 2 ? random.Vector(8.0f) : random.Vector(3.0f);
        // This is the easiest pair to make meet: longer segment, larger box. The next pair is the
        // hardest. When both give the same answer, the unchanged shapes lying between them must
        // give it too.
        const bool grown = CGAL::do_intersect(
            Stretched(start, end, Margin),
            Cuboid(Point(box.Min.x - Margin, box.Min.y - Margin, box.Min.z - Margin),
                   Point(box.Max.x + Margin, box.Max.y + Margin, box.Max.z + Margin)));
        const bool shrunk = CGAL::do_intersect(
            Stretched(start, end, -Margin),
            Cuboid(Point(box.Min.x + Margin, box.Min.y + Margin, box.Min.z + Margin),
                   Point(box.Max.x - Margin, box.Max.y - Margin, box.Max.z - Margin)));
        if (grown != shrunk)
            continue;
        ++decided;
        meetings += grown ? 1 : 0;
        // The assertion ends the test at the first disagreement, so a broken kernel doesn't print
        // thousands of failures.
        ASSERT_EQ(SegmentMeetsBox(start, end, box), grown) << "trial " << trial;
    }
    // These bounds keep the test from passing on too little: over 18000 of the 20000 trials must
    // be decided, and both answers must be well represented among them.
    EXPECT_GT(decided, Trials * 9 / 10);
    EXPECT_GT(meetings, decided / 10);
    EXPECT_LT(meetings, decided * 4 / 5);
}

TEST(SegmentTestsTest, SegmentAgainstTriangleAgreesWithTheExactKernel)
{
    RandomShapes random;
    int decided = 0;
    int crossings = 0;
    for (int trial = 0; trial < Trials; ++trial) {
        const NuVector corners[3] = { random.Vector(5.0f), random.Vector(5.0f), random.Vector(5.0f) };
        const NuVector start = random.Vector(8.0f);
        const NuVector end = random.Vector(8.0f);
        // Scaling about the centroid moves the three edges outwards or inwards together, while the
        // triangle stays in its plane.
        const NuVector centre = (corners[0] + corners[1] + corners[2]) * (1.0f / 3.0f);
        auto scaled = [&](double factor) {
            auto corner = [&](const NuVector& c) {
                return Point(centre.x + factor * (c.x - centre.x), centre.y + factor * (c.y - centre.y),
                             centre.z + factor * (c.z - centre.z));
            };
            return Triangle(corner(corners[0]), corner(corners[1]), corner(corners[2]));
        };
        const NuVector normal = NuVector::Cross(corners[1] - corners[0], corners[2] - corners[0]);
        // The dot product divided by both magnitudes is the sine of the angle between segment and
        // plane. Below 0.01, about 0.57 degrees, a tiny change moves the crossing point far, so
        // the trial is dropped.
        const NuVector direction = end - start;
        // Segments almost in the triangle's plane are left to rounding too.
        if (std::fabs(normal.Dot(direction)) < 1e-2f * normal.Magnitude() * direction.Magnitude())
            continue;
        bool answers[4];
        int index = 0;
        // The answers come in the order larger and longer, larger and shorter, smaller and longer,
        // smaller and shorter. All four have to agree before the trial counts.
        for (double factor : { 1.0 + Margin, 1.0 - Margin })
            for (double stretch : { Margin, -Margin })
                answers[index++] = CGAL::do_intersect(Stretched(start, end, stretch), scaled(factor));
        if (answers[0] != answers[1] || answers[0] != answers[2] || answers[0] != answers[3])
            continue;
        ++decided;
        crossings += answers[0] ? 1 : 0;
        ASSERT_EQ(SegmentCrossesTriangle(start, end, corners[0], corners[1], corners[2]), answers[0])
            << "trial " << trial;
    }
    // Crossings are rarer than box meetings, so a fiftieth of the decided trials is enough here.
    EXPECT_GT(decided, Trials / 2);
    EXPECT_GT(crossings, decided / 50);
}

// The rules at the boundaries, where compositions rely on them.
TEST(SegmentTestsTest, BoundariesFollowTheBlocksRules)
{
    const NuBbox box(NuVector(0, 0, 0), NuVector(1, 1, 1));
    EXPECT_TRUE(SegmentMeetsBox(NuVector(0.5f, 0.5f, 0.5f), NuVector(0.5f, 0.5f, 0.5f), box)) << "a point inside";
    EXPECT_TRUE(SegmentMeetsBox(NuVector(-1, 1, 0.5f), NuVector(0, 1, 0.5f), box)) << "ending on an edge";
    EXPECT_FALSE(SegmentMeetsBox(NuVector(-1, 2, 0.5f), NuVector(2, 2, 0.5f), box)) << "parallel above";
    // The line through these points would enter the box at x = 0, but the segment stops at x = -1.
    // The test must respect the ends.
    EXPECT_FALSE(SegmentMeetsBox(NuVector(-2, 0.5f, 0.5f), NuVector(-1, 0.5f, 0.5f), box)) << "short";

    const NuVector t0(0, 0, 0), t1(1, 0, 0), t2(0, 1, 0);
    // The end of a segment counts as crossing and the start doesn't. A path of joined segments
    // with a joint on the face is therefore counted once, not twice.
    EXPECT_TRUE(SegmentCrossesTriangle(NuVector(0.25f, 0.25f, 1), NuVector(0.25f, 0.25f, 0), t0, t1, t2))
        << "ending on the face";
    EXPECT_FALSE(SegmentCrossesTriangle(NuVector(0.25f, 0.25f, 0), NuVector(0.25f, 0.25f, -1), t0, t1, t2))
        << "starting on the face";
    // The point (0.5, 0.5) lies on the slanted edge, where x + y = 1, so edges belong to the
    // triangle.
    EXPECT_TRUE(SegmentCrossesTriangle(NuVector(0.5f, 0.5f, 1), NuVector(0.5f, 0.5f, -1), t0, t1, t2))
        << "through an edge";
    EXPECT_FALSE(SegmentCrossesTriangle(NuVector(0, 0, 1), NuVector(1, 1, 1), t0, t1, t2)) << "parallel";
}

} // namespace
