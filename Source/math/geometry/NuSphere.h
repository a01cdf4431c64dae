/*
 * A centre and radius with a point test that compares squared distances, which saves the square
 * root and counts the surface as inside.
 */
#pragma once
#include "NuVector.h"

struct NuSphere
{
    NuVector Center;
    float Radius;

    constexpr NuSphere() : Center(), Radius(0.0f) {}
    constexpr NuSphere(const NuVector& center, float radius) : Center(center), Radius(radius) {}

    constexpr bool IsInside(const NuVector& point) const
    {
        return (point - Center).SquareMagnitude() <= Radius * Radius;
    }
};
static_assert(sizeof(NuSphere) == 16, "NuSphere crosses deliverables as Center then Radius");
