// The progressions in their three modes, the layouts their callback gives
// them, and the curve walk.
#include <string>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OX2dCurve.h"
#include "OXBuiltinParameterTypes.h"
#include "PerlinNoise.h"

namespace {

using namespace logicstest;

// Runs the progression blocks frame by frame, entering by "In" and going on by "Loop In", and
// compares the fired output and three float outputs with rows of expected values. The indices here
// are the output layout these blocks share; the counter is read apart from the rows because its
// type changes with the mode. Another test calls the load callback on blocks of several versions
// and parameter types to check the resulting names and types. The last one walks a curve with a
// block whose outputs have a different order, so it uses plain numbers.
enum Outputs { Counter = 0, Value = 1, Delta = 2, Progression = 3 };

// One row per executed step. Delta is the change in Value since the step before; in the first row
// it counts from the start value, such as A.
struct Expected
{
    const char* Fired;
    float Value;
    float Delta;
    float Progression;
};

class ProgressionsTest : public LogicsTest
{
protected:
    // A progression in step mode, as its settings edit leaves it.
    OXBehavior* StepBased(OXGUID guid, int steps)
    {
        OXBehavior* block = Block(guid);
        // Clearing the setting does not change the parameters by itself. The callback turns the
        // first input into an integer count, so the steps must be fed after it.
        SetLocal(block, 0, 0);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        Feed(block, 0, steps);
        return block;
    }

    // Passing "In" first starts the progression afresh, so a block can go through this more than
    // once. Step mode leaves the frame time at zero.
    void ExpectSteps(OXBehavior* block, const std::vector<Expected>& steps, double frameMilliseconds = 0.0)
    {
        Names inputs = { "In" };
        for (size_t index = 0; index < steps.size(); ++index) {
            const Expected& step = steps[index];
            // Compares the whole list of fired outputs, so a second output firing beside the
            // expected one fails too.
            EXPECT_EQ(Step(block, inputs, frameMilliseconds).Fired, (Names{ step.Fired })) << "step " << index;
            EXPECT_FLOAT_EQ(Output<float>(block, Value), step.Value) << "step " << index;
            EXPECT_FLOAT_EQ(Output<float>(block, Delta), step.Delta) << "step " << index;
            EXPECT_FLOAT_EQ(Output<float>(block, Progression), step.Progression) << "step " << index;
            inputs = { "Loop In" };
        }
    }

