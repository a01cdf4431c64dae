// The context's frame (Process over 30 managers that each take five
// events) beside a plain std::vector walk of the same virtual calls with
// the clock reads their profiling needs (one reading after each call, added
// to the manager's time, on the counter the engine's stopwatch reads), and
// creating then destroying 100k objects through the context beside a
// std::unordered_map<uint32_t, std::unique_ptr<...>> insert and erase loop
// of the same count. The ratios are printed when the program ends
// ("ratio vs ...: X"; above 1, ours is slower).
#include <x86intrin.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatio.h"
#include "OXBaseManager.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "NuProcessor.h"
#include "OXObject.h"

namespace {

// The context's setup and the plain walk both build this many managers, so changing it keeps the
// two sides comparable.
constexpr int ManagerCount = 30;
constexpr int ObjectCount = 100000;
// CountingManager reports this mask but overrides just PreProcess and PostProcess, the same two
// calls the plain walk makes.
constexpr uint32_t FiveEvents = OXMANAGER_FUNC_PreProcess | OXMANAGER_FUNC_PostProcess | OXMANAGER_FUNC_OnOXPlay |
                                OXMANAGER_FUNC_OnOXPause | OXMANAGER_FUNC_OnPreRender;

// Serves both sides of the comparison: given a context it registers itself there, given null it is
// a bare object that the vector walk calls directly.
class CountingManager : public OXBaseManager
{
public:
    CountingManager(OXContext* context, OXGUID guid, int priority)
        : OXBaseManager(context, guid, "Counting"), m_Priority(priority)
    {
        if (context)
            context->RegisterNewManager(this);
    }
    OXERROR PreProcess() override
    {
        ++m_Calls;
        return OX_OK;
    }
    OXERROR PostProcess() override
    {
        ++m_Calls;
        return OX_OK;
    }
    // Priorities come from index % 7, so the 30 managers share seven values: 0 and 1 go to five
    // managers, 2 to 6 to four.
    int GetFunctionPriority(OXMANAGER_FUNCTIONS) override { return m_Priority; }
    uint32_t GetValidFunctionsMask() override { return FiveEvents; }

    int m_Priority;
    int m_Calls = 0;
};

// One context, started and playing, for the whole run.
struct BenchContext
{
    // The engine is started before the context exists, and the managers and the current level are
    // in place before Play.
    BenchContext()
    {
        OXStartUp();
        OXCreateContext(&Context, nullptr, 0, 0);
        // The pointer from new is not kept: the constructor registers the manager with the
        // context. The GUIDs differ in their first part, 0xBE000 + index.
        for (int index = 0; index < ManagerCount; ++index)
            new CountingManager(Context, OXGUID(0xBE000 + index, 1), index % 7);
        Context->SetCurrentLevel(static_cast<OXLevel*>(Context->CreateObject(OXCID_LEVEL, "Level")));
        Context->Play();
    }
    // Reverse of the constructor: the context is closed while the engine is still running.
    ~BenchContext()
    {
        OXCloseContext(Context);
        OXShutdown();
    }
    OXContext* Context = nullptr;
};

// The static is built on the first call and lives until the program exits. Both context benchmarks
// call this before their timed loops, so start-up is not measured, and both work on a context that
// holds the 30 managers.
BenchContext& Shared()
{
    static BenchContext context;
    return context;
}

void BM_ContextProcess(benchmark::State& state)
{
    OXContext* context = Shared().Context;
    for (auto _ : state)
        benchmark::DoNotOptimize(context->Process());
    state.SetItemsProcessed(state.iterations());
}

void BM_VectorOfManagersWalk(benchmark::State& state)
{
    std::vector<std::unique_ptr<CountingManager>> managers;
    for (int index = 0; index < ManagerCount; ++index)
        managers.push_back(std::make_unique<CountingManager>(nullptr, OXGUID(0xBE000 + index, 1), index % 7));
    std::vector<OXBaseManager*> walk;
    for (auto& manager : managers)
        walk.push_back(manager.get());
    const bool counter = NuHasInvariantTimeStampCounter();
    // Without the invariant counter the clock's count is taken as nanoseconds, and 1.0e-6 turns it
    // into milliseconds: 2,500,000 ticks give 2.5.
    const float millisecondsPerTick = counter ? NuGetProcessorTickFactor() : 1.0e-6f;
    const auto now = [counter]() -> uint64_t {
        return counter ? __rdtsc() : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    };
    const auto walkTimed = [&](auto event) {
        // One reading ends a call and begins the next, so a walk over 30 managers takes 31
        // readings, not 60.
        uint64_t last = now();
        for (OXBaseManager* manager : walk) {
            event(manager);
            const uint64_t reading = now();
            // The signed cast keeps a reading that lies slightly before the last one a small
            // negative time; the unsigned difference alone would wrap to a huge one.
            manager->SetProcessingTime(manager->GetProcessingTime() +
                                       static_cast<float>(static_cast<int64_t>(reading - last)) * millisecondsPerTick);
            last = reading;
        }
    };
    for (auto _ : state) {
        walkTimed([](OXBaseManager* manager) { manager->PreProcess(); });
        walkTimed([](OXBaseManager* manager) { manager->PostProcess(); });
        // Makes the compiler treat the call counts and times as observed, so it cannot drop the
        // writes to them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ContextCreateDestroy(benchmark::State& state)
{
    OXContext* context = Shared().Context;
    std::vector<OX_ID> ids(ObjectCount);
    for (auto _ : state) {
        for (int index = 0; index < ObjectCount; ++index)
            ids[index] = context->CreateObject(OXCID_STATEOBJECT)->GetID();
        // The ids gathered above go back in a single call, whereas the map loop erases one key at
        // a time.
        context->DestroyObjects(ids.data(), ObjectCount);
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

struct PlainObject
{
    explicit PlainObject(uint32_t objectId) : id(objectId) {}
    virtual ~PlainObject() = default;
    uint32_t id;
    char* name = nullptr;
    uint32_t flags = 0;
};

void BM_UnorderedMapCreateDestroy(benchmark::State& state)
{
    std::unordered_map<uint32_t, std::unique_ptr<PlainObject>> objects;
    std::vector<uint32_t> ids(ObjectCount);
    // Runs on across iterations, so the map sees fresh keys. Even after a wrap they cannot clash,
    // as the map is empty again at the end of each iteration.
    uint32_t nextId = 1;
    for (auto _ : state) {
        for (int index = 0; index < ObjectCount; ++index) {
            const uint32_t id = nextId++;
            objects.emplace(id, std::make_unique<PlainObject>(id));
            ids[index] = id;
        }
        for (uint32_t id : ids)
            objects.erase(id);
        benchmark::DoNotOptimize(objects.size());
    }
    state.SetItemsProcessed(state.iterations() * ObjectCount);
}

BENCHMARK(BM_ContextProcess);
BENCHMARK(BM_VectorOfManagersWalk);
BENCHMARK(BM_ContextCreateDestroy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapCreateDestroy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Times are looked up by benchmark name, so these strings have to follow the registered
    // function names.
    BenchRatio::PrintRatio("BM_ContextProcess", "BM_VectorOfManagersWalk",
                           "a std::vector walk of the same calls and clock reads", 5);
    BenchRatio::PrintRatio("BM_ContextCreateDestroy", "BM_UnorderedMapCreateDestroy", "std::unordered_map<uint32_t, unique_ptr>");
    benchmark::Shutdown();
    return 0;
}
