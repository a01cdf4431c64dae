// The curve-follow blocks: the character's own travel, measured
// horizontally, carries it along the curve; the blocks put it back on the
// curve at its own height and turn it along the curve.
#include <cmath>

#include "CharactersFixture.h"

namespace {

using namespace characterstest;

// Inputs and outputs are numbered separately, so the values repeat. In run.Outputs, { false, true
// } therefore means LoopOut fired and the walk goes on, and { true, false } means Out fired and it
// has ended.
enum Pins { In = 0, LoopIn = 1, Out = 0, LoopOut = 1 };

void ExpectNear(const NuVector& actual, const NuVector& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CurveFollowTest : public CharactersTest
{
protected:
    // A fatal assertion in the base SetUp only returns from that function, so the check below
    // keeps the hero from being made on a broken fixture. The hero starts at height 3 while the
    // curves start at height 0, which makes it visible whether a block keeps the character's own
    // height.
    void SetUp() override
    {
        CharactersTest::SetUp();
        if (HasFatalFailure())
            return;
        hero = MakeCharacter("Hero", NuVector(0, 3, 0));
        hero->SetAsWaitingForMessages(1);
    }

    // The character's own animation would move it by the step.
    void Walk(const NuVector& step) { hero->Translate(&step); }

    // Rows are 0 for the right axis, 1 for up and 2 for forward. GetOrientation takes them in the
    // opposite order, hence the reversed indices.
    NuVector Axis(int row)
    {
        NuVector axes[3];
        hero->GetOrientation(&axes[2], &axes[1], &axes[0]);
        return axes[row];
    }

    OXCharacter* hero = nullptr;
};

TEST_F(CurveFollowTest, TheSimpleBlockWalksAlongAStraightCurveSendingJoyUp)
{
    OXCurve* line = Curve({ NuVector(0, 0, 0), NuVector(10, 0, 0) });
    OXBehavior* follow = BlockOn(hero, CurveFollowGuid);
    ASSERT_EQ(follow->CallCallbackFunction(CreateMessage), 0);
    FeedObject(follow, 0, line);
    Feed(follow, 1, 0.2f);
    blockharness::BlockRun run = RunWith(follow, { In });
    EXPECT_EQ(run.Result, Done);
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
    // The start of 0.2 on a curve of length 10 gives x = 2; y remains the hero's 3.
    ExpectNear(PositionOf(hero), NuVector(2, 3, 0));
    ExpectNear(Axis(0), NuVector(1, 0, 0));
    EXPECT_FLOAT_EQ(Output<float>(follow, 0), 0.2f);
    EXPECT_EQ(Delivered(hero), std::vector<std::string>{ "Joy_Up" });

    // Off the curve sideways and up: the horizontal travel counts, the
    // height stays.
    Walk(NuVector(3, 0.5f, 4));
    // The horizontal step is the hypotenuse of 3 and 4, which is 5, or half the curve. Progress
    // goes from 0.2 to 0.7 and x to 7, the sideways 4 is dropped, and the 0.5 upwards stays in the
    // height.
    run = RunWith(follow, { LoopIn });
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
    ExpectNear(PositionOf(hero), NuVector(7, 3.5f, 0));
    EXPECT_NEAR(Output<float>(follow, 0), 0.7f, 1e-4f);
    EXPECT_EQ(Delivered(hero), std::vector<std::string>{ "Joy_Up" });

    // Standing still only re-places it.
    run = RunWith(follow, { LoopIn });
    ExpectNear(PositionOf(hero), NuVector(7, 3.5f, 0));
    // Joy_Up is sent even though the hero made no progress, so the message does not depend on
    // travel.
    EXPECT_EQ(Delivered(hero), std::vector<std::string>{ "Joy_Up" });

    // 3.5 of 10 would bring 0.7 to 1.05. Progress is expected to stop at exactly 1, with Out
    // firing in place of LoopOut and Joy_Up still sent on that last step.
    Walk(NuVector(3.5f, 0, 0));
    run = RunWith(follow, { LoopIn });
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ true, false }));
    EXPECT_FLOAT_EQ(Output<float>(follow, 0), 1.0f);
    EXPECT_EQ(Delivered(hero), std::vector<std::string>{ "Joy_Up" });
}

