// "Light Color Progression", a loop block: each run is one step that moves
// the light's colour from "Start Color" towards "End Color", over a time in
// milliseconds ("Time" or, for older behaviours, "Integer") or a number of
// steps, shaped by an optional 2D curve. The step that fires "Out" in the
// time modes applies "End Color" itself.
#include <algorithm>
#include <cmath>

#include "BlockAccess.h"
#include "LightBlocks.h"
#include "NuColor.h"
#include "OX2dCurve.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterLocal.h"
#include "OXLight.h"
#include "OXParameterIn.h"

namespace {

enum Pins { InInput = 0, LoopInInput = 1, OutOutput = 0, LoopOutOutput = 1 };
enum Parameters { DurationParameter = 0, CurveParameter, StartColorParameter, EndColorParameter };
enum Locals { ProgressLocal = 0, TimeBasedSetting };

// Behaviours up to this version may keep an integer duration.
constexpr uint32_t IntegerDurationVersion = 0x00010004;
constexpr uint32_t TimeDurationVersion = 0x00010005;

// The progress of this step: 0 after "In", else the stored one.
template <class T>
T TakeProgress(BlockAccess& block)
{
    if (block.Take(InInput)) {
        block.SetLocal(ProgressLocal, T());
        return T();
    }
    block.Consume(LoopInInput);
    return block.Local(ProgressLocal, T());
}

float Shaped(const BlockAccess& block, float y)
{
    y = std::clamp(y, 0.0f, 1.0f);
    if (auto* curve = block.HeldByInput<OX2dCurve>(CurveParameter))
        y = curve->GetY(y);
    return y;
}

// One step of the time modes over a duration in milliseconds; the progress
// grows by the frame's time as the mode counts it.
int TimeStep(BlockAccess& block, OXLight& light, float duration, float frameTime)
{
    float progress = TakeProgress<float>(block);
    const NuColor end = block.Input(EndColorParameter, NuColor());
    if (duration <= 0.0f) {
        light.SetColor(end);
        block.Fire(OutOutput);
        return BlockAccess::Done;
    }
    const NuColor start = block.Input(StartColorParameter, NuColor());
    const float y = Shaped(block, progress / duration);
    light.SetColor(NuColor(start.r + (end.r - start.r) * y, start.g + (end.g - start.g) * y,
                           start.b + (end.b - start.b) * y, start.a));
    progress += frameTime;
    if (progress >= duration) {
        light.SetColor(end);
        block.Fire(OutOutput);
        return BlockAccess::Done;
    }
    block.SetLocal(ProgressLocal, progress);
    block.Fire(LoopOutOutput);
    return BlockAccess::Done;
}

OXLight* TargetLight(const BlockAccess& block) { return OXLight::Cast(block.TargetObject()); }

int TimeFunction(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXLight* light = TargetLight(block);
    if (!light)
        return BlockAccess::ParameterError;
    return TimeStep(block, *light, block.Input(DurationParameter, 0.0f), block.DeltaTime());
}

int MillisecondFunction(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXLight* light = TargetLight(block);
    if (!light)
        return BlockAccess::ParameterError;
    const auto duration = static_cast<float>(block.Input(DurationParameter, 0));
    return TimeStep(block, *light, duration, std::trunc(block.DeltaTime()));
}

// "Start Color" scaled from black; "End Color" is not used in this mode.
int StepFunction(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXLight* light = TargetLight(block);
    if (!light)
        return BlockAccess::ParameterError;
    int step = TakeProgress<int>(block);
    const int steps = block.Input(DurationParameter, 0);
    const NuColor start = block.Input(StartColorParameter, NuColor());
    if (steps <= 0) {
        light->SetColor(start);
        block.Fire(OutOutput);
        return BlockAccess::Done;
    }
    const float y = Shaped(block, static_cast<float>(step) / static_cast<float>(steps));
    light->SetColor(NuColor(start.r * y, start.g * y, start.b * y, start.a));
    ++step;
    if (step < steps) {
        block.SetLocal(ProgressLocal, step);
        block.Fire(LoopOutOutput);
    } else {
        block.Fire(OutOutput);
    }
    return BlockAccess::Done;
}

// The mode's function, and the duration parameter typed and named for it.
int ProgressionCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    OXParameterIn* duration = behavior.GetInputParameter(DurationParameter);
    int timeBased = 0;
    ReadParameterValue(behavior.GetLocalParameter(TimeBasedSetting), &timeBased, static_cast<int>(sizeof(timeBased)));
    const auto retype = [duration](OXGUID type, const char* name) {
        if (duration)
            duration->SetGUID(type, 1, name);
    };
    if (!timeBased) {
        behavior.SetFunction(StepFunction);
        retype(OXTYPE_INT, "Steps");
        return 0;
    }
    const uint32_t version = behavior.GetVersion();
    if (version > IntegerDurationVersion || (duration && duration->GetGUID() == OXTYPE_TIME)) {
        behavior.SetFunction(TimeFunction);
        retype(OXTYPE_TIME, "Duration");
        if (version <= IntegerDurationVersion)
            behavior.SetVersion(TimeDurationVersion);
    } else {
        behavior.SetFunction(MillisecondFunction);
        retype(OXTYPE_INT, "Duration (ms)");
    }
    return 0;
}

} // namespace

OXERROR CreateLightColorProgressionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "Light Color Progression",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("In");
            prototype.DeclareInput("Loop In");
            prototype.DeclareOutput("Out");
            prototype.DeclareOutput("Loop Out");
            prototype.DeclareInParameter("Duration", OXTYPE_TIME, "0m 0s 100ms");
            prototype.DeclareInParameter("Progression Curve", OXTYPE_2DCURVE);
            prototype.DeclareInParameter("Start Color", OXTYPE_COLOR, "0,0,0,255");
            prototype.DeclareInParameter("End Color", OXTYPE_COLOR, "255,255,255,255");
            prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
            prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
            prototype.SetBehaviorFlags(TargetableBlock);
            prototype.SetFunction(TimeFunction);
            prototype.SetBehaviorCallbackFct(ProgressionCallback, AllCallbackMessages);
        },
        PrototypeObsolete);
}
