// The portal manager's pre-render pass: ten wall occluders before a camera
// and 5,000 small cubes scattered in front of it, a fair share of them in
// the walls' shadows. The pass gathers the candidates, computes each wall's
// shadow planes and tests every cube against them, hiding and showing what
// it must. Beside it the floor: a plain loop testing the same spheres
// against the same plane sets. The counter gives the time per candidate and
// occluder; after the run one line prints the ratio (pass / plain loop)
// with its target.
//
// The same program times the portal traversal of k x k grids of rooms
// (k from 3 to 12) joined by open links, from a camera in a corner room
// looking across the grid: open links pass the whole view on, so every
// room is reached along many paths. The counter gives the time per room.
#include "BenchRatio.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "TestMeshes.h"
#include "NuPlane.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXPlace.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXRenderContext.h"
#include "OXScene.h"
#include "OccluderHull.h"
#include "PortalsManager.h"
#include "ROXClassRegistration.h"
#include "ROXMeshGeometry.h"
#include "ROXRenderManager.h"
#include "TransformBlocksPlugin.h"
#include "TransformDeclarations.h"

namespace {

constexpr int OccluderCount = 10;
constexpr int CandidateCount = 5000;
constexpr float RoomSide = 10.0f;
// The pass reads each candidate's sphere through the entity, records and
// hides what it finds, and gives straddling candidates the box test; the
// floor does the sphere test alone on packed spheres.
constexpr double TargetRatio = 3.0;

class PortalScene
{
public:
    PortalScene()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        InitMeshGeometryFunctions();
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "PortalsManagerBench-empty";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("TransformBlocks", GetTransformBlocksInfoCount,
                                                   GetTransformBlocksInfo, nullptr, RegisterTransformDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_RenderManager = new ROXRenderManager(m_Context);
        m_Manager = dynamic_cast<PortalsManager*>(m_Context->GetManagerByGuid(PORTALS_MANAGER_GUID));
        m_Level = OXLevel::Cast(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(m_Level);
        m_Camera = OXCamera::Cast(m_Context->CreateObject(OXCID_CAMERA, "Camera"));
        m_Camera->SetNearClip(0.1f);
        m_Camera->SetFarClip(1000.0f);
        m_Camera->SetFov(1.2f);
        m_Level->AddObject(m_Camera);
    }
    ~PortalScene()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }
    PortalScene(const PortalScene&) = delete;
    PortalScene& operator=(const PortalScene&) = delete;

    // The render context, once the level is complete.
    void Start()
    {
        m_Level->LaunchScene(m_Level->GetLevelScene());
        OXRECT rect = { 0, 0, 640, 480 };
        m_RenderContext = m_RenderManager->CreateRenderContext(nullptr, 0, &rect);
        m_RenderContext->AttachViewpointToCamera(m_Camera);
        m_Context->Play();
    }

    void Aim(const NuVector& position, const NuVector& direction)
    {
        m_Camera->SetPosition(&position);
        const NuVector up(0, 1, 0);
        m_Camera->SetOrientation(&direction, &up, nullptr);
    }

    OXMesh* BoxMesh(const NuVector& minimum, const NuVector& maximum)
    {
        return testmeshes::BoxBetween(m_Context, "Box", minimum, maximum);
    }

    OX3dEntity* Object(OXMesh* mesh, const NuVector& position, OX_CLASSID classId = OXCID_3DOBJECT)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(classId, "Object"));
        if (mesh)
            entity->SetCurrentMesh(mesh, 1);
        entity->SetPosition(&position);
        m_Level->AddObject(entity);
        return entity;
    }

    OXContext* m_Context = nullptr;
    ROXRenderManager* m_RenderManager = nullptr;
    PortalsManager* m_Manager = nullptr;
    OXLevel* m_Level = nullptr;
    OXCamera* m_Camera = nullptr;
    OXRenderContext* m_RenderContext = nullptr;
};

// Ten walls in a row 20 units ahead of a camera at the origin looking
// along z, cubes scattered between 5 and 100 units ahead.
class OcclusionScene : public PortalScene
{
public:
    OcclusionScene()
    {
        OXMesh* wall = BoxMesh(NuVector(-3, -3, -0.25f), NuVector(3, 3, 0.25f));
        for (int index = 0; index < OccluderCount; ++index) {
            OX3dEntity* occluder = Object(wall, NuVector(-45.0f + 10.0f * index, 0, 20), OXCID_3DENTITY);
            occluder->SetAttribute(m_Manager->GetOccluderAttribute());
            m_Occluders.push_back(occluder);
        }
        OXMesh* cube = BoxMesh(NuVector(-0.5f, -0.5f, -0.5f), NuVector(0.5f, 0.5f, 0.5f));
        std::mt19937 random(11u);
        std::uniform_real_distribution<float> across(-50.0f, 50.0f);
        std::uniform_real_distribution<float> height(-4.0f, 4.0f);
        std::uniform_real_distribution<float> ahead(5.0f, 100.0f);
        for (int index = 0; index < CandidateCount; ++index)
            m_Candidates.push_back(Object(cube, NuVector(across(random), height(random), ahead(random))));
        Aim(NuVector(0, 0, 0), NuVector(0, 0, 1));
        Start();
    }

