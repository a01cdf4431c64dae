// "Move To" through the block harness, driven as a graph drives it: "In"
// once, then "Loop In" for as long as "Loop Out" fires. The frame tables of
// the time-based, whole-millisecond and frame-based functions, the callback
// that picks the function and reshapes the duration input, older layouts.
#include <cmath>
#include <vector>

#include "OXBuiltinParameterTypes.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

enum MoveToInput { Destination = 0, Referential = 1, Duration = 2, Progression = 3 };
enum LoopPin { InPin = 0, LoopInPin = 1 };
enum LoopOutput { OutPin = 0, LoopOutPin = 1 };
constexpr int TimeBasedSetting = 4;

// What one call of a loop block did.
struct LoopCall
{
    NuVector Position;
    bool Out = false;
    bool LoopOut = false;
    float Progression = 0.0f;
    float Value = 0.0f;
    int Result = -1;
};

class MoveToBlockTest : public TransformBlocksTest
{
protected:
    NuVector Position(OX3dEntity* entity, OX3dEntity* referential = nullptr)
    {
        NuVector position;
        entity->GetPosition(&position, referential);
        return position;
    }

    // A curve that is not the identity, so that the values are seen at work.
    OXBehavior* MoveTo(const NuVector& destination)
    {
        OXBehavior* block = Block(MoveToGuid);
        FeedDefaults(block);
        Feed(block, Destination, destination);
        curve = ProgressionCurve(block, Progression);
        curve->AddControlPoint(Nu2DVector(0.5f, 0.8f));
        curve->Update();
        return block;
    }

    // Loads the block's settings as a composition would.
    void Reshape(OXBehavior* block, bool timeBased, uint32_t message = OXCB_SETTINGSEDITED)
    {
        SetLocal(block, TimeBasedSetting, timeBased ? 1 : 0);
        block->CallCallbackFunction(message);
    }

    std::vector<LoopCall> Drive(OXBehavior* block, int maximumCalls = 200)
    {
        std::vector<LoopCall> calls;
        for (int call = 0; call < maximumCalls; ++call) {
            const blockharness::BlockRun run = RunWith(block, { call == 0 ? InPin : LoopInPin });
            LoopCall result;
            result.Result = run.Result;
            result.Position = Position(owner);
            result.Out = run.Outputs[OutPin];
            result.LoopOut = run.Outputs[LoopOutPin];
            result.Progression = Output<float>(block, 0);
            result.Value = Output<float>(block, 1);
            calls.push_back(result);
            if (!result.LoopOut)
                break;
        }
        return calls;
    }

    OX2dCurve* curve = nullptr;
};

// 20 ms frames over 1000 ms: the call on "In" already moves by the curve's
// value at 0.02; "Out" comes on the call on which the elapsed time passes
// 1000 ms, after the final position is set.
TEST_F(MoveToBlockTest, TimeBasedMovesAlongTheCurveOverTheDuration)
{
    const NuVector start(1, 2, 3);
    const NuVector destination(11, -8, 3);
    owner->SetPosition(&start);
    OXBehavior* block = MoveTo(destination);
    Feed(block, Duration, 1000.0f);
    SetDeltaTime(20.0f);
    const std::vector<LoopCall> calls = Drive(block);
    ASSERT_EQ(calls.size(), 51u);
    for (size_t index = 0; index < calls.size(); ++index) {
        SCOPED_TRACE(index);
        const float x = std::fmin(0.02f * static_cast<float>(index + 1), 1.0f);
        ExpectNear(calls[index].Position, start + (destination - start) * curve->GetY(x), 1e-4f);
        EXPECT_EQ(calls[index].Result, OXBR_OK);
        EXPECT_EQ(calls[index].Out, index == 50);
        if (index < 50) {
            EXPECT_NEAR(calls[index].Progression, x, 1e-5f);
            EXPECT_NEAR(calls[index].Value, curve->GetY(x), 1e-5f);
        }
    }
    ExpectNear(calls.back().Position, destination, 1e-4f);
    // "In" again starts from where the entity is now.
    const NuVector elsewhere(0, 0, 0);
    owner->SetPosition(&elsewhere);
    Feed(block, Destination, NuVector(0, 0, 10));
    const std::vector<LoopCall> again = Drive(block, 1);
    ExpectNear(again[0].Position, NuVector(0, 0, 10) * curve->GetY(0.02f), 1e-4f);
}

