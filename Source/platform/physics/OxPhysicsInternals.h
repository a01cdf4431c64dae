#pragma once
// The layer's own view of Bullet: included by the layer's sources only, so
// no header above the layer sees the library.
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "OxPhysicsPhantom.h"
#include "OxPhysicsTypes.h"

namespace OxPlatform {

class PhysicsBody;
class PhysicsPhantom;
class PhysicsWorld;

// What a collision object of a world is, in its user index: one of the
// layer's bodies (its user pointer the body) or a phantom's volume (its
// user pointer the phantom). Anything else is not the layer's.
constexpr int BodyObjectTag = 0x4F58424F;
constexpr int PhantomObjectTag = 0x4F585048;

inline PhysicsBody* BodyOfObject(const btCollisionObject* object)
{
    return object && object->getUserIndex() == BodyObjectTag ? static_cast<PhysicsBody*>(object->getUserPointer())
                                                             : nullptr;
}

inline PhysicsPhantom* PhantomOfObject(const btCollisionObject* object)
{
    return object && object->getUserIndex() == PhantomObjectTag
               ? static_cast<PhysicsPhantom*>(object->getUserPointer())
               : nullptr;
}

inline btVector3 ToBullet(const PhysicsVector& vector)
{
    return btVector3(static_cast<btScalar>(vector.x), static_cast<btScalar>(vector.y), static_cast<btScalar>(vector.z));
}

inline PhysicsVector FromBullet(const btVector3& vector) { return { vector.x(), vector.y(), vector.z() }; }

inline PhysicsFrame FromBullet(const btTransform& transform)
{
    PhysicsFrame frame;
    const btMatrix3x3& basis = transform.getBasis();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            frame.Rotation[row][column] = basis[row][column];
    frame.Position = FromBullet(transform.getOrigin());
    return frame;
}

// A convex hull whose world box is exact: Bullet's own is its local box
// turned with the body, up to 1.7 times too wide, and overlapping boxes tie
// the islands of sleeping neighbours to awake ones.
class TightHullShape final : public btConvexHullShape
{
public:
    void getAabb(const btTransform& transform, btVector3& minimum, btVector3& maximum) const override
    {
        getAabbSlow(transform, minimum, maximum);
    }
};

// Where a movable body's mass lies: from the object frame to its principal
// axes about the mass centre, and the principal moments at unit mass.
struct MassFrame
{
    btTransform Frame = btTransform::getIdentity();
    PhysicsVector UnitMoments;
};

// False when the surface's mass has no finite frame. Without a centre the
// mass centre is the volume's (or, for flat ledges only, their box's).
bool ComputeMassFrame(const class PhysicsSurface& surface, const PhysicsVector* centre, MassFrame& frame);

// The shapes of one surface: one per ledge, the compound of several, the
// triangle mesh a fixed surface of triangles uses, and the same ledges laid
// about the automatic mass frame for movable bodies.
struct SurfaceShapes
{
    std::vector<std::unique_ptr<btCollisionShape>> Ledges;
    std::unique_ptr<btCompoundShape> Compound;
    std::unique_ptr<btTriangleMesh> Mesh;
    std::unique_ptr<btBvhTriangleMeshShape> MeshShape;
    bool HasCentred = false;
    MassFrame Centred;
    std::unique_ptr<btCollisionShape> CentredShape;
};

// Holds the mass-centre frame at the world's time: Bullet writes the state
// it extrapolates from its last internal step at each step's end.
struct BodyMotionState final : btMotionState
{
    btTransform Transform;

    void getWorldTransform(btTransform& transform) const override { transform = Transform; }
    void setWorldTransform(const btTransform& transform) override { Transform = transform; }
};

// Members go in reverse order: the rigid body before the shapes it uses.
struct PhysicsBodyState
{
    std::shared_ptr<const class PhysicsSurface> Surface;
    // The shapes the body made for itself: its ball, and the compound that
    // places the ball or a shared surface about the mass centre.
    std::unique_ptr<btCollisionShape> OwnChild;
    std::unique_ptr<btCollisionShape> OwnShape;
    btCollisionShape* Shape = nullptr;
    // From the object frame to the mass-centre frame, and back.
    btTransform MassFrame = btTransform::getIdentity();
    btTransform MassFrameInverse = btTransform::getIdentity();
    BodyMotionState Motion;
    std::unique_ptr<btRigidBody> Rigid;
};

} // namespace OxPlatform

namespace OxPlatform {

// Inside a step the body's own state is the world's time; between steps the
// motion state holds the extrapolation to it.
inline const btTransform& MassTransformNow(bool simulating, const PhysicsBodyState& state)
{
    return simulating ? state.Rigid->getWorldTransform() : state.Motion.Transform;
}

// The object frame (where the body was placed) at the world's time.
inline btTransform ObjectTransformNow(bool simulating, const PhysicsBodyState& state)
{
    return MassTransformNow(simulating, state) * state.MassFrameInverse;
}

// Bullet puts a body to sleep once it moves slower than 0.8 m/s for two
// seconds: a body bobbing in a liquid or swinging on a spring would stop in
// mid-air. What the layer's actions move stays awake while it moves faster
// than these.
constexpr double StillSpeed = 0.05;
constexpr double StillSpin = 0.05;

inline void KeepAwakeWhileMoving(btRigidBody& rigid)
{
    if (rigid.getInvMass() == btScalar(0))
        return;
    if (rigid.getLinearVelocity().length2() > StillSpeed * StillSpeed ||
        rigid.getAngularVelocity().length2() > StillSpin * StillSpin)
        rigid.activate();
}

inline bool IsFinite(const PhysicsVector& vector)
{
    return std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
}

// A Bullet object that is in a world while added, taken out when removed
// or freed.
struct PhysicsConstraintState
{
    btDiscreteDynamicsWorld* Dynamics = nullptr;
    std::unique_ptr<btTypedConstraint> Constraint;
    bool Added = false;

    void Remove();
    ~PhysicsConstraintState() { Remove(); }
};

// Springs and buoyancy push their bodies before each internal step, in the
// same phase as gravity: velocities read between steps are then those the
// step left, and a body they hold at rest reads as at rest.
struct PhysicsSpringState
{
    PhysicsBody* First = nullptr;
    PhysicsBody* Second = nullptr;
    // The anchors in the bodies' mass frames.
    btVector3 FirstAnchor;
    btVector3 SecondAnchor;
    double Length = 0.0;
    double Constant = 0.0;
    double Damping = 0.0;
    double RelativeDamping = 0.0;

    void Act(double step);
};

struct PhysicsBuoyancyState
{
    PhysicsBuoyancyTemplate Values;
    std::shared_ptr<const PhysicsLiquidSurface> Surface;
};

// The phantom's volume in the broad phase; before every internal step it
// follows its body, finds its intruders by the manifolds of the last step
// and lifts them.
struct PhysicsPhantomState
{
    PhysicsPhantom* Phantom = nullptr;
    btDiscreteDynamicsWorld* Dynamics = nullptr;
    btPairCachingGhostObject Ghost;
    std::vector<PhysicsBuoyancyState> Buoyancies;
    btManifoldArray Manifolds;
    bool Added = false;

    void Act(double step);
    void FindIntruders();
    void Remove();
    ~PhysicsPhantomState() { Remove(); }
};

} // namespace OxPlatform
