// The pool, emission and the per-frame update of an emitter. The random
// draws happen in the order of the steps, which is what makes a seeded
// system repeat itself.
#include "ParticleEmitter.h"

#include <cmath>
#include <new>

#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuMemory.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "ParticleManager.h"
#include "ParticleRandom.h"

namespace {

constexpr size_t PoolAlignment = 16;
constexpr float BirthStep = 0.01f;
// Has to stay above 0, because the colour and size rates are divided by the life.
constexpr float ShortestLife = 0.001f;
// The update's box starts inverted, so a list of dead particles sets it so.
constexpr float BoxReach = 100000.0f;

// Draws a random number only when the variance is on, so switching a variance flag shifts the
// draws that follow. A value of 100 with variance 20 and a draw of -0.5 gives 90.
float Varied(float value, float variance, bool varies) { return varies ? value + variance * RandomSigned() : value; }

int MemberCount(OXContext* context, OX_ID group)
{
    OXGroup* members = context && group ? OXGroup::Cast(context->GetObjectA(group)) : nullptr;
    return members ? members->GetObjectCount() : 0;
}

} // namespace

// The impact must not refer to an element of this same array, because growing frees the old
// elements before the new one is stored.
bool ParticleImpacts::Append(const ParticleImpact& impact)
{
    if (m_Size == m_Capacity) {
        const int capacity = m_Capacity ? m_Capacity * 2 : 2;
        // The old array is kept until the new one exists, so a failed growth loses only the impact
        // being added.
        auto* grown = new (std::nothrow) ParticleImpact[static_cast<size_t>(capacity)];
        if (!grown)
            return false;
        for (int index = 0; index < m_Size; ++index)
            grown[index] = m_Impacts[index];
        delete[] m_Impacts;
        m_Impacts = grown;
        m_Capacity = capacity;
    }
    m_Impacts[m_Size++] = impact;
    return true;
}

ParticleEmitter::ParticleEmitter(OXContext* context, OX_ID entity) : EntityId(entity), Context(context)
{
    // The pool takes its size from PoolSize as it stands now; a later change takes effect only
    // when InitPool runs again.
    InitPool();
}

ParticleEmitter::~ParticleEmitter()
{
    FreePool();
    EntityId = 0;
}

// The entity is looked up by its id on each call and no pointer is kept. Callers must expect null,
// which is the answer without a context or with an id of 0.
OX3dEntity* ParticleEmitter::Entity() const
{
    return Context && EntityId ? OX3dEntity::Cast(Context->GetObjectA(EntityId)) : nullptr;
}

// The live and the free list both run through the one block, so live particles go with it and any
// pointer to a record becomes invalid.
void ParticleEmitter::FreePool()
{
    NuDeleteAligned(PoolMemory);
    PoolMemory = nullptr;
    m_Pool = nullptr;
    FreeParticles = nullptr;
    Particles = nullptr;
    ParticleCount = 0;
}

// Replaces the pool and drops all live particles. The new block is allocated before the old one is
// freed, so a failure leaves the present pool and its particles untouched. A size of 0 or less
// succeeds with an empty pool.
bool ParticleEmitter::InitPool()
{
    const size_t count = PoolSize > 0 ? static_cast<size_t>(PoolSize) : 0;
    void* memory = count ? NuNewAligned(count * sizeof(Particle), PoolAlignment) : nullptr;
    if (count && !memory)
        return false;
    FreePool();
    PoolMemory = memory;
    m_Pool = static_cast<Particle*>(memory);
    for (size_t index = 0; index < count; ++index) {
        Particle* record = new (m_Pool + index) Particle();
        // Chains the free list in memory order; with three records, 0 leads to 1, 1 to 2, and 2 to
        // null.
        record->Next = index + 1 < count ? m_Pool + index + 1 : nullptr;
    }
    FreeParticles = count ? m_Pool : nullptr;
    return true;
}

// Moves the head of the free list to the head of the live list, so the newest particle is walked
// first. Null when the pool is used up or MaximumNumber is reached, whichever comes first. The
// record still holds the values of its last life, apart from its links, and the emission steps
// must overwrite them.
Particle* ParticleEmitter::NewParticle()
{
    if (!FreeParticles || ParticleCount >= MaximumNumber)
        return nullptr;
    Particle* particle = FreeParticles;
    FreeParticles = particle->Next;
    particle->Prev = nullptr;
    particle->Next = Particles;
    if (Particles)
        Particles->Prev = particle;
    Particles = particle;
    ++ParticleCount;
    return particle;
}

