// The animation set-up blocks on characters made here: binding object
// animations to body parts by name, merging two animations, sharing keys
// between characters of one hierarchy, and excluding entities from
// animation.
#include "CharactersFixture.h"
#include "OXGroup.h"

namespace {

using namespace characterstest;

// The tests build small characters and keyed animations, let a block work on them and then inspect
// the engine objects. A binding has two sides, the entity an object animation points to and the
// list that entity keeps; Bound reads the first and Lists the second. Some blocks do their work
// when run, while the obsolete blend and the key sharing do it in the Edited callback, so the way
// a test triggers a block matters. BlendedAnimationTest builds on this class with a character that
// already has two animations.
class AnimationSetupBlocksTest : public CharactersTest
{
protected:
    OX3dEntity* Bound(OXObjectAnimation* part) { return part->GetEntity(); }

    // Compares pointers and not names, since several object animations may share a name.
    bool Lists(OX3dEntity* entity, OXObjectAnimation* part)
    {
        for (int index = 0; index < entity->GetObjectAnimationCount(); ++index)
            if (entity->GetObjectAnimation(index) == part)
                return true;
        return false;
    }
};

// Exact names first; an object animation still unbound then takes a body
// part named like it plus two digits and one more character.
TEST_F(AnimationSetupBlocksTest, AddAnimationBindsByExactThenByNumberedName)
{
    OXCharacter* character = MakeCharacter("Hero", NuVector(), "Hip");
    OXBodyPart* hip = character->GetRootBodyPart();
    // Fits "Arm" in the numbered pass: two digits, "01", then the one character "x".
    OXBodyPart* arm = BodyPart(character, "Arm01x");
    // This name is three characters longer than "Leg", as the rule asks, but the second of them is
    // "a" and no digit. "Neck012x" below fails the other way, with four characters after "Neck".
    BodyPart(character, "Leg1ab");
    BodyPart(character, "Neck012x");
    OX3dEntity* elsewhere = Entity("Elsewhere");
    OXKeyedAnimation* walk = Keyed("walk", 10.0f);
    OXObjectAnimation* hipPart = Motion(walk, "Hip", elsewhere, 10.0f);
    // The part is put on the list of the wrong entity as well as pointing to it, so the block has
    // to undo both sides before binding it to the hip.
    elsewhere->AddObjectAnimation(hipPart);
    // The other three parts start without an entity; a null after the run therefore means that no
    // body part was accepted.
    OXObjectAnimation* armPart = Motion(walk, "Arm", nullptr, 10.0f);
    OXObjectAnimation* legPart = Motion(walk, "Leg", nullptr, 10.0f);
    OXObjectAnimation* neckPart = Motion(walk, "Neck", nullptr, 10.0f);
    OXBehavior* add = BlockOn(character, AddAnimationGuid);
    FeedObject(add, 0, walk);

    const blockharness::BlockRun run = Run(add);
    EXPECT_EQ(run.Result, 0);
    EXPECT_FALSE(run.InActive);
    EXPECT_TRUE(run.OutActive);
    // The animation as a whole now belongs to the character, even though two of its four parts
    // found no body part.
    EXPECT_EQ(walk->GetCharacter(), character);
    EXPECT_EQ(Bound(hipPart), hip);
    EXPECT_TRUE(Lists(hip, hipPart));
    EXPECT_FALSE(Lists(elsewhere, hipPart)) << "taken from the entity it had";
    EXPECT_EQ(Bound(armPart), arm);
    EXPECT_TRUE(Lists(arm, armPart));
    EXPECT_EQ(Bound(legPart), nullptr) << "one digit is not a number";
    EXPECT_EQ(Bound(neckPart), nullptr) << "four more characters are too many";
    // The marker must be off on bound and unbound parts alike, or a later pass that relies on it
    // would start with stale marks.
    for (OXObjectAnimation* part : { hipPart, armPart, legPart, neckPart })
        EXPECT_EQ(part->GetObjectFlags() & OX_OBJECT_TEMPMARKER, 0u) << part->GetName();
}

// An object animation bound already to its body part is not counted, so
// the numbered names are looked at for it too.
TEST_F(AnimationSetupBlocksTest, AddAnimationLooksForNumberedNamesOfPartsAlreadyBound)
{
    OXCharacter* character = MakeCharacter("Hero", NuVector(), "Leg");
    OXBodyPart* leg = character->GetRootBodyPart();
    OXBodyPart* numbered = BodyPart(character, "Leg02r");
    OXKeyedAnimation* walk = Keyed("walk", 10.0f);
    // Both sides of the exact binding are in place before the block runs, which makes this the
    // case of a part already bound.
    OXObjectAnimation* legPart = Motion(walk, "Leg", leg, 10.0f);
    leg->AddObjectAnimation(legPart);
    OXBehavior* add = BlockOn(character, AddAnimationGuid);
    FeedObject(add, 0, walk);
    EXPECT_EQ(Run(add).Result, 0);
    // The exact match is given up: "Leg02r" is "Leg" plus "02" plus "r", so the numbered pass
    // moves the part there and takes it off the list of the first leg.
    EXPECT_EQ(Bound(legPart), numbered);
    EXPECT_FALSE(Lists(leg, legPart));
    EXPECT_TRUE(Lists(numbered, legPart));
}

TEST_F(AnimationSetupBlocksTest, AddAnimationWithoutAnAnimationOnlyPassesOn)
{
    OXCharacter* character = MakeCharacter("Hero");
    OXBehavior* add = BlockOn(character, AddAnimationGuid);
    // An entity of the wrong class counts as no animation: there is no error, "Out" fires and the
    // character gains nothing.
    FeedObject(add, 0, Entity("Not an animation"));
    const blockharness::BlockRun run = Run(add);
    EXPECT_EQ(run.Result, 0);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(character->GetAnimationCount(), 0);
}

class BlendedAnimationTest : public AnimationSetupBlocksTest
{
protected:
    void SetUp() override
    {
        // The base must be set up first, because the character and the animations are made in its
        // context.
        AnimationSetupBlocksTest::SetUp();
        character = MakeCharacter("Hero");
        walk = Keyed("walk", 10.0f);
        Motion(walk, "Root", character->GetRootBodyPart(), 10.0f, NuVector(1, 0, 0));
        wave = Keyed("wave", 20.0f);
        Motion(wave, "Root", character->GetRootBodyPart(), 20.0f, NuVector(0, 1, 0));
        // Both animations are added here, so the character starts with two. The counts of 3 and 2
        // in the tests below build on this.
        character->AddAnimation(walk);
        character->AddAnimation(wave);
    }

