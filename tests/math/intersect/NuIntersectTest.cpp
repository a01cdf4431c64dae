/*
 * Checks the NuIntersect ray, box, triangle and plane queries in two ways. The first compares them
 * with slow long double oracles built here: SlabOracle clips a line against a box, while
 * BoxesMargin and FaceBoxMargin measure overlap along separating axes. Random cases whose oracle
 * answer lies too near a boundary are skipped, because float rounding could flip them; fixed cases
 * pin the boundaries down instead. The second runs the reference and vector kernel tables on the
 * same input and demands equal results, mostly bit for bit, so there no near case needs skipping.
 * The current kernel table is shared state, which the selection tests change and then release.
 */
#include "NuIntersect.h"

#include "NuBbox.h"
#include "NuIntersectKernels.h"
#include "NuIntersectTestSupport.h"
#include "NuMatrix.h"
#include "NuOBB.h"
#include "NuPlane.h"
#include "NuRay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

using namespace NuIntersectTesting;

namespace {

// Starting value for the running minima and maxima below, so the first real value replaces it.
constexpr Real kInfinity = std::numeric_limits<Real>::infinity();

// The three shapes use the same NuRay and differ only in the parameters t they allow in Origin + t
// * Direction: t >= 0 for Ray, 0 to 1 for Segment, any t for Line.
enum class Shape { Ray, Segment, Line };

// Parameter interval of a ray, segment or line inside a box, in long double.
struct SlabResult
{
    // The other members are filled in on a miss too, so check this one before using them as
    // crossings.
    bool hit;
    // Not clamped to the shape's start, so a negative value on a hit means the start is past the
    // entry, inside the box. It stays minus infinity if all three direction parts are zero.
    Real near; // entry parameter of the whole line
    Real far;
    // Axis of the slab that set near, from which the expected normal is built. On equal parameters
    // the lowest axis stays.
    int nearAxis;
    int farAxis;
};

// Intersects the three per-axis intervals, then the shape's own range. For the box -1..1, origin
// (-5, 0.5, 0) and direction (1, 0, 0), x gives 4..6 and the other axes don't restrict it, so near
// is 4 and far is 6: a hit for Ray and Line, a miss for Segment, which ends at 1. A positive grow
// moves every face outward and a negative one inward.
SlabResult SlabOracle(const NuRay& ray, const NuBbox& box, Shape shape, Real grow = 0)
{
    SlabResult result = { true, -kInfinity, kInfinity, 0, 0 };
    for (int axis = 0; axis < 3; ++axis) {
        const Real o = ray.Origin[axis], d = ray.Direction[axis];
        const Real low = box.Min[axis] - grow, high = box.Max[axis] + grow;
        // A parallel axis has no crossing parameters, and dividing would give 0/0 for an origin on
        // a face. The origin alone decides, and lying exactly on a face counts as inside.
        if (d == 0) {
            if (o < low || o > high)
                result.hit = false;
            continue;
        }
        Real t1 = (low - o) / d, t2 = (high - o) / d;
        // A negative direction part meets the high face first, so the two are put in order of
        // travel.
        if (t1 > t2)
            std::swap(t1, t2);
        // The latest entry and the earliest exit bound the part that lies inside all three slabs.
        if (t1 > result.near)
            result.near = t1, result.nearAxis = axis;
        if (t2 < result.far)
            result.far = t2, result.farAxis = axis;
    }
    // The shape's range takes part only in the hit decision; near and far stay those of the whole
    // line.
    const Real low = shape == Shape::Line ? -kInfinity : 0;
    const Real high = shape == Shape::Segment ? 1 : kInfinity;
    // Strict, so an interval shrunk to one point, such as a line through a corner, is still a hit.
    if (std::max(result.near, low) > std::min(result.far, high))
        result.hit = false;
    return result;
}

// Half sizes are at least 0.1, so Min stays below Max even after NearlyTouching shrinks the box by
// its margin.
NuBbox RandomBox(std::mt19937& generator)
{
    const NuVector center = RandomVector(generator, 3.0f);
    const NuVector half(RandomFloat(generator, 0.1f, 2.0f), RandomFloat(generator, 0.1f, 2.0f),
                        RandomFloat(generator, 0.1f, 2.0f));
    return NuBbox(center - half, center + half);
}

// The direction is not normalised. Its length matters for segments, which end at Origin +
// Direction.
NuRay RandomRay(std::mt19937& generator) { return NuRay(RandomVector(generator, 6.0f), RandomVector(generator, 6.0f)); }

// True when growing or shrinking the box by a little changes the answer.
bool NearlyTouching(const NuRay& ray, const NuBbox& box, Shape shape)
{
    // A distance in box units, not a ray parameter, since it moves the faces. Both the grown and
    // the shrunken box must agree before a case is compared.
    constexpr Real kMargin = 1e-3L;
    return SlabOracle(ray, box, shape, kMargin).hit != SlabOracle(ray, box, shape, -kMargin).hit;
}

// Uses the rows of a random rotation matrix as box axes, so the boxes are tilted against the
// coordinate axes and against each other.
NuOBB RandomOBB(std::mt19937& generator)
{
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, RandomVector(generator, 1.0f), RandomFloat(generator, -3.0f, 3.0f));
    NuOBB box;
    box.Center = RandomVector(generator, 3.0f);
    for (int axis = 0; axis < 3; ++axis)
        box.Axis[axis] = rotation.GetRow(axis);
    box.Extents = NuVector(RandomFloat(generator, 0.1f, 2.0f), RandomFloat(generator, 0.1f, 2.0f),
                           RandomFloat(generator, 0.1f, 2.0f));
    return box;
}

