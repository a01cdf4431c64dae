// One frame of a 1,000-object scene over the null rasterizer, each object a
// cube, seen from above by a still camera, with "Sky Around" on: the block's run (its record, the vertex
// colours, the box moved onto the camera) and the drawing of the box with
// its two render callbacks (the widened projection set and restored).
// The floor is the same frame of the same scene without the box. After the
// run one line prints the time ratio (with the box / without) and its
// target.
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "EnvironmentPlugin.h"
#include "OXBehavior.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"

#include <vector>

namespace {

constexpr OXGUID SkyAroundGuid(0xED453298, 0x01AE789F);
constexpr int kSide = 32;
constexpr int kObjects = 1000;
constexpr float kSpacing = 4.0f;

void RegisterEnvironment()
{
    OXGetPluginManager()->RegisterStaticPlugin("EnvironmentBlocks", GetEnvironmentInfoCount, GetEnvironmentInfo,
                                               nullptr, RegisterEnvironmentDeclarations);
}

class SkyScene
{
public:
    explicit SkyScene(bool withSky) : m_Engine(RegisterEnvironment)
    {
        OXContext* context = m_Engine.Context();
        m_RenderContext = m_Engine.CreateRenderContext();
        OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        OXMesh* cube = MakeCube();
        for (int index = 0; index < kObjects; ++index) {
            auto* entity = ROX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY));
            entity->SetCurrentMesh(cube);
            const NuVector position((static_cast<float>(index % kSide) - kSide / 2) * kSpacing, 0.0f,
                                    (static_cast<float>(index / kSide) - kSide / 2) * kSpacing);
            entity->SetPosition(&position);
            m_RenderContext->AddObject(entity);
        }
        m_Camera = dynamic_cast<ROXCamera*>(context->CreateObject(ROXCamera::m_ClassID));
        // Looking down on the whole grid.
        m_Camera->SetPosition(0.0f, 80.0f, -110.0f);
        const NuVector centre(0.0f, 0.0f, 0.0f);
        m_Camera->LookAt(&centre);
        m_Camera->SetFarClip(400.0f);
        m_RenderContext->AttachViewpointToCamera(m_Camera);
        if (withSky)
            StartSky(*context);
    }

    // The block and its box, the box in the view, "On" given.
    void StartSky(OXContext& context)
    {
        auto* script = OXBehavior::Cast(context.CreateObject(OXCID_BEHAVIOR, "Sky Script"));
        m_Sky = OXBehavior::Cast(context.CreateObject(OXCID_BEHAVIOR));
        script->UseGraph();
        script->SetType(1);
        m_Camera->AddScript(script);
        m_Sky->InitFromGuid(SkyAroundGuid);
        script->AddSubBehavior(m_Sky);
        m_Sky->CallCallbackFunction(OXCB_LOAD);
        if (OXObject* box = context.GetObjectByName("SkyAround"))
            m_RenderContext->AddObject(ROX3dEntity::Cast(box));
        m_Sky->ActivateInput(0, 1);
    }

    void Frame()
    {
        if (m_Sky)
            m_Sky->ExecuteFunction();
        m_RenderContext->Render();
    }

    OXMesh* MakeCube()
    {
        auto* mesh = dynamic_cast<OXMesh*>(m_Engine.Context()->CreateObject(OXCID_MESH, "Cube"));
        mesh->SetVertexCount(8);
        for (int corner = 0; corner < 8; ++corner) {
            const NuVector position((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                                    (corner & 4) ? 1.0f : -1.0f);
            mesh->SetVertexPosition(corner, &position);
        }
        static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                         {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        mesh->SetFaceCount(12);
        for (int face = 0; face < 12; ++face)
            mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
        mesh->BuildNormals();
        return mesh;
    }

private:
    BenchRenderEngine m_Engine;
    ROXRenderContext* m_RenderContext = nullptr;
    ROXCamera* m_Camera = nullptr;
    OXBehavior* m_Sky = nullptr;
};

void RunFrames(benchmark::State& state, bool withSky)
{
    SkyScene scene(withSky);
    scene.Frame();
    for (auto _ : state)
        scene.Frame();
}

void BM_FrameWithSkyAround(benchmark::State& state) { RunFrames(state, true); }
void BM_FrameWithoutSky(benchmark::State& state) { RunFrames(state, false); }

// The fastest of five repetitions each, the least disturbed by a shared machine.
BENCHMARK(BM_FrameWithSkyAround)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_FrameWithoutSky)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_FrameWithSkyAround/repeats:5", "BM_FrameWithoutSky/repeats:5",
                           "the same frame without the sky box",
                           1.05);
    benchmark::Shutdown();
    return 0;
}
