// Ray tests against a 50,000-face sphere of two-sided faces: 10,000 segments
// and 10,000 rays through IntersectMeshSegment, which walks the mesh's face
// tree (built before the timing and kept), beside Embree's rtcIntersect1
// over its BVH, whose build is timed apart; the face tree's own build beside
// Embree's. After the run one line per pair prints the time ratio
// (ours / peer) with the target beside it.
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "OXMaterial.h"
#include "ROXMesh.h"

#include <embree3/rtcore.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// One ring is added per stack from 1 to 100, so the sphere has 100 * 250 + 2 = 25,002 vertices.
// Its faces are 500 in the two caps plus 99 bands of 250 quads, two faces each: 500 + 49,500 =
// 50,000.
constexpr int Slices = 250;
constexpr int Stacks = 101;
constexpr int RayCount = 10000;

struct Sphere {
    std::vector<float> Positions; // three floats a vertex
    std::vector<unsigned> Faces;  // three indices a face
};

// Builds an indexed unit sphere with a single vertex at each pole and rings of Slices vertices
// between them. The caps and the bands wind the same way round: an edge shared by two faces is
// walked in opposite directions by them.
Sphere MakeSphere()
{
    Sphere sphere;
    const auto add = [&](float x, float y, float z) { sphere.Positions.insert(sphere.Positions.end(), {x, y, z}); };
    // The south pole has to go in first, because the index arithmetic below gives it index 0 and
    // starts the first ring at 1.
    add(0.0f, -1.0f, 0.0f);
    for (int stack = 1; stack < Stacks; ++stack) {
        const float polar = 3.14159265f * static_cast<float>(stack) / Stacks;
        for (int slice = 0; slice < Slices; ++slice) {
            const float azimuth = 6.2831853f * static_cast<float>(slice) / Slices;
            add(std::sin(polar) * std::cos(azimuth), -std::cos(polar), std::sin(polar) * std::sin(azimuth));
        }
    }
    add(0.0f, 1.0f, 0.0f);
    // The pole just added is the last vertex, 25,001 with the present constants.
    const unsigned north = static_cast<unsigned>(sphere.Positions.size() / 3) - 1;
    // Stacks count from 1 here. The remainder closes the seam: ring(1, 250) gives 1, the same
    // vertex as ring(1, 0), so callers may pass slice + 1 without a check.
    const auto ring = [](int stack, int slice) { return 1u + (stack - 1) * Slices + (slice % Slices); };
    for (int slice = 0; slice < Slices; ++slice) {
        sphere.Faces.insert(sphere.Faces.end(), {0u, ring(1, slice + 1), ring(1, slice)});
        sphere.Faces.insert(sphere.Faces.end(), {north, ring(Stacks - 1, slice), ring(Stacks - 1, slice + 1)});
    }
    for (int stack = 1; stack + 1 < Stacks; ++stack)
        for (int slice = 0; slice < Slices; ++slice) {
            const unsigned a = ring(stack, slice), b = ring(stack, slice + 1);
            const unsigned c = ring(stack + 1, slice), d = ring(stack + 1, slice + 1);
            // The quad is split along the diagonal from a to d, giving the faces a, b, d and a, d,
            // c.
            sphere.Faces.insert(sphere.Faces.end(), {a, b, d, a, d, c});
        }
    return sphere;
}

// Direction is not normalised: the segment runs from Origin to Origin + Direction, so parameter 1
// is its far end. The Embree side depends on this when it limits a segment with a tfar of 1.
struct Segment {
    NuVector Origin;
    NuVector Direction;
};

// From a shell around the sphere to a point inside its box.
std::vector<Segment> Segments()
{
    // The fixed seed gives every call the same lines, so both intersection benchmarks test
    // identical input and their hit counts can be compared.
    std::mt19937 random(4);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Segment> segments;
    for (int index = 0; index < RayCount; ++index) {
        NuVector origin(unit(random), unit(random), unit(random));
        // Scales the random point to a distance of about 3 from the centre, well outside the unit
        // sphere. The 1e-6 keeps the division finite should the point fall at the origin.
        origin = origin * (3.0f / std::sqrt(origin.x * origin.x + origin.y * origin.y + origin.z * origin.z + 1e-6f));
        const NuVector target(unit(random), unit(random), unit(random));
        // The target lies at parameter 1 / 1.5, and the segment goes on half as far again. A
        // segment can still stop short where its ray hits: from 3 units out along (1, 1, 1) to the
        // target (1, 1, 1) is 1.27, so the segment is 1.90 long and ends 1.10 from the centre,
        // outside the sphere.
        segments.push_back({origin, (target - origin) * 1.5f});
    }
    return segments;
}

