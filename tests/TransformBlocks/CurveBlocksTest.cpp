// The curve blocks through the block harness: "Curve Follow" over time and
// in steps, placed where the curve's own GetLocalPos says; "Position On
// Curve" with its turn along the curve and its bank; and the blocks that
// add, remove and set control points and curves.
#include <cmath>
#include <vector>

#include "OXBuiltinParameterTypes.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

// Checks the curve blocks against the curve objects themselves: expected places come from
// GetLocalPos, GetPos and GetY, so the tests hold whatever shape the curves interpolate to. "Curve
// Follow" is driven as a loop, entered by "In" and carried on by "Loop In" until "Out" is switched
// on, while the other blocks do their work in a single run. The mode or the input type of a block
// is set before its values are fed, since both settle how an input is read. The editing blocks are
// run in a script of the curve or point they act on.
enum CurveFollowInput { CurveToCover = 0, Duration = 1, Progression = 2 };
enum LoopPin { InPin = 0, LoopInPin = 1 };
enum LoopOutput { OutPin = 0, LoopOutPin = 1 };
constexpr int CurveFollowTimeBased = 3;

class CurveBlocksTest : public TransformBlocksTest
{
protected:
    void SetUp() override
    {
        TransformBlocksTest::SetUp();
        path = Curve({ NuVector(0, 0, 0), NuVector(4, 0, 2), NuVector(8, 3, 0), NuVector(12, 0, -2) });
        // The curve has a frame of its own.
        const NuVector position(1, 2, 3);
        path->SetPosition(&position);
        const NuVector up(0, 1, 0);
        path->Rotate(&up, 0.6f);
    }

    NuVector LocalPosition(float fraction)
    {
        NuVector point;
        path->GetLocalPos(fraction, &point);
        return point;
    }

    // Read in the curve's own frame, to be compared with GetLocalPos; a world position would
    // differ by the path's move and turn.
    NuVector PositionOnPath()
    {
        NuVector position;
        owner->GetPosition(&position, path);
        return position;
    }

    // The order matters: the load callback reads the local setting and names the second input
    // "Duration" or "Velocity" by it, so the setting comes before the callback and the values
    // after it. A test that makes several blocks finds the curve of the last one in progression.
    OXBehavior* CurveFollow(bool timeBased)
    {
        OXBehavior* block = Block(CurveFollowGuid);
        SetLocal(block, CurveFollowTimeBased, timeBased ? 1 : 0);
        block->CallCallbackFunction(OXCB_LOAD);
        FeedDefaults(block);
        FeedObject(block, CurveToCover, path);
        progression = ProgressionCurve(block, Progression);
        // A point off the diagonal makes progress and place differ: at 0.5 the curve gives about
        // 0.3. On a straight diagonal, a block that left this curve out would pass as well.
        progression->AddControlPoint(Nu2DVector(0.5f, 0.3f));
        progression->Update();
        return block;
    }

    OXCurve* path = nullptr;
    OX2dCurve* progression = nullptr;
};

// Duration 1000 ms, 25 ms frames: "Progression" 0.025, 0.05, ..., 1, and
// "Out" on the call on which the elapsed time first exceeds 1000 ms, with
// the entity at the curve's end value.
TEST_F(CurveBlocksTest, CurveFollowOverTimeAdvancesWithTheFrames)
{
    OXBehavior* block = CurveFollow(true);
    EXPECT_STREQ(block->GetInputParameter(Duration)->GetName(), "Duration");
    Feed(block, Duration, 1000.0f);
    SetDeltaTime(25.0f);
    for (int call = 0; call < 41; ++call) {
        SCOPED_TRACE(call);
        const blockharness::BlockRun run = RunWith(block, { call == 0 ? InPin : LoopInPin });
        // Call 0 has 25 ms behind it and gives 0.025. Call 39 reaches 1000 ms and gives 1 but
        // still loops, as the time is not yet above the duration; call 40 stands at 1025 ms, is
        // held at 1 and leaves by "Out".
        const float x = std::fmin(0.025f * static_cast<float>(call + 1), 1.0f);
        EXPECT_NEAR(Output<float>(block, 0), x, 1e-5f);
        EXPECT_NEAR(Output<float>(block, 1), progression->GetY(x), 1e-5f);
        ExpectNear(PositionOnPath(), LocalPosition(progression->GetY(x)), 1e-4f);
        EXPECT_EQ(run.Outputs[OutPin], call == 40);
        EXPECT_EQ(run.Outputs[LoopOutPin], call < 40);
    }
}

