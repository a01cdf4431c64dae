/*
 * Implements the SSE frustum queries and gathers them in a table that callers reach through the
 * current-variant pointer. The face and box tests reject a shape lying wholly on the positive side
 * of one frustum plane, so plane normals must point outward. The OBB test instead compares
 * projected intervals on eight axes. A result of 0 means a separation was found; 1 means only that
 * no tested plane or axis separates the shapes.
 */
#include "NuBbox.h"
#include "NuFrustum.h"
#include "NuIntersectKernels.h"
#include "NuIntersectSSE.h"
#include "NuMatrix.h"

#include <cmath>

namespace {

using namespace NuIntersectSSE;

int VectorFrustumFace(const NuFrustum& frustum, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2)
{
    const __m128 v0 = Load(pt0);
    const __m128 v1 = Load(pt1);
    const __m128 v2 = Load(pt2);
    const NuPlane* planes[6] = { &frustum.NearPlane,  &frustum.FarPlane,    &frustum.LeftPlane,
                                 &frustum.RightPlane, &frustum.BottomPlane, &frustum.TopPlane };
    for (const NuPlane* plane : planes) {
        // Lanes 0 to 2 hold the vertices' signed distances; lane 3 holds just D, which Mask3
        // drops.
        const __m128 distances = _mm_add_ps(Dot3Lanes(Load(plane->Normal), v0, v1, v2), _mm_set1_ps(plane->D));
        // The value 7 means x, y and z lanes are all strictly positive; a vertex exactly on the
        // plane keeps the triangle.
        if (Mask3(_mm_cmpgt_ps(distances, _mm_setzero_ps())) == 7)
            return 0;
    }
    return 1;
}

int VectorFrustumOBB(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix)
{
    const __m128 min = Load(box.Min);
    const __m128 max = Load(box.Max);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 center = TransformPoint(_mm_mul_ps(_mm_add_ps(max, min), half), matrix.Data);
    alignas(16) float halfSize[4];
    _mm_store_ps(halfSize, _mm_mul_ps(_mm_sub_ps(max, min), half));
    __m128 axes[3];
    alignas(16) float scaledHalfSize[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    for (int row = 0; row < 3; ++row) {
        const __m128 axis = Load(matrix.GetRow(row));
        const __m128 length = _mm_sqrt_ss(Dot(axis, axis));
        const float lengthValue = _mm_cvtss_f32(length);
        // A row of zero length stays a zero axis instead of becoming NaN; its intervals both
        // collapse to 0, so it never rejects.
        axes[row] = lengthValue != 0.0f ? _mm_div_ps(axis, SplatX(length)) : axis;
        scaledHalfSize[row] = halfSize[row] * lengthValue;
    }
    const __m128 halfSizes = _mm_load_ps(scaledHalfSize);
    const __m128 offset = _mm_sub_ps(center, Load(frustum.Origin));
    const __m128 dir = Load(frustum.Dir);
    const __m128 right = Load(frustum.Right);
    const __m128 up = Load(frustum.Up);
    const __m128 testAxes[8] = { axes[0],
                                 axes[1],
                                 axes[2],
                                 Load(frustum.FarPlane.Normal),
                                 Load(frustum.BottomPlane.Normal),
                                 Load(frustum.TopPlane.Normal),
                                 Load(frustum.LeftPlane.Normal),
                                 Load(frustum.RightPlane.Normal) };
    for (const __m128 axis : testAxes) {
        alignas(16) float frame[4];
        _mm_store_ps(frame, Dot3Lanes(axis, dir, right, up));
        const float q = frustum.Near * frame[0];
        // q ± u is the near rectangle's projection, measured from the frustum origin.
        const float u = frustum.HalfWidth * std::fabs(frame[1]) + frustum.HalfHeight * std::fabs(frame[2]);
        float lower = q - u;
        float upper = q + u;
        // The far end is the near rectangle scaled by FarNearRatio, so only a bound pointing away
        // from zero grows. With ratio 10, [1, 1] becomes [1, 10] and [-0.5, 0.5] becomes [-5, 5].
        if (lower < 0.0f)
            lower *= frustum.FarNearRatio;
        if (upper > 0.0f)
            upper *= frustum.FarNearRatio;
        const float z = DotScalar(axis, offset);
        const float r =
            _mm_cvtss_f32(Sum3(_mm_mul_ps(Absolute(Dot3Lanes(axis, axes[0], axes[1], axes[2])), halfSizes)));
        if (lower > z + r || upper < z - r)
            return 0;
    }
    return 1;
}

int VectorFrustumBox(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix)
{
    const __m128 min = Load(box.Min);
    const __m128 max = Load(box.Max);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 center = TransformPoint(_mm_mul_ps(_mm_add_ps(max, min), half), matrix.Data);
    const __m128 halfSize = _mm_mul_ps(_mm_sub_ps(max, min), half);
    // Rows are not normalized here, so any scale in the matrix goes straight into the half axes.
    const __m128 halfAxis0 = _mm_mul_ps(Load(matrix.GetRow(0)), SplatX(halfSize));
    const __m128 halfAxis1 = _mm_mul_ps(Load(matrix.GetRow(1)), SplatY(halfSize));
    const __m128 halfAxis2 = _mm_mul_ps(Load(matrix.GetRow(2)), SplatZ(halfSize));
    const NuPlane* planes[6] = { &frustum.NearPlane,  &frustum.FarPlane, &frustum.LeftPlane,
                                 &frustum.RightPlane, &frustum.TopPlane, &frustum.BottomPlane };
    for (const NuPlane* plane : planes) {
        const __m128 normal = Load(plane->Normal);
        const float extent = _mm_cvtss_f32(Sum3(Absolute(Dot3Lanes(normal, halfAxis0, halfAxis1, halfAxis2))));
        // The box is outside when its centre is farther out than its reach along the normal:
        // distance 3 with extent 2 rejects, distance 2 does not.
        if (DotScalar(normal, center) + plane->D > extent)
            return 0;
    }
    return 1;
}

} // namespace

// FrustumOBB and FrustumBox share a signature, so swapping them here would still compile.
const NuFrustumQueryKernels NuFrustumQueryKernelsVector = {
    &VectorFrustumFace,
    &VectorFrustumOBB,
    &VectorFrustumBox,
};