// Copies the sphere into an engine mesh with the same vertex and face order as the Embree buffers.
// The counts are set before the elements they make room for, and the material is assigned once the
// faces exist.
ROXMesh* MakeSphereMesh(BenchRenderEngine& engine, const Sphere& sphere)
{
    auto* mesh = engine.Create<ROXMesh>(OXCID_MESH, "Sphere");
    const int vertexCount = static_cast<int>(sphere.Positions.size() / 3);
    mesh->SetVertexCount(vertexCount);
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        const NuVector position(sphere.Positions[3 * vertex], sphere.Positions[3 * vertex + 1],
                                sphere.Positions[3 * vertex + 2]);
        mesh->SetVertexPosition(vertex, &position);
    }
    const int faceCount = static_cast<int>(sphere.Faces.size() / 3);
    mesh->SetFaceCount(faceCount);
    for (int face = 0; face < faceCount; ++face)
        mesh->SetFaceVertexIndex(face, static_cast<int>(sphere.Faces[3 * face]),
                                 static_cast<int>(sphere.Faces[3 * face + 1]),
                                 static_cast<int>(sphere.Faces[3 * face + 2]));
    mesh->BuildNormals();
    // Two-sided faces, as Embree tests them.
    auto* material = engine.Create<OXMaterial>(OXCID_MATERIAL, "Two-sided");
    // Embree reports triangles from either side unless culling is compiled in, so faces that
    // counted from one side only would make the two benchmarks do different work.
    material->SetTwoSided(1);
    mesh->SetAllFacesMaterial(material);
    return mesh;
}

// Segments (range 1) or the rays along them (range 0).
void BM_IntersectMeshSegment(benchmark::State& state)
{
    BenchRenderEngine engine;
    const Sphere sphere = MakeSphere();
    ROXMesh* mesh = MakeSphereMesh(engine, sphere);
    // Range 1 or 0 goes straight through as the segment argument of IntersectMeshSegment.
    const int segment = static_cast<int>(state.range(0));
    const std::vector<Segment> segments = Segments();
    const NuMatrix identity = NuMatrix::Identity();
    // Built apart, as Embree's is: its build is timed on its own below.
    benchmark::DoNotOptimize(mesh->GetFaceTree());
    int hits = 0;
    for (auto _ : state) {
        // Reset on each pass, so that the counter reports the hits of one pass over the lines and
        // does not grow with the number of iterations.
        hits = 0;
        for (const Segment& line : segments) {
            OXRayIntersectionDesc found;
            hits += IntersectMeshSegment(mesh, &line.Origin, &line.Direction, &found, segment, &identity) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["faces"] = mesh->GetFaceCount();
    state.counters["hit_segments"] = hits;
    state.SetItemsProcessed(state.iterations() * RayCount);
}

// The face tree rebuilt after every change of the positions.
void BM_FaceTreeBuild(benchmark::State& state)
{
    BenchRenderEngine engine;
    const Sphere sphere = MakeSphere();
    ROXMesh* mesh = MakeSphereMesh(engine, sphere);
    for (auto _ : state) {
        // This has to come before GetFaceTree in each iteration: the tree is kept once built, and
        // without the change the loop would time no more than fetching it.
        mesh->PositionsChanged();
        benchmark::DoNotOptimize(mesh->GetFaceTree());
    }
}

// Owns an Embree device and a scene that holds the sphere as one triangle geometry. The
// constructor does all the work, BVH build included, so a finished object is ready for
// rtcIntersect1.
class EmbreeSphere
{
public:
    explicit EmbreeSphere(const Sphere& sphere)
    {
        // One thread keeps Embree from spreading its build over several cores, which would distort
        // the comparison of build times.
        m_Device = rtcNewDevice("threads=1");
        m_Scene = rtcNewScene(m_Device);
        RTCGeometry geometry = rtcNewGeometry(m_Device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // The geometry allocates and owns this buffer; the pointer is only for filling it. The
        // stride is three packed floats, the layout of Positions, so one copy is enough.
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0,
                                                                     RTC_FORMAT_FLOAT3, 3 * sizeof(float),
                                                                     sphere.Positions.size() / 3));
        std::copy(sphere.Positions.begin(), sphere.Positions.end(), vertices);
        auto* indices = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0,
                                                                       RTC_FORMAT_UINT3, 3 * sizeof(unsigned),
                                                                       sphere.Faces.size() / 3));
        std::copy(sphere.Faces.begin(), sphere.Faces.end(), indices);
        // Embree wants the geometry committed after its buffers are filled and before the scene is
        // committed.
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(m_Scene, geometry);
        // Attaching gave the scene its own reference, so dropping this one leaves the scene as the
        // owner and the geometry goes when the scene does.
        rtcReleaseGeometry(geometry);
        // The BVH is built here.
        rtcCommitScene(m_Scene);
    }
    ~EmbreeSphere()
    {
        rtcReleaseScene(m_Scene);
        rtcReleaseDevice(m_Device);
    }
    // A copy would release the same two handles a second time in its destructor.
    EmbreeSphere(const EmbreeSphere&) = delete;
    EmbreeSphere& operator=(const EmbreeSphere&) = delete;

    RTCScene m_Scene = nullptr;

