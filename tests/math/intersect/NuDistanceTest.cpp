/*
 * Checks squared-distance queries between lines, rays and segments, and from points to them,
 * against answers worked out separately in long double. Random shapes go through a query, and the
 * value and parameters it returns are held against a closed-form minimum and a grid search.
 * Hand-picked cases then pin exact parameters, including ones where clamping the free minimum
 * would land on the wrong edge. The last tests require the reference and vector kernels to agree
 * bit for bit, first directly and then through the selectable table. Selecting a table outlasts
 * the test that does it, so that test ends by selecting the effective backend again.
 */
#include "NuDistance.h"
#include "NuDistanceKernels.h"
#include "NuRay.h"
#include "NuSIMDBackend.h"
#include "NuVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using Real = long double;
// Stands for a missing bound. It must be filtered with isfinite before use as a parameter, because
// infinity times a zero direction component is NaN.
constexpr Real kUnbounded = std::numeric_limits<Real>::infinity();

// Parameter range of each kind of shape.
struct Domain
{
    // Both bounds are inclusive, in units of the shape's Direction: a segment ends at parameter 1,
    // which is Origin + Direction.
    Real low;
    Real high;
};
constexpr Domain kLine = { -kUnbounded, kUnbounded };
constexpr Domain kRay = { 0.0L, kUnbounded };
constexpr Domain kSegment = { 0.0L, 1.0L };

// Infinite bounds pass the value through unchanged, so the same code serves lines, rays and
// segments: 2.5 becomes 1 on a segment and stays 2.5 on a ray.
Real Clamp(Real value, const Domain& domain) { return std::min(std::max(value, domain.low), domain.high); }

struct Point
{
    Real x, y, z;
};

Point At(const NuRay& shape, Real parameter)
{
    // The Real parameter pulls the products and sums into long double, so the point carries no
    // further float rounding.
    return { shape.Origin.x + parameter * shape.Direction.x, shape.Origin.y + parameter * shape.Direction.y,
             shape.Origin.z + parameter * shape.Direction.z };
}