// Smallest normalised gap over the fifteen axes: negative when an axis
// separates the boxes.
Real BoxesMargin(const NuOBB& a, const NuOBB& b)
{
    // Half the length of the box's shadow on the axis: each extent counts by how far its own axis
    // leans along the tested one. The result is scaled by the length of the tested axis, which is
    // divided out later.
    const auto radius = [](const NuOBB& box, const Point& axis) {
        Real sum = 0;
        for (int i = 0; i < 3; ++i)
            sum += box.Extents[i] * std::fabs(Dot(ToPoint(box.Axis[i]), axis));
        return sum;
    };
    const Point offset = ToPoint(b.Center) - ToPoint(a.Center);
    Real margin = kInfinity;
    // On one axis the boxes are apart when the distance between the projected centres exceeds the
    // sum of both radii. Two cubes of half size 0.5 with centres 1 apart give 0.5 + 0.5 - 1 = 0
    // along that direction: just touching.
    const auto test = [&](const Point& axis) {
        const Real length = std::sqrt(Dot(axis, axis));
        // The cross product of two parallel box axes is nearly zero and gives no direction to
        // test. Dividing by its length would also turn rounding noise into a margin.
        if (length < 1e-6L)
            return;
        // The axis vectors differ in length, so dividing makes every gap a plain distance that
        // callers can hold against one tolerance.
        margin = std::min(margin, (radius(a, axis) + radius(b, axis) - std::fabs(Dot(offset, axis))) / length);
    };
    // Three face axes from each box and nine crosses of one axis from each make up the fifteen.
    // Convex boxes are apart exactly when one of these separates them.
    for (int i = 0; i < 3; ++i) {
        test(ToPoint(a.Axis[i]));
        test(ToPoint(b.Axis[i]));
        for (int j = 0; j < 3; ++j)
            test(Cross(ToPoint(a.Axis[i]), ToPoint(b.Axis[j])));
    }
    return margin;
}

// Writes only centre and extents, so the result is right only as long as a default-constructed
// NuOBB has the coordinate axes as its Axis. This lets BoxesMargin judge aligned boxes too.
NuOBB ToOBB(const NuBbox& box)
{
    NuOBB obb;
    obb.Center = box.GetCenter();
    obb.Extents = box.GetHalfSize();
    return obb;
}

// Triangle-box overlap by separating axes: box axes, the face normal and
// the nine edge crosses. Negative when separated.
Real FaceBoxMargin(const NuBbox& box, const NuVector (&vertices)[3])
{
    // Moving the triangle so that the box centre is the origin makes the box's shadow on any axis
    // the symmetric range -r..r.
    const Point center = ToPoint(box.GetCenter());
    const Point half = ToPoint(box.GetHalfSize());
    const Point v[3] = { ToPoint(vertices[0]) - center, ToPoint(vertices[1]) - center, ToPoint(vertices[2]) - center };
    const Point edges[3] = { v[1] - v[0], v[2] - v[1], v[0] - v[2] };
    Real margin = kInfinity;
    const auto test = [&](const Point& axis) {
        const Real length = std::sqrt(Dot(axis, axis));
        // Drops the zero crosses that come from an edge parallel to a box axis or from a triangle
        // without area.
        if (length < 1e-6L)
            return;
        const Real p0 = Dot(v[0], axis), p1 = Dot(v[1], axis), p2 = Dot(v[2], axis);
        const Real r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
        // Takes the smaller overlap of the two sides. With r = 1 and the triangle projecting to
        // 2..4, the terms are 1 - 2 = -1 and 4 + 1 = 5, so the gap is -1: separated by 1.
        const Real gap = std::min(r - std::min({ p0, p1, p2 }), std::max({ p0, p1, p2 }) + r);
        margin = std::min(margin, gap / length);
    };
    // Three box axes, nine edge crosses and the face normal after the loop make thirteen axes in
    // all.
    const Point axes[3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };
    for (const Point& axis : axes) {
        test(axis);
        for (const Point& edge : edges)
            test(Cross(axis, edge));
    }
    // The normal is worked out from the edges here, so the oracle does not depend on the normal
    // that the test hands to the query.
    test(Cross(edges[0], edges[1]));
    return margin;
}

// Not normalised: its length is twice the triangle's area, and swapping two vertices flips its
// sign.
NuVector FaceNormal(const NuVector& a, const NuVector& b, const NuVector& c) { return NuVector::Cross(b - a, c - a); }

} // namespace

// Runs each hit-only query on random input and expects exactly 1 or 0, matching the oracle for the
// same shape.
TEST(NuIntersect, HitOnlyBoxQueriesAgreeWithSlabs)
{
    struct Case
    {
        Shape shape;
        // The pointer type also picks the overload: RayBox and SegmentBox have a form with output
        // points as well, and only the two-argument form fits here.
        int (*query)(const NuRay&, const NuBbox&);
    };
    const Case cases[] = { { Shape::Ray, &NuIntersect::RayBox },
                           { Shape::Segment, &NuIntersect::SegmentBox },
                           { Shape::Line, &NuIntersect::LineBox } };
    ForEachVariant([&](bool useVector) {
        // Created inside the callback, so each variant starts its own sequence instead of carrying
        // on where the previous one stopped.
        std::mt19937 generator = MakeGenerator();
        for (const Case& c : cases)
            for (int index = 0; index < 5000; ++index) {
                const NuBbox box = RandomBox(generator);
                NuRay ray = RandomRay(generator);
                // Random parts are hardly ever exactly zero, so the parallel branch needs forcing.
                // Indices 1, 6 and 11 clear y, x and z in turn.
                if (index % 5 == 1) // parallel to one slab
                    ray.Direction[index % 3] = 0.0f;
                if (NearlyTouching(ray, box, c.shape))
                    continue;
                EXPECT_EQ(c.query(ray, box), SlabOracle(ray, box, c.shape).hit ? 1 : 0)
                    << "shape " << int(c.shape) << " case " << index << " vector " << useVector;
            }
    });
}