private:
    RTCDevice m_Device = nullptr;
};

void BM_EmbreeBuild(benchmark::State& state)
{
    const Sphere sphere = MakeSphere();
    for (auto _ : state) {
        // Constructed inside the loop, so each iteration covers the device, the buffer copies, the
        // BVH build and, at the end of the scope, the release of them all.
        EmbreeSphere built(sphere);
        benchmark::DoNotOptimize(built.m_Scene);
    }
}

// Range 1: segments (tfar 1); range 0: rays.
void BM_EmbreeIntersect1(benchmark::State& state)
{
    // The ray parameter is measured in lengths of Direction, so 1 stops at the segment's end and
    // infinity lets the line run on.
    const float reach = state.range(0) ? 1.0f : std::numeric_limits<float>::infinity();
    const Sphere sphere = MakeSphere();
    const EmbreeSphere embree(sphere);
    const std::vector<Segment> segments = Segments();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Segment& segment : segments) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            // Embree writes its result into the query and shortens tfar to the hit distance, so
            // every line needs a freshly filled one.
            RTCRayHit query{};
            query.ray.org_x = segment.Origin.x;
            query.ray.org_y = segment.Origin.y;
            query.ray.org_z = segment.Origin.z;
            query.ray.dir_x = segment.Direction.x;
            query.ray.dir_y = segment.Direction.y;
            query.ray.dir_z = segment.Direction.z;
            query.ray.tnear = 0.0f;
            query.ray.tfar = reach;
            // With all bits set, a ray mask does not leave out the sphere.
            query.ray.mask = 0xFFFFFFFFu;
            // Embree leaves geomID untouched on a miss, so this value is what marks one. The zero
            // from the initialiser would not do: 0 is the id of the first attached geometry, the
            // sphere itself, and every miss would count as a hit.
            query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(embree.m_Scene, &context, &query);
            hits += query.hit.geomID != RTC_INVALID_GEOMETRY_ID ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hit_segments"] = hits;
    state.SetItemsProcessed(state.iterations() * RayCount);
}

// The arguments become part of the benchmark names, as in BM_IntersectMeshSegment/1. The calls to
// PrintRatio in main repeat those names, so the two must be changed together.
BENCHMARK(BM_IntersectMeshSegment)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceTreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmbreeIntersect1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Ours counts every face a line meets (Embree stops at the nearest).
constexpr double TargetRatio = 5.0;

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    // The ratios are printed after this returns, since they are worked out from the times gathered
    // in the reporter during the run.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_IntersectMeshSegment/1", "BM_EmbreeIntersect1/1",
                           "Embree's rtcIntersect1 over its BVH, built apart (segments)", TargetRatio);
    BenchRatio::PrintRatio("BM_IntersectMeshSegment/0", "BM_EmbreeIntersect1/0",
                           "Embree's rtcIntersect1 over its BVH, built apart (rays)", TargetRatio);
    BenchRatio::PrintRatio("BM_FaceTreeBuild", "BM_EmbreeBuild", "Embree's BVH build", TargetRatio);
    benchmark::Shutdown();
    return 0;
}