Real SquareDistance(const Point& a, const Point& b)
{
    const Real dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Converting one factor before each product keeps the multiplication itself out of float.
Real Dot(const NuVector& a, const NuVector& b) { return Real(a.x) * b.x + Real(a.y) * b.y + Real(a.z) * b.z; }

// This subtraction is done on the vectors' own components, before any widening. In ExactMinimum it
// can shift the solved s and t slightly, but distances are still measured from the original shapes
// through At.
NuVector Difference(const NuVector& a, const NuVector& b) { return NuVector(a.x - b.x, a.y - b.y, a.z - b.z); }

// Foot of the point on the shape, clamped to its domain, in long double.
Real FootParameter(const Point& point, const NuRay& shape, const Domain& domain)
{
    // This is the squared length, which is the divisor that turns a dot product with Direction
    // into a parameter.
    const Real length = Dot(shape.Direction, shape.Direction);
    // On a zero-length shape each parameter gives the same point, so 0 moved into the domain is as
    // good as another and avoids dividing by zero.
    if (length == 0)
        return Clamp(0, domain);
    const Real e = (point.x - shape.Origin.x) * shape.Direction.x + (point.y - shape.Origin.y) * shape.Direction.y +
                   (point.z - shape.Origin.z) * shape.Direction.z;
    // Clamping the free foot is exact because squared distance along one shape is a parabola in
    // the parameter. For point (5, 1, 0) and the segment from the origin along (2, 0, 0), e = 10
    // and length = 4, so 2.5 clamps to 1.
    return Clamp(e / length, domain);
}

// The exact minimum over the product of the two domains: the free minimum
// when it lies inside, else the best point of the domain's boundary lines.
Real ExactMinimum(const NuRay& first, const Domain& firstDomain, const NuRay& second, const Domain& secondDomain)
{
    // Each candidate is a pair inside both domains, so best can't drop below the true minimum
    // beyond rounding, and adding a redundant candidate does no harm.
    Real best = kUnbounded;
    const auto consider = [&](Real s, Real t) { best = std::min(best, SquareDistance(At(first, s), At(second, t))); };
    const NuVector k = Difference(first.Origin, second.Origin);
    const Real a = Dot(first.Direction, first.Direction);
    const Real b = Dot(first.Direction, second.Direction);
    const Real c = Dot(second.Direction, second.Direction);
    const Real d = Dot(first.Direction, k);
    const Real e = Dot(second.Direction, k);
    // The determinant equals a * c times the squared sine of the angle between the directions, so
    // the relative threshold below does not depend on their lengths. A zero-length shape gives 0 >
    // 0 and takes the parallel branch.
    const Real det = a * c - b * b;
    // Directions parallel up to float rounding (the inputs were built
    // parallel) are taken as parallel: their far-away crossing is noise.
    if (det > 1e-6L * a * c) {
        // These solve a*s - b*t = -d and b*s - c*t = -e, where both derivatives vanish. For lines
        // from (0, 1, 0) along (2, 0, 0) and from (1, -1, 0) along (0, 4, 0): a = 4, b = 0, c =
        // 16, d = -2, e = 8, so s = 32/64 and t = 32/64.
        const Real s = (b * e - c * d) / det;
        const Real t = (a * e - b * d) / det;
        // A free minimum outside the domains is dropped, not clamped: clamping s and t separately
        // need not give the closest pair. The boundary loops below cover that case.
        if (s >= firstDomain.low && s <= firstDomain.high && t >= secondDomain.low && t <= secondDomain.high)
            consider(s, t);
    } else {
        // Parallel: every point of the second shape sees the first at the
        // same distance, so any one of them does.
        const Real t = Clamp(0, secondDomain);
        // For two lines this is the sole candidate, so it must be supplied here. For bounded
        // shapes it may not be the best one, and the end points below complete the search.
        consider(FootParameter(At(second, t), first, firstDomain), t);
    }
    // Fixing one parameter at a finite end leaves a point-to-shape problem, which FootParameter
    // solves exactly. An infinite side has no edge to try.
    for (Real s : { firstDomain.low, firstDomain.high })
        if (std::isfinite(s))
            consider(s, FootParameter(At(first, s), second, secondDomain));
    for (Real t : { secondDomain.low, secondDomain.high })
        if (std::isfinite(t))
            consider(FootParameter(At(second, t), first, firstDomain), t);
    return best;
}

// Smallest squared distance over a grid of parameters (refined about the
// best cell), an upper bound of the minimum that owes nothing to algebra.
Real SampledMinimum(const NuRay& first, const Domain& firstDomain, const NuRay& second, const Domain& secondDomain,
                    Real sCenter, Real tCenter)
{
    // An infinite side is replaced by a window of 4 around the parameter the query returned: a ray
    // with center 2.5 is searched over [0, 6.5].
    const auto range = [](const Domain& domain, Real center) {
        return Domain{ std::isfinite(domain.low) ? domain.low : center - 4,
                       std::isfinite(domain.high) ? domain.high : center + 4 };
    };
    Domain s = range(firstDomain, sCenter);
    Domain t = range(secondDomain, tCenter);
    Real best = kUnbounded;
    // Each round measures 25 by 25 pairs, ends included. The best value carries over between
    // rounds, so refining can't make the bound worse.
    for (int round = 0; round < 6; ++round) {
        constexpr int kSteps = 24;
        Real bestS = s.low, bestT = t.low;
        for (int i = 0; i <= kSteps; ++i)
            for (int j = 0; j <= kSteps; ++j) {
                const Real ps = s.low + (s.high - s.low) * i / kSteps;
                const Real pt = t.low + (t.high - t.low) * j / kSteps;
                const Real value = SquareDistance(At(first, ps), At(second, pt));
                if (value < best) {
                    best = value;
                    bestS = ps;
                    bestT = pt;
                }
            }
        // The next window reaches a sixth of the old width, four grid cells, to either side of the
        // best pair. Width thus shrinks to at most a third per round, and a segment's grid step
        // goes from 1/24 to about 1/5832 in the last round.
        const Real ws = (s.high - s.low) / 6, wt = (t.high - t.low) / 6;
        // Limits come from the original domain, not the current window, so on an unbounded side
        // the search may drift past its first range.
        s = { std::max(bestS - ws, firstDomain.low), std::min(bestS + ws, firstDomain.high) };
        t = { std::max(bestT - wt, secondDomain.low), std::min(bestT + wt, secondDomain.high) };
    }
    return best;
}

using PairQuery = float (*)(const NuRay&, const NuRay&, float*, float*);

// Pairs a query with the parameter ranges it promises; first bounds the s output and second bounds
// t.
struct PairCase
{
    const char* name;
    PairQuery query;
    Domain first;
    Domain second;
};

// The order of the two domains must follow the argument order of the query: RaySegment takes the
// ray first.
const PairCase kPairCases[] = {
    { "LineLine", &NuDistance::LineLineSquareDistance, kLine, kLine },
    { "LineRay", &NuDistance::LineRaySquareDistance, kLine, kRay },
    { "LineSegment", &NuDistance::LineSegmentSquareDistance, kLine, kSegment },
    { "RayRay", &NuDistance::RayRaySquareDistance, kRay, kRay },
    { "RaySegment", &NuDistance::RaySegmentSquareDistance, kRay, kSegment },
    { "SegmentSegment", &NuDistance::SegmentSegmentSquareDistance, kSegment, kSegment },
};

// The fixed seed makes each call start the same sequence, so the case index in a failure message
// is enough to reproduce it.
std::mt19937 MakeGenerator() { return std::mt19937(20251218u); }

NuVector RandomVector(std::mt19937& generator, float extent)
{
    std::uniform_real_distribution<float> coordinate(-extent, extent);
    return NuVector(coordinate(generator), coordinate(generator), coordinate(generator));
}

// Random shapes, a share of them degenerate: parallel, collinear, sharing
// an end point, crossing, or of zero length.
std::pair<NuRay, NuRay> RandomPair(std::mt19937& generator, int index)
{
    // Both shapes are drawn in full before the switch, so each index uses up the same draws and
    // editing one case leaves later pairs alone.
    NuRay first(RandomVector(generator, 4.0f), RandomVector(generator, 3.0f));
    NuRay second(RandomVector(generator, 4.0f), RandomVector(generator, 3.0f));
    switch (index % 8) {
    case 1: // parallel
        // Index 1 of each 16 gets opposite directions and index 9 gets equal ones, covering both
        // signs of the dot product.
        second.Direction = first.Direction * (index % 16 == 1 ? -0.75f : 1.5f);
        break;
    case 2: // collinear
        // The second shape starts at the first one's midpoint and runs back past its origin, from
        // parameter 0.5 to -0.75, so segments overlap on [0, 0.5].
        second.Origin = first.Origin + first.Direction * 0.5f;
        second.Direction = first.Direction * -1.25f;
        break;
    case 3: // the end of the first is the start of the second
        second.Origin = first.Origin + first.Direction;
        break;
    case 4: // crossing at interior points
        // Solved so that the first shape at 0.25 and the second at 0.5 are the same point, inside
        // both segments.
        second.Origin = first.Origin + first.Direction * 0.25f - second.Direction * 0.5f;
        break;
    case 5: // zero-length second shape
        second.Direction = NuVector();
        break;
    // Remainders 0, 6 and 7 keep the two unrelated random shapes.
    default:
        break;
    }
    return { first, second };
}

// Squared size of the points involved: float rounding is relative to it.
float Scale(const NuRay& first, const NuRay& second, float s = 0.0f, float t = 0.0f)
{
    // By the triangle inequality this sum bounds the magnitude of the points at s and t, so a
    // query that answers with a far-off parameter gets a matching allowance.
    const float size = first.Origin.Magnitude() + (1.0f + std::fabs(s)) * first.Direction.Magnitude() +
                       second.Origin.Magnitude() + (1.0f + std::fabs(t)) * second.Direction.Magnitude();
    // Squared because the queries return squared distances, whose rounding error grows with the
    // square of the coordinates.
    return size * size;
}

} // namespace

