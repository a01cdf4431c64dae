// The axis deformers and "Noise" on a mesh of 100,000 vertices, each run as
// the engine runs the block (inputs read, the mesh told its vertices
// moved), beside a plain loop doing the same arithmetic on a bare float
// array: nanoseconds per vertex and the ratio against that floor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "BenchRenderEngine.h"
#include "MeshDeformDeclarations.h"
#include "MeshDeformPlugin.h"
#include "NuVector.h"
#include "OX3dObject.h"
#include "OXBehavior.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "PerlinNoise3.h"

namespace {

// The mesh, the floors' array and the per-vertex division in main all use this count, so both
// sides of a ratio cover the same number of vertices.
constexpr int VertexCount = 100000;
// Only printed beside each ratio: a block above it doesn't change the exit code.
constexpr double TargetRatio = 3.0;
constexpr float Pi = 3.14159265f;

struct Deformer
{
    const char* Name;
    OXGUID Guid;
    // Input index and value, all small enough that repeated runs stay tame.
    std::vector<std::pair<int, float>> Floats;
    std::vector<std::pair<int, int>> Flags;
};

// The benchmark registrations below pick entries by position, so a reordered or inserted row must
// be matched there. Inputs that a row doesn't mention keep what Block gives them from their
// defaults.
const Deformer Deformers[] = {
    { "Bend", OXGUID(0x7C9A7008, 0x6B0F1D1F), { { 0, 0.001f } }, { { 3, 0 }, { 4, 0 } } },
    { "Twist", OXGUID(0x75B066AF, 0x70371B90), { { 0, 0.001f }, { 1, 30.0f } }, { { 3, 0 }, { 4, 0 } } },
    { "Taper", OXGUID(0x0E971A6B, 0x210F703A), { { 0, 0.00001f }, { 1, 0.00001f } }, { { 6, 0 }, { 7, 0 } } },
    { "Stretch", OXGUID(0x22D774F6, 0x4AC542C3), { { 0, 0.00001f }, { 1, 0.0f } }, { { 3, 0 } } },
    { "Noise", OXGUID(0x3918083F, 0x77D70F5C), { { 0, 0.1f }, { 1, 0.5f } }, { { 3, 0 } } },
};

class MeshDeformEnvironment : public BenchRenderEngine
{
public:
    MeshDeformEnvironment()
    {
        OXGetPluginManager()->RegisterStaticPlugin("MeshDeformBlocks", GetMeshDeformInfoCount, GetMeshDeformInfo,
                                                   nullptr, RegisterMeshDeformDeclarations);
        // The static plug-in came after the context: its inits run now.
        MeshDeformBlocksInit(m_Context);
        OXLevel* level = Create<OXLevel>(OXCID_LEVEL, "Level");
        m_Context->SetCurrentLevel(level);
        m_Mesh = Create<OXMesh>(OXCID_MESH, "Sheet");
        m_Mesh->SetVertexCount(VertexCount);
        for (int index = 0; index < VertexCount; ++index) {
            // A sheet 316 vertices wide: 316 * 316 = 99,856, so the last, partial row holds the
            // remaining 144. Depth cycles through seven layers from 0 to 0.6, and that 0.6 is the
            // extent the floors divide by. Floats repeats these formulas and must change with
            // them.
            const NuVector position(static_cast<float>(index % 316) * 0.01f, static_cast<float>(index / 316) * 0.01f,
                                    static_cast<float>(index % 7) * 0.1f);
            m_Mesh->SetVertexPosition(index, &position);
        }
        m_Owner = Create<OX3dEntity>(OXCID_3DOBJECT, "Owner");
        m_Owner->SetCurrentMesh(m_Mesh, 1);
        m_Script = Create<OXBehavior>(OXCID_BEHAVIOR, "Script");
        // The script becomes a graph here because Block later adds each deformer to it as a
        // sub-behavior.
        m_Script->UseGraph();
        m_Script->SetType(1);
        m_Owner->AddScript(m_Script);
    }

