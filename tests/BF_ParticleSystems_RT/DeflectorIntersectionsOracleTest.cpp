// The box, plane and sphere tests against an exact kernel's intersections
// of random segments with boxes, planes and spheres. Cases within a
// hair of a boundary are left out: there the exact answer and a float one
// may differ by rounding alone.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <CGAL/Exact_predicates_exact_constructions_kernel.h>

#include "DeflectorIntersections.h"

namespace {

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;

// Random cases drawn in each test below; the checks at the end of a test set how many of them must
// do real work.
constexpr int Cases = 20000;
// A length for the box and plane tests, 0.001 units. The sphere test applies it to squared radii
// instead, where it is about 0.0005 of radius.
constexpr double Hair = 1e-3;

// Widening a float to the kernel's number loses nothing, so the exact answer is about the same
// segment and shape that the float code was given.
Point P(const NuVector& v) { return Point(v.x, v.y, v.z); }

// Rounds twice, exact to double and double to float, so the result serves for comparing within a
// tolerance and not for deciding a case.
NuVector ToVector(const Point& p)
{
    return NuVector(static_cast<float>(CGAL::to_double(p.x())), static_cast<float>(CGAL::to_double(p.y())),
                    static_cast<float>(CGAL::to_double(p.z())));
}

// Each test makes its own instance, and the engine's seed is fixed, so a test draws the same
// sequence on every run whichever other tests run with it. That is what makes the case number in a
// failure message useful.
class Random
{
public:
    // Maps a draw from 0 to 1 onto -range to range: with range 4, a draw of 0.25 gives (0.5 - 1) *
    // 4 = -2.
    float Coordinate(float range) { return (m_Unit(m_Engine) * 2 - 1) * range; }
    NuVector Vector(float range) { return NuVector(Coordinate(range), Coordinate(range), Coordinate(range)); }
    float Unit() { return m_Unit(m_Engine); }

private:
    std::mt19937 m_Engine{ 67 };
    std::uniform_real_distribution<float> m_Unit{ 0.0f, 1.0f };
};

// The first point of the segment inside or on the closed box, exactly.
bool FirstPointInBox(const Kernel::Segment_3& segment, const Kernel::Iso_cuboid_3& cuboid, Point& first)
{
    // The result is an optional holding either a point, when the segment merely touches the box or
    // ends on it, or the piece of the segment within the box.
    const auto found = CGAL::intersection(segment, cuboid);
    if (!found)
        return false;
    if (const Point* point = boost::get<Point>(&*found)) {
        first = *point;
        return true;
    }
    const Kernel::Segment_3* piece = boost::get<Kernel::Segment_3>(&*found);
    const Point& source = segment.source();
    // The end nearer the segment's start is the entry point, so nothing rests on which way the
    // piece runs. Squared distances give the same order as distances and stay exact, with no root
    // to round.
    first = CGAL::squared_distance(source, piece->source()) <= CGAL::squared_distance(source, piece->target())
                ? piece->source()
                : piece->target();
    return true;
}

} // namespace

// Compares the answer and the entry point, for starts outside the box. The normal is received but
// not compared.
TEST(DeflectorIntersectionsOracle, BoxesAgreeWithExactSegmentBoxIntersections)
{
    Random random;
    int hits = 0, compared = 0;
    const NuVector hair(Hair, Hair, Hair);
    for (int index = 0; index < Cases; ++index) {
        const NuVector corner = random.Vector(2);
        // Sides run from 0.1 to about 3.1, so taking a hair off both ends still leaves a proper
        // box to shrink to.
        const NuVector size(random.Unit() * 3 + 0.1f, random.Unit() * 3 + 0.1f, random.Unit() * 3 + 0.1f);
        const NuBbox box(corner, corner + size);
        const NuVector a = random.Vector(4), b = random.Vector(4);
        const Kernel::Iso_cuboid_3 cuboid(P(box.Min), P(box.Max));
        const Kernel::Iso_cuboid_3 grown(P(box.Min - hair), P(box.Max + hair));
        const Kernel::Iso_cuboid_3 shrunk(P(box.Min + hair), P(box.Max - hair));
        const Kernel::Segment_3 segment(P(a), P(b));
        // A start inside answers -1, and a case a hair from deciding
        // otherwise is rounding's to settle.
        if (!grown.has_on_unbounded_side(P(a)))
            continue;
        // The hit is judged twice, with the box a hair smaller and a hair larger. If both agree,
        // no boundary is close enough to matter. With a face at x = 1, a segment running along x =
        // 1.0005 meets the grown box but misses the shrunk one, and is skipped.
        const bool expected = CGAL::do_intersect(segment, shrunk);
        if (expected != CGAL::do_intersect(segment, grown))
            continue;
        ++compared;
        NuVector point, normal;
        const int result = IntersectSegmentBox(box, a, b, point, normal);
        EXPECT_EQ(result, expected ? 1 : 0) << "case " << index;
        if (!expected || result != 1)
            continue;
        ++hits;
        Point first;
        // Cannot fail for a counted hit: the segment meets the shrunk box, which lies within this
        // one.
        ASSERT_TRUE(FirstPointInBox(segment, cuboid, first));
        EXPECT_NEAR((point - ToVector(first)).Magnitude(), 0.0f, 1e-4f) << "case " << index;
    }
    // These bounds keep the test from passing on skipped or one-sided cases. If 12000 cases were
    // compared, the hits would have to lie strictly between 600 and 11400.
    EXPECT_GT(compared, Cases / 2);
    EXPECT_GT(hits, compared / 20);
    EXPECT_LT(hits, compared * 19 / 20);
}

