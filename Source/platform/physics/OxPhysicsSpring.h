#pragma once
// A damped spring between a point of each of two bodies, fixed in each
// body's frame where it was at creation. In every internal step it pushes
// the second body with
//   F = −k (|d| − L) d̂ − c (v·d̂) d̂ − c₂ v
// (d from the first point to the second, v the second point's velocity
// relative to the first's) and the first body with −F, at the two points;
// the values are absolute, not scaled by the bodies' masses. The bodies
// stay awake while they move.
//
// The world owns its springs. A spring whose body is deleted stops acting
// and stays until deleted or until the world goes.
#include <memory>

#include "OxPhysicsTypes.h"

namespace OxPlatform {

class PhysicsBody;
class PhysicsWorld;
struct PhysicsSpringState;

struct PhysicsSpringTemplate
{
    PhysicsBody* First = nullptr;
    PhysicsBody* Second = nullptr;
    // World points at the world's current time.
    PhysicsVector FirstAnchor;
    PhysicsVector SecondAnchor;
    // Metres, newtons per metre, newton-seconds per metre.
    double Length = 1.0;
    double Constant = 1.0;
    double Damping = 0.0;
    double RelativeDamping = 0.0;
};

class PhysicsSpring
{
public:
    ~PhysicsSpring();
    PhysicsSpring(const PhysicsSpring&) = delete;
    PhysicsSpring& operator=(const PhysicsSpring&) = delete;

    PhysicsBody* GetFirst() const;
    PhysicsBody* GetSecond() const;
    bool IsActing() const { return GetFirst() && GetSecond(); }
    // The anchors' distance at the world's current time; 0 once a body went.
    double GetCurrentLength() const;

private:
    friend class PhysicsWorld;
    PhysicsSpring();

    std::unique_ptr<PhysicsSpringState> m_State;
};

} // namespace OxPlatform