TEST(NuDistance, PairQueriesReturnTheClosestPairOfTheirDomains)
{
    std::mt19937 generator = MakeGenerator();
    for (const PairCase& pairCase : kPairCases) {
        for (int index = 0; index < 2500; ++index) {
            const auto [first, second] = RandomPair(generator, index);
            // -7 is outside the ray and segment domains, so an output left unwritten there fails
            // the range checks.
            float s = -7.0f, t = -7.0f;
            const float value = pairCase.query(first, second, &s, &t);
            SCOPED_TRACE(::testing::Message() << pairCase.name << " case " << index);
            // The range is asserted first because a pair outside the domains could be closer than
            // the constrained minimum and make the later comparisons meaningless.
            ASSERT_GE(s, pairCase.first.low);
            ASSERT_LE(s, pairCase.first.high);
            ASSERT_GE(t, pairCase.second.low);
            ASSERT_LE(t, pairCase.second.high);
            const Real tolerance = 2e-5L * Scale(first, second, s, t) + 1e-6L;
            // Measuring again at the returned parameters separates two errors: a wrong value for
            // the right pair, and a consistent value for the wrong pair.
            const Real atParameters = SquareDistance(At(first, s), At(second, t));
            const Real exact = ExactMinimum(first, pairCase.first, second, pairCase.second);
            const Real sampled = SampledMinimum(first, pairCase.first, second, pairCase.second, s, t);
            EXPECT_GE(value, 0.0f);
            EXPECT_NEAR(value, atParameters, tolerance);
            // One-sided, since the grid gives just an upper bound and may stay above the true
            // minimum.
            EXPECT_LE(atParameters, sampled + tolerance);
            EXPECT_LE(atParameters, exact + tolerance);
            // The lower side checks the oracle too: a valid pair closer than exact would mean that
            // ExactMinimum missed a candidate.
            EXPECT_GE(atParameters, exact - tolerance);
        }
    }
}

