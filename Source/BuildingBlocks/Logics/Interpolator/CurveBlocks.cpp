/*
 * Turns a float into another by way of a 2D curve, in three blocks whose run functions read their
 * parameters by index through BlockAccess. The two loops do one step per call: In restarts them,
 * Loop In continues them, and their progress between calls lives in one local parameter, a step
 * count or a start time. The third block maps X in a single call, and its callback reshapes the
 * inputs when the settings are edited. The index enums have to follow the order of the
 * declarations in the prototype functions.
 */
#include "CurveBlocks.h"

#include <cmath>
#include <cstdint>

#include "BlockAccess.h"
#include "LogicsArithmetic.h"
#include "LogicsPrototype.h"
#include "NuRect.h"
#include "OX2dCurve.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXTimeManager.h"

namespace {

// ---------------------------------------------------------------------------
// The two loops: from Min at the curve's 0 to Max at its 1.

enum CurveLoopInputs { SpanInput = 0, CurveInput = 1, MinimumInput = 2, MaximumInput = 3 };
enum CurveLoopOutputs { ValueOutput = 0, DeltaOutput = 1 };
// Holds the next step in the stepped loop, and the start time or Finished in the timed one.
constexpr int LoopLocal = 0;
// The start time of a run whose duration has passed.
constexpr int32_t Finished = -1;

// With Min 10, Max 20 and a curve height of 0.25, At gives (20 - 10) * 0.25 + 10 = 12.5. Nothing
// clamps the result, so a height above 1 goes past Max.
struct CurveRange
{
    OX2dCurve* Curve;
    float Minimum;
    float Maximum;

    // Without a curve the value stays at Min.
    float At(float position) const { return Curve ? (Maximum - Minimum) * Curve->GetY(position) + Minimum : Minimum; }
};

// Both loops call this on each step, so a new curve, Min or Max takes effect in the middle of a
// run.
CurveRange ReadRange(BlockAccess& block)
{
    return CurveRange{ block.HeldByInput<OX2dCurve>(CurveInput), block.Input<float>(MinimumInput, 0.0f),
                       block.Input<float>(MaximumInput, 1.0f) };
}

// "Delta" is the step from the value the output held.
void WriteValue(BlockAccess& block, float value)
{
    // Read before the store below; read after it, Delta would come out as 0.
    const float previous = block.Output<float>(ValueOutput, 0.0f);
    block.StoreOutput(ValueOutput, value);
    block.StoreOutput(DeltaOutput, value - previous);
}

// With 5 steps the positions are 0, 0.25, 0.5, 0.75 and 1: dividing by steps - 1 puts the last
// step on the curve's end. That step fires Out instead of Loop Out, so Out comes together with the
// final value.
int RunBezierInterpolator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int32_t steps = block.Input<int32_t>(SpanInput, 100);
    const CurveRange range = ReadRange(block);
    if (block.Take(InPin)) {
        block.StoreLocal(LoopLocal, int32_t(0));
        // WriteValue takes this as the previous value, so the first Delta holds no jump from the
        // end of an earlier run. With fewer than two steps, Delta is the whole way from the
        // curve's start to its end.
        block.StoreOutput(ValueOutput, range.At(0.0f));
    } else {
        block.Consume(LoopInPin);
    }
    const int32_t step = block.Local<int32_t>(LoopLocal, 0);
    // Fewer than two steps go straight to the end.
    const float position = steps < 2 ? 1.0f : static_cast<float>(step) / static_cast<float>(steps - 1);
    WriteValue(block, range.At(position));
    const int32_t next = WrappingAdd(step, 1);
    if (steps >= 2 && next < steps) {
        // Advanced only while the loop goes on. A Loop In after the end repeats the last step,
        // with a Delta of 0 if the inputs are unchanged.
        block.StoreLocal(LoopLocal, next);
        block.Fire(LoopOutPin);
    } else {
        block.Fire(OutPin);
    }
    return BlockAccess::Done;
}

