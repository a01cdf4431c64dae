// The strip builder and the vertex-cache helpers beside meshoptimizer, on
// shuffled grids of 1k to 65k triangles: Stripify with JoinStrips beside
// meshopt_stripify, Optimize beside meshopt_optimizeVertexCacheFifo (with the
// miss rate each leaves at cache 16 as counters), MeasureCacheMisses beside
// meshopt_analyzeVertexCache. After the run one line per pair and size
// prints the time ratio (ours / peer) with the target beside it.
#include "BenchRatio.h"

#include "ROXStripifier.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

// Used for optimizing and for measuring alike, so the miss rates describe the cache size the lists
// were ordered for.
constexpr int CacheSize = 16;

// A grid of side x side quads, its triangles shuffled: about 2 side² triangles.
struct Grid {
    // The 32-bit list that meshoptimizer reads. Sixteen holds the same indices in the same order
    // for the strip code, so both sides work on one mesh.
    std::vector<unsigned> Indices;
    XArray<uint16_t> Sixteen;
    unsigned VertexCount = 0;
};

// Vertices are numbered row by row, side + 1 to a row. Indices must fit 16 bits, which holds up to
// a side of 255; the largest side used, 180, has 181 * 181 = 32761 vertices.
Grid ShuffledGrid(int side)
{
    Grid grid;
    grid.VertexCount = static_cast<unsigned>((side + 1) * (side + 1));
    std::vector<std::array<unsigned, 3>> triangles;
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column) {
            // For side 23 the first quad has a = 0, b = 1, c = 24, d = 25, giving triangles (0, 1,
            // 25) and (0, 25, 24). They share the diagonal a to d and have the same winding.
            const unsigned a = row * (side + 1) + column, b = a + 1, c = a + side + 1, d = c + 1;
            triangles.push_back({a, b, d});
            triangles.push_back({a, d, c});
        }
    // Seeding with the side gives every benchmark of one size the same shuffle, so paired times
    // refer to the same triangle order.
    std::mt19937 random(static_cast<unsigned>(side));
    std::shuffle(triangles.begin(), triangles.end(), random);
    for (const auto& triangle : triangles)
        for (unsigned index : triangle) {
            grid.Indices.push_back(index);
            grid.Sixteen.PushBack(static_cast<uint16_t>(index));
        }
    return grid;
}

// Sides giving about 1k, 4k, 16k and 65k triangles.
const int Sides[] = {23, 45, 90, 180};

// Returns the average number of vertex transforms per triangle in a simulated cache: 3 when
// nothing is reused, lower when neighbours share vertices. Both optimizers are judged by this one
// function.
float MissRate(const std::vector<unsigned>& list, unsigned vertices)
{
    return meshopt_analyzeVertexCache(list.data(), list.size(), vertices, CacheSize, 0, 0).acmr;
}

void BM_Stripify(benchmark::State& state)
{
    const Grid grid = ShuffledGrid(static_cast<int>(state.range(0)));
    size_t length = 0;
    for (auto _ : state) {
        // The builder and its arrays are made anew in each iteration, so their allocation counts
        // towards the time.
        OXStripBuilder builder;
        XArray<OXStrip*> strips;
        builder.Stripify(grid.Sixteen, 0, 16, static_cast<uint16_t>(grid.VertexCount), strips);
        XArray<uint16_t> joined;
        int count = 0;
        builder.JoinStrips(strips, joined, true, &count);
        // The strips are held by raw pointer and go back to the builder that made them, after
        // JoinStrips has read them.
        builder.FreeStrips(strips);
        length = static_cast<size_t>(joined.Size());
        benchmark::DoNotOptimize(joined.Begin());
    }
    state.counters["triangles"] = static_cast<double>(grid.Indices.size() / 3);
    // A plain triangle list needs 3 indices per triangle; long strips approach 1, with the joins
    // adding to that.
    state.counters["indices_per_triangle"] = static_cast<double>(length) / static_cast<double>(grid.Indices.size() / 3);
}

void BM_MeshoptStripify(benchmark::State& state)
{
    const Grid grid = ShuffledGrid(static_cast<int>(state.range(0)));
    // The worst-case length, allocated once outside the timed loop; the call returns how much of
    // it was used.
    std::vector<unsigned> strip(meshopt_stripifyBound(grid.Indices.size()));
    size_t length = 0;
    for (auto _ : state) {
        // The final 0 means no restart index, so meshoptimizer links its strips with degenerate
        // triangles into a single strip.
        length = meshopt_stripify(strip.data(), grid.Indices.data(), grid.Indices.size(), grid.VertexCount, 0);
        benchmark::DoNotOptimize(strip.data());
    }
    state.counters["triangles"] = static_cast<double>(grid.Indices.size() / 3);
    state.counters["indices_per_triangle"] = static_cast<double>(length) / static_cast<double>(grid.Indices.size() / 3);
}

