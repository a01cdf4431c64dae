/*
 * Checks intersection queries on triangles, frustums, boxes and spheres against expected answers
 * recomputed in long double from the same float inputs. Random tests compute a margin to the
 * nearest decision boundary and leave out cases too close to it, where float rounding may rightly
 * tip the result; fixed cases then cover touching, tangent and degenerate inputs. Bodies passed to
 * ForEachVariant create their generator inside, so each run of the body sees the same shapes. The
 * last test calls the reference and vector kernel tables directly and compares their results with
 * each other.
 */
#include "NuIntersect.h"

#include "NuBbox.h"
#include "NuFrustum.h"
#include "NuIntersectKernels.h"
#include "NuIntersectTestSupport.h"
#include "NuMatrix.h"
#include "NuRay.h"
#include "NuSphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace NuIntersectTesting;

namespace {

// Serves as the start value of running minimums and as the contact time of spheres that never
// meet.
constexpr Real kInfinity = std::numeric_limits<Real>::infinity();

// Not normalised: its length is twice the triangle's area, and swapping b and c flips its sign.
// Degenerate triangles give a zero vector.
NuVector FaceNormal(const NuVector& a, const NuVector& b, const NuVector& c) { return NuVector::Cross(b - a, c - a); }

struct Triangle
{
    NuVector v[3];
    NuVector Normal() const { return FaceNormal(v[0], v[1], v[2]); }
};

// The vertices come from a braced list, so they are drawn in the order v[0], v[1], v[2].
Triangle RandomTriangle(std::mt19937& generator, float extent)
{
    return { { RandomVector(generator, extent), RandomVector(generator, extent), RandomVector(generator, extent) } };
}

// Barycentric coordinates of p in the plane of the triangle, long double.
void Barycentric(const Point& p, const Triangle& triangle, Real (&weights)[3])
{
    // Vertices are widened before subtracting, so the edges carry no float rounding.
    const Point a = ToPoint(triangle.v[0]), b = ToPoint(triangle.v[1]), c = ToPoint(triangle.v[2]);
    const Point n = Cross(b - a, c - a);
    // This is the squared length of the normal, not the area itself. It is zero for a flat
    // triangle, so callers must pass one with real area.
    const Real area = Dot(n, n);
    // Each weight is the signed area of the triangle formed by p and the opposite edge, over the
    // whole area. For (0, 0, 0), (2, 0, 0), (0, 2, 0) and p = (0.5, 0.5, 0), n = (0, 0, 4), and
    // the weights are 8/16, 4/16 and the remaining 0.25.
    weights[0] = Dot(Cross(b - p, c - p), n) / area;
    weights[1] = Dot(Cross(c - p, a - p), n) / area;
    // Taken as the remainder, so the three weights sum to 1 by construction.
    weights[2] = 1 - weights[0] - weights[1];
}

// Where a ray, segment or line meets the triangle's plane, with the
// smallest barycentric weight there (negative outside).
struct Crossing
{
    // False when the direction is nearly parallel to the plane; t and minimumWeight are then
    // placeholders and must not be read as results.
    bool valid;
    Real t;
    Real minimumWeight;
};

Crossing CrossTriangle(const NuRay& ray, const Triangle& triangle)
{
    const Point a = ToPoint(triangle.v[0]);
    const Point n = Cross(ToPoint(triangle.v[1]) - a, ToPoint(triangle.v[2]) - a);
    const Point o = ToPoint(ray.Origin), d = ToPoint(ray.Direction);
    const Real den = Dot(n, d);
    // Dividing out both lengths makes this a test on the angle alone: a direction whose sine to
    // the plane is under 0.001 is rejected, whatever the size of the triangle or ray.
    if (std::fabs(den) < 1e-3L * std::sqrt(Dot(n, n) * Dot(d, d)))
        return { false, 0, 0 };
    // Solves n . (o + t * d) = n . a. From (5, 5, 3) along (0, 0, -1) to the plane z = 0 this
    // gives -3 / -1 = 3.
    const Real t = Dot(n, a - o) / den;
    Real weights[3];
    Barycentric(o + d * t, triangle, weights);
    // As the weights sum to 1, the point is inside exactly when the smallest is positive, and the
    // size of that weight tells how near an edge it is.
    return { true, t, std::min({ weights[0], weights[1], weights[2] }) };
}

// Built from constants without drawing random numbers, so the frustum tests share the same planes
// and their random sequences stay untouched.
NuFrustum TestFrustum()
{
    return NuFrustum(NuVector(0.5f, -0.25f, 1.0f), NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(0, 0, 1), 0.8f, 0.6f,
                     1.0f, 20.0f);
}

// The index must be 0 to 5; it is not checked. The pointer refers into the frustum passed in, so
// that object has to outlive its use.
const NuPlane* FrustumPlanes(const NuFrustum& frustum, int index)
{
    const NuPlane* planes[6] = { &frustum.NearPlane,  &frustum.FarPlane, &frustum.LeftPlane,
                                 &frustum.RightPlane, &frustum.TopPlane, &frustum.BottomPlane };
    return planes[index];
}

// Positive means outside when applied to the frustum's planes, as the tests below read it. The
// result is a true distance only for a unit normal.
Real SignedDistance(const NuPlane& plane, const Point& p) { return Dot(ToPoint(plane.Normal), p) + plane.D; }

NuMatrix RandomTransform(std::mt19937& generator, float extent)
{
    NuMatrix matrix;
    MatrixFromAxisAngle(matrix, RandomVector(generator, 1.0f), RandomFloat(generator, -3.0f, 3.0f));
    // The position is set after the rotation is built, so whatever the rotation call leaves there
    // is replaced.
    matrix.SetPosition(RandomVector(generator, extent));
    return matrix;
}

NuBbox RandomBox(std::mt19937& generator, float extent)
{
    const NuVector center = RandomVector(generator, extent);
    // Half sizes of at least 0.1 keep Min below Max on each axis, so no box is flat or inverted.
    const NuVector half(RandomFloat(generator, 0.1f, 2.0f), RandomFloat(generator, 0.1f, 2.0f),
                        RandomFloat(generator, 0.1f, 2.0f));
    return NuBbox(center - half, center + half);
}

} // namespace

