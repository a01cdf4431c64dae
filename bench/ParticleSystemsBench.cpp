// 10,000 and 100,000 live sprite particles under gravity and atmosphere,
// each frame updated and their vertices filled into the render context's
// records (over the null rasterizer), beside Irrlicht's particle system
// with gravity and fade-out affectors animated and rendered on its null
// device with as many particles. Both run 20 ms frames on particles that
// outlive the run, so the counts stay put; times are per frame, and the
// counter gives the time per particle.
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchRatio.h"
#include "BenchRenderEngine.h"
#include "IrrlichtParticlePeer.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "ParticleEmitter.h"
#include "ParticleManager.h"
#include "ParticlePlugin.h"
#include "ParticleRenderers.h"

namespace {

constexpr float FrameMilliseconds = 20.0f;
constexpr double TargetRatio = 2.5;
// Against 20 ms frames this is 50 million frames, far more than a run takes, so no particle
// expires and none has to be emitted again.
constexpr float LongLife = 1e9f;

void RegisterParticles()
{
    // Handed to the render engine as a callback, so that the particle plugin is registered by the
    // time the constructor looks up the particle manager.
    OXGetPluginManager()->RegisterStaticPlugin("BF_ParticleSystems_RT", GetParticleInfoCount, GetParticleInfo, nullptr,
                                               RegisterParticleDeclarations);
}

class OurFountain
{
public:
    // The engine is built in the initialiser list, since the body needs its context at once.
    explicit OurFountain(int count) : m_Engine(RegisterParticles)
    {
        OXContext* context = m_Engine.Context();
        m_RenderContext = m_Engine.CreateRenderContext();
        m_Manager = FindParticleManager(context);
        m_Entity = m_Engine.Create<OX3dEntity>(OXCID_3DENTITY, "Fountain");
        // The forces sit on an entity of their own, apart from the emitter's. Its two attributes
        // and the emitter's Interactors flags below name the same pair, gravity and atmosphere.
        OX3dEntity* forces = m_Engine.Create<OX3dEntity>(OXCID_3DENTITY, "Forces");
        forces->SetAttribute(m_Manager->AttributeType(GravityAttribute));
        forces->SetAttribute(m_Manager->AttributeType(AtmosphereAttribute));
        m_Emitter = m_Manager->CreateEmitter(PointParticleSystemGuid, m_Entity->GetID());
        // The pool size must be set before InitPool. Pool size, maximum number and emission all
        // equal count, so the single burst at the end, after the other settings, is meant to bring
        // out all the particles at once.
        m_Emitter->PoolSize = count;
        m_Emitter->InitPool();
        m_Emitter->MaximumNumber = count;
        m_Emitter->Emission = count;
        m_Emitter->LifeSpan = LongLife;
        m_Emitter->Speed = 0.01f;
        m_Emitter->YawVariance = m_Emitter->PitchVariance = 0.5f;
        m_Emitter->InitialSize = 1;
        m_Emitter->Interactors = InteractGravity | InteractAtmosphere;
        m_Emitter->Evolutions = EvolveColor;
        m_Emitter->InitialColor = NuColor(1, 1, 1, 1);
        m_Emitter->Weight = m_Emitter->Surface = 1;
        m_Emitter->Rendering = RenderSprite;
        m_Emitter->SourceBlend = BlendSourceAlpha;
        m_Emitter->DestinationBlend = BlendOne;
        m_Emitter->EmitBurst();
    }
    // The body runs before the members are destroyed, so the engine and its manager still exist
    // when the emitter is handed back.
    ~OurFountain() { m_Manager->DeleteEmitter(m_Emitter); }

    void Frame()
    {
        m_Emitter->Update(FrameMilliseconds);
        DrawSpriteParticles(m_RenderContext, m_Entity, m_Emitter);
    }
    int Count() const { return m_Emitter->ParticleCount; }

private:
    BenchRenderEngine m_Engine;
    OXRenderContext* m_RenderContext = nullptr;
    ParticleManager* m_Manager = nullptr;
    OX3dEntity* m_Entity = nullptr;
    ParticleEmitter* m_Emitter = nullptr;
};

template <class Fountain>
void RunFrames(benchmark::State& state)
{
    // Fountain can be any type with a constructor from int, Frame() and Count(). It is built
    // before the loop, so filling the pool is not timed.
    const int count = static_cast<int>(state.range(0));
    Fountain fountain(count);
    for (auto _ : state)
        fountain.Frame();
    // Shows the live count after the run, while the per-particle figure divides by the requested
    // count. Rate and invert together give time over work: 100 frames of 10,000 particles in 0.1 s
    // come to 100 ns each.
    state.counters["particles"] = fountain.Count();
    // Seconds per particle and frame.
    state.counters["per_particle"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OurParticles(benchmark::State& state) { RunFrames<OurFountain>(state); }
void IrrlichtParticles(benchmark::State& state) { RunFrames<IrrlichtFountain>(state); }

BENCHMARK(OurParticles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IrrlichtParticles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The library appends the Arg value to the benchmark's name, so these strings must follow the
    // Arg lists above.
    BenchRatio::PrintRatio("OurParticles/10000", "IrrlichtParticles/10000", "Irrlicht's particle system", TargetRatio);
    BenchRatio::PrintRatio("OurParticles/100000", "IrrlichtParticles/100000", "Irrlicht's particle system",
                           TargetRatio);
    benchmark::Shutdown();
    return 0;
}
