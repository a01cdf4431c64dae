#pragma once
// A listener to every body of a world, called synchronously: from inside a
// step when the world puts a body into motion or to sleep, and from the
// calls that create, wake or delete a body.
namespace OxPlatform {

class PhysicsBody;

class PhysicsWorldListener
{
public:
    virtual ~PhysicsWorldListener() = default;

    virtual void OnObjectCreated(PhysicsBody& body) = 0;
    // The body is simulated again: woken, or set in motion by the world.
    virtual void OnObjectRevived(PhysicsBody& body) = 0;
    // The world has put the body to sleep.
    virtual void OnObjectFrozen(PhysicsBody& body) = 0;
    // The body is about to be deleted; it is still whole.
    virtual void OnObjectDeleted(PhysicsBody& body) = 0;
};

} // namespace OxPlatform
