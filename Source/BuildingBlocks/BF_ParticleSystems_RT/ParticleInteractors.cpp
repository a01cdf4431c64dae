// The interactors that act as force fields and zones. Each walks the
// carriers of its attribute in the current scene in list order, reads a
// carrier's value, axes and zone once, and applies it to every live
// particle before the next carrier, so that several carriers add up.
#include <cmath>

#include "CarrierValues.h"
#include "NuBbox.h"
#include "NuIntersect.h"
#include "NuRandom.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXContext.h"
#include "ParticleEmitter.h"
#include "ParticleManager.h"

namespace {

// Brings the magnet's strength down to the scale of velocities: a strength of 1000 counts as 1.
constexpr float MagnetScale = 0.001f;
// Divisor for a NuRand number when a point is picked in a zone: a draw of 0 gives the zone's Min
// and 32767 its Max.
constexpr float RandomScale = 32767.0f;

// The faces belong to the box. A coordinate that is not a number fails its comparisons and counts
// as outside.
bool Inside(const NuBbox& box, const NuVector& point)
{
    return point.x >= box.Min.x && point.x <= box.Max.x && point.y >= box.Min.y && point.y <= box.Max.y &&
           point.z >= box.Min.z && point.z <= box.Max.z;
}

// Cosine and sine, a tiny angle taken as its own sine.
void Turn(float angle, float& cosine, float& sine)
{
    // The bound is the float epsilon. Below it the sine equals the angle and the cosine equals 1
    // to float precision, so the shortcut costs no accuracy and saves two calls for particles far
    // from a vortex.
    if (std::fabs(angle) <= 1.1920929e-7f) {
        cosine = 1.0f;
        sine = angle;
        return;
    }
    cosine = std::cos(angle);
    sine = std::sin(angle);
}

// Whether the carrier's world box meets the box the emitter's particles
// had at the previous update.
bool ZoneMeetsParticles(OX3dEntity& carrier, ParticleEmitter& emitter, NuBbox& zone)
{
    // A coarse test made once per carrier to spare the walk over the particles. When it answers
    // false for want of an entity, zone has not been written, so callers must not read it then.
    OX3dEntity* entity = emitter.Entity();
    if (!entity)
        return false;
    zone = carrier.GetBoundingBox(0);
    return NuIntersect::AABBAABB(zone, entity->GetBoundingBox(0)) != 0;
}

} // namespace

// Changes only the vertical velocity, by gravity times dt times Weight: -0.5 over a dt of 2 on a
// weight of 3 adds -3. The sign of the attribute decides between falling and rising, and a
// particle of weight 0 is not affected.
void ParticleManager::ApplyGravity(ParticleEmitter& emitter, float dt)
{
    for (OXBeObject* carrier : Carriers(m_Context, AttributeType(GravityAttribute))) {
        const float gravity = AttributeValue<float>(*carrier, AttributeType(GravityAttribute), 0.0f);
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next)
            particle->Velocity.y += gravity * dt * particle->Weight;
    }
}

void ParticleManager::ApplyAtmosphere(ParticleEmitter& emitter, float dt)
{
    for (OXBeObject* carrier : Carriers(m_Context, AttributeType(AtmosphereAttribute))) {
        const float drag = AttributeValue<float>(*carrier, AttributeType(AtmosphereAttribute), 0.0f);
        // Scales the velocity by 1 - drag * dt * Surface. With 0.1, 2 and 0.5 the product is 0.1
        // and a speed of 10 drops to 9; a second carrier of the same drag takes it to 8.1. The
        // product is not limited, so above 1 it reverses the motion.
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next)
            particle->Velocity -= particle->Velocity * (drag * dt * particle->Surface);
    }
}

// Collects the carriers' values already multiplied by dt, leaving only each particle's Weight or
// Surface to be applied. It appends to the counts it is given, so forces has to come in empty.
// After a false answer the arrays hold only part of the carriers and must not be used as the full
// set.
bool ParticleManager::GatherForces(int interactors, float dt, ParticleForces& forces)
{
    if (interactors & InteractGravity)
        for (OXBeObject* carrier : Carriers(m_Context, AttributeType(GravityAttribute))) {
            // Tested before the write: exactly MostCarriers values fit, and one carrier more ends
            // the gathering.
            if (forces.GravityCount == ParticleForces::MostCarriers)
                return false;
            forces.Gravities[forces.GravityCount++] =
                AttributeValue<float>(*carrier, AttributeType(GravityAttribute), 0.0f) * dt;
        }
    if (interactors & InteractAtmosphere)
        for (OXBeObject* carrier : Carriers(m_Context, AttributeType(AtmosphereAttribute))) {
            // The drags have a count of their own, so a full gravity list does not take room from
            // them.
            if (forces.DragCount == ParticleForces::MostCarriers)
                return false;
            forces.Drags[forces.DragCount++] =
                AttributeValue<float>(*carrier, AttributeType(AtmosphereAttribute), 0.0f) * dt;
        }
    return true;
}

