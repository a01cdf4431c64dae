// "Look At" and "Look At Pos" through the block harness, and the look-at
// routine's six axis codes against frames built with Eigen: aiming in one
// call, roll, the kept scale, partial and time-based speeds, the older
// three-input layout, and a target straight above for "Look At Pos".
#include <Eigen/Geometry>

#include <cmath>

#include "LookAtDirection.h"
#include "OXBuiltinParameterTypes.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

enum LookAtSetting { TimeBased = 0, Direction = 1, Roll = 2 };

NuVector Axis(OX3dEntity* entity, int row)
{
    NuVector axis = entity->GetWorldMatrix().GetRow(row);
    axis.Normalize();
    return axis;
}

void ExpectAxis(OX3dEntity* entity, int row, const Eigen::Vector3f& expected, float tolerance = 1e-5f)
{
    const NuVector axis = Axis(entity, row);
    EXPECT_NEAR(axis.x, expected.x(), tolerance) << "row " << row;
    EXPECT_NEAR(axis.y, expected.y(), tolerance) << "row " << row;
    EXPECT_NEAR(axis.z, expected.z(), tolerance) << "row " << row;
}

class LookAtBlocksTest : public TransformBlocksTest
{
protected:
    // A "Look At" on the owner aiming at the point, full speed, not time-based.
    OXBehavior* LookAt(const NuVector& point, int code = LookAtZ, float roll = 0.0f)
    {
        OXBehavior* block = Block(LookAtGuid);
        FeedDefaults(block);
        Feed(block, 0, point);
        Feed(block, 2, 1.0f);
        SetLocal(block, TimeBased, 0);
        SetLocal(block, Direction, code);
        SetLocal(block, Roll, roll);
        return block;
    }
};

// The frame of each code built with Eigen from the table of the routine:
// the pointing axis along the wanted direction, the other two made from
// the reference vector (0, 1, 0).
TEST_F(LookAtBlocksTest, EachCodePointsItsAxisInOneCall)
{
    const Eigen::Vector3f reference(0, 1, 0);
    const Eigen::Vector3f target(3, -2, 6);
    for (int code = LookAtX; code <= LookAtMinusZ; ++code) {
        SCOPED_TRACE(code);
        owner->SetWorldMatrix(NuMatrix());
        const Eigen::Vector3f wanted = (code % 2 == 0 ? -target : target).normalized();
        Eigen::Vector3f x, y, z;
        if (code <= LookAtMinusX) {
            z = wanted.cross(reference).normalized();
            y = z.cross(wanted).normalized();
            x = wanted;
        } else if (code <= LookAtMinusY) {
            z = wanted.cross(reference).normalized();
            x = wanted.cross(z).normalized();
            y = wanted;
        } else {
            x = reference.cross(wanted).normalized();
            y = wanted.cross(x).normalized();
            z = wanted;
        }
        Eigen::Matrix3f rotation;
        rotation << x.transpose(), y.transpose(), z.transpose();
        ASSERT_NEAR(rotation.determinant(), 1.0f, 1e-5f) << "a proper rotation";
        const blockharness::BlockRun run = Run(LookAt(NuVector(3, -2, 6), code));
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        ExpectAxis(owner, 0, x);
        ExpectAxis(owner, 1, y);
        ExpectAxis(owner, 2, z);
    }
}

TEST_F(LookAtBlocksTest, StraightAheadOnXTurnsZOntoXAndKeepsY)
{
    Run(LookAt(NuVector(10, 0, 0)));
    ExpectAxis(owner, 2, Eigen::Vector3f(1, 0, 0));
    ExpectAxis(owner, 1, Eigen::Vector3f(0, 1, 0));
    // -Z points the other way.
    Run(LookAt(NuVector(10, 0, 0), LookAtMinusZ));
    ExpectAxis(owner, 2, Eigen::Vector3f(-1, 0, 0));
}

TEST_F(LookAtBlocksTest, RollTurnsAboutThePointingAxisAndTheScaleStays)
{
    const NuVector scale(2, 3, 4);
    owner->SetScale(&scale, 0, 1);
    Run(LookAt(NuVector(0, 0, 10)));
    Run(LookAt(NuVector(0, 0, 10), LookAtZ, Degrees(90.0f)));
    // A quarter turn about Z, right-handed: X goes to Y.
    const Eigen::Matrix3f turn = Eigen::AngleAxisf(Degrees(90.0f), Eigen::Vector3f::UnitZ()).toRotationMatrix();
    ExpectAxis(owner, 0, turn * Eigen::Vector3f::UnitX());
    ExpectAxis(owner, 1, turn * Eigen::Vector3f::UnitY());
    ExpectAxis(owner, 2, Eigen::Vector3f::UnitZ());
    NuVector kept;
    owner->GetScale(&kept, 1);
    ExpectNear(kept, scale, 1e-4f);
}

// The axis covers the speed's share of the way, n = c + (d - c) × speed;
// time-based, the speed is scaled by the frame time × 0.07, at most 1.
TEST_F(LookAtBlocksTest, SpeedsMoveThePointingAxisPartWay)
{
    const struct
    {
        const char* Case;
        bool Timed;
        float Delta;
        float Speed;
        float Share;
    } cases[] = {
        { "half way", false, 0.0f, 0.5f, 0.5f },
        { "10 % on 20 ms", true, 20.0f, 0.1f, 0.14f },
        { "above 1 is 1", true, 200.0f, 0.1f, 1.0f },
        { "untimed above 1", false, 0.0f, 3.0f, 1.0f },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        owner->SetWorldMatrix(NuMatrix());
        OXBehavior* block = LookAt(NuVector(10, 0, 0));
        Feed(block, 2, entry.Speed);
        SetLocal(block, TimeBased, entry.Timed ? 1 : 0);
        SetDeltaTime(entry.Delta);
        Run(block);
        const Eigen::Vector3f current(0, 0, 1);
        const Eigen::Vector3f wanted(1, 0, 0);
        ExpectAxis(owner, 2, (current + (wanted - current) * entry.Share).normalized());
    }
}

