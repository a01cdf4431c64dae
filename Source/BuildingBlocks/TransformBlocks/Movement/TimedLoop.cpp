/*
 * Keeps the clock, pins and shape of a loop that runs across many calls of a block function. A
 * step calls AdvanceLoopClock, uses the progression, then ends with EndLoopStep, storing the clock
 * if the loop goes on. The clock passes between calls through the block's first local, so reading
 * and storing must use the same wholeMilliseconds value.
 */
#include "TimedLoop.h"

#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "TransformAccess.h"

namespace {

constexpr int ClockLocal = 0;

} // namespace

void ReshapeTimedLoop(const OXBehaviorContext& context, int durationInput, int timeBasedSetting,
                      const TimedLoopShapes& shapes)
{
    if ((context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED) || !context.Behavior)
        return;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* duration = behavior.GetInputParameter(durationInput);
    if (!duration)
        return;
    OXBehaviorFunction function = shapes.Stepped;
    OXGUID type = shapes.SteppedType;
    const char* name = shapes.SteppedName;
    if (block.Local(timeBasedSetting, 1)) {
        const uint32_t version = behavior.GetVersion();
        // An old block whose duration is already of the time type counts as converted.
        if (version > WholeMillisecondsVersion || duration->GetGUID() == OXTYPE_TIME) {
            function = shapes.TimeBased;
            type = OXTYPE_TIME;
            name = "Duration";
            // The stepped shape replaces the type, so from then on only the raised version shows
            // that the block is time-based.
            if (version < TimedLoopVersion)
                behavior.SetVersion(TimedLoopVersion);
        } else {
            function = shapes.WholeMilliseconds;
            type = OXTYPE_INT;
            name = "Duration (ms)";
        }
    }
    // Type and function change together, because each function reads the duration by its own type.
    duration->SetGUID(type, 1, name);
    behavior.SetFunction(function);
}

float LoopClock::Progression(float duration) const
{
    // 0 / 0 on a frame of 0 ms would put NaN into the position.
    if (duration == 0.0f)
        return 1.0f;
    const float progression = Elapsed / duration;
    return progression > 1.0f ? 1.0f : progression;
}

LoopClock AdvanceLoopClock(BlockAccess& block, bool wholeMilliseconds)
{
    OXBehavior& behavior = block.Behavior();
    LoopClock clock;
    if (behavior.IsInputActive(LoopStartPin)) {
        behavior.ActivateInput(LoopStartPin, 0);
    } else {
        behavior.ActivateInput(LoopStepPin, 0);
        clock.Elapsed =
            wholeMilliseconds ? static_cast<float>(block.Local(ClockLocal, 0)) : block.Local(ClockLocal, 0.0f);
    }
    // The clock starts at 0 and gains this frame's time even on "In". Whole milliseconds drop the
    // fraction on each frame: three frames of 16.7 ms count as 48.
    if (wholeMilliseconds)
        clock.Elapsed = static_cast<float>(static_cast<int>(clock.Elapsed) + static_cast<int>(block.DeltaTime()));
    else
        clock.Elapsed += block.DeltaTime();
    return clock;
}

void StoreLoopClock(BlockAccess& block, const LoopClock& clock, bool wholeMilliseconds)
{
    if (wholeMilliseconds)
        block.SetLocal(ClockLocal, static_cast<int>(clock.Elapsed));
    else
        block.SetLocal(ClockLocal, clock.Elapsed);
}

void EndLoopStep(BlockAccess& block, bool done)
{
    block.Behavior().ActivateOutput(done ? LoopDonePin : LoopNextPin, 1);
}