// Up a ramp of length 10 rising 6 over 8, four units walked horizontally
// count as four units of curve.
TEST_F(CurveFollowTest, OnARampOnlyTheHorizontalTravelCounts)
{
    OXCurve* ramp = Curve({ NuVector(0, 0, 0), NuVector(8, 6, 0) });
    ASSERT_NEAR(ramp->GetLength(), 10.0f, 1e-3f);
    OXBehavior* follow = BlockOn(hero, CurveFollowGuid);
    FeedObject(follow, 0, ramp);
    Feed(follow, 1, 0.0f);
    RunWith(follow, { In });
    Walk(NuVector(4, 3, 0));
    const blockharness::BlockRun run = RunWith(follow, { LoopIn });
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
    // The step (4, 3, 0) is 5 long in space but 4 horizontally, so progress is 4 / 10 = 0.4;
    // counting the climb would give 0.5. At 0.4 the curve's x is 0.4 × 8 = 3.2. The height is the
    // hero's own 3 + 3 = 6, not the curve's 2.4.
    EXPECT_NEAR(Output<float>(follow, 0), 0.4f, 1e-4f);
    ExpectNear(PositionOf(hero), NuVector(3.2f, 6, 0));
    // Turned along the curve's horizontal direction.
    ExpectNear(Axis(0), NuVector(1, 0, 0));
}

TEST_F(CurveFollowTest, TheSimpleBlocksDirectionVectorNamesTheAxisAlongTheCurve)
{
    OXCurve* line = Curve({ NuVector(0, 0, 0), NuVector(0, 0, 10) });
    // Direction is given in the character's own axes, Row is the axis it names, and Sign tells
    // whether that axis points along the curve or against it. The hero is not reset between rows,
    // so each case starts from the orientation the previous one left.
    const struct {
        NuVector Direction;
        int Row;
        float Sign;
    } rows[] = { { NuVector(1, 0, 0), 0, 1.0f }, { NuVector(-1, 0, 0), 0, -1.0f }, { NuVector(0, 0, 1), 2, 1.0f },
                 { NuVector(0, 0, -1), 2, -1.0f } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Row * row.Sign);
        OXBehavior* follow = BlockOn(hero, CurveFollowGuid);
        FeedObject(follow, 0, line);
        Feed(follow, 1, 0.5f);
        Feed(follow, 2, row.Direction);
        RunWith(follow, { In });
        ExpectNear(Axis(row.Row), NuVector(0, 0, row.Sign));
        ExpectNear(Axis(1), NuVector(0, 1, 0));
    }
}

TEST_F(CurveFollowTest, ACurveWithoutLengthOrNoCurveEndsTheWalk)
{
    // Two equal points make a curve of length zero, where dividing travel by length has no
    // meaning. The hero must stay at (0, 3, 0) rather than jump to the point at x = 1, z = 1.
    OXCurve* point = Curve({ NuVector(1, 0, 1), NuVector(1, 0, 1) });
    for (OXGUID guid : { CurveFollowGuid, EnhancedCurveFollowGuid }) {
        // The cast is needed: a braced list of an OXCurve pointer and a bare nullptr has no single
        // element type to deduce.
        for (OXCurve* curve : { point, static_cast<OXCurve*>(nullptr) }) {
            OXBehavior* follow = BlockOn(hero, guid);
            FeedObject(follow, 0, curve);
            const blockharness::BlockRun run = RunWith(follow, { In });
            EXPECT_EQ(run.Result, Done);
            EXPECT_EQ(run.Outputs, (std::vector<bool>{ true, false }));
            ExpectNear(PositionOf(hero), NuVector(0, 3, 0));
        }
    }
}

