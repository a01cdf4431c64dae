// The deflectors: after the particles moved, each deflector kind finds the
// particles whose path of the frame crosses its carriers' surfaces and
// bounces the whole move of the frame off the hit point. As the emitter's
// flags ask, the impact is recorded, the carrier told by a message (once
// per carrier and call, for its first deflected particle) and the particle
// killed.
#include <cmath>

#include "CarrierValues.h"
#include "DeflectorIntersections.h"
#include "NuBbox.h"
#include "NuIntersect.h"
#include "OXMessageManager.h"
#include "OXMesh.h"
#include "ParticleEmitter.h"
#include "ParticleManager.h"
#include "ParticleMath.h"
#include "ParticleRandom.h"

namespace {

// The plane deflector's pre-test reaches this far above and below its box.
constexpr float PlaneReach = 0.1f;

// Where a particle met a surface.
struct Deflection
{
    // Hit, normal, move and start are in world coordinates, so Deflect combines them without a
    // transform.
    NuVector Hit;
    NuVector Normal;
    // The part of the frame's move that is bounced.
    NuVector Move;
    // Filled by the plane and the object deflectors; the other kinds leave the default.
    Nu2DVector TextureCoordinates;
    // The box puts the particle back at the start of its step.
    bool BackToStart = false;
    // Read only when BackToStart is set.
    NuVector Start;
};

// One carrier's pass over an emitter's particles.
class CarrierPass
{
public:
    // A message id of -1 counts as already sent, which turns the message off with no further test
    // in Deflect.
    CarrierPass(ParticleEmitter& emitter, OX3dEntity& carrier, const DeflectorValues& values, OXContext* context)
        : m_Emitter(emitter), m_Carrier(carrier), m_Values(values), m_Context(context),
          m_Sent(emitter.DeflectorMessage == -1)
    {
    }

    // Bounces the particle and does what the emitter's flags ask after;
    // answers the particle that comes next.
    Particle* Deflect(Particle& particle, const Deflection& deflection, float dt)
    {
        const NuVector& n = deflection.Normal;
        // Splits the move into a part along the normal and a part along the surface, which needs a
        // unit normal. With move (3, -4, 0), normal (0, 1, 0), friction 0.5, response 0.5 and
        // bounce 1, the normal part is -4 and the result (1.5, 2, 0). The normal enters twice, so
        // its sign cancels out and an outward normal serves particles arriving from either side.
        const float normalPart = deflection.Move.Dot(n);
        const NuVector bounced = (deflection.Move - n * normalPart) * m_Values.Friction -
                                 n * (normalPart * m_Values.Response * particle.Bounce);
        particle.Position = deflection.BackToStart ? deflection.Start : deflection.Hit + bounced;
        // The bounced move is a distance, so dividing it by the frame's time gives a speed per
        // millisecond again; dt must not be 0.
        particle.Velocity = bounced / dt;
        if (m_Emitter.Deflectors & OutputImpacts) {
            ParticleImpact impact;
            impact.Position = deflection.Hit;
            impact.Direction = n;
            impact.TextureCoordinates = deflection.TextureCoordinates;
            impact.Object = &m_Carrier;
            // The answer is ignored: when the array cannot grow only the record of the impact is
            // lost, and the bounce stands.
            m_Emitter.Impacts.Append(impact);
        }
        if (!m_Sent) {
            OXMessageManager* messages = m_Context ? m_Context->GetMessageManager() : nullptr;
            if (messages)
                messages->SendMessageSingle(m_Emitter.DeflectorMessage, &m_Carrier, m_Emitter.Entity());
            // Set even without a message manager, so the lookup is made at most once per pass.
            m_Sent = true;
        }
        // Kill reuses the particle's Next for the free list, so the walk has to go on from the
        // record Kill returns. It comes last because the steps above still use the particle.
        if (m_Emitter.Deflectors & DieOnImpact)
            return m_Emitter.Kill(&particle);
        return particle.Next;
    }