// A block saved with its duration in whole milliseconds keeps it until its
// setting is edited: 20.7 ms frames count as 20 ms.
TEST_F(MoveToBlockTest, OlderBlocksCountWholeMilliseconds)
{
    OXBehavior* block = MoveTo(NuVector(10, 0, 0));
    block->SetVersion(0x00010004);
    block->GetInputParameter(Duration)->SetGUID(OXTYPE_INT, 0, nullptr);
    Reshape(block, true, OXCB_LOAD);
    EXPECT_EQ(block->GetVersion(), 0x00010004u);
    EXPECT_STREQ(block->GetInputParameter(Duration)->GetName(), "Duration (ms)");
    EXPECT_EQ(block->GetInputParameter(Duration)->GetGUID(), OXTYPE_INT);
    context->DestroyObject(block->GetInputParameter(Duration)->GetDirectSource());
    block->GetInputParameter(Duration)->SetDirectSource(nullptr);
    Feed(block, Duration, 100);
    SetDeltaTime(20.7f);
    const std::vector<LoopCall> calls = Drive(block);
    ASSERT_EQ(calls.size(), 6u);
    for (size_t index = 0; index < 5; ++index)
        EXPECT_NEAR(calls[index].Progression, 0.2f * static_cast<float>(index + 1), 1e-6f);
    EXPECT_TRUE(calls.back().Out);
}

// Four frames: "Loop Out" on "In" (which does not move) and on the first
// three steps, "Out" on the fourth, at the destination.
TEST_F(MoveToBlockTest, FrameBasedStepsThroughItsFrames)
{
    const NuVector start(0, 1, 0);
    owner->SetPosition(&start);
    OXBehavior* block = MoveTo(NuVector(8, 1, 4));
    Reshape(block, false);
    EXPECT_STREQ(block->GetInputParameter(Duration)->GetName(), "Number of Frame");
    EXPECT_EQ(block->GetInputParameter(Duration)->GetGUID(), OXTYPE_INT);
    context->DestroyObject(block->GetInputParameter(Duration)->GetDirectSource());
    block->GetInputParameter(Duration)->SetDirectSource(nullptr);
    Feed(block, Duration, 4);
    const std::vector<LoopCall> calls = Drive(block);
    ASSERT_EQ(calls.size(), 5u);
    ExpectNear(calls[0].Position, start);
    EXPECT_NEAR(calls[0].Progression, 0.0f, 1e-6f);
    for (size_t index = 0; index < calls.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(calls[index].LoopOut, index < 4);
        EXPECT_EQ(calls[index].Out, index == 4);
        const float x = 0.25f * static_cast<float>(index);
        ExpectNear(calls[index].Position, start + (NuVector(8, 1, 4) - start) * curve->GetY(x), 1e-4f);
    }
    ExpectNear(calls.back().Position, NuVector(8, 1, 4), 1e-4f);
    // No frames at all: there at once.
    context->DestroyObject(block->GetInputParameter(Duration)->GetDirectSource());
    block->GetInputParameter(Duration)->SetDirectSource(nullptr);
    Feed(block, Duration, 0);
    Feed(block, Destination, NuVector(-3, 0, 0));
    const std::vector<LoopCall> once = Drive(block);
    ASSERT_EQ(once.size(), 1u);
    EXPECT_TRUE(once[0].Out);
    ExpectNear(once[0].Position, NuVector(-3, 0, 0), 1e-5f);
    EXPECT_NEAR(once[0].Progression, 1.0f, 1e-6f);
}