// Checks the return code first, then both points and both normals against the oracle's near and
// far crossings.
TEST(NuIntersect, BoxQueriesWithPointsReportEntryExitAndStartInside)
{
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        for (const Shape shape : { Shape::Ray, Shape::Segment })
            for (int index = 0; index < 5000; ++index) {
                const NuBbox box = RandomBox(generator);
                const NuRay ray = RandomRay(generator);
                const SlabResult expected = SlabOracle(ray, box, shape);
                const Real length = std::sqrt(Dot(ToPoint(ray.Direction), ToPoint(ray.Direction)));
                // Turns a distance of 1e-3 into a ray parameter: with a direction of length 5 it
                // is 2e-4.
                const Real closeness = 1e-3L / length;
                // The code depends on which side of 0 or 1 these parameters fall, so values close
                // to those limits are left out. An exit close to 0 needs no test of its own,
                // because it flips the hit itself and NearlyTouching catches it.
                if (NearlyTouching(ray, box, shape) || std::fabs(expected.near) < closeness ||
                    std::fabs(expected.far - 1) < closeness || std::fabs(expected.near - 1) < closeness)
                    continue;
                // Expected code: 0 for no crossing, 1 for entering from outside, -1 for starting
                // inside.
                int code = 0;
                if (expected.hit)
                    code = expected.near <= 0 ? -1 : 1;
                // A segment from x = -0.5 to 0.5 in the box -1..1 has near = -0.5 and far = 1.5.
                // The oracle calls that a hit, but the form with points returns 0.
                if (shape == Shape::Segment && expected.near < 0 && expected.far > 1)
                    code = 0; // wholly inside: no surface crossed
                NuVector in(99, 99, 99), out, inNormal, outNormal;
                const int result = shape == Shape::Ray
                                       ? NuIntersect::RayBox(ray, box, in, &out, &inNormal, &outNormal)
                                       : NuIntersect::SegmentBox(ray, box, in, &out, &inNormal, &outNormal);
                SCOPED_TRACE(::testing::Message()
                             << "shape " << int(shape) << " case " << index << " vector " << useVector);
                // Stops at once on a wrong code, since the point checks below mean nothing without
                // the expected hit.
                ASSERT_EQ(result, code);
                if (code == 0)
                    continue;
                // Uses near unclamped, so for a start inside the reported entry must lie behind
                // the origin and not at it.
                EXPECT_LT(Distance(ToPoint(ray.Origin) + ToPoint(ray.Direction) * expected.near, in), 1e-3L);
                EXPECT_LT(Distance(ToPoint(ray.Origin) + ToPoint(ray.Direction) * expected.far, out), 1e-3L);
                NuVector expectedIn, expectedOut;
                // Only the crossed axis is set; the other parts keep the default constructor's
                // values. Both normals point against the travel, so the exit normal points into
                // the box, not out of it.
                expectedIn[expected.nearAxis] = ray.Direction[expected.nearAxis] >= 0 ? -1.0f : 1.0f;
                expectedOut[expected.farAxis] = ray.Direction[expected.farAxis] >= 0 ? -1.0f : 1.0f;
                EXPECT_EQ(inNormal, expectedIn);
                EXPECT_EQ(outNormal, expectedOut);
            }
    });
}

// Fixed cases with exactly representable values, so points and normals can be compared with
// equality instead of a tolerance.
TEST(NuIntersect, BoxQueriesWithPointsEdgeCases)
{
    const NuBbox box(NuVector(-1, -1, -1), NuVector(1, 1, 1));
    ForEachVariant([&](bool) {
        NuVector in, out, inNormal, outNormal;
        // Origin inside: the hit-only form says 1, the form with points -1
        // with the entry point behind the origin.
        const NuRay inside(NuVector(0, 0, 0), NuVector(1, 0, 0));
        EXPECT_EQ(NuIntersect::RayBox(inside, box), 1);
        // The x slab is crossed at t = -1 and t = 1, which gives the two points below.
        EXPECT_EQ(NuIntersect::RayBox(inside, box, in, &out), -1);
        EXPECT_EQ(in, NuVector(-1, 0, 0));
        EXPECT_EQ(out, NuVector(1, 0, 0));
        // Entering along +X: both normals face against the travel.
        EXPECT_EQ(
            NuIntersect::RayBox(NuRay(NuVector(-5, 0.5f, 0), NuVector(1, 0, 0)), box, in, &out, &inNormal, &outNormal),
            1);
        // Reached at t = 4, with y carried over unchanged from the origin.
        EXPECT_EQ(in, NuVector(-1, 0.5f, 0));
        EXPECT_EQ(inNormal, NuVector(-1, 0, 0));
        EXPECT_EQ(outNormal, NuVector(-1, 0, 0));
        // Pointing away from a box behind the origin.
        const NuRay away(NuVector(5, 0, 0), NuVector(1, 0, 0));
        // Both crossings lie behind the origin, at t = -6 and t = -4, so the ray's range from 0
        // misses them.
        EXPECT_EQ(NuIntersect::RayBox(away, box), 0);
        EXPECT_EQ(NuIntersect::RayBox(away, box, in), 0);
        // Parallel to a slab, lying on its face plane: inside that slab.
        EXPECT_EQ(NuIntersect::RayBox(NuRay(NuVector(-5, 1, 0), NuVector(1, 0, 0)), box, in), 1);
        EXPECT_EQ(NuIntersect::RayBox(NuRay(NuVector(-5, 1, 0), NuVector(1, 0, 0)), box), 1);
        // Segments: wholly inside 0, starting inside -1, ending before 0.
        EXPECT_EQ(NuIntersect::SegmentBox(NuRay(NuVector(-0.5f, 0, 0), NuVector(1, 0, 0)), box, in), 0);
        // Runs from x = 0.5 to 2.5: the entry is behind the start at t = -0.75 and the exit is
        // within the segment at t = 0.25.
        EXPECT_EQ(NuIntersect::SegmentBox(NuRay(NuVector(0.5f, 0, 0), NuVector(2, 0, 0)), box, in), -1);
        // The near face would be reached at t = 2, past the segment's end at t = 1.
        EXPECT_EQ(NuIntersect::SegmentBox(NuRay(NuVector(-5, 0, 0), NuVector(2, 0, 0)), box, in), 0);
        EXPECT_EQ(NuIntersect::SegmentBox(NuRay(NuVector(-5, 0, 0), NuVector(2, 0, 0)), box), 0);
        // The same segment gave 0 in the form with points. The hit-only form asks for overlap, the
        // other for a surface crossing, so a caller can't swap one for the other.
        EXPECT_EQ(NuIntersect::SegmentBox(NuRay(NuVector(-0.5f, 0, 0), NuVector(1, 0, 0)), box), 1);
    });
}