TEST(DeflectorIntersectionsOracle, PlanesAgreeWithExactSegmentPlaneIntersections)
{
    Random random;
    int hits = 0;
    for (int index = 0; index < Cases; ++index) {
        // The normal is not brought to unit length, so the function is tried with normals of many
        // lengths. Those shorter than 0.1, squared 0.01, are left out below.
        const NuVector normal = random.Vector(1);
        const NuVector onPlane = random.Vector(2);
        // The draws come before the first skip, so a skipped case uses up as many numbers as a
        // compared one and later cases do not shift.
        const NuVector a = random.Vector(4), b = random.Vector(4);
        if (normal.SquareMagnitude() < 0.01f)
            continue;
        const Kernel::Plane_3 plane(P(onPlane), Kernel::Vector_3(normal.x, normal.y, normal.z));
        const Kernel::Segment_3 segment(P(a), P(b));
        const double da = std::fabs(CGAL::to_double(CGAL::squared_distance(plane, P(a))));
        const double db = std::fabs(CGAL::to_double(CGAL::squared_distance(plane, P(b))));
        // The distances are squared, so the hair is squared too. With both ends clear of the
        // plane, the segment cannot lie in it.
        if (da < Hair * Hair || db < Hair * Hair)
            continue;
        const auto found = CGAL::intersection(segment, plane);
        NuVector point;
        const int result = IntersectSegmentPlane(normal, onPlane, a, b, point);
        EXPECT_EQ(result == 1, static_cast<bool>(found)) << "case " << index;
        if (found && result == 1) {
            ++hits;
            const Point* exact = boost::get<Point>(&*found);
            // The intersection could also be the whole segment, if it lay in the plane. The skip
            // above rules that out, so a null here means the setup is broken, and the test stops
            // before reading through it.
            ASSERT_NE(exact, nullptr);
            EXPECT_NEAR((point - ToVector(*exact)).Magnitude(), 0.0f, 1e-4f) << "case " << index;
        }
    }
    EXPECT_GT(hits, Cases / 20);
}

TEST(DeflectorIntersectionsOracle, TheUnitSphereAgreesWithExactCrossings)
{
    Random random;
    int hits = 0;
    for (int index = 0; index < Cases; ++index) {
        const NuVector a = random.Vector(2), b = random.Vector(2);
        const double ra = a.SquareMagnitude(), rb = b.SquareMagnitude();
        // Ends close to the surface are skipped because rounding could put them on either side. A
        // squared radius of 1.0005 is skipped, one of 1.002 is kept.
        if (std::fabs(ra - 1) < Hair || std::fabs(rb - 1) < Hair)
            continue;
        // One end inside and the other outside: the sphere's surface is crossed once.
        const bool crossing = (ra < 1) != (rb < 1);
        NuVector point, normal;
        const int result = IntersectSegmentUnitSphere(a, b, point, normal);
        // A segment through the sphere with both ends outside is expected to answer something
        // other than 1, though it meets the surface twice.
        EXPECT_EQ(result == 1, crossing) << "case " << index;
        if (result != 1)
            continue;
        ++hits;
        // The point lies on the sphere and on the segment, exactly checked.
        EXPECT_NEAR(point.Magnitude(), 1.0f, 1e-5f) << "case " << index;
        const Kernel::Segment_3 segment(P(a), P(b));
        // With one end inside and one outside there is a single crossing, so lying near both the
        // sphere and the segment is enough to identify it, and no exact root is needed.
        EXPECT_LT(std::sqrt(CGAL::to_double(CGAL::squared_distance(segment, P(point)))), 1e-5) << "case " << index;
    }
    EXPECT_GT(hits, Cases / 20);
}