TEST(NuIntersectFace, PointInFaceAgreesWithBarycentricWeights)
{
    ForEachVariant([&](bool useVector) {
        // Created anew in each run of the body, so a case index names the same triangle for both
        // variants.
        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 5000; ++index) {
            const Triangle triangle = RandomTriangle(generator, 5.0f);
            // The ranges reach past 0 and 1 on both sides, which gives points inside the triangle
            // as well as beyond each of its edges.
            const float w1 = RandomFloat(generator, -0.5f, 1.2f), w2 = RandomFloat(generator, -0.5f, 1.2f);
            const NuVector point =
                triangle.v[0] + (triangle.v[1] - triangle.v[0]) * w1 + (triangle.v[2] - triangle.v[0]) * w2;
            Real weights[3];
            // The weights are computed again from the rounded float point, since w1 and w2
            // describe where it was meant to be and not where it ended up.
            Barycentric(ToPoint(point), triangle, weights);
            const Real smallest = std::min({ weights[0], weights[1], weights[2] });
            // Within this band of an edge, float rounding may decide either way, so neither answer
            // would be an error.
            if (std::fabs(smallest) < 1e-3L)
                continue;
            // Alternating the factor between 1 and -3 checks that the result depends on neither
            // the length nor the sign of the normal.
            const NuVector normal = triangle.Normal() * (index % 2 ? 1.0f : -3.0f);
            int i1 = -1, i2 = -1;
            EXPECT_EQ(NuIntersect::PointInFace(point, triangle.v[0], triangle.v[1], triangle.v[2], normal, i1, i2),
                      smallest > 0 ? 1 : 0)
                << "case " << index << " vector " << useVector;
        }
    });
}

TEST(NuIntersectFace, PointInFaceEdgesAxesAndPrisms)
{
    // A right triangle in the plane z = 0, so projecting along up keeps x and y unchanged.
    const NuVector a(0, 0, 0), b(2, 0, 0), c(0, 2, 0), up(0, 0, 1);
    ForEachVariant([&](bool) {
        int i1 = -1, i2 = -1;
        // On an edge or a vertex: inside, for either winding.
        for (const NuVector& point : { NuVector(1, 0, 0), NuVector(1, 1, 0), NuVector(0, 0.5f, 0), a }) {
            // Passing b and c in both orders while up stays the same gives the face each winding
            // against one normal.
            EXPECT_EQ(NuIntersect::PointInFace(point, a, b, c, up, i1, i2), 1);
            EXPECT_EQ(NuIntersect::PointInFace(point, a, c, b, up, i1, i2), 1);
        }
        // On the extension of an edge, outside the face.
        EXPECT_EQ(NuIntersect::PointInFace(NuVector(3, 0, 0), a, b, c, up, i1, i2), 0);
        EXPECT_EQ(NuIntersect::PointInFace(NuVector(3, 0, 0), a, c, b, up, i1, i2), 0);
        // The outputs name the two axes kept after projection. With up = (0, 0, 1) the z axis is
        // dropped, leaving 0 and 1, and they are written although the point is outside.
        EXPECT_EQ(i1, 0);
        EXPECT_EQ(i2, 1);
        // |x| = |z| > |y| drops x.
        NuIntersect::PointInFace(a, a, b, c, NuVector(-2, 1, 2), i1, i2);
        // The tie between x and z goes to the lower axis, so y and z remain. Callers pass these
        // indices on to GetPointCoefficients, so the tie rule matters for matching results.
        EXPECT_EQ(i1, 1);
        EXPECT_EQ(i2, 2);
        NuIntersect::PointInFace(a, a, b, c, NuVector(1, -2, 2), i1, i2);
        // Here y and z tie as the largest, y is dropped, and x and z remain.
        EXPECT_EQ(i1, 0);
        EXPECT_EQ(i2, 2);
    });
    // Off the plane the reference kernel tests the prism along the dropped
    // axis (z here), the vector kernel the prism along the normal.
    const NuVector p(0, 0, 0), q(4, 0, -2), r(0, 4, 0);
    const NuVector normal = FaceNormal(p, q, r); // (8, 0, 16)
    // (1, 1, -0.5) lies on the plane, as 8 * 1 + 16 * -0.5 = 0. Moving it by half the normal
    // backwards gives (-3, 1, -8.5).
    const NuVector offPlane = NuVector(1, 1, -0.5f) + normal * -0.5f;
    int i1 = 0, i2 = 0;
    // Dropping z leaves (-3, 1), which is left of the projected triangle (0, 0), (4, 0), (0, 4),
    // so the reference answer is 0. Along the normal the same point falls back to (1, 1, -0.5),
    // inside, so the vector answer is 1.
    EXPECT_EQ(NuFaceQueryKernelsReference.PointInFace(offPlane, p, q, r, normal, i1, i2), 0);
    EXPECT_EQ(NuFaceQueryKernelsVector.PointInFace(offPlane, p, q, r, normal, i1, i2), 1);
    // Moving straight along z leaves the projected point at (1, 1), so the reference kernel still
    // reports it inside.
    EXPECT_EQ(
        NuFaceQueryKernelsReference.PointInFace(NuVector(1, 1, -0.5f) + NuVector(0, 0, 9), p, q, r, normal, i1, i2), 1);
}

