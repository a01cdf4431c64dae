// One whole behavioural frame of 200 objects, each running a script of 10
// mixed logic blocks (2,000 blocks), beside the same logic written as plain
// C++ over the same 200 objects. The script: a counter steps once a frame
// (its "Loop Out" comes back one frame later) and fires a chain of two float
// interpolations, a test, a threshold, two "Nop", a binary switch, a
// sequencer and a third interpolation, linked without delay; the blocks
// read their values from the script's locals and from the outputs of the
// blocks before them. Printed when the program ends: ns per block and the
// ratio of the frame to the plain code (above 1, ours is slower), with the
// target beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchRatio.h"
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
#include "OXParameterOut.h"
#include "OXPluginManager.h"

namespace {

constexpr int ObjectCount = 200;
// Must equal the number of Block calls in MakeObject, since the check in BM_LogicsScriptFrame and
// the printed time per block both rest on it.
constexpr int BlocksPerScript = 10;
constexpr int BlockCount = ObjectCount * BlocksPerScript;
constexpr double TargetRatio = 50.0;

constexpr OXGUID CounterGuid(0x998F000F, 0xF000F899);
constexpr OXGUID InterpolatorFloatGuid(0x17171700, 0x17171700);
constexpr OXGUID TestGuid(0x17D66D26, 0x726B7DEC);
constexpr OXGUID ThresholdGuid(0x655E6AF4, 0x08C0596F);
constexpr OXGUID NopGuid(0x302561C4, 0x0D282980);
constexpr OXGUID BinarySwitchGuid(0xEB506901, 0x984AFCCC);
constexpr OXGUID SequencerGuid(0x42530844, 0x257B6053);
// Fed to the test's input 0; its plain counterpart is the > in RunPlainFrame, so the two have to
// change together.
constexpr int Greater = 5;

// What each object starts from; the plain code and the script share them.
struct Start
{
    float low;
    float high;
    float limit;
};

// Different remainders keep neighbouring objects from sharing one set of numbers, and the test
// goes both ways. Object 40 gets low 3, high 103 and limit 57, and its halfway blend of 53 is not
// above the limit; object 1 blends to 51.5, above its limit of 51.
Start StartOf(int object)
{
    const float base = static_cast<float>(object % 37);
    return { base, base + 100.0f + static_cast<float>(object % 5), 50.0f + static_cast<float>(object % 11) };
}

class Frame
{
public:
    Frame()
    {
        // The order matters: the blocks must be registered before MakeObject initialises them by
        // GUID, and m_Manager must be set before MakeObject adds objects to it.
        OXStartUp();
        OXGetPluginManager()->RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo, nullptr,
                                                   RegisterLogicsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Manager = m_Context->GetBehaviorManager();
        for (int object = 0; object < ObjectCount; ++object)
            MakeObject(object);
    }

    ~Frame()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // The destructor closes the context and shuts the engine down, so a copy would do both twice.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    void Run()
    {
        // Clearing the statistics first makes BlocksRunLastFrame count a single frame.
        m_Context->GetCurrentFrameStats() = OXStats();
        m_Manager->PreProcess();
        m_Manager->Execute(16.0f);
    }

    int BlocksRunLastFrame() { return m_Context->GetCurrentFrameStats().BuildingBlockExecuted; }

private:
    // Adds to the script in m_Script, which MakeObject must have set. Priorities fall from 100 to
    // 91 in the order of the calls, so those calls must stand in the chain's order.
    OXBehavior* Block(OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        block->InitFromGuid(guid);
        // Decreasing priorities keep the graph's order the chain's order.
        block->SetPriority(m_NextPriority--);
        m_Script->AddSubBehavior(block);
        return block;
    }

    void Link(OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        m_Script->AddSubBehaviorLink(link);
    }

    // Every output of one block to an input of the next.
    void LinkAll(OXBehavior* from, OXBehavior* to, int input = 0)
    {
        // Linking each output makes the next block run whichever way this one decides: a test that
        // comes out false still leads on to the interpolation after it, which keeps the block
        // count the same every frame.
        for (int output = 0; output < from->GetOutputCount(); ++output)
            Link(from->GetOutput(output), to->GetInput(input));
    }

    // The local takes its type from the input, but the bytes are those of T, unconverted. T must
    // therefore match the input: 300.0f for a float, as a plain 300 would store an int's bits.
    template <class T>
    void Feed(OXBehavior* block, int input, T value)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        OXParameterLocal* local = m_Script->CreateLocalParameter("Value", parameter->GetGUID());
        local->SetValue(&value, static_cast<int>(sizeof(T)));
        parameter->SetDirectSource(local);
    }

    // Leaves it to the parameter's type to read the text. The "50", "25" and "75" passed in
    // MakeObject match the factors 0.5, 0.25 and 0.75 in RunPlainFrame.
    void FeedText(OXBehavior* block, int input, const char* text)
    {
        OXParameterIn* parameter = block->GetInputParameter(input);
        OXParameterLocal* local = m_Script->CreateLocalParameter("Value", parameter->GetGUID());
        local->SetStringValue(text);
        parameter->SetDirectSource(local);
    }

    // Carries a value only; to make the target run takes a link as well. The source has to run
    // earlier in the frame for the target to read this frame's value.
    static void Wire(OXBehavior* to, int input, OXBehavior* from, int output)
    {
        to->GetInputParameter(input)->SetDirectSource(from->GetOutputParameter(output));
    }

