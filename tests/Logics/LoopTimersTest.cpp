// The timer, the delayer and the chronometer, on frames timed by the time
// manager over a clock the test moves.
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using namespace logicstest;

// Runs the time-based blocks frame by frame, giving Step the length of each frame in milliseconds,
// and checks the pins, the result and the elapsed time after it. Each of these blocks counts the
// frame in which it is started, so a first frame of 40 already shows 40. The state lives in the
// block from one frame to the next, so the rows of a table have to run in order.
class LoopTimersTest : public LogicsTest
{
};

TEST_F(LoopTimersTest, TimerLoopsUntilTheDurationHasPassed)
{
    OXBehavior* block = Block(TimerGuid);
    Feed(block, 0, 100.0f);
    const struct
    {
        // The time may pass the duration: with 100 to wait, 40 and 80 loop, and 120 fires "Out"
        // and is written as it is, not cut to 100.
        const char* Input;
        float Elapsed;
        const char* Fired;
    } frames[] = { { "In", 40.0f, "Loop Out" }, { "Loop In", 80.0f, "Loop Out" }, { "Loop In", 120.0f, "Out" } };
    for (const auto& frame : frames) {
        EXPECT_EQ(Step(block, { frame.Input }, 40.0).Fired, (Names{ frame.Fired })) << frame.Elapsed;
        EXPECT_FLOAT_EQ(Output<float>(block, 0), frame.Elapsed);
        EXPECT_FLOAT_EQ(Output<float>(block, 1), 40.0f);
    }
    // "In" starts again from 0.
    EXPECT_EQ(Step(block, { "In" }, 40.0).Fired, (Names{ "Loop Out" }));
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 40.0f);
}

TEST_F(LoopTimersTest, TimerFunctionIsChosenOnLoadByVersionAndDurationType)
{
    // An older behaviour with Integer times counts whole milliseconds.
    OXBehavior* older = Block(TimerGuid);
    // Version and types are set before the load callback, which chooses the function by both.
    older->SetVersion(0x00010004);
    for (int index = 0; index < 2; ++index)
        older->GetOutputParameter(index)->SetGUID(OXTYPE_INT);
    older->GetInputParameter(0)->SetGUID(OXTYPE_INT);
    older->CallCallbackFunction(OXCB_LOAD);
    Feed(older, 0, 100);
    EXPECT_EQ(Step(older, { "In" }, 40.7).Fired, (Names{ "Loop Out" }));
    EXPECT_EQ(Step(older, { "Loop In" }, 40.7).Fired, (Names{ "Loop Out" }));
    // The fraction is dropped in each frame, not from the sum: two frames of 40.7 give 40 + 40 =
    // 80, not 81.
    EXPECT_EQ(Output<int>(older, 0), 80);
    EXPECT_EQ(Output<int>(older, 1), 40);
    EXPECT_EQ(Step(older, { "Loop In" }, 40.7).Fired, (Names{ "Out" }));
    EXPECT_EQ(older->GetVersion(), 0x00010004u);

    // An older one with a "Time" duration is raised to the current version.
    OXBehavior* raised = Block(TimerGuid);
    // The outputs keep their own types here, so the callback raises the version and fractions of a
    // millisecond survive.
    raised->SetVersion(0x00010003);
    raised->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(raised->GetVersion(), 0x00010005u);
    Feed(raised, 0, 100.0f);
    Step(raised, { "In" }, 40.5);
    EXPECT_FLOAT_EQ(Output<float>(raised, 0), 40.5f);
}

TEST_F(LoopTimersTest, DelayerStaysActiveUntilItsTimeHasPassed)
{
    OXBehavior* block = Block(DelayerGuid);
    // With no delay fed, "Out" comes in the same frame and nothing is left waiting.
    const BlockRun immediate = Step(block, { "In" }, 40.0);
    EXPECT_EQ(immediate.Fired, (Names{ "Out" }));
    EXPECT_EQ(immediate.Result, 0);

    Feed(block, 0, 100.0f);
    const struct
    {
        Names Inputs;
        Names Fired;
        // 1 while the delay is running, 0 once it is over. The later frames have no input: the
        // block goes on by itself.
        int Result;
    } frames[] = { { { "In" }, {}, 1 }, { {}, {}, 1 }, { {}, { "Out" }, 0 } };
    for (const auto& frame : frames) {
        const BlockRun run = Step(block, frame.Inputs, 40.0);
        EXPECT_EQ(run.Fired, frame.Fired);
        EXPECT_EQ(run.Result, frame.Result);
    }
    EXPECT_FLOAT_EQ(Output<float>(block, 0), 120.0f);
}

TEST_F(LoopTimersTest, ChronoAddsTheRawFrameIntervalFromItsFirstFrame)
{
    // Neither the clamp nor the scale reaches the chronometer.
    time->SetMaximumDeltaTime(30.0f);
    // With these settings a frame of 40 is clamped to 30 and then halved to 15, while the block
    // has to show the full 40.
    time->SetTimeScale(0.5f);
    OXBehavior* block = Block(ChronoGuid);
    const struct
    {
        Names Inputs;
        Names Fired;
        float Elapsed;
        // The frame that brings "Off" is still counted, hence 120. "On" and "Off" together start
        // from 0, add that frame and stop, firing both exits.
        int Result;
    } frames[] = {
        { { "On" }, { "Exit On" }, 40.0f, 1 },
        { {}, {}, 80.0f, 1 },
        { { "Off" }, { "Exit Off" }, 120.0f, 0 },
        { { "On", "Off" }, { "Exit On", "Exit Off" }, 40.0f, 0 },
    };
    for (const auto& frame : frames) {
        const BlockRun run = Step(block, frame.Inputs, 40.0);
        EXPECT_EQ(run.Fired, frame.Fired) << frame.Elapsed;
        EXPECT_EQ(run.Result, frame.Result) << frame.Elapsed;
        EXPECT_FLOAT_EQ(Output<float>(block, 0), frame.Elapsed);
    }
    // Shows that clamp and scale were in force all along; without this the table would pass even
    // if they did nothing.
    EXPECT_FLOAT_EQ(time->GetDeltaTime(), 15.0f);
}

} // namespace
