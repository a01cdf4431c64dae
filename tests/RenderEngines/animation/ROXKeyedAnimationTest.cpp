/*
 * Tests keyed animations, which group the object animations of a character's entities, against a
 * live context from the fixture. The tests share a small hierarchy of character, root and limb,
 * and build short position animations on those entities. They follow the list of object animations
 * and the root entity derived from it, then centering and saving, and finally transitions and
 * merges that combine two keyed animations into one.
 */
#include "ROXRenderManagerFixture.h"

#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXAnimController.h"
#include "OXCharacter.h"
#include "OXStateChunk.h"
#include "ROXKeyedAnimation.h"
#include "ROXObjectAnimation.h"

#include <cstring>

// Objects are created through m_Context and are not deleted by the tests themselves. The one
// removal is made through the context too.
class ROXKeyedAnimationTest : public ROXRenderManagerFixture
{
protected:
    // The base SetUp has to run first, because the objects below are created through m_Context.
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        m_Character = dynamic_cast<OXCharacter*>(m_Context->CreateObject(OXCID_CHARACTER));
        ASSERT_NE(m_Character, nullptr);
        // character -> root -> limb
        m_Root = NewEntity();
        m_Limb = NewEntity();
        m_Root->SetParent(m_Character);
        m_Limb->SetParent(m_Root);
    }

    OX3dEntity* NewEntity() { return OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY)); }

    // Both arguments may be null: the transition test starts without a name or a character, and
    // the merge test uses a missing character as a failure case.
    ROXKeyedAnimation* NewKeyed(const char* name, OXCharacter* character)
    {
        auto* keyed = ROXKeyedAnimation::Cast(m_Context->CreateObject(OXCID_KEYEDANIMATION, name));
        EXPECT_NE(keyed, nullptr);
        keyed->SetCharacter(character);
        return keyed;
    }

    // An object animation of the entity moving to end over 10 frames.
    OXObjectAnimation* NewObjectAnimation(OX3dEntity* entity, NuVector end = {10, 0, 0})
    {
        auto* animation = OXObjectAnimation::Cast(m_Context->CreateObject(OXCID_OBJECTANIMATION));
        EXPECT_NE(animation, nullptr);
        animation->SetLength(10.0f);
        // Left at its default, the origin, so the motion from start to end is simply the end value
        // spread over 10 frames. At frame 5 an entity is halfway there.
        NuVector start;
        animation->AddPositionKey(0.0f, &start);
        animation->AddPositionKey(10.0f, &end);
        animation->SetEntity(entity);
        return animation;
    }

    OXCharacter* m_Character = nullptr;
    OX3dEntity* m_Root = nullptr;
    OX3dEntity* m_Limb = nullptr;
};

TEST_F(ROXKeyedAnimationTest, RootEntityAndItsCachedAnimation)
{
    // The limb is added first on purpose. The root entity then has to be found by climbing from
    // the limb to its parent, and cannot be read straight off the first list entry.
    ROXKeyedAnimation* keyed = NewKeyed("Walk", m_Character);
    EXPECT_EQ(keyed->AddObjectAnimation(nullptr), -1);
    EXPECT_EQ(keyed->RemoveObjectAnimation(nullptr), -1);
    OXObjectAnimation* limb = NewObjectAnimation(m_Limb);
    OXObjectAnimation* rootFirst = NewObjectAnimation(m_Root);
    OXObjectAnimation* rootSecond = NewObjectAnimation(m_Root);
    for (OXObjectAnimation* animation : {limb, rootFirst, rootSecond})
        EXPECT_EQ(keyed->AddObjectAnimation(animation), 0);
    EXPECT_EQ(ROXObjectAnimation::Cast(limb)->GetParentAnimation(), static_cast<OXKeyedAnimation*>(keyed));

    // Walking up from the first animated entity to the child of the character.
    EXPECT_EQ(keyed->GetRootEntity(), m_Root);
    EXPECT_EQ(keyed->FindObjectAnimation(m_Root), rootFirst);
    EXPECT_EQ(keyed->FindObjectAnimation(m_Limb), limb);
    // An entity without an animation in the list gives null, not the root animation.
    EXPECT_EQ(keyed->FindObjectAnimation(NewEntity()), nullptr);

    // Reordered: the cached root animation is still the answer.
    keyed->RemoveObjectAnimation(rootFirst);
    // The list is now limb, rootSecond, rootFirst. A plain search from the front would meet
    // rootSecond first, so getting rootFirst shows that the remembered animation is used.
    keyed->AddObjectAnimation(rootFirst);
    EXPECT_EQ(keyed->GetObjectAnimation(1), rootSecond);
    EXPECT_EQ(keyed->FindObjectAnimation(m_Root), rootFirst);
    // Removed: the next animation of the root takes its place.
    keyed->RemoveObjectAnimation(rootFirst);
    EXPECT_EQ(keyed->FindObjectAnimation(m_Root), rootSecond);
    // Two animations are left, which makes 2 the first index past the end.
    EXPECT_EQ(keyed->GetObjectAnimation(2), nullptr);
    EXPECT_EQ(keyed->GetObjectAnimation(-1), nullptr);

    // The keyed step is recorded only.
    keyed->SetStep(0.5f);
    // Row 3 of the local matrix is the position. It is still zero, so setting the step has not
    // moved the root.
    EXPECT_EQ(m_Root->GetLocalMatrix().GetRow(3), NuVector());

    // A deleted object animation leaves the list.
    ASSERT_EQ(m_Context->DestroyObject(limb), OX_OK);
    // Of limb and rootSecond only the latter is left. The root entity was first found through the
    // limb, so it has to be worked out again from an entity that is still animated.
    EXPECT_EQ(keyed->GetObjectAnimationCount(), 1);
    EXPECT_EQ(keyed->GetRootEntity(), m_Root) << "recomputed from rootSecond";
    EXPECT_EQ(keyed->ClearObjectAnimations(), 0);
    EXPECT_EQ(keyed->GetObjectAnimationCount(), 0);
}