void ParticleManager::ApplyGlobalWind(ParticleEmitter& emitter, float dt)
{
    // Walks entities, where gravity takes objects of any kind, because a wind needs the carrier's
    // orientation for its axis.
    for (OX3dEntity* carrier : CarrierEntities(m_Context, AttributeType(GlobalWindAttribute))) {
        const float force = AttributeValue<float>(*carrier, AttributeType(GlobalWindAttribute), 0.0f);
        const NuVector axis = WorldDirection(*carrier);
        // The push does not depend on where the particle is, and it adds up from frame to frame;
        // nothing here limits the speed reached.
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next)
            particle->Velocity += axis * (force * dt * particle->Surface);
    }
}

void ParticleManager::ApplyLocalWind(ParticleEmitter& emitter, float dt)
{
    for (OX3dEntity* carrier : CarrierEntities(m_Context, AttributeType(LocalWindAttribute))) {
        // One attribute carries both numbers: x is the force and y is how fast it fades along the
        // axis.
        const Nu2DVector value = AttributeValue<Nu2DVector>(*carrier, AttributeType(LocalWindAttribute), Nu2DVector());
        const float force = value.x;
        const float decay = value.y;
        const NuVector axis = WorldDirection(*carrier);
        const float radius = carrier->GetRadius();
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next) {
            NuVector local;
            // In the carrier's own frame the wind is a cylinder around the z axis, so the test
            // needs only z and the distance from that axis.
            carrier->InverseTransform(&local, &particle->Position);
            // Only particles in front of the carrier are pushed, and squares are compared to avoid
            // a root. The force is divided by z * decay + 1: with a decay of 0.5 it is halved at z
            // = 2 and down to a quarter at z = 6. For a decay of 0 or more, z > 0 keeps that
            // divisor above or at 1.
            if (local.z > 0 && local.x * local.x + local.y * local.y < radius * radius)
                particle->Velocity += axis * (force * dt * particle->Surface / (local.z * decay + 1));
        }
    }
}

void ParticleManager::ApplyMagnet(ParticleEmitter& emitter, float dt)
{
    for (OX3dEntity* carrier : CarrierEntities(m_Context, AttributeType(MagnetAttribute))) {
        const float strength = AttributeValue<float>(*carrier, AttributeType(MagnetAttribute), 0.0f);
        const float radius = carrier->GetRadius();
        NuVector centre;
        carrier->GetPosition(&centre);
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next) {
            const NuVector toward = (centre - particle->Position) + particle->Velocity * dt;
            const float distance = toward.Magnitude();
            // Written as a negation so that a distance that is not a number is skipped along with
            // zero.
            if (!(distance > 0))
                continue;
            // Dividing by the squared distance both normalises the vector and makes the pull fall
            // with distance: strength 1000, dt 1 and distance 10 add a velocity of length 0.1.
            // Within the radius there is no pull, only braking by 1 / (distance + 1), which halves
            // the speed at distance 1 and quarters it at 3. The braking is applied once per call,
            // whatever dt is.
            if (distance > radius)
                particle->Velocity += toward * (strength * dt * MagnetScale / (distance * distance));
            else
                particle->Velocity = particle->Velocity * (1 / (distance + 1));
        }
    }
}

