/*
 * Runs the Timer, Delayer and Chrono blocks, which carry their elapsed time from run to run in
 * output 0. The Timer adds one frame per run and relies on the graph to loop back into it, while
 * the other two ask to be active again next frame. Timer and Delayer runs start on a short route
 * that handles directly held parameters, and the first step it cannot do passes the values read so
 * far to a finishing function that resumes there. The steps must keep the same order on both
 * routes. On load, a callback picks the Timer's number type.
 */
#include "LoopTimers.h"

#include <cstdint>
#include <cstring>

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

// Where a run leaves the usual route, at the first read or write that is
// not of a value held in its parameter or that may run other code.
enum class TimerStage { Reset, Elapsed, Duration, StoreElapsed, StoreDelta };

// The run from that stage on, every read and write taken whole; elapsed
// and duration hold what the usual route read before it.
template <class Milliseconds, TimerStage From>
[[gnu::noinline]] int FinishTimerFrom(const OXBehaviorContext& context, Milliseconds elapsed, Milliseconds duration)
{
    // The pins were already taken in RunTimer, so this route does not touch them; only the outputs
    // are looked up again.
    BlockAccess block(context);
    OXParameterOut* outputs[2];
    block.FindOutputs(outputs);
    HeldOutput elapsedOutput(block, TimerElapsed, outputs[TimerElapsed]);
    if constexpr (From == TimerStage::Reset)
        elapsedOutput.Store(Milliseconds{ 0 });
    else if constexpr (From == TimerStage::Elapsed)
        elapsed = elapsedOutput.Read<Milliseconds>(0);
    const auto delta = static_cast<Milliseconds>(block.DeltaTime());
    // The enumerators stand in order of execution, so a From at or below a stage means that step
    // is still to do. StoreElapsed skips this block because its elapsed already includes the
    // frame, which would otherwise count twice.
    if constexpr (From <= TimerStage::Duration) {
        duration = block.Input<Milliseconds>(0, 0);
        elapsed += delta;
    }
    if constexpr (From <= TimerStage::StoreElapsed)
        elapsedOutput.Store(elapsed);
    block.StoreOutput(outputs[TimerDelta], TimerDelta, delta);
    // The comparison is strict: with a duration of 3000 and frames of 16, step 187 loops at 2992
    // and step 188 leaves through Out at 3008.
    block.Fire(elapsed < duration ? LoopOutPin : OutPin);
    return BlockAccess::Done;
}

// Behaviours saved with an Integer "Duration" count whole milliseconds.
// Values held in their parameters, the usual case, are read and written
// with no call; the first that is not finishes the run out of line.
template <class Milliseconds>
int RunTimer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXParameterOut* outputs[2];
    block.FindOutputs(outputs);
    OXParameterOut* const elapsedOutput = outputs[TimerElapsed];
    Milliseconds elapsed = 0;
    // In wins over Loop In and restarts the count. The zero is stored before the duration is read,
    // so an input fed from this output sees the reset.
    if (block.Take(InPin)) {
        if (!block.StoreOutputAlone(elapsedOutput, Milliseconds{ 0 })) [[unlikely]]
            return FinishTimerFrom<Milliseconds, TimerStage::Reset>(context, 0, 0);
    } else {
        block.Consume(LoopInPin);
        if (!ReadParameterAlone(elapsedOutput, elapsed)) [[unlikely]]
            return FinishTimerFrom<Milliseconds, TimerStage::Elapsed>(context, 0, 0);
    }
    Milliseconds duration = 0;
    if (!block.PeekHeldInputs(duration)) [[unlikely]]
        return FinishTimerFrom<Milliseconds, TimerStage::Duration>(context, elapsed, 0);
    // For whole milliseconds the cast drops the fraction of the frame: 16.7 counts as 16, both in
    // the sum and in the delta output.
    const auto delta = static_cast<Milliseconds>(block.DeltaTime());
    elapsed += delta;
    if (!block.StoreOutputAlone(elapsedOutput, elapsed)) [[unlikely]]
        return FinishTimerFrom<Milliseconds, TimerStage::StoreElapsed>(context, elapsed, duration);
    if (!block.StoreOutputAlone(outputs[TimerDelta], delta)) [[unlikely]]
        return FinishTimerFrom<Milliseconds, TimerStage::StoreDelta>(context, elapsed, duration);
    block.Fire(elapsed < duration ? LoopOutPin : OutPin);
    return BlockAccess::Done;
}