TEST_F(ROXKeyedAnimationTest, CenterOffsetTravelsWithTheRootAnimation)
{
    ROXKeyedAnimation* keyed = NewKeyed("Run", m_Character);
    OXObjectAnimation* root = NewObjectAnimation(m_Root, {10, 4, 0});
    keyed->AddObjectAnimation(root);
    keyed->CenterAnimation(5.0f);
    // Frame 5 is halfway to (10, 4, 0), so the root stands at (5, 2, 0). The offset is the
    // negative of that and brings it back to the center.
    EXPECT_EQ(keyed->GetCenterOffset(), NuVector(-5, -2, 0));

    // Saved with the object animations' own chunks, then moved on and loaded back.
    OXStateChunk* chunk = keyed->Save(nullptr, 0x1000 | 0x100000 | 0x200000);
    ASSERT_NE(chunk, nullptr);
    // Moves the offset to another frame, and the next line empties the list. Loading then has to
    // restore both, and neither check can pass on leftover state.
    keyed->CenterAnimation(10.0f);
    keyed->ClearObjectAnimations();
    ASSERT_EQ(keyed->Load(chunk, nullptr), OX_OK);
    // The chunk returned by Save is released here by the caller, after loading has finished with
    // it.
    DeleteOXStateChunk(chunk);
    ASSERT_EQ(keyed->GetObjectAnimationCount(), 1);
    // The same object is back in the list, so loading relinks the existing animation and does not
    // create a new one.
    EXPECT_EQ(keyed->GetObjectAnimation(0), root);
    EXPECT_EQ(keyed->GetCenterOffset(), NuVector(-5, -2, 0));
    EXPECT_EQ(root->GetAppData(), nullptr) << "handed over";
    EXPECT_EQ(keyed->GetRootEntity(), m_Root);
}

TEST_F(ROXKeyedAnimationTest, TransitionRebuildsItsObjectAnimations)
{
    ROXKeyedAnimation* a = NewKeyed("A", m_Character);
    ROXKeyedAnimation* b = NewKeyed("B", m_Character);
    a->AddObjectAnimation(NewObjectAnimation(m_Root, {10, 0, 0}));
    a->AddObjectAnimation(NewObjectAnimation(m_Limb));
    b->AddObjectAnimation(NewObjectAnimation(m_Root, {0, 30, 0}));

    // More object animations than a: the extra ones are emptied.
    ROXKeyedAnimation* transition = NewKeyed(nullptr, nullptr);
    // Three entries against two in a and one in b. All of them start on the limb with a position
    // of their own, so a later change of entity or an empty slot comes from the build.
    for (int i = 0; i < 3; ++i)
        transition->AddObjectAnimation(NewObjectAnimation(m_Limb));

    // Blending to the same position: b resumes at its length times the merge factor.
    EXPECT_FLOAT_EQ(transition->BuildTransition(a, b, 0x100, 6.0f, 0.0f), 50.0f);
    for (ROXKeyedAnimation* built : {transition, a, b})
        EXPECT_NE(built->GetFlags() & OX_ANIMATION_TRANSITIONBUILT, 0u);
    EXPECT_EQ(transition->GetCharacter(), m_Character);
    EXPECT_EQ(transition->GetRootEntity(), m_Root);
    EXPECT_EQ(transition->GetLength(), 6.0f);
    EXPECT_EQ(transition->GetLinkedFrameRate(), 100.0f);
    // Building reuses the existing slots and does not shorten the list.
    ASSERT_EQ(transition->GetObjectAnimationCount(), 3);

    OXObjectAnimation* blended = transition->GetObjectAnimation(0);
    EXPECT_EQ(blended->GetEntity(), m_Root);
    EXPECT_EQ(blended->GetFlags(), static_cast<uint32_t>(OX_OBJECTANIMATION_TRANSITION));
    ASSERT_NE(blended->GetPositionController(), nullptr);
    NuVector start;
    NuVector end;
    // The two ends come from different sources: y = 30 exists only in b's root animation and x =
    // 10 only in a's. The second key sits at frame 6, the requested length of the transition, and
    // not at frame 10 of the sources.
    blended->EvaluatePosition(0.0f, &start);
    blended->EvaluatePosition(6.0f, &end);
    EXPECT_EQ(start, NuVector(0, 30, 0)) << "b's object animation at b's length as its step";
    EXPECT_EQ(end, NuVector(10, 0, 0));
    // Only the root is animated in both a and b. The limb has no counterpart in b, and the third
    // slot has no entry in a, so both slots lose their position and their flags.
    for (int i = 1; i < 3; ++i) {
        OXObjectAnimation* emptied = transition->GetObjectAnimation(i);
        EXPECT_FALSE(emptied->HasPosition()) << i;
        EXPECT_EQ(emptied->GetFlags(), 0u) << i;
    }

    // A missing animation, or the same one on both sides, gives 0. Animations of two different
    // characters are told apart from that by -1.
    EXPECT_EQ(transition->BuildTransition(nullptr, b, 0, 6.0f, 0.0f), 0.0f);
    EXPECT_EQ(transition->BuildTransition(a, a, 0, 6.0f, 0.0f), 0.0f);
    ROXKeyedAnimation* stranger = NewKeyed("Other", dynamic_cast<OXCharacter*>(m_Context->CreateObject(OXCID_CHARACTER)));
    EXPECT_EQ(transition->BuildTransition(a, stranger, 0, 6.0f, 0.0f), -1.0f);
}