// A line has no start, so its query names the crossing with the smaller absolute parameter as the
// first one, whatever the direction of travel. Hits are also compared with the oracle on random
// lines.
TEST(NuIntersect, LineBoxReportsTheSlabCrossingNearerTheOriginFirst)
{
    // A flat slab with its top at y = 0 and its bottom at y = -1.
    const NuBbox floor(NuVector(-10, -1, -10), NuVector(10, 0, 10));
    ForEachVariant([&](bool) {
        NuVector in, out, inNormal, outNormal;
        // A vertical line from above, pointing up: the top face is nearer.
        EXPECT_EQ(
            NuIntersect::LineBox(NuRay(NuVector(1, 5, 2), NuVector(0, 1, 0)), floor, in, &out, &inNormal, &outNormal),
            1);
        // The top is at t = -5 and the bottom at t = -6. Along the upward direction the bottom
        // comes first, but -5 is nearer to 0, so the top is the near point.
        EXPECT_EQ(in, NuVector(1, 0, 2));
        EXPECT_EQ(out, NuVector(1, -1, 2));
        // Faces against the upward direction, although the point lies on the top face.
        EXPECT_EQ(inNormal, NuVector(0, -1, 0));
        EXPECT_EQ(NuIntersect::LineBox(NuRay(NuVector(1, 5, 2), NuVector(0, 1, 0)), floor), 1);
        // Parallel to the x slab and outside it, since 11 is beyond 10, so no parameter can give a
        // hit.
        EXPECT_EQ(NuIntersect::LineBox(NuRay(NuVector(11, 5, 2), NuVector(0, 1, 0)), floor, in), 0);
        EXPECT_EQ(NuIntersect::LineBox(NuRay(NuVector(11, 5, 2), NuVector(0, 1, 0)), floor), 0);
        // A slanted line passing beside the box: its slab intervals are
        // disjoint, however small their parameters are.
        EXPECT_EQ(NuIntersect::LineBox(NuRay(NuVector(-30, 2, 0), NuVector(1, 0.01f, 0)), floor, in), 0);
        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 5000; ++index) {
            const NuBbox box = RandomBox(generator);
            const NuRay line = RandomRay(generator);
            if (NearlyTouching(line, box, Shape::Line))
                continue;
            // Compares only the hit. The returned point follows the nearest-to-origin rule, while
            // the oracle's near follows the direction, so the two can name different crossings.
            EXPECT_EQ(NuIntersect::LineBox(line, box, in), SlabOracle(line, box, Shape::Line).hit ? 1 : 0) << index;
        }
    });
    // Origin midway between the slab planes, travelling down: the variants
    // keep opposite crossings as the near one.
    const NuRay midway(NuVector(0, -0.5f, 0), NuVector(0, -1, 0));
    // Both faces are half a unit away, at t = -0.5 and t = 0.5, so nearness can't decide. The
    // reference keeps t = 0.5 on the bottom face and the vector variant t = -0.5 on the top. The
    // tables are called directly because each has its own expected value.
    NuVector referenceIn, vectorIn;
    EXPECT_EQ(NuBoxQueryKernelsReference.LineBoxPoints(midway, floor, referenceIn, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(NuBoxQueryKernelsVector.LineBoxPoints(midway, floor, vectorIn, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(referenceIn, NuVector(0, -1, 0));
    EXPECT_EQ(vectorIn, NuVector(0, 0, 0));
}

// Tests aligned against aligned, aligned against oriented and oriented against oriented boxes, all
// judged by the one fifteen-axis margin.
TEST(NuIntersect, BoxOverlapsAgreeWithSeparatingAxes)
{
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 5000; ++index) {
            // All four boxes are drawn before any comparison, so skipping one doesn't shift the
            // random sequence for later cases.
            const NuBbox box0 = RandomBox(generator);
            const NuBbox box1 = RandomBox(generator);
            const NuOBB obb0 = RandomOBB(generator);
            const NuOBB obb1 = RandomOBB(generator);
            SCOPED_TRACE(::testing::Message() << "case " << index << " vector " << useVector);
            const Real aligned = BoxesMargin(ToOBB(box0), ToOBB(box1));
            // Each pairing is skipped on its own when its margin is too near zero, so one close
            // pair doesn't drop the other two.
            if (std::fabs(aligned) > 1e-4L) {
                EXPECT_EQ(NuIntersect::AABBAABB(box0, box1), aligned > 0 ? 1 : 0);
            }
            const Real mixed = BoxesMargin(ToOBB(box0), obb1);
            if (std::fabs(mixed) > 1e-4L) {
                EXPECT_EQ(NuIntersect::AABBOBB(box0, obb1), mixed > 0 ? 1 : 0);
            }
            const Real oriented = BoxesMargin(obb0, obb1);
            if (std::fabs(oriented) > 1e-4L) {
                EXPECT_EQ(NuIntersect::OBBOBB(obb0, obb1), oriented > 0 ? 1 : 0);
            }
        }
        // Sharing a face overlaps, as do oriented boxes touching.
        const NuBbox left(NuVector(-1, 0, 0), NuVector(0, 1, 1));
        // Centres 1 apart with half sizes of 0.5 each give a margin of exactly 0. The random loop
        // leaves such cases out, so these three lines fix touching as overlap.
        const NuBbox right(NuVector(0, 0, 0), NuVector(1, 1, 1));
        EXPECT_EQ(NuIntersect::AABBAABB(left, right), 1);
        EXPECT_EQ(NuIntersect::OBBOBB(ToOBB(left), ToOBB(right)), 1);
        EXPECT_EQ(NuIntersect::AABBOBB(left, ToOBB(right)), 1);
    });
}

// Feeds random triangles to the query and judges each by the sign of its thirteen-axis margin.
TEST(NuIntersect, AABBFaceAgreesWithSeparatingAxes)
{
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 8000; ++index) {
            const NuBbox box = RandomBox(generator);
            // Large triangles often pass through the box with no vertex or
            // edge inside it.
            const float extent = index % 2 ? 12.0f : 5.0f;
            const NuVector vertices[3] = { RandomVector(generator, extent), RandomVector(generator, extent),
                                           RandomVector(generator, extent) };
            const Real margin = FaceBoxMargin(box, vertices);
            if (std::fabs(margin) < 1e-3L)
                continue;
            // Every third case passes the normal flipped and a hundred times shorter. The answer
            // must not depend on its sign or length.
            const NuVector normal = FaceNormal(vertices[0], vertices[1], vertices[2]) * (index % 3 ? 1.0f : -0.01f);
            EXPECT_EQ(NuIntersect::AABBFace(box, vertices[0], vertices[1], vertices[2], normal), margin > 0 ? 1 : 0)
                << "case " << index << " vector " << useVector;
        }
    });
}

// Covers contact with the box faces and a triangle whose plane cuts the box although its outline
// stays outside.
TEST(NuIntersect, AABBFaceEdgeCases)
{
    const NuBbox box(NuVector(0, 0, 0), NuVector(1, 1, 1));
    ForEachVariant([&](bool) {
        // In the Min.x face plane, within the face: inside.
        const NuVector a(0, 0.2f, 0.2f), b(0, 0.8f, 0.2f), c(0, 0.5f, 0.8f);
        EXPECT_EQ(NuIntersect::AABBFace(box, a, b, c, NuVector(1, 0, 0)), 1);
        // The same triangle in the Max.x face plane: outside by its outcodes.
        const NuVector shift(1, 0, 0);
        // The Min face belongs to the box here and the Max face does not, unlike AABBAABB, where a
        // shared face counts from either side.
        EXPECT_EQ(NuIntersect::AABBFace(box, a + shift, b + shift, c + shift, NuVector(1, 0, 0)), 0);
        // A large tilted triangle through the box whose vertices and edges
        // stay outside it: the box's diagonal across the plane hits it.
        const NuVector p(-20, 21, -20), q(21, -20, -20), r(0.5f, 0.5f, 40);
        // The triangle lies in the plane x + y = 1, and the box corners reach from 0 to 2 in x +
        // y, so the plane cuts the middle of the box.
        EXPECT_EQ(NuIntersect::AABBFace(box, p, q, r, FaceNormal(p, q, r)), 1);
        // Moved by (3, 3, 0), the plane becomes x + y = 7, beyond the largest corner sum of 2.
        // Moving a triangle keeps its normal, so the same one is passed again.
        EXPECT_EQ(NuIntersect::AABBFace(box, p + NuVector(3, 3, 0), q + NuVector(3, 3, 0), r + NuVector(3, 3, 0),
                                        FaceNormal(p, q, r)),
                  0);
    });
}

