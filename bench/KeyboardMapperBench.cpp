// One frame of 1,000 "Keyboard Mapper" blocks of 64 entries each, a quarter
// of whose keys are held, beside the floor: a plain loop over the same
// entries reading the key-state array and posting through the message
// manager. Both deliver the frame's messages afterwards. Printed when the
// program ends: the ratio of the blocks to the floor (above 1, ours is
// slower), with the target beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "../tests/Controllers/ScriptedInputManager.h"
#include "BenchRatio.h"
#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXMessageManager.h"
#include "OXPluginManager.h"

namespace {

constexpr int BlockCount = 1000;
constexpr int EntriesPerBlock = 64;
// Each block finds its manager by GUID and its table in its locals, and
// runs through the behaviour's function call; the messages' allocation and
// delivery, which both sides share, take most of the frame.
constexpr double TargetRatio = 1.2;
constexpr OXGUID KeyboardMapperGuid(0x053B2BDE, 0x2F8F1D74);

struct Entry
{
    int32_t Key;
    int32_t Message;
    char Name[32];
};
static_assert(sizeof(Entry) == 40);

class Mappers
{
public:
    Mappers()
    {
        OXStartUp();
        OXGetPluginManager()->RegisterStaticPlugin("Controllers", GetControllersInfoCount, GetControllersInfo,
                                                   nullptr, RegisterControllersDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Input = new ScriptedInputManager(m_Context);
        for (int key = 0; key < 256; key += 4)
            m_Input->KeyStates[key] = 1;
        m_Messages = m_Context->GetMessageManager();
        for (int block = 0; block < BlockCount; ++block)
            MakeMapper(block);
    }

    ~Mappers()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    Mappers(const Mappers&) = delete;
    Mappers& operator=(const Mappers&) = delete;

    void RunBlocks()
    {
        for (OXBehavior* mapper : m_Mappers)
            mapper->ExecuteFunction();
        m_Messages->PostProcess();
    }

    void RunFloor()
    {
        const unsigned char* states = m_Input->GetKeyboardState();
        for (size_t block = 0; block < m_Tables.size(); ++block)
            for (const Entry& entry : m_Tables[block])
                if (states[entry.Key])
                    m_Messages->SendMessageSingle(entry.Message, m_Owners[block], m_Owners[block]);
        m_Messages->PostProcess();
    }

    int QueuedAfterBlocks()
    {
        for (OXBehavior* mapper : m_Mappers)
            mapper->ExecuteFunction();
        const int queued = m_Messages->GetQueuedMessageCount();
        m_Messages->PostProcess();
        return queued;
    }

private:
    void MakeMapper(int index)
    {
        OXBeObject* owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT));
        OXBehavior* mapper = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        mapper->InitFromGuid(KeyboardMapperGuid);
        mapper->SetOwner(owner, 0);
        std::vector<Entry> table(EntriesPerBlock);
        for (int entry = 0; entry < EntriesPerBlock; ++entry) {
            table[entry].Key = (index + entry) % 256;
            std::snprintf(table[entry].Name, sizeof(table[entry].Name), "Message %d", entry);
            table[entry].Message = m_Messages->AddMessageType(table[entry].Name);
        }
        mapper->SetLocalParameterValue(0, table.data(), static_cast<int>(table.size() * sizeof(Entry)));
        mapper->SetLocalParameterValue(1, &EntriesPerBlock, static_cast<int>(sizeof(EntriesPerBlock)));
        m_Mappers.push_back(mapper);
        m_Owners.push_back(owner);
        m_Tables.push_back(table);
    }

    OXContext* m_Context = nullptr;
    ScriptedInputManager* m_Input = nullptr;
    OXMessageManager* m_Messages = nullptr;
    std::vector<OXBehavior*> m_Mappers;
    std::vector<OXBeObject*> m_Owners;
    std::vector<std::vector<Entry>> m_Tables;
};

Mappers& Shared()
{
    static Mappers mappers;
    return mappers;
}

void BM_KeyboardMappers(benchmark::State& state)
{
    Mappers& mappers = Shared();
    if (mappers.QueuedAfterBlocks() != BlockCount * EntriesPerBlock / 4) {
        state.SkipWithError("the mappers did not post a message for each held key");
        return;
    }
    for (auto _ : state)
        mappers.RunBlocks();
}

void BM_KeyStateLoopFloor(benchmark::State& state)
{
    Mappers& mappers = Shared();
    for (auto _ : state)
        mappers.RunFloor();
}

BENCHMARK(BM_KeyboardMappers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyStateLoopFloor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_KeyboardMappers", "BM_KeyStateLoopFloor", "plain key-state loop", TargetRatio);
    benchmark::Shutdown();
    return 0;
}