TEST_F(ROXKeyedAnimationTest, MergeBlendsCommonEntitiesAndCopiesTheRest)
{
    ROXKeyedAnimation* a = NewKeyed("Walk", m_Character);
    ROXKeyedAnimation* b = NewKeyed("Wave", m_Character);
    b->SetLength(140.0f);
    // A sibling of the limb that only b animates, so each side has one entity the other lacks.
    OX3dEntity* hand = NewEntity();
    hand->SetParent(m_Root);
    a->AddObjectAnimation(NewObjectAnimation(m_Root));
    a->AddObjectAnimation(NewObjectAnimation(m_Limb));
    b->AddObjectAnimation(NewObjectAnimation(m_Root));
    b->AddObjectAnimation(NewObjectAnimation(hand));

    auto* merged = ROXKeyedAnimation::Cast(static_cast<OXObject*>(a->MergeAnimations(b)));
    ASSERT_NE(merged, nullptr);
    EXPECT_STREQ(merged->GetName(), "Walk+Wave");
    EXPECT_EQ(merged->IsMerged(), 1);
    EXPECT_EQ(merged->GetLength(), 140.0f);
    EXPECT_EQ(merged->GetCharacter(), m_Character);
    // The root is in both lists and becomes one merged entry. The limb from a and the hand from b
    // follow as copies, which makes three.
    ASSERT_EQ(merged->GetObjectAnimationCount(), 3);
    EXPECT_TRUE(merged->GetObjectAnimation(0)->IsMerged());
    EXPECT_EQ(merged->GetObjectAnimation(0)->GetEntity(), m_Root);
    // The copies share the keys they were copied from, length included.
    EXPECT_EQ(merged->GetObjectAnimation(1)->GetPositionController(),
              a->GetObjectAnimation(1)->GetPositionController());
    // Because the keys are shared, setting the merged length of 140 on a copy would also change
    // the source. The source still being 10 frames long shows that the copies are left at their
    // own length.
    EXPECT_EQ(a->GetObjectAnimation(1)->GetLength(), 10.0f);

    // With the second argument set, entities animated on one side only are left out, so just the
    // root remains.
    auto* common = ROXKeyedAnimation::Cast(static_cast<OXObject*>(a->MergeAnimations(b, 1)));
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetObjectAnimationCount(), 1);
    // A missing partner, or a first animation without a character, gives null and no half-built
    // result.
    EXPECT_EQ(a->MergeAnimations(nullptr), nullptr);
    EXPECT_EQ(NewKeyed("Lonely", nullptr)->MergeAnimations(b), nullptr) << "no character";
}

TEST_F(ROXKeyedAnimationTest, ObjectAnimationIndicesOutsideTheListAnswerNull)
{
    auto* keyed = ROXKeyedAnimation::Cast(m_Context->CreateObject(OXCID_KEYEDANIMATION));
    ASSERT_NE(keyed, nullptr);
    // On an empty list even index 0 is outside.
    EXPECT_EQ(keyed->GetObjectAnimation(0), nullptr);
    OXObjectAnimation* animation = OXObjectAnimation::Cast(m_Context->CreateObject(OXCID_OBJECTANIMATION));
    keyed->AddObjectAnimation(animation);
    // With one entry, 1 is the nearest index past the end and -1 the nearest before the start. The
    // value 1000 lies far beyond anything the list could have reserved for one entry.
    for (int index : {-1, 1, 1000})
        EXPECT_EQ(keyed->GetObjectAnimation(index), nullptr) << index;
    EXPECT_EQ(keyed->GetObjectAnimation(0), animation);
}
