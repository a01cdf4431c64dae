/*
 * Rejects the ball early by its height over the face plane and by its distance outside each edge
 * line, then takes either the centre's projection onto the face or the nearest point on an outer
 * edge.
 */
#include "BallFaceContact.h"

#include <cmath>

bool BallFaceContact(const NuVector& centre, float radius, const NuVector& normal, const NuVector& v0,
                     const NuVector& v1, const NuVector& v2, NuVector& closest)
{
    const NuVector u0 = centre - v0;
    const float height = DotProduct(normal, u0);
    // The negated form also turns away a NaN height.
    if (!(height > 0.0f && height < radius))
        return false;
    const float length01 = Magnitude(v1 - v0);
    const NuVector e01 = (v1 - v0) / length01;
    // Points out of the face, so d01 is positive when the centre is beyond this edge.
    const NuVector k01 = CrossProduct(e01, normal);
    const float d01 = DotProduct(k01, u0);
    if (!(d01 < radius))
        return false;
    const float length02 = Magnitude(v2 - v0);
    const NuVector e02 = (v2 - v0) / length02;
    // The factors are swapped because e02 runs against the winding.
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
        closest = v0 + e01 * DotProduct(e01, u0) + k01 * d01;
        return true;
    }
    // Outside the face, the nearest point lies on an edge whose line the
    // centre is outside of: the nearest of those edges' nearest points. An
    // order of edges and vertices tried first can take a farther point.
    struct Edge
    {
        float Outside;
        const NuVector* Start;
        const NuVector* Along;
        float Length;
        const NuVector* Offset;
    };
    const Edge edges[3] = { { d12, &v1, &e12, length12, &u1 },
                            { d01, &v0, &e01, length01, &u0 },
                            { d02, &v0, &e02, length02, &u0 } };
    // A corner can still miss: with radius 1, height 0.5 and 0.8 outside both edges at a
    // right-angled v0, the square is 0.64 + 0.64 + 0.25 = 1.53, so nothing touches.
    float best = radius * radius;
    bool touches = false;
    for (const Edge& edge : edges) {
        if (!(edge.Outside > 0.0f))
            continue;
        // Clamped to the edge, so beyond its ends the vertex is taken.
        const float t = std::fmin(std::fmax(DotProduct(*edge.Along, *edge.Offset), 0.0f), edge.Length);
        const NuVector point = *edge.Start + *edge.Along * t;
        const float squared = SquareMagnitude(centre - point);
        if (squared < best) {
            best = squared;
            closest = point;
            touches = true;
        }
    }
    return touches;
}