TEST(NuIntersectFace, PointCoefficientsRebuildThePointAndStayFinite)
{
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 3000; ++index) {
            Triangle triangle = RandomTriangle(generator, 5.0f);
            // Cycles through one regular and three degenerate shapes, so each makes up a quarter
            // of the cases.
            const int degenerate = index % 4;
            // Whole coordinates keep the degenerate triangles exactly flat.
            if (degenerate != 0)
                for (NuVector& vertex : triangle.v)
                    vertex = NuVector(std::round(vertex.x), std::round(vertex.y), std::round(vertex.z));
            // The third vertex is twice as far along the first edge. With whole coordinates this
            // small the arithmetic is exact and the triangle has no area at all.
            if (degenerate == 1) // collinear
                triangle.v[2] = triangle.v[0] + (triangle.v[1] - triangle.v[0]) * 2.0f;
            if (degenerate == 2) // two vertices in one place
                triangle.v[1] = triangle.v[0];
            if (degenerate == 3) // a single point
                triangle.v[1] = triangle.v[2] = triangle.v[0];
            // The offset is random in three dimensions, so the point usually lies off the
            // triangle's plane.
            const NuVector point = triangle.v[0] + RandomVector(generator, 2.0f);
            int i1 = 0, i2 = 0;
            // Called just for the two axis indices, which GetPointCoefficients takes as input;
            // whether the point is inside does not matter here. For the flat triangles the normal
            // passed is a zero vector.
            NuIntersect::PointInFace(point, triangle.v[0], triangle.v[1], triangle.v[2], triangle.Normal(), i1, i2);
            // Starting from NAN makes an output that was never written fail the finite check.
            float c0 = NAN, c1 = NAN, c2 = NAN;
            NuIntersect::GetPointCoefficients(point, triangle.v[0], triangle.v[1], triangle.v[2], i1, i2, c0, c1, c2);
            SCOPED_TRACE(::testing::Message() << "case " << index << " vector " << useVector);
            ASSERT_TRUE(std::isfinite(c0) && std::isfinite(c1) && std::isfinite(c2));
            // The sum must be 1 for flat triangles as well, so the result can still be used for
            // interpolation.
            EXPECT_NEAR(c0 + c1 + c2, 1.0f, 1e-5);
            if (degenerate == 0) {
                const NuVector rebuilt = triangle.v[0] * c0 + triangle.v[1] * c1 + triangle.v[2] * c2;
                // The coefficients grow large when the projected triangle is thin, and the
                // rounding of the rebuilt point grows with them.
                const Real tolerance = 1e-3L * (1 + std::fabs(c0) + std::fabs(c1) + std::fabs(c2));
                // Only the two projected axes are compared: the point may be off the plane, so its
                // third coordinate can't be rebuilt from the vertices.
                EXPECT_NEAR(rebuilt[i1], point[i1], tolerance);
                EXPECT_NEAR(rebuilt[i2], point[i2], tolerance);
            } else {
                // Flat in the projection: the point on the triangle nearest
                // to the given one, with coefficients in [0, 1].
                for (float coefficient : { c0, c1, c2 }) {
                    // Clamping to the triangle is promised for the flat shapes alone; in the
                    // regular case a point outside the triangle has a negative coefficient.
                    EXPECT_GE(coefficient, 0.0f);
                    EXPECT_LE(coefficient, 1.0f);
                }
            }
        }
        const NuVector a(1, 2, 3), b(4, 2, 3), c(1, 6, 3);
        float c0, c1, c2;
        NuIntersect::GetPointCoefficients(a, a, b, c, 0, 1, c0, c1, c2);
        // Exact equality is asked for at the vertices, so a point on one takes that vertex's data
        // without any blend from the others.
        EXPECT_EQ(c0, 1.0f);
        EXPECT_EQ(c1, 0.0f);
        EXPECT_EQ(c2, 0.0f);
        NuIntersect::GetPointCoefficients(b, a, b, c, 0, 1, c0, c1, c2);
        EXPECT_EQ(c1, 1.0f);
        EXPECT_EQ(c2, 0.0f);
        NuIntersect::GetPointCoefficients(c, a, b, c, 0, 1, c0, c1, c2);
        EXPECT_EQ(c1, 0.0f);
        EXPECT_EQ(c2, 1.0f);
        // Collinear: the point halfway along the longest edge.
        NuIntersect::GetPointCoefficients(NuVector(2, 5, 3), a, NuVector(2, 2, 3), NuVector(3, 2, 3), 0, 1, c0, c1, c2);
        // The vertices lie at x = 1, 2 and 3, so the longest edge joins the first and third. The
        // point's foot is at x = 2, on top of the middle vertex, yet the weight is shared by the
        // ends of the long edge.
        EXPECT_FLOAT_EQ(c0, 0.5f);
        EXPECT_FLOAT_EQ(c1, 0.0f);
        EXPECT_FLOAT_EQ(c2, 0.5f);
    });
}

