/*
 * SSE counterparts of the scalar plane kernels, collected in the vector table. Ray, segment and
 * line queries again pass through one CrossPlane, which takes its decisions on scalar values and
 * uses vector arithmetic for the dot products and the hit point. The box and three-plane kernels
 * replace per-axis branches and component formulas with lane operations. Tolerances, comparison
 * directions and operation order must stay in step with the scalar kernels, or results would
 * change with the selected back end.
 */
#include "NuBbox.h"
#include "NuIntersectKernels.h"
#include "NuIntersectSSE.h"
#include "NuMatrix.h"
#include "NuPlane.h"
#include "NuRay.h"

#include <cmath>

namespace {

using namespace NuIntersectSSE;

enum class Range { Line, Ray, Segment };

// Must equal the limit in the scalar kernels, so that both accept the same segment ends.
constexpr float kSegmentEnd = 1.0f + NuEpsilon;

int CrossPlane(const NuRay& ray, const NuPlane& plane, Range range, bool culled, NuVector& point, float& dist)
{
    const __m128 normal = Load(plane.Normal);
    const __m128 origin = Load(ray.Origin);
    const __m128 direction = Load(ray.Direction);
    const float den = DotScalar(normal, direction);
    if (culled ? den > -NuEpsilon : std::fabs(den) < NuEpsilon)
        return 0;
    const float t = -(DotScalar(normal, origin) + plane.D) / den;
    // As in the scalar kernel, dist is set even when a range check then fails.
    dist = t;
    if (range != Range::Line && t < -NuEpsilon)
        return 0;
    if (range == Range::Segment && t > kSegmentEnd)
        return 0;
    // Store writes three floats, so whatever follows point in memory is kept.
    Store(point, _mm_add_ps(origin, _mm_mul_ps(direction, _mm_set1_ps(t))));
    return 1;
}

int VectorRayPlane(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(ray, plane, Range::Ray, false, point, dist);
}

int VectorRayPlaneCulled(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(ray, plane, Range::Ray, true, point, dist);
}

int VectorSegmentPlane(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(segment, plane, Range::Segment, false, point, dist);
}

int VectorSegmentPlaneCulled(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(segment, plane, Range::Segment, true, point, dist);
}

int VectorLinePlane(const NuRay& line, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(line, plane, Range::Line, false, point, dist);
}

int VectorBoxPlane(const NuBbox& box, const NuPlane& plane)
{
    const __m128 normal = Load(plane.Normal);
    const __m128 min = Load(box.Min);
    const __m128 max = Load(box.Max);
    // One mask replaces the per-axis branch: a set lane means the normal is negative there, so Max
    // is the nearer side. For normal (1, -1, 0), D = 0 and a box from 0 to 1, nearest is -1 and
    // farthest 1, a hit.
    const __m128 negative = _mm_cmplt_ps(normal, _mm_setzero_ps());
    const float nearest = DotScalar(normal, Select(negative, max, min)) + plane.D;
    const float farthest = DotScalar(normal, Select(negative, min, max)) + plane.D;
    return nearest <= 0.0f && 0.0f <= farthest ? 1 : 0;
}

int VectorTransformedBoxPlane(const NuBbox& box, const NuMatrix& matrix, const NuPlane& plane)
{
    const __m128 normal = Load(plane.Normal);
    const __m128 min = Load(box.Min);
    const __m128 max = Load(box.Max);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 center = TransformPoint(_mm_mul_ps(_mm_add_ps(max, min), half), matrix.Data);
    const __m128 halfSize = _mm_mul_ps(_mm_sub_ps(max, min), half);
    // Whole rows of four floats are loaded, but Dot3Lanes leaves the fourth products out of its
    // sum, so the matrix's last column has no effect.
    const __m128 axisDots =
        Dot3Lanes(normal, _mm_loadu_ps(matrix.Data[0]), _mm_loadu_ps(matrix.Data[1]), _mm_loadu_ps(matrix.Data[2]));
    const float radius = _mm_cvtss_f32(Sum3(Absolute(_mm_mul_ps(halfSize, axisDots))));
    // The comparison includes equality, so a box just touching the plane counts as a hit.
    return radius >= std::fabs(DotScalar(normal, center) + plane.D) ? 1 : 0;
}

int VectorPlanes(const NuPlane& plane1, const NuPlane& plane2, const NuPlane& plane3, NuVector& point)
{
    const __m128 normal1 = Load(plane1.Normal);
    const __m128 normal2 = Load(plane2.Normal);
    const __m128 normal3 = Load(plane3.Normal);
    const __m128 cross23 = Cross(normal2, normal3);
    const __m128 det = Dot(normal1, cross23);
    // An exact zero test, as in the scalar kernel; it also keeps the division below from dividing
    // by zero.
    if (_mm_cvtss_f32(det) == 0.0f)
        return 0;
    __m128 sum = _mm_mul_ps(cross23, _mm_set1_ps(-plane1.D));
    // Terms are subtracted one at a time in the scalar order, because regrouping them could round
    // differently.
    sum = _mm_sub_ps(sum, _mm_mul_ps(Cross(normal3, normal1), _mm_set1_ps(plane2.D)));
    sum = _mm_sub_ps(sum, _mm_mul_ps(Cross(normal1, normal2), _mm_set1_ps(plane3.D)));
    // Only lane 0 of det holds the full dot product, so it is spread to the other lanes before
    // dividing.
    Store(point, _mm_div_ps(sum, SplatX(det)));
    return 1;
}

} // namespace

// Positions must follow the struct's declaration order, as the reference table does.
const NuPlaneQueryKernels NuPlaneQueryKernelsVector = {
    &VectorRayPlane,  &VectorRayPlaneCulled, &VectorSegmentPlane,        &VectorSegmentPlaneCulled,
    &VectorLinePlane, &VectorBoxPlane,       &VectorTransformedBoxPlane, &VectorPlanes,
};
