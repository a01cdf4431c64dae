#pragma once
// The emitter classes: where a new particle appears, in the emitting
// entity's local space mapped to the world, and which way it starts. The
// base's direction (ParticleEmitter::InitParticleDirection) is the entity's
// local +Z turned by random yaw and pitch within their variances.
#include "NuVector.h"
#include "ParticleEmitter.h"

class OXCurve;
class OXMesh;

class PointEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
};

class LineEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
};

class PlanarEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
};

class CubicEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
};

// Points outside the unit circle are pulled to half their distance, so the
// disc is covered unevenly.
class DiscEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
};

// Places on the lateral surface and aims radially outward in one step.
class CylindricalEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
    void InitParticleDirection(Particle&) override {}
};

// Places on the unit sphere and aims outward in one step.
class SphericalEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
    void InitParticleDirection(Particle&) override {}
};

// Emits from a random point of a random face of the entity's mesh along
// the face normal. Without a mesh with faces a particle starts at the
// entity's position at rest, since its record would otherwise keep a dead
// particle's place.
class ObjectEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
    void InitParticleDirection(Particle&) override {}

    OXMesh* Mesh = nullptr;
};

// Emits from a random point of its own curve along the curve's up vector.
class CurveEmitter : public ParticleEmitter
{
public:
    using ParticleEmitter::ParticleEmitter;
    void InitParticlePosition(Particle& particle) override;
    void InitParticleDirection(Particle& particle) override;

    OXCurve* Curve = nullptr;
};

// Emits a rate of particles per second, spread along the path the entity
// took since the previous frame.
class TimePointEmitter : public ParticleEmitter
{
public:
    TimePointEmitter(OXContext* context, OX_ID entity);
    void InitParticlePosition(Particle& particle) override;
    void Emit();

    NuVector LastPosition;
    float EmissionRate = 0;
    float AccumulatedTime = 0;
};

// One burst a frame at the entity, each particle holding still and
// carrying the angle of the entity's travel.
class WaveEmitter : public ParticleEmitter
{
public:
    WaveEmitter(OXContext* context, OX_ID entity);
    void InitParticlePosition(Particle& particle) override;
    void InitParticleDirection(Particle& particle) override;
    void Emit();
    void UpdateWave(float deltaTime);

    NuVector LastPosition;
    float LastAngle = 0;

private:
    void InitWaveParticle(Particle& particle, const NuVector& position, const NuVector& direction);
};
