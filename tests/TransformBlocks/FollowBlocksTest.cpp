// "Keep At Constant Distance" and "Mimic" through the block harness: the
// distance kept with and without attenuation, in time and without it, the
// older layout; and the copy of another entity's motion, the rotation
// against Eigen's spherical interpolation.
#include <Eigen/Geometry>

#include <cmath>

#include "NuQuaternion.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

// Index of the local parameter that switches time scaling, the same in both blocks tested here.
constexpr int TimeBasedSetting = 0;

NuVector Position(OX3dEntity* entity)
{
    NuVector position;
    entity->GetPosition(&position);
    return position;
}

class FollowBlocksTest : public TransformBlocksTest
{
protected:
    OXBehavior* KeepAt(const NuVector& point, float distance, float attenuation, bool timed)
    {
        // Input 1, the referential, keeps its default. The defaults go in first because the feeds
        // after them overwrite single inputs.
        OXBehavior* block = Block(KeepAtConstantDistanceGuid);
        FeedDefaults(block);
        Feed(block, 0, point);
        Feed(block, 2, distance);
        Feed(block, 3, attenuation);
        SetLocal(block, TimeBasedSetting, timed ? 1 : 0);
        return block;
    }
};

// With attenuation a the entity covers 1/(a + 1) of the gap; time-based, a
// is divided by the frame time × 0.1.
TEST_F(FollowBlocksTest, KeepAtConstantDistanceClosesTheGapByTheAttenuation)
{
    // From 8 to a distance of 5 the gap is 3, and attenuation 1 covers 3 / 2 of it, ending at 6.5.
    // At 20 ms the attenuation becomes 1 / (20 × 0.1) = 0.5, so 3 / 1.5 = 2 is covered and the end
    // is 6.
    const struct
    {
        const char* Case;
        float Start;
        float Attenuation;
        bool Timed;
        float Delta;
        float End;
    } cases[] = {
        { "8 away, reach 5", 8.0f, 0.0f, false, 0.0f, 5.0f },
        { "2 away, back to 5", 2.0f, 0.0f, false, 0.0f, 5.0f },
        { "attenuation 1 halves the move", 8.0f, 1.0f, false, 0.0f, 6.5f },
        { "negative attenuation is 0", 8.0f, -3.0f, false, 0.0f, 5.0f },
        { "10 ms leaves the attenuation", 8.0f, 1.0f, true, 10.0f, 6.5f },
        { "20 ms halves it", 8.0f, 1.0f, true, 20.0f, 8.0f - 3.0f / 1.5f },
        { "a frame of 0 ms does not scale", 8.0f, 1.0f, true, 0.0f, 6.5f },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        const NuVector start(entry.Start, 0, 0);
        // Put back for each case, since the run before has moved the owner.
        owner->SetPosition(&start);
        SetDeltaTime(entry.Delta);
        const blockharness::BlockRun run = Run(KeepAt(NuVector(0, 0, 0), 5.0f, entry.Attenuation, entry.Timed));
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.OutActive);
        ExpectNear(Position(owner), NuVector(entry.End, 0, 0), 1e-4f);
    }
}

TEST_F(FollowBlocksTest, KeepAtConstantDistanceOnItsTargetMovesAlongZ)
{
    const NuVector start(1, 2, 3);
    owner->SetPosition(&start);
    Run(KeepAt(start, 2.0f, 1.0f, false));
    // On the target there is no direction to move along, so the expected value takes a distance of
    // 0.001 along Z. The gap of 0.001 - 2 is halved by attenuation 1: Z goes from 3 to 2.0005.
    ExpectNear(Position(owner), start + NuVector(0, 0, (0.001f - 2.0f) / 2.0f), 1e-5f);
}

// A referential's origin is the target for the point (0, 0, 0), its frame
// carries any other point; older blocks start with "Referential".
TEST_F(FollowBlocksTest, KeepAtConstantDistanceFollowsAReferential)
{
    OX3dEntity* leader = Entity("Leader", NuVector(0, 0, 10));
    const NuVector up(0, 1, 0);
    // The quarter turn lays the leader's Z axis along the world's X, so a point off its origin
    // lands elsewhere if the frame is ignored.
    leader->Rotate(&up, Degrees(90.0f));
    OXBehavior* block = KeepAt(NuVector(), 4.0f, 0.0f, false);
    FeedObject(block, 1, leader);
    Run(block);
    ExpectNear(Position(owner), NuVector(0, 0, 6), 1e-4f);
    // (0, 0, 4) of the leader's frame is (4, 0, 10) in the world.
    Feed(block, 0, NuVector(0, 0, 4));
    // Straight below the target (4, 0, 10) in Z, so stopping 4 short of it changes Z alone, from 0
    // to 6.
    const NuVector start(4, 0, 0);
    owner->SetPosition(&start);
    Run(block);
    ExpectNear(Position(owner), NuVector(4, 0, 6), 1e-4f);

    OXBehavior* old = KeepAt(NuVector(), 4.0f, 0.0f, false);
    // Once removed, the parameter is the caller's to destroy. The inputs behind it move down by
    // one: the referential is now 0 and the distance 1.
    context->DestroyObject(old->RemoveInputParameter(0));
    FeedDefaults(old);
    FeedObject(old, 0, leader);
    Feed(old, 1, 4.0f);
    owner->SetPosition(&start);
    Run(old);
    // The offset (4, 0, -10) is about 10.77 long and is shortened to 4, which gives roughly (1.49,
    // 0, 6.29).
    ExpectNear(Position(owner), NuVector(0, 0, 10) + (start - NuVector(0, 0, 10)) * (4.0f / (start - NuVector(0, 0, 10)).Magnitude()),
               1e-4f);
}