    void MakeObject(int index)
    {
        const Start start = StartOf(index);
        OXBeObject* object = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT));
        m_Script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        m_Script->UseGraph();
        m_Script->SetType(1);
        // Restarted for each object, so that every script has the same priorities instead of a
        // count running down through all 2,000 blocks.
        m_NextPriority = 100;

        OXBehavior* clock = Block(CounterGuid);
        // An end so far off that a counter stepping once a frame does not reach it during a run.
        Feed(clock, 0, 1 << 30);
        OXBehavior* blend = Block(InterpolatorFloatGuid);
        Feed(blend, 0, start.low);
        Feed(blend, 1, start.high);
        FeedText(blend, 2, "50");
        OXBehavior* test = Block(TestGuid);
        Feed(test, 0, Greater);
        Wire(test, 1, blend, 0);
        Feed(test, 2, start.limit);
        OXBehavior* ease = Block(InterpolatorFloatGuid);
        Wire(ease, 0, blend, 0);
        Feed(ease, 1, 300.0f);
        FeedText(ease, 2, "25");
        OXBehavior* threshold = Block(ThresholdGuid);
        Wire(threshold, 0, ease, 0);
        Feed(threshold, 1, 60.0f);
        Feed(threshold, 2, 120.0f);
        OXBehavior* first = Block(NopGuid);
        OXBehavior* second = Block(NopGuid);
        OXBehavior* choice = Block(BinarySwitchGuid);
        OXBehavior* sequence = Block(SequencerGuid);
        OXBehavior* settle = Block(InterpolatorFloatGuid);
        Wire(settle, 0, threshold, 0);
        Wire(settle, 1, blend, 0);
        FeedText(settle, 2, "75");

        // The delay of 1 holds the counter to one step a frame; without it the loop would come
        // back within the same frame.
        Link(clock->GetOutput(1), clock->GetInput(1), 1);
        Link(clock->GetOutput(1), blend->GetInput(0));
        LinkAll(blend, test);
        LinkAll(test, ease);
        LinkAll(ease, threshold);
        LinkAll(threshold, first);
        LinkAll(first, second);
        LinkAll(second, choice);
        LinkAll(choice, sequence, 1);
        // Only output 1 leads on. If the sequencer fired another one, the last block would be left
        // out and the frame would count 1,800 blocks, which the benchmark's check reports.
        Link(sequence->GetOutput(1), settle->GetInput(0));

        // Input 0 starts the counter for the first frame; from the second on, the delayed link
        // drives it through input 1.
        clock->ActivateInput(0, 1);
        clock->Activate(1);
        object->AddScript(m_Script);
        m_Script->Activate(1);
        m_Manager->AddObject(object);
    }

    OXContext* m_Context = nullptr;
    OXBehaviorManager* m_Manager = nullptr;
    OXBehavior* m_Script = nullptr;
    int m_NextPriority = 100;
};

// The same logic as plain code: each object's values in one record.
struct PlainObject
{
    Start start;
    int count = 0;
    float blend = 0.0f;
    float ease = 0.0f;
    float clamped = 0.0f;
    float settle = 0.0f;
    int sequence = 0;
    int greaterFrames = 0;
    int belowFrames = 0;
};

// Kept out of line so that the work is not merged into the benchmark loop. The steps follow the
// chain, each using results from above it; the two "Nop" have no counterpart. Object 0 (low 0,
// high 100, limit 50) gets blend 50, not above the limit, then ease 112.5, clamped 112.5 and
// settle 65.625.
__attribute__((noinline)) void RunPlainFrame(std::vector<PlainObject>& objects)
{
    for (PlainObject& object : objects) {
        ++object.count;
        object.blend = object.start.low + (object.start.high - object.start.low) * 0.5f;
        object.greaterFrames += object.blend > object.start.limit ? 1 : 0;
        object.ease = object.blend + (300.0f - object.blend) * 0.25f;
        object.clamped = std::clamp(object.ease, 60.0f, 120.0f);
        object.belowFrames += object.ease < 60.0f ? 1 : 0;
        ++object.sequence;
        object.settle = object.clamped + (object.blend - object.clamped) * 0.75f;
    }
}

void BM_LogicsScriptFrame(benchmark::State& state)
{
    Frame frame;
    // The first frame runs on the activation made in MakeObject, the second on the loop link, so
    // checking the second shows that the script keeps itself going.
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

void BM_PlainLogicFrame(benchmark::State& state)
{
    std::vector<PlainObject> objects(ObjectCount);
    for (int index = 0; index < ObjectCount; ++index)
        objects[static_cast<size_t>(index)].start = StartOf(index);
    for (auto _ : state) {
        RunPlainFrame(objects);
        // Together these make the compiler treat the results as read, so it cannot drop the
        // stores.
        benchmark::DoNotOptimize(objects.data());
        benchmark::ClobberMemory();
    }
}

// main finds both benchmarks by name and reads their times as microseconds, so a new name or unit
// has to be carried over there.
BENCHMARK(BM_LogicsScriptFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLogicFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = BenchRatio::Times();
    const auto frame = times.find("BM_LogicsScriptFrame");
    const auto plain = times.find("BM_PlainLogicFrame");
    // Times are kept in the benchmarks' unit, microseconds.
    if (frame != times.end() && plain != times.end() && plain->second > 0) {
        // A frame of 300 microseconds gives 300 * 1000 / 2,000 = 150 ns per block. Nothing is
        // printed when a filter leaves out either benchmark.
        std::printf("mixed logic script frame: %.1f ns per block; ratio vs plain C++: %.3f%s\n",
                    frame->second * 1000.0 / BlockCount, frame->second / plain->second,
                    BenchRatio::TargetText(TargetRatio).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
