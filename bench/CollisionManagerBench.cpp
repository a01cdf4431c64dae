// The collision manager's exact tests and detection. FaceFaceIntersection
// on two overlapping spheres of 1k, 5k and 20k faces each, beside FCL's BVH
// mesh collision of the same pair (its hierarchies built once, outside the
// timing) asked for the first contact; ours walks both meshes' face trees
// (built on the first test and kept) for the first pair in face order.
// Then DetectCollision of a box swept through a 1k-face sphere with 10
// detection and 8 replacement steps, filling every impact field. After the
// run one line per size prints the ratio of our time to FCL's (above 1,
// ours is slower) with the target beside it.
#include <fcl/narrowphase/collision.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "CollisionManager.h"
#include "CollisionsPlugin.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXMesh.h"
#include "OXRasterizerDiscovery.h"
#include "ROX3dEntity.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

namespace {

// Read in pairs by the same index: 2 × 20 × 25 = 1,000 faces, 2 × 50 × 50 = 5,000 and 2 × 100 ×
// 100 = 20,000. Both arrays need the same length, and the benchmarks take the index as their
// argument.
constexpr int Rings[] = { 20, 50, 100 };
constexpr int Segments[] = { 25, 50, 100 };
// Both walk two hierarchies; ours looks for the first pair in face order,
// FCL for any contact.
constexpr double TargetRatio = 5.0;

struct Sphere
{
    std::vector<NuVector> Vertices;
    std::vector<int> Faces;
};

// 2 × rings × segments faces.
Sphere MakeSphere(int rings, int segments)
{
    Sphere sphere;
    for (int ring = 0; ring <= rings; ++ring) {
        const float polar = 3.14159265f * static_cast<float>(ring) / static_cast<float>(rings);
        for (int segment = 0; segment < segments; ++segment) {
            const float azimuth = 6.2831853f * static_cast<float>(segment) / static_cast<float>(segments);
            sphere.Vertices.emplace_back(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                         std::sin(polar) * std::sin(azimuth));
        }
    }
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const int a = ring * segments + segment;
            // The modulo closes the ring by joining the last segment to the first. With 25
            // segments, ring 1 and segment 24 give a = 49, b = 25, c = 74 and d = 50; without it b
            // would be 50, a point of the next ring.
            const int b = ring * segments + (segment + 1) % segments;
            const int c = a + segments;
            const int d = b + segments;
            sphere.Faces.insert(sphere.Faces.end(), { a, c, b, b, c, d });
        }
    return sphere;
}

// Owns a complete engine context with its collision manager for the length of one benchmark call.
// It cannot be copied, since two copies would close the same context twice.
class Scene
{
public:
    Scene()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // Rasterizer discovery is pointed at a folder of its own in which the benchmark puts
        // nothing, so the run does not depend on rasterizers installed on the machine. An existing
        // folder is simply used again.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "CollisionManagerBench-empty";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXCreateContext(&m_Context, nullptr, 0, 0);
        new ROXRenderManager(m_Context);
        // The collision manager has to be created for the context before it can be looked up by
        // GUID. Its OnOXInit is then called by hand.
        InitCollisionManager(m_Context);
        m_Manager = static_cast<CollisionManager*>(m_Context->GetManagerByGuid(COLLISION_MANAGER_GUID));
        m_Manager->OnOXInit();
    }
    ~Scene()
    {
        // The context is closed while the engine is still running; shutting down comes after it.
        OXCloseContext(m_Context);
        OXShutdown();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Turns a shape into a placed entity. Every call creates a new mesh, so two entities of the
    // same sphere share no mesh data and each mesh gets its own face tree.
    OX3dEntity* Shown(const Sphere& shape, const NuVector& position)
    {
        OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH));
        mesh->SetVertexCount(static_cast<int>(shape.Vertices.size()));
        for (size_t vertex = 0; vertex < shape.Vertices.size(); ++vertex)
            mesh->SetVertexPosition(static_cast<int>(vertex), &shape.Vertices[vertex]);
        mesh->SetFaceCount(static_cast<int>(shape.Faces.size() / 3));
        for (size_t face = 0; face * 3 < shape.Faces.size(); ++face)
            mesh->SetFaceVertexIndex(static_cast<int>(face), shape.Faces[face * 3], shape.Faces[face * 3 + 1],
                                     shape.Faces[face * 3 + 2]);
        mesh->BuildFaceNormals();
        auto* entity = ROX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY));
        entity->SetCurrentMesh(mesh, 1);
        entity->SetPosition(&position);
        return entity;
    }

    CollisionManager& Manager() { return *m_Manager; }

private:
    OXContext* m_Context = nullptr;
    CollisionManager* m_Manager = nullptr;
};