// The particle must be in the live list. Its record goes to the head of the free list and is the
// next to be reused. A caller walking the live list must go on with the returned particle, since
// Next now leads into the free list.
Particle* ParticleEmitter::Kill(Particle* particle)
{
    Particle* next = particle->Next;
    // A particle without a predecessor is the head of the list, so the head itself has to move on.
    if (particle->Prev)
        particle->Prev->Next = next;
    else
        Particles = next;
    if (next)
        next->Prev = particle->Prev;
    particle->Next = FreeParticles;
    FreeParticles = particle;
    --ParticleCount;
    return next;
}

void ParticleEmitter::InitParticleDirection(Particle& particle)
{
    OX3dEntity* entity = Entity();
    const float r1 = RandomSigned();
    const float r2 = RandomSigned();
    const float r3 = RandomSigned();
    const float r4 = RandomSigned();
    // With both variances 0 this is exactly (0, 0, 1), the entity's local +Z. The draws are
    // independent of each other, so with variances the length need not be 1.
    const NuVector local(std::sin(r2 * YawVariance) * std::cos(r1 * PitchVariance), std::sin(r4 * PitchVariance),
                         std::cos(r1 * PitchVariance) * std::cos(r3 * YawVariance));
    if (entity)
        entity->TransformVector(&particle.Velocity, &local);
    else
        particle.Velocity = local;
}

// Expects the velocity to hold the heading already, since it is scaled here in place; calling it
// twice would apply the speed twice.
void ParticleEmitter::InitParticle(Particle& particle)
{
    // ParticleManager::DeflectPlane compares this with its density in each frame.
    particle.RandomValue = RandomUnit();
    particle.Velocity *= Varied(Speed, SpeedVariance, Variances & VarySpeed);

    switch (Rendering) {
    case RenderLine:
    case RenderOrientableSprite:
    case RenderComet:
        // The pair is a spreading factor and its growth, not a rotation.
        particle.Angle = AngularSpeed;
        particle.AngularSpeed = AngularSpeedVariance;
        break;
    case RenderObject:
        // Cutting off the fraction gives a member's index: a draw of 0.7 with 4 members is 2.8 and
        // picks member 2. An id of 0 or an empty group gives 0.
        particle.TextureFrame = static_cast<int32_t>(RandomUnit() * static_cast<float>(MemberCount(Context, ObjectsGroupId)));
        [[fallthrough]];
    case RenderSprite:
    case RenderFastSprite:
        particle.Angle = 0;
        particle.AngularSpeed =
            (Variances & VaryAngularSpeed) ? AngularSpeed + AngularSpeedVariance * RandomSigned() : 0.0f;
        break;
    default:
        particle.Angle = 0;
        particle.AngularSpeed = 0;
        break;
    }

    // Runs last, so its draws follow those for speed and rotation.
    InitParticleLife(particle);
}