// Fixes the allowed parameter range of each plane query, what is written on a miss, and which
// direction the culled forms reject.
TEST(NuIntersect, PlaneCrossingsRespectRangesAndCulling)
{
    // The plane y = 0. Points on a NuPlane satisfy Normal . p + D = 0, so a ray straight down from
    // height h meets it at t = h / speed.
    const NuPlane floor(NuVector(0, 1, 0), 0.0f);
    ForEachVariant([&](bool) {
        // A marker value no hit here produces, so a later check can show that a miss left the
        // point alone.
        NuVector point(7, 7, 7);
        float dist = 0.0f;
        // Segment accepts t up to 1 + 2^-23 and down to -2^-23.
        const float endT = 1.0f + NuEpsilon;
        // Starting at height endT and moving down by 1 per unit of t, the crossing is at t = endT
        // exactly, the last value still accepted.
        EXPECT_EQ(NuIntersect::SegmentPlane(NuRay(NuVector(0, endT, 0), NuVector(0, -1, 0)), floor, point, dist), 1);
        EXPECT_EQ(dist, endT);
        EXPECT_EQ(NuIntersect::SegmentPlane(NuRay(NuVector(0, -NuEpsilon, 0), NuVector(0, -1, 0)), floor, point, dist),
                  1);
        EXPECT_EQ(dist, -NuEpsilon);
        // Beyond the range: missed, but the parameter is written.
        point = NuVector(7, 7, 7);
        EXPECT_EQ(NuIntersect::SegmentPlane(NuRay(NuVector(0, 3, 0), NuVector(0, -1, 0)), floor, point, dist), 0);
        // The distance is written before the range is checked, so callers must look at the result
        // and not at dist to learn whether there was a hit.
        EXPECT_EQ(dist, 3.0f);
        EXPECT_EQ(point, NuVector(7, 7, 7));
        EXPECT_EQ(NuIntersect::RayPlane(NuRay(NuVector(0, -3, 0), NuVector(0, -1, 0)), floor, point, dist), 0);
        EXPECT_EQ(dist, -3.0f);
        // The crossing at t = -3 that RayPlane just rejected is accepted here, because a line has
        // no start.
        EXPECT_EQ(NuIntersect::LinePlane(NuRay(NuVector(1, -3, 2), NuVector(0, -1, 0)), floor, point, dist), 1);
        EXPECT_EQ(point, NuVector(1, 0, 2));
        // Parallel: no hit.
        EXPECT_EQ(NuIntersect::LinePlane(NuRay(NuVector(0, 1, 0), NuVector(1, 0, 0)), floor, point, dist), 0);
        // Culled: only from the front side, against the normal.
        EXPECT_EQ(NuIntersect::RayPlaneCulled(NuRay(NuVector(0, -3, 0), NuVector(0, 1, 0)), floor, point, dist), 0);
        EXPECT_EQ(NuIntersect::RayPlaneCulled(NuRay(NuVector(0, 3, 0), NuVector(0, -1, 0)), floor, point, dist), 1);
        // The crossing at t = 0.5 is within the segment, so only the direction along the normal
        // rejects it.
        EXPECT_EQ(NuIntersect::SegmentPlaneCulled(NuRay(NuVector(0, -0.5f, 0), NuVector(0, 1, 0)), floor, point, dist),
                  0);
        EXPECT_EQ(NuIntersect::SegmentPlaneCulled(NuRay(NuVector(0, 0.5f, 0), NuVector(0, -1, 0)), floor, point, dist),
                  1);
        EXPECT_EQ(point, NuVector(0, 0, 0));
    });
}

