/*
 * Gives a body a volume that detects other bodies inside it and can float them in liquids.
 * MakePhantom puts a ghost object with the body's shape into the world. Before an internal step,
 * Act moves the ghost to its body, rebuilds the intruder list from existing contact manifolds, and
 * applies each usable buoyancy to the simulated intruders. For that it cuts the intruder by the
 * liquid plane and turns the submerged volume and centroid into impulses. A liquid lies on the
 * side its normal points away from.
 */
#include "OxPhysicsPhantom.h"

#include <algorithm>

#include "OxPhysicsWorldState.h"
#include "OxSubmergedVolume.h"

namespace OxPlatform {

namespace {

PhysicsVector Cross(const PhysicsVector& a, const PhysicsVector& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

// The part of the body below the plane, in world coordinates.
SubmergedPart SubmergedPartOf(const PhysicsBody& body, const btTransform& objectFrame,
                              const PhysicsLiquidSurface& surface)
{
    // The plane in the body's object frame, where its ledges lie.
    const btVector3 normal = objectFrame.getBasis().transpose() * ToBullet(surface.Normal);
    // Putting x = R y + o into n·x = d leaves d - n·o on the right: a surface at height 10 over a
    // body at height 8 gives a local offset of 2.
    const double offset = surface.Offset - static_cast<double>(ToBullet(surface.Normal).dot(objectFrame.getOrigin()));
    const PhysicsVector localNormal = FromBullet(normal);
    SubmergedPart part;
    if (body.GetShapeKind() == PhysicsShapeKind::Ball) {
        // A ball is centred on the object frame's origin, wherever its mass centre lies.
        part = SubmergedBall({}, body.GetBallRadius(), localNormal, offset);
    } else if (const PhysicsSurface* shape = body.GetSurface()) {
        PhysicsVector moment;
        for (const PhysicsSurface::Ledge& ledge : shape->GetLedges()) {
            if (ledge.Faces.empty())
                continue;
            const SubmergedPart piece = SubmergedHull(ledge.Points, ledge.Faces, localNormal, offset);
            part.Volume += piece.Volume;
            // Centroids are weighted by volume: 1 at x = 0 and 3 at x = 4 sum to a moment of 12,
            // which over the volume 4 gives x = 3.
            moment = { moment.x + piece.Centroid.x * piece.Volume, moment.y + piece.Centroid.y * piece.Volume,
                       moment.z + piece.Centroid.z * piece.Volume };
        }
        if (part.Volume > 0.0)
            part.Centroid = { moment.x / part.Volume, moment.y / part.Volume, moment.z / part.Volume };
    }
    if (part.Volume > 0.0)
        part.Centroid = FromBullet(objectFrame * ToBullet(part.Centroid));
    return part;
}

// Scales a drag impulse down so that it at most stops the motion it acts on.
btVector3 AtMostStopping(const btVector3& impulse, double mass, double speed)
{
    // The speed change this impulse would cause. With impulse 10, mass 2 and speed 3 the change is
    // 5, so the impulse is scaled by 0.6 to 6 and just stops the motion. The mass must not be
    // zero.
    const double change = impulse.length() / mass;
    return change > speed && change > 0.0 ? impulse * static_cast<btScalar>(speed / change) : impulse;
}

void Float(btRigidBody& rigid, double mass, const SubmergedPart& part, double fraction,
           const PhysicsBuoyancyTemplate& values, const PhysicsLiquidSurface& surface, const btVector3& gravity,
           double step)
{
    const btVector3 centroid = ToBullet(part.Centroid);
    const btVector3 relativePosition = centroid - rigid.getCenterOfMassPosition();
    const btVector3 normal = ToBullet(surface.Normal);
    const double density = values.Density;
    // A wetted area estimated from volume alone, whatever the shape: volume 8 gives area 4.
    const double area = std::cbrt(part.Volume * part.Volume);
    // Motion is measured at the submerged centroid and relative to the current, so drag fades as
    // the body comes to drift with the liquid.
    const btVector3 moving = rigid.getVelocityInLocalPoint(relativePosition) - ToBullet(surface.Current);
    const double speed = moving.length();

    // The displaced liquid's weight, turned against gravity: density 1000, volume 0.5, gravity 10
    // and step 0.01 give an upward impulse of 50.
    btVector3 impulse = gravity * static_cast<btScalar>(-density * part.Volume * step);
    const double displaced = density * part.Volume;
    // The friction term already contains the speed, so its impulse grows with the speed squared;
    // the other two grow linearly.
    const double drag = values.Damp * displaced + values.Friction * density * area * speed +
                        values.Viscosity * density * area;
    // A negative total counts as no drag, and the cap keeps large coefficients from reversing the
    // motion within one step.
    impulse += AtMostStopping(moving * static_cast<btScalar>(-std::max(drag, 0.0) * step), mass, speed);
    const double rising = moving.dot(normal);
    // Suction holds back a body that is leaving the liquid: it must be rising and already partly
    // out.
    if (rising > 0.0 && fraction < 1.0 && values.Suction > 0.0)
        impulse += AtMostStopping(normal * static_cast<btScalar>(-values.Suction * density * area * rising * rising *
                                                                 step),
                                  mass, rising);
    const btVector3 along = moving - normal * static_cast<btScalar>(rising);
    // Lift comes from motion along the surface only: moving (3, 0, 4) over a normal along z leaves
    // (3, 0, 0), squared 9.
    impulse += normal * static_cast<btScalar>(values.Airplane * density * area * along.length2() * step);
    // Pushing at the submerged centroid instead of the mass centre also produces the torque that
    // tilts or rights the body.
    rigid.applyImpulse(impulse, relativePosition);
    // Done after the impulse so that the spin it added is damped too. Damp 0.5, displaced mass
    // 100, mass 50 and step 0.01 keep 0.99 of the spin; the clamp stops it at zero instead of
    // reversing it.
    const double spin = std::clamp(1.0 - values.Damp * displaced / mass * step, 0.0, 1.0);
    rigid.setAngularVelocity(rigid.getAngularVelocity() * static_cast<btScalar>(spin));
    KeepAwakeWhileMoving(rigid);
}

} // namespace

PhysicsLiquidSurface PhysicsLiquidSurface::ThroughPoints(const PhysicsVector& a, const PhysicsVector& b,
                                                         const PhysicsVector& c, const PhysicsVector& current)
{
    PhysicsLiquidSurface surface;
    surface.Current = current;
    // The order of the points picks the liquid's side: (0,0,2), (1,0,2), (0,1,2) give normal
    // (0,0,1) and offset 2, while swapping the last two gives (0,0,-1) and -2.
    const PhysicsVector normal = Cross({ b.x - a.x, b.y - a.y, b.z - a.z }, { c.x - a.x, c.y - a.y, c.z - a.z });
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    // Points on one line span no plane; the negated test also catches NaN. Normal and Offset then
    // keep their defaults.
    if (!(length > 0.0) || !std::isfinite(length))
        return surface;
    surface.Normal = { normal.x / length, normal.y / length, normal.z / length };
    surface.Offset = surface.Normal.x * a.x + surface.Normal.y * a.y + surface.Normal.z * a.z;
    return surface;
}

bool PhysicsLiquidSurface::HasNormal() const
{
    return (Normal.x != 0.0 || Normal.y != 0.0 || Normal.z != 0.0) && IsFinite(Normal) && std::isfinite(Offset) &&
           IsFinite(Current);
}

void PhysicsPhantomState::Remove()
{
    // The ghost has to leave the dynamics world before it is destroyed; the cleared flag makes
    // later calls do nothing.
    if (Added && Dynamics)
        Dynamics->removeCollisionObject(&Ghost);
    Added = false;
}

// Bodies whose pair with the volume holds a point inside it.
void PhysicsPhantomState::FindIntruders()
{
    std::vector<PhysicsBody*>& intruders = Phantom->m_Intruders;
    intruders.clear();
    btOverlappingPairCache* pairs = Dynamics->getBroadphase()->getOverlappingPairCache();
    btBroadphasePairArray& overlapping = Ghost.getOverlappingPairCache()->getOverlappingPairArray();
    for (int index = 0; index < overlapping.size(); ++index) {
        btBroadphasePair& overlap = overlapping[index];
        const auto* first = static_cast<const btCollisionObject*>(overlap.m_pProxy0->m_clientObject);
        // The ghost may be either side of the pair, so the other side is taken. Objects that are
        // not bodies, such as another phantom's ghost, give null.
        PhysicsBody* body = BodyOfObject(first == &Ghost
                                             ? static_cast<const btCollisionObject*>(overlap.m_pProxy1->m_clientObject)
                                             : first);
        if (!body)
            continue;
        // The ghost's own cache only lists overlaps. The collision algorithm with its manifolds
        // belongs to the world's pair, which is looked up by the same two proxies.
        btBroadphasePair* pair = pairs->findPair(overlap.m_pProxy0, overlap.m_pProxy1);
        if (!pair || !pair->m_algorithm)
            continue;
        Manifolds.resize(0);
        pair->m_algorithm->getAllContactManifolds(Manifolds);
        bool inside = false;
        for (int manifold = 0; manifold < Manifolds.size() && !inside; ++manifold)
            for (int point = 0; point < Manifolds[manifold]->getNumContacts() && !inside; ++point)
                inside = Manifolds[manifold]->getContactPoint(point).getDistance() < 0;
        if (inside)
            intruders.push_back(body);
    }
}

void PhysicsPhantomState::Act(double step)
{
    btRigidBody& own = *Phantom->GetBody().m_State->Rigid;
    Ghost.setWorldTransform(own.getWorldTransform());
    // Runs before the buoyancy test, so the intruder list stays current even for a phantom that
    // lifts nothing.
    FindIntruders();
    if (Buoyancies.empty())
        return;
    const btVector3 gravity = Dynamics->getGravity();
    for (PhysicsBody* body : Phantom->m_Intruders) {
        // Sleeping bodies are left at rest. Fixed ones are dropped here too, which matters because
        // Float divides by the mass.
        if (!body->IsSimulated())
            continue;
        btRigidBody& rigid = *body->m_State->Rigid;
        const double volume = body->GetVolume();
        if (!(volume > 0.0))
            continue;
        const btTransform objectFrame = rigid.getWorldTransform() * body->m_State->MassFrameInverse;
        for (const PhysicsBuoyancyState& buoyancy : Buoyancies) {
            if (!buoyancy.Surface || !buoyancy.Surface->HasNormal())
                continue;
            const SubmergedPart part = SubmergedPartOf(*body, objectFrame, *buoyancy.Surface);
            if (!(part.Volume > 0.0))
                continue;
            // Separately cut ledges can sum to slightly more than the whole volume, hence the cap
            // at 1. Several liquids act in turn, each seeing the velocity the previous one left.
            Float(rigid, body->GetMass(), part, std::min(part.Volume / volume, 1.0), buoyancy.Values,
                  *buoyancy.Surface, gravity, step);
        }
    }
}

PhysicsPhantom::PhysicsPhantom(PhysicsBody& body) : m_Body(body), m_State(std::make_unique<PhysicsPhantomState>())
{
    m_State->Phantom = this;
}

PhysicsPhantom::~PhysicsPhantom() = default;

void PhysicsPhantom::AddBuoyancy(const PhysicsBuoyancyTemplate& buoyancy,
                                 std::shared_ptr<const PhysicsLiquidSurface> surface)
{
    // A null surface is accepted and counted, but Act skips it.
    m_State->Buoyancies.push_back({ buoyancy, std::move(surface) });
}

int PhysicsPhantom::GetBuoyancyCount() const { return static_cast<int>(m_State->Buoyancies.size()); }

PhysicsPhantom* PhysicsWorld::MakePhantom(PhysicsBody& body)
{
    if (&body.m_World != this)
        return nullptr;
    // A body has at most one phantom, so an earlier one goes first.
    DeletePhantomOf(body);
    std::unique_ptr<PhysicsPhantom> phantom(new PhysicsPhantom(body));
    PhysicsPhantomState& state = *phantom->m_State;
    btRigidBody& rigid = *body.m_State->Rigid;
    state.Dynamics = &m_State->Dynamics;
    // The shape is shared with the body, so it must outlive the ghost.
    state.Ghost.setCollisionShape(body.m_State->Shape);
    state.Ghost.setWorldTransform(rigid.getWorldTransform());
    // Contacts are still found, which FindIntruders relies on, but the solver does not push
    // anything with them.
    state.Ghost.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    state.Ghost.setUserPointer(phantom.get());
    state.Ghost.setUserIndex(PhantomObjectTag);
    body.m_Phantom = phantom.get();
    // The body's other flags are kept; it merely stops pushing back, like its ghost.
    rigid.setCollisionFlags(rigid.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    RefilterBody(body);
    m_State->Dynamics.addCollisionObject(&state.Ghost, btBroadphaseProxy::SensorTrigger,
                                         btBroadphaseProxy::DefaultFilter);
    state.Added = true;
    m_Phantoms.push_back(std::move(phantom));
    return m_Phantoms.back().get();
}

} // namespace OxPlatform