// The velocity's whole part counts the positions: the start on "In", the
// others one per step; 1.5 is one position, the end.
TEST_F(CurveBlocksTest, CurveFollowInStepsCountsItsPositions)
{
    OXBehavior* block = CurveFollow(false);
    EXPECT_STREQ(block->GetInputParameter(Duration)->GetName(), "Velocity");
    EXPECT_EQ(block->GetInputParameter(Duration)->GetGUID(), OXTYPE_FLOAT);
    // The source that FeedDefaults made is taken off the input, so that the velocity comes from a
    // source made for the input as it is now.
    context->DestroyObject(block->GetInputParameter(Duration)->GetDirectSource());
    block->GetInputParameter(Duration)->SetDirectSource(nullptr);
    Feed(block, Duration, 10.0f);
    std::vector<NuVector> positions;
    for (int call = 0; call < 20; ++call) {
        const blockharness::BlockRun run = RunWith(block, { call == 0 ? InPin : LoopInPin });
        ASSERT_EQ(run.Result, OXBR_OK);
        positions.push_back(PositionOnPath());
        if (run.Outputs[OutPin])
            break;
        ASSERT_TRUE(run.Outputs[LoopOutPin]);
    }
    ASSERT_EQ(positions.size(), 10u);
    // Ten positions have nine gaps between them, so position i lies at i / 9: the first at 0, the
    // last at 1.
    for (size_t index = 0; index < positions.size(); ++index)
        ExpectNear(positions[index], LocalPosition(progression->GetY(static_cast<float>(index) / 9.0f)), 1e-4f);
    // With one position there is no gap to divide by; the block goes straight to the end and
    // leaves by "Out" on the same call.
    Feed(block, Duration, 1.5f);
    const blockharness::BlockRun once = RunWith(block, { InPin });
    EXPECT_TRUE(once.Outputs[OutPin]);
    ExpectNear(PositionOnPath(), LocalPosition(progression->GetY(1.0f)), 1e-4f);
    EXPECT_NEAR(Output<float>(block, 0), 1.0f, 1e-6f);
    // Neither pin: nothing.
    const blockharness::BlockRun idle = RunWith(block, {});
    EXPECT_EQ(idle.Result, OXBR_OK);
    EXPECT_FALSE(idle.Outputs[OutPin] || idle.Outputs[LoopOutPin]);
}

TEST_F(CurveBlocksTest, CurveFollowWithoutCurvesOrWithANoughtDuration)
{
    OXBehavior* timed = CurveFollow(true);
    FeedObject(timed, CurveToCover, nullptr);
    EXPECT_EQ(RunWith(timed, { InPin }).Result, OXBR_PARAMETERERROR);
    OXBehavior* stepped = CurveFollow(false);
    context->DestroyObject(stepped->GetInputParameter(Duration)->GetDirectSource());
    stepped->GetInputParameter(Duration)->SetDirectSource(nullptr);
    Feed(stepped, Duration, 0.0f);
    EXPECT_EQ(RunWith(stepped, { InPin }).Result, OXBR_PARAMETERERROR);
    // A duration of 0 on a frame of 0 ms puts the entity at the end.
    OXBehavior* instant = CurveFollow(true);
    // Elapsed time over duration would be 0 / 0 here. The end of the curve is expected, where a
    // result that is not a number would fail the comparison.
    Feed(instant, Duration, 0.0f);
    SetDeltaTime(0.0f);
    EXPECT_EQ(RunWith(instant, { InPin }).Result, OXBR_OK);
    ExpectNear(PositionOnPath(), LocalPosition(progression->GetY(1.0f)), 1e-4f);
}

TEST_F(CurveBlocksTest, CurveFollowKeepsWholeMillisecondsForOlderBlocks)
{
    OXBehavior* block = Block(CurveFollowGuid);
    // Version and input type are set before the load callback, which goes by them: the input gets
    // its older name, and the version is left as it was instead of being raised.
    block->SetVersion(0x00010002);
    block->GetInputParameter(Duration)->SetGUID(OXTYPE_INT, 0, nullptr);
    SetLocal(block, CurveFollowTimeBased, 1);
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_STREQ(block->GetInputParameter(Duration)->GetName(), "Duration (ms)");
    EXPECT_EQ(block->GetVersion(), 0x00010002u);
    FeedDefaults(block);
    FeedObject(block, CurveToCover, path);
    Feed(block, Duration, 50);
    // The fraction of the frame time is dropped: 25 of 50 ms gives 0.5, while 25.9 would give
    // 0.518, far outside the tolerance.
    SetDeltaTime(25.9f);
    RunWith(block, { InPin });
    EXPECT_NEAR(Output<float>(block, 0), 0.5f, 1e-6f);
}

