/*
 * Computes squared distances between points, lines, rays and segments, along with the parameters
 * of the closest points. Point queries go straight to the current kernels. Pair queries fetch the
 * coefficients of a quadratic in s and t, deal with parallel directions, then compare the
 * numerators of the free minimum with 0 and det to choose the interior solution or a domain edge.
 * The parallel case needs its own answer because those comparisons mean something only when det is
 * clearly positive. Finish then hands out the parameters and the distance.
 */
#include "NuDistance.h"

#include "NuDistanceKernels.h"
#include "NuRay.h"
#include "NuVector.h"

#include <cfloat>
#include <cmath>

namespace {

// The closest pair of parameters and the squared distance there.
struct ClosestPair
{
    float s;
    float t;
    float value;
};

NuDistancePairTerms PairTerms(const NuRay& first, const NuRay& second)
{
    NuDistancePairTerms terms;
    NuDistanceKernels().PairTerms(first, second, terms);
    return terms;
}

// Besides det < 2^-23, directions whose det is within the rounding of
// a00 a11 (exactly parallel directions give up to about 5 epsilons of it)
// count as parallel: solving with that noise as det gives arbitrary pairs.
bool IsParallel(const NuDistancePairTerms& q) { return q.det < NuEpsilon || q.det < 8.0f * NuEpsilon * q.a00 * q.a11; }

// These are the free minimum's s and t still multiplied by det. Callers can therefore test t > 1
// as fT > det without dividing: with det 4, an fT of 6 stands for t = 1.5.
float SolutionS(const NuDistancePairTerms& q) { return q.a01 * q.b1 - q.a11 * q.b0; }
float SolutionT(const NuDistancePairTerms& q) { return q.a01 * q.b0 - q.a00 * q.b1; }

// Evaluates a00 s^2 + 2 a01 s t + a11 t^2 + 2 b0 s + 2 b1 t + c at the free minimum, so the
// directions must not be parallel. With a00 = a11 = det = 1, a01 = 0, b0 = -2, b1 = -3 and c = 14
// it gives s = 2, t = 3 and value 1.
ClosestPair Interior(const NuDistancePairTerms& q, float fS, float fT)
{
    const float s = fS / q.det;
    const float t = fT / q.det;
    return { s, t, (t * q.a11 + s * q.a01 + 2.0f * q.b1) * t + (t * q.a01 + s * q.a00 + 2.0f * q.b0) * s + q.c };
}

// Edge t = 0 of a shape bounded at s = 1.
ClosestPair EdgeT0(const NuDistancePairTerms& q)
{
    if (q.b0 >= 0.0f)
        return { 0.0f, 0.0f, q.c };
    // Comparing before dividing clamps s to 1 and ensures a00 is above zero where it divides. With
    // a00 = 4, b0 = -2 and c = 5, s is 0.5 and the value 4.
    if (-q.b0 < q.a00) {
        const float s = -q.b0 / q.a00;
        return { s, 0.0f, q.b0 * s + q.c };
    }
    return { 1.0f, 0.0f, q.a00 + 2.0f * q.b0 + q.c };
}

// Edge s = 0 of a shape bounded at t = 1; the ray-segment query takes the
// interior solution up to and including t = 1.
ClosestPair EdgeS0(const NuDistancePairTerms& q, bool inclusiveEnd = false)
{
    if (q.b1 >= 0.0f)
        return { 0.0f, 0.0f, q.c };
    // At equality both branches mean t = 1, so the flag affects only how the value is rounded.
    if (inclusiveEnd ? -q.b1 <= q.a11 : -q.b1 < q.a11) {
        const float t = -q.b1 / q.a11;
        return { 0.0f, t, q.b1 * t + q.c };
    }
    return { 0.0f, 1.0f, q.a11 + 2.0f * q.b1 + q.c };
}

ClosestPair EdgeT1(const NuDistancePairTerms& q)
{
    // Fixing t = 1 turns the linear coefficient of s into b0 + a01 and adds a11 + 2 b1 to the
    // constant; the rest works as on edge t = 0.
    const float m = q.b0 + q.a01;
    if (m >= 0.0f)
        return { 0.0f, 1.0f, q.a11 + 2.0f * q.b1 + q.c };
    if (-m < q.a00) {
        const float s = -m / q.a00;
        return { s, 1.0f, m * s + q.a11 + 2.0f * q.b1 + q.c };
    }
    return { 1.0f, 1.0f, q.a00 + q.a11 + q.c + 2.0f * (q.b0 + q.b1 + q.a01) };
}

ClosestPair EdgeS1(const NuDistancePairTerms& q)
{
    // The mirror of EdgeT1: with s = 1 the linear coefficient of t becomes b1 + a01.
    const float n = q.b1 + q.a01;
    if (n >= 0.0f)
        return { 1.0f, 0.0f, q.a00 + 2.0f * q.b0 + q.c };
    if (-n < q.a11) {
        const float t = -n / q.a11;
        return { 1.0f, t, n * t + q.a00 + 2.0f * q.b0 + q.c };
    }
    return { 1.0f, 1.0f, q.a00 + q.a11 + q.c + 2.0f * (q.b0 + q.b1 + q.a01) };
}

// Edge t = 0 of an unbounded first shape: the foot of the second origin.
ClosestPair LineFoot(const NuDistancePairTerms& q)
{
    // No clamp applies to s here, and the first direction must have a length above zero.
    const float s = -q.b0 / q.a00;
    return { s, 0.0f, q.b0 * s + q.c };
}

// Edge t = 0 of a ray as the first shape.
ClosestPair RayEdgeT0(const NuDistancePairTerms& q)
{
    if (q.b0 < 0.0f)
        return LineFoot(q);
    return { 0.0f, 0.0f, q.c };
}

// Edge s = 0 against a ray as the second shape.
ClosestPair RayEdgeS0(const NuDistancePairTerms& q)
{
    if (q.b1 >= 0.0f)
        return { 0.0f, 0.0f, q.c };
    const float t = -q.b1 / q.a11;
    return { 0.0f, t, q.b1 * t + q.c };
}

// Edge t = 1 of a ray as the first shape.
ClosestPair RayEdgeT1(const NuDistancePairTerms& q)
{
    const float m = q.b0 + q.a01;
    if (m < 0.0f) {
        const float s = -m / q.a00;
        return { s, 1.0f, m * s + q.c + 2.0f * q.b1 + q.a11 };
    }
    return { 0.0f, 1.0f, q.c + 2.0f * q.b1 + q.a11 };
}

// Where the minimum lies outside the parameter domain, it lies on one of the
// two domain edges facing it; the first candidate wins a tie.
ClosestPair Smaller(const ClosestPair& first, const ClosestPair& second)
{
    return second.value < first.value ? second : first;
}

// Both output pointers may be null. The absolute value covers shapes that meet, where rounding can
// leave the squared distance slightly below zero.
float Finish(const ClosestPair& pair, float* s, float* t)
{
    if (s)
        *s = pair.s;
    if (t)
        *t = pair.t;
    return std::fabs(pair.value);
}

// Parallel segments have a closest pair that includes at least one end point, so testing the four
// ends is enough. The strict comparisons keep the earlier candidate on a tie.
ClosestPair ParallelSegments(const NuRay& segment0, const NuRay& segment1)
{
    const auto pointSegment = NuDistanceKernels().PointSegment;
    ClosestPair best = { 0.0f, 0.0f, FLT_MAX };
    float parameter = 0.0f;
    float value = pointSegment(segment0.Origin, segment1, &parameter);
    if (value < best.value)
        best = { 0.0f, parameter, value };
    value = pointSegment(segment0.Origin + segment0.Direction, segment1, &parameter);
    if (value < best.value)
        best = { 1.0f, parameter, value };
    // The roles swap from here on: the returned parameter now lies on segment0 and becomes s.
    value = pointSegment(segment1.Origin, segment0, &parameter);
    if (value < best.value)
        best = { parameter, 0.0f, value };
    value = pointSegment(segment1.Origin + segment1.Direction, segment0, &parameter);
    if (value < best.value)
        best = { parameter, 1.0f, value };
    return best;
}

} // namespace