TEST(NuIntersectFace, LineRaySegmentAgainstFaceAgreeWithThePlaneCrossing)
{
    // A line accepts any t, a ray needs t > 0 and a segment needs 0 < t < 1; the culled kinds also
    // depend on which side the ray comes from.
    enum Kind { Line, Ray, RayCulled, Segment, SegmentCulled };
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 5000; ++index) {
            const Triangle triangle = RandomTriangle(generator, 4.0f);
            const NuRay ray(RandomVector(generator, 6.0f), RandomVector(generator, 6.0f));
            const Crossing crossing = CrossTriangle(ray, triangle);
            const Real length = std::sqrt(Dot(ToPoint(ray.Direction), ToPoint(ray.Direction)));
            // Skips crossings near an edge of the triangle or near either end of the segment.
            // Multiplying by length turns the parameter margin into a distance, so long and short
            // directions are treated alike.
            if (!crossing.valid || std::fabs(crossing.minimumWeight) < 1e-3L ||
                std::fabs(crossing.t) * length < 1e-3L || std::fabs(crossing.t - 1) * length < 1e-3L)
                continue;
            // A negative factor swaps front and back for even indices. The plain queries must not
            // notice it, while the culled ones must change their answer.
            const NuVector normal = triangle.Normal() * (index % 2 ? 1.0f : -2.0f);
            // Culled queries pass only rays travelling against the normal.
            const bool front = Dot(ToPoint(normal), ToPoint(ray.Direction)) < 0;
            for (Kind kind : { Line, Ray, RayCulled, Segment, SegmentCulled }) {
                // Conditions are added kind by kind, so the kinds differ only by the rules that
                // apply to them.
                bool expected = crossing.minimumWeight > 0;
                if (kind != Line)
                    expected = expected && crossing.t > 0;
                if (kind == Segment || kind == SegmentCulled)
                    expected = expected && crossing.t < 1;
                if (kind == RayCulled || kind == SegmentCulled)
                    expected = expected && front;
                NuVector hit;
                float dist = 0.0f;
                int i1 = 0, i2 = 0;
                const NuVector& p0 = triangle.v[0];
                const NuVector& p1 = triangle.v[1];
                const NuVector& p2 = triangle.v[2];
                int result = 0;
                switch (kind) {
                case Line:
                    result = NuIntersect::LineFace(ray, p0, p1, p2, normal, hit, dist);
                    break;
                case Ray:
                    result = NuIntersect::RayFace(ray, p0, p1, p2, normal, hit, dist, i1, i2);
                    break;
                case RayCulled:
                    result = NuIntersect::RayFaceCulled(ray, p0, p1, p2, normal, hit, dist, i1, i2);
                    break;
                case Segment:
                    result = NuIntersect::SegmentFace(ray, p0, p1, p2, normal, hit, dist);
                    break;
                case SegmentCulled:
                    result = NuIntersect::SegmentFaceCulled(ray, p0, p1, p2, normal, hit, dist, i1, i2);
                    break;
                }
                SCOPED_TRACE(::testing::Message() << "kind " << kind << " case " << index << " vector " << useVector);
                // Fatal on a mismatch, because hit and dist are compared below only when the query
                // reports an intersection.
                ASSERT_EQ(result, expected ? 1 : 0);
                if (result) {
                    // The distance output is the parameter in units of Direction, not a length: it
                    // is compared with crossing.t although the direction is not normalised.
                    EXPECT_NEAR(dist, static_cast<double>(crossing.t), 1e-3);
                    EXPECT_LT(Distance(ToPoint(ray.Origin) + ToPoint(ray.Direction) * crossing.t, hit), 1e-3L);
                }
            }
        }
        // Meeting the plane outside the face: 0, with the hit point written.
        NuVector hit(9, 9, 9);
        float dist = 0.0f;
        EXPECT_EQ(NuIntersect::RayFace(NuRay(NuVector(5, 5, 3), NuVector(0, 0, -1)), NuVector(0, 0, 0),
                                       NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(0, 0, 1), hit, dist),
                  0);
        // From (5, 5, 3) along (0, 0, -1) the plane z = 0 is met at dist 3, far from the triangle,
        // so a caller must check the return value before trusting these outputs.
        EXPECT_EQ(hit, NuVector(5, 5, 0));
        EXPECT_EQ(dist, 3.0f);
    });
}

// Two triangles intersect when an edge of one crosses the other.
TEST(NuIntersectFace, FaceFaceAgreesWithEdgeCrossings)
{
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        int intersecting = 0;
        for (int index = 0; index < 5000; ++index) {
            const Triangle first = RandomTriangle(generator, 3.0f);
            const Triangle second = RandomTriangle(generator, 3.0f);
            bool expected = false;
            bool close = false;
            // Both roles are needed: a large triangle can be pierced by the edges of a small one
            // without any of its own edges touching that one.
            for (int pass = 0; pass < 2; ++pass) {
                const Triangle& edges = pass == 0 ? first : second;
                const Triangle& face = pass == 0 ? second : first;
                for (int edge = 0; edge < 3; ++edge) {
                    // The segment runs from one vertex to the next, so t between 0 and 1 covers
                    // just that edge; the modulo closes the loop from the third vertex to the
                    // first.
                    const NuRay segment = NuRay::FromPoints(edges.v[edge], edges.v[(edge + 1) % 3]);
                    const Crossing crossing = CrossTriangle(segment, face);
                    // An edge almost parallel to the face has no dependable crossing, so the whole
                    // pair is set aside.
                    if (!crossing.valid) {
                        close = true;
                        continue;
                    }
                    if (std::fabs(crossing.minimumWeight) < 1e-3L || std::fabs(crossing.t) < 1e-3L ||
                        std::fabs(crossing.t - 1) < 1e-3L)
                        close = true;
                    // One edge passing strictly through the other face is enough to intersect.
                    if (crossing.minimumWeight > 0 && crossing.t > 0 && crossing.t < 1)
                        expected = true;
                }
            }
            // Decided after both passes, since a single doubtful edge could change the answer for
            // the pair.
            if (close)
                continue;
            intersecting += expected;
            // The second normal is reversed and halved, so the query may not rely on unit normals
            // or on their matching the winding.
            EXPECT_EQ(NuIntersect::FaceFace(first.v[0], first.v[1], first.v[2], first.Normal(), second.v[0],
                                            second.v[1], second.v[2], second.Normal() * -0.5f),
                      expected ? 1 : 0)
                << "case " << index << " vector " << useVector;
        }
        // Guards against a test that passes without content: if the random triangles seldom met,
        // returning 0 throughout would look right.
        EXPECT_GT(intersecting, 100);
    });
}