// Eigen's constructor takes w first, although it stores the coefficients as x, y, z, w.
Eigen::Quaternionf ToEigen(const NuQuaternion& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }

class MimicTest : public TransformBlocksTest
{
protected:
    void SetUp() override
    {
        // gtest calls only the most derived SetUp, so the base one has to be called by hand,
        // before the fixture is used.
        TransformBlocksTest::SetUp();
        model = Entity("Model", NuVector(4, -2, 6));
        const NuVector axis(1, 2, 3);
        model->Rotate(&axis, 2.0f);
        // Three different factors, so that mixed-up axes show in the scale checks.
        const NuVector scale(2, 3, 0.5f);
        model->SetScale(&scale, 0, 1);
    }

    OXBehavior* Mimic(float speed, bool timed)
    {
        OXBehavior* block = Block(MimicGuid);
        FeedDefaults(block);
        FeedObject(block, 0, model);
        // The three speeds get one value, so a single share describes position, rotation and scale
        // alike.
        for (int input : { 2, 4, 6 })
            Feed(block, input, speed);
        SetLocal(block, TimeBasedSetting, timed ? 1 : 0);
        return block;
    }

    OX3dEntity* model = nullptr;
};

TEST_F(MimicTest, AtFullSpeedTheEntityTakesTheModelsPlaceTurnAndScale)
{
    const blockharness::BlockRun run = Run(Mimic(1.0f, false));
    EXPECT_EQ(run.Result, OXBR_OK);
    ExpectNear(owner->GetWorldMatrix(), model->GetWorldMatrix(), 1e-4f);
}

// Part way, the rotation is Eigen's slerp, the short way round even when
// the two quaternions have a negative dot product; position and scale mix
// linearly.
TEST_F(MimicTest, PartWayTheRotationIsTheShortSphericalBlend)
{
    // The angles turn about the model's own axis, whose angle is 2. From 5.8 the direct way is
    // 3.8, more than half a turn, so the short way runs on through the full turn, about 2.48.
    // Time-based, 0.1 × 20 ms × 0.07 gives a share of 0.14, and 0.5 × 100 × 0.07 = 3.5 is cut to
    // 1.
    const struct
    {
        const char* Case;
        float Angle;
        float Speed;
        bool Timed;
        float Delta;
        float Share;
    } cases[] = {
        { "30 %", 0.4f, 0.3f, false, 0.0f, 0.3f },
        { "negative dot product", 5.8f, 0.3f, false, 0.0f, 0.3f },
        { "nearly the same turn", 1.95f, 0.5f, false, 0.0f, 0.5f },
        { "10 % over 20 ms", 0.4f, 0.1f, true, 20.0f, 0.14f },
        { "time-based above 1 is 1", 0.4f, 0.5f, true, 100.0f, 1.0f },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        // Clears the position, turn and scale of the case before; the linear mixes checked below
        // start from the origin and from scale 1.
        owner->SetWorldMatrix(NuMatrix());
        const NuVector axis(1, 2, 3);
        owner->Rotate(&axis, entry.Angle);
        NuQuaternion from, to;
        owner->GetQuaternion(&from);
        model->GetQuaternion(&to);
        // Worked out before the run, which turns the owner away from its starting quaternion.
        const Eigen::Quaternionf expected = ToEigen(from).slerp(entry.Share, ToEigen(to));
        SetDeltaTime(entry.Delta);
        Run(Mimic(entry.Speed, entry.Timed));
        NuQuaternion turned;
        owner->GetQuaternion(&turned);
        // q and -q are the same rotation, hence the absolute value. The dot product is the cosine
        // of half the angle between the two, so the tolerance allows about 0.03 radians.
        EXPECT_NEAR(std::fabs(ToEigen(turned).dot(expected)), 1.0f, 1e-4f);
        ExpectNear(Position(owner), NuVector(4, -2, 6) * entry.Share, 1e-4f);
        NuVector scale;
        owner->GetScale(&scale, 1);
        // At a share of 0.3 the scale is (1.3, 1.6, 0.85).
        ExpectNear(scale, NuVector(1, 1, 1) + (NuVector(2, 3, 0.5f) - NuVector(1, 1, 1)) * entry.Share, 1e-4f);
    }
}

TEST_F(MimicTest, OnlyTheCopiedPartsFollowAndNoModelMeansNoChange)
{
    OXBehavior* block = Mimic(1.0f, false);
    // Inputs 3 and 5 switch off the copying of rotation and scale; position stays on.
    Feed(block, 3, 0);
    Feed(block, 5, 0);
    Run(block);
    ExpectNear(Position(owner), NuVector(4, -2, 6), 1e-5f);
    // One row shows both: a copied turn would tilt it and a copied scale would make it 2 long.
    ExpectNear(owner->GetWorldMatrix().GetRow(0), NuVector(1, 0, 0), 1e-5f);
    // A copy, not a reference, so the second run cannot change what it is compared with.
    const NuMatrix before = owner->GetWorldMatrix();
    FeedObject(block, 0, nullptr);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    ExpectNear(owner->GetWorldMatrix(), before);
}

} // namespace
