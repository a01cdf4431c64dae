/*
 * Solves inverse kinematics on small arms of unit bones and checks where the end body lands, which
 * requests are refused and how the effectors travel through a chunk. SetUp makes one chain object
 * per test; Arm builds the bodies, links them parent to child and puts its first and last body on
 * that chain as effectors. A test then calls SetEffectorWorldPosition and reads the outcome from
 * the bodies' world or local matrices. Calling Arm again moves the shared chain to the new bodies,
 * so effectors set by hand must be set after it.
 */
#include "ROXRenderManagerFixture.h"

#include "OXStateChunk.h"
#include "ROXBodyPart.h"
#include "ROXChunkRoundTrip.h"
#include "ROXKinematicChain.h"

#include <vector>

namespace {

constexpr float Tolerance = 1e-3f;

void ExpectVector(const NuVector& actual, const NuVector& expected, float tolerance = Tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

NuVector WorldPosition(ROXBodyPart* part) { return part->GetWorldMatrix().GetPosition(); }

} // namespace

class ROXKinematicChainTest : public ROXRenderManagerFixture
{
protected:
    // The base SetUp runs first because m_Context is used right after it. A failed ASSERT in SetUp
    // keeps the test body from running with a null chain.
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        m_Chain = dynamic_cast<ROXKinematicChain*>(m_Context->CreateObject(ROXKinematicChain::m_ClassID, "chain"));
        ASSERT_NE(m_Chain, nullptr);
    }

    // An arm of unit bones along X from the origin: body i sits at (i, 0, 0).
    std::vector<ROXBodyPart*> Arm(int count, uint32_t jointFlags = OX_JOINT_ACTIVE_X | OX_JOINT_ACTIVE_Y | OX_JOINT_ACTIVE_Z)
    {
        std::vector<ROXBodyPart*> bodies;
        for (int i = 0; i < count; ++i) {
            auto* body = dynamic_cast<ROXBodyPart*>(m_Context->CreateObject(ROXBodyPart::m_ClassID, "bone"));
            OXJointDesc joint;
            joint.Flags = jointFlags;
            body->SetRotationJoint(&joint);
            // The first body has no parent and gets no offset. Each later one is linked first and
            // then placed one unit along its parent's X, so three bodies sit at x = 0, 1 and 2.
            if (!bodies.empty()) {
                bodies.back()->AddChild(body, 0);
                NuMatrix local;
                local.SetPosition(NuVector(1.0f, 0.0f, 0.0f));
                body->SetLocalMatrix(local);
            }
            bodies.push_back(body);
        }
        // With a count of 1, front and back are the same body, which then serves as both
        // effectors.
        m_Chain->SetStartEffector(bodies.front());
        m_Chain->SetEndEffector(bodies.back());
        return bodies;
    }

    ROXKinematicChain* m_Chain = nullptr;
};

TEST_F(ROXKinematicChainTest, CountsLengthsAndElementsAlongTheHierarchy)
{
    std::vector<ROXBodyPart*> arm = Arm(4);
    // Four bodies have three bones between them, hence a length of 3. Passing a body ends the
    // count there instead of at the end effector, so arm[2] gives 3 bodies and arm[0] gives 1 body
    // of length 0.
    EXPECT_EQ(m_Chain->GetChainBodyCount(), 4);
    EXPECT_FLOAT_EQ(m_Chain->GetChainLength(), 3.0f);
    EXPECT_EQ(m_Chain->GetChainBodyCount(arm[0]), 1);
    EXPECT_FLOAT_EQ(m_Chain->GetChainLength(arm[0]), 0.0f);
    EXPECT_EQ(m_Chain->GetChainBodyCount(arm[2]), 3);
    EXPECT_EQ(m_Chain->GetElement(0), static_cast<OXBodyPart*>(arm[0]));
    EXPECT_EQ(m_Chain->GetElement(3), static_cast<OXBodyPart*>(arm[3]));
    EXPECT_EQ(m_Chain->GetElement(4), nullptr);
    EXPECT_EQ(m_Chain->GetElement(-1), nullptr);

    // A start that is not an ancestor: the bodies up to the topmost one.
    m_Chain->SetStartEffector(Arm(1)[0]);
    // Arm(1) has just made its lone body both effectors, so the end has to go back to the first
    // arm. The count is then 3, one fewer than with arm[0] as the start.
    m_Chain->SetEndEffector(arm[3]);
    EXPECT_EQ(m_Chain->GetChainBodyCount(), 3);
    m_Chain->SetStartEffector(nullptr);
    EXPECT_EQ(m_Chain->GetChainBodyCount(), 0);
    EXPECT_EQ(m_Chain->GetElement(0), nullptr);
}