float NuDistance::PointLineSquareDistance(const NuVector& point, const NuRay& line, float* t)
{
    return NuDistanceKernels().PointLine(point, line, t);
}

float NuDistance::PointRaySquareDistance(const NuVector& point, const NuRay& ray, float* t)
{
    return NuDistanceKernels().PointRay(point, ray, t);
}

float NuDistance::PointSegmentSquareDistance(const NuVector& point, const NuRay& segment, float* t)
{
    return NuDistanceKernels().PointSegment(point, segment, t);
}

float NuDistance::LineLineSquareDistance(const NuRay& line0, const NuRay& line1, float* s, float* t)
{
    const NuDistancePairTerms q = PairTerms(line0, line1);
    // Parallel lines are equally far apart everywhere, so the pair at t = 0 serves as well as any
    // other.
    if (IsParallel(q))
        return Finish(LineFoot(q), s, t);
    return Finish(Interior(q, SolutionS(q), SolutionT(q)), s, t);
}

float NuDistance::LineRaySquareDistance(const NuRay& line, const NuRay& ray, float* s, float* t)
{
    const NuDistancePairTerms q = PairTerms(line, ray);
    const float fT = SolutionT(q);
    // A negative fT puts the free minimum behind the ray's origin, so the closest point of the ray
    // is the origin itself.
    if (IsParallel(q) || fT < 0.0f)
        return Finish(LineFoot(q), s, t);
    return Finish(Interior(q, SolutionS(q), fT), s, t);
}

