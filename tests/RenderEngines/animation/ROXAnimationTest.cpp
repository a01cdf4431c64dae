/*
 * Checks a plain ROXAnimation on its own. One test follows the arithmetic that ties step, frame,
 * length and frame rate together and the masks its mode setters apply; the other carries the
 * settings through a state chunk and reads an older chunk layout. Both get their objects from one
 * helper of the fixture class and work by setting a value and reading it back.
 */
#include "ROXRenderManagerFixture.h"

#include "OX3dEntity.h"
#include "OXStateChunk.h"
#include "ROXAnimation.h"

class ROXAnimationTest : public ROXRenderManagerFixture
{
protected:
    ROXAnimation* NewAnimation()
    {
        auto* animation = ROXAnimation::Cast(m_Context->CreateObject(OXCID_ANIMATION));
        EXPECT_NE(animation, nullptr);
        return animation;
    }
};

TEST_F(ROXAnimationTest, TimelineAndModes)
{
    ROXAnimation* animation = NewAnimation();
    EXPECT_EQ(animation->GetLength(), 100.0f);
    EXPECT_EQ(animation->GetFlags(), static_cast<uint32_t>(OX_ANIMATION_DEFAULTFLAGS));
    // Frame and step are one position in two units: with the default length of 100, frame 25 is
    // step 25 / 100 = 0.25.
    animation->SetFrame(25.0f);
    EXPECT_EQ(animation->GetStep(), 0.25f);
    EXPECT_EQ(animation->GetFrame(), 25.0f);

    // Linked at 30 frames per second by default: one second is 30 frames.
    EXPECT_FLOAT_EQ(animation->GetNextFrame(1000.0f), 55.0f);
    // Once unlinked, the elapsed time no longer counts: the same 1000 ms now gives 25 + 1 = 26.
    // The rate of 60 is still stored and can be read back.
    animation->LinkToFrameRate(0, 60.0f);
    EXPECT_EQ(animation->IsLinkedToFrameRate(), 0);
    EXPECT_FLOAT_EQ(animation->GetNextFrame(1000.0f), 26.0f);
    EXPECT_EQ(animation->GetLinkedFrameRate(), 60.0f);

    // The setter masks its argument: 0xFF comes back as 0xEC, without bits 0x01, 0x02 and 0x10.
    // The transition mode below likewise drops 0x200.
    animation->SetSecondaryMode(0xFF);
    EXPECT_EQ(animation->GetSecondaryMode(), 0xECu);
    animation->SetTransitionMode(0x3FF);
    EXPECT_EQ(animation->GetTransitionMode(), 0x1FFu);
    EXPECT_EQ(animation->GetSecondaryMode(), 0xECu) << "the two modes share no bit";
    animation->SetCanBeInterrupted(0);
    EXPECT_EQ(animation->CanBeInterrupted(), 0);
    animation->SetRootOrientationFlag(1);
    EXPECT_NE(animation->GetRootOrientationFlag(), 0);

    // The plain animation has nothing to merge, center or blend.
    EXPECT_EQ(animation->MergeAnimations(NewAnimation()), nullptr);
    EXPECT_EQ(animation->BuildTransition(NewAnimation(), NewAnimation(), 0, 10.0f, 0.0f), 0.0f);
}

TEST_F(ROXAnimationTest, SavedTimelineLoadsBack)
{
    ROXAnimation* animation = NewAnimation();
    OX3dEntity* root = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY));
    animation->SetRootEntity(root);
    animation->SetLength(48.0f);
    animation->SetStep(0.5f);
    animation->LinkToFrameRate(1, 24.0f);
    animation->SetCanBeInterrupted(0);

    OXStateChunk* chunk = animation->Save(nullptr, 0x3D0);
    ASSERT_NE(chunk, nullptr);
    // Loading into a second object in the same context lets the saved root reference resolve to
    // the very same entity, so the pointers can be compared.
    ROXAnimation* loaded = NewAnimation();
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetLength(), 48.0f);
    EXPECT_EQ(loaded->GetStep(), 0.5f);
    EXPECT_EQ(loaded->GetFlags(), animation->GetFlags());
    EXPECT_EQ(loaded->GetLinkedFrameRate(), 24.0f);
    EXPECT_EQ(loaded->GetRootEntity(), root);

    // Older data: can-be-interrupted, linked and frame rate in twelve bytes.
    chunk = CreateOXStateChunk(OXCID_ANIMATION);
    chunk->StartWrite();
    chunk->WriteIdentifier(0x10);
    chunk->WriteInt(0);
    chunk->WriteInt(1);
    chunk->WriteFloat(12.0f);
    chunk->CloseChunk();
    ROXAnimation* older = NewAnimation();
    ASSERT_EQ(older->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(older->CanBeInterrupted(), 0);
    EXPECT_NE(older->IsLinkedToFrameRate(), 0);
    EXPECT_EQ(older->GetLinkedFrameRate(), 12.0f);
    EXPECT_EQ(older->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}
