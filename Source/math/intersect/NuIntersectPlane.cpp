/*
 * Provides the scalar plane queries, their reference table, and the public NuIntersect entry
 * points for planes. An entry point loads the current table and forwards its arguments, so the
 * same call may run scalar or SSE code depending on the selection. The ray, segment and line
 * kernels share CrossPlane and differ only in the accepted parameter range and in culling. Box
 * tests compare signed distances with zero, and the three-plane test solves a linear system.
 */
#include "NuIntersect.h"

#include "NuBbox.h"
#include "NuIntersectKernels.h"
#include "NuMatrix.h"
#include "NuPlane.h"
#include "NuRay.h"
#include "NuVector.h"

#include <cmath>

namespace {

// Line accepts any parameter, Ray drops those below -NuEpsilon, and Segment also drops those above
// kSegmentEnd.
enum class Range { Line, Ray, Segment };

// The largest parameter a segment accepts: 1 + 2^-23.
constexpr float kSegmentEnd = 1.0f + NuEpsilon;

// Solves Normal.(Origin + t Direction) + D = 0 for t. With normal (0, 0, 1), D = -5, origin 0 and
// direction (0, 0, 10), den is 10 and t is 0.5, giving the point (0, 0, 5).
int CrossPlane(const NuRay& ray, const NuPlane& plane, Range range, bool culled, NuVector& point, float& dist)
{
    const float den = plane.Normal.Dot(ray.Direction);
    // Culling keeps only directions running against the normal; otherwise just near-parallel ones
    // are dropped. Both outputs stay untouched here, and the division below never sees a zero den.
    if (culled ? den > -NuEpsilon : std::fabs(den) < NuEpsilon)
        return 0;
    const float t = -(plane.Normal.Dot(ray.Origin) + plane.D) / den;
    // Written before the range checks, so a miss by range still changes dist but not point. The
    // value is in units of Direction's length.
    dist = t;
    if (range != Range::Line && t < -NuEpsilon)
        return 0;
    if (range == Range::Segment && t > kSegmentEnd)
        return 0;
    point = ray.Origin + ray.Direction * t;
    return 1;
}

int ReferenceRayPlane(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(ray, plane, Range::Ray, false, point, dist);
}

int ReferenceRayPlaneCulled(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(ray, plane, Range::Ray, true, point, dist);
}

int ReferenceSegmentPlane(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(segment, plane, Range::Segment, false, point, dist);
}

int ReferenceSegmentPlaneCulled(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(segment, plane, Range::Segment, true, point, dist);
}

int ReferenceLinePlane(const NuRay& line, const NuPlane& plane, NuVector& point, float& dist)
{
    return CrossPlane(line, plane, Range::Line, false, point, dist);
}

int ReferenceBoxPlane(const NuBbox& box, const NuPlane& plane)
{
    // Picks the corners with the lowest and highest signed distance, which needs Min <= Max on
    // each axis. For normal (-1, 0, 0), D = 1 and x from 0 to 2, the distances are -1 and 1, so
    // the plane cuts the box.
    NuVector nearest = box.Min;
    NuVector farthest = box.Max;
    for (int axis = 0; axis < 3; ++axis)
        if (plane.Normal[axis] < 0.0f) {
            nearest[axis] = box.Max[axis];
            farthest[axis] = box.Min[axis];
        }
    return plane.Classify(nearest) <= 0.0f && 0.0f <= plane.Classify(farthest) ? 1 : 0;
}

int ReferenceTransformedBoxPlane(const NuBbox& box, const NuMatrix& matrix, const NuPlane& plane)
{
    const NuVector center = NuMultiplyVector(matrix, (box.Max + box.Min) * 0.5f);
    const NuVector half = (box.Max - box.Min) * 0.5f;
    // The box's reach along the normal, summed over its three transformed half axes. The normal
    // need not be unit length, since the centre's distance below scales with it too.
    const float radius = std::fabs(half.x * matrix.GetRow(0).Dot(plane.Normal)) +
                         std::fabs(half.y * matrix.GetRow(1).Dot(plane.Normal)) +
                         std::fabs(half.z * matrix.GetRow(2).Dot(plane.Normal));
    return radius >= std::fabs(plane.Normal.Dot(center) + plane.D) ? 1 : 0;
}

// No tolerance: nearly parallel planes meet far away.
int ReferencePlanes(const NuPlane& plane1, const NuPlane& plane2, const NuPlane& plane3, NuVector& point)
{
    // Cramer's rule with cross products. Normals along x, y and z with D = -1, -2, -3 give det 1
    // and the point (1, 2, 3).
    const NuVector cross23 = NuVector::Cross(plane2.Normal, plane3.Normal);
    const float det = plane1.Normal.Dot(cross23);
    // Zero when the normals are linearly dependent, as with two parallel planes; point is then
    // left alone.
    if (det == 0.0f)
        return 0;
    const NuVector cross31 = NuVector::Cross(plane3.Normal, plane1.Normal);
    const NuVector cross12 = NuVector::Cross(plane1.Normal, plane2.Normal);
    const NuVector sum = cross23 * -plane1.D - cross31 * plane2.D - cross12 * plane3.D;
    point = NuVector(sum.x / det, sum.y / det, sum.z / det);
    return 1;
}

} // namespace

// Entries are matched by position, and the first five share a signature, so a wrong order would
// compile unnoticed.
const NuPlaneQueryKernels NuPlaneQueryKernelsReference = {
    &ReferenceRayPlane,  &ReferenceRayPlaneCulled, &ReferenceSegmentPlane,        &ReferenceSegmentPlaneCulled,
    &ReferenceLinePlane, &ReferenceBoxPlane,       &ReferenceTransformedBoxPlane, &ReferencePlanes,
};

int NuIntersect::RayPlane(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist)
{
    return NuPlaneQueryKernelsCurrent().RayPlane(ray, plane, point, dist);
}

int NuIntersect::RayPlaneCulled(const NuRay& ray, const NuPlane& plane, NuVector& point, float& dist)
{
    return NuPlaneQueryKernelsCurrent().RayPlaneCulled(ray, plane, point, dist);
}

int NuIntersect::SegmentPlane(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist)
{
    return NuPlaneQueryKernelsCurrent().SegmentPlane(segment, plane, point, dist);
}

int NuIntersect::SegmentPlaneCulled(const NuRay& segment, const NuPlane& plane, NuVector& point, float& dist)
{
    return NuPlaneQueryKernelsCurrent().SegmentPlaneCulled(segment, plane, point, dist);
}

int NuIntersect::LinePlane(const NuRay& line, const NuPlane& plane, NuVector& point, float& dist)
{
    return NuPlaneQueryKernelsCurrent().LinePlane(line, plane, point, dist);
}

int NuIntersect::BoxPlane(const NuBbox& box, const NuPlane& plane)
{
    return NuPlaneQueryKernelsCurrent().BoxPlane(box, plane);
}

// The overload with a matrix maps to a separate table entry, TransformedBoxPlane.
int NuIntersect::BoxPlane(const NuBbox& box, const NuMatrix& matrix, const NuPlane& plane)
{
    return NuPlaneQueryKernelsCurrent().TransformedBoxPlane(box, matrix, plane);
}

int NuIntersect::Planes(const NuPlane& plane1, const NuPlane& plane2, const NuPlane& plane3, NuVector& point)
{
    return NuPlaneQueryKernelsCurrent().Planes(plane1, plane2, plane3, point);
}
