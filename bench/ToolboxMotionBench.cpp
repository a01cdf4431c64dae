// 1,000 entities each running "BF Scaleable Proximity", "BF Set Dynamic
// Position" and a camera's "BF FollowCamera" in one frame, beside a plain
// loop doing the same arithmetic on arrays (the floor): what the blocks add
// is the engine's parameter reads, pins and entity matrices.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "Blocks/FollowCamera.h"
#include "Blocks/ProximityBlocks.h"
#include "NuMatrix.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"
#include "ToolboxDeclarations.h"
#include "ToolboxPlugin.h"

namespace {

constexpr int EntityCount = 1000;
constexpr float FrameMilliseconds = 20.0f;
constexpr double TargetRatio = 20.0;
// Both sides time the same frames of the same motion: they start over,
// untimed, after this many. The movers close in on the target at the origin,
// and after some two thousand frames their coordinates and squared distances
// reach the denormal range, where the arithmetic runs at a fraction of its
// speed; the plain loop, some forty times faster, would otherwise spend most
// of its run there and the blocks little of theirs, in proportions that
// follow the number of iterations each run picks.
constexpr int MotionFrames = 1000;
constexpr OXGUID ProximityGuid(0x2A2A63CA, 0x00826175);
constexpr OXGUID DynamicPositionGuid(0x0FD4755F, 0x7DE22DC8);
constexpr OXGUID FollowCameraGuid(0x595B4723, 0x576C6749);

class MotionScene
{
public:
    MotionScene()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "ToolboxMotionBench-empty";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("BF_Toolbox_RT", GetToolboxInfoCount, GetToolboxInfo, nullptr,
                                                   RegisterToolboxDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        new ROXRenderManager(m_Context);
        m_Target = Entity(OXCID_3DENTITY, "Target", NuVector(0, 0, 0));
        for (int index = 0; index < EntityCount; ++index) {
            const NuVector place(static_cast<float>(index % 40), 0.0f, static_cast<float>(index / 40));
            OX3dEntity* entity = Entity(OXCID_3DENTITY, "Mover", place);
            OXBehavior* script = Script(entity);
            OXBehavior* proximity = Block(script, ProximityGuid);
            Feed(proximity, 1, entity);
            Feed(proximity, 2, m_Target);
            OXBehavior* follow = Block(script, DynamicPositionGuid);
            Feed(follow, 0, m_Target);
            follow->ActivateInput(0, 1);
            OX3dEntity* camera = Entity(OXCID_CAMERA, "Camera", place + NuVector(0, 2, -5));
            OXBehavior* chase = Block(Script(camera), FollowCameraGuid);
            Feed(chase, 0, entity);
            chase->ActivateInput(0, 1);
            m_Blocks.insert(m_Blocks.end(), { proximity, follow, chase });
        }
        m_Context->GetBehaviorContext().DeltaTime = FrameMilliseconds;
    }
    ~MotionScene()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    void Frame()
    {
        for (OXBehavior* block : m_Blocks)
            block->ExecuteFunction();
    }

private:
    OX3dEntity* Entity(OX_CLASSID classId, const char* name, const NuVector& position)
    {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(classId, name));
        entity->SetPosition(&position);
        return entity;
    }
    OXBehavior* Script(OX3dEntity* owner)
    {
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        return script;
    }
    OXBehavior* Block(OXBehavior* script, OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        block->InitFromGuid(guid);
        script->AddSubBehavior(block);
        for (int input = 0; input < block->GetInputParameterCount(); ++input) {
            OXParameterIn* parameter = block->GetInputParameter(input);
            OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
            OXBehavior::SetInputParameterDefaultValue(parameter, source);
            parameter->SetDirectSource(source);
        }
        return block;
    }
    static void Feed(OXBehavior* block, int input, OXObject* object)
    {
        const OX_ID id = object->GetID();
        block->GetInputParameter(input)->GetDirectSource()->SetValue(&id, sizeof(id));
    }

    OXContext* m_Context = nullptr;
    OX3dEntity* m_Target = nullptr;
    std::vector<OXBehavior*> m_Blocks;
};

