// The blend paths of secondary animations, frame by frame, on a character
// of real keyed animations: which animation holds the limb at each step,
// how far the private transition has come, and when the record goes.
#include "ROXRenderManagerFixture.h"

#include "CharacterRig.h"
#include "ROXAnimation.h"

#include <string>

class ROXCharacterAnimationTest : public ROXRenderManagerFixture
{
protected:
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        m_Rig = CharacterRig::Make(m_Context);
        ASSERT_EQ(m_Rig.Character->SetNextActiveAnimation(m_Rig.Walk, OX_TRANSITION_IMMEDIATE), OX_OK);
        Frame();
        ASSERT_EQ(m_Rig.Character->GetActiveAnimation(), static_cast<OXAnimation*>(m_Rig.Walk));
    }

    void Frame() { m_Rig.Character->ProcessAnimation(CharacterRig::FrameMilliseconds); }

    OXAnimation* LimbHeldBy() { return m_Rig.Limb->GetExclusiveAnimation(); }

    int KeyedAnimationCount() { return m_Context->GetObjectsCountByClassID(OXCID_KEYEDANIMATION); }

    CharacterRig m_Rig;
};

TEST_F(ROXCharacterAnimationTest, BlendInHandsOverToTheAnimationAndBlendsOutAtItsEnd)
{
    const int keyedBefore = KeyedAnimationCount();
    ASSERT_EQ(m_Rig.Character->PlaySecondaryAnimation(m_Rig.Wave, 2.0f, OX_SECONDARY_ONCE | OX_SECONDARY_BLEND, 3.0f),
              OX_OK);
    // Blending in: a private transition of the blend length holds the limb
    // only (the root has no motion in the wave), at the pace of the active
    // animation's length (20 frames a second).
    OXAnimation* transition = LimbHeldBy();
    ASSERT_NE(transition, nullptr);
    EXPECT_NE(transition, static_cast<OXAnimation*>(m_Rig.Wave));
    EXPECT_NE(transition->GetFlags() & OX_ANIMATION_SECONDARYTRANSITION, 0u);
    EXPECT_EQ(KeyedAnimationCount(), keyedBefore + 1);
    EXPECT_EQ(m_Rig.Root->GetExclusiveAnimation(), nullptr);
    EXPECT_FLOAT_EQ(transition->GetLength(), 3.0f);
    EXPECT_FLOAT_EQ(transition->GetFrame(), 0.0f);

    struct Step {
        OXAnimation* Holder;
        float TransitionFrame;  // -1: not checked
        float WaveFrame;        // -1: not checked
        int Records;
    };
    OXAnimation* wave = m_Rig.Wave;
    const Step steps[] = {
        {transition, 2.0f, -1.0f, 1},   // 2 frames of the transition's 3
        {wave, -1.0f, 3.0f, 1},         // past its end by 1: the wave from 1 + start frame 2
        {wave, -1.0f, 4.0f, 1}, {wave, -1.0f, 5.0f, 1}, {wave, -1.0f, 6.0f, 1}, {wave, -1.0f, 7.0f, 1},
        {transition, 0.0f, 7.0f, 1},    // the wave's end: it blends out, now at 8 frames a second
        {transition, 0.8f, -1.0f, 1}, {transition, 1.6f, -1.0f, 1}, {transition, 2.4f, -1.0f, 1},
        {nullptr, -1.0f, -1.0f, 0},     // the blend-out ended: the record and the hold go
    };
    for (size_t index = 0; index < std::size(steps); ++index) {
        SCOPED_TRACE("frame " + std::to_string(index + 1));
        const Step& step = steps[index];
        Frame();
        EXPECT_EQ(LimbHeldBy(), step.Holder);
        EXPECT_EQ(m_Rig.Character->GetSecondaryAnimationCount(), step.Records);
        if (step.TransitionFrame >= 0.0f) {
            EXPECT_NEAR(transition->GetFrame(), step.TransitionFrame, 1e-4f);
        }
        if (step.WaveFrame >= 0.0f) {
            EXPECT_NEAR(m_Rig.Wave->GetFrame(), step.WaveFrame, 1e-4f);
        }
        EXPECT_EQ(m_Rig.Root->GetExclusiveAnimation(), nullptr);
        // Taking or letting go of a part never takes it from its parent.
        EXPECT_EQ(m_Rig.Limb->GetParent(), static_cast<OX3dEntity*>(m_Rig.Root));
        EXPECT_EQ(m_Rig.Root->GetParent(), static_cast<OX3dEntity*>(m_Rig.Character));
    }

    // The slot keeps its private transition for the next animation it plays.
    ASSERT_EQ(m_Rig.Character->PlaySecondaryAnimation(m_Rig.Wave, 0.0f, OX_SECONDARY_BLEND, 2.0f), OX_OK);
    EXPECT_EQ(LimbHeldBy(), transition);
    EXPECT_EQ(KeyedAnimationCount(), keyedBefore + 1);
}

