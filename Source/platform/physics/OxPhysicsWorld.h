#pragma once
// One rigid-body world over Bullet: gravity, a clock advanced in fixed
// internal steps of 1/60 s, bodies made from balls or compiled surfaces,
// controllers run once per internal step, and listeners told when a body
// is created, set in motion, put to sleep or deleted. A pair of bodies
// collides only when both have collision detection enabled and their
// collision-group identifiers are not the same non-empty text. The world
// owns everything it made and frees it all when deleted (its listeners hear
// nothing then).
#include <memory>
#include <vector>

#include "OxPhysicsBody.h"
#include "OxPhysicsController.h"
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
    double GetTime() const { return m_Time; }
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
    // The listeners and the controllers of the body hear of it first.
    void DeleteBody(PhysicsBody* body);
    int GetBodyCount() const { return static_cast<int>(m_Bodies.size()); }

    PhysicsController* AddController(std::unique_ptr<PhysicsController> controller, PhysicsBody& core);
    void DeleteController(PhysicsController* controller);
    int GetControllerCount() const { return static_cast<int>(m_Controllers.size()); }

private:
    friend class PhysicsBody;
    friend struct PhysicsWorldState;

    struct ControllerRecord
    {
        std::unique_ptr<PhysicsController> Controller;
        std::vector<PhysicsBody*> Cores;
    };

    PhysicsBody* AddBody(std::unique_ptr<PhysicsBody> body, const PhysicsTemplate& bodyTemplate,
                         const PhysicsVector& inertia, const PhysicsQuaternion& orientation,
                         const PhysicsVector& position);
    // After each internal step: tells the listeners which bodies the step
    // set in motion or put to sleep.
    void OnInternalStep();
    void RunControllers();
    void NotifySimulated(PhysicsBody& body, bool simulated);
    // Takes the body out of the broad phase and back in, so that its pairs
    // follow a changed collision switch.
    void RefilterBody(PhysicsBody& body);

    std::unique_ptr<PhysicsWorldState> m_State;
    std::vector<std::unique_ptr<PhysicsBody>> m_Bodies;
    std::vector<PhysicsWorldListener*> m_Listeners;
    std::vector<ControllerRecord> m_Controllers;
    std::vector<PhysicsBody*> m_SimulatedCores;
    double m_Time = 0.0;
    long long m_InternalSteps = 0;
    double m_ListenerSeconds = 0.0;
    bool m_Simulating = false;
};

} // namespace OxPlatform