float NuDistance::LineSegmentSquareDistance(const NuRay& line, const NuRay& segment, float* s, float* t)
{
    const NuDistancePairTerms q = PairTerms(line, segment);
    const float fT = SolutionT(q);
    if (IsParallel(q) || fT < 0.0f)
        return Finish(LineFoot(q), s, t);
    // The free minimum lies past the segment's end, so t is fixed at 1 and s is solved again
    // without bounds.
    if (fT > q.det) {
        const float m = q.b0 + q.a01;
        const float sLine = -m / q.a00;
        return Finish({ sLine, 1.0f, m * sLine + q.a11 + 2.0f * q.b1 + q.c }, s, t);
    }
    return Finish(Interior(q, SolutionS(q), fT), s, t);
}

float NuDistance::RayRaySquareDistance(const NuRay& ray0, const NuRay& ray1, float* s, float* t)
{
    const NuDistancePairTerms q = PairTerms(ray0, ray1);
    // If ray0 runs towards ray1's origin (b0 < 0), that origin's foot on ray0 is used, otherwise
    // ray0's own origin against ray1. This answers both the parallel case and the one with both
    // parameters negative.
    const ClosestPair fromOrigins = q.b0 < 0.0f ? LineFoot(q) : RayEdgeS0(q);
    if (IsParallel(q))
        return Finish(fromOrigins, s, t);
    const float fS = SolutionS(q);
    const float fT = SolutionT(q);
    if (fS < 0.0f) {
        if (fT < 0.0f)
            return Finish(fromOrigins, s, t);
        // With b0 >= 0 the distance does not fall along edge t = 0, so its best point is the
        // corner, which edge s = 0 also covers.
        if (q.b0 >= 0.0f)
            return Finish(RayEdgeS0(q), s, t);
        return Finish(Smaller(LineFoot(q), RayEdgeS0(q)), s, t);
    }
    if (fT < 0.0f)
        return Finish(RayEdgeT0(q), s, t);
    return Finish(Interior(q, fS, fT), s, t);
}

float NuDistance::RaySegmentSquareDistance(const NuRay& ray, const NuRay& segment, float* s, float* t)
{
    const NuDistancePairTerms q = PairTerms(ray, segment);
    // A positive a01 means opposite directions. The segment end lying furthest along the ray is
    // then t = 0, otherwise t = 1, and that end is the one to measure.
    if (IsParallel(q))
        return Finish(q.a01 > 0.0f ? RayEdgeT0(q) : RayEdgeT1(q), s, t);
    const float fS = SolutionS(q);
    const float fT = SolutionT(q);
    if (fT >= 0.0f && fT <= q.det) {
        if (fS >= 0.0f)
            return Finish(Interior(q, fS, fT), s, t);
        return Finish(EdgeS0(q, true), s, t);
    }
    if (fS >= 0.0f)
        return Finish(fT > q.det ? RayEdgeT1(q) : RayEdgeT0(q), s, t);
    // Both parameters are out of range here, so either edge at the corner may hold the minimum and
    // both are evaluated.
    if (fT > q.det)
        return Finish(Smaller(RayEdgeT1(q), EdgeS0(q, true)), s, t);
    return Finish(Smaller(RayEdgeT0(q), EdgeS0(q, true)), s, t);
}

float NuDistance::SegmentSegmentSquareDistance(const NuRay& segment0, const NuRay& segment1, float* s, float* t)
{
    const NuDistancePairTerms q = PairTerms(segment0, segment1);
    if (IsParallel(q))
        return Finish(ParallelSegments(segment0, segment1), s, t);
    const float fS = SolutionS(q);
    const float fT = SolutionT(q);
    const bool tInside = fT >= 0.0f && fT <= q.det;
    // The branches split the plane into nine regions around the unit square of s and t; this one
    // takes the three with s in range.
    if (fS >= 0.0f && fS <= q.det) {
        if (tInside)
            return Finish(Interior(q, fS, fT), s, t);
        return Finish(fT > q.det ? EdgeT1(q) : EdgeT0(q), s, t);
    }
    if (fS > q.det) {
        if (tInside)
            return Finish(EdgeS1(q), s, t);
        return Finish(Smaller(EdgeS1(q), fT > q.det ? EdgeT1(q) : EdgeT0(q)), s, t);
    }
    // At the corner s = 0, t = 1, the sign of b0 + a01 tells whether the distance falls along edge
    // t = 1; if not, the minimum is on edge s = 0.
    if (fT > q.det)
        return Finish(q.b0 + q.a01 < 0.0f ? EdgeT1(q) : EdgeS0(q), s, t);
    // The same slope test at the corner s = 0, t = 0, where the coefficient is b0 alone.
    if (fT < 0.0f)
        return Finish(q.b0 < 0.0f ? EdgeT0(q) : EdgeS0(q), s, t);
    if (q.b0 >= 0.0f)
        return Finish(EdgeS0(q), s, t);
    return Finish(Smaller(EdgeT0(q), EdgeS0(q)), s, t);
}