TEST(NuDistance, PointQueriesClampToTheirDomains)
{
    struct Case
    {
        const char* name;
        float (*query)(const NuVector&, const NuRay&, float*);
        Domain domain;
    };
    const Case cases[] = {
        { "PointLine", &NuDistance::PointLineSquareDistance, kLine },
        { "PointRay", &NuDistance::PointRaySquareDistance, kRay },
        { "PointSegment", &NuDistance::PointSegmentSquareDistance, kSegment },
    };
    std::mt19937 generator = MakeGenerator();
    for (const Case& queryCase : cases)
        for (int index = 0; index < 2000; ++index) {
            const NuVector point = RandomVector(generator, 6.0f);
            const NuRay shape(RandomVector(generator, 4.0f), RandomVector(generator, 3.0f));
            float t = -7.0f;
            const float value = queryCase.query(point, shape, &t);
            const Real expected = FootParameter({ point.x, point.y, point.z }, shape, queryCase.domain);
            // Scale expects two shapes, so the point goes in as a ray without direction.
            const Real tolerance = 2e-5L * Scale(NuRay(point, NuVector()), shape) + 1e-6L;
            // Comparing the parameter directly works here because the foot of a point is unique.
            // Parallel pairs have many closest pairs, which is why the pair test compares
            // distances instead.
            EXPECT_NEAR(t, static_cast<double>(expected), 1e-4) << queryCase.name << " case " << index;
            EXPECT_NEAR(value, static_cast<double>(SquareDistance({ point.x, point.y, point.z }, At(shape, expected))),
                        static_cast<double>(tolerance))
                << queryCase.name << " case " << index;
        }
}