    // What the plain loop tests: each wall's planes, each cube's sphere.
    void Floor(std::vector<std::vector<NuPlane>>& planeSets, std::vector<NuVector>& centres,
               std::vector<float>& radii)
    {
        OccluderViewpoint viewpoint;
        m_Camera->GetPosition(&viewpoint.Position, nullptr);
        viewpoint.Direction = m_Camera->GetWorldMatrix().GetRow(2);
        XArray<NuVector> points;
        for (OX3dEntity* occluder : m_Occluders) {
            XArray<NuPlane> planes;
            m_Manager->GetOccluderHull(occluder)->ComputeShadowPlanes(*occluder, viewpoint, points, planes);
            planeSets.emplace_back(planes.Begin(), planes.End());
        }
        for (OX3dEntity* candidate : m_Candidates) {
            NuVector centre;
            candidate->GetBaryCenter(&centre);
            centres.push_back(centre);
            radii.push_back(candidate->GetRadius());
        }
    }

    std::vector<OX3dEntity*> m_Occluders;
    std::vector<OX3dEntity*> m_Candidates;
};

void BM_PreRenderOcclusion(benchmark::State& state)
{
    OcclusionScene scene;
    for (auto _ : state)
        scene.m_Manager->OnPreRender(scene.m_RenderContext);
    state.counters["hidden"] = scene.m_Manager->GetHiddenObjects().Size();
    state.counters["per_candidate_occluder"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * CandidateCount * OccluderCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlainSphereLoop(benchmark::State& state)
{
    OcclusionScene scene;
    std::vector<std::vector<NuPlane>> planeSets;
    std::vector<NuVector> centres;
    std::vector<float> radii;
    scene.Floor(planeSets, centres, radii);
    std::vector<char> hidden(centres.size());
    int count = 0;
    for (auto _ : state) {
        std::fill(hidden.begin(), hidden.end(), 0);
        for (const std::vector<NuPlane>& planes : planeSets)
            for (size_t candidate = 0; candidate < centres.size(); ++candidate) {
                bool behind = true;
                for (const NuPlane& plane : planes)
                    if (plane.Classify(centres[candidate]) > -radii[candidate]) {
                        behind = false;
                        break;
                    }
                hidden[candidate] |= behind ? 1 : 0;
            }
        count = 0;
        for (char flag : hidden)
            count += flag;
        benchmark::DoNotOptimize(count);
    }
    state.counters["hidden"] = count;
    state.counters["per_candidate_occluder"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * CandidateCount * OccluderCount,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// k x k rooms on the ground, each linked to its four neighbours by an open
// link; the camera stands in the corner room looking along the diagonal.
class RoomGrid : public PortalScene
{
public:
    explicit RoomGrid(int side)
    {
        std::vector<OXPlace*> rooms;
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                const std::string name = "Room " + std::to_string(row) + "," + std::to_string(column);
                OXPlace* place = OXPlace::Cast(m_Context->CreateObject(OXCID_PLACE, name.c_str()));
                m_Level->AddObject(place);
                m_Level->AddPlace(place);
                const NuVector minimum(RoomSide * column, 0, RoomSide * row);
                OX3dEntity* shell = Object(BoxMesh(minimum, minimum + NuVector(RoomSide, 4, RoomSide)), NuVector());
                shell->SetParent(place);
                rooms.push_back(place);
            }
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                OXPlace* room = rooms[static_cast<size_t>(row * side + column)];
                if (column + 1 < side)
                    room->AddPortal(rooms[static_cast<size_t>(row * side + column + 1)], nullptr);
                if (row + 1 < side)
                    room->AddPortal(rooms[static_cast<size_t>((row + 1) * side + column)], nullptr);
            }
        m_Rooms = side * side;
        Aim(NuVector(2, 2, 2), NuVector(1, 0, 1));
        Start();
        m_Manager->SetActive(1);
    }

    int m_Rooms = 0;
};

void BM_TraverseRoomGrid(benchmark::State& state)
{
    RoomGrid grid(static_cast<int>(state.range(0)));
    for (auto _ : state)
        grid.m_Manager->OnPreRender(grid.m_RenderContext);
    state.counters["rooms"] = grid.m_Rooms;
    state.counters["per_room"] = benchmark::Counter(static_cast<double>(state.iterations()) * grid.m_Rooms,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_PreRenderOcclusion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSphereLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TraverseRoomGrid)->DenseRange(3, 12, 1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_PreRenderOcclusion", "BM_PlainSphereLoop",
                           "a plain loop testing the same spheres against the same plane sets", TargetRatio);
    benchmark::Shutdown();
    return 0;
}
