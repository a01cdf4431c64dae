/*
 * Tests two moving spheres, a line against a sphere, and a sphere against a box. The public
 * NuIntersect functions only forward to the kernel table that NuSphereQueryKernelsCurrent returns,
 * and the scalar kernels here form the reference table. The sphere-sphere kernel reduces its
 * problem to a quadratic in time, which FirstContact solves through SolveQuadratic and then sorts.
 * Those two stay outside the unnamed namespace because the vector kernel calls FirstContact as
 * well.
 */
#include "NuIntersect.h"

#include "NuBbox.h"
#include "NuIntersectKernels.h"
#include "NuRay.h"
#include "NuSphere.h"
#include "NuVector.h"

#include <cmath>

namespace NuSphereQueries {

// a t^2 + b t + c = 0 in double precision; false without a real root (both
// roots then 0).
bool SolveQuadratic(float a, float b, float c, float& root0, float& root1)
{
    // The product of two floats is exact in double, so the discriminant is rounded only once, by
    // its subtraction.
    const double da = a;
    const double db = b;
    const double dc = c;
    if (da != 0.0) {
        const double discriminant = db * db - 4.0 * da * dc;
        if (discriminant > 0.0) {
            const double root = std::sqrt(discriminant);
            // For positive a the larger root comes first: a 1, b -3, c 2 has discriminant 1 and
            // gives root0 2, root1 1. A negative a turns the order round.
            root0 = static_cast<float>((root - db) / (2.0 * da));
            root1 = static_cast<float>((-db - root) / (2.0 * da));
            return true;
        }
        if (discriminant == 0.0) {
            root0 = root1 = static_cast<float>(-db / (2.0 * da));
            return true;
        }
        root0 = root1 = 0.0f;
        return false;
    }
    if (db != 0.0) {
        root0 = root1 = static_cast<float>(-dc / db);
        return true;
    }
    root0 = root1 = 0.0f;
    return false;
}

int FirstContact(float a, float b, float c, float& t0, float& t1)
{
    if (!SolveQuadratic(a, b, c, t0, t1))
        return 0;
    // With a positive a the solver hands back the later time first.
    if (t0 > t1) {
        const float later = t0;
        t0 = t1;
        t1 = later;
    }
    // Only the entry time decides, and both times are written even when it lies outside the move.
    // Radii 1 and 1, 4 apart and closing by 4, give a 16, b -32, c 12 and times 0.5 and 1.5, a
    // hit; closing by 1 gives 2 and 6, no hit.
    return t0 >= 0.0f && t0 <= 1.0f ? 1 : 0;
}

} // namespace NuSphereQueries

namespace {

int ReferenceSphereSphere(const NuSphere& sphere0, const NuVector& end0, const NuSphere& sphere1, const NuVector& end1,
                          float* t0, float* t1)
{
    float localT0 = 0.0f;
    float localT1 = 0.0f;
    float& first = t0 ? *t0 : localT0;
    float& last = t1 ? *t1 : localT1;
    const NuVector move0 = end0 - sphere0.Center;
    const NuVector move1 = end1 - sphere1.Center;
    const NuVector relativeMove = move1 - move0;
    const NuVector offset = sphere1.Center - sphere0.Center;
    const float radius = sphere0.Radius + sphere1.Radius;
    const float squareRadius = radius * radius;
    const float squareOffset = offset.Dot(offset);
    // Spheres that already touch or overlap end here, so c is positive below and equal moves (a
    // and b both 0) find no root.
    if (squareRadius >= squareOffset) {
        first = last = 0.0f;
        return 1;
    }
    return NuSphereQueries::FirstContact(relativeMove.Dot(relativeMove), 2.0f * relativeMove.Dot(offset),
                                         squareOffset - squareRadius, first, last);
}

// The points are on the ray's whole line, behind the origin as well.
int ReferenceRaySphere(const NuRay& ray, const NuSphere& sphere, NuVector* p1, NuVector* p2)
{
    const float squareLength = ray.Direction.Dot(ray.Direction);
    // Must precede the division by the length.
    if (squareLength <= NuEpsilon)
        return 0;
    const float length = std::sqrt(squareLength);
    const NuVector unit(ray.Direction.x / length, ray.Direction.y / length, ray.Direction.z / length);
    const NuVector w = sphere.Center - ray.Origin;
    const float m = w.Dot(unit);
    // h is the square of half the chord. Origin 0, unit (1,0,0), center (5,3,0) and radius 5 give
    // m 5, h 25 - (34 - 25) = 16 and s 4, so the points lie at x 1 and x 9.
    const float h = sphere.Radius * sphere.Radius - (w.Dot(w) - m * m);
    if (h < 0.0f)
        return 0;
    if (h > 0.0f) {
        const float s = std::sqrt(h);
        if (p1)
            *p1 = ray.Origin + unit * (m - s);
        if (p2)
            *p2 = ray.Origin + unit * (m + s);
        return 2;
    }
    // A tangent point goes to p1, or to p2 only when p1 is null; with both given, p2 is left
    // untouched.
    NuVector* single = p1 ? p1 : p2;
    if (single)
        *single = ray.Origin + unit * m;
    return 1;
}

int ReferenceSphereAABB(const NuSphere& sphere, const NuBbox& box)
{
    // An axis on which the center lies within the box adds nothing. For a box from 0 to 1 and
    // center (3, 0.5, -1) the sum is 4 + 0 + 1 = 5, so radius 2 misses. Exact contact counts as a
    // hit.
    float squareDistance = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float c = sphere.Center[axis];
        if (c < box.Min[axis])
            squareDistance += (box.Min[axis] - c) * (box.Min[axis] - c);
        else if (c > box.Max[axis])
            squareDistance += (c - box.Max[axis]) * (c - box.Max[axis]);
    }
    return sphere.Radius * sphere.Radius >= squareDistance ? 1 : 0;
}

} // namespace

const NuSphereQueryKernels NuSphereQueryKernelsReference = {
    &ReferenceSphereSphere,
    &ReferenceRaySphere,
    &ReferenceSphereAABB,
};

int NuIntersect::RaySphere(const NuRay& ray, const NuSphere& sphere, NuVector* p1, NuVector* p2)
{
    return NuSphereQueryKernelsCurrent().RaySphere(ray, sphere, p1, p2);
}

int NuIntersect::SphereAABB(const NuSphere& sphere, const NuBbox& box)
{
    return NuSphereQueryKernelsCurrent().SphereAABB(sphere, box);
}

int NuIntersect::SphereSphere(const NuSphere& sphere0, const NuVector& end0, const NuSphere& sphere1,
                              const NuVector& end1, float* t0, float* t1)
{
    return NuSphereQueryKernelsCurrent().SphereSphere(sphere0, end0, sphere1, end1, t0, t1);
}
