#pragma once
// Double-precision vector arithmetic between the engine's vectors and the
// rigid-body layer's.
#include "NuVector.h"
#include "OxPhysicsTypes.h"

inline OxPlatform::PhysicsVector ToPhysics(const NuVector& vector) { return { vector.x, vector.y, vector.z }; }

inline OxPlatform::PhysicsVector Minus(const OxPlatform::PhysicsVector& a, const OxPlatform::PhysicsVector& b)
{
    return { a.x - b.x, a.y - b.y, a.z - b.z };
}

inline OxPlatform::PhysicsVector Scale(const OxPlatform::PhysicsVector& vector, double factor)
{
    return { vector.x * factor, vector.y * factor, vector.z * factor };
}

inline double Dot(const OxPlatform::PhysicsVector& a, const OxPlatform::PhysicsVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A world vector in the frame's axes (the transposed rotation).
inline OxPlatform::PhysicsVector IntoFrame(const OxPlatform::PhysicsFrame& frame, const OxPlatform::PhysicsVector& vector)
{
    const auto& r = frame.Rotation;
    return { r[0][0] * vector.x + r[1][0] * vector.y + r[2][0] * vector.z,
             r[0][1] * vector.x + r[1][1] * vector.y + r[2][1] * vector.z,
             r[0][2] * vector.x + r[1][2] * vector.y + r[2][2] * vector.z };
}

// A world point in the frame.
inline OxPlatform::PhysicsVector PointIntoFrame(const OxPlatform::PhysicsFrame& frame,
                                                const OxPlatform::PhysicsVector& point)
{
    return IntoFrame(frame, Minus(point, frame.Position));
}