// Read as an integer, or, when an author gave it another type, as a float
// truncated.
int32_t DurationOf(BlockAccess& block)
{
    // The type is checked first because the two reads take the same parameter as different types.
    // A float of 1500.7 gives 1500.
    OXParameterIn* span = block.Behavior().GetInputParameter(SpanInput);
    if (!span || span->GetGUID() == OXTYPE_INT)
        return block.Input<int32_t>(SpanInput, 3000);
    return TruncateToInteger(block.Input<float>(SpanInput, 3000.0f));
}

int32_t Now(const OXBehaviorContext& context)
{
    return context.TimeManager ? TruncateToInteger(context.TimeManager->GetTime()) : 0;
}

// With a duration of 3000 and a start at 1000, the call at 2500 has an elapsed time of 1500 and
// position 0.5. At 4000 the position is 1 but the run goes on, as elapsed has to exceed the
// duration. A call at 4016 writes the end value and stores Finished, and the call after that fires
// Out.
int RunTimeBezierInterpolator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int32_t duration = DurationOf(block);
    const CurveRange range = ReadRange(block);
    int32_t start;
    if (block.Take(InPin)) {
        start = Now(context);
        block.StoreLocal(LoopLocal, start);
        block.StoreOutput(ValueOutput, range.At(0.0f));
    } else {
        block.Consume(LoopInPin);
        start = block.Local<int32_t>(LoopLocal, 0);
    }
    // The closing call only sets the pins; Value and Delta keep what the step before it wrote. The
    // local stays at Finished until In starts a new run.
    if (start == Finished) {
        block.Fire(OutPin);
        block.Behavior().ActivateOutput(LoopOutPin, 0);
        return BlockAccess::Done;
    }
    // The step that passes the duration (any step of a duration of 0 or
    // less) reaches the curve's end and asks for one more, which ends.
    const int32_t elapsed = WrappingSubtract(Now(context), start);
    float position = 1.0f;
    if (duration <= 0 || duration < elapsed)
        block.StoreLocal(LoopLocal, Finished);
    else
        position = static_cast<float>(elapsed) / static_cast<float>(duration);
    WriteValue(block, range.At(position));
    block.Fire(LoopOutPin);
    // Clears the pin that was not fired, as the closing call does for Loop Out.
    block.Behavior().ActivateOutput(OutPin, 0);
    return BlockAccess::Done;
}

// The order of these calls gives the indices in CurveLoopInputs and CurveLoopOutputs, and the
// nameless local is LoopLocal.
void DeclareCurveLoop(OXBehaviorPrototype& prototype, const char* spanName, const char* spanDefault,
                      const char* curveName)
{
    DeclareLoopPins(prototype);
    prototype.DeclareInParameter(spanName, OXTYPE_INT, spanDefault);
    prototype.DeclareInParameter(curveName, OXTYPE_2DCURVE);
    prototype.DeclareInParameter("Min", OXTYPE_FLOAT, "0.0");
    prototype.DeclareInParameter("Max", OXTYPE_FLOAT, "1.0");
    prototype.DeclareOutParameter("Value", OXTYPE_FLOAT, "0.0");
    prototype.DeclareOutParameter("Delta", OXTYPE_FLOAT, "0.0");
    prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
    prototype.SetFlags(PrototypeObsolete);
}

// ---------------------------------------------------------------------------
// "Bezier Transform": X between the boundaries' left and right maps to the
// curve's 0 and 1, whose y of 0 and 1 map to the bottom and the top.

enum TransformInputs {
    XInput = 0,
    TransformCurveInput = 1,
    // Holds the whole rectangle, or only its left side when four floats are used; the three inputs
    // after it exist only in that second form.
    BoundariesInput = 2,
    MaxXInput = 3,
    MinYInput = 4,
    MaxYInput = 5
};
constexpr int FourFloatsSetting = 0;

