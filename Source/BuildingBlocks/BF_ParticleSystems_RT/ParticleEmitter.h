#pragma once
// The emitter a particle-system block owns: its pool of particle records
// with the free and live lists, the block's pins and settings as plain
// fields, and the frame's emission, update and impacts. The subclasses
// (EmitterShapes.h) place and aim new particles.
//
// The pool: all records lie in one block aligned to 16 bytes; every record
// is in exactly one of the free list (FreeParticles, through Next) and the
// live list (Particles, through Prev and Next, the newest first);
// ParticleCount is the length of the live list and emission never takes it
// past MaximumNumber.
#include <cstdint>

#include "NuColor.h"
#include "OXDefines.h"
#include "OXRenderObject.h"
#include "Particle.h"

class OXBehavior;
class OXContext;
class OX3dEntity;
class RenderStateGuard;

// Flags of the "Evolutions" setting.
enum ParticleEvolution : int32_t { EvolveSize = 1, EvolveColor = 2, EvolveTexture = 4 };

// Flags of the "Variances" setting.
enum ParticleVariance : int32_t {
    VarySpeed = 0x1,
    VaryAngularSpeed = 0x2,
    VaryLifespan = 0x4,
    VaryEmission = 0x8,
    VaryInitialSize = 0x10,
    VaryEndingSize = 0x20,
    VaryBounce = 0x40,
    VaryWeight = 0x80,
    VarySurface = 0x100,
    VaryInitialColor = 0x200,
    VaryEndingColor = 0x400,
    VaryInitialTexture = 0x800,
    VaryTextureSpeed = 0x1000,
};

// Flags of the "Manage Interactors" setting.
enum ParticleInteractor : int32_t {
    InteractGravity = 0x1,
    InteractGlobalWind = 0x2,
    InteractLocalWind = 0x4,
    InteractMagnet = 0x8,
    InteractVortex = 0x10,
    InteractDisruptionBox = 0x20,
    InteractAtmosphere = 0x40,
    InteractMutationBox = 0x80,
    InteractTunnel = 0x100,
    InteractProjector = 0x200,
    // What reads a particle's surface.
    InteractWithSurface = InteractGlobalWind | InteractLocalWind | InteractAtmosphere,
};

// Flags of the "Manage Deflectors" setting.
enum ParticleDeflector : int32_t {
    DeflectPlane = 0x1,
    DeflectInfinitePlane = 0x2,
    DeflectCylinder = 0x4,
    DeflectSphere = 0x8,
    DeflectBox = 0x10,
    DeflectObject = 0x20,
    DeflectAnyKind = 0x3F,
    OutputImpacts = 0x40,
    DieOnImpact = 0x80,
};

// Values of the "Particle Rendering" setting; 9 has no name there.
enum ParticleRendering : int32_t {
    RenderPoint = 1,
    RenderLine = 2,
    RenderSprite = 3,
    RenderObject = 4,
    RenderOrientableSprite = 5,
    RenderRadialSprite = 6,
    RenderFastSprite = 7,
    RenderComet = 8,
    RenderGroundQuad = 9,
};

// Values of "Loop Mode".
enum TextureLoopMode : int32_t { NoLoop = 0, Loop = 1, ToAndFro = 2 };

// Blend factors of "Blend Factor" the sprites' opacity rule reads.
enum ParticleBlend : int32_t { BlendZero = 1, BlendOne = 2, BlendSourceColor = 3, BlendSourceAlpha = 5 };

class ParticleEmitter
{
public:
    // The largest pool the "Maximum Number" setting can ask for.
    static constexpr int32_t LargestPool = 1048576;

    ParticleEmitter(OXContext* context, OX_ID entity);
    virtual ~ParticleEmitter();
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    // Writes a new particle's position (world) and direction (scaled by the
    // speed afterwards).
    virtual void InitParticlePosition(Particle& particle) = 0;
    virtual void InitParticleDirection(Particle& particle);

    // A fresh pool of PoolSize records, every particle lost; false, the
    // previous pool kept, when it cannot be allocated.
    bool InitPool();