// About 1.24 units long, less than the two radii together, so the unit spheres cut through each
// other. Both the FCL pair and ours use it, which keeps the two tests equal.
const NuVector Offset(1.2f, 0.3f, 0.1f);

// The argument is a position in Rings and Segments, not a face count. The first test in the loop
// also builds the face trees, a cost that is spread over the iterations of the run.
void BM_FaceFaceIntersection(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Scene scene;
    const Sphere sphere = MakeSphere(Rings[size], Segments[size]);
    OX3dEntity* a = scene.Shown(sphere, NuVector());
    OX3dEntity* b = scene.Shown(sphere, Offset);
    int hit = 0;
    for (auto _ : state) {
        hit = scene.Manager().FaceFaceIntersection(a, b);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = hit;
    state.counters["faces"] = static_cast<double>(sphere.Faces.size() / 3);
}

void BM_FclMeshCollision(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const Sphere sphere = MakeSphere(Rings[size], Segments[size]);
    std::vector<fcl::Vector3d> points;
    std::vector<fcl::Triangle> triangles;
    for (const NuVector& vertex : sphere.Vertices)
        points.emplace_back(vertex.x, vertex.y, vertex.z);
    for (size_t face = 0; face * 3 < sphere.Faces.size(); ++face)
        triangles.emplace_back(sphere.Faces[face * 3], sphere.Faces[face * 3 + 1], sphere.Faces[face * 3 + 2]);
    auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    model->beginModel();
    model->addSubModel(points, triangles);
    // Ends the model and builds its hierarchy, before the timing starts. Both collision objects
    // then share this one model and differ in their transform alone.
    model->endModel();
    fcl::Transform3d placed = fcl::Transform3d::Identity();
    placed.translation() = fcl::Vector3d(Offset.x, Offset.y, Offset.z);
    fcl::CollisionObjectd first(model, fcl::Transform3d::Identity());
    fcl::CollisionObjectd second(model, placed);
    bool hit = false;
    for (auto _ : state) {
        // A default request stops at one contact. The result has to be new in each iteration,
        // because FCL adds to it and one that already holds a contact would count as satisfied.
        fcl::CollisionRequestd request;
        fcl::CollisionResultd result;
        hit = fcl::collide(&first, &second, request, result) > 0;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = hit;
}

void BM_DetectCollision(benchmark::State& state)
{
    Scene scene;
    const Sphere sphere = MakeSphere(Rings[0], Segments[0]);
    OX3dEntity* wall = scene.Shown(sphere, NuVector());
    scene.Manager().AddObstacle(wall, 0, OX_GEOMETRY_FACES, 0);
    // Fewer faces, 96, but the same radius of 1 as the wall.
    const Sphere small = MakeSphere(6, 8);
    OX3dEntity* mover = scene.Shown(small, NuVector(-3.0f, 0.2f, 0.1f));
    scene.Manager().AddObstacle(mover, 1, OX_GEOMETRY_FACES, 0);
    // Has to run while the mover is still at x = -3, since DetectCollision is given no start
    // position. The move to x = 3 follows. At both ends the centres are about 3 units apart, more
    // than the two radii, so a hit can come just from positions in between.
    scene.Manager().PostProcess();
    const NuVector through(3.0f, 0.2f, 0.1f);
    mover->SetPosition(&through);
    CollisionImpact impact;
    int hit = 0;
    for (auto _ : state) {
        // The first count, 8, is for the replacement steps and the second, 10, for the detection
        // steps. The mask has its ten lowest bits set to request the impact fields.
        hit = scene.Manager().DetectCollision(mover, 0, 8, 10, 0x3FF, &impact);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = hit;
}

// DenseRange includes both ends, so this registers sizes 0, 1 and 2, the valid positions in Rings
// and Segments.
BENCHMARK(BM_FaceFaceIntersection)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FclMeshCollision)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectCollision)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int size = 0; size < 3; ++size) {
        const std::string ours = "BM_FaceFaceIntersection/" + std::to_string(size);
        const std::string peer = "BM_FclMeshCollision/" + std::to_string(size);
        const auto& times = BenchRatio::Times();
        const auto mine = times.find(ours);
        const auto theirs = times.find(peer);
        // A benchmark left out by a command-line filter has no entry, so its size prints no line.
        // The test for a positive time guards the division.
        if (mine != times.end() && theirs != times.end() && theirs->second > 0)
            std::printf("face/face, %d faces a mesh: ratio vs FCL's BVH mesh collision: %.3f (target at most %.0f)\n",
                        2 * Rings[size] * Segments[size], mine->second / theirs->second, TargetRatio);
    }
    benchmark::Shutdown();
    return 0;
}
