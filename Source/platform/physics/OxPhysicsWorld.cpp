// The world's bodies, controllers and step, and the collision events it
// makes from Bullet's manifolds; constraints, springs and phantoms are in
// their own files.
#include "OxPhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "OxPhysicsWorldState.h"

namespace OxPlatform {

namespace {

constexpr double StandardGravity = -9.81;
// A ball's inertia about any axis through its centre, per mass and squared radius.
constexpr double BallInertiaFactor = 0.4;
// Marks the contact points already seen (in their user data, which Bullet
// keeps while a point persists and clears for a new one).
char SeenPointMarker;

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
    // Lengths up to 1e-12 count as no direction. A quaternion (0, 0, 0, 2) has the square 4, is
    // scaled by 0.5 and becomes (0, 0, 0, 1).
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

// A fixed body passes whatever its mass and mass centre say, because creation does not read them
// for it.
bool IsUsableTemplate(const PhysicsTemplate& bodyTemplate)
{
    if (bodyTemplate.Fixed)
        return true;
    return std::isfinite(bodyTemplate.Mass) && bodyTemplate.Mass > 0.0 &&
           (!bodyTemplate.OverrideMassCentre || IsUsablePosition(bodyTemplate.MassCentre));
}

// Compares all eight bytes, which works because identifiers are zero-filled. An empty identifier
// groups nothing, so two bodies without a group do collide.
bool SameGroup(const PhysicsBody& a, const PhysicsBody& b)
{
    const char* group = a.GetCollisionGroup();
    return group[0] && std::memcmp(group, b.GetCollisionGroup(), PhysicsGroupIdentifierSize) == 0;
}

// Whether a body may intrude into a phantom.
bool MayIntrude(const PhysicsPhantom& phantom, const PhysicsBody& body)
{
    return &body != &phantom.GetBody() && &body.GetWorld() == &phantom.GetBody().GetWorld() && !body.IsFixed() &&
           !body.IsPhantom() && body.IsCollisionDetectionEnabled() && !SameGroup(phantom.GetBody(), body);
}

// Compares addresses without following the pointer, so null or an unknown pointer is just not
// found and the Delete methods do nothing.
template <class Record, class Pointer>
auto FindRecord(std::vector<Record>& records, const Pointer* pointer)
{
    return std::find_if(records.begin(), records.end(),
                        [pointer](const Record& record) { return record.get() == pointer; });
}

} // namespace

// Bullet asks this when two bounding boxes begin to overlap and then keeps the pair. A change of
// group, phantom state or collision detection therefore needs RefilterBody to be heard.
bool PhysicsWorldState::GroupFilter::needBroadphaseCollision(btBroadphaseProxy* first,
                                                            btBroadphaseProxy* second) const
{
    if (!(first->m_collisionFilterGroup & second->m_collisionFilterMask) ||
        !(second->m_collisionFilterGroup & first->m_collisionFilterMask))
        return false;
    const auto* objectA = static_cast<const btCollisionObject*>(first->m_clientObject);
    const auto* objectB = static_cast<const btCollisionObject*>(second->m_clientObject);
    // Phantoms come first because their pairs follow MayIntrude. The rigid body of a phantom is
    // turned away further down, so it collides with nothing.
    if (const PhysicsPhantom* phantom = PhantomOfObject(objectA)) {
        const PhysicsBody* body = BodyOfObject(objectB);
        return body && MayIntrude(*phantom, *body);
    }
    if (const PhysicsPhantom* phantom = PhantomOfObject(objectB)) {
        const PhysicsBody* body = BodyOfObject(objectA);
        return body && MayIntrude(*phantom, *body);
    }
    const PhysicsBody* a = BodyOfObject(objectA);
    const PhysicsBody* b = BodyOfObject(objectB);
    if (!a || !b || a->IsPhantom() || b->IsPhantom() || !a->IsCollisionDetectionEnabled() ||
        !b->IsCollisionDetectionEnabled())
        return false;
    return !SameGroup(*a, *b);
}

// Finds the two bodies of a manifold in a fixed order. On false the outputs may be null or
// unordered and must not be used.
bool PhysicsWorldState::PairOf(const btPersistentManifold& manifold, PhysicsBody*& first, PhysicsBody*& second)
{
    first = BodyOfObject(manifold.getBody0());
    second = BodyOfObject(manifold.getBody1());
    if (!first || !second || first == second || &first->m_World != &second->m_World || first->m_World.m_Destroying)
        return false;
    if (first->IsPhantom() || second->IsPhantom())
        return false;
    // Bullet may name the same two bodies in either order; sorting by address gives them one key
    // in TouchingPairs. std::less orders unrelated pointers too, which a plain comparison does not
    // promise.
    if (std::less<PhysicsBody*>()(second, first))
        std::swap(first, second);
    return true;
}

// Bullet's contact callbacks are global and carry no world, so the world is reached through the
// first body.
void PhysicsWorldState::ManifoldStarted(btPersistentManifold* const& manifold)
{
    PhysicsBody* first;
    PhysicsBody* second;
    if (manifold && PairOf(*manifold, first, second))
        first->m_World.m_State->CountContact(*manifold, true);
}

void PhysicsWorldState::ManifoldEnded(btPersistentManifold* const& manifold)
{
    PhysicsBody* first;
    PhysicsBody* second;
    if (manifold && PairOf(*manifold, first, second))
        first->m_World.m_State->CountContact(*manifold, false);
}

// A pair may touch through several manifolds (one per child of a compound):
// its lasting contact starts with the first and ends with the last.
void PhysicsWorldState::CountContact(const btPersistentManifold& manifold, bool started)
{
    PhysicsBody* first;
    PhysicsBody* second;
    // The result needs no test: both callers have just had true for this manifold.
    PairOf(manifold, first, second);
    const std::pair<PhysicsBody*, PhysicsBody*> pair(first, second);
    if (started) {
        // The set makes a repeated start harmless: a manifold adds to its pair's count once until
        // it ends.
        if (!TouchingManifolds.insert(&manifold).second)
            return;
        // With two child manifolds the count goes 1, 2, 1, 0: the start is told at the first 1,
        // the end at 0, and nothing in between.
        if (++TouchingPairs[pair] == 1)
            first->m_World.ContactChanged(*first, *second, true);
        return;
    }
    // An end without a counted start is ignored, which keeps the pair's count from falling too
    // low.
    if (TouchingManifolds.erase(&manifold) == 0)
        return;
    auto found = TouchingPairs.find(pair);
    if (found == TouchingPairs.end() || --found->second > 0)
        return;
    TouchingPairs.erase(found);
    first->m_World.ContactChanged(*first, *second, false);
}

// Drops what is left of the body's counts without telling anyone, so no key keeps a pointer to a
// freed body.
void PhysicsWorldState::ForgetPairsOf(const PhysicsBody& body)
{
    for (auto pair = TouchingPairs.begin(); pair != TouchingPairs.end();) {
        if (pair->first.first == &body || pair->first.second == &body)
            pair = TouchingPairs.erase(pair);
        else
            ++pair;
    }
}

PhysicsWorld::PhysicsWorld() : m_State(std::make_unique<PhysicsWorldState>())
{
    m_State->Dynamics.Owner = this;
    btOverlappingPairCache* pairs = m_State->Broadphase.getOverlappingPairCache();
    pairs->setOverlapFilterCallback(&m_State->Filter);
    // Without this callback Bullet would not record overlaps in its ghost objects.
    pairs->setInternalGhostPairCallback(&m_State->GhostPairs);
    // The last argument tells the two callbacks apart: true runs before the internal step, false
    // after it.
    m_State->Dynamics.setInternalTickCallback(&PhysicsWorldState::BeforeInternalStep, this, true);
    m_State->Dynamics.setInternalTickCallback(&PhysicsWorldState::AfterInternalStep, this, false);
    m_State->Controllers.World = this;
    // Bullet runs actions inside each internal step, after the bodies have been moved and before
    // the callback that follows the step.
    m_State->Dynamics.addAction(&m_State->Controllers);
    m_State->Dynamics.setGravity(btVector3(0, static_cast<btScalar>(StandardGravity), 0));
    // Frames are extrapolated from the last internal step to the world's time,
    // not interpolated one step behind it.
    m_State->Dynamics.setLatencyMotionStateInterpolation(false);
}

PhysicsWorld::~PhysicsWorld()
{
    // From here PairOf refuses every manifold, so contacts that end while the bodies are taken out
    // are not reported to listeners that are already gone.
    m_Destroying = true;
    // What refers to a body goes before the body.
    m_CollisionListeners.clear();
    m_DeletedListeners.clear();
    m_Phantoms.clear();
    m_Springs.clear();
    m_Constraints.clear();
    m_Controllers.clear();
    m_State->Dynamics.removeAction(&m_State->Controllers);
    // Bullet holds plain pointers to the rigid bodies, so they leave its world before m_Bodies
    // frees them.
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
    // Written as a negated comparison so that a step that is not a number is refused as well.
    if (!(step > SmallestStep) || !std::isfinite(step))
        return;
    // The extra step covers time carried over from the last call. Were InternalStep 0.01, a step
    // of 0.025 would allow 3 + 1 = 4. Bullet drops steps beyond the limit, so a very long call
    // simulates less than it asks for while m_Time still advances in full.
    const double wanted = std::min(std::ceil(step / InternalStep) + 1.0, double(MostInternalStepsPerCall));
    ContactCallbackScope callbacks;
    // The time reached by the last internal step: with m_Time 1.0 and 0.004 not yet stepped it is
    // 0.996. OnInternalStep moves it on, and GetTime answers with it during the step.
    m_StepTime = m_Time - m_State->Dynamics.GetUnsteppedTime();
    // While this is set, ContactChanged queues its events instead of calling listeners in the
    // middle of Bullet's work.
    m_Simulating = true;
    m_State->Dynamics.stepSimulation(static_cast<btScalar>(step), static_cast<int>(wanted),
                                     static_cast<btScalar>(InternalStep));
    m_Simulating = false;
    m_Time += step;
}

double PhysicsWorld::GetTime() const { return m_Simulating ? m_StepTime : m_Time; }

// Null and a listener already present are ignored, so nobody is told twice. The world does not own
// these listeners.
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
    // The negated comparison refuses zero and negative radii. Every refusal happens before
    // anything is added to Bullet.
    if (!std::isfinite(radius) || !(radius > 0.0) || radius > PhysicsSurfaceBuilder::LargestCoordinate ||
        !IsUsableTemplate(bodyTemplate))
        return nullptr;
    std::unique_ptr<PhysicsBody> body(new PhysicsBody(*this, bodyTemplate));
    PhysicsBodyState& state = *body->m_State;
    body->m_ShapeKind = PhysicsShapeKind::Ball;
    body->m_BallRadius = radius;
    state.OwnChild = std::make_unique<btSphereShape>(static_cast<btScalar>(radius));
    state.Shape = state.OwnChild.get();
    PhysicsVector inertia;
    if (!bodyTemplate.Fixed) {
        // For 5 kg and a radius of 0.5 m this is 0.4 · 5 · 0.25 = 0.5, the same about each axis.
        const double moment = BallInertiaFactor * bodyTemplate.Mass * radius * radius;
        inertia = { moment, moment, moment };
        // Bullet puts the mass centre at the shape's origin, where a sphere has its middle. To
        // move it, the sphere becomes the child of a compound, shifted the other way: a mass
        // centre of (0, 0.2, 0) places it at (0, −0.2, 0).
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

// Picks the shape by three cases: a fixed body takes the surface's own shapes, a movable one the
// shared centred shape, and one with its own mass centre a private compound around the shared
// shape. The body keeps the surface alive, because its shape points into it.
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
        // The triangle mesh serves fixed bodies alone, as Bullet does not simulate moving ones.
        // MassFrame is not touched here, so the body's frame is the object frame.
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
        // Computed anew for every body, because the centre comes from the template and the surface
        // caches its centroid's frame only.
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
    // Derived after all three cases, so the inverse always matches the frame that was chosen.
    state.MassFrameInverse = state.MassFrame.inverse();
    // Moved as the last use of the surface in this method.
    state.Surface = std::move(surface);
    return AddBody(std::move(body), bodyTemplate, inertia, orientation, position);
}

// The common end of both creation methods: places the body, makes its rigid body, registers it and
// tells the listeners. On a bad orientation or position the unfinished body is simply destroyed,
// since neither Bullet nor m_Bodies knows it yet.
PhysicsBody* PhysicsWorld::AddBody(std::unique_ptr<PhysicsBody> body, const PhysicsTemplate& bodyTemplate,
                                   const PhysicsVector& inertia, const PhysicsQuaternion& orientation,
                                   const PhysicsVector& position)
{
    btQuaternion rotation;
    if (!NormalisedRotation(orientation, rotation) || !IsUsablePosition(position))
        return nullptr;
    PhysicsBodyState& state = *body->m_State;
    // Bullet follows the mass centre, not the object's origin. An unrotated object at (10, 0, 0)
    // with its mass centre at (0, 0.5, 0) starts with a transform at (10, 0.5, 0).
    state.Motion.Transform = btTransform(rotation, ToBullet(position)) * state.MassFrame;
    // Bullet takes a mass of zero for a static body.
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
    // The pointer stays good when m_Bodies grows or is reordered, because the vector moves the
    // owning pointers and not the bodies.
    rigid.setUserPointer(body.get());
    rigid.setUserIndex(BodyObjectTag);
    m_State->Dynamics.addRigidBody(&rigid);
    // New bodies begin asleep, so what has been placed rests until something wakes it.
    if (!body->m_Fixed)
        rigid.setActivationState(ISLAND_SLEEPING);
    // The body's place in m_Bodies, kept equal to its index by DeleteBody, which finds bodies by
    // it without a search.
    body->m_Index = m_Bodies.size();
    m_Bodies.push_back(std::move(body));
    PhysicsBody& added = *m_Bodies.back();
    // Going by index lets a listener register another one during the call; growing the vector
    // would invalidate iterators.
    for (size_t index = 0; index < m_Listeners.size(); ++index)
        m_Listeners[index]->OnObjectCreated(added);
    return &added;
}

// The order counts: contacts end first, then listeners hear of the deletion, then everything
// attached lets go, and finally the body leaves Bullet and is freed. The pointer must still be
// valid, as its world and index are read for the check.
void PhysicsWorld::DeleteBody(PhysicsBody* body)
{
    if (!body || &body->m_World != this || body->m_Index >= m_Bodies.size() || m_Bodies[body->m_Index].get() != body)
        return;
    btRigidBody* rigid = body->m_State->Rigid.get();
    {
        // Its lasting contacts end while both bodies of each pair are whole.
        ContactCallbackScope callbacks;
        // Removing the pairs destroys their manifolds, which makes Bullet report the ends now.
        // Left to removeRigidBody, they would come after the body's listeners had been detached.
        if (btBroadphaseProxy* proxy = rigid->getBroadphaseHandle())
            m_State->Broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &m_State->Dispatcher);
        m_State->ForgetPairsOf(*body);
    }
    for (size_t index = 0; index < m_Listeners.size(); ++index)
        m_Listeners[index]->OnObjectDeleted(*body);
    DetachFromBody(*body);
    DeletePhantomOf(*body);
    m_State->Dynamics.removeRigidBody(rigid);
    const size_t position = body->m_Index;
    // The last body fills the gap, so nothing else shifts: deleting B from A, B, C, D gives A, D,
    // C, with D now at index 1. The list is therefore not in order of creation.
    if (position + 1 != m_Bodies.size()) {
        std::swap(m_Bodies[position], m_Bodies.back());
        m_Bodies[position]->m_Index = position;
    }
    m_Bodies.pop_back();
}

