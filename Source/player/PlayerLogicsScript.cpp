/*
 * Builds a behavior graph in code and hands it to an object as a script. It first checks that each
 * block's declaration exists, then creates the script and its blocks, wires them and attaches the
 * result last. Three parts start from the script's one input and run side by side: the counter
 * with the switches behind it, the timer and the ramp. A failure on the way returns null before
 * the object has gained a script.
 */
#include "PlayerLogicsScript.h"

#include <cstdint>

#include "GraphBuilder.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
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

// Holds the GUID of each block made below. A block added to the graph belongs here too, so that a
// missing declaration is found before anything is created.
constexpr OXGUID UsedBlocks[] = { CounterGuid, SequencerGuid, FifoGuid, RandomSwitchGuid,
                                  BinarySwitchGuid, NopGuid, TimerGuid, LinearProgressionGuid };

// The loops' pins.
constexpr int In = 0;
// These four numbers serve the counter, the timer and the progression. The sequencer, the queue
// and the switches are wired with plain indexes, as their pins are laid out differently.
constexpr int LoopIn = 1;
constexpr int Out = 0;
constexpr int LoopOut = 1;

} // namespace

OXBehavior* BuildLogicsScript(OXContext* context, OXBeObject* object)
{
    if (!context || !object)
        return nullptr;
    for (const OXGUID guid : UsedBlocks)
        if (!OXGetPrototypeFromGuid(guid))
            return nullptr;
    // Made apart and given to the object once whole.
    OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Logics Script"));
    if (!script)
        return nullptr;
    script->UseGraph();
    script->SetType(OX_BEHAVIORTYPE_SCRIPT);
    script->CreateInput("Start");
    compose::GraphBuilder builder(context, script);
    builder.Ordered(10);

    // The clock: one counter step a frame, for as long as anyone plays.
    OXBehavior* counter = builder.Block(CounterGuid, "Frame Clock");
    OXBehavior* sequencer = builder.Block(SequencerGuid, "Alternate");
    OXBehavior* queue = builder.Block(FifoGuid, "Queue");
    OXBehavior* random = builder.Block(RandomSwitchGuid, "Coin");
    OXBehavior* condition = builder.Block(BinarySwitchGuid, "Condition");
    OXBehavior* join = builder.Block(NopGuid, "Join");
    OXBehavior* timer = builder.Block(TimerGuid, "Long Timer");
    OXBehavior* progression = builder.Block(LinearProgressionGuid, "Ramp");
    // Asked before the block pointers are first used, since a block that could not be made must
    // not be wired.
    if (!builder.IsComplete())
        return nullptr;
    // The wiring below asks for outputs 1 and 2, so this one has to be added before the links are
    // made.
    sequencer->AddOutput("Out 2");

    builder.Read(counter, 0, builder.LocalValue("Frames", OXTYPE_INT, 1000000));
    builder.Link(script->GetInput(0), counter->GetInput(In));
    // The last argument is the link's delay of one frame. Without it the loop would come round
    // within the same frame instead of stepping once a frame. At 60 frames a second, 1000000 steps
    // last about 4.6 hours.
    builder.Link(counter->GetOutput(LoopOut), counter->GetInput(LoopIn), 1);

    // Each step alternates between the queue's two inputs and unstacks it.
    builder.Link(counter->GetOutput(LoopOut), sequencer->GetInput(1));
    builder.Link(sequencer->GetOutput(1), queue->GetInput(1));
    builder.Link(sequencer->GetOutput(2), queue->GetInput(2));
    builder.Link(counter->GetOutput(LoopOut), queue->GetInput(0));
    // The two queue outputs go to different switches, so both kinds of switch get work as the
    // sequencer alternates.
    builder.Link(queue->GetOutput(1), condition->GetInput(0));
    builder.Link(queue->GetOutput(2), random->GetInput(0));
    // Either way the stream reaches the join once.
    builder.Link(random->GetOutput(0), join->GetInput(0));
    builder.Link(random->GetOutput(1), join->GetInput(0));
    builder.Link(condition->GetOutput(0), join->GetInput(0));
    builder.Link(condition->GetOutput(1), join->GetInput(0));

    // An hour-long timer loops on every frame of a run.
    builder.Read(timer, 0, builder.LocalValue("Hour", OXTYPE_TIME, 3600000.0f));
    // The hour is 60 * 60 * 1000 = 3600000 milliseconds. The timer's Out pin is not linked, so
    // nothing starts it again once the hour is over.
    builder.Link(script->GetInput(0), timer->GetInput(In));
    builder.Link(timer->GetOutput(LoopOut), timer->GetInput(LoopIn), 1);

    // A ramp of three steps that starts again when it ends.
    const int timeBased = 0;
    progression->SetLocalParameterValue(0, &timeBased, sizeof(timeBased));
    // Tells the block that its setting was edited. This follows the write and precedes the link to
    // pin 0, so that the block has adapted to counting steps before it is given an integer.
    progression->CallCallbackFunction(OXCB_SETTINGSEDITED);
    builder.Read(progression, 0, builder.LocalValue("Ramp Steps", OXTYPE_INT, 3));
    builder.Link(script->GetInput(0), progression->GetInput(In));
    builder.Link(progression->GetOutput(LoopOut), progression->GetInput(LoopIn), 1);
    // The end of the ramp feeds its start one frame later, which keeps the restart out of the
    // frame that ended it.
    builder.Link(progression->GetOutput(Out), progression->GetInput(In), 1);

    // The second check covers the reads and links made since the first. The script is added only
    // if it passes, because the right-hand side is not evaluated otherwise.
    if (!builder.IsComplete() || object->AddScript(script) != OX_OK)
        return nullptr;
    return script;
}