// Checks box against plane, with and without a matrix, and the common point of three planes, first
// on fixed values and then on random ones.
TEST(NuIntersect, BoxPlaneAndThreePlanes)
{
    const NuBbox box(NuVector(0, 0, 0), NuVector(1, 1, 1));
    ForEachVariant([&](bool useVector) {
        // Touching one corner.
        EXPECT_EQ(NuIntersect::BoxPlane(box, NuPlane(NuVector(1, 1, 1), -3.0f)), 1);
        // The same plane with its normal reversed. The touching corner is now the lowest signed
        // distance instead of the highest, so both ends of the range must include 0.
        EXPECT_EQ(NuIntersect::BoxPlane(box, NuPlane(NuVector(-1, -1, -1), 3.0f)), 1);
        // The farthest corner gives 3 - 3.01 = -0.01, which leaves the whole box behind the plane.
        EXPECT_EQ(NuIntersect::BoxPlane(box, NuPlane(NuVector(1, 1, 1), -3.01f)), 0);
        NuMatrix moved;
        // Lifts the box to y = 5..6. The plane y = 5.5 then cuts it, while y = 0.5, which cuts the
        // box in its original place, misses; this shows the matrix is applied to the box.
        moved.SetPosition(NuVector(0, 5, 0));
        EXPECT_EQ(NuIntersect::BoxPlane(box, moved, NuPlane(NuVector(0, 1, 0), -5.5f)), 1);
        EXPECT_EQ(NuIntersect::BoxPlane(box, moved, NuPlane(NuVector(0, 1, 0), -0.5f)), 0);
        // Two planes of the same normal: no point, nothing written.
        NuVector point(7, 7, 7);
        EXPECT_EQ(NuIntersect::Planes(NuPlane(NuVector(0, 1, 0), 1.0f), NuPlane(NuVector(0, 1, 0), 2.0f),
                                      NuPlane(NuVector(1, 0, 0), 0.0f), point),
                  0);
        EXPECT_EQ(point, NuVector(7, 7, 7));

        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 3000; ++index) {
            const NuBbox randomBox = RandomBox(generator);
            // The normal is not unit length, so the sums below are scaled distances. Their signs,
            // which decide the answer, are not affected.
            const NuPlane plane(RandomVector(generator, 1.0f), RandomFloat(generator, -4.0f, 4.0f));
            // Box against plane: the corners' signed distances straddle 0.
            Real lowest = kInfinity, highest = -kInfinity;
            // Each bit of corner picks Max or Min on one axis: 5 is binary 101, so Max.x, Min.y,
            // Max.z.
            for (int corner = 0; corner < 8; ++corner) {
                const Point p = { corner & 1 ? randomBox.Max.x : randomBox.Min.x,
                                  corner & 2 ? randomBox.Max.y : randomBox.Min.y,
                                  corner & 4 ? randomBox.Max.z : randomBox.Min.z };
                const Real s = Dot(ToPoint(plane.Normal), p) + plane.D;
                lowest = std::min(lowest, s);
                highest = std::max(highest, s);
            }
            // With either extreme close to 0 the plane just grazes a corner, and rounding could
            // decide the result.
            if (std::fabs(lowest) > 1e-4L && std::fabs(highest) > 1e-4L) {
                const int expected = lowest <= 0 && highest >= 0 ? 1 : 0;
                EXPECT_EQ(NuIntersect::BoxPlane(randomBox, plane), expected) << index << " vector " << useVector;
                // A default NuMatrix must leave the box where it is, so both forms share one
                // expected value.
                EXPECT_EQ(NuIntersect::BoxPlane(randomBox, NuMatrix(), plane), expected)
                    << index << " vector " << useVector;
            }
            // Three random planes meet at a point on all three.
            const NuPlane others[2] = { NuPlane(RandomVector(generator, 1.0f), RandomFloat(generator, -4.0f, 4.0f)),
                                        NuPlane(RandomVector(generator, 1.0f), RandomFloat(generator, -4.0f, 4.0f)) };
            // The volume spanned by the three normals. Near 0 the planes are almost parallel to a
            // common line, and the small divisor would magnify rounding beyond the tolerance
            // below.
            const Real det = Dot(ToPoint(plane.Normal), Cross(ToPoint(others[0].Normal), ToPoint(others[1].Normal)));
            if (std::fabs(det) < 0.05L)
                continue;
            ASSERT_EQ(NuIntersect::Planes(plane, others[0], others[1], point), 1);
            for (const NuPlane& p : { plane, others[0], others[1] })
                EXPECT_NEAR(static_cast<double>(Dot(ToPoint(p.Normal), ToPoint(point)) + p.D), 0.0, 2e-3) << index;
        }
    });
}

// Crossings the slab walk keeps by its order: equal parameters on two or
// three axes (through an edge or a corner), zeros of both signs, a start on
// a face, NaN and infinite parts, parallel axes inside and outside.
TEST(NuIntersect, BoxPointKernelsKeepTheWalksCrossingOnTies)
{
    const NuBbox box(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first ray enters at t = 0.5 and leaves at t = 1 on all three axes at once, so only the
    // order of comparison decides which axis supplies the point and normal.
    const NuRay rays[] = {
        NuRay(NuVector(-3.0f, -3.0f, -3.0f), NuVector(4.0f, 4.0f, 4.0f)),
        NuRay(NuVector(3.0f, 3.0f, 0.0f), NuVector(-4.0f, -4.0f, 0.0f)),
        NuRay(NuVector(-3.0f, 0.0f, 3.0f), NuVector(4.0f, 0.5f, -4.0f)),
        NuRay(NuVector(-1.0f, 0.0f, 0.0f), NuVector(2.0f, 0.0f, 0.0f)),
        NuRay(NuVector(1.0f, 1.0f, 1.0f), NuVector(-1.0f, -1.0f, -1.0f)),
        NuRay(NuVector(-0.0f, 0.0f, -1.0f), NuVector(0.0f, -0.0f, 2.0f)),
        NuRay(NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, nan, 1.0f)),
        NuRay(NuVector(-3.0f, 0.0f, 0.0f), NuVector(inf, 1.0f, 0.0f)),
        NuRay(NuVector(nan, 0.0f, 0.0f), NuVector(1.0f, 1.0f, 1.0f)),
        NuRay(NuVector(0.0f, 5.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f)),
        NuRay(NuVector(-1e30f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f)),
        NuRay(NuVector(0.5f, 0.5f, 0.5f), NuVector(-1.5f, -1.5f, 0.0f)),
    };
    // Turned inside out on x: slabs that no outside start recedes from.
    NuBbox inverted = box;
    // Now Min.x is 1 and Max.x is -1, so the start at x = 0 below is under Min and over Max at the
    // same time.
    std::swap(inverted.Min.x, inverted.Max.x);
    const NuRay awayFromInverted[] = {
        NuRay(NuVector(2.0f, 0.0f, 0.0f), NuVector(1.0f, 0.1f, 0.0f)),
        NuRay(NuVector(-2.0f, 0.0f, 0.0f), NuVector(-1.0f, 0.0f, 0.1f)),
        NuRay(NuVector(0.0f, 0.0f, 0.0f), NuVector(3.0f, 0.2f, 0.1f)),
    };
    const NuBoxQueryKernels& reference = NuBoxQueryKernelsReference;
    const NuBoxQueryKernels& vector = NuBoxQueryKernelsVector;
    using PointsKernel = int (*)(const NuRay&, const NuBbox&, NuVector&, NuVector*, NuVector*, NuVector*);
    for (const NuRay& ray : awayFromInverted)
        for (PointsKernel referenceKernel : { reference.RayBoxPoints, reference.SegmentBoxPoints }) {
            NuVector in;
            // An inside-out box has no geometric answer, so the reference result is taken as the
            // expected one and only the return code is compared.
            const int expected = referenceKernel(ray, inverted, in, nullptr, nullptr, nullptr);
            const PointsKernel vectorKernel =
                referenceKernel == reference.RayBoxPoints ? vector.RayBoxPoints : vector.SegmentBoxPoints;
            EXPECT_EQ(vectorKernel(ray, inverted, in, nullptr, nullptr, nullptr), expected);
        }
    // LineBoxPoints has no entry here: on one kind of tie its variants differ, as the midway ray
    // of the LineBox test shows.
    const std::pair<PointsKernel, PointsKernel> kernels[] = {
        { reference.RayBoxPoints, vector.RayBoxPoints },
        { reference.SegmentBoxPoints, vector.SegmentBoxPoints },
    };
    int hits = 0;
    for (size_t index = 0; index < std::size(rays); ++index) {
        for (const auto& [referenceKernel, vectorKernel] : kernels) {
            NuVector outputs[2][4];
            const int expected =
                referenceKernel(rays[index], box, outputs[0][0], &outputs[0][1], &outputs[0][2], &outputs[0][3]);
            ASSERT_EQ(vectorKernel(rays[index], box, outputs[1][0], &outputs[1][1], &outputs[1][2], &outputs[1][3]),
                      expected)
                << index;
            hits += expected != 0 ? 1 : 0;
            // Outputs are compared only after a hit. Comparing bits matters because equality would
            // let 0 pass for -0 and would reject a NaN against itself.
            for (int output = 0; output < 4 && expected; ++output)
                EXPECT_TRUE(SameBits(outputs[0][output], outputs[1][output])) << index << " output " << output;
        }
    }
    // Twelve rays through two kernels make 24 runs. Requiring hits in half of them keeps the test
    // from passing with the output comparison hardly ever reached.
    EXPECT_GE(hits, 12);
}