// Everything that acts on or listens to the body hears that it goes and
// lets go of it.
void PhysicsWorld::DetachFromBody(PhysicsBody& body)
{
    // Raised by hand, because a listener may delete itself in OnObjectDeleted and must live until
    // FinishDelivery.
    ++m_Delivering;
    // Listeners may change the body's list while they run, so a copy is walked, and one that has
    // been taken off meanwhile is skipped.
    const std::vector<PhysicsCollisionListener*> listeners = body.m_CollisionListeners;
    for (PhysicsCollisionListener* listener : listeners)
        if (std::find(body.m_CollisionListeners.begin(), body.m_CollisionListeners.end(), listener) !=
            body.m_CollisionListeners.end())
            listener->OnObjectDeleted(body);
    // The world goes on owning the listener without a body until it is deleted; GetListenedBody
    // then returns null.
    for (ListenerRecord& record : m_CollisionListeners)
        if (record.Body == &body)
            record.Body = nullptr;
    // Must come before the list is cleared: m_ListenedBodies counts bodies with at least one
    // listener, and this body leaves that count once.
    if (!body.m_CollisionListeners.empty())
        --m_ListenedBodies;
    body.m_CollisionListeners.clear();
    FinishDelivery();

    for (ControllerRecord& record : m_Controllers) {
        auto found = std::find(record.Cores.begin(), record.Cores.end(), &body);
        if (found == record.Cores.end())
            continue;
        // The controller hears of it while the body is still whole. A controller left without
        // cores stays in the list, and RunControllers passes it over.
        record.Controller->CoreIsGoingToBeDeleted(body);
        record.Cores.erase(found);
    }
    for (std::unique_ptr<PhysicsConstraint>& constraint : m_Constraints)
        if (constraint->m_Reference == &body || constraint->m_Attached == &body) {
            // Done while both rigid bodies still exist. Losing one body clears both ends; the
            // constraint object itself remains until it is deleted.
            constraint->m_State->Remove();
            constraint->m_Reference = nullptr;
            constraint->m_Attached = nullptr;
        }
    for (std::unique_ptr<PhysicsSpring>& spring : m_Springs)
        if (spring->m_State->First == &body || spring->m_State->Second == &body) {
            spring->m_State->First = nullptr;
            spring->m_State->Second = nullptr;
        }
    // Intruder lists hold plain pointers and are public, so the body is taken out now and not at
    // the next step.
    for (std::unique_ptr<PhysicsPhantom>& phantom : m_Phantoms) {
        std::vector<PhysicsBody*>& intruders = phantom->m_Intruders;
        intruders.erase(std::remove(intruders.begin(), intruders.end(), &body), intruders.end());
    }
}