// Coplanar pairs in a coordinate plane (exactly flat in float), against
// the two-dimensional answer: an edge crossing or one inside the other.
TEST(NuIntersectFace, CoplanarFaceFaceAgreesWithThePlanarTest)
{
    using Point2 = std::pair<Real, Real>;
    // Twice the signed area of a, b, c, positive for a counter-clockwise turn: (0, 0), (1, 0), (0,
    // 1) gives 1. Its sign tells on which side of the line through a and b the point c lies.
    const auto orientation = [](const Point2& a, const Point2& b, const Point2& c) {
        return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    };
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        int intersecting = 0;
        for (int index = 0; index < 4000; ++index) {
            // Takes the x, y and z planes in turn, so each way of dropping an axis is exercised.
            const int dropped = index % 3;
            const float level = RandomFloat(generator, -3.0f, 3.0f);
            Triangle triangles[2];
            Point2 flat[2][3];
            for (Triangle& triangle : triangles)
                for (NuVector& vertex : triangle.v) {
                    vertex = RandomVector(generator, 3.0f);
                    // Writing one shared value into the same component of all six vertices makes
                    // the two triangles coplanar without any rounding.
                    vertex[dropped] = level;
                }
            // The two remaining axes in rising order: dropping 0 keeps 1 and 2, dropping 1 keeps 0
            // and 2, dropping 2 keeps 0 and 1.
            const int u = dropped == 0 ? 1 : 0, v = dropped == 2 ? 1 : 2;
            for (int t = 0; t < 2; ++t)
                for (int i = 0; i < 3; ++i)
                    flat[t][i] = { triangles[t].v[i][u], triangles[t].v[i][v] };
            bool expected = false, close = false;
            const Real scale = 1e-3L;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const Point2 &a = flat[0][i], &b = flat[0][(i + 1) % 3], &c = flat[1][j], &d = flat[1][(j + 1) % 3];
                    const Real o1 = orientation(a, b, c), o2 = orientation(a, b, d), o3 = orientation(c, d, a),
                               o4 = orientation(c, d, b);
                    // A value near zero means that an end point almost lies on the line through
                    // the other edge, where touching and missing can't be told apart in float.
                    close = close || std::fabs(o1) < scale || std::fabs(o2) < scale || std::fabs(o3) < scale ||
                            std::fabs(o4) < scale;
                    // Two edges cross when the ends of each lie on opposite sides of the other,
                    // hence both comparisons. One alone would also accept edges that just cross
                    // the other's extended line.
                    expected = expected || ((o1 > 0) != (o2 > 0) && (o3 > 0) != (o4 > 0));
                }
            // With no edges crossing, the triangles are either apart or nested, so testing one
            // vertex of each against the other settles it.
            for (int t = 0; t < 2; ++t) {
                const Point2& p = flat[t][0];
                const Real e0 = orientation(flat[1 - t][0], flat[1 - t][1], p);
                const Real e1 = orientation(flat[1 - t][1], flat[1 - t][2], p);
                const Real e2 = orientation(flat[1 - t][2], flat[1 - t][0], p);
                // Both sign patterns count as inside because the winding of a random triangle may
                // be either way.
                expected = expected || (e0 > 0 && e1 > 0 && e2 > 0) || (e0 < 0 && e1 < 0 && e2 < 0);
            }
            if (close)
                continue;
            intersecting += expected;
            const Triangle& first = triangles[0];
            const Triangle& second = triangles[1];
            EXPECT_EQ(NuIntersect::FaceFace(first.v[0], first.v[1], first.v[2], first.Normal(), second.v[0],
                                            second.v[1], second.v[2], second.Normal()),
                      expected ? 1 : 0)
                << "case " << index << " vector " << useVector;
        }
        // Makes sure that enough of the coplanar pairs really overlap for the comparison to mean
        // something.
        EXPECT_GT(intersecting, 100);
    });
}

TEST(NuIntersectFace, FaceFaceTouchingParallelAndCoplanar)
{
    const NuVector a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    const NuVector up(0, 0, 1);
    ForEachVariant([&](bool) {
        // Touching at one vertex.
        EXPECT_EQ(NuIntersect::FaceFace(a, b, c, up, b, NuVector(3, 0, 1), NuVector(3, 1, -1),
                                        FaceNormal(b, NuVector(3, 0, 1), NuVector(3, 1, -1))),
                  1);
        // Parallel distinct planes.
        const NuVector lift(0, 0, 1);
        // The lifted copy has the same outline one unit higher, so a test that looked at the
        // projection alone would wrongly report a hit.
        EXPECT_EQ(NuIntersect::FaceFace(a, b, c, up, a + lift, b + lift, c + lift, up), 0);
        // Coplanar: overlapping, one inside the other, apart.
        const NuVector shift(1, 1, 0);
        // The moved corner a + shift = (1, 1, 0) lies on the edge from b to c, where x + y = 2.
        // The triangles share that one point, and touching counts as intersecting.
        EXPECT_EQ(NuIntersect::FaceFace(a, b, c, up, a + shift, b + shift, c + shift, up), 1);
        EXPECT_EQ(NuIntersect::FaceFace(a, b, c, up, NuVector(0.2f, 0.2f, 0), NuVector(0.5f, 0.2f, 0),
                                        NuVector(0.2f, 0.5f, 0), up),
                  1);
        // Moved by (3, 3, 0) the second triangle lies wholly beyond the edge x + y = 2.
        EXPECT_EQ(NuIntersect::FaceFace(a, b, c, up, a + shift * 3, b + shift * 3, c + shift * 3, up), 0);
    });
}

