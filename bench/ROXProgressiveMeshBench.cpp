// BuildProgressiveMesh on height fields of 10,000 to 60,000 vertices beside
// meshopt_simplify to the face counts the progressive mesh draws at 50 % and
// 10 % of its vertices (the progressive build orders every level at once,
// the simplifier makes one level per call), with the largest height error
// of both at those levels printed beside; and UpdateProgressiveMesh per
// frame beside a copy of the whole index list (the floor). After the run
// one line per pair prints the time ratio (ours / peer).
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "OXContext.h"
#include "OXMaterialGroup.h"
#include "ROXMesh.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The squares are 10,000, 29,929 and 60,025. All stay below 65,536, which the 16-bit indices used
// below require.
const int kSides[] = {100, 173, 245};

// Both the source of the meshes and the reference that HeightError measures against, so a change
// here moves both together.
float Height(float x, float y) { return 2.0f * std::sin(0.15f * x) * std::cos(0.11f * y) + 0.3f * std::sin(0.7f * x + y); }

class MeshScene
{
    // First, so that it outlives every object made in its context.
    BenchRenderEngine m_Engine;
    OXContext* m_Context = m_Engine.Context();

public:
    // A height field of side x side vertices, two faces per cell.
    ROXMesh* HeightField(int side)
    {
        auto* mesh = dynamic_cast<ROXMesh*>(m_Context->CreateObject(OXCID_MESH));
        mesh->SetVertexCount(side * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const NuVector position(float(x), float(y), Height(float(x), float(y)));
                mesh->SetVertexPosition(y * side + x, &position);
            }
        mesh->SetFaceCount(2 * (side - 1) * (side - 1));
        int face = 0;
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const int v = y * side + x;
                mesh->SetFaceVertexIndex(face++, v, v + 1, v + side + 1);
                mesh->SetFaceVertexIndex(face++, v, v + side + 1, v + side);
            }
        mesh->BuildNormals();
        return mesh;
    }

    // For a benchmark that makes a new mesh in each iteration, so that they do not collect in the
    // context.
    void Destroy(OXObject* object) { m_Context->DestroyObject(object); }
};

// Packs the positions as three floats a vertex in vertex order; the simplifier's stride and
// HeightError both rely on this layout.
std::vector<float> Positions(ROXMesh* mesh)
{
    std::vector<float> positions;
    for (int v = 0; v < mesh->GetVertexCount(); ++v) {
        NuVector position;
        mesh->GetVertexPosition(v, &position);
        positions.insert(positions.end(), {position.x, position.y, position.z});
    }
    return positions;
}

std::vector<unsigned int> Indices(ROXMesh* mesh)
{
    std::vector<unsigned int> indices;
    for (int face = 0; face < mesh->GetFaceCount(); ++face) {
        int a, b, c;
        mesh->GetFaceVertexIndex(face, &a, &b, &c);
        indices.insert(indices.end(), {unsigned(a), unsigned(b), unsigned(c)});
    }
    return indices;
}

// The faces a progressive mesh draws with that many vertices.
std::vector<unsigned int> ProgressiveIndices(ROXMesh* mesh, int rendered)
{
    // The count only takes effect in the index lists through UpdateProgressiveMesh, so the lists
    // are read after both calls. This leaves the mesh at the reduced level.
    mesh->SetRenderedVertexCount(rendered);
    mesh->UpdateProgressiveMesh();
    std::vector<unsigned int> indices;
    for (int group = 0; group < mesh->GetMaterialGroupCount(); ++group)
        for (uint16_t index : mesh->GetMaterialGroup(group)->Primitives[0].Indices)
            indices.push_back(index);
    return indices;
}