TEST_F(ROXKinematicChainTest, RefusesWhatCannotBeSolved)
{
    const NuVector target(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(m_Chain->SetEffectorWorldPosition(&target), OXERR_INVALIDOPERATION);  // no effectors
    std::vector<ROXBodyPart*> arm = Arm(3);
    EXPECT_EQ(m_Chain->SetEffectorWorldPosition(nullptr), OXERR_INVALIDPARAMETER);
    // Naming arm[0] as the end leaves a chain of one body, with no bone to turn.
    EXPECT_EQ(m_Chain->SetEffectorWorldPosition(&target, nullptr, arm[0]), OXERR_INVALIDOPERATION);

    // Joint flags of 0 leave no axis to turn about. The refusal must also leave the pose alone:
    // the end stays at x = 2.
    std::vector<ROXBodyPart*> rigid = Arm(3, 0);
    EXPECT_EQ(m_Chain->SetEffectorWorldPosition(&target), OXERR_INVALIDOPERATION);
    ExpectVector(WorldPosition(rigid[2]), NuVector(2.0f, 0.0f, 0.0f));
}

TEST_F(ROXKinematicChainTest, FarTargetIsPulledInAlongTheLineFromTheStart)
{
    std::vector<ROXBodyPart*> arm = Arm(2);
    // The bone is 1 long and the target 5 away on Y, so the best end is (0, 1, 0), a quarter turn
    // from the starting pose. The wider tolerance is for the solved end; the start must not move.
    const NuVector target(0.0f, 5.0f, 0.0f);
    EXPECT_EQ(m_Chain->SetEffectorWorldPosition(&target), OX_OK);
    ExpectVector(WorldPosition(arm[1]), NuVector(0.0f, 1.0f, 0.0f), 0.05f);
    ExpectVector(WorldPosition(arm[0]), NuVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Chain->GetElementCount(), 2);
}

TEST_F(ROXKinematicChainTest, ReachableTargetsAreReachedWithinTheTolerance)
{
    // Their distances from the origin are about 1.41, 1.39 and 1.59, all within the arm's length
    // of 2.
    const NuVector targets[] = {{1.0f, 1.0f, 0.0f}, {0.5f, 0.5f, 1.2f}, {-1.0f, 1.2f, 0.3f}};
    for (const NuVector& target : targets) {
        // A new arm per target, so that each solve starts from the straight pose and not from the
        // previous result.
        std::vector<ROXBodyPart*> arm = Arm(3);
        EXPECT_EQ(m_Chain->SetEffectorWorldPosition(&target), OX_OK);
        EXPECT_LE((WorldPosition(arm[2]) - target).Magnitude(), 0.05f) << target.x << "," << target.y;
    }
}

TEST_F(ROXKinematicChainTest, JointsTurnedInTheirOwnFramesStillReachTheTarget)
{
    std::vector<ROXBodyPart*> arm = Arm(3);
    // Turn the first joint's frame so that its axes differ from the world's.
    NuMatrix turned = ROXJointRotationMatrix(NuVector(0.4f, 0.3f, 0.2f));
    arm[0]->SetLocalMatrix(turned);
    // About 1.41 from the origin, so within the arm's reach of 2.
    const NuVector target(0.8f, 1.0f, 0.6f);
    EXPECT_EQ(m_Chain->SetEffectorWorldPosition(&target), OX_OK);
    EXPECT_LE((WorldPosition(arm[2]) - target).Magnitude(), 0.05f);
}

TEST_F(ROXKinematicChainTest, TargetInAReferentialIsMadeWorld)
{
    std::vector<ROXBodyPart*> arm = Arm(3);
    auto* referential = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, "frame"));
    // The frame is moved but not turned, so the local point (0, 1, 0) is (1, 1, 0) in the world.
    referential->SetPosition(1.0f, 0.0f, 0.0f);
    const NuVector local(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(m_Chain->SetEffectorWorldPosition(&local, referential), OX_OK);
    EXPECT_LE((WorldPosition(arm[2]) - NuVector(1.0f, 1.0f, 0.0f)).Magnitude(), 0.05f);
}

