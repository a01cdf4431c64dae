// The planar shadow's projection of a 50,000-vertex caster onto its plane,
// once a frame: ProjectShadowPoints over the mesh's positions (in its
// 32-byte vertex records, as meshes keep them) into
// the draw record's 16-byte positions, with the division by w of a point
// light and without it for a directional light, beside the same projection
// batched with Eigen (the homogeneous points as one 4 x n matrix times the
// shadow matrix, then the division). Printed when the program ends: the
// milliseconds a frame of each and the ratios (above 1, ours is slower)
// with their target.
#include <benchmark/benchmark.h>

#include <eigen3/Eigen/Dense>

#include <cstdio>
#include <random>
#include <vector>

#include "BenchRatio.h"
#include "NuMatrix.h"
#include "PlanarShadow.h"

namespace {

// A streaming pass of one matrix product a point on both sides: on a par.
constexpr double TargetRatio = 1.5;
constexpr int VertexCount = 50000;

// Position, normal and texture coordinates, as a mesh keeps its vertices.
struct Vertex
{
    NuVector Position;
    NuVector Normal;
    float U = 0.0f;
    float V = 0.0f;
};
static_assert(sizeof(Vertex) == 32);

struct Caster
{
    std::vector<Vertex> Points;
    std::vector<float> Record;
    NuMatrix Central;
    NuMatrix Parallel;
    Eigen::Matrix<float, 4, Eigen::Dynamic> Homogeneous;
    Eigen::Matrix4f EigenCentral;
    Eigen::Matrix4f EigenParallel;
};

// A caster between the plane y = 0 and a light at height 12, turned and
// moved into the plane's space as the block does.
Caster MakeCaster()
{
    Caster caster;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-2.0f, 2.0f);
    for (int vertex = 0; vertex < VertexCount; ++vertex)
        caster.Points.push_back(Vertex{ NuVector(spread(random), 4.0f + spread(random), spread(random)), NuVector() });
    caster.Record.assign(static_cast<size_t>(VertexCount) * 4, 0.0f);
    NuMatrix turn;
    MatrixFromAxisAngle(turn, NuVector(0.3f, 1.0f, 0.2f), 0.6f);
    turn.Data[3][0] = 0.5f;
    const NuVector normal(0.0f, 1.0f, 0.0f);
    NuMatrix shadow;
    ShadowMatrix(false, normal, 0.0f, NuVector(1.0f, 12.0f, -0.5f), NuVector(), shadow);
    caster.Central = shadow * turn;
    ShadowMatrix(true, normal, 0.0f, NuVector(), Normalize(NuVector(0.2f, -1.0f, 0.3f)), shadow);
    caster.Parallel = shadow * turn;
    caster.Homogeneous.resize(4, VertexCount);
    for (int vertex = 0; vertex < VertexCount; ++vertex)
        caster.Homogeneous.col(vertex) = Eigen::Vector4f(caster.Points[vertex].Position.x, caster.Points[vertex].Position.y,
                                                         caster.Points[vertex].Position.z, 1.0f);
    // Row vectors times the matrix, as column vectors times its transpose.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            caster.EigenCentral(column, row) = caster.Central.Data[row][column];
            caster.EigenParallel(column, row) = caster.Parallel.Data[row][column];
        }
    return caster;
}

Caster& TheCaster()
{
    static Caster caster = MakeCaster();
    return caster;
}

void BM_ProjectShadowPointLight(benchmark::State& state)
{
    Caster& caster = TheCaster();
    for (auto _ : state) {
        const bool cast = ProjectShadowPoints(caster.Central, false, caster.Points.data(), sizeof(Vertex), VertexCount,
                                              caster.Record.data(), 16);
        benchmark::DoNotOptimize(cast);
        benchmark::DoNotOptimize(caster.Record.data());
    }
}

void BM_ProjectShadowDirectional(benchmark::State& state)
{
    Caster& caster = TheCaster();
    for (auto _ : state) {
        ProjectShadowPoints(caster.Parallel, true, caster.Points.data(), sizeof(Vertex), VertexCount,
                            caster.Record.data(), 16);
        benchmark::DoNotOptimize(caster.Record.data());
    }
}

void BM_EigenProjectPointLight(benchmark::State& state)
{
    Caster& caster = TheCaster();
    Eigen::Matrix<float, 4, Eigen::Dynamic> projected(4, VertexCount);
    Eigen::Matrix<float, 3, Eigen::Dynamic> flattened(3, VertexCount);
    for (auto _ : state) {
        projected.noalias() = caster.EigenCentral * caster.Homogeneous;
        flattened = projected.colwise().hnormalized();
        benchmark::DoNotOptimize(flattened.data());
    }
}

void BM_EigenProjectDirectional(benchmark::State& state)
{
    Caster& caster = TheCaster();
    Eigen::Matrix<float, 3, Eigen::Dynamic> flattened(3, VertexCount);
    for (auto _ : state) {
        flattened.noalias() = caster.EigenParallel.topRows<3>() * caster.Homogeneous;
        benchmark::DoNotOptimize(flattened.data());
    }
}

BENCHMARK(BM_ProjectShadowPointLight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenProjectPointLight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectShadowDirectional)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenProjectDirectional)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto print = [](const char* light, const char* ours, const char* eigen) {
        double mine = 0.0;
        double theirs = 0.0;
        if (BenchRatio::TimesOf(ours, eigen, mine, theirs))
            std::printf("Planar shadow, %s, 50,000 vertices: %.3f ms a frame (Eigen batched %.3f ms); ratio vs "
                        "Eigen: %.3f%s\n",
                        light, mine, theirs, mine / theirs, BenchRatio::TargetText(TargetRatio).c_str());
    };
    print("point light", "BM_ProjectShadowPointLight", "BM_EigenProjectPointLight");
    print("directional light", "BM_ProjectShadowDirectional", "BM_EigenProjectDirectional");
    benchmark::Shutdown();
    return 0;
}
