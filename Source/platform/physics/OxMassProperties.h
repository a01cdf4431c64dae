#pragma once
// Volume, centroid and inertia of solids bounded by outward-facing
// triangles, at unit density: each triangle closes a tetrahedron with a
// reference point, whose signed integrals add up to those of the solid.
#include "OxConvexHull.h"

namespace OxPlatform {

struct MassProperties
{
    double Volume = 0.0;
    PhysicsVector Centroid;
    // The inertia tensor about the centroid, at unit density.
    double Inertia[3][3] = {};

    // The tensor about another point (the parallel-axis theorem).
    void InertiaAbout(const PhysicsVector& point, double tensor[3][3]) const;
};

// The eigenvectors (columns of axes, a right-handed rotation) and
// eigenvalues of a symmetric tensor.
void PrincipalAxes(const double tensor[3][3], double axes[3][3], double moments[3]);

class VolumeIntegrator
{
public:
    // Points near the reference keep the sums well conditioned.
    explicit VolumeIntegrator(const PhysicsVector& reference) : m_Reference(reference) {}

    void AddSolid(const ConvexHull& hull);
    MassProperties Result() const;

private:
    PhysicsVector m_Reference;
    double m_Volume = 0.0;
    double m_First[3] = {};
    // Integrals of x_i x_j over the volume, about the reference.
    double m_Second[3][3] = {};
};

} // namespace OxPlatform
