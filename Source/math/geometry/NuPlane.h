#pragma once
// The points p with Normal.p + D = 0; the front is the positive side.
#include "NuVector.h"

struct NuPlane
{
    NuVector Normal;
    float D;

    constexpr NuPlane() : Normal(0.0f, 0.0f, 1.0f), D(0.0f) {}
    constexpr NuPlane(const NuVector& normal, float d) : Normal(normal), D(d) {}
    // Through point with the given normal.
    constexpr NuPlane(const NuVector& normal, const NuVector& point) : Normal(normal), D(-normal.Dot(point)) {}
    // Through three points, the normal (b - a) x (c - a) normalised.
    NuPlane(const NuVector& a, const NuVector& b, const NuVector& c)
        : Normal(Normalize(NuVector::Cross(b - a, c - a))), D(0.0f)
    {
        D = -Normal.Dot(a);
    }

    void Set(const NuVector& normal, const NuVector& point)
    {
        Normal = normal;
        D = -normal.Dot(point);
    }

    // Signed distance (a true distance when Normal has unit length).
    constexpr float Classify(const NuVector& point) const { return Normal.Dot(point) + D; }
    // The foot of point on the plane.
    constexpr NuVector NearestPoint(const NuVector& point) const
    {
        return point - Normal * (Classify(point) / Normal.SquareMagnitude());
    }

    constexpr NuPlane operator-() const { return NuPlane(-Normal, -D); }
};
static_assert(sizeof(NuPlane) == 16, "NuPlane crosses deliverables as Normal then D");

constexpr bool operator==(const NuPlane& a, const NuPlane& b) { return a.Normal == b.Normal && a.D == b.D; }
constexpr bool operator!=(const NuPlane& a, const NuPlane& b) { return !(a == b); }
