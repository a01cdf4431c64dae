// The two emitters with schedules of their own: the time-dependent one
// spreads a rate of particles along the entity's path since the previous
// frame, the wave one stamps every particle with the angle of the
// entity's travel.
#include <algorithm>
#include <cmath>

#include "EmitterShapes.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "ParticleMath.h"
#include "ParticleRandom.h"

namespace {

constexpr float PerSecond = 0.001f;
// A frame expecting no more than this emits nothing and saves its time.
constexpr float LeastExpected = 0.9f;

NuVector WorldPosition(OX3dEntity& entity)
{
    NuVector position;
    entity.GetPosition(&position);
    return position;
}

} // namespace

void TimePointEmitter::Emit()
{
    OX3dEntity* entity = Entity();
    if (!entity) {
        if (Context)
            Context->OutputToConsole("No Frame?", 1);
        return;
    }
    if (!Emitting)
        return;
    float rate = EmissionRate;
    if (Variances & VaryEmission)
        rate += static_cast<float>(EmissionVariance) * RandomSigned();
    const float expected = (AccumulatedTime + FrameDeltaTime) * PerSecond * rate;
    if (!(expected > LeastExpected) || FirstFrame) {
        AccumulatedTime += FrameDeltaTime;
        if (FirstFrame) {
            FirstFrame = 0;
            LastPosition = WorldPosition(*entity);
        }
        return;
    }
    AccumulatedTime = 0;
    const NuVector current = WorldPosition(*entity);
    // More than the largest pool could never find records.
    const float count = std::min(std::trunc(expected), static_cast<float>(LargestPool));
    const NuVector step = count >= 1 ? (LastPosition - current) / count : NuVector();
    const int32_t particles = std::max(static_cast<int32_t>(count), 1);
    for (int32_t made = 0; made < particles; ++made) {
        Particle* particle = NewParticle();
        if (!particle)
            break;
        particle->Position = current + step * static_cast<float>(made);
        InitParticleDirection(*particle);
        InitParticle(*particle);
    }
    LastPosition = current;
}

void WaveEmitter::Emit()
{
    int count = Emission;
    if (Variances & VaryEmission)
        count = Emission + static_cast<int>(static_cast<float>(EmissionVariance) * RandomSigned());
    OX3dEntity* entity = Entity();
    if (count <= 0 || !entity)
        return;
    const NuVector position = WorldPosition(*entity);
    NuVector direction(0, 0, 1);
    entity->GetOrientation(&direction, nullptr);
    for (int made = 0; made < count; ++made) {
        Particle* particle = NewParticle();
        if (!particle)
            return;
        InitWaveParticle(*particle, position, direction);
    }
}

// Rounding can take the dot product of two unit vectors past 1, whose
// arccosine is no angle: it is held to -1..1.
void WaveEmitter::InitWaveParticle(Particle& particle, const NuVector& position, const NuVector& direction)
{
    particle.Position = position;
    particle.OldPosition = position;
    particle.RandomValue = RandomUnit();
    particle.Velocity = NuVector();
    const NuVector move = position - LastPosition;
    if (move == NuVector()) {
        particle.Angle = LastAngle;
    } else {
        const NuVector unit = UnitOrSame(move);
        float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, unit.Dot(direction))));
        if (unit.x < 0 && angle > 0)
            angle = -angle;
        particle.Angle = angle;
        LastAngle = angle;
    }
    particle.AngularSpeed = 0;
    InitParticleLife(particle);
}

void WaveEmitter::UpdateWave(float deltaTime)
{
    if (!Advance(deltaTime, false))
        return;
    if (OX3dEntity* entity = Entity())
        LastPosition = WorldPosition(*entity);
}
