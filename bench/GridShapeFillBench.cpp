// The grid manager's shape fill of a 10,000-face sphere over a 300 x 300
// range of squares (one vertical segment per square, tested through the
// entity's ray intersection), beside Bullet's raycasts of the same segments
// against a btBvhTriangleMeshShape of the same triangles, back faces
// filtered. The counter gives the time per square; after the run one
// line prints the time ratio (ours / Bullet) with its target.
#include "BenchRatio.h"
#include "BulletSegmentReference.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "GridManager.h"
#include "GridsEngineContext.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXMesh.h"
#include "OXScene.h"
#include "ROXMeshGeometry.h"

namespace {

// Squares per side and also the side in world units, so each square is one unit wide.
constexpr int kSide = 300;
constexpr int kSquares = kSide * kSide;
// 100 segments and 51 rings: 100 x (2 x 51 - 2) = 10,000 faces.
constexpr int kSegments = 100;
constexpr int kRings = 51;
// The top of the segments, which start at 0. The sphere reaches from 160 - 149 = 11 to 160 + 149 =
// 309, so each segment passes wholly through it or misses it.
constexpr float kGridHeight = 400.0f;
const NuVector kCentre(150.0f, 160.0f, 150.0f);
// Leaves one unit to the border of the grid: the sphere covers 1 to 299 in x and z.
constexpr float kRadius = 149.0f;
// Each square's segment meets the whole mesh in the entity's ray test,
// where Bullet descends its tree: the ratio grows with the face count.
constexpr double kTargetRatio = 50.0;

// The sphere's vertices (shared between faces) and faces looking outwards.
struct Sphere
{
    Sphere()
    {
        constexpr float Pi = 3.14159265358979f;
        // The rings run from pole to pole inclusive, 52 of them with 100 vertices each, so 5200
        // vertices. Each pole is a whole ring of vertices at practically the same point.
        for (int ring = 0; ring <= kRings; ++ring)
            for (int segment = 0; segment < kSegments; ++segment) {
                const float polar = Pi * static_cast<float>(ring) / kRings;
                const float azimuth = 2.0f * Pi * static_cast<float>(segment) / kSegments;
                Vertices.emplace_back(kCentre.x + kRadius * std::sin(polar) * std::cos(azimuth),
                                      kCentre.y + kRadius * std::cos(polar),
                                      kCentre.z + kRadius * std::sin(polar) * std::sin(azimuth));
            }
        // The remainder joins the last segment to the first: segment 100 is segment 0 again, so
        // the seam shares its vertices.
        auto index = [](int ring, int segment) { return ring * kSegments + segment % kSegments; };
        for (int ring = 0; ring < kRings; ++ring)
            for (int segment = 0; segment < kSegments; ++segment) {
                // The corners of one patch: a and d on the upper ring, b and c on the lower one.
                // The order a, c, b and a, d, c makes the faces look outwards; turned round, they
                // would be back faces to the filtered raycasts.
                const int a = index(ring, segment), b = index(ring + 1, segment);
                const int c = index(ring + 1, segment + 1), d = index(ring, segment + 1);
                // In the last band b and c meet at the lower pole, and in the first one a and d
                // meet at the upper pole. The triangle that would have no area is left out there,
                // which gives the - 2 in the face count.
                if (ring + 1 < kRings)
                    Faces.insert(Faces.end(), { a, c, b });
                if (ring > 0)
                    Faces.insert(Faces.end(), { a, d, c });
            }
    }

