// One behavioural frame of 1,000 objects, each running one script of 20
// building blocks, beside a plain loop of indirect calls over the same
// 20,000 block functions (the floor). Two shapes of script:
// - independent: 20 blocks that stay active on their own, no link;
// - chained: block i's output fires block i + 1 through a link of delay 0,
//   and the last block restarts the first through a link of delay 1.
// Printed when the program ends: ns per block activation (independent),
// ns per link (the chained frame's extra time over the independent one,
// per link) and the ratios of both frames to the floor (above 1, ours is
// slower), each with its target.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "IndirectCallFloor.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorManager.h"
#include "OXContext.h"
#include "OXGlobals.h"

namespace {

constexpr int ObjectCount = 1000;
constexpr int BlocksPerScript = 20;
constexpr int BlockCount = ObjectCount * BlocksPerScript;
// Links per chained script: 19 of delay 0 and the one that restarts it.
constexpr int LinksPerScript = BlocksPerScript;
constexpr int LinkCount = ObjectCount * LinksPerScript;

int StayActive(const OXBehaviorContext&) { return 1; }

int FireOutput(const OXBehaviorContext& context)
{
    context.Behavior->ActivateInput(0, 0);
    context.Behavior->ActivateOutput(0, 1);
    return 0;
}

// The engine is started once for both frames and shut down after them.
void StartEngineOnce()
{
    struct EngineRun
    {
        EngineRun() { OXStartUp(); }
        ~EngineRun() { OXShutdown(); }
    };
    static EngineRun run;
}

class Frame
{
public:
    explicit Frame(bool chained)
    {
        StartEngineOnce();
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Manager = m_Context->GetBehaviorManager();
        for (int object = 0; object < ObjectCount; ++object)
            MakeObject(chained);
    }

    ~Frame() { OXCloseContext(m_Context); }

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The time manager would start the statistics afresh each frame.
    void Run()
    {
        ResetStats();
        m_Manager->PreProcess();
        m_Manager->Execute(16.0f);
    }

    int BlocksRunLastFrame() { return m_Context->GetCurrentFrameStats().BuildingBlockExecuted; }
    void ResetStats() { m_Context->GetCurrentFrameStats() = OXStats(); }

private:
    OXBehavior* MakeBlock(bool chained)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        block->SetFunction(chained ? FireOutput : StayActive);
        block->CreateInput();
        block->CreateOutput();
        return block;
    }

    void Link(OXBehavior* script, OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        script->AddSubBehaviorLink(link);
    }

    void MakeObject(bool chained)
    {
        OXBeObject* object = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT));
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        script->UseGraph();
        script->SetType(1);
        std::vector<OXBehavior*> blocks;
        for (int index = 0; index < BlocksPerScript; ++index) {
            OXBehavior* block = MakeBlock(chained);
            // Decreasing priorities keep the graph's order the chain's order.
            block->SetPriority(BlocksPerScript - index);
            script->AddSubBehavior(block);
            blocks.push_back(block);
        }
        if (chained) {
            for (int index = 0; index + 1 < BlocksPerScript; ++index)
                Link(script, blocks[index]->GetOutput(0), blocks[index + 1]->GetInput(0), 0);
            Link(script, blocks.back()->GetOutput(0), blocks.front()->GetInput(0), 1);
            blocks.front()->ActivateInput(0, 1);
            blocks.front()->Activate(1);
        } else {
            for (OXBehavior* block : blocks)
                block->Activate(1);
        }
        object->AddScript(script);
        script->Activate(1);
        m_Manager->AddObject(object);
    }

    OXContext* m_Context = nullptr;
    OXBehaviorManager* m_Manager = nullptr;
};

// Both frames stay built for the whole run: each is made of memory as
// freshly allocated as a loaded composition's, not of what the other frame
// left behind when it was destroyed.
Frame& SharedFrame(bool chained)
{
    static Frame independent(false);
    static Frame linked(true);
    return chained ? linked : independent;
}

void RunFrames(benchmark::State& state, bool chained)
{
    Frame& frame = SharedFrame(chained);
    frame.Run();
    frame.Run();
    if (frame.BlocksRunLastFrame() != BlockCount) {
        state.SkipWithError("a frame did not run every block once");
        return;
    }
    for (auto _ : state)
        frame.Run();
    state.counters["blocks"] = BlockCount;
}

void BM_BehaviorFrameIndependent(benchmark::State& state) { RunFrames(state, false); }
void BM_BehaviorFrameChained(benchmark::State& state) { RunFrames(state, true); }

void BM_IndirectCallFloor(benchmark::State& state) { IndirectCallFloor::Run(state, BlockCount); }

BENCHMARK(BM_BehaviorFrameIndependent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BehaviorFrameChained)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndirectCallFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = BenchRatio::Times();
    const auto independent = times.find("BM_BehaviorFrameIndependent");
    const auto chained = times.find("BM_BehaviorFrameChained");
    const auto floor = times.find("BM_IndirectCallFloor");
    // Times are kept in the benchmarks' unit, microseconds.
    if (independent != times.end() && floor != times.end() && floor->second > 0) {
        std::printf("block activation: %.1f ns (floor %.2f ns per indirect call); ratio vs indirect-call loop: %.3f%s\n",
                    independent->second * 1000.0 / BlockCount, floor->second * 1000.0 / BlockCount,
                    independent->second / floor->second, BenchRatio::TargetText(5).c_str());
    }
    if (independent != times.end() && chained != times.end() && floor != times.end() && floor->second > 0) {
        std::printf("link: %.1f ns per link; chained frame ratio vs indirect-call loop: %.3f%s\n",
                    (chained->second - independent->second) * 1000.0 / LinkCount, chained->second / floor->second,
                    BenchRatio::TargetText(10).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