    const DeflectorValues& Values() const { return m_Values; }

private:
    ParticleEmitter& m_Emitter;
    OX3dEntity& m_Carrier;
    // A copy, since the callers pass the temporary that ReadDeflectorValues returns.
    DeflectorValues m_Values;
    OXContext* m_Context;
    bool m_Sent;
};

// The particle's last step taken back.
NuVector StepStart(const Particle& particle) { return particle.Position - particle.Velocity * particle.DeltaTime; }

// Normalised after the transform, because Deflect's split of the move holds only for a unit
// normal.
NuVector WorldNormal(OX3dEntity& carrier, const NuVector& local)
{
    NuVector world;
    carrier.TransformVector(&world, &local);
    return UnitOrSame(world);
}

// Compares the zone with the box that ParticleEmitter::Advance stored on the emitter's entity just
// before the deflectors run. That box spans the old and the new positions, so one test can spare
// the walk over all particles. An emitter without an entity has no such box and is not deflected
// by the kinds that use this test.
bool MeetsParticles(const NuBbox& zone, ParticleEmitter& emitter)
{
    OX3dEntity* entity = emitter.Entity();
    return entity && NuIntersect::AABBAABB(zone, entity->GetBoundingBox(0)) != 0;
}

// The cylinder and the sphere: the unit shape's test on the path in the
// carrier's frame.
template <int (*Intersect)(const NuVector&, const NuVector&, NuVector&, NuVector&)>
void DeflectUnitShape(OXContext* context, int attributeType, ParticleEmitter& emitter, float dt)
{
    for (OX3dEntity* carrier : CarrierEntities(context, attributeType)) {
        if (!MeetsParticles(carrier->GetBoundingBox(0), emitter))
            continue;
        CarrierPass pass(emitter, *carrier, ReadDeflectorValues(*carrier, attributeType), context);
        for (Particle* particle = emitter.Particles; particle;) {
            // Drawn anew for each particle, carrier and call, so a particle let through now may be
            // caught in a later frame. The draw comes before the path test, so the number of draws
            // does not depend on which paths hit.
            if (!(pass.Values().Density > RandomUnit())) {
                particle = particle->Next;
                continue;
            }
            const NuVector start = StepStart(*particle);
            NuVector localStart, localEnd, localHit, localNormal;
            // Both ends move into the carrier's frame, where the shape has its unit size, so the
            // same test serves wherever the carrier stands and however it is turned.
            carrier->InverseTransform(&localStart, &start);
            carrier->InverseTransform(&localEnd, &particle->Position);
            if (!Intersect(localStart, localEnd, localHit, localNormal)) {
                particle = particle->Next;
                continue;
            }
            Deflection deflection;
            carrier->Transform(&deflection.Hit, &localHit);
            deflection.Normal = WorldNormal(*carrier, localNormal);
            // The same move that StepStart took back, so the bounced move and the tested path
            // agree.
            deflection.Move = particle->Velocity * particle->DeltaTime;
            particle = pass.Deflect(*particle, deflection, dt);
        }
    }
}

} // namespace

void ParticleManager::DeflectPlane(ParticleEmitter& emitter, float dt)
{
    const int type = AttributeType(PlaneDeflectorAttribute);
    for (OX3dEntity* carrier : CarrierEntities(m_Context, type)) {
        NuBbox zone = carrier->GetBoundingBox(0);
        // The box of a level plane has next to no height, so it is widened: a plane at y = 2 is
        // tested from 1.9 to 2.1. The zone is a copy, and the carrier's own box stays as it is.
        zone.Max.y += PlaneReach;
        zone.Min.y -= PlaneReach;
        if (!MeetsParticles(zone, emitter))
            continue;
        CarrierPass pass(emitter, *carrier, ReadDeflectorValues(*carrier, type), m_Context);
        // The surface is the carrier's local plane y = 0: its local +Y gives the normal and its
        // position a point on it.
        const NuVector normal = WorldNormal(*carrier, NuVector(0, 1, 0));
        NuVector onPlane;
        carrier->GetPosition(&onPlane);
        for (Particle* particle = emitter.Particles; particle;) {
            Deflection deflection;
            NuVector local;
            // The same particles pass the density every frame.
            const bool hit = pass.Values().Density > particle->RandomValue &&
                             IntersectSegmentPlane(normal, onPlane, particle->OldPosition, particle->Position,
                                                   deflection.Hit);
            if (hit)
                carrier->InverseTransform(&local, &deflection.Hit);
            // The plane test knows no edges, so the hit is trimmed here to the carrier's local
            // square from -1 to 1 in x and z. A hit at exactly 1 counts as a miss. The local point
            // is filled only after a hit, so the hit must be tested first.
            if (!hit || !(std::fabs(local.x) < 1 && std::fabs(local.z) < 1)) {
                particle = particle->Next;
                continue;
            }
            deflection.Normal = normal;
            deflection.Move = particle->Position - particle->OldPosition;
            // Maps the square to 0 to 1 with z reversed: local (-1, 1) gives (0, 0), and (0.5,
            // 0.5) gives (0.75, 0.25).
            deflection.TextureCoordinates = Nu2DVector((local.x + 1) / 2, (1 - local.z) / 2);
            particle = pass.Deflect(*particle, deflection, dt);
        }
    }
}

void ParticleManager::DeflectInfinitePlane(ParticleEmitter& emitter, float dt)
{
    const int type = AttributeType(InfinitePlaneDeflectorAttribute);
    for (OX3dEntity* carrier : CarrierEntities(m_Context, type)) {
        // There is no box test first, since the surface has no bounds; each carrier walks the
        // emitter's whole live list.
        CarrierPass pass(emitter, *carrier, ReadDeflectorValues(*carrier, type), m_Context);
        const NuVector normal = WorldNormal(*carrier, NuVector(0, 1, 0));
        NuVector onPlane;
        carrier->GetPosition(&onPlane);
        for (Particle* particle = emitter.Particles; particle;) {
            Deflection deflection;
            // The draw stands first, so a failed density skips the plane test, while the number of
            // draws stays the same whether paths hit or not.
            if (!(pass.Values().Density > RandomUnit()) ||
                !IntersectSegmentPlane(normal, onPlane, StepStart(*particle), particle->Position, deflection.Hit)) {
                particle = particle->Next;
                continue;
            }
            deflection.Normal = normal;
            deflection.Move = particle->Velocity * particle->DeltaTime;
            particle = pass.Deflect(*particle, deflection, dt);
        }
    }
}