    OXCharacter* character = nullptr;
    OXKeyedAnimation* walk = nullptr;
    OXKeyedAnimation* wave = nullptr;
};

TEST_F(BlendedAnimationTest, CreateBlendedAnimation2MergesAndAddsTheResult)
{
    OXBehavior* blend = BlockOn(character, CreateBlended2Guid);
    FeedObject(blend, 0, walk);
    FeedObject(blend, 1, wave);
    const blockharness::BlockRun run = Run(blend);
    EXPECT_EQ(run.Result, 0);
    EXPECT_FALSE(run.InActive);
    EXPECT_TRUE(run.OutActive);
    // The cast gives null for an empty output and for an object that is no animation, so the next
    // line catches both.
    OXAnimation* merged = OXAnimation::Cast(blend->GetOutputParameterObject(0));
    ASSERT_NE(merged, nullptr);
    EXPECT_STREQ(merged->GetName(), "walk+wave");
    EXPECT_EQ(merged->GetCharacter(), character);
    EXPECT_EQ(character->GetAnimationCount(), 3);

    // With one animation missing the previous result passes through.
    FeedObject(blend, 1, nullptr);
    // A run without a second animation neither fails nor clears the output; the count staying at 3
    // shows that nothing was merged again.
    EXPECT_EQ(Run(blend).Result, 0);
    EXPECT_EQ(blend->GetOutputParameterObject(0), static_cast<OXObject*>(merged));
    EXPECT_EQ(character->GetAnimationCount(), 3);
}

TEST_F(BlendedAnimationTest, CreateBlendedAnimation2KeepsTheResultOffTheCharacterWhenAsked)
{
    OXBehavior* blend = BlockOn(character, CreateBlended2Guid);
    FeedObject(blend, 0, walk);
    FeedObject(blend, 1, wave);
    // With this local at 0 the merged animation still reaches the output but is not added to the
    // character, whose count stays at 2.
    SetLocal(blend, 1, 0);
    EXPECT_EQ(Run(blend).Result, 0);
    ASSERT_NE(blend->GetOutputParameterObject(0), nullptr);
    EXPECT_EQ(character->GetAnimationCount(), 2);
}

// The obsolete block merges on Edited, once.
TEST_F(BlendedAnimationTest, CreateBlendedAnimationMergesOnTheFirstEditOnly)
{
    OXBehavior* blend = BlockOn(character, CreateBlendedGuid);
    FeedObject(blend, 0, walk);
    FeedObject(blend, 1, wave);
    // Loading alone must not merge, so the output is still empty until the first Edited.
    EXPECT_EQ(blend->CallCallbackFunction(OXCB_LOAD), 0);
    EXPECT_EQ(blend->GetOutputParameterObject(0), nullptr);
    EXPECT_EQ(blend->CallCallbackFunction(OXCB_EDITED), 0);
    OXObject* merged = blend->GetOutputParameterObject(0);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(character->GetAnimationCount(), 3);
    // Counted after the first merge: a second merge would raise the number even if the output
    // still showed the old result.
    const int keyed = context->GetObjectsCountByClassID(OXCID_KEYEDANIMATION);
    EXPECT_EQ(blend->CallCallbackFunction(OXCB_EDITED), 0);
    EXPECT_EQ(blend->GetOutputParameterObject(0), merged);
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_KEYEDANIMATION), keyed);
}

