#pragma once
// The world's Bullet objects, for the layer's sources only: the pair filter
// that keeps collision groups and phantoms apart, the hooks around each
// internal step, and the lasting contacts counted per pair.
#include <unordered_map>
#include <unordered_set>

#include "OxPhysicsInternals.h"
#include "OxPhysicsWorld.h"

namespace OxPlatform {

struct PhysicsWorldState
{
    // Collides a pair only when both bodies take part in collision detection
    // and their identifiers are not the same non-empty text; Bullet's own
    // group test still keeps fixed bodies from pairing with each other.
    // Phantoms' bodies pair with nothing: their volumes pair with the
    // movable bodies that may intrude.
    struct GroupFilter final : btOverlapFilterCallback
    {
        bool needBroadphaseCollision(btBroadphaseProxy* first, btBroadphaseProxy* second) const override;
    };

    // Runs the world's controllers inside each internal step, after the
    // bodies have moved.
    struct ControllerAction final : btActionInterface
    {
        PhysicsWorld* World = nullptr;
        void updateAction(btCollisionWorld*, btScalar) override { World->RunControllers(); }
        void debugDraw(btIDebugDraw*) override {}
    };

    // Reads the internal step's new contact points after its narrow phase,
    // while the bodies still move as they did before the solver resolves
    // the contacts.
    struct EventDynamicsWorld final : btDiscreteDynamicsWorld
    {
        using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

        void solveConstraints(btContactSolverInfo& solverInfo) override
        {
            Owner->CollectCollisions();
            btDiscreteDynamicsWorld::solveConstraints(solverInfo);
        }
        // The part of the world's time not yet taken by an internal step.
        double GetUnsteppedTime() const { return m_localTime; }

        PhysicsWorld* Owner = nullptr;
    };

    struct PairHash
    {
        size_t operator()(const std::pair<PhysicsBody*, PhysicsBody*>& pair) const
        {
            const auto first = reinterpret_cast<uintptr_t>(pair.first);
            const auto second = reinterpret_cast<uintptr_t>(pair.second);
            return std::hash<uintptr_t>()(first * 31u + second);
        }
    };

    static void BeforeInternalStep(btDynamicsWorld* dynamics, btScalar)
    {
        static_cast<PhysicsWorld*>(dynamics->getWorldUserInfo())->BeforeInternalStep();
    }
    static void AfterInternalStep(btDynamicsWorld* dynamics, btScalar)
    {
        static_cast<PhysicsWorld*>(dynamics->getWorldUserInfo())->OnInternalStep();
    }
    // Bullet's calls when a manifold gets its first point and loses its last.
    static void ManifoldStarted(btPersistentManifold* const& manifold);
    static void ManifoldEnded(btPersistentManifold* const& manifold);

    // The pair of a manifold's two bodies, in a fixed order; none unless
    // both are bodies of one world that may touch.
    static bool PairOf(const btPersistentManifold& manifold, PhysicsBody*& first, PhysicsBody*& second);
    void CountContact(const btPersistentManifold& manifold, bool started);
    // Forgets the pairs of a body that goes.
    void ForgetPairsOf(const PhysicsBody& body);

    btDefaultCollisionConfiguration Configuration;
    btCollisionDispatcher Dispatcher{ &Configuration };
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    EventDynamicsWorld Dynamics{ &Dispatcher, &Broadphase, &Solver, &Configuration };
    GroupFilter Filter;
    btGhostPairCallback GhostPairs;
    ControllerAction Controllers;
    // The manifolds that hold points, and per pair how many.
    std::unordered_set<const btPersistentManifold*> TouchingManifolds;
    std::unordered_map<std::pair<PhysicsBody*, PhysicsBody*>, int, PairHash> TouchingPairs;
};

// The layer's contact callbacks while a world works in Bullet; whatever
// was installed before comes back afterwards.
class ContactCallbackScope
{
public:
    ContactCallbackScope()
        : m_Started(gContactStartedCallback), m_Ended(gContactEndedCallback)
    {
        gContactStartedCallback = &PhysicsWorldState::ManifoldStarted;
        gContactEndedCallback = &PhysicsWorldState::ManifoldEnded;
    }
    ~ContactCallbackScope()
    {
        gContactStartedCallback = m_Started;
        gContactEndedCallback = m_Ended;
    }
    ContactCallbackScope(const ContactCallbackScope&) = delete;
    ContactCallbackScope& operator=(const ContactCallbackScope&) = delete;

private:
    ContactStartedCallback m_Started;
    ContactEndedCallback m_Ended;
};

} // namespace OxPlatform
