// The stencil shadow of "ShadowStencil" on casters of 1,000, 10,000 and
// 50,000 faces (closed tori with a texture seam, so welding matters) under
// a light orbiting them, beside Irrlicht's shadow volume scene node on the
// same geometry: the silhouette data of a new caster with its first volume,
// and the volume of each later frame. Irrlicht finds its edge neighbours by
// comparing every face with every other, so its 50,000-face build (tens of
// seconds) is left out. After the run one line per pair prints the time
// ratio (above 1, ours is slower) and its target.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "BenchRenderEngine.h"
#include "IrrlichtShadowPeer.h"
#include "OXMesh.h"
#include "SilhouetteData.h"

namespace {

constexpr double BuildTarget = 1.0;
constexpr double FrameTarget = 1.5;
constexpr float RangeFactor = 20.0f;
constexpr float TwoPi = 6.2831853f;

struct Torus
{
    // Three floats (x, y, z) per vertex and three indices per face. The indices are 16-bit, so a
    // torus may hold at most 65,536 vertices; the 50,000-face one has 251 × 101 = 25,351.
    std::vector<float> Positions;
    std::vector<uint16_t> Indices;
};

// Rings × sides quads, two faces each; the last column and row repeat the
// first at the same positions.
Torus MakeTorus(int faces)
{
    // 1,000 faces give 25 rings by 20 sides, 10,000 give 100 by 50 and 50,000 give 250 by 100.
    // Other counts fall back to 250 rings and so need at least 500 faces: below that sides is 0
    // and the modulo in the loop divides by zero.
    const int rings = faces == 1000 ? 25 : faces == 10000 ? 100 : 250;
    const int sides = faces / (2 * rings);
    Torus torus;
    for (int side = 0; side <= sides; ++side)
        for (int ring = 0; ring <= rings; ++ring) {
            // The modulo gives the last ring the angle 0 itself instead of TwoPi, whose rounded
            // sine and cosine would differ slightly. Both copies of a seam vertex therefore have
            // exactly equal positions.
            const float u = TwoPi * static_cast<float>(ring % rings) / static_cast<float>(rings);
            const float v = TwoPi * static_cast<float>(side % sides) / static_cast<float>(sides);
            // The tube has radius 1 around a circle of radius 3, so the torus reaches 4 from its
            // axis and the light, 20 away, stays outside it.
            const float radius = 3.0f + std::cos(v);
            torus.Positions.insert(torus.Positions.end(), { radius * std::cos(u), std::sin(v), radius * std::sin(u) });
        }
    for (int side = 0; side < sides; ++side)
        for (int ring = 0; ring < rings; ++ring) {
            // A row holds rings + 1 vertices, the repeated one included. With 25 rings, side 1 and
            // ring 2 give a = 28 and b = 54, hence the faces (28, 54, 29) and (29, 54, 55).
            const auto a = static_cast<uint16_t>(side * (rings + 1) + ring);
            const auto b = static_cast<uint16_t>(a + rings + 1);
            torus.Indices.insert(torus.Indices.end(), { a, b, static_cast<uint16_t>(a + 1),
                                                        static_cast<uint16_t>(a + 1), b,
                                                        static_cast<uint16_t>(b + 1) });
        }
    return torus;
}

NuVector Orbit(int64_t frame)
{
    // 0.05 radians a frame, a full turn in about 126 frames.
    const float angle = 0.05f * static_cast<float>(frame);
    return NuVector(20.0f * std::cos(angle), 8.0f, 20.0f * std::sin(angle));
}

// The volume's batches into one reused buffer, as a draw would take them.
class CountedVolume : public VolumeBatchTarget
{
public:
    CountedVolume() : m_Positions(VolumeBatchVertices), m_Indices(VolumeBatchIndices) {}
    // Each batch gets the same storage and overwrites the one before. The requested counts are
    // ignored, so no batch may need more than VolumeBatchVertices or VolumeBatchIndices.
    bool Open(int, int, VolumeBatch& batch) override
    {
        batch.Positions = reinterpret_cast<uint8_t*>(m_Positions.data());
        batch.PositionStride = sizeof(NuVector);
        batch.Indices = m_Indices.data();
        return true;
    }
    void Close(const VolumeBatch& batch) override { Indices += batch.IndexCount; }
    // Sums over all volumes since construction and is not reset, so a per-frame figure must be
    // divided by the number of volumes built.
    int64_t Indices = 0;

private:
    std::vector<NuVector> m_Positions;
    std::vector<uint16_t> m_Indices;
};

class OurCaster
{
public:
    explicit OurCaster(const Torus& torus)
    {
        m_Mesh = m_Engine.Create<OXMesh>(OXCID_MESH, "Torus");
        const int vertices = static_cast<int>(torus.Positions.size() / 3);
        m_Mesh->SetVertexCount(vertices);
        for (int vertex = 0; vertex < vertices; ++vertex) {
            const NuVector position(torus.Positions[vertex * 3], torus.Positions[vertex * 3 + 1],
                                    torus.Positions[vertex * 3 + 2]);
            m_Mesh->SetVertexPosition(vertex, &position);
        }
        const int faces = static_cast<int>(torus.Indices.size() / 3);
        m_Mesh->SetFaceCount(faces);
        for (int face = 0; face < faces; ++face)
            m_Mesh->SetFaceVertexIndex(face, torus.Indices[face * 3], torus.Indices[face * 3 + 1],
                                       torus.Indices[face * 3 + 2]);
        // Needs both the positions and the faces, so it comes last.
        m_Mesh->BuildFaceNormals();
    }