    // Emission.
    // The first free record made the head of the live list; null when the
    // pool is dry or MaximumNumber particles live.
    Particle* NewParticle();
    // The fields a new particle takes from the emitter, once placed and aimed.
    void InitParticle(Particle& particle);
    // Its steps from the life span on, which wave particles share.
    void InitParticleLife(Particle& particle);
    // Whether the burst got every record it asked for.
    bool EmitBurst();
    // The burst schedule of one frame; emissionTime is the block's
    // "EmissionTime", already advanced by the frame, and keeps what is left.
    void EmitFrame(float& emissionTime, float delay, float delayVariance);

    // The frame's advance: interactors, motion, ageing, evolutions, deaths,
    // the entity's box and the deflectors.
    void Update(float deltaTime);
    // Unlinks a live particle into the free list; answers its successor.
    Particle* Kill(Particle* particle);

    // The block's settings and input parameters into the fields.
    void ReadSettings(OXBehavior& behavior);
    void ReadPins(OXBehavior& behavior);

    // The states sprites are drawn with, through the renderer's guard.
    void SetSpriteRenderStates(RenderStateGuard& guard, int gouraud) const;

    OX3dEntity* Entity() const;
    // The records of the pool, for those who check it.
    Particle* PoolBegin() const { return m_Pool; }

    OX_ID EntityId = 0;
    OX_ID TextureId = 0;
    OX_ID ObjectsGroupId = 0;
    int32_t DeflectorMessage = -1;
    OXRenderCallback RenderCallback = nullptr;
    float YawVariance = 0, PitchVariance = 0;
    float Speed = 0, SpeedVariance = 0;
    float AngularSpeed = 0, AngularSpeedVariance = 0;
    float InitialSize = 0, InitialSizeVariance = 0, EndingSize = 0, EndingSizeVariance = 0;
    float Weight = 0, WeightVariance = 0;
    float Surface = 0, SurfaceVariance = 0;
    float Bounce = 0, BounceVariance = 0;
    Particle* Particles = nullptr;
    void* PoolMemory = nullptr;
    Particle* FreeParticles = nullptr;
    int32_t PoolSize = 100;
    int32_t MaximumNumber = 0;
    int32_t ParticleCount = 0;
    int32_t Emission = 0, EmissionVariance = 0;
    float LifeSpan = 0, LifeSpanVariance = 0;
    int32_t SourceBlend = 0, DestinationBlend = 0;
    NuColor InitialColor = NuColor(0.6f, 0.6f, 0.8f, 1.0f);
    NuColor InitialColorVariance, EndingColor, EndingColorVariance;
    int32_t InitialTextureFrame = 0, InitialTextureFrameVariance = 0;
    int32_t TextureSpeed = 0, TextureSpeedVariance = 0;
    int32_t TextureFrameCount = 0;
    int32_t TextureLoop = NoLoop;
    int32_t Evolutions = 0;
    int32_t Variances = 0;
    int32_t Interactors = 0;
    int32_t Deflectors = 0;
    int32_t Rendering = RenderSprite;
    OX_ID ShapeMeshId = 0;
    OXContext* Context = nullptr;
    ParticleImpacts Impacts;
    int32_t NextImpact = 0;
    int32_t FirstFrame = 1;
    int32_t TimeDependent = 0;
    int32_t WaveMode = 0;
    float FrameDeltaTime = 0;
    int32_t Emitting = 0;
    // What the block's "Emitter" local holds: a handle of the manager's,
    // never an address, so that a value saved with a composition or made
    // up by a file means nothing; and the behaviour the emitter serves.
    uint32_t Handle = 0;
    OX_ID Behavior = 0;

protected:
    // Update's work; false when no particle lived, which ends it at once.
    bool Advance(float deltaTime, bool moving);

private:
    void FreePool();
    // The burst schedule's loop over the bursts due.
    void RunBursts(float& emissionTime, float delay);
    void AnimateTexture(Particle& particle, float step) const;
    void RunInteractors(float deltaTime);
    void RunDeflectors(float deltaTime);

    Particle* m_Pool = nullptr;
};

// The renderer of a "Particle Rendering" value, null for a value without one.
OXRenderCallback RendererOf(int32_t rendering);
