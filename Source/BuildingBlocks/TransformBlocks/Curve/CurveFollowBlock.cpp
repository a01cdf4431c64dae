/*
 * Moves an entity along a curve, either over a duration or in a number of steps. Progress from 0
 * to 1 goes through the progression curve, and the result is the fraction of the curve where the
 * entity is placed. The timed form keeps a loop clock between calls. The stepped form keeps its
 * remaining steps, progress and step size in locals 0 to 2, set on "In" and used on "Loop In". The
 * callback hands all three variants to ReshapeTimedLoop.
 */
#include "CurveFollowBlock.h"

#include "NuVector.h"
#include "OX2dCurve.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCurve.h"
#include "OXSceneParameterTypes.h"
#include "TimedLoop.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

enum CurveFollowInput { CurveInput = 0, DurationInput = 1, ProgressionCurveInput = 2, HierarchyInput = 3 };

constexpr int StepsLeftLocal = 0;
constexpr int ProgressionLocal = 1;
constexpr int StepLocal = 2;
// The setting is declared after three local parameters and numbered with them, hence 3; another
// local in front would shift it.
constexpr int TimeBasedSetting = 3;

OXCurve* CurveToCover(BlockAccess& block) { return OXCurve::Cast(block.ObjectInput(CurveInput)); }

OX2dCurve* ProgressionCurve(BlockAccess& block) { return block.Input<OX2dCurve*>(ProgressionCurveInput, nullptr); }

// Puts the entity at the curve's point for the fraction, in the curve's frame.
void PlaceOnCurve(BlockAccess& block, OX3dEntity& target, OXCurve& curve, float fraction)
{
    NuVector point;
    curve.GetLocalPos(fraction, &point);
    target.SetPosition(&point, &curve, KeepChildren(block, HierarchyInput));
}

int CurveFollowOverTime(const OXBehaviorContext& context, bool wholeMilliseconds)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXCurve* curve = CurveToCover(block);
    OX2dCurve* progression = ProgressionCurve(block);
    // Both curves are checked before the clock is advanced, so a refused call leaves the clock
    // alone.
    if (!curve || !progression)
        return OXBR_PARAMETERERROR;
    const LoopClock clock = AdvanceLoopClock(block, wholeMilliseconds);
    // The duration is read as an integer in the whole-millisecond variant and as a float
    // otherwise.
    const float duration =
        wholeMilliseconds ? static_cast<float>(block.Input(DurationInput, 1000)) : block.Input(DurationInput, 1000.0f);
    const float x = clock.Progression(duration);
    const float y = progression->GetY(x);
    block.SetOutput(0, x);
    block.SetOutput(1, y);
    PlaceOnCurve(block, *target, *curve, y);
    // The entity is already placed when the end is tested, so the last position is applied too.
    // The test is strict: at exactly 3000 of 3000 ms the loop goes on for one more step.
    const bool done = clock.Elapsed > duration;
    EndLoopStep(block, done);
    if (!done)
        StoreLoopClock(block, clock, wholeMilliseconds);
    return BlockAccess::Done;
}

int CurveFollowTimeBased(const OXBehaviorContext& context) { return CurveFollowOverTime(context, false); }

int CurveFollowWholeMilliseconds(const OXBehaviorContext& context) { return CurveFollowOverTime(context, true); }

// In as many positions as the velocity's whole part: the start on "In",
// the others one per step.
int CurveFollowStepBased(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXBehavior& behavior = block.Behavior();
    // "In" is tested first, so a call with both pins active restarts the run.
    if (behavior.IsInputActive(LoopStartPin)) {
        behavior.ActivateInput(LoopStartPin, 0);
        OXCurve* curve = CurveToCover(block);
        const float velocity = block.Input(DurationInput, 10.0f);
        if (!curve || velocity <= 0.0f)
            return OXBR_PARAMETERERROR;
        // The part after the point is dropped: 10.7 gives 10 positions, which are the start and 9
        // steps of 1/9. A velocity of 0.5 gives 0 positions and is handled like 1.
        const int positions = static_cast<int>(velocity);
        const int stepsLeft = positions - 1;
        // A single position goes straight to the end, which also keeps the division below from
        // dividing by zero. Here a missing progression curve counts as 1.
        if (positions == 1 || stepsLeft < 0) {
            OX2dCurve* progression = ProgressionCurve(block);
            const float y = progression ? progression->GetY(1.0f) : 1.0f;
            PlaceOnCurve(block, *target, *curve, y);
            block.SetOutput(0, 1.0f);
            block.SetOutput(1, y);
            EndLoopStep(block, true);
            return BlockAccess::Done;
        }
        block.SetLocal(StepsLeftLocal, stepsLeft);
        block.SetLocal(ProgressionLocal, 0.0f);
        block.SetLocal(StepLocal, 1.0f / static_cast<float>(stepsLeft));
        PlaceOnCurve(block, *target, *curve, 0.0f);
        EndLoopStep(block, false);
        return BlockAccess::Done;
    }
    if (!behavior.IsInputActive(LoopStepPin))
        return BlockAccess::Done;
    behavior.ActivateInput(LoopStepPin, 0);
    OXCurve* curve = CurveToCover(block);
    OX2dCurve* progression = ProgressionCurve(block);
    if (!curve || !progression)
        return OXBR_PARAMETERERROR;
    const float x = block.Local(ProgressionLocal, 0.0f) + block.Local(StepLocal, 0.0f);
    const float y = progression->GetY(x);
    block.SetOutput(0, x);
    block.SetOutput(1, y);
    PlaceOnCurve(block, *target, *curve, y);
    const int stepsLeft = block.Local(StepsLeftLocal, 0) - 1;
    block.SetLocal(StepsLeftLocal, stepsLeft);
    block.SetLocal(ProgressionLocal, x);
    // The whole-number count decides the end, so rounding in the summed progress cannot add or
    // drop a step.
    EndLoopStep(block, stepsLeft <= 0);
    return BlockAccess::Done;
}

int CurveFollowCallback(const OXBehaviorContext& context)
{
    // For the step-based variant the input at DurationInput is described as a float named
    // "Velocity", which is why CurveFollowStepBased reads its velocity there.
    ReshapeTimedLoop(
        context, DurationInput, TimeBasedSetting,
        { CurveFollowTimeBased, CurveFollowWholeMilliseconds, CurveFollowStepBased, OXTYPE_FLOAT, "Velocity" });
    return 0;
}

} // namespace

OXERROR CreateCurveFollowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Curve Follow", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutput("Loop Out");
        prototype.DeclareInParameter("Curve to cover", OXTYPE_CURVE);
        prototype.DeclareInParameter("Duration", OXTYPE_TIME, "0m 3s 0ms");
        prototype.DeclareInParameter("Progression Curve", OXTYPE_2DCURVE);
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Progression", OXTYPE_PERCENTAGE, "0");
        prototype.DeclareOutParameter("Value", OXTYPE_FLOAT, "0");
        // The types fit what the stepped form stores: an integer for the steps left, then two
        // floats for the progress and the step size.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
        SetTransformFunction(prototype, CurveFollowTimeBased, PrototypeNormal, TransformTargetableReshaping);
        prototype.SetBehaviorCallbackFct(CurveFollowCallback, 0xFFFFFFFF, nullptr);
    });
}
