// "Ray Intersection" cast at a scene of 1,000 3D objects showing a cube,
// through its whole path: the candidates of the object manager's class
// list, the sphere and box pre-filters and the mesh test of the few left;
// beside it, the floor: a plain loop of NuMath ray-box tests over the same
// world boxes. Printed when the program ends: the time per ray of the block
// over the floor's (above 1, ours is slower), with the target beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "BenchRenderEngine.h"
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"
#include "NuBbox.h"
#include "NuIntersect.h"
#include "NuRandom.h"
#include "NuRay.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"

namespace {

constexpr int ObjectCount = 1000;
constexpr int RayCount = 256;
constexpr float Extent = 50.0f;
constexpr OXGUID RayIntersectionGuid(0x671E4A87, 0x383B2912);

// The block finds each candidate by id, checks its class and asks it for
// its cached world box through virtual calls, where the floor reads packed
// boxes; the sphere and the mesh are asked for only where the box is hit.
constexpr double RayTarget = 5.0;

float Draw(float range) { return (static_cast<float>(NuRand()) / static_cast<float>(NU_RAND_MAX) * 2.0f - 1.0f) * range; }

void RegisterLogics()
{
    OXGetPluginManager()->RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo, nullptr,
                                               RegisterLogicsDeclarations);
}

class RayScene
{
public:
    RayScene() : m_Engine(RegisterLogics)
    {
        OXContext* context = m_Engine.Context();
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        context->GetBehaviorContext().CurrentScene = context->GetCurrentScene();
        OXMesh* cube = Cube(context);
        NuSrand(11);
        for (int index = 0; index < ObjectCount; ++index) {
            OX3dEntity* shape = OX3dEntity::Cast(context->CreateObject(OXCID_3DOBJECT, "Shape"));
            shape->SetPosition(Draw(Extent), Draw(Extent), Draw(Extent));
            shape->SetCurrentMesh(cube);
            level->AddObject(shape);
            m_Boxes.push_back(shape->GetBoundingBox(0));
        }
        for (int ray = 0; ray < RayCount; ++ray) {
            NuVector direction(Draw(1.0f), Draw(1.0f), Draw(1.0f));
            m_Rays.emplace_back(NuVector(Draw(Extent), Draw(Extent), Draw(Extent)), direction.Normalize());
        }

        OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Caster"));
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        m_Block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        m_Block->InitFromGuid(RayIntersectionGuid);
        script->AddSubBehavior(m_Block);
        m_Origin = Source(0, OXTYPE_VECTOR);
        m_Direction = Source(1, OXTYPE_VECTOR);
    }

    // The hits of the rays cast so far, for a check that both paths agree
    // on what is in reach.
    int Cast(int ray)
    {
        const NuRay& cast = m_Rays[ray % RayCount];
        m_Origin->SetValue(&cast.Origin, sizeof(NuVector));
        m_Direction->SetValue(&cast.Direction, sizeof(NuVector));
        m_Block->ActivateInput(0, 1);
        m_Block->ExecuteFunction();
        const int hit = m_Block->IsOutputActive(0) ? 1 : 0;
        m_Block->ActivateOutput(0, 0);
        m_Block->ActivateOutput(1, 0);
        return hit;
    }

    int Floor(int ray) const
    {
        const NuRay& cast = m_Rays[ray % RayCount];
        int hits = 0;
        for (const NuBbox& box : m_Boxes)
            hits += NuIntersect::RayBox(cast, box) ? 1 : 0;
        return hits;
    }

private:
    static OXMesh* Cube(OXContext* context)
    {
        OXMesh* mesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Cube"));
        mesh->SetVertexCount(8);
        for (int corner = 0; corner < 8; ++corner) {
            const NuVector position(corner & 1 ? 1.0f : -1.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 1.0f : -1.0f);
            mesh->SetVertexPosition(corner, &position);
        }
        const int faces[12][3] = { { 0, 2, 1 }, { 1, 2, 3 }, { 4, 5, 6 }, { 5, 7, 6 }, { 0, 1, 4 }, { 1, 5, 4 },
                                   { 2, 6, 3 }, { 3, 6, 7 }, { 0, 4, 2 }, { 2, 4, 6 }, { 1, 3, 5 }, { 3, 7, 5 } };
        mesh->SetFaceCount(12);
        for (int face = 0; face < 12; ++face)
            mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
        mesh->BuildNormals();
        return mesh;
    }

    OXParameterLocal* Source(int input, OXGUID type)
    {
        OXParameterLocal* source = m_Engine.Context()->CreateOXParameterLocal("Source", type);
        m_Block->GetInputParameter(input)->SetDirectSource(source);
        return source;
    }

    BenchRenderEngine m_Engine;
    std::vector<NuBbox> m_Boxes;
    std::vector<NuRay> m_Rays;
    OXBehavior* m_Block = nullptr;
    OXParameterLocal* m_Origin = nullptr;
    OXParameterLocal* m_Direction = nullptr;
};

RayScene& Scene()
{
    static RayScene scene;
    return scene;
}

void BM_RayIntersection(benchmark::State& state)
{
    RayScene& scene = Scene();
    int ray = 0;
    int hits = 0;
    for (auto _ : state)
        hits += scene.Cast(ray++);
    state.counters["rays hitting"] = static_cast<double>(hits) / static_cast<double>(ray);
}

void BM_RayBoxFloor(benchmark::State& state)
{
    const RayScene& scene = Scene();
    int ray = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.Floor(ray++));
}

BENCHMARK(BM_RayIntersection)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_RayBoxFloor)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\"Ray Intersection\" over %d 3D objects, ns per ray: ", ObjectCount);
    BenchRatio::PrintRatio("BM_RayIntersection", "BM_RayBoxFloor", "a loop of NuIntersect::RayBox", RayTarget);
    benchmark::Shutdown();
    return 0;
}
