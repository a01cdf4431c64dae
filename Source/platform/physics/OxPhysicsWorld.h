#pragma once
// One rigid-body world over Bullet: gravity, a clock advanced in fixed
// internal steps of 1/60 s, bodies made from balls or compiled surfaces,
// controllers run once per internal step, constraints, springs, phantoms
// with their buoyancy, listeners told when a body is created, set in
// motion, put to sleep or deleted, and per-body listeners told of its
// collisions and lasting contacts. A pair of bodies collides only when both
// have collision detection enabled and their collision-group identifiers
// are not the same non-empty text. The world owns everything it made and
// frees it all when deleted (its listeners hear nothing then).
#include <memory>
#include <vector>

#include "OxPhysicsBody.h"
#include "OxPhysicsCollisionListener.h"
#include "OxPhysicsConstraint.h"
#include "OxPhysicsController.h"
#include "OxPhysicsPhantom.h"
#include "OxPhysicsSpring.h"
#include "OxPhysicsWorldListener.h"

namespace OxPlatform {

struct PhysicsWorldState;

class PhysicsWorld
{
public:
    static constexpr double InternalStep = 1.0 / 60.0;
    // Steps up to this length leave the world as it is.
    static constexpr double SmallestStep = 1.0e-6;
    static constexpr int MostInternalStepsPerCall = 120;
    // A contact point that appears is a collision when its bodies close
    // along its normal faster than this (metres per second): the points a
    // sliding or rolling contact keeps making close at no speed.
    static constexpr double SmallestClosingSpeed = 0.01;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SetGravity(const PhysicsVector& gravity);
    PhysicsVector GetGravity() const;

    // Advances the world's time by the step (seconds). The internal steps
    // the world's time reaches run now; the bodies' frames are extrapolated
    // from the last of them to the world's time.
    void Simulate(double step);
    // Inside a step, the time of the internal step that runs.
    double GetTime() const;
    long long GetInternalStepCount() const { return m_InternalSteps; }
    // Seconds spent telling the listeners which bodies the internal steps set
    // in motion or put to sleep, since the world was made.
    double GetListenerTime() const { return m_ListenerSeconds; }
    bool IsSimulating() const { return m_Simulating; }

    void AddObjectListener(PhysicsWorldListener* listener);
    void RemoveObjectListener(PhysicsWorldListener* listener);

    // Null for a radius, mass or placement that makes no body. The
    // orientation is normalised.
    PhysicsBody* CreateBall(const PhysicsTemplate& bodyTemplate, double radius, const PhysicsQuaternion& orientation,
                            const PhysicsVector& position);
    PhysicsBody* CreatePolygonBody(std::shared_ptr<const PhysicsSurface> surface, const PhysicsTemplate& bodyTemplate,
                                   const PhysicsQuaternion& orientation, const PhysicsVector& position);
    // The body's lasting contacts end first (its pairs' listeners hear of
    // it); then the listeners, controllers, constraints and springs of the
    // body hear that it goes; its phantom goes with it.
    void DeleteBody(PhysicsBody* body);
    int GetBodyCount() const { return static_cast<int>(m_Bodies.size()); }

    PhysicsController* AddController(std::unique_ptr<PhysicsController> controller, PhysicsBody& core);
    void DeleteController(PhysicsController* controller);
    int GetControllerCount() const { return static_cast<int>(m_Controllers.size()); }

    // Null for bodies of another world, the same body twice, an anchor or
    // limit that is not finite, or counts of fixed axes other than those of
    // a ball joint, a hinge or a slider.
    PhysicsConstraint* CreateConstraint(const PhysicsConstraintTemplate& description);
    void DeleteConstraint(PhysicsConstraint* constraint);
    int GetConstraintCount() const { return static_cast<int>(m_Constraints.size()); }

    // Null for bodies of another world, the same body twice or values that
    // are not finite. Both bodies are woken.
    PhysicsSpring* CreateSpring(const PhysicsSpringTemplate& description);
    void DeleteSpring(PhysicsSpring* spring);
    int GetSpringCount() const { return static_cast<int>(m_Springs.size()); }

