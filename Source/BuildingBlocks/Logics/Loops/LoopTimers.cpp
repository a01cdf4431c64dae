#include "LoopTimers.h"

#include <cstdint>

#include "BlockAccess.h"
#include "LogicsOutputs.h"
#include "LogicsPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXTimeManager.h"

namespace {

// ---------------------------------------------------------------------------
// Timer: "Duration" in, "Elapsed Time" and "Delta Time" out.

enum TimerOutputs { TimerElapsed = 0, TimerDelta = 1 };

// Behaviours saved with an Integer "Duration" count whole milliseconds.
template <class Milliseconds>
int RunTimer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXParameterOut* outputs[2];
    block.FindOutputs(outputs);
    HeldOutput elapsedOutput(block, TimerElapsed, outputs[TimerElapsed]);
    Milliseconds elapsed = 0;
    if (block.Take(InPin)) {
        elapsedOutput.Store(Milliseconds{ 0 });
    } else {
        block.Consume(LoopInPin);
        elapsed = elapsedOutput.Read<Milliseconds>(0);
    }
    const Milliseconds duration = block.Input<Milliseconds>(0, 0);
    const auto delta = static_cast<Milliseconds>(block.DeltaTime());
    elapsed += delta;
    elapsedOutput.Store(elapsed);
    block.StoreOutput(outputs[TimerDelta], TimerDelta, delta);
    block.Fire(elapsed < duration ? LoopOutPin : OutPin);
    return BlockAccess::Done;
}

bool HasIntegerDuration(const OXBehaviorContext& context)
{
    OXParameterIn* duration = context.Behavior->GetInputParameter(0);
    return duration && context.ParameterManager &&
           duration->GetType() == context.ParameterManager->ParameterGuidToType(OXTYPE_INT);
}

int TimerCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage != OXCB_LOAD)
        return 0;
    if (behavior.GetVersion() >= TimerFloatVersion) {
        behavior.SetFunction(RunTimer<float>);
    } else if (!HasIntegerDuration(context)) {
        behavior.SetFunction(RunTimer<float>);
        behavior.SetVersion(TimerFloatVersion);
    } else {
        behavior.SetFunction(RunTimer<int32_t>);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Delayer

int RunDelayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    HeldOutput elapsedOutput(block, 0);
    if (block.Take(0))
        elapsedOutput.Store(0.0f);
    const float wait = block.Input<float>(0, 0.0f);
    const float elapsed = elapsedOutput.Read(0.0f) + block.DeltaTime();
    elapsedOutput.Store(elapsed);
    if (elapsed < wait)
        return BlockAccess::ActivateNextFrame;
    block.Fire(0);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Chrono: the raw frame interval, neither clamped nor scaled.

enum ChronoPins { ChronoOn = 0, ChronoOff = 1 };

int RunChrono(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(ChronoOn)) {
        block.Fire(ChronoOn);
        block.StoreOutput(0, 0.0f);
    }
    const float interval = context.TimeManager ? context.TimeManager->GetRawDeltaTime() : 0.0f;
    block.StoreOutput(0, block.Output<float>(0, 0.0f) + interval);
    if (!block.Take(ChronoOff))
        return BlockAccess::ActivateNextFrame;
    block.Fire(ChronoOff);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateTimerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Timer", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Duration", OXTYPE_TIME, "0m 3s 0ms");
        prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.DeclareOutParameter("Delta Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunTimer<float>);
        prototype.SetBehaviorCallbackFct(TimerCallback);
    });
}

OXERROR CreateDelayerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Delayer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Time to Wait", OXTYPE_TIME, "0m 3s 0ms");
        prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunDelayer);
    });
}

OXERROR CreateChronoPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Chrono", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunChrono);
    });
}
