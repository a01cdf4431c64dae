/*
 * Tests triangles and transformed boxes against a view frustum. The NuIntersect methods pass each
 * query to the table returned by NuFrustumQueryKernelsCurrent, and the scalar Reference functions
 * here fill one such table. A positive Classify value is taken as outside a plane. The tests look
 * for a plane or axis that separates the shapes and return 0 when they find one.
 */
#include "NuIntersect.h"

#include "NuBbox.h"
#include "NuFrustum.h"
#include "NuIntersectKernels.h"
#include "NuMatrix.h"
#include "NuPlane.h"
#include "NuVector.h"

#include <cmath>

namespace {

// Rejects only when one plane has all three vertices outside it, so a triangle that passes near a
// corner can get 1 without touching the frustum. A vertex exactly on a plane is not outside.
int ReferenceFrustumFace(const NuFrustum& frustum, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2)
{
    const NuPlane* planes[6] = { &frustum.NearPlane,  &frustum.FarPlane,    &frustum.LeftPlane,
                                 &frustum.RightPlane, &frustum.BottomPlane, &frustum.TopPlane };
    for (const NuPlane* plane : planes)
        if (plane->Classify(pt0) > 0.0f && plane->Classify(pt1) > 0.0f && plane->Classify(pt2) > 0.0f)
            return 0;
    return 1;
}

int ReferenceFrustumOBB(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix)
{
    const NuVector center = NuMultiplyVector(matrix, (box.Max + box.Min) * 0.5f);
    const NuVector half = (box.Max - box.Min) * 0.5f;
    NuVector axes[3];
    float halfSizes[3];
    for (int row = 0; row < 3; ++row) {
        const NuVector axis = matrix.GetRow(row);
        const float length = axis.Magnitude();
        // The row's length moves into the half size, so a scaled matrix still works: half 2 with a
        // row of length 3 gives 6. A zero row stays zero rather than being divided by 0.
        axes[row] = length != 0.0f ? NuVector(axis.x / length, axis.y / length, axis.z / length) : axis;
        halfSizes[row] = half[row] * length;
    }
    const NuVector offset = center - frustum.Origin;
    // Box axes and plane normals only, without the cross products of edges, so 1 means that none
    // of these axes separates the two.
    const NuVector* testAxes[8] = { &axes[0],
                                    &axes[1],
                                    &axes[2],
                                    &frustum.FarPlane.Normal,
                                    &frustum.BottomPlane.Normal,
                                    &frustum.TopPlane.Normal,
                                    &frustum.LeftPlane.Normal,
                                    &frustum.RightPlane.Normal };
    for (const NuVector* axis : testAxes) {
        // The frustum's interval relative to its origin: the near rectangle's,
        // with each end pushed out to the far rectangle where that widens it.
        const float q = frustum.Near * axis->Dot(frustum.Dir);
        const float u = frustum.HalfWidth * std::fabs(axis->Dot(frustum.Right)) +
                        frustum.HalfHeight * std::fabs(axis->Dot(frustum.Up));
        float lower = q - u;
        float upper = q + u;
        // With a ratio of 10 the interval -1 to 2 becomes -10 to 20, while 1 to 2 becomes 1 to 20,
        // because its lower end is already at the near rectangle.
        if (lower < 0.0f)
            lower *= frustum.FarNearRatio;
        if (upper > 0.0f)
            upper *= frustum.FarNearRatio;
        const float z = axis->Dot(offset);
        const float r = std::fabs(axis->Dot(axes[0])) * halfSizes[0] + std::fabs(axis->Dot(axes[1])) * halfSizes[1] +
                        std::fabs(axis->Dot(axes[2])) * halfSizes[2];
        if (lower > z + r || upper < z - r)
            return 0;
    }
    return 1;
}

// A box outside any one plane is outside the frustum; otherwise it is taken
// to meet it (a conservative answer, as for culling).
int ReferenceFrustumBox(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix)
{
    const NuVector center = NuMultiplyVector(matrix, (box.Max + box.Min) * 0.5f);
    const NuVector half = (box.Max - box.Min) * 0.5f;
    // The half axes keep the matrix's scale, so no normalising is needed.
    const NuVector halfAxes[3] = { matrix.GetRow(0) * half.x, matrix.GetRow(1) * half.y, matrix.GetRow(2) * half.z };
    const NuPlane* planes[6] = { &frustum.NearPlane,  &frustum.FarPlane, &frustum.LeftPlane,
                                 &frustum.RightPlane, &frustum.TopPlane, &frustum.BottomPlane };
    for (const NuPlane* plane : planes) {
        const float extent = std::fabs(plane->Normal.Dot(halfAxes[0])) + std::fabs(plane->Normal.Dot(halfAxes[1])) +
                             std::fabs(plane->Normal.Dot(halfAxes[2]));
        // The extent is how far the box reaches along the normal. With extent 2, a centre at 2.5
        // leaves the whole box outside, while one at 1.5 doesn't.
        if (plane->Classify(center) > extent)
            return 0;
    }
    return 1;
}

} // namespace

const NuFrustumQueryKernels NuFrustumQueryKernelsReference = {
    &ReferenceFrustumFace,
    &ReferenceFrustumOBB,
    &ReferenceFrustumBox,
};

int NuIntersect::FrustumFace(const NuFrustum& frustum, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2)
{
    return NuFrustumQueryKernelsCurrent().FrustumFace(frustum, pt0, pt1, pt2);
}

// The box is already in the frustum's space, so the identity matrix lets the oriented query handle
// it.
int NuIntersect::FrustumAABB(const NuFrustum& frustum, const NuBbox& box)
{
    return NuFrustumQueryKernelsCurrent().FrustumOBB(frustum, box, NuMatrix::Identity());
}

int NuIntersect::FrustumOBB(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix)
{
    return NuFrustumQueryKernelsCurrent().FrustumOBB(frustum, box, matrix);
}

// In the reference table this tries plane normals only, not the box's own axes as FrustumOBB does.
int NuIntersect::FrustumBox(const NuFrustum& frustum, const NuBbox& box, const NuMatrix& matrix)
{
    return NuFrustumQueryKernelsCurrent().FrustumBox(frustum, box, matrix);
}