    // The parameter's data is itself a pointer to the curve, hence the double pointer. The curve
    // tests call this after their run without a curve, so the order matters.
    OX2dCurve* Curve(OXBehavior* block, int input)
    {
        OXParameterLocal* source = Source(block, input);
        return *static_cast<OX2dCurve**>(source->GetWriteDataPtr());
    }
};

TEST_F(ProgressionsTest, LinearProgressionByStepsEndsOnBWithProgressionBeyondOne)
{
    OXBehavior* block = StepBased(LinearProgressionGuid, 4);
    // "In" already counts as a step, so the first row is 1/4 and not 0. The fifth step gives 5/4 =
    // 1.25, while the value is held at 1 and the delta falls to 0.
    ExpectSteps(block, {
                           { "Loop Out", 0.25f, 0.25f, 0.25f },
                           { "Loop Out", 0.5f, 0.25f, 0.5f },
                           { "Loop Out", 0.75f, 0.25f, 0.75f },
                           { "Loop Out", 1.0f, 0.25f, 1.0f },
                           { "Out", 1.0f, 0.0f, 1.25f },
                       });
    EXPECT_EQ(Output<int>(block, Counter), 5);
}

TEST_F(ProgressionsTest, LinearProgressionOverTimeFromAToB)
{
    OXBehavior* block = Block(LinearProgressionGuid);
    Feed(block, 0, 100.0f);
    Feed(block, 1, 2.0f);
    Feed(block, 2, 4.0f);
    // 40 ms of 100 is 0.4, and 2 + 0.4 * (4 - 2) = 2.8. The third frame reaches 120 ms: the value
    // stops at 4, so its delta is 4 - 3.6 = 0.4, but the progression goes on to 1.2.
    ExpectSteps(block,
                {
                    { "Loop Out", 2.8f, 0.8f, 0.4f },
                    { "Loop Out", 3.6f, 0.8f, 0.8f },
                    { "Out", 4.0f, 0.4f, 1.2f },
                },
                40.0);
    // The elapsed time is not cut to the duration either.
    EXPECT_FLOAT_EQ(Output<float>(block, Counter), 120.0f);
}

TEST_F(ProgressionsTest, BezierProgressionFollowsItsCurveAndStopsItsProgressionAtOne)
{
    OXBehavior* block = Block(BezierProgressionGuid);
    const BlockRun withoutCurve = Step(block, { "In" }, 40.0);
    EXPECT_TRUE(withoutCurve.Fired.empty());
    EXPECT_EQ(withoutCurve.Result, 0);
    EXPECT_TRUE(block->IsInputActive(0));
    // The run without a curve left "In" active; it is cleared by hand so that the steps below
    // start with no input pending.
    block->ActivateInput(0, 0);

    OX2dCurve* curve = Curve(block, 3);
    Feed(block, 0, 100.0f);
    // The first delta is measured from the curve's height at 0, which need not be 0.
    const float start = curve->GetY(0.0f);
    const float first = curve->GetY(0.4f);
    const float second = curve->GetY(0.8f);
    // 120 ms of 100 would be 1.2, but this block stops at 1, both for the curve position and for
    // the progression it reports.
    const float last = curve->GetY(1.0f);
    ExpectSteps(block,
                {
                    { "Loop Out", first, first - start, 0.4f },
                    { "Loop Out", second, second - first, 0.8f },
                    { "Out", last, last - second, 1.0f },
                },
                40.0);
}

TEST_F(ProgressionsTest, NoiseProgressionSwingsAroundTheMiddleAndKeepsItsLastValue)
{
    OXBehavior* block = Block(NoiseProgressionGuid);
    Feed(block, 0, 100.0f);
    // The expected values come from the shared table, whose contents depend on the random state at
    // its first use, so they are computed here and not written as constants.
    const PerlinNoise& noise = PerlinNoise::Shared();
    // Noise of 0 maps to 0.5, the middle between A and B. The argument is the float 0.4f, not the
    // double 0.4, to match the block's single-precision progression.
    const float first = 0.5f + 0.5f * noise.Noise(0.4f, 2.0, 2.0, 4);
    const float second = 0.5f + 0.5f * noise.Noise(0.8f, 2.0, 2.0, 4);
    ExpectSteps(block,
                {
                    { "Loop Out", first, first, 0.4f },
                    { "Loop Out", second, second - first, 0.8f },
                    { "Out", second, 0.0f, 1.2f },
                },
                40.0);

    // Without harmonics the value stays in the middle of A and B.
    Feed(block, 1, 2.0f);
    Feed(block, 2, 6.0f);
    Feed(block, 5, 0);
    // The middle of 2 and 6 is 4. The first delta is 4 - 2, counted from A, and the second is 0
    // because the value no longer moves.
    ExpectSteps(block, { { "Loop Out", 4.0f, 2.0f, 0.4f }, { "Loop Out", 4.0f, 0.0f, 0.8f } }, 40.0);
}

TEST_F(ProgressionsTest, CallbackLaysOutTheCounterForTheMode)
{
    // The fields up to SpanType, without SpanName, set up the block as loaded; the names,
    // CounterType and VersionAfter are what the callback must leave.
    struct Case
    {
        OXGUID Block;
        uint32_t Version;
        int TimeBased;
        OXGUID SpanType;
        const char* SpanName;
        // Expected for both the first input and the first output: the callback makes their types
        // agree, whatever SpanType was.
        OXGUID CounterType;
        const char* CounterName;
        // Differs from Version in the Bezier row alone, where the block is raised to 0x00010005;
        // the linear and noise rows at 0x00010004 keep their version.
        uint32_t VersionAfter;
    } cases[] = {
        { LinearProgressionGuid, 0x00010005, 1, OXTYPE_TIME, "Duration", OXTYPE_TIME, "Elapsed Time", 0x00010005 },
        { LinearProgressionGuid, 0x00010004, 1, OXTYPE_INT, "Duration (ms)", OXTYPE_INT, "Elapsed Time", 0x00010004 },
        { BezierProgressionGuid, 0x00010004, 1, OXTYPE_TIME, "Duration", OXTYPE_TIME, "Elapsed Time", 0x00010005 },
        { LinearProgressionGuid, 0x00010005, 0, OXTYPE_TIME, "Number of Frame", OXTYPE_INT, "Current Frame",
          0x00010005 },
        { NoiseProgressionGuid, 0x00010004, 1, OXTYPE_INT, "Duration", OXTYPE_TIME, "Elapsed Time", 0x00010004 },
        { NoiseProgressionGuid, 0x00010005, 0, OXTYPE_TIME, "Number of Frame", OXTYPE_INT, "Current Frame",
          0x00010005 },
    };
    for (const Case& test : cases) {
        OXBehavior* block = Block(test.Block);
        SCOPED_TRACE(std::string(block->GetName()) + " as " + test.SpanName);
        // Version, input type and mode must be in place before the callback runs, since its result
        // depends on them.
        block->SetVersion(test.Version);
        block->GetInputParameter(0)->SetGUID(test.SpanType);
        SetLocal(block, 0, test.TimeBased);
        block->CallCallbackFunction(OXCB_LOAD);
        EXPECT_STREQ(block->GetInputParameter(0)->GetName(), test.SpanName);
        EXPECT_EQ(block->GetInputParameter(0)->GetType(), Type(test.CounterType));
        EXPECT_STREQ(block->GetOutputParameter(0)->GetName(), test.CounterName);
        EXPECT_EQ(block->GetOutputParameter(0)->GetType(), Type(test.CounterType));
        EXPECT_EQ(block->GetVersion(), test.VersionAfter);
    }
}

TEST_F(ProgressionsTest, OlderIntegerLayoutCountsWholeMilliseconds)
{
    OXBehavior* block = Block(LinearProgressionGuid);
    // Version and integer type together select this layout; with the newer version the callback
    // would turn the duration into a time value.
    block->SetVersion(0x00010004);
    block->GetInputParameter(0)->SetGUID(OXTYPE_INT);
    block->CallCallbackFunction(OXCB_LOAD);
    Feed(block, 0, 100);
    // Each 40.9 ms frame adds 40, so the counter goes 40, 80, 120. Adding first and cutting
    // afterwards would give 122 at the end.
    ExpectSteps(block,
                {
                    { "Loop Out", 0.4f, 0.4f, 0.4f },
                    { "Loop Out", 0.8f, 0.4f, 0.8f },
                    { "Out", 1.0f, 0.2f, 1.2f },
                },
                40.9);
    EXPECT_EQ(Output<int>(block, Counter), 120);
}

TEST_F(ProgressionsTest, IbcqWalksItsCurveByFixedIncrements)
{
    OXBehavior* block = Block(IbcqGuid);
    const BlockRun withoutCurve = Step(block, { "In" });
    EXPECT_TRUE(withoutCurve.Fired.empty());
    EXPECT_TRUE(block->IsInputActive(0));
    block->ActivateInput(0, 0);

    OX2dCurve* curve = Curve(block, 1);
    Feed(block, 0, 0.3f);
    float previous = curve->GetY(0.0f);
    Names inputs = { "In" };
    float position = 0.0f;
    for (int step = 0; step < 3; ++step) {
        // The position is summed in float, one increment at a time, giving about 0.3, 0.6 and 0.9;
        // three steps stay below 1, so each fires "Loop Out".
        position += 0.3f;
        EXPECT_EQ(Fired(block, inputs), (Names{ "Loop Out" })) << position;
        const float value = curve->GetY(position);
        EXPECT_FLOAT_EQ(Output<float>(block, 1), value);
        EXPECT_FLOAT_EQ(Output<float>(block, 0), value - previous);
        EXPECT_FLOAT_EQ(Output<float>(block, 2), position);
        previous = value;
        inputs = { "Loop In" };
    }
    // The fourth increment would reach about 1.2, past the end. The block then fires "Out" with
    // the value 1 and leaves the reported position at about 0.9.
    EXPECT_EQ(Fired(block, { "Loop In" }), (Names{ "Out" }));
    EXPECT_FLOAT_EQ(Output<float>(block, 1), 1.0f);
    EXPECT_FLOAT_EQ(Output<float>(block, 2), position);
}

} // namespace