// From 80 % back to 20 %: the distance falls, the character still faces
// the curve's end, and it arrives with 0.
TEST_F(CurveFollowTest, TheEnhancedBlockWalksBackwardsAndPlaysItsAnimation)
{
    OXCurve* line = Curve({ NuVector(0, 0, 0), NuVector(10, 0, 0) });
    OXKeyedAnimation* walk = Keyed("walk", 20.0f);
    Motion(walk, "Root", hero->GetRootBodyPart(), 20.0f);
    hero->AddAnimation(walk);
    // Cleared before the first pass, so that finding it set after the block has run shows the
    // block changed it.
    walk->SetCanBeInterrupted(0);
    for (const bool loop : { false, true }) {
        SCOPED_TRACE(loop ? "Loop" : "no loop");
        // Both passes share one hero. Emptying the queue first means the animation found queued
        // below was put there by this pass's block.
        hero->SetNextActiveAnimation(nullptr, 0, 0.0f);
        OXBehavior* follow = BlockOn(hero, EnhancedCurveFollowGuid);
        // Inputs of the enhanced block as fed here: 0 curve, 1 start, 2 end, 3 direction, 4
        // animation, 5 loop. Input 2 of the simple block is a direction vector instead, so the two
        // layouts are not interchangeable.
        FeedObject(follow, 0, line);
        Feed(follow, 1, 0.8f);
        Feed(follow, 2, 0.2f);
        FeedObject(follow, 4, walk);
        Feed(follow, 5, loop ? 1 : 0);
        blockharness::BlockRun run = RunWith(follow, { In });
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
        ExpectNear(PositionOf(hero), NuVector(8, 3, 0));
        EXPECT_NE(walk->CanBeInterrupted(), 0);
        EXPECT_EQ(hero->GetNextActiveAnimation(), static_cast<OXAnimation*>(walk));

        // A step of 2 is 0.2 of the curve and is taken off the start of 0.8, leaving 0.6 and x =
        // 6.
        Walk(NuVector(-2, 0, 0));
        run = RunWith(follow, { LoopIn });
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
        EXPECT_NEAR(Output<float>(follow, 0), 0.6f, 1e-4f);
        ExpectNear(PositionOf(hero), NuVector(6, 3, 0));
        ExpectNear(Axis(0), NuVector(1, 0, 0));
        EXPECT_TRUE(hero->IsAutomaticProcess());

        // 4.5 of 10 would take 0.6 down to 0.15, past the end at 0.2, so the walk ends. The output
        // then reads 0, not the 0.2 that was fed as the end.
        Walk(NuVector(-4.5f, 0, 0));
        run = RunWith(follow, { LoopIn });
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ true, false }));
        EXPECT_FLOAT_EQ(Output<float>(follow, 0), 0.0f);
        EXPECT_EQ(hero->GetNextActiveAnimation() != nullptr, loop) << "Loop keeps the animation after arrival";
        hero->SetPosition(0, 3, 0);
    }
}

TEST_F(CurveFollowTest, TheEnhancedBlocksDirectionEnumerationOrientsOneAxis)
{
    OXCurve* line = Curve({ NuVector(0, 0, 0), NuVector(0, 0, 10) });
    const NuVector along(0, 0, 1);
    const NuVector up(0, 1, 0);
    // Values 1 and 2 lay the right axis along or against the curve, and 5 and 6 do the same with
    // the forward axis. Values 3 and 4 differ from that pattern: both point the up axis along the
    // curve, and the forward axis points up for 3 and down for 4. That is why a second axis is
    // checked.
    const struct {
        int Direction;
        int Row;
        NuVector Expected;
        int OtherRow;
        NuVector Other;
    } rows[] = {
        { 1, 0, along, 1, up }, { 2, 0, -along, 1, up }, { 3, 1, along, 2, up },
        { 4, 1, along, 2, -up }, { 5, 2, along, 1, up }, { 6, 2, -along, 1, up },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Direction);
        OXBehavior* follow = BlockOn(hero, EnhancedCurveFollowGuid);
        FeedObject(follow, 0, line);
        Feed(follow, 3, row.Direction);
        RunWith(follow, { In });
        ExpectNear(Axis(row.Row), row.Expected);
        ExpectNear(Axis(row.OtherRow), row.Other);
    }
}

} // namespace
