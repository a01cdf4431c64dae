// The curve-shaped blocks: the loop over a number of steps, the loop over a
// time, and "Bezier Transform" with its boundaries as a rectangle or as
// four floats.
#include <string>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "NuRect.h"
#include "OX2dCurve.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using logicstest::LogicsTest;
using logicstest::Names;

// Drives three curve blocks one step at a time and compares the pin that fires and the floats they
// put out with values worked out from the same curve. A test bends the curve in place, feeds the
// inputs, then hands a list of expected steps to a helper that activates "In" once and "Loop In"
// from then on. The blocks keep their progress between steps, so the order of calls matters, and a
// later list can carry on a loop begun by an earlier one. Input and output indices share one enum,
// which is why its numbers repeat.
enum CurveLoopParameters { Span = 0, CurveInput = 1, Minimum = 2, Maximum = 3, Value = 0, Delta = 1 };

class CurveBlocksTest : public LogicsTest
{
protected:
    // The curve the input's source holds, bent so that it is not y = x.
    OX2dCurve* Curve(OXBehavior* block, int input)
    {
        // The source holds a pointer to the curve, so the point is added to the very object the
        // block reads. Expected values come from GetY on that object and need no fixed numbers.
        OXParameterLocal* source = Source(block, input);
        OX2dCurve* curve = *static_cast<OX2dCurve**>(source->GetWriteDataPtr());
        curve->AddControlPoint(Nu2DVector(0.5f, 0.8f));
        curve->Update();
        return curve;
    }

    struct Expected
    {
        const char* Fired;
        float Value;
        float Delta;
    };

    // The frame time applies to every step, the first included. Passing "Loop In" as the first
    // input continues a running loop; the default "In" starts it afresh.
    void ExpectSteps(OXBehavior* block, const std::vector<Expected>& steps, double frameMilliseconds = 0.0,
                     Names first = { "In" })
    {
        Names inputs = first;
        for (size_t index = 0; index < steps.size(); ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(Step(block, inputs, frameMilliseconds).Fired, (Names{ steps[index].Fired }));
            EXPECT_FLOAT_EQ(Output<float>(block, Value), steps[index].Value);
            EXPECT_FLOAT_EQ(Output<float>(block, Delta), steps[index].Delta);
            inputs = { "Loop In" };
        }
    }
};

TEST_F(CurveBlocksTest, BezierInterpolatorStepsFromMinToMaxAlongItsCurve)
{
    OXBehavior* block = Block(logicstest::BezierInterpolatorGuid);
    ASSERT_NE(block, nullptr);
    OX2dCurve* curve = Curve(block, CurveInput);
    Feed(block, Span, int32_t(3));
    Feed(block, Minimum, 0.0f);
    Feed(block, Maximum, 10.0f);
    const float middle = 10.0f * curve->GetY(0.5f);
    const float end = 10.0f * curve->GetY(1.0f);
    const float start = 10.0f * curve->GetY(0.0f);
    // Three steps sample the curve at 0, 0.5 and 1. Delta is the change since the previous value,
    // hence 0 on the first step, and local 0 ends on 2, the index of the last step.
    ExpectSteps(block, { { "Loop Out", start, 0.0f }, { "Loop Out", middle, middle - start }, { "Out", end, end - middle } });
    EXPECT_EQ(Local<int32_t>(block, 0), 2);

    // Fewer than two steps go straight to the end.
    for (int32_t steps : { 1, 0, -4 }) {
        SCOPED_TRACE(steps);
        Feed(block, Span, steps);
        // The jump skips "Loop Out", yet Delta is still measured from the value at the curve's
        // start.
        ExpectSteps(block, { { "Out", end, end - start } });
    }
    // Without a curve the value is Min.
    block->GetInputParameter(CurveInput)->SetDirectSource(nullptr);
    Feed(block, Span, int32_t(3));
    Feed(block, Minimum, 4.0f);
    ExpectSteps(block, { { "Loop Out", 4.0f, 0.0f }, { "Loop Out", 4.0f, 0.0f } });
}

TEST_F(CurveBlocksTest, TimeBezierInterpolatorRunsForItsDurationAndStepsOncePast)
{
    OXBehavior* block = Block(logicstest::TimeBezierInterpolatorGuid);
    ASSERT_NE(block, nullptr);
    OX2dCurve* curve = Curve(block, CurveInput);
    Feed(block, Span, int32_t(1000));
    Feed(block, Minimum, 1.0f);
    Feed(block, Maximum, 3.0f);
    // Min + (Max - Min) * Y, with Min 1 and Max 3.
    const auto at = [curve](float position) { return 2.0f * curve->GetY(position) + 1.0f; };
    ExpectSteps(block, { { "Loop Out", at(0.0f), 0.0f } });
    // At 400 ms a frame the elapsed time is 400, 800, then 1200, which is held at position 1 and
    // still leaves by "Loop Out". The step after that fires "Out" and leaves value and Delta as
    // they were.
    ExpectSteps(block,
                { { "Loop Out", at(0.4f), at(0.4f) - at(0.0f) },
                  { "Loop Out", at(0.8f), at(0.8f) - at(0.4f) },
                  { "Loop Out", at(1.0f), at(1.0f) - at(0.8f) },
                  { "Out", at(1.0f), at(1.0f) - at(0.8f) } },
                400.0, { "Loop In" });
    EXPECT_EQ(Local<int32_t>(block, 0), -1);

    // A duration retyped to a float is truncated: 1500.7 runs for 1500 ms.
    block->GetInputParameter(Span)->SetDirectSource(nullptr);
    block->GetInputParameter(Span)->SetGUID(OXTYPE_FLOAT);
    Feed(block, Span, 1500.7f);
    Step(block, { "In" });
    // 750 ms gives position 0.5 and 1500 ms exactly 1, which does not yet count as past the end.
    // 2250 ms is past it, so "Out" comes one step later. Untruncated, 1500 of 1500.7 would fall
    // just short of position 1.
    ExpectSteps(block,
                { { "Loop Out", at(0.5f), at(0.5f) - at(0.0f) },
                  { "Loop Out", at(1.0f), at(1.0f) - at(0.5f) },
                  { "Loop Out", at(1.0f), 0.0f },
                  { "Out", at(1.0f), 0.0f } },
                750.0, { "Loop In" });
}