    std::vector<NuVector> Vertices;
    std::vector<int> Faces;
};

// Built at the first call and shared, so both benchmarks test exactly the same triangles.
const Sphere& TheSphere()
{
    static const Sphere sphere;
    return sphere;
}

class FillScene : public GridsEngineContext
{
public:
    FillScene() : GridsEngineContext("GridShapeFillBench")
    {
        // What the render engine's plug-in start installs: the meshes' ray test.
        InitMeshGeometryFunctions();
        OXLevel* level = m_Level;
        OXGrid* grid = OXGrid::Cast(m_Context->CreateObject(OXCID_GRID, "Grid"));
        grid->SetDimensions(kSide, kSide, kSide, kSide);
        grid->SetHeight(kGridHeight);
        level->AddObject(grid);
        m_Solid = m_GridManager->RegisterType("Solid");
        m_Layer = grid->AddLayer(m_Solid);

        const Sphere& sphere = TheSphere();
        OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Sphere"));
        mesh->SetVertexCount(static_cast<int>(sphere.Vertices.size()));
        for (size_t vertex = 0; vertex < sphere.Vertices.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &sphere.Vertices[vertex]);
        // Three indices per face: 30,000 indices make 10,000 faces.
        mesh->SetFaceCount(static_cast<int>(sphere.Faces.size() / 3));
        for (size_t face = 0; face < sphere.Faces.size() / 3; ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), sphere.Faces[3 * face], sphere.Faces[3 * face + 1],
                                     sphere.Faces[3 * face + 2]);
        // After the positions and the faces, since the normals are worked out from both.
        mesh->BuildNormals();
        m_Entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Ball"));
        m_Entity->SetCurrentMesh(mesh, 1);
        level->AddObject(m_Entity);
        level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
    }
    void Fill(int value) { m_GridManager->FillGridWithObjectShape(m_Entity, m_Solid, -1, &value); }

    // Reads the layer back and counts the squares holding this value, to check that a fill did its
    // work.
    int Covered(int value)
    {
        int covered = 0;
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x) {
                int read = 0;
                m_Layer->GetValue(x, z, &read);
                covered += read == value ? 1 : 0;
            }
        return covered;
    }

private:
    OX3dEntity* m_Entity = nullptr;
    OXLayer* m_Layer = nullptr;
    int m_Solid = 0;
};

void BM_FillGridWithObjectShape(benchmark::State& state)
{
    FillScene scene;
    // Each fill writes a new value, so the count after the loop takes in the squares of the last
    // fill and none left by an earlier one.
    int value = 0;
    for (auto _ : state)
        scene.Fill(++value);
    state.counters["covered"] = scene.Covered(value);
    // kIsRate with kInvert gives seconds per square: 10 fills of 90,000 squares in 0.9 s are 1
    // microsecond each.
    state.counters["per_square"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSquares,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BulletBvhRaycasts(benchmark::State& state)
{
    const Sphere& sphere = TheSphere();
    // The indexed faces are unrolled to three corners each, 30,000 points in the order of the
    // faces, so the winding is kept.
    std::vector<NuVector> corners;
    for (int vertex : sphere.Faces)
        corners.push_back(sphere.Vertices[static_cast<size_t>(vertex)]);
    // Made before the loop, so its construction is not in the time of the raycasts.
    BulletSegmentReference reference(corners);
    int covered = 0;
    for (auto _ : state) {
        covered = 0;
        for (int z = 0; z < kSide; ++z)
            for (int x = 0; x < kSide; ++x) {
                // Through the middle of the square, from the ground up to the grid's height:
                // square (0, 0) is tested at x = z = 0.5. Going up, a ray meets the outer side of
                // the sphere's lower half first.
                const NuVector from(static_cast<float>(x) + 0.5f, 0.0f, static_cast<float>(z) + 0.5f);
                covered += reference.MeetsFrontFace(from, NuVector(from.x, kGridHeight, from.z)) ? 1 : 0;
            }
        // Keeps the compiler from dropping the raycasts whose count is otherwise unused in all but
        // the last iteration.
        benchmark::DoNotOptimize(covered);
    }
    // The sphere's outline takes about 69,700 of the 90,000 squares (pi * 149 * 149, a little less
    // for its 100 straight sides). This is the figure to hold against the count of the fill.
    state.counters["covered"] = covered;
    state.counters["per_square"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSquares,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_FillGridWithObjectShape)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletBvhRaycasts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_FillGridWithObjectShape", "BM_BulletBvhRaycasts",
                           "Bullet's btBvhTriangleMeshShape raycasts of the same segments");
    // PrintRatio is called without a target here, so the limit gets a line of its own.
    std::printf("  target: at most %.0f\n", kTargetRatio);
    benchmark::Shutdown();
    return 0;
}