// Every entry of the box and plane tables gives bit for bit the same
// results and outputs in both variants on random inputs.
TEST(NuIntersect, VectorBoxAndPlaneKernelsMatchReference)
{
    const NuBoxQueryKernels& reference = NuBoxQueryKernelsReference;
    const NuBoxQueryKernels& vector = NuBoxQueryKernelsVector;
    const NuPlaneQueryKernels& referencePlanes = NuPlaneQueryKernelsReference;
    const NuPlaneQueryKernels& vectorPlanes = NuPlaneQueryKernelsVector;
    std::mt19937 generator = MakeGenerator(7u);
    // Nothing is skipped for being near a boundary, unlike in the oracle tests: both variants must
    // round the same way, so they must agree there too.
    for (int index = 0; index < 20000; ++index) {
        const NuBbox box = RandomBox(generator);
        NuRay ray = RandomRay(generator);
        // Clears one direction part in a quarter of the cases, so parallel slabs are covered in
        // every box kernel.
        if (index % 4 == 1)
            ray.Direction[index % 3] = 0.0f;
        ASSERT_EQ(reference.RayBox(ray, box), vector.RayBox(ray, box)) << index;
        ASSERT_EQ(reference.SegmentBox(ray, box), vector.SegmentBox(ray, box)) << index;
        ASSERT_EQ(reference.LineBox(ray, box), vector.LineBox(ray, box)) << index;
        using PointsKernel = int (*)(const NuRay&, const NuBbox&, NuVector&, NuVector*, NuVector*, NuVector*);
        const std::pair<PointsKernel, PointsKernel> pointKernels[] = {
            { reference.RayBoxPoints, vector.RayBoxPoints },
            { reference.SegmentBoxPoints, vector.SegmentBoxPoints },
            { reference.LineBoxPoints, vector.LineBoxPoints },
        };
        for (const auto& [referenceKernel, vectorKernel] : pointKernels) {
            NuVector outputs[2][4];
            const int referenceResult =
                referenceKernel(ray, box, outputs[0][0], &outputs[0][1], &outputs[0][2], &outputs[0][3]);
            const int vectorResult =
                vectorKernel(ray, box, outputs[1][0], &outputs[1][1], &outputs[1][2], &outputs[1][3]);
            ASSERT_EQ(referenceResult, vectorResult) << index;
            // Compared on misses as well, so a variant that writes an output the other leaves
            // alone is caught.
            for (int output = 0; output < 4; ++output)
                ASSERT_TRUE(SameBits(outputs[0][output], outputs[1][output])) << index << " output " << output;
        }
        const NuBbox other = RandomBox(generator);
        const NuOBB obb0 = RandomOBB(generator), obb1 = RandomOBB(generator);
        ASSERT_EQ(reference.AABBAABB(box, other), vector.AABBAABB(box, other)) << index;
        ASSERT_EQ(reference.AABBOBB(box, obb1), vector.AABBOBB(box, obb1)) << index;
        ASSERT_EQ(reference.OBBOBB(obb0, obb1), vector.OBBOBB(obb0, obb1)) << index;
        const NuVector p0 = RandomVector(generator, 6.0f), p1 = RandomVector(generator, 6.0f),
                       p2 = RandomVector(generator, 6.0f);
        ASSERT_EQ(reference.AABBFace(box, p0, p1, p2, FaceNormal(p0, p1, p2)),
                  vector.AABBFace(box, p0, p1, p2, FaceNormal(p0, p1, p2)))
            << index;

        const NuPlane plane(RandomVector(generator, 1.0f), RandomFloat(generator, -4.0f, 4.0f));
        using PlaneKernel = int (*)(const NuRay&, const NuPlane&, NuVector&, float&);
        const std::pair<PlaneKernel, PlaneKernel> planeKernels[] = {
            { referencePlanes.RayPlane, vectorPlanes.RayPlane },
            { referencePlanes.RayPlaneCulled, vectorPlanes.RayPlaneCulled },
            { referencePlanes.SegmentPlane, vectorPlanes.SegmentPlane },
            { referencePlanes.SegmentPlaneCulled, vectorPlanes.SegmentPlaneCulled },
            { referencePlanes.LinePlane, vectorPlanes.LinePlane },
        };
        for (const auto& [referenceKernel, vectorKernel] : planeKernels) {
            NuVector points[2];
            // Both start at the same value, so a kernel that returns without writing still
            // compares equal to its partner.
            float dists[2] = { 0.0f, 0.0f };
            ASSERT_EQ(referenceKernel(ray, plane, points[0], dists[0]), vectorKernel(ray, plane, points[1], dists[1]))
                << index;
            ASSERT_TRUE(SameBits(points[0], points[1])) << index;
            ASSERT_TRUE(SameBits(dists[0], dists[1])) << index;
        }
        NuMatrix matrix;
        MatrixFromAxisAngle(matrix, RandomVector(generator, 1.0f), RandomFloat(generator, -3.0f, 3.0f));
        matrix.SetPosition(RandomVector(generator, 3.0f));
        // The same box and plane go through the plain and the transformed form, each compared only
        // with its own counterpart.
        ASSERT_EQ(referencePlanes.BoxPlane(box, plane), vectorPlanes.BoxPlane(box, plane)) << index;
        ASSERT_EQ(referencePlanes.TransformedBoxPlane(box, matrix, plane),
                  vectorPlanes.TransformedBoxPlane(box, matrix, plane))
            << index;
        const NuPlane second(RandomVector(generator, 1.0f), 1.0f), third(RandomVector(generator, 1.0f), -2.0f);
        NuVector points[2];
        ASSERT_EQ(referencePlanes.Planes(plane, second, third, points[0]),
                  vectorPlanes.Planes(plane, second, third, points[1]))
            << index;
        // Also compared when Planes finds no point, so both variants must treat the output alike
        // in that case.
        ASSERT_TRUE(SameBits(points[0], points[1])) << index;
    }
}

