#pragma once
// What "Move To" and "Curve Follow" share: a loop of pins ("In" starts it,
// each "Loop Out" to "Loop In" step advances it, "Out" ends it) timed by
// the frame time or counted in steps, and the callback that keeps the
// block's function and its duration input in step with its "Time Based"
// setting.
#include <cstdint>

#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class BlockAccess;

// Pins of the loop blocks.
enum TimedLoopInputPin { LoopStartPin = 0, LoopStepPin = 1 };
enum TimedLoopOutputPin { LoopDonePin = 0, LoopNextPin = 1 };

// Blocks saved up to this version keep their duration in whole
// milliseconds until their setting is edited.
constexpr uint32_t WholeMillisecondsVersion = 0x00010004;
constexpr uint32_t TimedLoopVersion = 0x00010005;

// The three functions of a timed loop block and the stepped shape of its
// duration input.
struct TimedLoopShapes
{
    OXBehaviorFunction TimeBased = nullptr;
    OXBehaviorFunction WholeMilliseconds = nullptr;
    OXBehaviorFunction Stepped = nullptr;
    OXGUID SteppedType;
    const char* SteppedName = nullptr;
};

// On Load and SettingsEdited: the function and the type and name of the
// duration input that the setting and the saved version call for.
void ReshapeTimedLoop(const OXBehaviorContext& context, int durationInput, int timeBasedSetting,
                      const TimedLoopShapes& shapes);

// The time a loop has run, kept in its first local: a float of
// milliseconds, or whole milliseconds.
struct LoopClock
{
    float Elapsed = 0.0f;

    // The fraction done, at most 1; a duration of 0 is done at once.
    float Progression(float duration) const;
};

// Starts the clock on "In" or reads it back on a step, consuming the pin,
// and adds the frame's time (cut to whole milliseconds when asked).
LoopClock AdvanceLoopClock(BlockAccess& block, bool wholeMilliseconds);
void StoreLoopClock(BlockAccess& block, const LoopClock& clock, bool wholeMilliseconds);
// "Out" ends the loop; "Loop Out" asks for the next step.
void EndLoopStep(BlockAccess& block, bool done);
