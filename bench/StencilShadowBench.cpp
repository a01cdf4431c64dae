// The scene stencil shadow's silhouette data and per-frame volume for
// casters of 1,000, 10,000 and 50,000 faces (separate quads, so that every
// face has boundary edges) under a light orbiting above them. The build,
// a position hash, runs beside the quadratic search it replaces (every
// edge against every other face, the same edges in the same order; up to
// 10,000 faces, beyond which the search takes seconds); after the runs one
// line per size prints the time ratio and its target. The frame (silhouette
// selection and extrusion) is timed alone. Irrlicht's shadow volume node
// cannot be the peer: its null device has no stencil buffer and refuses it.
#include "BenchRatio.h"

#include "Blocks/SceneStencilShadow.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double BuildTarget = 0.1;

struct Caster
{
    std::vector<NuVector> Positions;
    std::vector<NuVector> Normals;
    std::vector<uint32_t> Triangles;
};

// Quads of side 0.8 on a unit grid, tilted a little each and a third of
// them turned over, so that the silhouette changes as the light moves.
Caster QuadCaster(int faces)
{
    Caster caster;
    const int quads = faces / 2;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(quads))));
    for (int quad = 0; quad < quads; ++quad) {
        const float x = static_cast<float>(quad % side) - side * 0.5f;
        const float z = static_cast<float>(quad / side) - side * 0.5f;
        const float tilt = 0.3f * std::sin(static_cast<float>(quad));
        const auto first = static_cast<uint32_t>(caster.Positions.size());
        caster.Positions.insert(caster.Positions.end(),
                                { NuVector(x, 0, z), NuVector(x, tilt, z + 0.8f), NuVector(x + 0.8f, tilt, z + 0.8f),
                                  NuVector(x + 0.8f, 0, z) });
        NuVector normal = CrossProduct(caster.Positions[first + 1] - caster.Positions[first],
                                       caster.Positions[first + 2] - caster.Positions[first]);
        normal.Normalize();
        if (quad % 3 == 0)
            normal = -normal;
        caster.Normals.insert(caster.Normals.end(), 4, normal);
        caster.Triangles.insert(caster.Triangles.end(), { first, first + 1, first + 2, first, first + 2, first + 3 });
    }
    return caster;
}

// Every edge tested against every other face by exact positions.
std::vector<ShadowEdge> QuadraticBoundaryEdges(const Caster& caster)
{
    std::vector<ShadowEdge> edges;
    const size_t faces = caster.Triangles.size() / 3;
    auto holds = [&](size_t face, const NuVector& point) {
        for (int corner = 0; corner < 3; ++corner) {
            const NuVector& p = caster.Positions[caster.Triangles[face * 3 + corner]];
            if (p.x == point.x && p.y == point.y && p.z == point.z)
                return true;
        }
        return false;
    };
    for (size_t face = 0; face < faces; ++face)
        for (int side = 0; side < 3; ++side) {
            const uint32_t u = caster.Triangles[face * 3 + side];
            const uint32_t v = caster.Triangles[face * 3 + (side + 1) % 3];
            bool shared = false;
            for (size_t other = 0; other < faces && !shared; ++other)
                shared = other != face && holds(other, caster.Positions[u]) && holds(other, caster.Positions[v]);
            if (shared)
                continue;
            const bool listed = std::any_of(edges.begin(), edges.end(), [&](const ShadowEdge& edge) {
                return (edge.First == u && edge.Second == v) || (edge.First == v && edge.Second == u);
            });
            if (!listed)
                edges.push_back({ u, v });
        }
    return edges;
}

NuVector Orbit(int frame)
{
    const float angle = static_cast<float>(frame) * 0.05f;
    return NuVector(30.0f * std::cos(angle), 20.0f, 30.0f * std::sin(angle));
}

void OursBuild(benchmark::State& state)
{
    const Caster caster = QuadCaster(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CollectBoundaryEdges(caster.Positions, caster.Triangles));
}

void QuadraticBuild(benchmark::State& state)
{
    const Caster caster = QuadCaster(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(QuadraticBoundaryEdges(caster));
}

void OursFrame(benchmark::State& state)
{
    const Caster caster = QuadCaster(static_cast<int>(state.range(0)));
    const std::vector<ShadowEdge> edges = CollectBoundaryEdges(caster.Positions, caster.Triangles);
    std::vector<ShadowEdge> silhouette;
    std::vector<NuVector> volume;
    int frame = 0;
    for (auto _ : state) {
        const NuVector light = Orbit(frame++);
        NuVector towards = light - caster.Positions[0];
        towards.Normalize();
        SelectSilhouette(edges, caster.Normals, towards, silhouette);
        ExtrudeSilhouette(silhouette, caster.Positions, true, light, 100.0f, volume);
        benchmark::DoNotOptimize(volume.data());
    }
    state.counters["volume_vertices"] = static_cast<double>(volume.size());
}

BENCHMARK(OursBuild)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(QuadraticBuild)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(OursFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* faces : { "1000", "10000" }) {
        const std::string ours = std::string("OursBuild/") + faces;
        const std::string peer = std::string("QuadraticBuild/") + faces;
        BenchRatio::PrintRatio(ours.c_str(), peer.c_str(), "the quadratic edge search", BuildTarget);
    }
    benchmark::Shutdown();
    return 0;
}
