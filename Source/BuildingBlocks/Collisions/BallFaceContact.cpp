/*
 * Tests a ball against one triangle and reports the closest point of contact. Cheap rejections
 * come first: the height over the plane, then the distance beyond each edge line. What survives is
 * settled by the face interior, then by an edge, then by a corner. The normal must be unit length
 * and match the winding v0, v1, v2, or the outward directions flip. The closest point has meaning
 * only when the result is true, since a failed edge test also writes it.
 */
#include "BallFaceContact.h"

#include <cmath>

bool BallFaceContact(const NuVector& centre, float radius, const NuVector& normal, const NuVector& v0,
                     const NuVector& v1, const NuVector& v2, NuVector& closest)
{
    const NuVector u0 = centre - v0;
    const float height = DotProduct(normal, u0);
    // A centre on or behind the plane is no contact. The negated form also rejects NaN.
    if (!(height > 0.0f && height < radius))
        return false;
    const float length01 = Magnitude(v1 - v0);
    const NuVector e01 = (v1 - v0) / length01;
    // Points out of the triangle: for v0 (0,0,0), v1 (1,0,0), v2 (0,1,0) and normal (0,0,1) it is
    // (0,-1,0), so a positive d01 means outside that edge.
    const NuVector k01 = CrossProduct(e01, normal);
    const float d01 = DotProduct(k01, u0);
    if (!(d01 < radius))
        return false;
    const float length02 = Magnitude(v2 - v0);
    const NuVector e02 = (v2 - v0) / length02;
    // The operands are swapped because e02 runs against the winding; this keeps k02 pointing
    // outward.
    const NuVector k02 = CrossProduct(normal, e02);
    const float d02 = DotProduct(k02, u0);
    if (!(d02 < radius))
        return false;
    const float length12 = Magnitude(v2 - v1);
    const NuVector e12 = (v2 - v1) / length12;
    const NuVector k12 = CrossProduct(e12, normal);
    const NuVector u1 = centre - v1;
    const float d12 = DotProduct(k12, u1);
    if (!(d12 < radius))
        return false;
    if (d01 <= 0.0f && d12 <= 0.0f && d02 <= 0.0f) {
        // Rebuilds the centre's projection on the plane from two perpendicular unit axes, e01 and
        // k01.
        closest = v0 + e01 * DotProduct(e01, u0) + k01 * d01;
        return true;
    }
    const float squareRadius = radius * radius;
    bool candidates[3] = { true, true, true };
    // An edge whose segment the centre projects into decides alone.
    auto edge = [&](const NuVector& start, const NuVector& along, float t, float outside) {
        closest = start + along * t;
        // With radius 5 and height 3, an outside distance of 3 touches (18 < 25), while 4 does not
        // (25 < 25 fails).
        return height * height + outside * outside < squareRadius;
    };
    if (d12 > 0.0f) {
        const float t = DotProduct(e12, u1);
        if (t > 0.0f && t < length12)
            return edge(v1, e12, t, d12);
        // The centre lies before v1 on this edge, so v2 cannot be the nearest corner.
        if (t <= 0.0f)
            candidates[2] = false;
    }
    if (d01 > 0.0f) {
        const float t = DotProduct(e01, u0);
        if (t > 0.0f && t < length01)
            return edge(v0, e01, t, d01);
        if (t <= 0.0f)
            candidates[1] = false;
    }
    if (d02 > 0.0f) {
        const float t = DotProduct(e02, u0);
        if (t > 0.0f && t < length02)
            return edge(v0, e02, t, d02);
        if (t >= length02)
            candidates[0] = false;
    }
    const NuVector* vertices[3] = { &v0, &v1, &v2 };
    // The first remaining corner within the radius wins, in the order v0, v1, v2.
    for (int vertex = 0; vertex < 3; ++vertex)
        if (candidates[vertex] && SquareMagnitude(centre - *vertices[vertex]) < squareRadius) {
            closest = *vertices[vertex];
            return true;
        }
    return false;
}
