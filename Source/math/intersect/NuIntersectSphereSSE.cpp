/*
 * SSE forms of the three sphere kernels, gathered in the vector table. They take the same branches
 * in the same order as the scalar kernels and share FirstContact, so a change to one set has to be
 * repeated in the other to keep the answers equal.
 */
#include "NuBbox.h"
#include "NuIntersectKernels.h"
#include "NuIntersectSSE.h"
#include "NuRay.h"
#include "NuSphere.h"

#include <cmath>

namespace {

using namespace NuIntersectSSE;

int VectorSphereSphere(const NuSphere& sphere0, const NuVector& end0, const NuSphere& sphere1, const NuVector& end1,
                       float* t0, float* t1)
{
    float localT0 = 0.0f;
    float localT1 = 0.0f;
    float& first = t0 ? *t0 : localT0;
    float& last = t1 ? *t1 : localT1;
    const __m128 center0 = Load(sphere0.Center);
    const __m128 center1 = Load(sphere1.Center);
    // Each sphere's own move is formed first, as in the scalar kernel; another grouping would
    // round differently.
    const __m128 relativeMove = _mm_sub_ps(_mm_sub_ps(Load(end1), center1), _mm_sub_ps(Load(end0), center0));
    const __m128 offset = _mm_sub_ps(center1, center0);
    const float radius = sphere0.Radius + sphere1.Radius;
    const float squareRadius = radius * radius;
    const float squareOffset = DotScalar(offset, offset);
    if (squareRadius >= squareOffset) {
        first = last = 0.0f;
        return 1;
    }
    return NuSphereQueries::FirstContact(DotScalar(relativeMove, relativeMove), 2.0f * DotScalar(relativeMove, offset),
                                         squareOffset - squareRadius, first, last);
}

int VectorRaySphere(const NuRay& ray, const NuSphere& sphere, NuVector* p1, NuVector* p2)
{
    const __m128 direction = Load(ray.Direction);
    const __m128 squareLength = Dot(direction, direction);
    if (_mm_cvtss_f32(squareLength) <= NuEpsilon)
        return 0;
    const __m128 origin = Load(ray.Origin);
    // The square root is valid in lane 0 only, so it is spread before the division. Lane 3 of
    // direction is 0 and stays 0.
    const __m128 unit = _mm_div_ps(direction, SplatX(_mm_sqrt_ss(squareLength)));
    const __m128 w = _mm_sub_ps(Load(sphere.Center), origin);
    const float m = DotScalar(w, unit);
    const float h = sphere.Radius * sphere.Radius - (DotScalar(w, w) - m * m);
    if (h < 0.0f)
        return 0;
    if (h > 0.0f) {
        const float s = std::sqrt(h);
        if (p1)
            Store(*p1, _mm_add_ps(origin, _mm_mul_ps(unit, _mm_set1_ps(m - s))));
        if (p2)
            Store(*p2, _mm_add_ps(origin, _mm_mul_ps(unit, _mm_set1_ps(m + s))));
        return 2;
    }
    NuVector* single = p1 ? p1 : p2;
    if (single)
        Store(*single, _mm_add_ps(origin, _mm_mul_ps(unit, _mm_set1_ps(m))));
    return 1;
}

int VectorSphereAABB(const NuSphere& sphere, const NuBbox& box)
{
    const __m128 center = Load(sphere.Center);
    const __m128 min = Load(box.Min);
    const __m128 max = Load(box.Max);
    const __m128 below = _mm_cmplt_ps(center, min);
    // Masking out the lanes already below keeps the scalar else-if. With Min 2, Max 0 and center 1
    // both comparisons hold, and without the mask the OR would mix the bits of two differences.
    const __m128 above = _mm_andnot_ps(below, _mm_cmpgt_ps(center, max));
    // Lanes in neither mask become 0 and add nothing to the sum.
    const __m128 gap =
        _mm_or_ps(_mm_and_ps(below, _mm_sub_ps(min, center)), _mm_and_ps(above, _mm_sub_ps(center, max)));
    const float squareDistance = _mm_cvtss_f32(Sum3(_mm_mul_ps(gap, gap)));
    return sphere.Radius * sphere.Radius >= squareDistance ? 1 : 0;
}

} // namespace

const NuSphereQueryKernels NuSphereQueryKernelsVector = {
    &VectorSphereSphere,
    &VectorRaySphere,
    &VectorSphereAABB,
};
