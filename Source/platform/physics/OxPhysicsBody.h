#pragma once
// One rigid body of a world. Its object frame is where the body was placed
// (the entity's origin and axes); its core frame has the same axes with its
// origin at the mass centre, and pushes given "at a core point" are in that
// frame. A new body is out of the simulation (asleep) until woken, and takes
// no part in collision detection until enabled.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OxPhysicsSurface.h"
#include "OxPhysicsTypes.h"

namespace OxPlatform {

class PhysicsCollisionListener;
class PhysicsPhantom;
class PhysicsWorld;
struct PhysicsBodyState;

class PhysicsBody
{
public:
    ~PhysicsBody();
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    PhysicsWorld& GetWorld() const { return m_World; }
    const std::string& GetName() const { return m_Name; }
    bool IsFixed() const { return m_Fixed; }
    PhysicsShapeKind GetShapeKind() const { return m_ShapeKind; }
    // A ball's radius; 0 for other shapes.
    double GetBallRadius() const { return m_BallRadius; }
    // The surface of a polygon body; null for a ball.
    const PhysicsSurface* GetSurface() const;
    // The volume of its ball or of its solid ledges.
    double GetVolume() const;
    // A phantom takes part in no collision; null when the body is none.
    PhysicsPhantom* GetPhantom() const { return m_Phantom; }
    bool IsPhantom() const { return m_Phantom != nullptr; }

    // Whether the world simulates the body now (fixed bodies never).
    bool IsSimulated() const;
    // Puts a movable body back into the simulation; its listeners hear of
    // it at once.
    void Wake();

    void EnableCollisionDetection(bool enable);
    bool IsCollisionDetectionEnabled() const { return m_CollisionEnabled; }
    // Eight bytes, zero-filled.
    const char* GetCollisionGroup() const { return m_CollisionGroup; }

    // What the body stands for: an object and its id, not read by the layer.
    void SetClientData(void* pointer, uint32_t id)
    {
        m_ClientPointer = pointer;
        m_ClientId = id;
    }
    void* GetClientPointer() const { return m_ClientPointer; }
    uint32_t GetClientId() const { return m_ClientId; }

    // At the world's time: extrapolated from the last internal step between
    // steps, the current state inside one.
    PhysicsFrame GetWorldFrame() const;
    PhysicsFrame GetCoreFrame() const;

    // Instantaneous pushes: the linear velocity changes by impulse / mass,
    // the angular one by the inverse inertia times point × impulse.
    void PushAtCorePoint(const PhysicsVector& point, const PhysicsVector& impulse);
    void PushAtWorldPoint(const PhysicsVector& point, const PhysicsVector& impulse);

    double GetMass() const;
    // In the object frame.
    PhysicsVector GetMassCentre() const;
    // The principal axes of inertia (columns, object frame) about the mass
    // centre, and the moments about them.
    PhysicsFrame GetPrincipalFrame() const;
    PhysicsVector GetPrincipalInertia() const;
    PhysicsVector GetLinearVelocity() const;
    PhysicsVector GetAngularVelocity() const;

private:
    friend class PhysicsWorld;
    friend class PhysicsPhantom;
    friend class PhysicsSpring;
    friend struct PhysicsPhantomState;
    friend struct PhysicsSpringState;
    friend struct PhysicsWorldState;

    PhysicsBody(PhysicsWorld& world, const PhysicsTemplate& bodyTemplate);

    PhysicsWorld& m_World;
    std::unique_ptr<PhysicsBodyState> m_State;
    std::string m_Name;
    bool m_Fixed = false;
    bool m_CollisionEnabled = false;
    // What the listeners last heard: simulated or asleep.
    bool m_Simulated = false;
    PhysicsShapeKind m_ShapeKind = PhysicsShapeKind::Ball;
    double m_BallRadius = 0.0;
    PhysicsPhantom* m_Phantom = nullptr;
    std::vector<PhysicsCollisionListener*> m_CollisionListeners;
    char m_CollisionGroup[PhysicsGroupIdentifierSize] = {};
    void* m_ClientPointer = nullptr;
    uint32_t m_ClientId = 0;
    // Position in the world's list of bodies.
    size_t m_Index = 0;
};

} // namespace OxPlatform