TEST_F(CurveBlocksTest, TimeBezierInterpolatorWithoutDurationOrCurveEndsAtOnce)
{
    OXBehavior* block = Block(logicstest::TimeBezierInterpolatorGuid);
    ASSERT_NE(block, nullptr);
    OX2dCurve* curve = Curve(block, CurveInput);
    Feed(block, Maximum, 2.0f);
    const float start = 2.0f * curve->GetY(0.0f);
    const float end = 2.0f * curve->GetY(1.0f);
    for (int32_t duration : { 0, -10 }) {
        SCOPED_TRACE(duration);
        Feed(block, Span, duration);
        // Even with no time to run, "In" leaves by "Loop Out", already at the end value; "Out"
        // needs one more step.
        ExpectSteps(block, { { "Loop Out", end, end - start }, { "Out", end, end - start } });
    }
    // Without a source the duration is 3000 ms; without a curve the value is Min.
    block->GetInputParameter(Span)->SetDirectSource(nullptr);
    block->GetInputParameter(CurveInput)->SetDirectSource(nullptr);
    Feed(block, Minimum, -1.0f);
    // The frame of "In" does not count towards the duration: the time is 0, then 2999, still
    // inside 3000. The next list adds 2 ms to reach 3001, which loops once more before "Out".
    ExpectSteps(block, { { "Loop Out", -1.0f, 0.0f }, { "Loop Out", -1.0f, 0.0f } }, 2999.0);
    ExpectSteps(block, { { "Loop Out", -1.0f, 0.0f }, { "Out", -1.0f, 0.0f } }, 2.0, { "Loop In" });
}

TEST_F(CurveBlocksTest, BezierTransformMapsXBetweenItsBoundaries)
{
    OXBehavior* block = Block(logicstest::BezierTransformGuid);
    ASSERT_NE(block, nullptr);
    // Without a curve "Y" stays, and "Out" fires.
    const float kept = 42.0f;
    // A value the block would not produce by itself shows that the output was left untouched.
    block->SetOutputParameterValue(0, &kept);
    Feed(block, 0, 0.5f);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<float>(block, 0), 42.0f);

    OX2dCurve* curve = Curve(block, 1);
    // The default boundaries (0,1),(1,0) give the curve itself.
    FeedText(block, 2, "(0,1),(1,0)");
    Step(block, { "In" });
    EXPECT_FLOAT_EQ(Output<float>(block, 0), curve->GetY(0.5f));
    // Left 0, top 100, right 10, bottom 0: X 2.5 lies a quarter of the way across, and Y is scaled
    // from 0 at the bottom to 100 at the top.
    Feed(block, 2, NuRect(0.0f, 100.0f, 10.0f, 0.0f));
    Feed(block, 0, 2.5f);
    Step(block, { "In" });
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 100.0f * curve->GetY(0.25f));
    // Unread boundaries are left 1, right 0: X runs backwards.
    block->GetInputParameter(2)->SetDirectSource(nullptr);
    Feed(block, 0, 0.25f);
    Step(block, { "In" });
    // (0.25 - 1) / (0 - 1) = 0.75. Y runs backwards too, from 1 down to 0, hence the subtraction.
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 1.0f - curve->GetY(0.75f));
    // A range of X without width maps to the curve's start.
    Feed(block, 2, NuRect(3.0f, 10.0f, 3.0f, 0.0f));
    Step(block, { "In" });
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 10.0f * curve->GetY(0.0f));

    // Four floats: left, right, bottom, top.
    SetLocal(block, 0, int32_t(1));
    // The callback rebuilds the inputs from local 0, so it has to follow the change of the local:
    // 1 gives four floats, 0 a rectangle.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "X", "Progression Curve", "Min X", "Max X", "Min Y", "Max Y" }));
    block->GetInputParameter(2)->SetDirectSource(nullptr);
    Feed(block, 2, 0.0f);
    Feed(block, 3, 1.0f);
    Feed(block, 4, -5.0f);
    Feed(block, 5, 5.0f);
    Feed(block, 0, 0.5f);
    Step(block, { "In" });
    // X 0.5 in 0 to 1 is position 0.5, and Y spans the 10 units up from -5.
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 10.0f * curve->GetY(0.5f) - 5.0f);

    // And back, twice: the three inputs it started with.
    for (int round = 0; round < 2; ++round) {
        // Each round starts with six inputs and returns to six; an input left behind by either
        // switch would show in the names or the count.
        SetLocal(block, 0, int32_t(0));
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        EXPECT_EQ(InputParameterNames(block), (Names{ "X", "Progression Curve", "Boundaries" }));
        EXPECT_EQ(block->GetInputParameter(2)->GetGUID(), OXTYPE_RECT);
        SetLocal(block, 0, int32_t(1));
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        EXPECT_EQ(block->GetInputParameterCount(), 6);
    }
}

} // namespace
