/*
 * Both tests solve for the parameter t at which the segment start + (end - start) * t reaches a
 * plane, then check that the point found there lies within the face or triangle. They keep no
 * state, and both ends must be in the same space as the box or corners.
 */
#include "SegmentTests.h"

#include <cmath>

#include "NuBbox.h"
#include "NuVector.h"

bool SegmentMeetsBox(const NuVector& start, const NuVector& end, const NuBbox& box)
{
    // The faces the start lies outside of, one per axis at most.
    bool outside[3] = { false, false, false };
    float plane[3] = { 0.0f, 0.0f, 0.0f };
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis) {
        if (start[axis] < box.Min[axis]) {
            outside[axis] = true;
            plane[axis] = box.Min[axis];
        } else if (start[axis] > box.Max[axis]) {
            outside[axis] = true;
            plane[axis] = box.Max[axis];
        }
        inside = inside && !outside[axis];
    }
    if (inside)
        return true;
    // The segment enters through the face it reaches last; on ties the
    // lower axis.
    const NuVector direction = end - start;
    int entry = 0;
    float entryT = -1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        // Axes that give no entry get -1, which never beats the initial entryT, so a segment with
        // no entry at all is refused below.
        const float t =
            outside[axis] && direction[axis] != 0.0f ? (plane[axis] - start[axis]) / direction[axis] : -1.0f;
        if (t > entryT) {
            entryT = t;
            entry = axis;
        }
    }
    if (entryT < 0.0f || entryT > 1.0f)
        return false;
    const NuVector point = start + direction * entryT;
    // The entry axis is left out because rounding could put the point just off its plane. For a
    // box from 0 to 1, start (-1,-3,0.5) and end (3,1,0.5) give t 0.25 on x and 0.75 on y; the
    // point (2,0,0.5) is outside on x, so there is no hit.
    for (int axis = 0; axis < 3; ++axis)
        if (axis != entry && (point[axis] < box.Min[axis] || point[axis] > box.Max[axis]))
            return false;
    return true;
}

bool SegmentCrossesTriangle(const NuVector& start, const NuVector& end, const NuVector& corner0,
                            const NuVector& corner1, const NuVector& corner2)
{
    const NuVector edge1 = corner1 - corner0;
    const NuVector edge2 = corner2 - corner0;
    const NuVector normal = NuVector::Cross(edge1, edge2);
    const NuVector direction = end - start;
    const float along = normal.Dot(direction);
    if (along == 0.0f)
        return false;
    const float t = -normal.Dot(start - corner0) / along;
    if (!(t > 0.0f && t <= 1.0f))
        return false;
    const NuVector offset = start + direction * t - corner0;
    // Barycentric coordinates in the coordinate plane that drops the
    // normal's largest component.
    const float nx = std::fabs(normal.x);
    const float ny = std::fabs(normal.y);
    const float nz = std::fabs(normal.z);
    // Dropping the largest component keeps the determinant, which equals that component up to
    // sign, away from zero.
    int a = 1;
    int b = 2;
    if (nz > nx && nz > ny) {
        a = 0;
        b = 1;
    } else if (nx < ny) {
        a = 0;
        b = 2;
    }
    const float determinant = edge1[a] * edge2[b] - edge1[b] * edge2[a];
    if (determinant == 0.0f)
        return false;
    // Solves offset = u * edge1 + v * edge2. The division cancels the determinant's sign, so the
    // corners' winding does not matter.
    const float u = (offset[a] * edge2[b] - offset[b] * edge2[a]) / determinant;
    const float v = (edge1[a] * offset[b] - edge1[b] * offset[a]) / determinant;
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}