void ParticleManager::DeflectCylinder(ParticleEmitter& emitter, float dt)
{
    DeflectUnitShape<IntersectSegmentUnitCylinder>(m_Context, AttributeType(CylinderDeflectorAttribute), emitter,
                                                   dt);
}

void ParticleManager::DeflectSphere(ParticleEmitter& emitter, float dt)
{
    DeflectUnitShape<IntersectSegmentUnitSphere>(m_Context, AttributeType(SphereDeflectorAttribute), emitter, dt);
}

// A particle inside the box is caught on its way out: the path is tried
// again from its end.
void ParticleManager::DeflectBox(ParticleEmitter& emitter, float dt)
{
    const int type = AttributeType(BoxDeflectorAttribute);
    for (OX3dEntity* carrier : CarrierEntities(m_Context, type)) {
        if (!MeetsParticles(carrier->GetBoundingBox(0), emitter))
            continue;
        CarrierPass pass(emitter, *carrier, ReadDeflectorValues(*carrier, type), m_Context);
        // The box in the carrier's own frame, to match the local path; the box asked for with 0 is
        // in world coordinates, as the emitter's is.
        const NuBbox box = carrier->GetBoundingBox(1);
        for (Particle* particle = emitter.Particles; particle;) {
            if (!(pass.Values().Density > RandomUnit())) {
                particle = particle->Next;
                continue;
            }
            const NuVector start = StepStart(*particle);
            NuVector localStart, localEnd, localHit, localNormal;
            carrier->InverseTransform(&localStart, &start);
            carrier->InverseTransform(&localEnd, &particle->Position);
            // With a box from -1 to 1 and a path from x = 0 to x = 3, the first try answers -1,
            // and the reversed path meets the face at x = 1 with its outward normal.
            int result = IntersectSegmentBox(box, localStart, localEnd, localHit, localNormal);
            if (result == -1)
                result = IntersectSegmentBox(box, localEnd, localStart, localHit, localNormal);
            // Covers a miss and a second -1, which means that both ends lie inside and the
            // particle has not reached a face.
            if (result < 1) {
                particle = particle->Next;
                continue;
            }
            Deflection deflection;
            carrier->Transform(&deflection.Hit, &localHit);
            deflection.Normal = WorldNormal(*carrier, localNormal);
            deflection.Move = particle->Velocity * particle->DeltaTime;
            // The particle takes up its new velocity from the start of its step, on the side of
            // the surface it came from.
            deflection.BackToStart = true;
            deflection.Start = start;
            particle = pass.Deflect(*particle, deflection, dt);
        }
    }
}

void ParticleManager::DeflectObject(ParticleEmitter& emitter, float dt)
{
    const int type = AttributeType(ObjectDeflectorAttribute);
    for (OX3dEntity* carrier : CarrierEntities(m_Context, type)) {
        const NuBbox zone = carrier->GetBoundingBox(0);
        if (!MeetsParticles(zone, emitter))
            continue;
        CarrierPass pass(emitter, *carrier, ReadDeflectorValues(*carrier, type), m_Context);
        OXMesh* mesh = carrier->GetCurrentMesh();
        for (Particle* particle = emitter.Particles; particle;) {
            const NuVector start = StepStart(*particle);
            NuVector boxHit, boxNormal;
            OXRayIntersectionDesc found;
            // The tests run from cheap to costly: the draw, the carrier's world box, then the ray
            // against the mesh. A start inside the box goes on to the ray test, because the mesh
            // may still lie ahead of it.
            if (!(pass.Values().Density > RandomUnit()) ||
                !IntersectSegmentBoxInclusive(zone, start, particle->Position, boxHit, boxNormal) ||
                !carrier->RayIntersection(&start, &particle->Position, &found, nullptr, 1)) {
                particle = particle->Next;
                continue;
            }
            NuVector localNormal = found.Normal;
            // Smoothed carriers use the normal found with the ray; the others take the flat normal
            // of the face that was hit.
            if (!pass.Values().Smoothed) {
                const NuVector* faceNormal = mesh ? mesh->GetFaceNormal(found.Face) : nullptr;
                localNormal = faceNormal ? *faceNormal : NuVector();
            }
            Deflection deflection;
            // The ray's ends go in as world points, but the point found is in the carrier's frame
            // and has to be mapped back.
            carrier->Transform(&deflection.Hit, &found.Point);
            deflection.Normal = WorldNormal(*carrier, localNormal);
            deflection.Move = particle->Velocity * particle->DeltaTime;
            deflection.TextureCoordinates = Nu2DVector(found.U, found.V);
            particle = pass.Deflect(*particle, deflection, dt);
        }
    }
}
