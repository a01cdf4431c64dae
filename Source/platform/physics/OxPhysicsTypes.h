#pragma once
// The plain values the rigid-body layer speaks in: double-precision points
// and frames (column vectors: world = Rotation · local + Position), the
// material and the template a body is made from. Nothing here names the
// library underneath.
#include <cstdint>
#include <string>

namespace OxPlatform {

struct PhysicsVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct PhysicsQuaternion
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

// A rigid frame. Column i of Rotation is the frame's axis i in world
// coordinates.
struct PhysicsFrame
{
    double Rotation[3][3] = { { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, { 0.0, 0.0, 1.0 } };
    PhysicsVector Position;
};

struct PhysicsMaterial
{
    double Friction = 0.0;
    double Elasticity = 0.0;
};

// Bodies whose identifiers are equal and not empty never collide. The
// identifier holds at most seven characters and is zero-filled.
constexpr int PhysicsGroupIdentifierSize = 8;

// What a body is made from. Unset values keep the layer's defaults.
struct PhysicsTemplate
{
    std::string Name;
    PhysicsMaterial Material;
    // Unmoveable: no mass, never simulated, never reported as moving.
    bool Fixed = false;
    // Kilograms; a movable body needs a positive finite mass.
    double Mass = 1.0;
    double LinearDamping = 0.0;
    double RotationalDamping = 0.0;
    char CollisionGroup[PhysicsGroupIdentifierSize] = {};
    // With it the mass centre is this point of the object frame (not
    // scaled) instead of the centre of the shape's volume.
    bool OverrideMassCentre = false;
    PhysicsVector MassCentre;

    // Cuts the text to seven characters and zero-fills the rest.
    void SetCollisionGroup(const char* text);
};

} // namespace OxPlatform
