/*
 * Draws each new particle's place in the emitter's local shape and maps it to the world through
 * the emitting entity. ParticleEmitter::EmitBurst runs the position step, then the direction step,
 * then InitParticle, which multiplies the velocity by a speed. The cylinder, sphere and mesh
 * emitters therefore write a heading during the position step, and their direction step does
 * nothing. Random values go into named locals, because C++ leaves the evaluation order of
 * arguments open and a seeded run must draw in a fixed order.
 */
#include "EmitterShapes.h"

#include <cmath>
#include <cstdlib>

#include "NuRandom.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXCurve.h"
#include "OXMesh.h"
#include "ParticleMath.h"
#include "ParticleRandom.h"

namespace {

NuVector WorldPoint(OX3dEntity* entity, const NuVector& local)
{
    // Starting from the local value gives an emitter without an entity its shape at unmapped
    // coordinates.
    NuVector world = local;
    if (entity)
        entity->Transform(&world, &local);
    return world;
}

NuVector WorldVector(OX3dEntity* entity, const NuVector& local)
{
    NuVector world = local;
    if (entity)
        entity->TransformVector(&world, &local);
    return world;
}

NuVector Origin(OX3dEntity* entity)
{
    NuVector position;
    if (entity)
        entity->GetPosition(&position);
    return position;
}

} // namespace

void PointEmitter::InitParticlePosition(Particle& particle) { particle.Position = Origin(Entity()); }

void LineEmitter::InitParticlePosition(Particle& particle)
{
    const float r1 = RandomSigned();
    particle.Position = WorldPoint(Entity(), NuVector(r1, 0, 0));
}

void PlanarEmitter::InitParticlePosition(Particle& particle)
{
    const float r1 = RandomSigned();
    const float r2 = RandomSigned();
    particle.Position = WorldPoint(Entity(), NuVector(r2, r1, 0));
}

void CubicEmitter::InitParticlePosition(Particle& particle)
{
    const float r1 = RandomSigned();
    const float r2 = RandomSigned();
    const float r3 = RandomSigned();
    particle.Position = WorldPoint(Entity(), NuVector(r3, r2, r1));
}

void DiscEmitter::InitParticlePosition(Particle& particle)
{
    const float r1 = RandomSigned();
    const float r2 = RandomSigned();
    NuVector local(r2, r1, 0);
    // One pair is drawn whatever its place, so the number of draws stays constant. For example
    // (0.8, 0.8) has a squared length of 1.28 and becomes (0.4, 0.4).
    if (local.x * local.x + local.y * local.y > 1.0f) {
        local.x *= 0.5f;
        local.y *= 0.5f;
    }
    particle.Position = WorldPoint(Entity(), local);
}

void CylindricalEmitter::InitParticlePosition(Particle& particle)
{
    OX3dEntity* entity = Entity();
    const float r1 = RandomSigned();
    const float r2 = RandomSigned();
    const NuVector radial = UnitOrSame(NuVector(r2, r1, 0));
    // Normalised after the transform, so the entity's transform can turn the heading without
    // changing the speed that InitParticle applies.
    particle.Velocity = UnitOrSame(WorldVector(entity, radial));
    const float r3 = RandomSigned();
    particle.Position = WorldPoint(entity, NuVector(radial.x, radial.y, r3));
}

void SphericalEmitter::InitParticlePosition(Particle& particle)
{
    OX3dEntity* entity = Entity();
    const float r1 = RandomSigned();
    const float r2 = RandomSigned();
    const float r3 = RandomSigned();
    const NuVector local = UnitOrSame(NuVector(r3, r2, r1));
    particle.Position = WorldPoint(entity, local);
    particle.Velocity = UnitOrSame(WorldVector(entity, local));
}

void ObjectEmitter::InitParticlePosition(Particle& particle)
{
    OX3dEntity* entity = Entity();
    // A positive count also proves that entity and Mesh are set, which the code after the early
    // return relies on.
    const int faces = entity && Mesh ? Mesh->GetFaceCount() : 0;
    if (faces <= 0) {
        particle.Position = Origin(entity);
        particle.Velocity = NuVector();
        return;
    }
    // Faces are picked by index and not by area, so small faces emit more densely than large ones.
    const int face = NuRand() % faces;
    const NuVector* faceNormal = Mesh->GetFaceNormal(face);
    const NuVector normal = faceNormal ? *faceNormal : NuVector();
    const NuVector corner0 = *Mesh->GetFaceVertex(face, 0);
    const NuVector corner1 = *Mesh->GetFaceVertex(face, 1);
    const NuVector corner2 = *Mesh->GetFaceVertex(face, 2);
    const float a = std::fabs(RandomSigned());
    const float b = std::fabs(RandomSigned());
    const float c = std::fabs(RandomSigned());
    // Dividing by the sum makes the weights add up to 1, which keeps the point within the
    // triangle: draws of 1, 0.5 and 0.5 weigh the corners 0.5, 0.25 and 0.25.
    const NuVector local = (corner0 * a + corner1 * b + corner2 * c) / (a + b + c);
    particle.Position = WorldPoint(entity, local);
    // The difference of two mapped points cancels the entity's position and leaves the mapped
    // normal.
    const NuVector normalWorld = WorldPoint(entity, local + normal) - particle.Position;
    const float pitch = RandomSigned() * PitchVariance;
    const float yaw = RandomSigned() * YawVariance;
    particle.Velocity = RotateAboutY(RotateAboutX(normalWorld, yaw), pitch);
}

void CurveEmitter::InitParticlePosition(Particle& particle)
{
    const float fraction = RandomUnit();
    NuVector position;
    // The curve's answer is used as it stands, without the entity's transform; the entity only
    // steers the direction step.
    if (Curve)
        Curve->GetPos(fraction, &position);
    particle.Position = position;
}

void CurveEmitter::InitParticleDirection(Particle& particle)
{
    NuVector up(0, 1, 0);
    if (OX3dEntity* entity = Entity())
        entity->GetOrientation(nullptr, &up);
    const float pitch = RandomSigned() * PitchVariance;
    const float yaw = RandomSigned() * YawVariance;
    particle.Velocity = RotateAboutZ(RotateAboutX(up, yaw), pitch);
}

TimePointEmitter::TimePointEmitter(OXContext* context, OX_ID entity) : ParticleEmitter(context, entity)
{
    FirstFrame = 1;
    TimeDependent = 1;
}

void TimePointEmitter::InitParticlePosition(Particle& particle) { particle.Position = Origin(Entity()); }

WaveEmitter::WaveEmitter(OXContext* context, OX_ID entity) : ParticleEmitter(context, entity)
{
    WaveMode = 1;
    // Starts from the entity's present place, so the first travel is not measured from a default
    // vector.
    LastPosition = Origin(Entity());
}

void WaveEmitter::InitParticlePosition(Particle& particle)
{
    particle.Position = Origin(Entity());
    LastPosition = particle.Position;
}

void WaveEmitter::InitParticleDirection(Particle& particle) { particle.Velocity = NuVector(); }