// ---------------------------------------------------------------------------

enum PositionOnCurveInput { CurveInput = 0, ProgressionInput = 1, Follow = 2, Bank = 3, BankAmount = 4, Direction = 5 };

class PositionOnCurveTest : public TransformBlocksTest
{
protected:
    OXBehavior* PositionOnCurve(OXCurve* curve, float progression, bool follow, bool bank)
    {
        OXBehavior* block = Block(PositionOnCurveGuid);
        FeedDefaults(block);
        FeedObject(block, CurveInput, curve);
        Feed(block, ProgressionInput, progression);
        Feed(block, Follow, follow ? 1 : 0);
        Feed(block, Bank, bank ? 1 : 0);
        return block;
    }

    NuVector Axis(int row)
    {
        NuVector axis = owner->GetWorldMatrix().GetRow(row);
        axis.Normalize();
        return axis;
    }
};

TEST_F(PositionOnCurveTest, ItSitsOnTheCurveAndTurnsAlongAStraightOne)
{
    OXCurve* straight = Curve({ NuVector(0, 0, 0), NuVector(10, 0, 0) }, 1);
    const blockharness::BlockRun run = Run(PositionOnCurve(straight, 0.3f, true, true));
    EXPECT_EQ(run.Result, OXBR_OK);
    NuVector point;
    straight->GetPos(0.3f, &point);
    NuVector position;
    owner->GetPosition(&position);
    ExpectNear(position, point, 1e-5f);
    ExpectNear(Axis(2), NuVector(1, 0, 0), 1e-5f);
    // A straight curve does not bend: no bank.
    ExpectNear(Axis(1), NuVector(0, 1, 0), 1e-5f);
}

// The reference vector kept between calls starts again from the entity's
// own up axis after a reset.
TEST_F(PositionOnCurveTest, AfterAResetTheTurnStartsFromTheEntitysOwnUp)
{
    OXCurve* straight = Curve({ NuVector(0, 0, 0), NuVector(0, 0, 10) }, 1);
    OXBehavior* block = PositionOnCurve(straight, 0.5f, true, false);
    // The curve runs along Z and the entity already faces that way, so the turn has nothing to do
    // but choose the up axis. Starting from the world's up would undo the 40 degrees of roll.
    const NuVector axis(0, 0, 1);
    owner->Rotate(&axis, Degrees(40.0f));
    NuVector ownUp;
    owner->GetOrientation(nullptr, &ownUp, nullptr);
    block->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(block->GetLocalParameterCount(), 2);
    NuVector reference;
    block->GetLocalParameterValue(0, &reference);
    // The value a reset leaves in the first local parameter. It is no unit vector, so it cannot be
    // mistaken for a real up axis; the next run replaces it with the entity's own.
    ExpectNear(reference, NuVector(99, 0, 0));
    Run(block);
    ExpectNear(Axis(1), ownUp, 1e-5f);
    block->GetLocalParameterValue(0, &reference);
    ExpectNear(reference, ownUp, 1e-5f);
}

// Older blocks name the axis by a vector; the zero vector is Z.
TEST_F(PositionOnCurveTest, AnOlderDirectionVectorNamesTheAxis)
{
    OXCurve* straight = Curve({ NuVector(0, 0, 0), NuVector(10, 0, 0) }, 1);
    const struct
    {
        // The sign does not count: (0, 0, -3) still lays the positive Z axis along the curve. Nor
        // does size decide between the axes: in (0, 0.5, 7) the smaller Y is chosen over Z.
        NuVector Direction;
        int Row;
    } cases[] = { { NuVector(0, 0, 0), 2 }, { NuVector(0, 0, -3), 2 }, { NuVector(0, 0.5f, 7), 1 }, { NuVector(-2, 0, 0), 0 } };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Row);
        // The owner is put back for each case, because the turn of the case before would otherwise
        // be the starting point of this one.
        owner->SetWorldMatrix(NuMatrix());
        OXBehavior* block = PositionOnCurve(straight, 0.5f, true, false);
        block->GetInputParameter(Direction)->SetGUID(OXTYPE_VECTOR, 0, nullptr);
        context->DestroyObject(block->GetInputParameter(Direction)->GetDirectSource());
        block->GetInputParameter(Direction)->SetDirectSource(nullptr);
        Feed(block, Direction, entry.Direction);
        Run(block);
        ExpectNear(Axis(entry.Row), NuVector(1, 0, 0), 1e-5f);
    }
}