void PhysicsWorld::DeletePhantomOf(PhysicsBody& body)
{
    if (!body.m_Phantom)
        return;
    auto found = FindRecord(m_Phantoms, body.m_Phantom);
    // Cleared before the phantom is destroyed, so the body does not point at a phantom that is
    // going away.
    body.m_Phantom = nullptr;
    if (found != m_Phantoms.end())
        m_Phantoms.erase(found);
}

// Keeps the list in ascending priority, so lower values run first and equal ones in the order they
// were added: a new 5 among 1, 5, 9 goes between 5 and 9.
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
    // The returned pointer survives later insertions, since the vector moves the records but not
    // the controllers.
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

void PhysicsWorld::DeleteConstraint(PhysicsConstraint* constraint)
{
    auto found = FindRecord(m_Constraints, constraint);
    if (found != m_Constraints.end())
        m_Constraints.erase(found);
}

void PhysicsWorld::DeleteSpring(PhysicsSpring* spring)
{
    auto found = FindRecord(m_Springs, spring);
    if (found != m_Springs.end())
        m_Springs.erase(found);
}

PhysicsCollisionListener* PhysicsWorld::AddCollisionListener(std::unique_ptr<PhysicsCollisionListener> listener,
                                                             PhysicsBody& body)
{
    if (!listener || &body.m_World != this)
        return nullptr;
    ListenerRecord record;
    record.Listener = std::move(listener);
    record.Body = &body;
    PhysicsCollisionListener* added = record.Listener.get();
    m_CollisionListeners.push_back(std::move(record));
    // Tested before the listener is appended, so the count grows with a body's first listener
    // alone.
    if (body.m_CollisionListeners.empty())
        ++m_ListenedBodies;
    body.m_CollisionListeners.push_back(added);
    return added;
}

