#pragma once
// The independent oracle of the rigid-body layer: ODE, a physics library
// nobody here wrote, on the same simple scenes (masses of closed triangle
// meshes, a box at rest on the ground, a ball rolling down a slope).
#include <array>
#include <vector>

#include "OxPhysicsTypes.h"

namespace odereference {

struct OdeMass
{
    double Mass = 0.0;
    OxPlatform::PhysicsVector Centroid;
    // About the centroid.
    double Inertia[3][3] = {};
};

// A closed mesh of outward-facing triangles at the density.
OdeMass MassOfMesh(const std::vector<OxPlatform::PhysicsVector>& vertices,
                   const std::vector<std::array<int, 3>>& triangles, double density);

// The height of a box's centre once it has come to rest on the plane y = 0,
// dropped from its half height plus the gap.
double BoxRestHeight(const OxPlatform::PhysicsVector& halfExtents, double mass, double gap, double seconds);

// How far a ball rolls from rest along a slope of the angle (radians) in
// the time, with enough friction not to slide.
double BallSlopeDistance(double radius, double mass, double angle, double seconds);

} // namespace odereference
