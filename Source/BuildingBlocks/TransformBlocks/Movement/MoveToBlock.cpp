/*
 * Moves an entity to a destination, with a 2D curve turning the share of the loop done into the
 * share of the way covered. The time-based functions compute an absolute position from the start
 * saved on "In", while the frame-based one adds a translation per step. MoveToCallback lets
 * ReshapeTimedLoop choose the function and the matching type of the duration input. The functions
 * use the same locals for different values, so what one has stored means nothing to the other
 * kind. "In" has to come before the first "Loop In", since it fills those locals.
 */
#include "MoveToBlock.h"

#include "NuVector.h"
#include "OX2dCurve.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "TimedLoop.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

// Locals after the clock.
constexpr int ProgressionLocal = 1;
// The progression added per frame; only the frame-based function uses it and the local before it.
constexpr int StepLocal = 2;
// The start position in the world for the time-based functions, but the whole move in the
// referential's frame for the frame-based one.
constexpr int StartLocal = 3;
// Settings are numbered after the locals, so this index has to grow if a local is added before it.
constexpr int TimeBasedSetting = 4;

// Blocks saved before "Destination Referential" existed have every later
// input one place earlier.
struct MoveToInputs
{
    // The defaults describe the older layout; Of replaces them when input 1 is an entity, which in
    // that layout is the duration.
    int Point = 0;
    // Stands for no such input, and has to be tested before the index is used.
    int Referential = -1;
    int Duration = 1;
    int Curve = 2;
    int Hierarchy = 3;

    static MoveToInputs Of(const BlockAccess& block)
    {
        MoveToInputs inputs;
        if (block.InputType(1) == OXTYPE_3DENTITY)
            inputs = { 0, 1, 2, 3, 4 };
        return inputs;
    }
};

OX2dCurve* ProgressionCurve(BlockAccess& block, int input) { return block.Input<OX2dCurve*>(input, nullptr); }

// The destination in the world: the referential's point, or its origin
// for the point (0, 0, 0).
NuVector WorldDestination(BlockAccess& block, const MoveToInputs& inputs)
{
    const NuVector point = block.Input(inputs.Point, NuVector());
    OX3dEntity* referential = inputs.Referential >= 0 ? block.EntityInput(inputs.Referential) : nullptr;
    if (!referential)
        return point;
    NuVector destination;
    // The referential's origin is what the zero point maps to, so its position is read directly.
    // Any other point is taken from the referential's frame into the world.
    if (point == NuVector())
        referential->GetPosition(&destination, nullptr);
    else
        referential->Transform(&destination, &point, nullptr);
    return destination;
}

int MoveToOverTime(const OXBehaviorContext& context, bool wholeMilliseconds)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const MoveToInputs inputs = MoveToInputs::Of(block);
    OX2dCurve* curve = ProgressionCurve(block, inputs.Curve);
    if (!curve)
        return OXBR_PARAMETERERROR;
    // Worked out again on each step, so a referential that moves during the loop takes the
    // destination with it.
    const NuVector destination = WorldDestination(block, inputs);
    // Has to be read before AdvanceLoopClock, which switches the pin off; afterwards a start would
    // look like a step and the old start position would be used.
    const bool starting = block.Behavior().IsInputActive(LoopStartPin) != 0;
    const LoopClock clock = AdvanceLoopClock(block, wholeMilliseconds);
    NuVector start;
    if (starting) {
        target->GetPosition(&start, nullptr);
        block.SetLocal(StartLocal, start);
    } else {
        start = block.Local(StartLocal, NuVector());
    }
    // The input is an integer in the whole-millisecond shape and a float otherwise, so it is read
    // by the type that ReshapeTimedLoop gave it.
    const float duration = wholeMilliseconds ? static_cast<float>(block.Input(inputs.Duration, 1000))
                                             : block.Input(inputs.Duration, 1000.0f);
    const float x = clock.Progression(duration);
    const float y = curve->GetY(x);
    // From 10 to 30 with a curve value of 0.25, the position is 15. It depends on the saved start
    // and not on the current position, so steps do not accumulate rounding errors.
    const NuVector position = start + (destination - start) * y;
    target->SetPosition(&position, nullptr, KeepChildren(block, inputs.Hierarchy));
    // The comparison is strict: with a duration of 100 and frames of 50 ms, the step at 100
    // reaches progression 1 but still asks for another, and the one at 150 ends the loop.
    const bool done = clock.Elapsed > duration;
    EndLoopStep(block, done);
    if (!done) {
        StoreLoopClock(block, clock, wholeMilliseconds);
        block.SetOutput(0, x);
        block.SetOutput(1, y);
    }
    return BlockAccess::Done;
}

