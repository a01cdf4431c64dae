#include "LoopTimers.h"

#include <cstdint>

#include "LogicsBlock.h"
#include "LogicsDeclaration.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXTimeManager.h"

namespace {

// ---------------------------------------------------------------------------
// Timer: "Duration" in, "Elapsed Time" and "Delta Time" out.

// Behaviours from this version on hold their times as "Time" floats.
constexpr uint32_t TimerFloatVersion = 0x00010005;

enum TimerOutputs { TimerElapsed = 0, TimerDelta = 1 };

// Behaviours saved with an Integer "Duration" count whole milliseconds.
template <class Milliseconds>
int RunTimer(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    Milliseconds elapsed = 0;
    if (block.Take(LogicsBlock::In)) {
        block.SetOutput(TimerElapsed, Milliseconds{ 0 });
    } else {
        block.Consume(LogicsBlock::LoopIn);
        elapsed = block.Output<Milliseconds>(TimerElapsed, 0);
    }
    const Milliseconds duration = block.Input<Milliseconds>(0, 0);
    const auto delta = static_cast<Milliseconds>(block.DeltaTime());
    elapsed += delta;
    block.SetOutput(TimerElapsed, elapsed);
    block.SetOutput(TimerDelta, delta);
    block.Fire(elapsed < duration ? LogicsBlock::LoopOut : LogicsBlock::Out);
    return LogicsBlock::Done;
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

OXERROR CreateTimerPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Timer", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Duration", OXTYPE_TIME, "0m 3s 0ms");
        prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.DeclareOutParameter("Delta Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunTimer<float>);
        prototype.SetBehaviorCallbackFct(TimerCallback);
    });
}

// ---------------------------------------------------------------------------
// Delayer

int RunDelayer(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    if (block.Take(0))
        block.SetOutput(0, 0.0f);
    const float wait = block.Input<float>(0, 0.0f);
    const float elapsed = block.Output<float>(0, 0.0f) + block.DeltaTime();
    block.SetOutput(0, elapsed);
    if (elapsed < wait)
        return LogicsBlock::RunAgain;
    block.Fire(0);
    return LogicsBlock::Done;
}

OXERROR CreateDelayerPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Delayer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Time to Wait", OXTYPE_TIME, "0m 3s 0ms");
        prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunDelayer);
    });
}

// ---------------------------------------------------------------------------
// Chrono: the raw frame interval, neither clamped nor scaled.

enum ChronoPins { ChronoOn = 0, ChronoOff = 1 };

int RunChrono(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    if (block.Take(ChronoOn)) {
        block.Fire(ChronoOn);
        block.SetOutput(0, 0.0f);
    }
    const float interval = context.TimeManager ? context.TimeManager->GetRawDeltaTime() : 0.0f;
    block.SetOutput(0, block.Output<float>(0, 0.0f) + interval);
    if (!block.Take(ChronoOff))
        return LogicsBlock::RunAgain;
    block.Fire(ChronoOff);
    return LogicsBlock::Done;
}

OXERROR CreateChronoPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Chrono", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Off");
        prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
        prototype.SetFunction(RunChrono);
    });
}

} // namespace

OXObjectDeclaration* DeclareTimer()
{
    return DeclareLogicsBlock({ .Name = "Timer",
                                .Description = "Loops, adding each frame's time, until \"Duration\" has passed.",
                                .Category = LogicsLoopsCategory,
                                .Guid = OXGUID(0xA2A5A63A, 0xE4E7E8E5),
                                .CreatePrototype = CreateTimerPrototype,
                                .Version = TimerFloatVersion });
}

OXObjectDeclaration* DeclareDelayer()
{
    return DeclareLogicsBlock({ .Name = "Delayer",
                                .Description = "Waits \"Time to Wait\" before activating \"Out\".",
                                .Category = LogicsLoopsCategory,
                                .Guid = OXGUID(0x15D472A5, 0x3BEA409F),
                                .CreatePrototype = CreateDelayerPrototype,
                                .Version = 0x00020000 });
}

OXObjectDeclaration* DeclareChrono()
{
    return DeclareLogicsBlock({ .Name = "Chrono",
                                .Description = "Measures the time between \"On\" and \"Off\".",
                                .Category = LogicsLoopsCategory,
                                .Guid = OXGUID(0x5E2F1788, 0x4F965A44),
                                .CreatePrototype = CreateChronoPrototype });
}