void PhysicsWorld::DeleteCollisionListener(PhysicsCollisionListener* listener)
{
    auto found = std::find_if(m_CollisionListeners.begin(), m_CollisionListeners.end(),
                              [listener](const ListenerRecord& record) { return record.Listener.get() == listener; });
    if (found == m_CollisionListeners.end())
        return;
    // Null when the body was deleted earlier; DetachFromBody has then already corrected the count.
    if (PhysicsBody* body = found->Body) {
        std::vector<PhysicsCollisionListener*>& attached = body->m_CollisionListeners;
        attached.erase(std::remove(attached.begin(), attached.end(), listener), attached.end());
        if (attached.empty())
            --m_ListenedBodies;
    }
    // Ownership leaves the record before the record is erased. Outside a delivery the listener is
    // freed when this method returns.
    std::unique_ptr<PhysicsCollisionListener> owned = std::move(found->Listener);
    m_CollisionListeners.erase(found);
    // A listener that deletes itself while it hears of an event is freed
    // once the delivery is over.
    if (m_Delivering > 0)
        m_DeletedListeners.push_back(std::move(owned));
}

PhysicsBody* PhysicsWorld::GetListenedBody(const PhysicsCollisionListener* listener) const
{
    for (const ListenerRecord& record : m_CollisionListeners)
        if (record.Listener.get() == listener)
            return record.Body;
    return nullptr;
}

