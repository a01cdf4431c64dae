// One behavioural frame of 1,000 objects, each running a script of 20 logic
// blocks: a counter that steps once a frame (its "Loop Out" comes back one
// frame later) fires a chain of 19 switches, memories, queues, loops and
// progressions linked without delay, the output each block takes leading
// to the next. Beside it the floor: a plain loop of indirect calls over the
// same 20,000 functions. Printed when the program ends: ns per block
// activation and the ratio of the frame to the floor (above 1, ours is
// slower), with the target beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "IndirectCallFloor.h"
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"

namespace {

constexpr int ObjectCount = 1000;
constexpr int BlocksPerScript = 20;
constexpr int BlockCount = ObjectCount * BlocksPerScript;
// The frame may take this many times the floor. The graph's own work (the
// links each script parses every frame, a link to reach each block) takes
// about half of it, as the engine's behaviour benchmark shows for blocks
// that do nothing; the blocks' reads and writes of their parameters, each
// a separate object in memory, take most of the rest.
constexpr double TargetRatio = 100.0;

constexpr OXGUID CounterGuid(0x998F000F, 0xF000F899);
// The chain after the counter, in order, each with the output that leads
// to the next block (-1: every output, for a random choice). Unconnected
// parameters make each choice the same every frame.
struct ChainBlock
{
    OXGUID Guid;
    int Leading;
    int Input = 0;
};
constexpr ChainBlock Chain[BlocksPerScript - 1] = {
    { OXGUID(0xEB506901, 0x984AFCCC), 0 },  // Binary Switch: "True"
    { OXGUID(0x302561C4, 0x0D282980), 0 },  // Nop
    { OXGUID(0x42530844, 0x257B6053), 1, 1 }, // Sequencer, on "In": "Out 1"
    { OXGUID(0x79D72FDE, 0x2E9D0912), -1 }, // Random Switch
    { OXGUID(0xFEFEFEFE, 0xFEFEFEFE), 1 },  // Bool Event: "No Change"
    { OXGUID(0xE5F22514, 0x12DFFFEE), 3 },  // Specific Bool Event: "STill False"
    { OXGUID(0xD02D67DD, 0x10211FDD), 0 },  // Binary Memory
    { OXGUID(0x63EB2B0C, 0x27E2767E), 0 },  // Parameter Selector
    { OXGUID(0x4C42AACE, 0x1DA45635), 0 },  // Switch On Parameter: "None"
    { OXGUID(0x010015A6, 0xEF597665), 1 },  // While: "Loop Out"
    { OXGUID(0x7242794C, 0x98C2B340), 0 },  // FIFO, unstacked: "Out Unstack"
    { OXGUID(0x7D037385, 0x12D62259), 0 },  // LIFO, unstacked: "Out Unstack"
    { OXGUID(0xA2A5A63A, 0xE4E7E8E5), 0 },  // Timer, no duration: "Out"
    { OXGUID(0x998F000F, 0xF000F899), 1 },  // Counter: "Loop Out"
    { OXGUID(0x15D472A5, 0x3BEA409F), 0 },  // Delayer, no wait: "Out"
    { OXGUID(0xFFF45680, 0xAA512A39), 0 },  // Linear Progression, no span: "Out"
    { OXGUID(0x9424FF80, 0x9751BC39), 0 },  // Noise Progression, no span: "Out"
    { OXGUID(0x7EBC16CE, 0x75BA1301), 1 },  // All But One: "Out 1"
    { OXGUID(0x302561C4, 0x0D282980), 0 },  // Nop
};

class Frame
{
public:
    Frame()
    {
        OXStartUp();
        OXGetPluginManager()->RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo, nullptr,
                                                   RegisterLogicsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Manager = m_Context->GetBehaviorManager();
        for (int object = 0; object < ObjectCount; ++object)
            MakeObject();
    }

    ~Frame()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The time manager would start the statistics afresh each frame.
    void Run()
    {
        m_Context->GetCurrentFrameStats() = OXStats();
        m_Manager->PreProcess();
        m_Manager->Execute(16.0f);
    }

    int BlocksRunLastFrame() { return m_Context->GetCurrentFrameStats().BuildingBlockExecuted; }

private:
    OXBehavior* MakeBlock(OXBehavior* script, OXGUID guid, int priority)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        block->InitFromGuid(guid);
        block->SetPriority(priority);
        script->AddSubBehavior(block);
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

    void MakeObject()
    {
        OXBeObject* object = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT));
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        script->UseGraph();
        script->SetType(1);
        // Decreasing priorities keep the graph's order the chain's order.
        OXBehavior* clock = MakeBlock(script, CounterGuid, BlocksPerScript);
        OXParameterLocal* frames = script->CreateLocalParameter("Frames", OXTYPE_INT);
        const int many = 1 << 30;
        frames->SetValue(&many, sizeof(many));
        clock->GetInputParameter(0)->SetDirectSource(frames);
        Link(script, clock->GetOutput(1), clock->GetInput(1), 1);
        OXBehavior* previous = clock;
        int leading = 1;
        for (int index = 0; index < BlocksPerScript - 1; ++index) {
            OXBehavior* block = MakeBlock(script, Chain[index].Guid, BlocksPerScript - 1 - index);
            for (int output = 0; output < previous->GetOutputCount(); ++output)
                if (leading < 0 || output == leading)
                    Link(script, previous->GetOutput(output), block->GetInput(Chain[index].Input), 0);
            previous = block;
            leading = Chain[index].Leading;
        }
        clock->ActivateInput(0, 1);
        clock->Activate(1);
        object->AddScript(script);
        script->Activate(1);
        m_Manager->AddObject(object);
    }

    OXContext* m_Context = nullptr;
    OXBehaviorManager* m_Manager = nullptr;
};

void BM_LogicsFrame(benchmark::State& state)
{
    Frame frame;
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

void BM_IndirectCallFloor(benchmark::State& state) { IndirectCallFloor::Run(state, BlockCount); }

BENCHMARK(BM_LogicsFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndirectCallFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = BenchRatio::Times();
    const auto frame = times.find("BM_LogicsFrame");
    const auto floor = times.find("BM_IndirectCallFloor");
    // Times are kept in the benchmarks' unit, microseconds.
    if (frame != times.end() && floor != times.end() && floor->second > 0) {
        std::printf("logic block activation: %.1f ns (floor %.2f ns per indirect call); ratio vs indirect-call "
                    "loop: %.3f%s\n",
                    frame->second * 1000.0 / BlockCount, floor->second * 1000.0 / BlockCount,
                    frame->second / floor->second, BenchRatio::TargetText(TargetRatio).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