int MoveToTimeBased(const OXBehaviorContext& context) { return MoveToOverTime(context, false); }

int MoveToWholeMilliseconds(const OXBehaviorContext& context) { return MoveToOverTime(context, true); }

// Over a number of frames, in the referential's frame: "In" only prepares
// the move, each step moves by the curve's growth over one frame.
int MoveToFrameBased(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    const MoveToInputs inputs = MoveToInputs::Of(block);
    OX2dCurve* curve = ProgressionCurve(block, inputs.Curve);
    if (!curve)
        return OXBR_PARAMETERERROR;
    OX3dEntity* referential = inputs.Referential >= 0 ? block.EntityInput(inputs.Referential) : nullptr;
    const int keepChildren = KeepChildren(block, inputs.Hierarchy);
    OXBehavior& behavior = block.Behavior();
    if (behavior.IsInputActive(LoopStartPin)) {
        behavior.ActivateInput(LoopStartPin, 0);
        const int frames = block.Input(inputs.Duration, 0);
        NuVector start;
        target->GetPosition(&start, referential);
        // Point and start are both in the referential's frame, or in the world without one, so
        // their difference is the whole move there.
        const NuVector move = block.Input(inputs.Point, NuVector()) - start;
        // Without a frame to spread it over, the move is made at once. This also keeps the
        // division for the step below from dividing by 0.
        if (frames <= 0) {
            target->Translate(&move, referential, keepChildren);
            block.SetOutput(0, 1.0f);
            block.SetOutput(1, curve->GetY(1.0f));
            EndLoopStep(block, true);
            return BlockAccess::Done;
        }
        block.SetOutput(0, 0.0f);
        block.SetOutput(1, curve->GetY(0.0f));
        // This local counts the frames left here, whereas the time-based functions keep their
        // clock in it.
        block.SetLocal(0, frames);
        block.SetLocal(ProgressionLocal, 0.0f);
        block.SetLocal(StepLocal, 1.0f / static_cast<float>(frames));
        block.SetLocal(StartLocal, move);
        EndLoopStep(block, false);
        return BlockAccess::Done;
    }
    behavior.ActivateInput(LoopStepPin, 0);
    const float progression = block.Local(ProgressionLocal, 0.0f);
    const float next = progression + block.Local(StepLocal, 0.0f);
    const float value = curve->GetY(next);
    block.SetOutput(0, next);
    block.SetOutput(1, value);
    // Only the growth of the curve since the last step is applied. With a straight curve from 0 to
    // 1, a move of 8 over 4 frames gives 2 per step. The growths add up to the curve's value at
    // the end less its value at the start.
    const NuVector step = block.Local(StartLocal, NuVector()) * (value - curve->GetY(progression));
    target->Translate(&step, referential, keepChildren);
    const int framesLeft = block.Local(0, 0) - 1;
    block.SetLocal(0, framesLeft);
    block.SetLocal(ProgressionLocal, next);
    // The countdown ends the loop and not the progression, whose repeated additions may miss 1 by
    // rounding: ten steps of 0.1 need not sum to exactly 1.
    EndLoopStep(block, framesLeft <= 0);
    return BlockAccess::Done;
}

int MoveToCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    // The same test as in MoveToInputs::Of; the two must agree, or the wrong input would be
    // reshaped.
    const int duration = BlockAccess(context).InputType(1) == OXTYPE_3DENTITY ? 2 : 1;
    ReshapeTimedLoop(context, duration, TimeBasedSetting,
                     { MoveToTimeBased, MoveToWholeMilliseconds, MoveToFrameBased, OXTYPE_INT, "Number of Frame" });
    return 0;
}

} // namespace

OXERROR CreateMoveToPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Move To", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Loop Out");
        prototype.DeclareInParameter("Destination Point", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Destination Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Duration (ms)", OXTYPE_TIME, "0m 3s 0ms");
        prototype.DeclareInParameter("Progression Curve", OXTYPE_2DCURVE);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Progression", OXTYPE_PERCENTAGE, "0");
        prototype.DeclareOutParameter("Value", OXTYPE_FLOAT, "0");
        // These four take indices 0 to 3 in the order of the constants above, which puts the "Time
        // Based" setting at 4.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_VECTOR);
        prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
        // The time-based function is the starting choice and matches the declared time input; the
        // callback may replace it on load or when the settings are edited.
        SetTransformFunction(prototype, MoveToTimeBased, PrototypeNormal, TransformTargetableReshaping);
        prototype.SetBehaviorCallbackFct(MoveToCallback, 0xFFFFFFFF, nullptr);
    });
}