int PhysicsWorld::GetCollisionListenerCount() const { return static_cast<int>(m_CollisionListeners.size()); }

// Springs and phantoms push before Bullet's step, so their impulses count in that same step. They
// are given InternalStep, not the step passed to Simulate.
void PhysicsWorld::BeforeInternalStep()
{
    for (std::unique_ptr<PhysicsSpring>& spring : m_Springs)
        spring->m_State->Act(InternalStep);
    for (std::unique_ptr<PhysicsPhantom>& phantom : m_Phantoms)
        phantom->m_State->Act(InternalStep);
}

void PhysicsWorld::OnInternalStep()
{
    const auto start = std::chrono::steady_clock::now();
    ++m_InternalSteps;
    // Advanced before anyone is called, so listeners asking GetTime get the end of this internal
    // step.
    m_StepTime += InternalStep;
    for (size_t index = 0; index < m_Bodies.size(); ++index) {
        PhysicsBody& body = *m_Bodies[index];
        if (body.m_Fixed)
            continue;
        // Compared with the state last reported, so a body that stays awake for many steps is
        // announced once, when it wakes.
        const bool simulated = body.m_State->Rigid->isActive();
        if (simulated != body.m_Simulated)
            NotifySimulated(body, simulated);
    }
    // Contacts and collisions gathered during the step go out here, after the changes of sleep
    // state.
    DeliverPendingEvents();
    // The measured time covers the scan of the bodies as well as the listeners' own work.
    m_ListenerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PhysicsWorld::RunControllers()
{
    for (size_t index = 0; index < m_Controllers.size(); ++index) {
        ControllerRecord& record = m_Controllers[index];
        // One buffer is refilled for every controller, so the list passed to DoSimulation changes
        // with the next one. With core A awake and B asleep it holds A; with none awake the
        // controller is not called.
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
    // Set first, so the flag already holds the new state while listeners run.
    body.m_Simulated = simulated;
    for (size_t index = 0; index < m_Listeners.size(); ++index) {
        if (simulated)
            m_Listeners[index]->OnObjectRevived(body);
        else
            m_Listeners[index]->OnObjectFrozen(body);
    }
}

// Takes the body out of Bullet and puts it back, which drops its pairs and makes GroupFilter
// decide them afresh. Lasting contacts end with the removal and start again in a later step where
// the filter still allows them.
void PhysicsWorld::RefilterBody(PhysicsBody& body)
{
    btRigidBody* rigid = body.m_State->Rigid.get();
    if (!rigid || !rigid->isInWorld())
        return;
    ContactCallbackScope callbacks;
    const int state = rigid->getActivationState();
    m_State->Dynamics.removeRigidBody(rigid);
    m_State->Dynamics.addRigidBody(rigid);
    // The forced variant restores any saved state, whereas setActivationState would leave a
    // disabled state as it is.
    rigid->forceActivationState(state);
}

// Makes at most one event per manifold, from the fastest of its new contact points. Bodies
// touching through several manifolds can therefore give several events in one step.
void PhysicsWorld::CollectCollisions()
{
    // Without any listened body the manifolds need not be walked at all.
    if (m_ListenedBodies == 0)
        return;
    btCollisionDispatcher& dispatcher = m_State->Dispatcher;
    for (int index = 0; index < dispatcher.getNumManifolds(); ++index) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(index);
        PhysicsBody* first = BodyOfObject(manifold->getBody0());
        PhysicsBody* second = BodyOfObject(manifold->getBody1());
        if (!first || !second || (first->m_CollisionListeners.empty() && second->m_CollisionListeners.empty()))
            continue;
        const btRigidBody& a = *first->m_State->Rigid;
        const btRigidBody& b = *second->m_State->Rigid;
        PhysicsCollisionEvent event;
        for (int point = 0; point < manifold->getNumContacts(); ++point) {
            btManifoldPoint& contact = manifold->getContactPoint(point);
            if (contact.m_userPersistentData)
                continue;
            // Marked before the speed is tested, so a point that began too slowly is not reported
            // later while it persists. Manifolds without a listener are skipped unmarked, and
            // their points still count as new once one is added.
            contact.m_userPersistentData = &SeenPointMarker;
            const btVector3 where = (contact.getPositionWorldOnA() + contact.getPositionWorldOnB()) * btScalar(0.5);
            // Velocities at the point itself, so spin counts as well as travel.
            const btVector3 relative = a.getVelocityInLocalPoint(where - a.getCenterOfMassPosition()) -
                                       b.getVelocityInLocalPoint(where - b.getCenterOfMassPosition());
            // The normal points from the second body towards the first.
            const double closing = -static_cast<double>(relative.dot(contact.m_normalWorldOnB));
            const double speed = relative.length();
            // The closing speed decides whether a point counts, the full relative speed is what is
            // reported: closing at 3 while sliding at 4 gives 5. A separating point has a negative
            // closing speed.
            if (closing <= SmallestClosingSpeed || speed <= event.Speed)
                continue;
            event.Point = FromBullet(where);
            event.Normal = FromBullet(contact.m_normalWorldOnB);
            event.Speed = speed;
        }
        if (event.Speed > 0.0) {
            event.First = first;
            event.Second = second;
            m_PendingCollisions.push_back(event);
        }
    }
}

void PhysicsWorld::ContactChanged(PhysicsBody& first, PhysicsBody& second, bool started)
{
    // The queued bodies are plain pointers, read again when DeliverPendingEvents runs after the
    // internal step. Outside a step, as in DeleteBody, listeners are told at once.
    if (m_Simulating) {
        m_PendingContacts.push_back({ &first, &second, started });
        return;
    }
    ++m_Delivering;
    DeliverContact(first, second, started);
    FinishDelivery();
}

void PhysicsWorld::DeliverContact(PhysicsBody& first, PhysicsBody& second, bool started)
{
    // Each side is told with its own body first, so a listener finds the body it was attached to
    // in the first argument.
    auto tell = [started](PhysicsBody& own, PhysicsBody& other) {
        if (own.m_CollisionListeners.empty())
            return;
        const std::vector<PhysicsCollisionListener*> listeners = own.m_CollisionListeners;
        for (PhysicsCollisionListener* listener : listeners) {
            if (std::find(own.m_CollisionListeners.begin(), own.m_CollisionListeners.end(), listener) ==
                own.m_CollisionListeners.end())
                continue;
            if (started)
                listener->OnContactStarted(own, other);
            else
                listener->OnContactEnded(own, other);
        }
    };
    tell(first, second);
    tell(second, first);
}

void PhysicsWorld::DeliverCollision(const PhysicsCollisionEvent& event)
{
    // Both sides get the same event, with First and Second as the manifold had them; a listener
    // must check which of the two is its own.
    for (PhysicsBody* own : { event.First, event.Second }) {
        if (own->m_CollisionListeners.empty())
            continue;
        const std::vector<PhysicsCollisionListener*> listeners = own->m_CollisionListeners;
        for (PhysicsCollisionListener* listener : listeners)
            if (std::find(own->m_CollisionListeners.begin(), own->m_CollisionListeners.end(), listener) !=
                own->m_CollisionListeners.end())
                listener->OnPostCollision(event);
    }
}

void PhysicsWorld::DeliverPendingEvents()
{
    if (m_PendingContacts.empty() && m_PendingCollisions.empty())
        return;
    std::vector<PendingContact> contacts;
    std::vector<PhysicsCollisionEvent> collisions;
    // Taking the lists over first means that events raised by listeners go into fresh lists and
    // wait for the next delivery, instead of altering the ones being walked.
    contacts.swap(m_PendingContacts);
    collisions.swap(m_PendingCollisions);
    ++m_Delivering;
    // Every contact change goes out before the first collision, whatever order they arose in.
    for (const PendingContact& contact : contacts)
        DeliverContact(*contact.First, *contact.Second, contact.Started);
    for (const PhysicsCollisionEvent& collision : collisions)
        DeliverCollision(collision);
    FinishDelivery();
}

void PhysicsWorld::FinishDelivery()
{
    // Deliveries can nest. With the counter going 1, 2, 1, 0, deleted listeners are freed at 0
    // alone, when no caller further up can still be running one of them.
    if (--m_Delivering == 0)
        m_DeletedListeners.clear();
}

} // namespace OxPlatform
