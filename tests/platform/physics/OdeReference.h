#pragma once
// The independent oracle of the rigid-body layer: ODE, a physics library
// nobody here wrote, on the same simple scenes (masses of closed triangle
// meshes, a box at rest on the ground, a ball rolling down a slope, a bar
// on a limited hinge, a box on a limited slider, a ball on a spring).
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

// A bar of the mass and half length hinged at one end to the fixed world
// about Z, starting horizontal along +X, with the angle limited to
// [lower, upper] radians; gravity along −Y. The angle after the time.
double HingedBarAngle(double halfLength, double mass, double lower, double upper, double seconds);

// A unit cube on a slider along the unit axis from the origin, its travel
// limited to [lower, upper]; gravity along −Y. Where along the axis it is
// after the time.
double SliderPosition(const OxPlatform::PhysicsVector& axis, double lower, double upper, double seconds);

// A ball hanging from a fixed point by a spring of the rest length,
// constant and damping, let go at the rest length straight below it; ODE
// steps the body, the spring force is added at each step. The mean length
// over the last half of the time, and the period of the oscillation.
struct SpringMotion
{
    double MeanLength = 0.0;
    double Period = 0.0;
};
SpringMotion HangingSpring(double mass, double constant, double length, double damping, double seconds);

} // namespace odereference