    // Turns the body into a phantom, replacing the phantom it was (and the
    // buoyancy that phantom had). Its lasting contacts end.
    PhysicsPhantom* MakePhantom(PhysicsBody& body);
    int GetPhantomCount() const { return static_cast<int>(m_Phantoms.size()); }

    PhysicsCollisionListener* AddCollisionListener(std::unique_ptr<PhysicsCollisionListener> listener,
                                                   PhysicsBody& body);
    // A listener may delete itself while it hears of an event.
    void DeleteCollisionListener(PhysicsCollisionListener* listener);
    // The body the listener listens to; null once that body went.
    PhysicsBody* GetListenedBody(const PhysicsCollisionListener* listener) const;
    int GetCollisionListenerCount() const;

private:
    friend class PhysicsBody;
    friend class PhysicsPhantom;
    friend struct PhysicsWorldState;

    struct ControllerRecord
    {
        std::unique_ptr<PhysicsController> Controller;
        std::vector<PhysicsBody*> Cores;
    };

    struct ListenerRecord
    {
        std::unique_ptr<PhysicsCollisionListener> Listener;
        PhysicsBody* Body = nullptr;
    };

    // A lasting contact of a pair that began or ended inside a step,
    // delivered once the internal step is over.
    struct PendingContact
    {
        PhysicsBody* First = nullptr;
        PhysicsBody* Second = nullptr;
        bool Started = false;
    };

    PhysicsBody* AddBody(std::unique_ptr<PhysicsBody> body, const PhysicsTemplate& bodyTemplate,
                         const PhysicsVector& inertia, const PhysicsQuaternion& orientation,
                         const PhysicsVector& position);
    // Before each internal step: the phantoms follow their bodies.
    void BeforeInternalStep();
    // After each internal step: tells the listeners which bodies the step
    // set in motion or put to sleep, then delivers the step's contacts and
    // collisions.
    void OnInternalStep();
    void RunControllers();
    void NotifySimulated(PhysicsBody& body, bool simulated);
    // Takes the body out of the broad phase and back in, so that its pairs
    // follow a changed collision switch; its lasting contacts end.
    void RefilterBody(PhysicsBody& body);
    // The step's new contact points, read before its solver.
    void CollectCollisions();
    void ContactChanged(PhysicsBody& first, PhysicsBody& second, bool started);
    void DeliverContact(PhysicsBody& first, PhysicsBody& second, bool started);
    void DeliverPendingEvents();
    void DeliverCollision(const PhysicsCollisionEvent& event);
    void FinishDelivery();
    void DetachFromBody(PhysicsBody& body);
    void DeletePhantomOf(PhysicsBody& body);

    std::unique_ptr<PhysicsWorldState> m_State;
    std::vector<std::unique_ptr<PhysicsBody>> m_Bodies;
    std::vector<PhysicsWorldListener*> m_Listeners;
    std::vector<ControllerRecord> m_Controllers;
    std::vector<PhysicsBody*> m_SimulatedCores;
    std::vector<std::unique_ptr<PhysicsConstraint>> m_Constraints;
    std::vector<std::unique_ptr<PhysicsSpring>> m_Springs;
    std::vector<std::unique_ptr<PhysicsPhantom>> m_Phantoms;
    std::vector<ListenerRecord> m_CollisionListeners;
    // Listeners deleted while events were being delivered, freed after.
    std::vector<std::unique_ptr<PhysicsCollisionListener>> m_DeletedListeners;
    std::vector<PendingContact> m_PendingContacts;
    std::vector<PhysicsCollisionEvent> m_PendingCollisions;
    int m_Delivering = 0;
    int m_ListenedBodies = 0;
    double m_Time = 0.0;
    double m_StepTime = 0.0;
    long long m_InternalSteps = 0;
    double m_ListenerSeconds = 0.0;
    bool m_Simulating = false;
    bool m_Destroying = false;
};

} // namespace OxPlatform