// In a bend the entity leans about its pointing axis, the other way in the
// mirrored bend, and twice as far with twice the amount.
TEST_F(PositionOnCurveTest, InABendTheEntityLeansByTheBendsSharpness)
{
    OXCurve* left = Curve({ NuVector(0, 0, 0), NuVector(5, 0, 0), NuVector(5, 0, 5) });
    OXCurve* right = Curve({ NuVector(0, 0, 0), NuVector(5, 0, 0), NuVector(5, 0, -5) });
    auto lean = [&](OXCurve* curve, float amount) {
        owner->SetWorldMatrix(NuMatrix());
        // A new block for each call, so that no reference vector kept from another bend enters the
        // measurement.
        OXBehavior* block = PositionOnCurve(curve, 0.5f, true, true);
        Feed(block, BankAmount, amount);
        Run(block);
        NuVector forward;
        owner->GetOrientation(&forward, nullptr, nullptr);
        const NuVector up = Axis(1);
        // The up axis turned about the forward axis, away from the world's.
        const float angle = std::atan2(NuVector::Cross(NuVector(0, 1, 0), up).Dot(forward), up.y);
        return angle;
    };
    const float leftLean = lean(left, 0.25f);
    const float rightLean = lean(right, 0.25f);
    // Without this check a block that never banks would pass the two below, as 0 equals both -0
    // and twice 0.
    EXPECT_GT(std::fabs(leftLean), 0.01f);
    EXPECT_NEAR(leftLean, -rightLean, 1e-4f);
    EXPECT_NEAR(lean(left, 0.5f), 2.0f * leftLean, 1e-4f);
}

TEST_F(PositionOnCurveTest, WithoutATargetOrACurve)
{
    OXBehavior* block = PositionOnCurve(nullptr, 0.5f, true, true);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
    EXPECT_TRUE(run.OutActive);
    // The curve is still missing, so a target error in place of the parameter error shows that the
    // target is looked at first.
    ASSERT_EQ(block->UseTarget(1), OX_OK);
    EXPECT_EQ(Run(block).Result, OXBR_TARGETERROR);
}

// ---------------------------------------------------------------------------

class CurveEditBlocksTest : public TransformBlocksTest
{
protected:
    // A block in a script of its target.
    OXBehavior* On(OXGUID guid, OXBeObject* target)
    {
        // The script belongs to the target, so the block acts on it as its owner and needs no
        // target parameter.
        OXBehavior* block = Block(guid, Script(target));
        FeedDefaults(block);
        return block;
    }
};