void BM_Optimize(benchmark::State& state)
{
    const Grid grid = ShuffledGrid(static_cast<int>(state.range(0)));
    OXStripifier stripifier;
    for (auto _ : state) {
        // All three steps run in every iteration and in this order, so the time covers setting up
        // the vertex-to-triangle data as well as the reordering.
        stripifier.Prepare(static_cast<int>(grid.VertexCount), static_cast<int>(grid.Indices.size() / 3), CacheSize);
        stripifier.BuildVertexTriangles(grid.Sixteen);
        stripifier.Optimize(grid.Sixteen);
        benchmark::DoNotOptimize(stripifier.GetOutput().Begin());
    }
    const XArray<uint16_t>& output = stripifier.GetOutput();
    // The output of the last iteration is widened to 32 bits for MissRate, after timing has ended.
    state.counters["miss_rate"] = MissRate(std::vector<unsigned>(output.Begin(), output.End()), grid.VertexCount);
    state.counters["miss_rate_before"] = MissRate(grid.Indices, grid.VertexCount);
}

void BM_MeshoptOptimizeFifo(benchmark::State& state)
{
    const Grid grid = ShuffledGrid(static_cast<int>(state.range(0)));
    // The result goes to a separate array, which leaves the shuffled input unchanged for the next
    // iteration.
    std::vector<unsigned> output(grid.Indices.size());
    for (auto _ : state) {
        meshopt_optimizeVertexCacheFifo(output.data(), grid.Indices.data(), grid.Indices.size(), grid.VertexCount,
                                        CacheSize);
        benchmark::DoNotOptimize(output.data());
    }
    state.counters["miss_rate"] = MissRate(output, grid.VertexCount);
    state.counters["miss_rate_before"] = MissRate(grid.Indices, grid.VertexCount);
}

void BM_MeasureCacheMisses(benchmark::State& state)
{
    const Grid grid = ShuffledGrid(static_cast<int>(state.range(0)));
    OXStripifier stripifier;
    for (auto _ : state)
        benchmark::DoNotOptimize(stripifier.MeasureCacheMisses(grid.Sixteen, CacheSize, false));
}

void BM_MeshoptAnalyzeVertexCache(benchmark::State& state)
{
    const Grid grid = ShuffledGrid(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            meshopt_analyzeVertexCache(grid.Indices.data(), grid.Indices.size(), grid.VertexCount, CacheSize, 0, 0));
}

// Registers one run per side, readable as state.range(0). Sides 23, 45, 90 and 180 give 1058,
// 4050, 16200 and 64800 triangles.
void Sizes(benchmark::internal::Benchmark* benchmark)
{
    for (int side : Sides)
        benchmark->Arg(side);
    benchmark->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Stripify)->Apply(Sizes);
BENCHMARK(BM_MeshoptStripify)->Apply(Sizes);
BENCHMARK(BM_Optimize)->Apply(Sizes);
BENCHMARK(BM_MeshoptOptimizeFifo)->Apply(Sizes);
BENCHMARK(BM_MeasureCacheMisses)->Apply(Sizes);
BENCHMARK(BM_MeshoptAnalyzeVertexCache)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int side : Sides) {
        // Rebuilds the suffix that Arg adds to a benchmark's name, such as /23, so each ratio
        // pairs two runs of the same size.
        const std::string size = "/" + std::to_string(side);
        BenchRatio::PrintRatio(("BM_Stripify" + size).c_str(), ("BM_MeshoptStripify" + size).c_str(),
                               "meshopt_stripify (target 5 or less)");
        BenchRatio::PrintRatio(("BM_Optimize" + size).c_str(), ("BM_MeshoptOptimizeFifo" + size).c_str(),
                               "meshopt_optimizeVertexCacheFifo (target 5 or less)");
        BenchRatio::PrintRatio(("BM_MeasureCacheMisses" + size).c_str(),
                               ("BM_MeshoptAnalyzeVertexCache" + size).c_str(),
                               "meshopt_analyzeVertexCache (target 2 or less)");
    }
    benchmark::Shutdown();
    return 0;
}