int RunBezierTransform(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The pins are handled before the early return, so Out fires without a curve too, and Y then
    // keeps its old value.
    block.Consume(0);
    block.Fire(0);
    const float x = block.Input<float>(XInput, 0.0f);
    OX2dCurve* curve = block.HeldByInput<OX2dCurve>(TransformCurveInput);
    if (!curve)
        return BlockAccess::Done;
    NuRect boundaries(1.0f, 0.0f, 0.0f, 1.0f);
    if (block.Local<int32_t>(FourFloatsSetting, 0) != 0) {
        boundaries.left = block.Input<float>(BoundariesInput, boundaries.left);
        boundaries.right = block.Input<float>(MaxXInput, boundaries.right);
        boundaries.bottom = block.Input<float>(MinYInput, boundaries.bottom);
        boundaries.top = block.Input<float>(MaxYInput, boundaries.top);
    } else {
        boundaries = block.Input<NuRect>(BoundariesInput, boundaries);
    }
    // A range of X without width maps every X to the curve's start.
    const float width = boundaries.right - boundaries.left;
    // X 15 between 10 and 20 gives 0.5; a curve height of 0.5 there, with bottom 0 and top 100,
    // gives a Y of 50. An X beyond the boundaries reaches the curve as a position outside 0 to 1.
    const float position = width != 0.0f ? (x - boundaries.left) / width : 0.0f;
    block.StoreOutput(0, curve->GetY(position) * (boundaries.top - boundaries.bottom) + boundaries.bottom);
    return BlockAccess::Done;
}

// Compares the type the input has now with the setting, so an edit that leaves this setting alone
// changes nothing.
int BezierTransformCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* boundaries = behavior.GetInputParameter(BoundariesInput);
    if (!boundaries)
        return 0;
    const bool fourFloats = block.Local<int32_t>(FourFloatsSetting, 0) != 0;
    const OXGUID type = boundaries->GetGUID();
    if (type == OXTYPE_RECT && fourFloats) {
        // The rectangle's input is retyped in place to become the left side. The others are
        // created in the order of MaxXInput, MinYInput and MaxYInput, by which the run reads them.
        boundaries->SetGUID(OXTYPE_FLOAT, 1, "Min X");
        for (const char* name : { "Max X", "Min Y", "Max Y" })
            behavior.CreateInputParameter(name, OXTYPE_FLOAT);
    } else if (type == OXTYPE_FLOAT && !fourFloats) {
        boundaries->SetGUID(OXTYPE_RECT, 1, "Boundaries");
        // Goes from the highest index down, so that a removal does not shift the inputs still to
        // be removed.
        for (int index : { MaxYInput, MinYInput, MaxXInput })
            if (OXParameterIn* removed = behavior.RemoveInputParameter(index); removed && block.Context())
                block.Context()->DestroyObject(removed);
    }
    return 0;
}

} // namespace

OXERROR CreateBezierInterpolatorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Bezier Interpolator", [](OXBehaviorPrototype& prototype) {
        DeclareCurveLoop(prototype, "Number of steps", "100", "Progression Curve");
        prototype.SetFunction(RunBezierInterpolator);
    });
}

OXERROR CreateBezierTransformPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Bezier Transform", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("X", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Progression Curve", OXTYPE_2DCURVE);
        // One rectangle input matches the setting's default of FALSE; the callback makes the other
        // form.
        prototype.DeclareInParameter("Boundaries", OXTYPE_RECT, "(0,1),(1,0)");
        prototype.DeclareOutParameter("Y", OXTYPE_FLOAT);
        prototype.DeclareSetting("Use 4 Floats As Boundaries", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters);
        prototype.SetFunction(RunBezierTransform);
        prototype.SetBehaviorCallbackFct(BezierTransformCallback);
    });
}

OXERROR CreateTimeBezierInterpolatorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Time Bezier Interpolator", [](OXBehaviorPrototype& prototype) {
        DeclareCurveLoop(prototype, "Time (ms)", "3000", "Curve");
        prototype.SetFunction(RunTimeBezierInterpolator);
    });
}