TEST_F(ROXKinematicChainTest, LimitedJointsStayWithinTheirLimits)
{
    // Turning each joint by 0.3 about Z reaches the first target; the second
    // would need a quarter turn.
    struct Case {
        NuVector Target;
        // When false, just the joint limits are checked, neither the returned code nor the end
        // position. With both joints at 0.3 the end is at x = cos 0.3 + cos 0.6 = 1.781, y = sin
        // 0.3 + sin 0.6 = 0.860, the first target.
        bool Reachable;
    } cases[] = {
        {{1.7803f, 0.8601f, 0.0f}, true},
        {{0.0f, 2.0f, 0.0f}, false},
    };
    for (const Case& test : cases) {
        std::vector<ROXBodyPart*> arm = Arm(3, OX_JOINT_ACTIVE_Z | OX_JOINT_LIMITED_Z);
        for (ROXBodyPart* body : arm) {
            OXJointDesc joint;
            // The joint is read back before it is changed, so the flags given to Arm stay in
            // place.
            body->GetRotationJoint(&joint);
            joint.MinAngles.z = -0.5f;
            joint.MaxAngles.z = 0.5f;
            body->SetRotationJoint(&joint);
        }
        const OXERROR result = m_Chain->SetEffectorWorldPosition(&test.Target);
        if (test.Reachable) {
            EXPECT_EQ(result, OX_OK);
            EXPECT_LE((WorldPosition(arm[2]) - test.Target).Magnitude(), 0.05f);
        }
        // The last body is left out: turning it does not move its own origin, which is the point
        // being solved for.
        for (int i = 0; i < 2; ++i) {
            const float angle = ROXJointEulerAngles(arm[i]->GetLocalMatrix()).z;
            EXPECT_GE(angle, -0.5f - 1e-4f) << test.Reachable;
            EXPECT_LE(angle, 0.5f + 1e-4f) << test.Reachable;
        }
    }
}

TEST_F(ROXKinematicChainTest, ChunkKeepsTheEffectorsAndDeletionClearsThem)
{
    std::vector<ROXBodyPart*> arm = Arm(3);
    OXStateChunk* chunk = RereadChunk(m_Chain->Save(nullptr, 0xFF));
    auto* loaded = dynamic_cast<ROXKinematicChain*>(m_Context->CreateObject(ROXKinematicChain::m_ClassID));
    EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetStartEffector(), static_cast<OXBodyPart*>(arm[0]));
    EXPECT_EQ(loaded->GetEndEffector(), static_cast<OXBodyPart*>(arm[2]));
    EXPECT_EQ(loaded->IsObjectUsed(arm[2], ROXBodyPart::m_ClassID), 1);

    // Destroying a body must clear the loaded chain's pointer to it, or the chain would be left
    // pointing at a destroyed object.
    m_Context->DestroyObject(arm[2]);
    EXPECT_EQ(loaded->GetEndEffector(), nullptr);
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXKinematicChainTest, ChunkEffectorsOfAnotherClassAreNotTaken)
{
    std::vector<ROXBodyPart*> arm = Arm(2);
    OX3dEntity* entity = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY));
    // Written by hand because the start slot has to hold a plain 3D entity. Load still succeeds:
    // the start stays null and the entity does not count as used, while the body part after it is
    // taken as the end.
    OXStateChunk* chunk = WrittenChunk(ROXKinematicChain::m_ClassID, 1, [&](OXStateChunk& written) {
        written.WriteIdentifier(ROXKinematicChain::EffectorsIdentifier);
        written.WriteObjectID(0);
        written.WriteObject(entity);
        written.WriteObject(arm[1]);
    });
    auto* loaded = dynamic_cast<ROXKinematicChain*>(m_Context->CreateObject(ROXKinematicChain::m_ClassID));
    EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetStartEffector(), nullptr);
    EXPECT_EQ(loaded->IsObjectUsed(entity, OXCID_BODYPART), 0);
    EXPECT_EQ(loaded->GetEndEffector(), static_cast<OXBodyPart*>(arm[1]));
}