    void BuildNew(const NuVector& light)
    {
        // A fresh record on each call, so that the timed build does not start from the previous
        // one's data.
        m_Record = SilhouetteData();
        BuildSilhouetteData(m_Record, *m_Mesh);
        Frame(light);
    }

    void Frame(const NuVector& light)
    {
        // The facings for this light go into the record first, because the quads are then built
        // from that same record.
        UpdateSilhouetteFacings(m_Record, *m_Mesh, light);
        ShadowVolumeBuilder(RangeFactor, *m_Mesh, light).BuildSilhouetteQuads(m_Record, m_Volume);
    }

    int64_t Indices() const { return m_Volume.Indices; }

private:
    BenchRenderEngine m_Engine;
    OXMesh* m_Mesh = nullptr;
    SilhouetteData m_Record;
    CountedVolume m_Volume;
};

void OurBuild(benchmark::State& state)
{
    // The mesh is filled here, outside the timed loop.
    OurCaster caster(MakeTorus(static_cast<int>(state.range(0))));
    int64_t frame = 0;
    for (auto _ : state)
        caster.BuildNew(Orbit(frame++));
    benchmark::DoNotOptimize(caster.Indices());
}

void IrrlichtBuild(benchmark::State& state)
{
    const Torus torus = MakeTorus(static_cast<int>(state.range(0)));
    IrrlichtShadowCaster caster(torus.Positions, torus.Indices);
    int64_t frame = 0;
    for (auto _ : state) {
        const NuVector light = Orbit(frame++);
        caster.BuildNew(light.x, light.y, light.z);
    }
}

void OurFrame(benchmark::State& state)
{
    OurCaster caster(MakeTorus(static_cast<int>(state.range(0))));
    caster.BuildNew(Orbit(0));
    int64_t frame = 1;
    for (auto _ : state)
        caster.Frame(Orbit(frame++));
    // The untimed build made one volume and each iteration one more, while frame started at 1, so
    // it equals the number of volumes summed: 101 after 100 iterations.
    state.counters["indices_per_frame"] = static_cast<double>(caster.Indices()) / static_cast<double>(frame);
}

void IrrlichtFrame(benchmark::State& state)
{
    const Torus torus = MakeTorus(static_cast<int>(state.range(0)));
    IrrlichtShadowCaster caster(torus.Positions, torus.Indices);
    caster.BuildNew(Orbit(0).x, Orbit(0).y, Orbit(0).z);
    int64_t frame = 1;
    for (auto _ : state) {
        const NuVector light = Orbit(frame++);
        caster.Frame(light.x, light.y, light.z);
    }
}

BENCHMARK(OurBuild)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IrrlichtBuild)->Arg(1000)->Unit(benchmark::kMicrosecond);
// Iterations(3) also adds "/iterations:3" to the benchmark's name, which main has to repeat when
// it asks for the ratio.
BENCHMARK(IrrlichtBuild)->Arg(10000)->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(OurFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(IrrlichtFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* label = "Irrlicht's shadow volume node";
    BenchRatio::PrintRatio("OurBuild/1000", "IrrlichtBuild/1000", label, BuildTarget);
    BenchRatio::PrintRatio("OurBuild/10000", "IrrlichtBuild/10000/iterations:3", label, BuildTarget);
    // The joined strings are temporaries that live until the call returns, so their c_str pointers
    // stay valid during it.
    for (const char* faces : { "1000", "10000", "50000" })
        BenchRatio::PrintRatio((std::string("OurFrame/") + faces).c_str(), (std::string("IrrlichtFrame/") + faces).c_str(),
                               label, FrameTarget);
    benchmark::Shutdown();
    return 0;
}