// The largest height difference between the field's points and the
// triangles over them, relative to the field's extent.
double HeightError(int side, const std::vector<float>& positions, const std::vector<unsigned int>& indices)
{
    const int cells = side - 1;
    std::vector<std::vector<int>> buckets(static_cast<size_t>(cells) * cells);
    auto point = [&](unsigned int v) { return &positions[3 * v]; };
    for (size_t t = 0; t < indices.size(); t += 3) {
        float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 2; ++axis) {
                low[axis] = std::min(low[axis], point(indices[t + corner])[axis]);
                high[axis] = std::max(high[axis], point(indices[t + corner])[axis]);
            }
        // A triangle goes into every cell its bounding box touches, upper edge included. One
        // spanning x from 3 to 5 is listed in cells 3, 4 and 5, so the point at x = 5 finds it in
        // its own cell. At the far border both the triangles and the points are clamped to the
        // last cell.
        for (int y = std::max(0, int(low[1])); y <= std::min(cells - 1, int(high[1])); ++y)
            for (int x = std::max(0, int(low[0])); x <= std::min(cells - 1, int(high[0])); ++x)
                buckets[static_cast<size_t>(y) * cells + x].push_back(static_cast<int>(t));
    }
    double worst = 0.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::vector<int>& bucket = buckets[static_cast<size_t>(std::min(y, cells - 1)) * cells + std::min(x, cells - 1)];
            // Stays negative when no triangle covers the point; such a point is then left out of
            // the result.
            double error = -1.0;
            for (int t : bucket) {
                const float* a = point(indices[t]);
                const float* b = point(indices[t + 1]);
                const float* c = point(indices[t + 2]);
                // Twice the signed area in the plane. It is zero for a triangle seen edge-on,
                // which covers nothing and would divide by zero below. The weights are divided by
                // the signed value, so either winding gives the same result.
                const double area = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
                if (area == 0.0)
                    continue;
                // Barycentric weights of a, b and c at the point; one below zero means the point
                // is outside. The small tolerance keeps points on an edge from being lost to
                // rounding.
                const double u = ((b[0] - x) * (c[1] - y) - (b[1] - y) * (c[0] - x)) / area;
                const double v = ((c[0] - x) * (a[1] - y) - (c[1] - y) * (a[0] - x)) / area;
                const double w = 1.0 - u - v;
                if (u < -1e-6 || v < -1e-6 || w < -1e-6)
                    continue;
                const double height = u * a[2] + v * b[2] + w * c[2];
                // Several triangles can cover a point, on a shared edge or where the surface
                // folds, and the worst of them counts.
                error = std::max(error, std::fabs(height - Height(float(x), float(y))));
            }
            if (error >= 0.0)
                worst = std::max(worst, error);
        }
    // Divided by the side so that fields of different size compare: a difference of 0.5 on a side
    // of 100 gives 0.005.
    return worst / side;
}

// Carries results from one benchmark to the next and on to main. The progressive build stores its
// index counts, which the simplifier takes as targets, and each stores its own height errors. The
// counts are of indices, three to a face.
struct Level {
    size_t Indices50 = 0, Indices10 = 0;
    double Ours50 = 0, Ours10 = 0, Theirs50 = 0, Theirs10 = 0;
};
// One entry per field size, indexed like kSides and created on first use.
std::vector<Level>& Levels()
{
    static std::vector<Level> levels(std::size(kSides));
    return levels;
}

void BM_BuildProgressiveMesh(benchmark::State& state)
{
    const int side = kSides[state.range(0)];
    MeshScene scene;
    for (auto _ : state) {
        // Making the mesh and measuring its error are kept out of the time. Every iteration needs
        // a new mesh, because building changes the one it is given.
        state.PauseTiming();
        ROXMesh* mesh = scene.HeightField(side);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mesh->BuildProgressiveMesh());
        state.PauseTiming();
        Level& level = Levels()[state.range(0)];
        const std::vector<float> positions = Positions(mesh);
        const std::vector<unsigned int> half = ProgressiveIndices(mesh, side * side / 2);
        const std::vector<unsigned int> tenth = ProgressiveIndices(mesh, side * side / 10);
        // Each iteration writes these again for the same field; the simplifier reads them later,
        // as its target.
        level.Indices50 = half.size();
        level.Indices10 = tenth.size();
        level.Ours50 = HeightError(side, positions, half);
        level.Ours10 = HeightError(side, positions, tenth);
        scene.Destroy(mesh);
        // The timer has to be running again when the iteration ends.
        state.ResumeTiming();
    }
    state.counters["vertices"] = side * side;
}