TEST_F(CurveEditBlocksTest, AddControlPointInsertsANewSmallPoint)
{
    OXCurve* curve = Curve({ NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(2, 0, 0) });
    OXCurvePoint* second = curve->GetControlPoint(1);
    OXBehavior* append = On(AddControlPointGuid, curve);
    Feed(append, 0, NuVector(3, 0, 0));
    // Switched on for the blocks whose second output is read. For a point added at the end of the
    // curve that output is expected to be 1, the whole length.
    SetLocal(append, 1, 1);
    EXPECT_EQ(Run(append).Result, OXBR_OK);
    ASSERT_EQ(curve->GetControlPointCount(), 4);
    OXCurvePoint* added = curve->GetControlPoint(3);
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(added->GetName(), "X");
    EXPECT_EQ(Output<OX_ID>(append, 0), added->GetID());
    NuVector scale;
    added->GetScale(&scale, 1);
    ExpectNear(scale, NuVector(0.4f, 0.4f, 0.4f));
    EXPECT_NEAR(Output<float>(append, 1), 1.0f, 1e-5f);

    OXBehavior* insert = On(AddControlPointGuid, curve);
    Feed(insert, 0, NuVector(0.5f, 0, 0));
    // Position 1 pushes the old second point on to 2; it is known again by its pointer, not by its
    // name or place.
    Feed(insert, 2, 1);
    Run(insert);
    ASSERT_EQ(curve->GetControlPointCount(), 5);
    EXPECT_STREQ(curve->GetControlPoint(1)->GetName(), "X");
    EXPECT_EQ(curve->GetControlPoint(2), second);

    OXBehavior* beyond = On(AddControlPointGuid, curve);
    // 6 is past the five points there are: the block reports an error and must leave the curve as
    // it is.
    Feed(beyond, 2, 6);
    EXPECT_EQ(Run(beyond).Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(curve->GetControlPointCount(), 5);
}

// On a curve of no length every point is at its start.
TEST_F(CurveEditBlocksTest, AddControlPointOnACurveOfNoLengthGivesNoughtPercent)
{
    OXCurve* curve = Curve({});
    OXBehavior* block = On(AddControlPointGuid, curve);
    SetLocal(block, 1, 1);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    EXPECT_EQ(curve->GetControlPointCount(), 1);
    // The share of the length would be 0 / 0. The comparison is exact and also catches a result
    // that is not a number, since such a value equals nothing.
    const float percentage = Output<float>(block, 1);
    EXPECT_EQ(percentage, 0.0f);
}

TEST_F(CurveEditBlocksTest, RemoveControlPointTakesItOffTheCurveOnly)
{
    OXCurve* curve = Curve({ NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(2, 0, 0) });
    OXCurvePoint* point = curve->GetControlPoint(1);
    OXBehavior* block = On(RemoveControlPointGuid, curve);
    FeedObject(block, 0, point);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    EXPECT_EQ(curve->GetControlPointCount(), 2);
    // Found again under its id, the point has left the curve but has not been destroyed.
    EXPECT_EQ(context->GetObjectA(point->GetID()), point);
    FeedObject(block, 0, nullptr);
    EXPECT_EQ(Run(block).Result, OXBR_PARAMETERERROR);
}

TEST_F(CurveEditBlocksTest, PropertiesAreSetAndReadBack)
{
    OXCurve* curve = Curve({ NuVector(0, 0, 0), NuVector(3, 0, 0), NuVector(3, 0, 4) });
    OXCurvePoint* point = curve->GetControlPoint(1);
    OXBehavior* setPoint = On(SetControlPointPropertiesGuid, point);
    // The four inputs come back as outputs in the same order. The fractions used are exact in
    // binary, so they can be compared without a tolerance.
    Feed(setPoint, 0, 0.25f);
    Feed(setPoint, 1, -0.5f);
    Feed(setPoint, 2, 0.75f);
    Feed(setPoint, 3, 1);
    EXPECT_EQ(Run(setPoint).Result, OXBR_OK);
    OXBehavior* getPoint = On(GetControlPointPropertiesGuid, point);
    Run(getPoint);
    EXPECT_EQ(Output<float>(getPoint, 0), 0.25f);
    EXPECT_EQ(Output<float>(getPoint, 1), -0.5f);
    EXPECT_EQ(Output<float>(getPoint, 2), 0.75f);
    EXPECT_EQ(Output<int>(getPoint, 3), 1);

    OXBehavior* setCurve = On(SetCurvePropertiesGuid, curve);
    Feed(setCurve, 0, 0);
    Feed(setCurve, 1, 40);
    Feed(setCurve, 2, 0.5f);
    Run(setCurve);
    EXPECT_EQ(curve->IsOpen(), 0);
    OXBehavior* getCurve = On(GetCurvePropertiesGuid, curve);
    Run(getCurve);
    EXPECT_EQ(Output<int>(getCurve, 0), 0);
    EXPECT_EQ(Output<int>(getCurve, 1), 40);
    EXPECT_EQ(Output<float>(getCurve, 2), 0.5f);
    EXPECT_NEAR(Output<float>(getCurve, 3), curve->GetLength(), 1e-5f);
    // A point is no curve.
    OXBehavior* onPoint = On(GetCurvePropertiesGuid, curve);
    // The script still belongs to the curve, which would be a valid target; the error shows that
    // the target parameter, once in use, goes before the owner.
    ASSERT_EQ(onPoint->UseTarget(1), OX_OK);
    OXParameterLocal* source = context->CreateOXParameterLocal("target", OXTYPE_BEOBJECT);
    const OX_ID id = point->GetID();
    source->SetValue(&id, 4);
    onPoint->GetTargetParameter()->SetDirectSource(source);
    EXPECT_EQ(Run(onPoint).Result, OXBR_TARGETERROR);
}

} // namespace
