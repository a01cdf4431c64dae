#include "OxPhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "OxPhysicsInternals.h"

namespace OxPlatform {

namespace {

constexpr double StandardGravity = -9.81;
// A ball's inertia about any axis through its centre, per mass and squared radius.
constexpr double BallInertiaFactor = 0.4;

const PhysicsBody* BodyOf(const btBroadphaseProxy* proxy)
{
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object ? static_cast<const PhysicsBody*>(object->getUserPointer()) : nullptr;
}

bool IsUsablePosition(const PhysicsVector& position)
{
    auto usable = [](double value) {
        return std::isfinite(value) && std::fabs(value) <= PhysicsSurfaceBuilder::LargestCoordinate;
    };
    return usable(position.x) && usable(position.y) && usable(position.z);
}

// The unit quaternion of the orientation; false when it has no direction.
bool NormalisedRotation(const PhysicsQuaternion& orientation, btQuaternion& rotation)
{
    const double squared = orientation.x * orientation.x + orientation.y * orientation.y +
                           orientation.z * orientation.z + orientation.w * orientation.w;
    if (!std::isfinite(squared) || !(squared > 1e-24))
        return false;
    const double scale = 1.0 / std::sqrt(squared);
    rotation = btQuaternion(static_cast<btScalar>(orientation.x * scale), static_cast<btScalar>(orientation.y * scale),
                            static_cast<btScalar>(orientation.z * scale), static_cast<btScalar>(orientation.w * scale));
    return true;
}

PhysicsVector Scaled(const PhysicsVector& vector, double factor)
{
    return { vector.x * factor, vector.y * factor, vector.z * factor };
}

bool IsUsableTemplate(const PhysicsTemplate& bodyTemplate)
{
    if (bodyTemplate.Fixed)
        return true;
    return std::isfinite(bodyTemplate.Mass) && bodyTemplate.Mass > 0.0 &&
           (!bodyTemplate.OverrideMassCentre || IsUsablePosition(bodyTemplate.MassCentre));
}

} // namespace

struct PhysicsWorldState
{
    // Collides a pair only when both bodies take part in collision detection
    // and their identifiers are not the same non-empty text; Bullet's own
    // group test still keeps fixed bodies from pairing with each other.
    struct GroupFilter final : btOverlapFilterCallback
    {
        bool needBroadphaseCollision(btBroadphaseProxy* first, btBroadphaseProxy* second) const override
        {
            if (!(first->m_collisionFilterGroup & second->m_collisionFilterMask) ||
                !(second->m_collisionFilterGroup & first->m_collisionFilterMask))
                return false;
            const PhysicsBody* a = BodyOf(first);
            const PhysicsBody* b = BodyOf(second);
            if (!a || !b || !a->IsCollisionDetectionEnabled() || !b->IsCollisionDetectionEnabled())
                return false;
            const char* groupA = a->GetCollisionGroup();
            return !(groupA[0] && std::memcmp(groupA, b->GetCollisionGroup(), PhysicsGroupIdentifierSize) == 0);
        }
    };

    // Runs the world's controllers inside each internal step, after the
    // bodies have moved.
    struct ControllerAction final : btActionInterface
    {
        PhysicsWorld* World = nullptr;
        void updateAction(btCollisionWorld*, btScalar) override { World->RunControllers(); }
        void debugDraw(btIDebugDraw*) override {}
    };

    static void AfterInternalStep(btDynamicsWorld* dynamics, btScalar)
    {
        static_cast<PhysicsWorld*>(dynamics->getWorldUserInfo())->OnInternalStep();
    }