TEST(NuDistance, EdgeCasesGiveTheirParameters)
{
    struct Case
    {
        const char* name;
        PairQuery query;
        NuRay first;
        NuRay second;
        float value, s, t;
    };
    const Case cases[] = {
        // Lines crossing at (1, 1, 0).
        { "crossing lines", &NuDistance::LineLineSquareDistance, NuRay({ 0, 1, 0 }, { 2, 0, 0 }),
          NuRay({ 1, -1, 0 }, { 0, 4, 0 }), 0.0f, 0.5f, 0.5f },
        // Parallel lines 2 apart: t = 0, s at the foot of the second origin.
        { "parallel lines", &NuDistance::LineLineSquareDistance, NuRay({ 0, 0, 0 }, { 2, 0, 0 }),
          NuRay({ 3, 2, 0 }, { 1, 0, 0 }), 4.0f, 1.5f, 0.0f },
        // Parallel rays side by side pointing away from each other.
        { "rays apart", &NuDistance::RayRaySquareDistance, NuRay({ 0, 0, 0 }, { 1, 0, 0 }),
          NuRay({ 0, 3, 0 }, { -1, 0, 0 }), 9.0f, 0.0f, 0.0f },
        { "segments end to end", &NuDistance::SegmentSegmentSquareDistance, NuRay({ 0, 0, 0 }, { 1, 1, 0 }),
          NuRay({ 1, 1, 0 }, { 0, 0, 2 }), 0.0f, 1.0f, 0.0f },
        // Collinear overlap: the first candidate end point on the other
        // segment is the start of segment0, at t = 0.5 of segment1.
        { "collinear overlap", &NuDistance::SegmentSegmentSquareDistance, NuRay({ 1, 0, 0 }, { 2, 0, 0 }),
          NuRay({ 0, 0, 0 }, { 2, 0, 0 }), 0.0f, 0.0f, 0.5f },
    };
    for (const Case& c : cases) {
        float s = -7.0f, t = -7.0f;
        // Nonzero pairs may differ by float rounding, within the 4 ULP that EXPECT_FLOAT_EQ
        // allows.
        EXPECT_FLOAT_EQ(c.query(c.first, c.second, &s, &t), c.value) << c.name;
        EXPECT_FLOAT_EQ(s, c.s) << c.name;
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
    }
    float t = -7.0f;
    // The free foot is at -2 and clamps to 0, leaving 2 * 2 + 1 * 1 = 5.
    EXPECT_FLOAT_EQ(NuDistance::PointRaySquareDistance({ -2, 1, 0 }, NuRay({ 0, 0, 0 }, { 1, 0, 0 }), &t), 5.0f);
    EXPECT_EQ(t, 0.0f);
    // The free foot at 2.5 clamps to the end (2, 0, 0), leaving 3 * 3 + 1 * 1 = 10.
    EXPECT_FLOAT_EQ(NuDistance::PointSegmentSquareDistance({ 5, 1, 0 }, NuRay({ 0, 0, 0 }, { 2, 0, 0 }), &t), 10.0f);
    EXPECT_EQ(t, 1.0f);
    // The parameter output is optional: a null pointer must still give the distance.
    EXPECT_FLOAT_EQ(NuDistance::PointSegmentSquareDistance({ 1, 1, 0 }, NuRay({ 0, 0, 0 }, { 2, 0, 0 }), nullptr),
                    1.0f);
}

// Regions where the free minimum lies beyond the domain and the closest pair
// is on another edge than the one the first rule of the region picks. The
// first shape is the unit step along X from the origin.
TEST(NuDistance, ClosestPairBeyondTheDomainIsFoundOnEitherEdge)
{
    struct Case
    {
        const char* name;
        PairQuery query;
        NuRay second;
        float value, s, t;
    };
    // In the first case the free minimum is s = -1.25, t = 0.75. Fixing s = 0 and taking the foot
    // on the second ray gives t = 15/25 = 0.6 and the point (-0.8, 0.6, 3), at squared distance
    // 10. In the "s > 1, t > 1" case the free minimum is s = 8, t = 4, yet the closest pair is at
    // s = 0, the opposite end.
    const Case cases[] = {
        { "ray-ray, s < 0, t > 0", &NuDistance::RayRaySquareDistance, NuRay({ 1, 3, 3 }, { -3, -4, 0 }), 10.0f, 0.0f,
          0.6f },
        { "ray-segment, s < 0, t > 1", &NuDistance::RaySegmentSquareDistance, NuRay({ 2, 4, -2 }, { -4, -1, 0 }),
          264.0f / 17.0f, 0.0f, 12.0f / 17.0f },
        { "ray-segment, s < 0, t < 0", &NuDistance::RaySegmentSquareDistance, NuRay({ -4, -1, 4 }, { 4, -1, 2 }),
          92.0f / 3.0f, 0.0f, 1.0f / 3.0f },
        { "segment-segment, s < 0, t inside", &NuDistance::SegmentSegmentSquareDistance,
          NuRay({ 1, 3, 3 }, { -3, -4, 0 }), 10.0f, 0.0f, 0.6f },
        { "segment-segment, s > 1, t > 1", &NuDistance::SegmentSegmentSquareDistance,
          NuRay({ -4, 4, -1 }, { 3, -1, 0 }), 11.0f, 0.0f, 1.0f },
        { "segment-segment, s > 1, t < 0", &NuDistance::SegmentSegmentSquareDistance,
          NuRay({ 3, 2, -1 }, { -3, 3, -4 }), 9.0f, 1.0f, 0.0f },
    };
    const NuRay first({ 0, 0, 0 }, { 1, 0, 0 });
    for (const Case& c : cases) {
        float s = -7.0f, t = -7.0f;
        EXPECT_NEAR(c.query(first, c.second, &s, &t), c.value, 1e-5) << c.name;
        EXPECT_NEAR(s, c.s, 1e-6) << c.name;
        EXPECT_NEAR(t, c.t, 1e-6) << c.name;
    }
}