TEST(NuIntersectFace, FrustumQueriesAgreeWithThePlanes)
{
    const NuFrustum frustum = TestFrustum();
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 4000; ++index) {
            SCOPED_TRACE(::testing::Message() << "case " << index << " vector " << useVector);
            // A triangle is outside when all its vertices are outside one plane.
            const Triangle triangle = RandomTriangle(generator, 12.0f);
            // Set afresh for the triangle and again for the box below; the box's values are also
            // used by the oriented test further down.
            bool outside = false, close = false;
            for (int plane = 0; plane < 6; ++plane) {
                Real lowest = kInfinity;
                for (const NuVector& vertex : triangle.v)
                    lowest = std::min(lowest, SignedDistance(*FrustumPlanes(frustum, plane), ToPoint(vertex)));
                // If even the lowest vertex is on the positive side, the whole shape is outside
                // this plane. A shape past a corner of the frustum may be outside no single plane,
                // and the expected answer is then 1.
                outside = outside || lowest > 0;
                // The verdict for a plane flips when the lowest distance changes sign, so only
                // that value needs a margin.
                close = close || std::fabs(lowest) < 1e-4L;
            }
            if (!close) {
                EXPECT_EQ(NuIntersect::FrustumFace(frustum, triangle.v[0], triangle.v[1], triangle.v[2]),
                          outside ? 0 : 1);
            }

            // FrustumBox: 0 exactly when the box lies outside one plane.
            const NuBbox box = RandomBox(generator, 8.0f);
            const NuMatrix matrix = RandomTransform(generator, 8.0f);
            outside = false, close = false;
            Point corners[8];
            // The bits of corner choose Max or Min per axis: bit 0 for x, bit 1 for y, bit 2 for
            // z. Corner 5 is thus Max.x, Min.y, Max.z, and the eight values cover each corner
            // once.
            for (int corner = 0; corner < 8; ++corner)
                corners[corner] = ToPoint(NuMultiplyVector(matrix, NuVector(corner & 1 ? box.Max.x : box.Min.x,
                                                                            corner & 2 ? box.Max.y : box.Min.y,
                                                                            corner & 4 ? box.Max.z : box.Min.z)));
            for (int plane = 0; plane < 6; ++plane) {
                Real lowest = kInfinity;
                for (const Point& corner : corners)
                    lowest = std::min(lowest, SignedDistance(*FrustumPlanes(frustum, plane), corner));
                outside = outside || lowest > 0;
                close = close || std::fabs(lowest) < 1e-4L;
            }
            if (!close) {
                EXPECT_EQ(NuIntersect::FrustumBox(frustum, box, matrix), outside ? 0 : 1);
            }
            // FrustumOBB never misses a box with a point inside the frustum,
            // and refuses boxes outside one plane.
            bool cornerInside = false;
            for (const Point& corner : corners) {
                bool inside = true;
                // The corner has to be inside all six planes by 1e-4, so rounding in the query
                // can't excuse a miss.
                for (int plane = 0; plane < 6; ++plane)
                    inside = inside && SignedDistance(*FrustumPlanes(frustum, plane), corner) < -1e-4L;
                cornerInside = cornerInside || inside;
            }
            // Only the two clear situations are checked. A box with no corner inside that is also
            // outside no single plane may get either answer.
            const int oriented = NuIntersect::FrustumOBB(frustum, box, matrix);
            if (cornerInside) {
                EXPECT_EQ(oriented, 1);
            }
            if (outside && !close) {
                EXPECT_EQ(oriented, 0);
            }
            // The query without a matrix has to equal the oriented one under a default matrix, so
            // the two can't drift apart.
            EXPECT_EQ(NuIntersect::FrustumAABB(frustum, box), NuIntersect::FrustumOBB(frustum, box, NuMatrix()));
        }
        // A large triangle across the view; one wholly behind the near plane.
        EXPECT_EQ(
            NuIntersect::FrustumFace(frustum, NuVector(-100, -100, 10), NuVector(100, -100, 10), NuVector(0, 100, 10)),
            1);
        // The triangle spans the view in x and y, so only its z values, at most 1.5, put it
        // outside.
        EXPECT_EQ(NuIntersect::FrustumFace(frustum, NuVector(-100, -100, 1.5f), NuVector(100, -100, 1.5f),
                                           NuVector(0, 100, 1.0f)),
                  0);
        // Straddling the near plane and inside the others.
        EXPECT_EQ(NuIntersect::FrustumBox(frustum, NuBbox(NuVector(0.4f, -0.3f, 1.5f), NuVector(0.6f, -0.2f, 2.5f)),
                                          NuMatrix()),
                  1);
    });
}