    btDefaultCollisionConfiguration Configuration;
    btCollisionDispatcher Dispatcher{ &Configuration };
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    btDiscreteDynamicsWorld Dynamics{ &Dispatcher, &Broadphase, &Solver, &Configuration };
    GroupFilter Filter;
    ControllerAction Controllers;
};

PhysicsWorld::PhysicsWorld() : m_State(std::make_unique<PhysicsWorldState>())
{
    m_State->Broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m_State->Filter);
    m_State->Dynamics.setInternalTickCallback(&PhysicsWorldState::AfterInternalStep, this, false);
    m_State->Controllers.World = this;
    m_State->Dynamics.addAction(&m_State->Controllers);
    m_State->Dynamics.setGravity(btVector3(0, static_cast<btScalar>(StandardGravity), 0));
    // Frames are extrapolated from the last internal step to the world's time,
    // not interpolated one step behind it.
    m_State->Dynamics.setLatencyMotionStateInterpolation(false);
}

PhysicsWorld::~PhysicsWorld()
{
    // What refers to a body goes before the body.
    m_Controllers.clear();
    m_State->Dynamics.removeAction(&m_State->Controllers);
    for (std::unique_ptr<PhysicsBody>& body : m_Bodies)
        m_State->Dynamics.removeRigidBody(body->m_State->Rigid.get());
    m_Bodies.clear();
}

void PhysicsWorld::SetGravity(const PhysicsVector& gravity)
{
    const btVector3 value = ToBullet(gravity);
    m_State->Dynamics.setGravity(value);
    // Bullet passes the world's gravity on to awake bodies only.
    for (std::unique_ptr<PhysicsBody>& body : m_Bodies)
        if (!body->m_Fixed)
            body->m_State->Rigid->setGravity(value);
}

PhysicsVector PhysicsWorld::GetGravity() const { return FromBullet(m_State->Dynamics.getGravity()); }

void PhysicsWorld::Simulate(double step)
{
    if (!(step > SmallestStep) || !std::isfinite(step))
        return;
    const double wanted = std::min(std::ceil(step / InternalStep) + 1.0, double(MostInternalStepsPerCall));
    m_Simulating = true;
    m_State->Dynamics.stepSimulation(static_cast<btScalar>(step), static_cast<int>(wanted),
                                     static_cast<btScalar>(InternalStep));
    m_Simulating = false;
    m_Time += step;
}