TEST_F(ROXCharacterAnimationTest, BlendingStopsTakeOverFromPlayingAndFromBlendingIn)
{
    // From playing: the wave itself is the source of the blend-out.
    ASSERT_EQ(m_Rig.Character->PlaySecondaryAnimation(m_Rig.Wave, 0.0f, OX_SECONDARY_LOOP), OX_OK);
    EXPECT_EQ(LimbHeldBy(), static_cast<OXAnimation*>(m_Rig.Wave));
    ASSERT_EQ(m_Rig.Character->StopSecondaryAnimationEx(m_Rig.Wave, true, 4.0f), OX_OK);
    OXAnimation* transition = LimbHeldBy();
    ASSERT_NE(transition, nullptr);
    EXPECT_NE(transition, static_cast<OXAnimation*>(m_Rig.Wave));
    EXPECT_FLOAT_EQ(transition->GetLength(), 4.0f);
    Frame();
    EXPECT_NEAR(transition->GetFrame(), 0.8f, 1e-4f);
    // Stopping again while it blends out changes nothing.
    EXPECT_EQ(m_Rig.Character->StopSecondaryAnimationEx(m_Rig.Wave, true, 9.0f), OX_OK);
    EXPECT_NEAR(transition->GetFrame(), 0.8f, 1e-4f);
    EXPECT_FLOAT_EQ(transition->GetLength(), 4.0f);
    for (int frame = 2; frame <= 4; ++frame) {
        Frame();
        EXPECT_EQ(LimbHeldBy(), transition) << frame;
        EXPECT_EQ(m_Rig.Character->GetSecondaryAnimationCount(), 1) << frame;
    }
    Frame();
    EXPECT_EQ(m_Rig.Character->GetSecondaryAnimationCount(), 0);
    EXPECT_EQ(LimbHeldBy(), nullptr);

    // From blending in: the blend-in under way is the source.
    ASSERT_EQ(m_Rig.Character->PlaySecondaryAnimation(m_Rig.Wave, 0.0f, OX_SECONDARY_BLEND, 3.0f), OX_OK);
    EXPECT_EQ(LimbHeldBy(), transition) << "the slot's transition again";
    Frame();
    ASSERT_EQ(m_Rig.Character->StopSecondaryAnimationEx(m_Rig.Wave, true, 2.0f), OX_OK);
    EXPECT_EQ(LimbHeldBy(), transition);
    EXPECT_FLOAT_EQ(transition->GetLength(), 2.0f);
    EXPECT_FLOAT_EQ(transition->GetFrame(), 0.0f);
    // Built from itself, the transition takes the pace of its own former
    // length: 3 frames a second, 0.3 frame a call.
    EXPECT_FLOAT_EQ(transition->GetLinkedFrameRate(), 3.0f);
    for (int frame = 1; frame <= 6; ++frame) {
        Frame();
        EXPECT_EQ(LimbHeldBy(), transition) << frame;
    }
    Frame();
    EXPECT_EQ(m_Rig.Character->GetSecondaryAnimationCount(), 0);
    EXPECT_EQ(LimbHeldBy(), nullptr);
}

TEST_F(ROXCharacterAnimationTest, PlainStopsBlendOnlyWhenTheAnimationsOwnModeSaysSo)
{
    for (bool blend : {true, false}) {
        SCOPED_TRACE(blend);
        m_Rig.Wave->SetSecondaryMode(OX_SECONDARY_LOOP | (blend ? static_cast<uint32_t>(OX_SECONDARY_BLEND) : 0u));
        ASSERT_EQ(m_Rig.Character->PlaySecondaryAnimation(m_Rig.Wave, 0.0f, OX_SECONDARY_LOOP), OX_OK);
        ASSERT_EQ(m_Rig.Character->StopSecondaryAnimation(m_Rig.Wave, 2.0f), OX_OK);
        EXPECT_EQ(m_Rig.Character->GetSecondaryAnimationCount(), blend ? 1 : 0);
        if (blend) {
            ASSERT_NE(LimbHeldBy(), nullptr);
            EXPECT_NE(LimbHeldBy(), static_cast<OXAnimation*>(m_Rig.Wave));
            m_Rig.Character->FlushSecondaryAnimations();
        }
        EXPECT_EQ(LimbHeldBy(), nullptr);
    }
}