    // Builds a new block on every call and leaves it in the script. The benchmark library may call
    // BM_Block several times while it settles the iteration count, so blocks accumulate there, but
    // BM_Block executes only the one it has just been given.
    OXBehavior* Block(const Deformer& deformer)
    {
        OXBehavior* block = Create<OXBehavior>(OXCID_BEHAVIOR);
        block->InitFromGuid(deformer.Guid);
        m_Script->AddSubBehavior(block);
        for (int input = 0; input < block->GetInputParameterCount(); ++input) {
            OXParameterIn* parameter = block->GetInputParameter(input);
            // Each input needs a source of its own type before the loops below run, since they
            // write their values through GetDirectSource.
            OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
            OXBehavior::SetInputParameterDefaultValue(parameter, source);
            parameter->SetDirectSource(source);
        }
        for (const auto& [input, value] : deformer.Floats)
            OXParameterLocal::Cast(block->GetInputParameter(input)->GetDirectSource())->SetValue(&value, sizeof(value));
        for (const auto& [input, value] : deformer.Flags)
            OXParameterLocal::Cast(block->GetInputParameter(input)->GetDirectSource())->SetValue(&value, sizeof(value));
        // Called by hand once the inputs hold their final values, so the attach callback finds
        // them in place.
        block->CallCallbackFunction(OXCB_ATTACH);
        return block;
    }