void PhysicsWorld::AddObjectListener(PhysicsWorldListener* listener)
{
    if (listener && std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void PhysicsWorld::RemoveObjectListener(PhysicsWorldListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

PhysicsBody* PhysicsWorld::CreateBall(const PhysicsTemplate& bodyTemplate, double radius,
                                      const PhysicsQuaternion& orientation, const PhysicsVector& position)
{
    if (!std::isfinite(radius) || !(radius > 0.0) || radius > PhysicsSurfaceBuilder::LargestCoordinate ||
        !IsUsableTemplate(bodyTemplate))
        return nullptr;
    std::unique_ptr<PhysicsBody> body(new PhysicsBody(*this, bodyTemplate));
    PhysicsBodyState& state = *body->m_State;
    body->m_ShapeKind = PhysicsShapeKind::Ball;
    state.OwnChild = std::make_unique<btSphereShape>(static_cast<btScalar>(radius));
    state.Shape = state.OwnChild.get();
    PhysicsVector inertia;
    if (!bodyTemplate.Fixed) {
        const double moment = BallInertiaFactor * bodyTemplate.Mass * radius * radius;
        inertia = { moment, moment, moment };
        if (bodyTemplate.OverrideMassCentre) {
            state.MassFrame.setOrigin(ToBullet(bodyTemplate.MassCentre));
            state.MassFrameInverse = state.MassFrame.inverse();
            auto placed = std::make_unique<btCompoundShape>(false, 1);
            placed->addChildShape(state.MassFrameInverse, state.OwnChild.get());
            state.OwnShape = std::move(placed);
            state.Shape = state.OwnShape.get();
        }
    }
    return AddBody(std::move(body), bodyTemplate, inertia, orientation, position);
}

PhysicsBody* PhysicsWorld::CreatePolygonBody(std::shared_ptr<const PhysicsSurface> surface,
                                             const PhysicsTemplate& bodyTemplate, const PhysicsQuaternion& orientation,
                                             const PhysicsVector& position)
{
    if (!surface || surface->GetLedges().empty() || !IsUsableTemplate(bodyTemplate))
        return nullptr;
    std::unique_ptr<PhysicsBody> body(new PhysicsBody(*this, bodyTemplate));
    PhysicsBodyState& state = *body->m_State;
    body->m_ShapeKind = surface->GetShapeKind(bodyTemplate.Fixed);
    SurfaceShapes& shapes = surface->Shapes();
    btCollisionShape* convex = shapes.Compound ? static_cast<btCollisionShape*>(shapes.Compound.get())
                                               : shapes.Ledges.front().get();
    PhysicsVector inertia;
    if (bodyTemplate.Fixed) {
        state.Shape = body->m_ShapeKind == PhysicsShapeKind::TriangleMesh ? shapes.MeshShape.get() : convex;
    } else if (!bodyTemplate.OverrideMassCentre) {
        // The surface's own ledges laid about its mass centre, shared by every such body.
        SurfaceShapes& centred = surface->CentredShapes();
        if (!centred.CentredShape)
            return nullptr;
        state.MassFrame = centred.Centred.Frame;
        inertia = Scaled(centred.Centred.UnitMoments, bodyTemplate.Mass);
        state.Shape = centred.CentredShape.get();
    } else {
        MassFrame shifted;
        if (!ComputeMassFrame(*surface, &bodyTemplate.MassCentre, shifted))
            return nullptr;
        state.MassFrame = shifted.Frame;
        inertia = Scaled(shifted.UnitMoments, bodyTemplate.Mass);
        // The shared shape placed about this body's own mass centre.
        auto placed = std::make_unique<btCompoundShape>(false, 1);
        placed->addChildShape(state.MassFrame.inverse(), convex);
        state.OwnShape = std::move(placed);
        state.Shape = state.OwnShape.get();
    }
    state.MassFrameInverse = state.MassFrame.inverse();
    state.Surface = std::move(surface);
    return AddBody(std::move(body), bodyTemplate, inertia, orientation, position);
}

PhysicsBody* PhysicsWorld::AddBody(std::unique_ptr<PhysicsBody> body, const PhysicsTemplate& bodyTemplate,
                                   const PhysicsVector& inertia, const PhysicsQuaternion& orientation,
                                   const PhysicsVector& position)
{
    btQuaternion rotation;
    if (!NormalisedRotation(orientation, rotation) || !IsUsablePosition(position))
        return nullptr;
    PhysicsBodyState& state = *body->m_State;
    state.Motion.Transform = btTransform(rotation, ToBullet(position)) * state.MassFrame;
    const double mass = bodyTemplate.Fixed ? 0.0 : bodyTemplate.Mass;
    btRigidBody::btRigidBodyConstructionInfo information(static_cast<btScalar>(mass), &state.Motion, state.Shape,
                                                        ToBullet(inertia));
    information.m_friction = static_cast<btScalar>(bodyTemplate.Material.Friction);
    information.m_restitution = static_cast<btScalar>(bodyTemplate.Material.Elasticity);
    // Fractions of the velocity lost per second, kept within 0 and 1.
    information.m_linearDamping = static_cast<btScalar>(std::clamp(bodyTemplate.LinearDamping, 0.0, 1.0));
    information.m_angularDamping = static_cast<btScalar>(std::clamp(bodyTemplate.RotationalDamping, 0.0, 1.0));
    state.Rigid = std::make_unique<btRigidBody>(information);
    btRigidBody& rigid = *state.Rigid;
    rigid.setUserPointer(body.get());
    m_State->Dynamics.addRigidBody(&rigid);
    if (!body->m_Fixed)
        rigid.setActivationState(ISLAND_SLEEPING);
    body->m_Index = m_Bodies.size();
    m_Bodies.push_back(std::move(body));
    PhysicsBody& added = *m_Bodies.back();
    for (size_t index = 0; index < m_Listeners.size(); ++index)
        m_Listeners[index]->OnObjectCreated(added);
    return &added;
}

void PhysicsWorld::DeleteBody(PhysicsBody* body)
{
    if (!body || &body->m_World != this || body->m_Index >= m_Bodies.size() || m_Bodies[body->m_Index].get() != body)
        return;
    for (size_t index = 0; index < m_Listeners.size(); ++index)
        m_Listeners[index]->OnObjectDeleted(*body);
    for (ControllerRecord& record : m_Controllers) {
        auto found = std::find(record.Cores.begin(), record.Cores.end(), body);
        if (found == record.Cores.end())
            continue;
        record.Controller->CoreIsGoingToBeDeleted(*body);
        record.Cores.erase(found);
    }
    m_State->Dynamics.removeRigidBody(body->m_State->Rigid.get());
    const size_t position = body->m_Index;
    if (position + 1 != m_Bodies.size()) {
        std::swap(m_Bodies[position], m_Bodies.back());
        m_Bodies[position]->m_Index = position;
    }
    m_Bodies.pop_back();
}

PhysicsController* PhysicsWorld::AddController(std::unique_ptr<PhysicsController> controller, PhysicsBody& core)
{
    if (!controller || &core.m_World != this)
        return nullptr;
    const int priority = controller->GetPriority();
    auto place = std::find_if(m_Controllers.begin(), m_Controllers.end(), [priority](const ControllerRecord& record) {
        return record.Controller->GetPriority() > priority;
    });
    ControllerRecord record;
    record.Controller = std::move(controller);
    record.Cores.push_back(&core);
    return m_Controllers.insert(place, std::move(record))->Controller.get();
}

void PhysicsWorld::DeleteController(PhysicsController* controller)
{
    m_Controllers.erase(std::remove_if(m_Controllers.begin(), m_Controllers.end(),
                                       [controller](const ControllerRecord& record) {
                                           return record.Controller.get() == controller;
                                       }),
                        m_Controllers.end());
}

void PhysicsWorld::OnInternalStep()
{
    const auto start = std::chrono::steady_clock::now();
    ++m_InternalSteps;
    for (size_t index = 0; index < m_Bodies.size(); ++index) {
        PhysicsBody& body = *m_Bodies[index];
        if (body.m_Fixed)
            continue;
        const bool simulated = body.m_State->Rigid->isActive();
        if (simulated != body.m_Simulated)
            NotifySimulated(body, simulated);
    }
    m_ListenerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PhysicsWorld::RunControllers()
{
    for (size_t index = 0; index < m_Controllers.size(); ++index) {
        ControllerRecord& record = m_Controllers[index];
        m_SimulatedCores.clear();
        for (PhysicsBody* core : record.Cores)
            if (core->IsSimulated())
                m_SimulatedCores.push_back(core);
        if (!m_SimulatedCores.empty())
            record.Controller->DoSimulation(m_SimulatedCores);
    }
}

void PhysicsWorld::NotifySimulated(PhysicsBody& body, bool simulated)
{
    body.m_Simulated = simulated;
    for (size_t index = 0; index < m_Listeners.size(); ++index) {
        if (simulated)
            m_Listeners[index]->OnObjectRevived(body);
        else
            m_Listeners[index]->OnObjectFrozen(body);
    }
}

void PhysicsWorld::RefilterBody(PhysicsBody& body)
{
    btRigidBody* rigid = body.m_State->Rigid.get();
    if (!rigid)
        return;
    if (!rigid->isInWorld())
        return;
    const int state = rigid->getActivationState();
    m_State->Dynamics.removeRigidBody(rigid);
    m_State->Dynamics.addRigidBody(rigid);
    rigid->forceActivationState(state);
}

} // namespace OxPlatform