void ParticleEmitter::InitParticleLife(Particle& particle)
{
    particle.LifeSpan = Varied(LifeSpan, LifeSpanVariance, Variances & VaryLifespan);
    // The life is settled before anything else, as the rates below divide by it. A life of 10 with
    // variance 20 and a draw of -0.8 would be -6 and is raised to the shortest life.
    if (!(particle.LifeSpan > 0))
        particle.LifeSpan = ShortestLife;

    particle.Color = InitialColor;
    if (Variances & VaryInitialColor) {
        particle.Color.r += InitialColorVariance.r * RandomSigned();
        particle.Color.g += InitialColorVariance.g * RandomSigned();
        particle.Color.b += InitialColorVariance.b * RandomSigned();
        particle.Color.a += InitialColorVariance.a * RandomSigned();
    }
    if (Evolutions & EvolveColor) {
        const bool varies = Variances & VaryEndingColor;
        const float life = particle.LifeSpan;
        // The rate brings the colour to its ending value just as the life runs out: red going from
        // 0.2 to 1 over 400 milliseconds changes by 0.002 per millisecond.
        particle.DeltaColor.r = (Varied(EndingColor.r, EndingColorVariance.r, varies) - particle.Color.r) / life;
        particle.DeltaColor.g = (Varied(EndingColor.g, EndingColorVariance.g, varies) - particle.Color.g) / life;
        particle.DeltaColor.b = (Varied(EndingColor.b, EndingColorVariance.b, varies) - particle.Color.b) / life;
        particle.DeltaColor.a = (Varied(EndingColor.a, EndingColorVariance.a, varies) - particle.Color.a) / life;
    } else {
        particle.DeltaColor = NuColor();
    }

    particle.Size = Varied(InitialSize, InitialSizeVariance, Variances & VaryInitialSize);
    // Works like the colour rate: growing from 10 to 30 over 200 milliseconds is 0.1 per
    // millisecond.
    particle.DeltaSize = (Evolutions & EvolveSize) ? (Varied(EndingSize, EndingSizeVariance, Variances & VaryEndingSize) -
                                                       particle.Size) /
                                                          particle.LifeSpan
                                                    : 0.0f;

    switch (Rendering) {
    case RenderSprite:
    case RenderOrientableSprite:
    case RenderRadialSprite:
    case RenderFastSprite:
    case RenderComet:
    case RenderGroundQuad:
        particle.TextureFrame = InitialTextureFrame;
        // The offset is cut to whole frames, so a variance of 4 with a draw of 0.9 adds 3.
        if (Variances & VaryInitialTexture)
            particle.TextureFrame +=
                static_cast<int32_t>(static_cast<float>(InitialTextureFrameVariance) * RandomUnit());
        particle.TextureTime = 0;
        // Stays 0 unless the texture evolves and has more than one frame; Advance skips
        // AnimateTexture for a speed of 0.
        particle.TextureSpeed = 0;
        if ((Evolutions & EvolveTexture) && TextureFrameCount > 1)
            particle.TextureSpeed = Varied(static_cast<float>(TextureSpeed), static_cast<float>(TextureSpeedVariance),
                                           Variances & VaryTextureSpeed);
        break;
    // TextureFrame is left alone here, because for objects it holds the group member that
    // InitParticle chose.
    default:
        particle.TextureSpeed = 0;
        break;
    }

    // Bounce, weight and surface are set only while the emitter uses them, so their flags too
    // decide how many random numbers a birth draws.
    if (Deflectors)
        particle.Bounce = Varied(Bounce, BounceVariance, Variances & VaryBounce);
    if (Interactors & InteractGravity)
        particle.Weight = Varied(Weight, WeightVariance, Variances & VaryWeight);
    particle.DeltaTime = BirthStep;
    if (Interactors & InteractWithSurface)
        particle.Surface = Varied(Surface, SurfaceVariance, Variances & VarySurface);
}

// False only when a record could not be had, which tells RunBursts to stop trying. Particles made
// before that stay alive.
bool ParticleEmitter::EmitBurst()
{
    int count = Emission;
    // The varied part is cut towards 0: an emission of 10 with variance 4 and a draw of -0.6 gives
    // 10 - 2 = 8. A count of 0 or less makes nothing and still answers true.
    if (Variances & VaryEmission)
        count = Emission + static_cast<int>(static_cast<float>(EmissionVariance) * RandomSigned());
    for (int made = 0; made < count; ++made) {
        Particle* particle = NewParticle();
        if (!particle)
            return false;
        // Position comes first because some shapes set the heading there, and InitParticle last
        // because it scales that heading.
        InitParticlePosition(*particle);
        InitParticleDirection(*particle);
        InitParticle(*particle);
    }
    return true;
}

void ParticleEmitter::EmitFrame(float& emissionTime, float delay, float delayVariance)
{
    // Drawn once, so all bursts of the frame share the same delay.
    const float frameDelay = delay + delayVariance * RandomSigned();
    if (frameDelay > 0) {
        RunBursts(emissionTime, frameDelay);
        return;
    }
    // Without a positive delay there is one burst a frame, and the emission time is left as it
    // was.
    EmitBurst();
}

// Bursts run while the delay fits the time left. Once one finds no
// record the others would find none either: they are skipped, and the time
// they would have taken is spent. So are bursts that can emit nothing. A
// frame runs at most as many bursts as the largest pool has records, so a
// tiny delay, or one too small to shorten the time left, cannot stall it.
void ParticleEmitter::RunBursts(float& emissionTime, float delay)
{
    // The most particles one burst could make. The variance counts by its size alone, since its
    // draw is signed: an emission of 2 with a variance of -5 gives 7. At 0 or below no burst can
    // emit.
    const int64_t largestCount =
        Emission + ((Variances & VaryEmission) ? static_cast<int64_t>(std::fabs(static_cast<float>(EmissionVariance))) : 0);
    bool skipped = largestCount <= 0;
    for (int32_t burst = 0; !skipped && burst < LargestPool && delay <= emissionTime; ++burst) {
        // Paid before the burst, so the one that fails has also spent its time. With 100
        // milliseconds and a delay of 30, three bursts run and 10 are carried over.
        emissionTime -= delay;
        skipped = !EmitBurst();
    }
    // Reached with time left when bursts were skipped or the limit was met. The remainder is what
    // running them all would have left, such as 10 from 100 with a delay of 30.
    if (delay <= emissionTime)
        emissionTime = std::fmod(emissionTime, delay);
}