TEST_F(LookAtBlocksTest, APointAtTheEntityTurnsNothing)
{
    const NuVector position(1, 2, 3);
    owner->SetPosition(&position);
    const NuVector axis(1, 1, 0);
    owner->Rotate(&axis, 0.7f);
    const NuMatrix before = owner->GetWorldMatrix();
    const blockharness::BlockRun run = Run(LookAt(position));
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    ExpectNear(owner->GetWorldMatrix(), before);
}

// Saved before "Position" existed: the referential's origin is the target,
// the world's without one.
TEST_F(LookAtBlocksTest, TheThreeInputLayoutAimsAtTheReferentialOrTheOrigin)
{
    OXBehavior* block = LookAt(NuVector());
    context->DestroyObject(block->RemoveInputParameter(0));
    ASSERT_EQ(block->GetInputParameterCount(), 3);
    FeedDefaults(block);
    Feed(block, 1, 1.0f);
    const NuVector position(5, 0, 0);
    owner->SetPosition(&position);
    Run(block);
    ExpectAxis(owner, 2, Eigen::Vector3f(-1, 0, 0));
    FeedObject(block, 0, Entity("Referential", NuVector(5, 0, 8)));
    Run(block);
    ExpectAxis(owner, 2, Eigen::Vector3f(0, 0, 1));
}

TEST_F(LookAtBlocksTest, LookAtPosAimsItsZAxisKeepingTheWorldUp)
{
    OXBehavior* block = Block(LookAtPosGuid);
    FeedDefaults(block);
    Feed(block, 0, NuVector(10, 0, 0));
    const NuVector scale(2, 2, 2);
    owner->SetScale(&scale, 0, 1);
    EXPECT_EQ(Run(block).Result, OXBR_OK);
    ExpectAxis(owner, 2, Eigen::Vector3f(1, 0, 0));
    ExpectAxis(owner, 1, Eigen::Vector3f(0, 1, 0));
    ExpectAxis(owner, 0, Eigen::Vector3f(0, 0, -1));
    NuVector kept;
    owner->GetScale(&kept, 1);
    ExpectNear(kept, scale, 1e-4f);
}

// (0, 1, 0) × n vanishes: the entity keeps its right axis.
TEST_F(LookAtBlocksTest, LookAtPosStraightUpOrDownKeepsTheRightAxis)
{
    for (const NuVector& point : { NuVector(0, 10, 0), NuVector(0, -10, 0) }) {
        SCOPED_TRACE(point.y);
        owner->SetWorldMatrix(NuMatrix());
        OXBehavior* block = Block(LookAtPosGuid);
        FeedDefaults(block);
        Feed(block, 0, point);
        EXPECT_EQ(Run(block).Result, OXBR_OK);
        const NuMatrix& matrix = owner->GetWorldMatrix();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                ASSERT_TRUE(std::isfinite(matrix.Data[row][column]));
        ExpectAxis(owner, 2, Eigen::Vector3f(0, point.y > 0 ? 1.0f : -1.0f, 0));
        ExpectAxis(owner, 0, Eigen::Vector3f(1, 0, 0));
    }
}

TEST_F(LookAtBlocksTest, MissingTargetsKeepOrSwitchThePins)
{
    OXBeObject* plain = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "not an entity"));
    const struct
    {
        OXGUID Guid;
        bool PinsFirst;
    } blocks[] = { { LookAtGuid, false }, { LookAtPosGuid, true } };
    for (const auto& entry : blocks) {
        OXBehavior* block = Block(entry.Guid);
        ASSERT_EQ(block->UseTarget(1), OX_OK);
        OXParameterLocal* source = context->CreateOXParameterLocal("target", OXTYPE_BEOBJECT);
        const OX_ID id = plain->GetID();
        source->SetValue(&id, 4);
        block->GetTargetParameter()->SetDirectSource(source);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, OXBR_TARGETERROR);
        EXPECT_EQ(run.InActive, !entry.PinsFirst);
        EXPECT_EQ(run.OutActive, entry.PinsFirst);
    }
}

// The routine's reference vector: halved in x and z, and a request for the
// entity's own axis above 1.5.
TEST_F(LookAtBlocksTest, TheRoutineTakesTheEntitysOwnAxisOnRequest)
{
    const NuVector axis(0, 0, 1);
    owner->Rotate(&axis, Degrees(30.0f));
    NuVector up;
    owner->GetOrientation(nullptr, &up, nullptr);
    NuVector direction(0, 0, 1);
    const NuVector reference = LookAtDirection(*owner, direction, LookAtZ, 0.0f, LookAtOwnAxis, 1.0f, 0, 0);
    ExpectNear(reference, up, 1e-5f);
    // A code outside 1 to 6 changes nothing and answers the halved vector.
    const NuMatrix before = owner->GetWorldMatrix();
    NuVector other(1, 0, 0);
    ExpectNear(LookAtDirection(*owner, other, 9, 0.0f, NuVector(2, 4, 6), 1.0f, 0, 0), NuVector(1, 4, 3));
    ExpectNear(owner->GetWorldMatrix(), before);
}

} // namespace
