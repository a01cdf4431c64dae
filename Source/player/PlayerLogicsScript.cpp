#include "PlayerLogicsScript.h"

#include <cstdint>

#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

namespace {

// The declaration GUIDs compositions store for the blocks used.
constexpr OXGUID CounterGuid(0x998F000F, 0xF000F899);
constexpr OXGUID SequencerGuid(0x42530844, 0x257B6053);
constexpr OXGUID FifoGuid(0x7242794C, 0x98C2B340);
constexpr OXGUID RandomSwitchGuid(0x79D72FDE, 0x2E9D0912);
constexpr OXGUID BinarySwitchGuid(0xEB506901, 0x984AFCCC);
constexpr OXGUID NopGuid(0x302561C4, 0x0D282980);
constexpr OXGUID TimerGuid(0xA2A5A63A, 0xE4E7E8E5);
constexpr OXGUID LinearProgressionGuid(0xFFF45680, 0xAA512A39);

constexpr OXGUID UsedBlocks[] = { CounterGuid, SequencerGuid, FifoGuid, RandomSwitchGuid,
                                  BinarySwitchGuid, NopGuid, TimerGuid, LinearProgressionGuid };

// The loops' pins.
constexpr int In = 0;
constexpr int LoopIn = 1;
constexpr int Out = 0;
constexpr int LoopOut = 1;

class ScriptBuilder
{
public:
    ScriptBuilder(OXContext* context, OXBehavior* script) : m_Context(context), m_Script(script) {}

    OXBehavior* Block(OXGUID guid, const char* name, int priority)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        if (!block)
            return nullptr;
        block->InitFromGuid(guid);
        block->SetName(name);
        block->SetPriority(priority);
        m_Script->AddSubBehavior(block);
        return block;
    }

    void Link(OXBehaviorIO* from, OXBehaviorIO* to, int16_t delay = 0)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
        if (!link || !from || !to)
            return;
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to);
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        m_Script->AddSubBehaviorLink(link);
    }

    // A local of the script, saved with it, as the input parameter's source.
    template <class T>
    void Feed(OXBehavior* block, int input, const char* name, OXGUID type, T value)
    {
        OXParameterLocal* local = m_Script->CreateLocalParameter(name, type);
        OXParameterIn* parameter = block->GetInputParameter(input);
        if (!local || !parameter)
            return;
        local->SetValue(&value, sizeof(T));
        parameter->SetDirectSource(local);
    }

private:
    OXContext* m_Context;
    OXBehavior* m_Script;
};

} // namespace

OXBehavior* BuildLogicsScript(OXContext* context, OXBeObject* object)
{
    if (!context || !object)
        return nullptr;
    for (const OXGUID guid : UsedBlocks)
        if (!OXGetPrototypeFromGuid(guid))
            return nullptr;
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Logics Script"));
    if (!script)
        return nullptr;
    script->UseGraph();
    script->SetType(1);
    script->CreateInput("Start");
    ScriptBuilder builder(context, script);

    // The clock: one counter step a frame, for as long as anyone plays.
    OXBehavior* counter = builder.Block(CounterGuid, "Frame Clock", 10);
    OXBehavior* sequencer = builder.Block(SequencerGuid, "Alternate", 8);
    OXBehavior* queue = builder.Block(FifoGuid, "Queue", 6);
    OXBehavior* random = builder.Block(RandomSwitchGuid, "Coin", 5);
    OXBehavior* condition = builder.Block(BinarySwitchGuid, "Condition", 4);
    OXBehavior* join = builder.Block(NopGuid, "Join", 3);
    OXBehavior* timer = builder.Block(TimerGuid, "Long Timer", 2);
    OXBehavior* progression = builder.Block(LinearProgressionGuid, "Ramp", 1);
    for (OXBehavior* block : { counter, sequencer, queue, random, condition, join, timer, progression })
        if (!block)
            return nullptr;
    sequencer->AddOutput("Out 2");

    builder.Feed(counter, 0, "Frames", OXTYPE_INT, 1000000);
    builder.Link(script->GetInput(0), counter->GetInput(In));
    builder.Link(counter->GetOutput(LoopOut), counter->GetInput(LoopIn), 1);

    // Each step alternates between the queue's two inputs and unstacks it.
    builder.Link(counter->GetOutput(LoopOut), sequencer->GetInput(1));
    builder.Link(sequencer->GetOutput(1), queue->GetInput(1));
    builder.Link(sequencer->GetOutput(2), queue->GetInput(2));
    builder.Link(counter->GetOutput(LoopOut), queue->GetInput(0));
    builder.Link(queue->GetOutput(1), condition->GetInput(0));
    builder.Link(queue->GetOutput(2), random->GetInput(0));
    // Either way the stream reaches the join once.
    builder.Link(random->GetOutput(0), join->GetInput(0));
    builder.Link(random->GetOutput(1), join->GetInput(0));
    builder.Link(condition->GetOutput(0), join->GetInput(0));
    builder.Link(condition->GetOutput(1), join->GetInput(0));

    // An hour-long timer loops on every frame of a run.
    builder.Feed(timer, 0, "Hour", OXTYPE_TIME, 3600000.0f);
    builder.Link(script->GetInput(0), timer->GetInput(In));
    builder.Link(timer->GetOutput(LoopOut), timer->GetInput(LoopIn), 1);

    // A ramp of three steps that starts again when it ends.
    const int timeBased = 0;
    progression->SetLocalParameterValue(0, &timeBased, sizeof(timeBased));
    progression->CallCallbackFunction(OXCB_SETTINGSEDITED);
    builder.Feed(progression, 0, "Ramp Steps", OXTYPE_INT, 3);
    builder.Link(script->GetInput(0), progression->GetInput(In));
    builder.Link(progression->GetOutput(LoopOut), progression->GetInput(LoopIn), 1);
    builder.Link(progression->GetOutput(Out), progression->GetInput(In), 1);

    if (object->AddScript(script) != OX_OK)
        return nullptr;
    return script;
}