// Has to run after BM_BuildProgressiveMesh for the same size, which supplies the target; until
// then the target is 0. The registration order below sees to that in a full run.
void BM_MeshoptSimplify(benchmark::State& state)
{
    const int side = kSides[state.range(0)];
    const bool tenth = state.range(1) == 10;
    MeshScene scene;
    ROXMesh* mesh = scene.HeightField(side);
    const std::vector<float> positions = Positions(mesh);
    const std::vector<unsigned int> indices = Indices(mesh);
    Level& level = Levels()[state.range(0)];
    const size_t target = tenth ? level.Indices10 : level.Indices50;
    // meshopt_simplify needs room for the whole source list in its output, whatever the target.
    std::vector<unsigned int> simplified(indices.size());
    size_t kept = 0;
    for (auto _ : state) {
        float error = 0.0f;
        // An error limit of 1.0, relative to the mesh's extent, leaves the index target as the
        // practical limit. The function returns the number of indices written, which can stay
        // above the target.
        kept = meshopt_simplify(simplified.data(), indices.data(), indices.size(), positions.data(), positions.size() / 3,
                                3 * sizeof(float), target, 1.0f, 0, &error);
        benchmark::DoNotOptimize(kept);
    }
    // Only the first kept entries are valid, so the rest is cut off before the error is measured.
    simplified.resize(kept);
    (tenth ? level.Theirs10 : level.Theirs50) = HeightError(side, positions, simplified);
    state.counters["faces"] = static_cast<double>(kept / 3);
}

void BM_UpdateProgressiveMesh(benchmark::State& state)
{
    const int side = kSides[state.range(0)];
    MeshScene scene;
    ROXMesh* mesh = scene.HeightField(side);
    mesh->BuildProgressiveMesh();
    int frame = 0;
    for (auto _ : state) {
        // Alternates between a third and a half of the vertices, so the count changes in every
        // frame: 3,333, then 5,000, then 3,333 for the smallest field.
        mesh->SetRenderedVertexCount(frame++ % 2 ? side * side / 2 : side * side / 3);
        mesh->UpdateProgressiveMesh();
    }
}

void BM_IndexCopy(benchmark::State& state)
{
    const int side = kSides[state.range(0)];
    MeshScene scene;
    ROXMesh* mesh = scene.HeightField(side);
    const std::vector<unsigned int> source = Indices(mesh);
    // Narrowed to 16 bits outside the loop, the width of the mesh's own index lists. For a side of
    // 100 that is 58,806 indices, or 117,612 bytes a copy.
    std::vector<uint16_t> indices(source.begin(), source.end());
    std::vector<uint16_t> copy(indices.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), indices.data(), indices.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(copy.data());
    }
}

// Fixing the iterations adds /iterations:3 to the reported name, and main has to spell it the same
// way. This registration must stay ahead of the simplifier's, which uses its results.
BENCHMARK(BM_BuildProgressiveMesh)->DenseRange(0, 2)->Iterations(3)->Unit(benchmark::kMillisecond);
// The second argument picks the level, so the names end in /50 or /10 after the size index.
BENCHMARK(BM_MeshoptSimplify)->ArgsProduct({{0, 1, 2}, {50, 10}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateProgressiveMesh)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexCopy)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (size_t size = 0; size < std::size(kSides); ++size) {
        const std::string index = std::to_string(size);
        const std::string build = "BM_BuildProgressiveMesh/" + index + "/iterations:3";
        BenchRatio::PrintRatio(build.c_str(), ("BM_MeshoptSimplify/" + index + "/50").c_str(),
                               "meshopt_simplify to the faces of 50 %", 5.0);
        BenchRatio::PrintRatio(build.c_str(), ("BM_MeshoptSimplify/" + index + "/10").c_str(),
                               "meshopt_simplify to the faces of 10 %", 5.0);
        // Filled in by the benchmarks during the run; an entry whose benchmark did not run still
        // holds zeros.
        const Level& level = Levels()[size];
        std::printf("  %d vertices: height error / side at 50 %%: ours %.5f, meshopt %.5f; at 10 %%: ours %.5f, meshopt %.5f\n",
                    kSides[size] * kSides[size], level.Ours50, level.Theirs50, level.Ours10, level.Theirs10);
        BenchRatio::PrintRatio(("BM_UpdateProgressiveMesh/" + index).c_str(), ("BM_IndexCopy/" + index).c_str(),
                               "a copy of the whole index list (the floor)", 10.0);
    }
    benchmark::Shutdown();
    return 0;
}