TEST(NuIntersectFace, SphereQueries)
{
    ForEachVariant([&](bool useVector) {
        std::mt19937 generator = MakeGenerator();
        for (int index = 0; index < 4000; ++index) {
            SCOPED_TRACE(::testing::Message() << "case " << index << " vector " << useVector);
            const NuSphere sphere(RandomVector(generator, 4.0f), RandomFloat(generator, 0.1f, 3.0f));
            const NuRay ray(RandomVector(generator, 6.0f), RandomVector(generator, 3.0f));
            // Ray's line against the sphere.
            const Point o = ToPoint(ray.Origin), d = ToPoint(ray.Direction);
            // With a unit direction, m and the square root of h below are real distances along the
            // line.
            const Point u = d * (1 / std::sqrt(Dot(d, d)));
            const Point w = ToPoint(sphere.Center) - o;
            const Real m = Dot(w, u);
            // The radius squared less the squared distance from center to line. Its root is half
            // the chord, so the hits lie at m - sqrt(h) and m + sqrt(h); a negative value is a
            // miss.
            const Real h = Real(sphere.Radius) * sphere.Radius - (Dot(w, w) - m * m);
            if (std::fabs(h) > 1e-3L) {
                NuVector p1, p2;
                const int count = NuIntersect::RaySphere(ray, sphere, &p1, &p2);
                // A count of 1 needs h to be exactly zero, which the margin above leaves out; the
                // tangent case further down covers it.
                ASSERT_EQ(count, h > 0 ? 2 : 0);
                if (count == 2) {
                    // The order is part of the contract: p1 is the point met first along the
                    // direction and p2 the later one, even if either is behind the origin.
                    EXPECT_LT(Distance(o + u * (m - std::sqrt(h)), p1), 1e-3L);
                    EXPECT_LT(Distance(o + u * (m + std::sqrt(h)), p2), 1e-3L);
                }
            }
            // Sphere against box.
            const NuBbox box = RandomBox(generator, 4.0f);
            Real gap = 0;
            for (int axis = 0; axis < 3; ++axis) {
                const Real c = sphere.Center[axis];
                // At most one of the first two terms is positive, and zero takes over when the
                // center is between the faces. For center 5 and a box from 1 to 3 the excess is 2,
                // adding 4 to gap.
                const Real excess = std::max({ Real(box.Min[axis]) - c, c - Real(box.Max[axis]), Real(0) });
                gap += excess * excess;
            }
            const Real radiusSquare = Real(sphere.Radius) * sphere.Radius;
            if (std::fabs(gap - radiusSquare) > 1e-4L) {
                EXPECT_EQ(NuIntersect::SphereAABB(sphere, box), radiusSquare >= gap ? 1 : 0);
            }
            // Moving spheres: first contact within the unit of time.
            const NuSphere other(RandomVector(generator, 4.0f), RandomFloat(generator, 0.1f, 1.0f));
            const NuVector end0 = sphere.Center + RandomVector(generator, 5.0f);
            const NuVector end1 = other.Center + RandomVector(generator, 5.0f);
            // The motion is taken relative to the first sphere, which reduces the problem to a
            // point moving towards a fixed sphere of radius reach.
            const Point move = (ToPoint(end1) - ToPoint(other.Center)) - (ToPoint(end0) - ToPoint(sphere.Center));
            const Point offset = ToPoint(other.Center) - ToPoint(sphere.Center);
            const Real reach = Real(sphere.Radius) + other.Radius;
            // Coefficients of |offset + t * move|^2 = reach^2. With move = (-3, 0, 0), offset =
            // (5, 0, 0) and reach = 2 they are 9, -30 and 21, with roots 1 and 7/3.
            const Real a = Dot(move, move), b = 2 * Dot(move, offset), c = Dot(offset, offset) - reach * reach;
            Real contact = kInfinity;
            // Spheres that already overlap are in contact at time 0; otherwise the smaller root is
            // the first touch. It is negative when they are moving apart, which counts as no
            // meeting.
            if (c <= 0)
                contact = 0;
            else if (b * b - 4 * a * c >= 0 && a > 0)
                contact = (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
            // This continue ends the iteration early for borderline motion, so a check added after
            // it would miss those cases; new unrelated checks belong above.
            if (std::fabs(c) < 1e-3L || std::fabs(contact) < 1e-3L || std::fabs(contact - 1) < 1e-3L ||
                std::fabs(b * b - 4 * a * c) < 1e-3L)
                continue;
            float t0 = -7.0f, t1 = -7.0f;
            const int meets = NuIntersect::SphereSphere(sphere, end0, other, end1, &t0, &t1);
            ASSERT_EQ(meets, contact >= 0 && contact <= 1 ? 1 : 0);
            // The exact time is compared only for spheres that start apart; the start in contact
            // is pinned by the fixed case below.
            if (meets && contact > 0) {
                EXPECT_NEAR(t0, static_cast<double>(contact), 1e-3);
            }
            // Leaving out the time outputs must not change the answer.
            EXPECT_EQ(meets, NuIntersect::SphereSphere(sphere, end0, other, end1));
        }

        const NuSphere unit(NuVector(0, 0, 0), 1.0f);
        // Values off the unit sphere, so an output that was not written can't pass for a hit
        // point.
        NuVector p1(9, 9, 9), p2(9, 9, 9);
        // Origin inside: two points, the first behind the origin.
        EXPECT_EQ(NuIntersect::RaySphere(NuRay(NuVector(0, 0, 0), NuVector(2, 0, 0)), unit, &p1, &p2), 2);
        // The direction has length 2 but the hits are one unit from the origin, so the points
        // don't depend on the direction's length.
        EXPECT_EQ(p1, NuVector(-1, 0, 0));
        EXPECT_EQ(p2, NuVector(1, 0, 0));
        // Tangent: one point, in p2 when p1 is not asked for.
        EXPECT_EQ(NuIntersect::RaySphere(NuRay(NuVector(-5, 1, 0), NuVector(1, 0, 0)), unit, nullptr, &p2), 1);
        EXPECT_EQ(p2, NuVector(0, 1, 0));
        // A zero direction defines no line, so the count is 0, although the origin is in line with
        // the sphere.
        EXPECT_EQ(NuIntersect::RaySphere(NuRay(NuVector(-5, 0, 0), NuVector(0, 0, 0)), unit, &p1, &p2), 0);
        // A box wholly inside the sphere holds its center, so the gap is 0 and it counts as a hit.
        EXPECT_EQ(NuIntersect::SphereAABB(unit, NuBbox(NuVector(-0.1f, -0.1f, -0.1f), NuVector(0.1f, 0.1f, 0.1f))), 1);
        // The nearest face is exactly one radius away, which counts as touching; moving it to 1.01
        // in the next check makes it a miss.
        EXPECT_EQ(NuIntersect::SphereAABB(unit, NuBbox(NuVector(1, -2, -2), NuVector(3, 2, 2))), 1);
        EXPECT_EQ(NuIntersect::SphereAABB(unit, NuBbox(NuVector(1.01f, -2, -2), NuVector(3, 2, 2))), 0);
        float t0 = -7.0f, t1 = -7.0f;
        // At rest and apart: no root.
        const NuSphere far(NuVector(5, 0, 0), 1.0f);
        EXPECT_EQ(NuIntersect::SphereSphere(unit, unit.Center, far, far.Center, &t0, &t1), 0);
        // Already touching.
        const NuSphere touching(NuVector(2, 0, 0), 1.0f);
        EXPECT_EQ(NuIntersect::SphereSphere(unit, unit.Center, touching, NuVector(9, 0, 0), &t0, &t1), 1);
        // With contact at the start both times are 0, and t1 is not the moment at which the
        // spheres separate.
        EXPECT_EQ(t0, 0.0f);
        EXPECT_EQ(t1, 0.0f);
        // Meeting at the end of the move.
        EXPECT_EQ(NuIntersect::SphereSphere(unit, NuVector(1, 0, 0), far, NuVector(3, 0, 0), &t0, &t1), 1);
        // The centers close from 5 to 2, the sum of the radii, just as the move ends, so time 1 is
        // still included. The second root, 7/3, is reported although it lies past the move.
        EXPECT_EQ(t0, 1.0f);
        EXPECT_FLOAT_EQ(t1, 7.0f / 3.0f);
    });
}

TEST(NuIntersectFace, VectorFaceFrustumSphereKernelsMatchReference)
{
    const NuFrustum frustum = TestFrustum();
    std::mt19937 generator = MakeGenerator(11u);
    // No ForEachVariant here: both tables are called side by side on the same input, without
    // changing a selection.
    for (int index = 0; index < 20000; ++index) {
        SCOPED_TRACE(::testing::Message() << "case " << index);
        const Triangle first = RandomTriangle(generator, 4.0f);
        const Triangle second = RandomTriangle(generator, 4.0f);
        // In-plane points away from the edges: both point-in-face kernels agree.
        const float w1 = RandomFloat(generator, -0.5f, 1.2f), w2 = RandomFloat(generator, -0.5f, 1.2f);
        const NuVector point = first.v[0] + (first.v[1] - first.v[0]) * w1 + (first.v[2] - first.v[0]) * w2;
        Real weights[3];
        Barycentric(ToPoint(point), first, weights);
        int axes[2][2];
        // Near an edge the two kernels may differ, as they project the slightly off-plane float
        // point in different directions. The other queries below have no such filter and must
        // agree in each case.
        if (std::fabs(std::min({ weights[0], weights[1], weights[2] })) > 1e-3L) {
            ASSERT_EQ(NuFaceQueryKernelsReference.PointInFace(point, first.v[0], first.v[1], first.v[2], first.Normal(),
                                                              axes[0][0], axes[0][1]),
                      NuFaceQueryKernelsVector.PointInFace(point, first.v[0], first.v[1], first.v[2], first.Normal(),
                                                           axes[1][0], axes[1][1]));
            ASSERT_EQ(axes[0][0], axes[1][0]);
            ASSERT_EQ(axes[0][1], axes[1][1]);
        }
        float coefficients[2][3];
        // The axis pairs are passed in directly and cycle through (0, 1), (0, 2) and (1, 2),
        // whichever the triangle's normal would select, so thin projections are covered too.
        for (int variant = 0; variant < 2; ++variant)
            (variant ? NuFaceQueryKernelsVector : NuFaceQueryKernelsReference)
                .GetPointCoefficients(point, first.v[0], first.v[1], first.v[2], index % 3 == 2 ? 1 : 0,
                                      index % 3 == 0 ? 1 : 2, coefficients[variant][0], coefficients[variant][1],
                                      coefficients[variant][2]);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(SameBits(coefficients[0][i], coefficients[1][i]));
        ASSERT_EQ(NuFaceQueryKernelsReference.FaceFace(first.v[0], first.v[1], first.v[2], first.Normal(), second.v[0],
                                                       second.v[1], second.v[2], second.Normal()),
                  NuFaceQueryKernelsVector.FaceFace(first.v[0], first.v[1], first.v[2], first.Normal(), second.v[0],
                                                    second.v[1], second.v[2], second.Normal()));

        // A larger extent than for the face pairs, so that triangles fall inside, across and
        // outside the frustum.
        const Triangle wide = RandomTriangle(generator, 12.0f);
        ASSERT_EQ(NuFrustumQueryKernelsReference.FrustumFace(frustum, wide.v[0], wide.v[1], wide.v[2]),
                  NuFrustumQueryKernelsVector.FrustumFace(frustum, wide.v[0], wide.v[1], wide.v[2]));
        const NuBbox box = RandomBox(generator, 8.0f);
        NuMatrix matrix = RandomTransform(generator, 8.0f);
        // Done after the matrix is drawn, so the random sequence is the same with or without the
        // collapsed axis.
        if (index % 5 == 0)
            matrix.SetRow(1, NuVector(), 0.0f); // an axis of length 0
        ASSERT_EQ(NuFrustumQueryKernelsReference.FrustumOBB(frustum, box, matrix),
                  NuFrustumQueryKernelsVector.FrustumOBB(frustum, box, matrix));
        ASSERT_EQ(NuFrustumQueryKernelsReference.FrustumBox(frustum, box, matrix),
                  NuFrustumQueryKernelsVector.FrustumBox(frustum, box, matrix));

        const NuSphere sphere(RandomVector(generator, 4.0f), RandomFloat(generator, 0.1f, 3.0f));
        const NuSphere other(RandomVector(generator, 4.0f), RandomFloat(generator, 0.1f, 1.0f));
        // The end positions are drawn independently of the start centers, unlike in the sphere
        // test above, so the moves may be longer.
        const NuVector end0 = RandomVector(generator, 5.0f), end1 = RandomVector(generator, 5.0f);
        float times[2][2];
        ASSERT_EQ(NuSphereQueryKernelsReference.SphereSphere(sphere, end0, other, end1, &times[0][0], &times[0][1]),
                  NuSphereQueryKernelsVector.SphereSphere(sphere, end0, other, end1, &times[1][0], &times[1][1]));
        // The times are compared after a miss as well, so both kernels have to write them whatever
        // they return.
        ASSERT_TRUE(SameBits(times[0][0], times[1][0]) && SameBits(times[0][1], times[1][1]));
        const NuRay ray(RandomVector(generator, 6.0f), RandomVector(generator, 3.0f));
        NuVector points[2][2];
        ASSERT_EQ(NuSphereQueryKernelsReference.RaySphere(ray, sphere, &points[0][0], &points[0][1]),
                  NuSphereQueryKernelsVector.RaySphere(ray, sphere, &points[1][0], &points[1][1]));
        // Both points are compared for each count, so the kernels must also treat the outputs
        // alike when there are fewer than two hits.
        ASSERT_TRUE(SameBits(points[0][0], points[1][0]) && SameBits(points[0][1], points[1][1]));
        ASSERT_EQ(NuSphereQueryKernelsReference.SphereAABB(sphere, box),
                  NuSphereQueryKernelsVector.SphereAABB(sphere, box));
    }
}
