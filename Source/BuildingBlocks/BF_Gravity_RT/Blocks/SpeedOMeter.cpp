/*
 * Measures how far the target has moved since the previous run and divides by the time between the
 * runs. Each run leaves its position in a local for the next one, so the result is an average over
 * that gap. When the relative speed is wanted, the callback has to have made its pins first, as a
 * run reads and writes them by index.
 */
#include "SpeedOMeter.h"

#include <algorithm>

#include "BlockAccess.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"

namespace {

enum InputParameters { MinimumSpeedParameter = 0, MaximumSpeedParameter };
enum OutputParameters { AbsoluteSpeedOutput = 0, RelativeSpeedOutput };
enum Locals { LastPositionLocal = 0, RelativeSpeedSetting, FrameDelaySetting };

// With limits 10 and 30 a speed of 15 gives 5 / 20 = 0.25, and speeds outside the limits are held
// at 0 or 1. Equal limits give 0 instead of a division by zero.
float RelativeSpeed(const BlockAccess& block, float speed)
{
    const float lowest = block.Input(MinimumSpeedParameter, 0.0f);
    const float highest = block.Input(MaximumSpeedParameter, 0.0f);
    const float range = highest - lowest;
    return range != 0.0f ? std::clamp((speed - lowest) / range, 0.0f, 1.0f) : 0.0f;
}

int RunSpeedOMeter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    float deltaTime = block.DeltaTime();
    const int frameDelay = block.Local(FrameDelaySetting, 1);
    // The delta time covers one frame, so a loop that runs every third frame at 20 ms has to count
    // 60 ms.
    if (frameDelay > 1)
        deltaTime *= static_cast<float>(frameDelay);
    // Keeps the division below from meeting a zero or negative time.
    if (deltaTime <= 0.0f)
        deltaTime = 1.0f;
    NuVector position;
    target->GetPosition(&position);
    // Times are in milliseconds, hence the factor 1000: 0.5 units in 20 ms are 25 units per
    // second.
    const float speed = Magnitude(position - block.Local(LastPositionLocal, NuVector())) * 1000.0f / deltaTime;
    block.SetOutput(AbsoluteSpeedOutput, speed);
    if (block.BoolLocal(RelativeSpeedSetting, false))
        block.SetOutput(RelativeSpeedOutput, RelativeSpeed(block, speed));
    block.SetLocal(LastPositionLocal, position);
    block.Switch(0, 0);
    return BlockAccess::Done;
}

int SpeedOMeterCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_SETTINGSEDITED || !context.Behavior)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    const bool relative = block.BoolLocal(RelativeSpeedSetting, false);
    // The number of inputs tells whether the pins exist already, so an edit that leaves this
    // setting alone changes nothing.
    if (relative && behavior.GetInputParameterCount() == 0) {
        behavior.CreateInputParameter("Minimum Speed", OXTYPE_FLOAT);
        behavior.CreateInputParameter("Maximum Speed", OXTYPE_FLOAT);
        behavior.CreateOutputParameter("Relative Speed", OXTYPE_FLOAT);
    } else if (!relative && behavior.GetInputParameterCount() > 0) {
        // Once the first pin is gone the second one moves to index 0, so the same index is removed
        // twice.
        block.DestroyInputParameter(0);
        block.DestroyInputParameter(0);
        block.DestroyOutputParameter(RelativeSpeedOutput);
    }
    return 0;
}

} // namespace

OXERROR CreateSpeedOMeterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF SpeedOMeter", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("Absolute Speed", OXTYPE_FLOAT, "0.0");
        prototype.DeclareLocalParameter("Last Position", OXTYPE_VECTOR);
        prototype.DeclareSetting("Calculate relative speed?", OXTYPE_BOOL, "0");
        prototype.DeclareSetting("Loop-Framedelay?", OXTYPE_INT, "1");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSpeedOMeter);
        prototype.SetBehaviorCallbackFct(SpeedOMeterCallback, AllCallbackMessages);
    });
}
