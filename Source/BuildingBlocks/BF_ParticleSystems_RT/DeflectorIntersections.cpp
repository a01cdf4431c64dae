/*
 * Intersects a movement segment with a box, a plane, a unit sphere or a unit cylinder. The
 * functions share no state: each returns 0 for no hit and otherwise fills the caller's point, and
 * all but the plane test a normal too. The outputs count only when the result is not 0, since the
 * box test writes to them before it knows.
 */
#include "DeflectorIntersections.h"

#include <cmath>

namespace {

// The slab test of both box functions; insideResult is what a start inside
// or on the box answers.
int SegmentBox(const NuBbox& box, const NuVector& start, const NuVector& end, NuVector& point, NuVector& normal,
               int insideResult)
{
    const NuVector delta = end - start;
    NuVector candidate;
    bool between[3];
    for (int axis = 0; axis < 3; ++axis) {
        between[axis] = false;
        if (start[axis] < box.Min[axis]) {
            candidate[axis] = box.Min[axis];
            normal[axis] = -1.0f;
        } else if (start[axis] > box.Max[axis]) {
            candidate[axis] = box.Max[axis];
            normal[axis] = 1.0f;
        } else {
            between[axis] = true;
            normal[axis] = 0.0f;
        }
    }
    // A start inside has no entry face, so point is the start and normal stays all zero.
    if (between[0] && between[1] && between[2]) {
        point = start;
        return insideResult;
    }
    float t[3];
    // Only a face the start lies outside of can be entered; -1 marks the other axes. For a box
    // from -1 to 1, a start at x = -3 and an end at x = 1, t is (-1 + 3) / 4 = 0.5.
    for (int axis = 0; axis < 3; ++axis)
        t[axis] = !between[axis] && delta[axis] != 0 ? (candidate[axis] - start[axis]) / delta[axis] : -1.0f;
    // The entry lies on the face plane reached last, so the largest t wins.
    int hit = 0;
    if (t[1] > t[hit])
        hit = 1;
    if (t[2] > t[hit])
        hit = 2;
    if (t[hit] < 0 || t[hit] > 1)
        return 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (axis == hit) {
            point[axis] = candidate[axis];
            continue;
        }
        point[axis] = start[axis] + t[hit] * delta[axis];
        normal[axis] = 0.0f;
        // The plane was crossed beside the face, so the box is missed.
        if (point[axis] < box.Min[axis] || point[axis] > box.Max[axis])
            return 0;
    }
    return 1;
}

} // namespace

int IntersectSegmentBox(const NuBbox& box, const NuVector& start, const NuVector& end, NuVector& point,
                        NuVector& normal)
{
    return SegmentBox(box, start, end, point, normal, -1);
}

int IntersectSegmentBoxInclusive(const NuBbox& box, const NuVector& start, const NuVector& end, NuVector& point,
                                 NuVector& normal)
{
    return SegmentBox(box, start, end, point, normal, 1);
}

int IntersectSegmentPlane(const NuVector& normal, const NuVector& onPlane, const NuVector& start, const NuVector& end,
                          NuVector& point)
{
    const NuVector delta = end - start;
    const float denominator = delta.Dot(normal);
    // A segment parallel to the plane gives no hit, even when it lies in it.
    if (denominator == 0)
        return 0;
    // The normal's length cancels out, so it need not be 1.
    const float t = -((start - onPlane).Dot(normal)) / denominator;
    if (t < 0 || t > 1)
        return 0;
    point = start + delta * t;
    return 1;
}

int IntersectSegmentUnitSphere(const NuVector& start, const NuVector& end, NuVector& point, NuVector& normal)
{
    const float startSquared = start.SquareMagnitude();
    const float endSquared = end.SquareMagnitude();
    const bool startInside = startSquared < 1 && endSquared > 1;
    const bool startOutside = endSquared < 1 && startSquared > 1;
    // Exactly one end must be strictly inside; a segment that passes right through, or has an end
    // exactly on the sphere, gives 0.
    if (!startInside && !startOutside)
        return 0;
    const NuVector delta = end - start;
    const NuVector unit = delta / delta.Magnitude();
    const float along = unit.Dot(start);
    const float c = startSquared - 1;
    const float root = std::sqrt(along * along - c);
    // Here t is a distance, as unit has length 1. From z = 2 to the centre, along is -2 and root
    // 1, so t is 1 and the hit is at z = 1.
    const float t = startOutside ? -along - root : -along + root;
    point = start + unit * t;
    normal = point;
    return 1;
}

int IntersectSegmentUnitCylinder(const NuVector& start, const NuVector& end, NuVector& point, NuVector& normal)
{
    const float startRadius = start.x * start.x + start.y * start.y;
    const float endRadius = end.x * end.x + end.y * end.y;
    if (!((startRadius < 1 && endRadius > 1) || (endRadius < 1 && startRadius > 1)))
        return 0;
    if ((start.z >= 1 && end.z >= 1) || (start.z <= -1 && end.z <= -1))
        return 0;
    const NuVector delta = end - start;
    const float a = delta.x * delta.x + delta.y * delta.y;
    const float b = 2 * (start.x * delta.x + start.y * delta.y);
    const float c = startRadius - 1;
    const float discriminant = b * b - 4 * a * c;
    // Rules out a division by zero and the root of a negative number.
    if (!(a > 0) || discriminant < 0)
        return 0;
    const float root = std::sqrt(discriminant);
    const float smaller = (-b - root) / (2 * a);
    const float larger = (-b + root) / (2 * a);
    float t;
    // From outside the smaller root is the entry; from inside it is negative and the larger one is
    // the exit.
    if (smaller >= 0)
        t = smaller;
    else if (larger >= 0)
        t = larger;
    else
        return 0;
    point = start + delta * t;
    normal = NuVector(point.x, point.y, 0);
    return 1;
}