// Compares the addresses of the current tables, which shows that the selection swaps whole tables
// and that the five kinds move together.
TEST(NuIntersect, SelectionSwitchesEveryTable)
{
    NuSelectIntersectionKernels(1);
    EXPECT_EQ(&NuBoxQueryKernelsCurrent(), &NuBoxQueryKernelsReference);
    EXPECT_EQ(&NuPlaneQueryKernelsCurrent(), &NuPlaneQueryKernelsReference);
    EXPECT_EQ(&NuFaceQueryKernelsCurrent(), &NuFaceQueryKernelsReference);
    EXPECT_EQ(&NuFrustumQueryKernelsCurrent(), &NuFrustumQueryKernelsReference);
    EXPECT_EQ(&NuSphereQueryKernelsCurrent(), &NuSphereQueryKernelsReference);
    // Value 1 selects the reference tables, and each of these selects the same vector tables.
    for (int backend : { 2, 3, 4, 5, 6 }) {
        NuSelectIntersectionKernels(backend);
        EXPECT_EQ(&NuBoxQueryKernelsCurrent(), &NuBoxQueryKernelsVector);
        EXPECT_EQ(&NuPlaneQueryKernelsCurrent(), &NuPlaneQueryKernelsVector);
        EXPECT_EQ(&NuFaceQueryKernelsCurrent(), &NuFaceQueryKernelsVector);
        EXPECT_EQ(&NuFrustumQueryKernelsCurrent(), &NuFrustumQueryKernelsVector);
        EXPECT_EQ(&NuSphereQueryKernelsCurrent(), &NuSphereQueryKernelsVector);
    }
    // The back end's own selection reaches these tables too.
    ASSERT_EQ(NuSetSIMDOverride(1), 1);
    EXPECT_EQ(&NuBoxQueryKernelsCurrent(), &NuBoxQueryKernelsReference);
    EXPECT_EQ(&NuFaceQueryKernelsCurrent(), &NuFaceQueryKernelsReference);
    // Checks the way back to the vector tables as well, so the override is seen to work in both
    // directions.
    ASSERT_EQ(NuSetSIMDOverride(2), 1);
    EXPECT_EQ(&NuBoxQueryKernelsCurrent(), &NuBoxQueryKernelsVector);
    EXPECT_EQ(&NuSphereQueryKernelsCurrent(), &NuSphereQueryKernelsVector);
    // The selection outlives the test, so a forced 1 or 2 must not be left behind for the tests
    // that follow.
    NuSetSIMDOverride(0);
}

// The hit-only exports run the vector tests in the caller: under either
// selection they answer what the reference table answers, also when a
// coordinate next to the one loaded (Min.x after Max, Direction.x after
// Origin) is not finite.
TEST(NuIntersect, InlineBoxTestsAnswerAsTheReference)
{
    // Fetched as a fixed table and not through the current selection, so the expected side stays
    // the same while the loop switches back ends.
    const NuBoxQueryKernels& reference = NuBoxQueryKernelsReference;
    // Values on which float comparisons or minimum and maximum steps can differ in operand order:
    // NaN, both infinities, both zeros and a subnormal number.
    const float awkward[] = { NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e-40f };
    std::mt19937 generator = MakeGenerator(31u);
    for (int backend : { 1, 2 }) {
        NuSelectIntersectionKernels(backend);
        for (int index = 0; index < 20000; ++index) {
            NuBbox box = RandomBox(generator);
            const NuBbox other = RandomBox(generator);
            NuRay ray = RandomRay(generator);
            if (index % 5 == 1)
                ray.Direction[index % 3] = 0.0f;
            // Index 9 changes box.Min and index 2 ray.Direction. The next step changes box.Max or
            // ray.Origin, and at index 58 both apply, so a case can hold two odd values.
            if (index % 7 == 2)
                (index % 2 ? box.Min : ray.Direction)[generator() % 3] = awkward[generator() % std::size(awkward)];
            if (index % 11 == 3)
                (index % 2 ? box.Max : ray.Origin)[generator() % 3] = awkward[generator() % std::size(awkward)];
            // SlabOracle can't serve here, since NaN and infinite parts have no agreed geometric
            // answer. Agreement with the reference is the whole requirement.
            ASSERT_EQ(NuIntersect::RayBox(ray, box), reference.RayBox(ray, box)) << backend << " " << index;
            ASSERT_EQ(NuIntersect::SegmentBox(ray, box), reference.SegmentBox(ray, box)) << backend << " " << index;
            ASSERT_EQ(NuIntersect::LineBox(ray, box), reference.LineBox(ray, box)) << backend << " " << index;
            ASSERT_EQ(NuIntersect::AABBAABB(box, other), reference.AABBAABB(box, other)) << backend << " " << index;
            // Only box can hold an odd value, so swapping the arguments puts it on both sides of
            // the comparisons.
            ASSERT_EQ(NuIntersect::AABBAABB(other, box), reference.AABBAABB(other, box)) << backend << " " << index;
            // With points: the inline path writes what the reference writes.
            NuVector outputs[2][4];
            ASSERT_EQ(NuIntersect::RayBox(ray, box, outputs[0][0], &outputs[0][1], &outputs[0][2], &outputs[0][3]),
                      reference.RayBoxPoints(ray, box, outputs[1][0], &outputs[1][1], &outputs[1][2], &outputs[1][3]))
                << backend << " " << index;
            for (int output = 0; output < 4; ++output)
                ASSERT_TRUE(SameBits(outputs[0][output], outputs[1][output])) << backend << " " << index;
            // The arrays still hold the RayBox outputs, which were just shown to be equal, so an
            // output that neither side writes still compares equal.
            ASSERT_EQ(
                NuIntersect::SegmentBox(ray, box, outputs[0][0], &outputs[0][1], &outputs[0][2], &outputs[0][3]),
                reference.SegmentBoxPoints(ray, box, outputs[1][0], &outputs[1][1], &outputs[1][2], &outputs[1][3]))
                << backend << " " << index;
            for (int output = 0; output < 4; ++output)
                ASSERT_TRUE(SameBits(outputs[0][output], outputs[1][output])) << backend << " " << index;
        }
    }
    // Ends the forced back end from the loop, so later tests don't run under its last value, 2.
    NuSetSIMDOverride(0);
}