// The turn falls off with the squared distance from the carrier's centre
// and does not scale with the frame's length.
void ParticleManager::ApplyVortex(ParticleEmitter& emitter, float)
{
    for (OX3dEntity* carrier : CarrierEntities(m_Context, AttributeType(VortexAttribute))) {
        const NuVector angles = AttributeValue<NuVector>(*carrier, AttributeType(VortexAttribute), NuVector());
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next) {
            NuVector p;
            carrier->InverseTransform(&p, &particle->Position);
            // The added 1 avoids a division by zero at the centre, where the full angles apply; at
            // a distance of 3 the particle turns by a tenth of them.
            const float falloff = 1 / (p.x * p.x + p.y * p.y + p.z * p.z + 1);
            float cx, sx, cy, sy, cz, sz;
            Turn(angles.x * falloff, cx, sx);
            Turn(angles.y * falloff, cy, sy);
            Turn(angles.z * falloff, cz, sz);
            // The product of three rotations, about x first, then y, then z. With only a z angle
            // it reduces to (cz * x - sz * y, sz * x + cz * y, z). A rotation keeps the length of
            // p, so the particle circles the centre in the carrier's frame and is not drawn in.
            const NuVector turned(cz * cy * p.x + (cz * sy * sx - sz * cx) * p.y + (cz * sy * cx + sz * sx) * p.z,
                                  sz * cy * p.x + (sz * sy * sx + cz * cx) * p.y + (sz * sy * cx - cz * sx) * p.z,
                                  -sy * p.x + cy * sx * p.y + cy * cx * p.z);
            // Moves the position itself and leaves Velocity as it was, unlike the other force
            // fields here.
            carrier->Transform(&particle->Position, &turned);
        }
    }
}

void ParticleManager::ApplyDisruptionBox(ParticleEmitter& emitter, float dt)
{
    for (OX3dEntity* carrier : CarrierEntities(m_Context, AttributeType(DisruptionBoxAttribute))) {
        const NuVector strength = AttributeValue<NuVector>(*carrier, AttributeType(DisruptionBoxAttribute), NuVector());
        NuBbox zone;
        if (!ZoneMeetsParticles(*carrier, emitter, zone))
            continue;
        const NuVector extent = zone.Max - zone.Min;
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next) {
            if (!Inside(zone, particle->Position))
                continue;
            // Three separate statements fix the order of the draws; as arguments of one
            // constructor call their order would be unspecified.
            const float rx = static_cast<float>(NuRand());
            const float ry = static_cast<float>(NuRand());
            const float rz = static_cast<float>(NuRand());
            // Picks a new point in the zone for each particle and each call. With Min 10 and an
            // extent of 4 on an axis, a draw of 0 gives 10 and one of 32767 gives 14.
            const NuVector target(zone.Min.x + extent.x * rx / RandomScale, zone.Min.y + extent.y * ry / RandomScale,
                                  zone.Min.z + extent.z * rz / RandomScale);
            // The kick grows with the distance to the chosen point, so particles near a face are
            // mostly driven inward. Strength works per axis, and a zero component leaves that axis
            // undisturbed.
            particle->Velocity += (target - particle->Position) * strength * dt;
        }
    }
}

// The approach is geometric and not held, so a rate times dt above 1
// overshoots; the evolutions stop for good once a particle was inside.
void ParticleManager::ApplyMutationBox(ParticleEmitter& emitter, float dt)
{
    for (OX3dEntity* carrier : CarrierEntities(m_Context, AttributeType(MutationBoxAttribute))) {
        NuBbox zone;
        if (!ZoneMeetsParticles(*carrier, emitter, zone))
            continue;
        const MutationElements mutation = ReadMutationElements(*carrier, AttributeType(MutationBoxAttribute));
        // The rate is the share of the remaining gap closed in one call: from size 10 towards 20
        // at 0.25, the size becomes 12.5 and then 14.375.
        const float sizeRate = mutation.SizeSpeed * dt;
        const float colorRate = mutation.ColorSpeed * dt;
        for (Particle* particle = emitter.Particles; particle; particle = particle->Next) {
            if (!Inside(zone, particle->Position))
                continue;
            // A zero rate has to skip the whole step, not just the change of size: clearing
            // DeltaSize would stop the particle's own evolution in a box that does not alter
            // sizes.
            if (sizeRate != 0) {
                particle->DeltaSize = 0;
                particle->Size += (mutation.Size - particle->Size) * sizeRate;
            }
            // Colour is handled apart from size, so a box may change one and let the other go on
            // evolving; alpha moves at the same rate as the other channels.
            if (colorRate != 0) {
                particle->Color.r += (mutation.Color.r - particle->Color.r) * colorRate;
                particle->Color.g += (mutation.Color.g - particle->Color.g) * colorRate;
                particle->Color.b += (mutation.Color.b - particle->Color.b) * colorRate;
                particle->Color.a += (mutation.Color.a - particle->Color.a) * colorRate;
                particle->DeltaColor = NuColor();
            }
        }
    }
}