// Without the input or a parameter manager the answer is false, and TimerCallback then treats the
// duration as float.
bool HasIntegerDuration(const OXBehaviorContext& context)
{
    OXParameterIn* duration = context.Behavior->GetInputParameter(0);
    return duration && context.ParameterManager &&
           duration->GetType() == context.ParameterManager->ParameterGuidToType(OXTYPE_INT);
}

// Chooses the run function once, on load. An old behaviour whose duration is not an Integer is
// raised to the float version, so later loads take the first branch.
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
        // The version stays as it is, so the next load checks the type again and comes back to
        // whole milliseconds.
        behavior.SetFunction(RunTimer<int32_t>);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Delayer

// The Delayer's stages, as the Timer's.
enum class DelayerStage { Reset, Wait, Elapsed, Store };

// Resumes a Delayer run at the given stage. Only Store receives a finished sum; the earlier stages
// read the output and add the frame here.
template <DelayerStage From>
[[gnu::noinline]] int FinishDelayerFrom(const OXBehaviorContext& context, float wait, float elapsed)
{
    BlockAccess block(context);
    HeldOutput elapsedOutput(block, 0);
    if constexpr (From == DelayerStage::Reset)
        elapsedOutput.Store(0.0f);
    if constexpr (From <= DelayerStage::Wait)
        wait = block.Input<float>(0, 0.0f);
    if constexpr (From <= DelayerStage::Elapsed)
        elapsed = elapsedOutput.Read(0.0f) + block.DeltaTime();
    elapsedOutput.Store(elapsed);
    if (elapsed < wait)
        return BlockAccess::ActivateNextFrame;
    block.Fire(0);
    return BlockAccess::Done;
}

// In is taken only on the run that starts the wait; later runs come from ActivateNextFrame and go
// on from the stored sum. The wait is read again on each run, so a change takes effect while
// waiting.
int RunDelayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXParameterOut* const elapsedOutput = block.Behavior().GetOutputParameter(0);
    // Take comes first in the condition, so without In the reset is skipped and the sum survives.
    if (block.Take(0) && !block.StoreOutputAlone(elapsedOutput, 0.0f)) [[unlikely]]
        return FinishDelayerFrom<DelayerStage::Reset>(context, 0.0f, 0.0f);
    float wait = 0.0f;
    if (!block.PeekHeldInputs(wait)) [[unlikely]]
        return FinishDelayerFrom<DelayerStage::Wait>(context, 0.0f, 0.0f);
    float elapsed = 0.0f;
    if (!ReadParameterAlone(elapsedOutput, elapsed)) [[unlikely]]
        return FinishDelayerFrom<DelayerStage::Elapsed>(context, wait, 0.0f);
    elapsed += block.DeltaTime();
    if (!block.StoreOutputAlone(elapsedOutput, elapsed)) [[unlikely]]
        return FinishDelayerFrom<DelayerStage::Store>(context, wait, elapsed);
    // The starting frame counts too: with a wait of 3000 and frames of 20, run 149 stands at 2980
    // and run 150 reaches 3000 and fires.
    if (elapsed < wait)
        return BlockAccess::ActivateNextFrame;
    block.Fire(0);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Chrono: the raw frame interval, neither clamped nor scaled.

enum ChronoPins { ChronoOn = 0, ChronoOff = 1 };

// Adds the frame before testing Off, so the frame that stops the block is included. On and Off
// together fire both exits and leave one interval as the elapsed time.
int RunChrono(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(ChronoOn)) {
        block.Fire(ChronoOn);
        block.StoreOutput(0, 0.0f);
    }
    // Without a time manager the interval is 0, so the elapsed time stands still.
    const float interval = context.TimeManager ? context.TimeManager->GetRawDeltaTime() : 0.0f;
    block.StoreOutput(0, block.Output<float>(0, 0.0f) + interval);
    if (!block.Take(ChronoOff))
        return BlockAccess::ActivateNextFrame;
    block.Fire(ChronoOff);
    return BlockAccess::Done;
}

} // namespace

// Declares the outputs in the order of TimerOutputs, which index them. The float run set here
// stands until TimerCallback chooses on load.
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

// Needs no loop pins, because RunDelayer waits by staying active.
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

// The order of the pins must match ChronoPins, whose values index the inputs and the exits alike.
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