// The setting, the saved version and the duration's type choose.
TEST_F(MoveToBlockTest, TheCallbackPicksTheFunctionAndShapesTheDuration)
{
    const struct
    {
        const char* Case;
        bool TimeBased;
        uint32_t Version;
        OXGUID Type;
        uint32_t Message;
        OXGUID NewType;
        const char* NewName;
        uint32_t NewVersion;
    } cases[] = {
        { "current", true, 0x00010005, OXTYPE_TIME, OXCB_LOAD, OXTYPE_TIME, "Duration", 0x00010005 },
        { "old, already in time", true, 0x00010004, OXTYPE_TIME, OXCB_LOAD, OXTYPE_TIME, "Duration", 0x00010005 },
        { "old, whole milliseconds", true, 0x00010003, OXTYPE_INT, OXCB_LOAD, OXTYPE_INT, "Duration (ms)", 0x00010003 },
        { "edited off", false, 0x00010005, OXTYPE_TIME, OXCB_SETTINGSEDITED, OXTYPE_INT, "Number of Frame", 0x00010005 },
        { "other messages", false, 0x00010005, OXTYPE_TIME, OXCB_RESET, OXTYPE_TIME, "Duration (ms)", 0x00010005 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        OXBehavior* block = Block(MoveToGuid);
        block->SetVersion(entry.Version);
        block->GetInputParameter(Duration)->SetGUID(entry.Type, 0, nullptr);
        Reshape(block, entry.TimeBased, entry.Message);
        EXPECT_EQ(block->GetInputParameter(Duration)->GetGUID(), entry.NewType);
        EXPECT_STREQ(block->GetInputParameter(Duration)->GetName(), entry.NewName);
        EXPECT_EQ(block->GetVersion(), entry.NewVersion);
    }
}

// Saved before "Destination Referential": the duration is input 1.
TEST_F(MoveToBlockTest, OlderBlocksWithoutAReferentialShiftTheirInputs)
{
    OXBehavior* block = Block(MoveToGuid);
    context->DestroyObject(block->RemoveInputParameter(Referential));
    Reshape(block, false, OXCB_LOAD);
    EXPECT_STREQ(block->GetInputParameter(1)->GetName(), "Number of Frame");
    FeedDefaults(block);
    Feed(block, 0, NuVector(5, 0, 0));
    Feed(block, 1, 0);
    ProgressionCurve(block, 2);
    const blockharness::BlockRun run = RunWith(block, { InPin });
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.Outputs[OutPin]);
    ExpectNear(Position(owner), NuVector(5, 0, 0), 1e-5f);
}

// The point is in the referential's frame, its origin for (0, 0, 0).
TEST_F(MoveToBlockTest, TheDestinationMayBeGivenInAReferential)
{
    OX3dEntity* referential = Entity("Referential", NuVector(0, 0, 10));
    const NuVector up(0, 1, 0);
    referential->Rotate(&up, Degrees(90.0f));
    for (const auto& [point, expected] : { std::pair{ NuVector(), NuVector(0, 0, 10) },
                                           std::pair{ NuVector(0, 0, 3), NuVector(3, 0, 10) } }) {
        owner->SetPosition(&up);
        OXBehavior* block = MoveTo(point);
        FeedObject(block, Referential, referential);
        Feed(block, Duration, 10.0f);
        SetDeltaTime(20.0f);
        Drive(block);
        ExpectNear(Position(owner), expected, 1e-4f);
    }
}

TEST_F(MoveToBlockTest, FailuresLeaveTheEntityAndThePinsAlone)
{
    const NuVector start(1, 1, 1);
    owner->SetPosition(&start);
    for (const bool timeBased : { true, false }) {
        SCOPED_TRACE(timeBased);
        // No progression curve: no source for its input.
        OXBehavior* block = Block(MoveToGuid);
        Reshape(block, timeBased);
        Feed(block, Destination, NuVector(9, 9, 9));
        const blockharness::BlockRun run = RunWith(block, { InPin });
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
        EXPECT_TRUE(run.Inputs[InPin]);
        EXPECT_FALSE(run.Outputs[OutPin] || run.Outputs[LoopOutPin]);
        ExpectNear(Position(owner), start);
        // No target.
        ASSERT_EQ(block->UseTarget(1), OX_OK);
        const blockharness::BlockRun untargeted = RunWith(block, { InPin });
        EXPECT_EQ(untargeted.Result, OXBR_TARGETERROR);
        EXPECT_TRUE(untargeted.Inputs[InPin]);
    }
}

// A duration of 0 on a frame of 0 ms is done, not 0 / 0.
TEST_F(MoveToBlockTest, ANoughtDurationArrivesAtOnce)
{
    OXBehavior* block = MoveTo(NuVector(4, 4, 4));
    Feed(block, Duration, 0.0f);
    SetDeltaTime(0.0f);
    const std::vector<LoopCall> calls = Drive(block, 3);
    ASSERT_FALSE(calls.empty());
    ExpectNear(calls[0].Position, NuVector(4, 4, 4), 1e-5f);
}

} // namespace