// The same arithmetic on plain arrays: the range test and its delay, the
// spring step, and the camera's smoothing with its look-at frame.
struct FloorScene
{
    std::vector<NuVector> Movers, Previous, Cameras, LookAts;
    std::vector<int> Delays, States;
    std::vector<NuMatrix> CameraFrames;
    NuVector Target;
    float Smoothed = FrameMilliseconds;

    FloorScene()
    {
        for (int index = 0; index < EntityCount; ++index) {
            const NuVector place(static_cast<float>(index % 40), 0.0f, static_cast<float>(index / 40));
            Movers.push_back(place);
            Previous.push_back(place);
            Cameras.push_back(place + NuVector(0, 2, -5));
            LookAts.push_back(place);
        }
        Delays.assign(EntityCount, 1);
        States.assign(EntityCount, 2);
        CameraFrames.resize(EntityCount);
    }

    void Frame()
    {
        SpringStep step;
        step.Force = NuVector(1, 1, 1);
        step.Seconds = FrameMilliseconds * 0.001f;
        Smoothed = SmoothedFrameTime(FrameMilliseconds, Smoothed);
        const float attenuation = std::clamp(Smoothed * 0.07f, 0.0f, 1.0f);
        for (int index = 0; index < EntityCount; ++index) {
            NuVector& mover = Movers[static_cast<size_t>(index)];
            if (--Delays[static_cast<size_t>(index)] <= 0) {
                const float distance = (Target - mover).SquareMagnitude();
                Delays[static_cast<size_t>(index)] = ProximityFrameDelay(distance, 0.0f, 100.0f, 1, 10);
                States[static_cast<size_t>(index)] = distance < 1.0f ? 1 : 0;
            }
            const NuVector next = SpringFollow(mover, Previous[static_cast<size_t>(index)], Target, step);
            Previous[static_cast<size_t>(index)] = mover;
            mover = next;
            NuVector& lookAt = LookAts[static_cast<size_t>(index)];
            NuVector& camera = Cameras[static_cast<size_t>(index)];
            lookAt += (mover - lookAt) * attenuation;
            camera += (mover - camera) * attenuation;
            const NuVector direction = Normalize(lookAt - camera);
            const NuVector right = Normalize(CrossProduct(NuVector(0, 1, 0), direction));
            const NuVector up = CrossProduct(direction, right);
            NuMatrix& frame = CameraFrames[static_cast<size_t>(index)];
            frame.SetIdentity();
            frame[0][0] = right.x, frame[0][1] = right.y, frame[0][2] = right.z;
            frame[1][0] = up.x, frame[1][1] = up.y, frame[1][2] = up.z;
            frame[2][0] = direction.x, frame[2][1] = direction.y, frame[2][2] = direction.z;
            frame[3][0] = camera.x, frame[3][1] = camera.y, frame[3][2] = camera.z;
        }
    }
};

void BM_ToolboxMotionBlocks(benchmark::State& state)
{
    auto scene = std::make_unique<MotionScene>();
    int frame = 0;
    for (auto _ : state) {
        if (frame == MotionFrames) {
            state.PauseTiming();
            scene.reset();
            scene = std::make_unique<MotionScene>();
            frame = 0;
            state.ResumeTiming();
        }
        scene->Frame();
        ++frame;
    }
}

void BM_PlainMotionLoop(benchmark::State& state)
{
    FloorScene scene;
    int frame = 0;
    for (auto _ : state) {
        if (frame == MotionFrames) {
            state.PauseTiming();
            scene = FloorScene();
            frame = 0;
            state.ResumeTiming();
        }
        scene.Frame();
        benchmark::DoNotOptimize(scene.CameraFrames.data());
        ++frame;
    }
}

// The fastest of three runs of each makes the ratio (BenchRatio.h): the
// blocks' frame touches 6 to 8 MB of objects, so its time follows what the
// other work on the machine does to the caches, while the plain loop's does not.
BENCHMARK(BM_ToolboxMotionBlocks)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_PlainMotionLoop)->Unit(benchmark::kMicrosecond)->Repetitions(3);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_ToolboxMotionBlocks/repeats:3", "BM_PlainMotionLoop/repeats:3",
                           "the plain loop doing the same arithmetic, 1000 entities a frame", TargetRatio);
    benchmark::Shutdown();
    return 0;
}
