#pragma once
// A listener to the collisions and lasting contacts of one body, called
// synchronously from inside a world's step, after the internal step in
// which they happened, and from the calls that delete a body or take it out
// of collision detection. The world owns its listeners: they stay until
// deleted or until the world goes (they hear nothing then).
#include "OxPhysicsTypes.h"

namespace OxPlatform {

class PhysicsBody;

struct PhysicsCollisionEvent
{
    // The pair as the world's collision detection ordered it.
    PhysicsBody* First = nullptr;
    PhysicsBody* Second = nullptr;
    // World coordinates; the normal is a unit vector from Second towards First.
    PhysicsVector Point;
    PhysicsVector Normal;
    // |v_first(p) − v_second(p)|, metres per second, before the step
    // resolved the collision.
    double Speed = 0.0;
};

class PhysicsCollisionListener
{
public:
    virtual ~PhysicsCollisionListener() = default;

    // The body hit another one: a contact point that is new in this
    // internal step, the two bodies closing along its normal.
    virtual void OnPostCollision(const PhysicsCollisionEvent&) {}
    // A lasting contact of the pair began (the first touching point of the
    // pair) or ended (the pair's last one went).
    virtual void OnContactStarted(PhysicsBody&, PhysicsBody&) {}
    virtual void OnContactEnded(PhysicsBody&, PhysicsBody&) {}
    // The body is about to be deleted; it is still whole. The listener is
    // detached from it afterwards and stays until deleted.
    virtual void OnObjectDeleted(PhysicsBody& body) = 0;
};

} // namespace OxPlatform