// Members of the same hierarchy take the reference's keys where theirs
// compare equal; a member of another hierarchy shares nothing.
TEST_F(AnimationSetupBlocksTest, ShareKeysCountsTheObjectAnimationsOfLikeCharacters)
{
    // Equal travel gives equal keys, and leaving out the arm gives another hierarchy. The root
    // motion is added before the arm motion, so index 0 and index 1 mean the same parts in each
    // character with an arm.
    auto rigged = [this](const char* name, bool withArm, float travel) {
        OXCharacter* character = MakeCharacter(name);
        OXBodyPart* arm = withArm ? BodyPart(character, "Arm") : nullptr;
        OXKeyedAnimation* walk = Keyed((std::string(name) + " walk").c_str(), 10.0f);
        Motion(walk, "Root", character->GetRootBodyPart(), 10.0f, NuVector(travel, 0, 0));
        if (arm)
            Motion(walk, "Arm", arm, 10.0f, NuVector(0, travel, 0));
        character->AddAnimation(walk);
        return character;
    };
    OXCharacter* reference = rigged("Reference", true, 2.0f);
    // The twin matches in hierarchy and keys. The next character has the same hierarchy but other
    // keys, and the last has the same root keys but no arm, so each is kept out for one reason
    // only.
    OXCharacter* twin = rigged("Twin", true, 2.0f);
    OXCharacter* other = rigged("Other", true, 3.0f);
    OXCharacter* unlike = rigged("Unlike", false, 2.0f);
    OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Crowd"));
    // The reference is a member of its own group and must not be counted.
    for (OXCharacter* member : { reference, twin, other, unlike })
        group->AddObject(member);
    OXBehavior* share = BlockOn(reference, ShareKeysGuid);
    FeedObject(share, 0, group);
    ASSERT_EQ(share->CallCallbackFunction(OXCB_EDITED), 0);
    // The two are the twin's root and arm motions.
    EXPECT_EQ(Output<int>(share, 0), 2);
    OXKeyedAnimation* twinWalk = OXKeyedAnimation::Cast(twin->GetAnimation(0));
    OXKeyedAnimation* referenceWalk = OXKeyedAnimation::Cast(reference->GetAnimation(0));
    // The twin's parts now name the reference's as owners of the data, so the keys are shared and
    // not merely equal.
    for (int part = 0; part < 2; ++part)
        EXPECT_EQ(twinWalk->GetObjectAnimation(part)->GetDataOwner(), referenceWalk->GetObjectAnimation(part));
}

TEST_F(AnimationSetupBlocksTest, ExcludeFromAnimationReachesTheHierarchyWhenAsked)
{
    // Every entity starts the other way round from "Exclude".
    struct Case
    {
        bool Exclude;
        bool Hierarchy;
        bool RootExcluded;
        bool ChildrenExcluded;
    };
    // Without the hierarchy the children keep their starting state, the opposite of "Exclude". In
    // the last row they start excluded, only the root is freed, and they stay excluded.
    const Case cases[] = {
        { true, true, true, true },
        { true, false, true, false },
        { false, true, false, false },
        { false, false, false, true },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.Exclude) + " " + std::to_string(row.Hierarchy));
        OX3dEntity* root = Entity("Root");
        OX3dEntity* child = Entity("Child");
        OX3dEntity* grandChild = Entity("Grand child");
        root->AddChild(child, 0);
        // Two levels deep, so that reaching only the direct children would not be enough.
        child->AddChild(grandChild, 0);
        for (OX3dEntity* entity : { root, child, grandChild })
            entity->ExcludeFromAnimation(row.Exclude ? 0 : 1);
        OXBehavior* exclude = BlockOn(root, ExcludeGuid);
        Feed(exclude, 0, row.Exclude ? 1 : 0);
        Feed(exclude, 1, row.Hierarchy ? 1 : 0);
        const blockharness::BlockRun run = Run(exclude);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(root->IsExcludedFromAnimation() != 0, row.RootExcluded);
        for (OX3dEntity* entity : { child, grandChild })
            EXPECT_EQ(entity->IsExcludedFromAnimation() != 0, row.ChildrenExcluded) << entity->GetName();
    }
}

} // namespace