void ParticleEmitter::Update(float deltaTime) { Advance(deltaTime, true); }

// Forces come first, then the walk that ages and moves the particles, then the deflectors, which
// need the box, OldPosition and DeltaTime that the walk writes. With moving false the particles
// keep their place and angle, while their life, colour, size and texture still go on. False when
// there was no live particle to start with.
bool ParticleEmitter::Advance(float deltaTime, bool moving)
{
    // Cleared before the early return, so the impacts of an earlier frame do not linger once the
    // last particle is gone.
    Impacts.Clear();
    NextImpact = 0;
    if (!Particles)
        return false;
    // Gravity and atmosphere alone, the first two interactors, act on each
    // particle on the update's own walk, which saves two walks over memory.
    ParticleForces forces;
    ParticleManager* manager = FindParticleManager(Context);
    // The mask leaves any interactor other than gravity and atmosphere, and a single one of those
    // sends the work to RunInteractors. So does a GatherForces that answers false. The forces are
    // applied by one way or the other, not by both.
    const bool inWalk = manager && Interactors && !(Interactors & ~(InteractGravity | InteractAtmosphere)) &&
                        manager->GatherForces(Interactors, deltaTime, forces);
    if (!inWalk)
        RunInteractors(deltaTime);

    NuBbox box(NuVector(BoxReach, BoxReach, BoxReach), NuVector(-BoxReach, -BoxReach, -BoxReach));
    for (Particle* particle = Particles; particle;) {
        const NuVector velocity = inWalk ? forces.Applied(*particle) : particle->Velocity;
        if (inWalk)
            particle->Velocity = velocity;
        if (!(particle->LifeSpan > 0)) {
            particle = Kill(particle);
            continue;
        }
        particle->OldPosition = particle->Position;
        // The last step is cut to the life that remains: with 5 milliseconds left and a frame of
        // 16 the step is 5. The life then ends at 0 and the evolving size at its ending value, and
        // the next update removes the particle.
        const float step = particle->LifeSpan < deltaTime ? particle->LifeSpan : deltaTime;
        // The box takes in the position before the move as well as after it, so the deflectors'
        // box tests cover the whole path and not just its end.
        box.Min = Minimize(box.Min, particle->Position);
        box.Max = Maximize(box.Max, particle->Position);
        if (moving) {
            particle->Angle += step * particle->AngularSpeed;
            particle->Position += velocity * step;
            box.Min = Minimize(box.Min, particle->Position);
            box.Max = Maximize(box.Max, particle->Position);
        }
        if (Evolutions & EvolveColor) {
            particle->Color.r += step * particle->DeltaColor.r;
            particle->Color.g += step * particle->DeltaColor.g;
            particle->Color.b += step * particle->DeltaColor.b;
            particle->Color.a += step * particle->DeltaColor.a;
            particle->Color.Clamp();
        }
        if (Evolutions & EvolveSize)
            particle->Size += step * particle->DeltaSize;
        if (particle->TextureSpeed != 0)
            AnimateTexture(*particle, step);
        particle->DeltaTime = step;
        particle->LifeSpan -= step;
        particle = particle->Next;
    }
    // Must be stored before RunDeflectors, whose box tests read it back from the entity.
    if (OX3dEntity* entity = Entity())
        entity->SetBoundingBox(&box, 0);

    RunDeflectors(deltaTime);
    return true;
}

// Runs the interactors one after the other over the whole emitter, each seeing what the earlier
// ones did to the particles.
void ParticleEmitter::RunInteractors(float deltaTime)
{
    ParticleManager* manager = FindParticleManager(Context);
    if (!manager || !Interactors)
        return;
    using Apply = void (ParticleManager::*)(ParticleEmitter&, float);
    // The order of this table, not the values of the flags, decides the order of the passes;
    // changing it changes the results and the sequence of random draws.
    static constexpr struct {
        int32_t Flag;
        Apply Operation;
    } Order[] = {
        { InteractGravity, &ParticleManager::ApplyGravity },
        { InteractAtmosphere, &ParticleManager::ApplyAtmosphere },
        { InteractGlobalWind, &ParticleManager::ApplyGlobalWind },
        { InteractLocalWind, &ParticleManager::ApplyLocalWind },
        { InteractMagnet, &ParticleManager::ApplyMagnet },
        { InteractVortex, &ParticleManager::ApplyVortex },
        { InteractDisruptionBox, &ParticleManager::ApplyDisruptionBox },
        { InteractMutationBox, &ParticleManager::ApplyMutationBox },
        { InteractTunnel, &ParticleManager::ApplyTunnel },
        { InteractProjector, &ParticleManager::ApplyProjector },
    };
    for (const auto& interactor : Order)
        if (Interactors & interactor.Flag)
            (manager->*interactor.Operation)(*this, deltaTime);
}

