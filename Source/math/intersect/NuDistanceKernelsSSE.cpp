/*
 * SSE versions of the pair set-up and the three point queries, using the same formulas and
 * branches as the scalar kernels. Vectors are loaded into registers, dot products are taken there,
 * and only the finished terms, parameters and squared distances leave as floats. The kernels keep
 * no state and are reached through the table at the end.
 */
#include "NuDistanceKernels.h"

#include "NuIntersectSSE.h"
#include "NuRay.h"

namespace {

using namespace NuIntersectSSE;

void VectorPairTerms(const NuRay& first, const NuRay& second, NuDistancePairTerms& terms)
{
    const __m128 direction0 = Load(first.Direction);
    const __m128 direction1 = Load(second.Direction);
    const __m128 k = _mm_sub_ps(Load(first.Origin), Load(second.Origin));
    // Lanes: D0.D0, D0.D1, D1.D1 and D0.k, D1.k, k.k.
    const __m128 directionDots = Dot3Lanes(direction0, direction0, direction1, _mm_setzero_ps());
    const float a00 = _mm_cvtss_f32(directionDots);
    const float a01 = -_mm_cvtss_f32(Swizzle<1, 1, 1, 1>(directionDots));
    // The last vector given to directionDots is zero, so a11 needs a dot product of its own.
    const float a11 = DotScalar(direction1, direction1);
    const __m128 offsetDots = Dot3Lanes(k, direction0, direction1, k);
    terms.a00 = a00;
    terms.a01 = a01;
    terms.a11 = a11;
    terms.b0 = _mm_cvtss_f32(offsetDots);
    terms.b1 = -_mm_cvtss_f32(Swizzle<1, 1, 1, 1>(offsetDots));
    terms.c = _mm_cvtss_f32(Swizzle<2, 2, 2, 2>(offsetDots));
    const __m128 determinant =
        _mm_sub_ss(_mm_mul_ss(_mm_set_ss(a00), _mm_set_ss(a11)), _mm_mul_ss(_mm_set_ss(a01), _mm_set_ss(a01)));
    terms.det = _mm_cvtss_f32(Absolute(determinant));
}

float VectorPointLine(const NuVector& point, const NuRay& line, float* t)
{
    const __m128 direction = Load(line.Direction);
    const __m128 d = _mm_sub_ps(Load(point), Load(line.Origin));
    const __m128 parameter = _mm_div_ss(Dot(d, direction), Dot(direction, direction));
    if (t)
        *t = _mm_cvtss_f32(parameter);
    // The scalar division leaves the quotient in the lowest lane only, so it must be spread to the
    // other lanes before scaling the whole direction.
    const __m128 offset = _mm_sub_ps(d, _mm_mul_ps(direction, SplatX(parameter)));
    return DotScalar(offset, offset);
}

float VectorPointRay(const NuVector& point, const NuRay& ray, float* t)
{
    const __m128 direction = Load(ray.Direction);
    __m128 d = _mm_sub_ps(Load(point), Load(ray.Origin));
    const __m128 e = Dot(d, direction);
    __m128 parameter = _mm_setzero_ps();
    // Points behind the origin keep t = 0 and the unchanged d, and a zero direction never reaches
    // the division.
    if (_mm_cvtss_f32(e) > 0.0f) {
        parameter = _mm_div_ss(e, Dot(direction, direction));
        d = _mm_sub_ps(d, _mm_mul_ps(direction, SplatX(parameter)));
    }
    if (t)
        *t = _mm_cvtss_f32(parameter);
    return DotScalar(d, d);
}

float VectorPointSegment(const NuVector& point, const NuRay& segment, float* t)
{
    const __m128 direction = Load(segment.Direction);
    __m128 d = _mm_sub_ps(Load(point), Load(segment.Origin));
    const __m128 e = Dot(d, direction);
    const __m128 length = Dot(direction, direction);
    __m128 parameter = _mm_setzero_ps();
    if (_mm_cvtss_f32(e) > 0.0f) {
        // Comparing e with the squared length decides t < 1 without dividing. With direction
        // (2,0,0) and d = (3,1,0), 6 is not below 4, so t = 1 and the result is |(1,1,0)|^2 = 2.
        if (_mm_cvtss_f32(e) < _mm_cvtss_f32(length)) {
            parameter = _mm_div_ss(e, length);
            d = _mm_sub_ps(d, _mm_mul_ps(direction, SplatX(parameter)));
        } else {
            parameter = _mm_set_ss(1.0f);
            d = _mm_sub_ps(d, direction);
        }
    }
    if (t)
        *t = _mm_cvtss_f32(parameter);
    return DotScalar(d, d);
}

} // namespace

// The entries are positional and must follow the field order of NuDistanceKernelTable.
const NuDistanceKernelTable NuDistanceKernelsVector = {
    &VectorPairTerms,
    &VectorPointLine,
    &VectorPointRay,
    &VectorPointSegment,
};