TEST_F(ROXCharacterAnimationTest, BlendOfAnAnimationThatIsNotKeyedWaitsInactive)
{
    auto* plain = ROXAnimation::Cast(m_Context->CreateObject(ROXAnimation::m_ClassID, "plain"));
    plain->SetLength(5.0f);
    m_Rig.Character->AddAnimation(plain);
    ASSERT_EQ(m_Rig.Character->PlaySecondaryAnimation(plain, 3.0f, OX_SECONDARY_BLEND, 2.0f), OX_OK);
    // A keyed secondary over an active animation that is not keyed waits too.
    ROXCharacter* other = m_Rig.Character;
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    EXPECT_EQ(other->GetSecondaryAnimationCount(), 1);
    EXPECT_EQ(other->GetSecondaryAnimation(0), static_cast<OXAnimation*>(plain));
    EXPECT_FLOAT_EQ(plain->GetFrame(), 0.0f);
    EXPECT_EQ(LimbHeldBy(), nullptr);

    other->FlushSecondaryAnimations();
    other->SetActiveAnimation(plain);
    const float waveFrame = m_Rig.Wave->GetFrame();
    ASSERT_EQ(other->PlaySecondaryAnimation(m_Rig.Wave, 1.0f, OX_SECONDARY_BLEND, 2.0f), OX_OK);
    Frame();
    EXPECT_EQ(other->GetSecondaryAnimationCount(), 1);
    EXPECT_FLOAT_EQ(m_Rig.Wave->GetFrame(), waveFrame);
    EXPECT_EQ(LimbHeldBy(), nullptr);
}

// The character poses its body parts from the walk it plays: the root's
// motion carries the character half a unit a frame, the limb turns with
// the walk's frame, and a secondary animation poses the part it holds.
TEST_F(ROXCharacterAnimationTest, TheAnimationPlayedPosesTheBodyPartsAndWalksTheCharacter)
{
    // The turn of the rig's rotation keys about Y (their quaternions turn X
    // towards +Z).
    auto yaw = [](ROXBodyPart* part) {
        const NuVector x = part->GetLocalMatrix().GetRow(0);
        return std::atan2(x.z, x.x);
    };
    float before = m_Rig.Character->GetWorldMatrix().GetPosition().x;
    for (int frame = 2; frame <= 6; ++frame) {
        Frame();
        const float x = m_Rig.Character->GetWorldMatrix().GetPosition().x;
        EXPECT_NEAR(x - before, 0.5f, 1e-4f) << frame;
        EXPECT_NEAR(m_Rig.Root->GetWorldMatrix().GetPosition().x, x, 1e-4f) << "the character follows its root";
        EXPECT_NEAR(yaw(m_Rig.Limb), 0.5f * m_Rig.Walk->GetStep(), 1e-3f) << frame;
        before = x;
    }
    ASSERT_EQ(m_Rig.Character->PlaySecondaryAnimation(m_Rig.Wave, 4.0f, OX_SECONDARY_LOOP), OX_OK);
    Frame();
    EXPECT_NEAR(yaw(m_Rig.Limb), 1.0f * m_Rig.Wave->GetStep(), 1e-3f) << "the wave holds the limb";
    EXPECT_NEAR(m_Rig.Character->GetWorldMatrix().GetPosition().x - before, 0.5f, 1e-4f) << "the walk still walks";
}

// A blend poses the parts from one animation towards the other but
// carries the character nowhere; the animation blended into walks it again.
TEST_F(ROXCharacterAnimationTest, ABlendBetweenAnimationsCarriesTheCharacterNowhere)
{
    Frame();
    const uint32_t blend = OX_TRANSITION_BLEND | OX_TRANSITION_BLENDBEST;
    for (OXAnimation* target : { static_cast<OXAnimation*>(m_Rig.Idle), static_cast<OXAnimation*>(m_Rig.Walk) }) {
        SCOPED_TRACE(target->GetName());
        ASSERT_EQ(m_Rig.Character->SetNextActiveAnimation(target, blend, 3.0f), OX_OK);
        ASSERT_EQ(m_Rig.Character->GetActiveAnimation(), m_Rig.Character->GetTransitionAnimation());
        const float before = m_Rig.Character->GetWorldMatrix().GetPosition().x;
        while (m_Rig.Character->GetActiveAnimation() == m_Rig.Character->GetTransitionAnimation()) {
            EXPECT_NEAR(m_Rig.Character->GetWorldMatrix().GetPosition().x, before, 1e-4f);
            Frame();
        }
        EXPECT_EQ(m_Rig.Character->GetActiveAnimation(), target);
        Frame();
    }
    const float walking = m_Rig.Character->GetWorldMatrix().GetPosition().x;
    Frame();
    EXPECT_NEAR(m_Rig.Character->GetWorldMatrix().GetPosition().x - walking, 0.5f, 1e-4f);
}