void ParticleEmitter::RunDeflectors(float deltaTime)
{
    ParticleManager* manager = FindParticleManager(Context);
    // Deflectors also carries options such as OutputImpacts and DieOnImpact, which on their own
    // ask for no pass.
    if (!manager || !(Deflectors & DeflectAnyKind))
        return;
    using Deflect = void (ParticleManager::*)(ParticleEmitter&, float);
    static constexpr struct {
        int32_t Flag;
        Deflect Operation;
    } Order[] = {
        { DeflectPlane, &ParticleManager::DeflectPlane },
        { DeflectInfinitePlane, &ParticleManager::DeflectInfinitePlane },
        { DeflectCylinder, &ParticleManager::DeflectCylinder },
        { DeflectSphere, &ParticleManager::DeflectSphere },
        { DeflectBox, &ParticleManager::DeflectBox },
        { DeflectObject, &ParticleManager::DeflectObject },
    };
    // The live list is tested before each kind, since an earlier one may have killed the last
    // particle.
    for (const auto& deflector : Order)
        if ((Deflectors & deflector.Flag) && Particles)
            (manager->*deflector.Operation)(*this, deltaTime);
}

// Steps go all one way within an update; a reversal counts from the next.
// Past one round of the strip the frames only repeat, so a step count far
// beyond it (a speed of a tiny fraction of a millisecond) is cut by whole
// cycles.
void ParticleEmitter::AnimateTexture(Particle& particle, float step) const
{
    // For objects TextureFrame is the index of a group member and must not be stepped.
    if (particle.TextureSpeed == 0 || !(Evolutions & EvolveTexture) || Rendering == RenderObject)
        return;
    particle.TextureTime += step;
    const float period = std::fabs(particle.TextureSpeed);
    // Held in a local, so a change of sign in the loop below does not turn the steps that remain
    // in this update.
    const int32_t direction = particle.TextureSpeed > 0 ? 1 : -1;
    if (!(particle.TextureTime > period))
        return;
    // At least 1, so that the cycle used as a divisor below cannot be 0.
    const int64_t frames = TextureFrameCount > 0 ? TextureFrameCount : 1;
    // Within a strip's length and two steps every frame is in its cycle,
    // and every cycle's length divides twice the strip's.
    const double settled = static_cast<double>(frames + 2);
    const double cycle = static_cast<double>(2 * frames);
    // Counts the passes the loop below would make: a time of 250 with a period of 100 gives 2 and
    // leaves 50. A time of exactly 200 gives 1, because the loop stops when the time equals the
    // period.
    const double steps = std::ceil(static_cast<double>(particle.TextureTime) / period) - 1;
    if (steps > settled + 2 * cycle) {
        // With 4 frames, settled is 6 and the cycle 8. For 1000 steps the remainder of 994 by 8 is
        // 2, so 8 steps are kept and 992 dropped, which is 124 whole cycles.
        const double kept = settled + std::fmod(steps - settled, cycle);
        particle.TextureTime = static_cast<float>(particle.TextureTime - (steps - kept) * period);
    }
    while (particle.TextureTime > period) {
        particle.TextureFrame += direction;
        if (particle.TextureFrame >= TextureFrameCount) {
            if (TextureLoop == Loop) {
                particle.TextureFrame = 0;
            } else if (TextureLoop == ToAndFro) {
                // Turns back without showing the end frame twice: in a strip of 4, stepping from 3
                // to 4 lands on 2. Only the sign of the speed changes, so the period computed
                // above stays valid.
                particle.TextureFrame = TextureFrameCount - 2;
                particle.TextureSpeed = -particle.TextureSpeed;
            } else {
                // The last frame is held, while the loop goes on using up the time.
                particle.TextureFrame = TextureFrameCount - 1;
            }
        }
        if (particle.TextureFrame < 0) {
            if (TextureLoop == Loop) {
                particle.TextureFrame = TextureFrameCount - 1;
            } else if (TextureLoop == ToAndFro) {
                particle.TextureFrame = 1;
                particle.TextureSpeed = -particle.TextureSpeed;
            } else {
                particle.TextureFrame = 0;
            }
        }
        const float left = particle.TextureTime - period;
        // A period too small to change the float would keep the loop running for ever, so it ends
        // here.
        if (left == particle.TextureTime)
            break;
        particle.TextureTime = left;
    }
}