TEST(NuDistance, VectorKernelsMatchReferenceKernels)
{
    std::mt19937 generator = MakeGenerator();
    // Comparing bytes is stricter than ==: it tells -0 from +0 and accepts two NaNs with the same
    // bits.
    const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int index = 0; index < 20000; ++index) {
        const auto [first, second] = RandomPair(generator, index);
        const NuVector point = RandomVector(generator, 6.0f);
        NuDistancePairTerms reference, vector;
        NuDistanceKernelsReference.PairTerms(first, second, reference);
        NuDistanceKernelsVector.PairTerms(first, second, vector);
        // The whole struct is compared, so both kernels have to fill each member, and padding
        // would count as well.
        ASSERT_EQ(std::memcmp(&reference, &vector, sizeof reference), 0) << index;
        using PointKernel = float (*)(const NuVector&, const NuRay&, float*);
        const std::pair<PointKernel, PointKernel> kernels[] = {
            { NuDistanceKernelsReference.PointLine, NuDistanceKernelsVector.PointLine },
            { NuDistanceKernelsReference.PointRay, NuDistanceKernelsVector.PointRay },
            { NuDistanceKernelsReference.PointSegment, NuDistanceKernelsVector.PointSegment },
        };
        for (const auto& [referenceKernel, vectorKernel] : kernels) {
            float referenceT = 0.0f, vectorT = 0.0f;
            const float referenceValue = referenceKernel(point, first, &referenceT);
            const float vectorValue = vectorKernel(point, first, &vectorT);
            ASSERT_TRUE(same(referenceValue, vectorValue)) << index;
            ASSERT_TRUE(same(referenceT, vectorT)) << index;
        }
    }
}

TEST(NuDistance, SelectionSwitchesTheTableAndKeepsResults)
{
    std::mt19937 generator = MakeGenerator();
    std::vector<float> results[2];
    for (int variant = 0; variant < 2; ++variant) {
        NuSelectDistanceKernels(variant == 0 ? 1 : 2);
        // EXPECT is used so that a failure here still lets the test reach the final selection that
        // restores the table.
        EXPECT_EQ(&NuDistanceKernels(), variant == 0 ? &NuDistanceKernelsReference : &NuDistanceKernelsVector);
        // Each variant works on its own copy of the untouched generator, so both see identical
        // pairs.
        std::mt19937 local = generator;
        for (int index = 0; index < 2000; ++index) {
            const auto [first, second] = RandomPair(local, index);
            float s = 0.0f, t = 0.0f;
            results[variant].push_back(NuDistance::SegmentSegmentSquareDistance(first, second, &s, &t));
            results[variant].push_back(s);
            results[variant].push_back(t);
            results[variant].push_back(NuDistance::RaySegmentSquareDistance(first, second, &s, &t));
            results[variant].push_back(s);
        }
    }
    // Checks that a value above 2 also maps to the vector table.
    NuSelectDistanceKernels(6);
    EXPECT_EQ(&NuDistanceKernels(), &NuDistanceKernelsVector);
    // Puts the selection back to the effective backend, since tests run later in this process use
    // the same table.
    NuSelectDistanceKernels(NuGetSIMDEffectiveBackend());
    // Both vectors hold 2000 * 5 floats pushed in the same order, so one length serves for both.
    EXPECT_EQ(std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)), 0);
}