    OXMesh* m_Mesh = nullptr;
    OX3dEntity* m_Owner = nullptr;
    OXBehavior* m_Script = nullptr;
};

// Built on the first call, so a run filtered down to the floors never starts the engine. All
// blocks share the one mesh, and each starts from the shape the previous one left.
MeshDeformEnvironment& Environment()
{
    static MeshDeformEnvironment environment;
    return environment;
}

void BM_Block(benchmark::State& state, const Deformer* deformer)
{
    MeshDeformEnvironment& environment = Environment();
    OXBehavior* block = environment.Block(*deformer);
    for (auto _ : state) {
        block->ActivateInput(0, 1);
        benchmark::DoNotOptimize(block->ExecuteFunction());
    }
    // The rate flag multiplies by the iterations and divides by the time, and the inversion turns
    // that into seconds per vertex: at 1 ms per iteration, 0.001 / 100,000 = 1e-8, or 10 ns.
    state.counters["ns/vertex"] = benchmark::Counter(static_cast<double>(VertexCount),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The floors: each block's per-vertex arithmetic over a bare array.
std::vector<float>& Floats()
{
    // Coordinates are interleaved, x, y, z for each vertex. The floors share this array and deform
    // it in place, so changes carry over from pass to pass as they do on the mesh.
    static std::vector<float> values = [] {
        std::vector<float> made(static_cast<size_t>(VertexCount) * 3);
        for (int index = 0; index < VertexCount; ++index) {
            made[3 * index] = static_cast<float>(index % 316) * 0.01f;
            made[3 * index + 1] = static_cast<float>(index / 316) * 0.01f;
            made[3 * index + 2] = static_cast<float>(index % 7) * 0.1f;
        }
        return made;
    }();
    return values;
}

// The step is a template parameter rather than a function pointer, so the compiler can inline it
// into the loop. It receives a pointer to the three floats of one vertex.
template <class Step>
void RunFloor(benchmark::State& state, Step&& step)
{
    std::vector<float>& values = Floats();
    for (auto _ : state) {
        for (int index = 0; index < VertexCount; ++index)
            step(&values[3 * static_cast<size_t>(index)]);
        // Makes the compiler treat the array as read after each pass, so that it can't drop or
        // merge the stores.
        benchmark::ClobberMemory();
    }
}

void BM_BendFloor(benchmark::State& state)
{
    // The radius is -1200, which makes the bend tiny. For x = 1, y = 1.2, theta is Pi + 0.001 and
    // arm is -1201, giving about x = 0.9994, y = 1.201.
    const float radius = -0.6f / 0.0005f;
    RunFloor(state, [radius](float* p) {
        const float theta = Pi - p[1] / radius;
        const float arm = radius - p[0];
        p[0] = radius + arm * std::cos(theta);
        p[1] = arm * std::sin(theta);
    });
}

void BM_TwistFloor(benchmark::State& state)
{
    // Chosen so that 0.5 raised to it gives 0.35. At z = 0.3, t is -0.5 and the turn is -0.35 *
    // 0.001 = -0.00035.
    const float exponent = std::log(0.35f) / std::log(0.5f);
    RunFloor(state, [exponent](float* p) {
        const float t = p[2] / -0.6f;
        // t is negative over the sheet, and pow of a negative base with a fractional exponent is
        // NaN, hence the absolute value with the sign put back.
        const float turn = (t < 0.0f ? -1.0f : 1.0f) * std::pow(std::fabs(t), exponent) * 0.001f;
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        // Held in u because the next line still needs the old x.
        const float u = p[0] * c + p[1] * s;
        p[1] = p[1] * c - p[0] * s;
        p[0] = u;
    });
}

void BM_TaperFloor(benchmark::State& state)
{
    RunFloor(state, [](float* p) {
        const float t = p[2] / 0.6f;
        // Runs from 1 at z = 0 to 1.00001 at z = 0.6; halfway it is 1 + 0.0000025 + 0.000005 =
        // 1.0000075.
        const float scale = 0.00001f * t * (1.0f - t) + 0.00001f * t + 1.0f;
        p[0] *= scale;
        p[1] *= scale;
    });
}

void BM_StretchFloor(benchmark::State& state)
{
    RunFloor(state, [](float* p) {
        // t falls from 1 at z = 0 to 0 at z = 0.6, so the scale is 1 at both ends and 0.99999 in
        // the middle.
        const float t = (p[2] - 0.6f) / -0.6f;
        const float scale = 1.0f - 4.0f * 0.00001f * t * (1.0f - t);
        p[0] *= scale;
        p[1] *= scale;
        p[2] *= 1.00001f;
    });
}

void BM_NoiseFloor(benchmark::State& state)
{
    const PerlinNoise3& noise = PerlinNoise3::Shared();
    RunFloor(state, [&noise](float* p) {
        const float x = p[0] * 0.5f + 0.5f;
        const float y = p[1] * 0.5f + 0.5f;
        const float z = p[2] * 0.5f + 0.5f;
        // The zero factor leaves finite positions in place, so passes don't drift. Under strict
        // floating-point rules the product can't be folded away, as the noise value might be NaN
        // or infinite.
        p[0] += 0.0f * noise.Noise(y, z, 0.001f);
        p[1] += 0.0f * noise.Noise(x, z, 0.001f);
        p[2] += 0.0f * noise.Noise(x, y, 0.001f);
    });
}

// The capture name yields "BM_Block/Bend", the key main looks up. Block and floor must keep the
// same unit, or their ratio would be wrong.
BENCHMARK_CAPTURE(BM_Block, Bend, &Deformers[0])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BendFloor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Block, Twist, &Deformers[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwistFloor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Block, Taper, &Deformers[2])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaperFloor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Block, Stretch, &Deformers[3])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StretchFloor)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Block, Noise, &Deformers[4])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Read after the run, once the reporter has received the results.
    const auto& times = BenchRatio::Times();
    for (const char* name : { "Bend", "Twist", "Taper", "Stretch", "Noise" }) {
        // Either lookup fails when a command-line filter left that benchmark out; the deformer
        // then gets no line.
        const auto block = times.find(std::string("BM_Block/") + name);
        const auto floor = times.find(std::string("BM_") + name + "Floor");
        // Times are kept in the benchmarks' unit, milliseconds.
        if (block != times.end() && floor != times.end() && floor->second > 0)
            std::printf("%s: %.2f ns per vertex (floor %.2f ns); ratio vs bare-array loop: %.3f (target at most "
                        "%.1f)\n",
                        name, block->second * 1e6 / VertexCount, floor->second * 1e6 / VertexCount,
                        block->second / floor->second, TargetRatio);
    }
    benchmark::Shutdown();
    return 0;
}
