/*
 * Checks the character through its whole life: who belongs to it, how a request switches the
 * active animation, what each ProcessAnimation call does, how secondary animations run and end,
 * and what survives deletion, copying and saving. The first fixture uses fake keyed animations
 * with simple root motion, so frames and positions can be worked out by hand. The second uses a
 * rig of real keyed animations for copies and files. A typical test places an animation at a
 * frame, makes a request, processes some time and reads the state back. The animation helpers add
 * to m_Character, so a test with several characters points that member at the right one first.
 */
#include "ROXRenderManagerFixture.h"

#include "CharacterRig.h"
#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "OXFile.h"
#include "OXObjectArray.h"
#include "OXStateChunk.h"
#include "ROXAnimation.h"
#include "ROXBodyPart.h"
#include "ROXCharacter.h"
#include "ROXChunkRoundTrip.h"
#include "ROXKeyedAnimation.h"
#include "ROXObjectAnimation.h"
#include "XObjectPointerArray.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// An absolute tolerance, in world units for positions and in frames for timelines.
constexpr float Tolerance = 1e-4f;

void ExpectVector(const NuVector& actual, const NuVector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance);
    EXPECT_NEAR(actual.y, expected.y, Tolerance);
    EXPECT_NEAR(actual.z, expected.z, Tolerance);
}

// A keyed animation that records what the character asks of it.
class FakeKeyedAnimation : public ROXKeyedAnimation
{
public:
    // OXAnimation is a virtual base, so the most derived class has to construct it; the
    // initializer inside ROXKeyedAnimation is ignored here.
    explicit FakeKeyedAnimation(OXContext* context) : OXAnimation(context), ROXKeyedAnimation(context) {}

    // Notes the requested frame and centers nothing, so a test can count the calls and see the
    // last frame asked for.
    void CenterAnimation(float frame) override { Centers.push_back(frame); }
    // Builds no keys and reports 0. Tests on blending with this class can look at which animation
    // is active or next, not at poses.
    float BuildTransition(OXAnimation*, OXAnimation*, uint32_t, float, float) override { return 0.0f; }
    // Gives motion to a single entity, the one in the RootEntity field. The null check keeps a
    // null argument from matching while that field is unset.
    OXObjectAnimation* FindObjectAnimation(OX3dEntity* entity) override
    {
        return entity && entity == RootEntity ? RootAnimation : nullptr;
    }
    // The RootEntity field below hides the inherited method of that name, hence the qualified
    // call. The two roots are separate: SetRootEntity affects this result, while the field only
    // feeds FindObjectAnimation.
    OX3dEntity* GetRootEntity() override { return ROXAnimation::RootEntity(); }

    std::vector<float> Centers;
    OX3dEntity* RootEntity = nullptr;
    // Points to an object the test itself provides, in one case a local variable; this class never
    // deletes it.
    OXObjectAnimation* RootAnimation = nullptr;
};

// Root motion of one unit along X per frame.
class LinearObjectAnimation : public ROXObjectAnimation
{
public:
    // OXObjectAnimation is a virtual base as well and has to be constructed from here.
    explicit LinearObjectAnimation(OXContext* context) : OXObjectAnimation(context), ROXObjectAnimation(context) {}
    // The position equals the frame number, so the motion between two frames is their difference:
    // from frame 2 to frame 5 it is 3 units along X.
    int EvaluatePosition(float frame, NuVector* position) override
    {
        *position = NuVector(frame, 0.0f, 0.0f);
        return 1;
    }
};

} // namespace

class ROXCharacterTest : public ROXRenderManagerFixture
{
protected:
    // NewCharacter creates its object from m_Context, so the base fixture is set up first.
    void SetUp() override
    {
        ROXRenderManagerFixture::SetUp();
        m_Character = NewCharacter();
    }

    // Characters made here share one name; tests tell them apart by pointer.
    ROXCharacter* NewCharacter()
    {
        auto* character = dynamic_cast<ROXCharacter*>(m_Context->CreateObject(ROXCharacter::m_ClassID, "hero"));
        EXPECT_NE(character, nullptr);
        return character;
    }

    ROXBodyPart* NewPart(const char* name = "part")
    {
        return dynamic_cast<ROXBodyPart*>(m_Context->CreateObject(ROXBodyPart::m_ClassID, name));
    }

    // Linked to 30 frames per second: 100 ms advance 3 frames.
    FakeKeyedAnimation* NewKeyed(float length = 10.0f, bool interruptible = true)
    {
        // CreateObject builds by class id and the fake has no id of its own, so it is constructed
        // directly on the context.
        auto* animation = new FakeKeyedAnimation(m_Context);
        animation->SetLength(length);
        animation->SetCanBeInterrupted(interruptible ? 1 : 0);
        m_Character->AddAnimation(animation);
        return animation;
    }

    // Advances one frame per call, whatever the time.
    ROXAnimation* NewPlain(float length = 10.0f)
    {
        auto* animation = dynamic_cast<ROXAnimation*>(m_Context->CreateObject(ROXAnimation::m_ClassID, "plain"));
        animation->SetLength(length);
        // Unlinked, the frame no longer depends on the milliseconds passed, so a test can count
        // calls instead of adding up time.
        animation->LinkToFrameRate(0);
        m_Character->AddAnimation(animation);
        return animation;
    }

    // NewKeyed and NewPlain add what they create to this character. A test that makes further
    // characters has to reassign it before calling them, or the animations end up with the wrong
    // owner.
    ROXCharacter* m_Character = nullptr;
};

// ---------------------------------------------------------------------------
// Membership

TEST_F(ROXCharacterTest, BodyPartsJoinOneCharacterAndParentlessOnesBecomeTheRoot)
{
    EXPECT_EQ(m_Character->AddBodyPart(nullptr), OXERR_INVALIDPARAMETER);
    ROXBodyPart* root = NewPart("root");
    ROXBodyPart* arm = NewPart("arm");
    // The arm has a parent before it joins, so it stays under the root. The root has none, so
    // joining makes it the root body part and a child of the character.
    root->AddChild(arm);
    ASSERT_EQ(m_Character->AddBodyPart(root), OX_OK);
    ASSERT_EQ(m_Character->AddBodyPart(arm), OX_OK);
    EXPECT_EQ(m_Character->AddBodyPart(root), OXERR_ALREADYPRESENT);
    EXPECT_EQ(m_Character->GetRootBodyPart(), static_cast<OXBodyPart*>(root));
    EXPECT_EQ(root->GetParent(), static_cast<OX3dEntity*>(m_Character));
    EXPECT_EQ(arm->GetParent(), static_cast<OX3dEntity*>(root));
    EXPECT_EQ(m_Character->GetBodyPartCount(), 2);
    // With two parts the valid indices are 0 and 1; an index past the end or below zero gives
    // null.
    EXPECT_EQ(m_Character->GetBodyPart(2), nullptr);
    EXPECT_EQ(m_Character->GetBodyPart(-1), nullptr);

    ROXCharacter* other = NewCharacter();
    // Joining another character takes the part away from the first one, whose count drops from 2
    // to 1. After that the first character refuses to remove it, since it is no longer its own.
    ASSERT_EQ(other->AddBodyPart(arm), OX_OK);
    EXPECT_EQ(m_Character->GetBodyPartCount(), 1);
    EXPECT_EQ(arm->GetCharacter(), static_cast<OXCharacter*>(other));
    EXPECT_EQ(m_Character->RemoveBodyPart(arm), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(other->RemoveBodyPart(arm), OX_OK);
    EXPECT_EQ(arm->GetCharacter(), nullptr);
}

TEST_F(ROXCharacterTest, FloorReferencePrefersTheEarlierTextAmongTheRootsChildren)
{
    // The children are listed in an order that differs from their rank. Footsteps wins even as the
    // last child, and RightFoot beats an earlier Pas01, so the text matched decides and not the
    // position. A name with none of the texts gives no floor at all.
    struct Case {
        std::vector<const char*> Children;
        const char* Expected;
    } cases[] = {
        {{"LeftFoot", "Pas01", "Footsteps"}, "Footsteps"},
        {{"Footsteps", "LeftFoot"}, "Footsteps"},
        {{"Pas01", "RightFoot"}, "RightFoot"},
        {{"Pas01", "Hand"}, "Pas01"},
        {{"Hand"}, nullptr},
    };
    for (const Case& test : cases) {
        ROXCharacter* character = NewCharacter();
        ROXBodyPart* root = NewPart("root");
        for (const char* name : test.Children)
            root->AddChild(NewPart(name));
        // A grandchild is never considered.
        root->GetChild(0)->AddChild(NewPart("FloorRef"));
        // Only the root is added as a body part. Its children are found through the hierarchy and
        // need not belong to the character themselves.
        ASSERT_EQ(character->AddBodyPart(root), OX_OK);
        OX3dEntity* floor = character->GetFloorReference();
        if (!test.Expected) {
            EXPECT_EQ(floor, nullptr);
            continue;
        }
        ASSERT_NE(floor, nullptr) << test.Expected;
        OXObject* object = floor;
        EXPECT_STREQ(object->GetName(), test.Expected);
    }
}

TEST_F(ROXCharacterTest, RemovingTheFloorPartFindsTheNextOne)
{
    ROXBodyPart* root = NewPart("root");
    ROXBodyPart* floor = NewPart("FloorRef");
    ROXBodyPart* foot = NewPart("Foot");
    root->AddChild(floor);
    root->AddChild(foot);
    m_Character->AddBodyPart(root);
    // The floor part joins the character as well, because RemoveBodyPart accepts only the
    // character's own parts.
    m_Character->AddBodyPart(floor);
    ASSERT_EQ(m_Character->GetFloorReference(), static_cast<OX3dEntity*>(floor));
    // Detached before it is removed: the search runs over the root's children, and a floor still
    // among them could be picked again in place of the foot.
    root->RemoveChild(floor);
    EXPECT_EQ(m_Character->RemoveBodyPart(floor), OX_OK);
    EXPECT_EQ(m_Character->GetFloorReference(), static_cast<OX3dEntity*>(foot));
}

TEST_F(ROXCharacterTest, AnimationsJoinOneCharacterAndKeyedOnesShareTheRoot)
{
    EXPECT_EQ(m_Character->AddAnimation(nullptr), OXERR_INVALIDPARAMETER);
    ROXBodyPart* hips = NewPart("hips");
    auto* rooted = new FakeKeyedAnimation(m_Context);
    // The root is set before the animation joins, since a character without a root takes it from
    // the keyed animation added to it.
    rooted->SetRootEntity(hips);
    ASSERT_EQ(m_Character->AddAnimation(rooted), OX_OK);
    EXPECT_EQ(m_Character->GetRootBodyPart(), static_cast<OXBodyPart*>(hips));
    // Adding an animation twice succeeds and changes nothing, unlike a body part, for which the
    // second call reports OXERR_ALREADYPRESENT.
    EXPECT_EQ(m_Character->AddAnimation(rooted), OX_OK);
    EXPECT_EQ(m_Character->GetAnimationCount(), 1);

    // This one joins with no root of its own, so the character hands it the hips and has it
    // centered once.
    FakeKeyedAnimation* unrooted = NewKeyed();
    EXPECT_EQ(unrooted->GetRootEntity(), static_cast<OX3dEntity*>(hips));
    EXPECT_EQ(unrooted->Centers.size(), 1u);

    ROXCharacter* other = NewCharacter();
    // As with body parts, joining another character moves the animation. The first keeps one
    // animation, so index 1 is empty there, and it may no longer remove the one that left.
    ASSERT_EQ(other->AddAnimation(unrooted), OX_OK);
    EXPECT_EQ(m_Character->GetAnimationCount(), 1);
    EXPECT_EQ(unrooted->GetCharacter(), static_cast<OXCharacter*>(other));
    EXPECT_EQ(m_Character->RemoveAnimation(unrooted), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Character->GetAnimation(1), nullptr);
}

TEST_F(ROXCharacterTest, TransitionAnimationBelongsToTheCharacterAndIsNotSaved)
{
    OXAnimation* transition = m_Character->GetTransitionAnimation();
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->GetCharacter(), static_cast<OXCharacter*>(m_Character));
    EXPECT_TRUE(transition->GetFlags() & OX_ANIMATION_CHARACTERTRANSITION);
    OXObject* object = transition;
    // Each bit of 0x23 has to be set; the mask lets the object carry other flags too.
    EXPECT_EQ(object->GetObjectFlags() & 0x23u, 0x23u);
    EXPECT_EQ(object->GetClassID(), ROXKeyedAnimation::m_ClassID);
}

// ---------------------------------------------------------------------------
// Switching animations

TEST_F(ROXCharacterTest, RequestsWithoutActiveAnimationBecomeActiveOnTheNextFrame)
{
    FakeKeyedAnimation* walk = NewKeyed();
    // A step other than 0 makes the rewind visible: the request sets it back to 0 and leaves the
    // animation centered at frame 0.
    walk->SetStep(0.5f);
    EXPECT_EQ(m_Character->SetNextActiveAnimation(walk, OX_TRANSITION_BLEND), OX_OK);
    EXPECT_EQ(m_Character->GetNextActiveAnimation(), static_cast<OXAnimation*>(walk));
    EXPECT_EQ(walk->GetStep(), 0.0f);
    EXPECT_EQ(walk->Centers.back(), 0.0f);
    // No time has to pass for the queued animation to take over; a call with 0 ms is enough.
    m_Character->ProcessAnimation(0.0f);
    EXPECT_EQ(m_Character->GetActiveAnimation(), static_cast<OXAnimation*>(walk));
    EXPECT_EQ(m_Character->GetNextActiveAnimation(), nullptr);
}

TEST_F(ROXCharacterTest, InvalidRequestsAreRefused)
{
    FakeKeyedAnimation* walk = NewKeyed();
    m_Character->SetActiveAnimation(walk);
    // At step 0 the walk would be replaced at once; at 0.5 the ATEND request below has to wait and
    // leaves a next animation to check.
    walk->SetStep(0.5f);
    m_Character->SetNextActiveAnimation(NewKeyed(), OX_TRANSITION_ATEND);
    ROXCharacter* other = NewCharacter();
    auto* foreign = new FakeKeyedAnimation(m_Context);
    other->AddAnimation(foreign);
    // An animation of another character is refused, and the refusal leaves the queued one in
    // place.
    EXPECT_EQ(m_Character->SetNextActiveAnimation(foreign, OX_TRANSITION_IMMEDIATE), OXERR_INVALIDPARAMETER);
    EXPECT_NE(m_Character->GetNextActiveAnimation(), nullptr);

    // Null clears the next animation and an interruptible active one.
    EXPECT_EQ(m_Character->SetNextActiveAnimation(nullptr, 0), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Character->GetNextActiveAnimation(), nullptr);
    EXPECT_EQ(m_Character->GetActiveAnimation(), nullptr);
}

TEST_F(ROXCharacterTest, NoRestartRestartsTheActiveAnimationOnlyPastThreeTenths)
{
    FakeKeyedAnimation* walk = NewKeyed();
    m_Character->SetActiveAnimation(walk);
    // The limit itself does not count as past it. At 0.3 the call succeeds but queues nothing; at
    // 0.31 the walk becomes its own next animation. The order matters, because the first round
    // leaves no next animation behind that could spoil the second.
    for (const auto& [step, restarts] : {std::pair{0.3f, false}, std::pair{0.31f, true}}) {
        walk->SetStep(step);
        EXPECT_EQ(m_Character->SetNextActiveAnimation(walk, OX_TRANSITION_NORESTART | OX_TRANSITION_BLEND), OX_OK);
        EXPECT_EQ(m_Character->GetNextActiveAnimation() == walk, restarts) << step;
    }
}

TEST_F(ROXCharacterTest, ImmediateSwitchAndEndOfAnimationScheduling)
{
    FakeKeyedAnimation* walk = NewKeyed();
    FakeKeyedAnimation* run = NewKeyed();
    m_Character->SetActiveAnimation(walk);
    // Halfway through, so the ATEND request only queues the run and leaves the walk active.
    walk->SetStep(0.5f);

    EXPECT_EQ(m_Character->SetNextActiveAnimation(run, OX_TRANSITION_ATEND), OX_OK);
    EXPECT_EQ(m_Character->GetActiveAnimation(), static_cast<OXAnimation*>(walk));
    EXPECT_EQ(m_Character->GetNextActiveAnimation(), static_cast<OXAnimation*>(run));

    // The run gets a step of its own to show that the switch rewinds it: 0.7 becomes 0. The switch
    // also empties the slot that the earlier request had filled with the same animation.
    run->SetStep(0.7f);
    EXPECT_EQ(m_Character->SetNextActiveAnimation(run, OX_TRANSITION_IMMEDIATE), OX_OK);
    EXPECT_EQ(m_Character->GetActiveAnimation(), static_cast<OXAnimation*>(run));
    EXPECT_EQ(m_Character->GetNextActiveAnimation(), nullptr);
    EXPECT_EQ(run->GetStep(), 0.0f);

    // An active animation at step 0 is replaced whatever the mode.
    EXPECT_EQ(m_Character->SetNextActiveAnimation(walk, OX_TRANSITION_BLEND), OX_OK);
    EXPECT_EQ(m_Character->GetActiveAnimation(), static_cast<OXAnimation*>(walk));
}

TEST_F(ROXCharacterTest, BlendGoesThroughTheTransitionAnimation)
{
    FakeKeyedAnimation* walk = NewKeyed();
    FakeKeyedAnimation* run = NewKeyed();
    m_Character->SetActiveAnimation(walk);
    // The character has to remember where the walk stood when the blend began; the 4 comes back
    // below as the previous frame.
    walk->SetFrame(4.0f);
    // A blend puts three animations in line: the walk is the previous one, the transition
    // animation becomes active, and the run waits as the next one until the blend is over.
    EXPECT_EQ(m_Character->SetNextActiveAnimation(run, OX_TRANSITION_BLEND, 3.0f), OX_OK);
    EXPECT_EQ(m_Character->GetActiveAnimation(), m_Character->GetTransitionAnimation());
    EXPECT_EQ(m_Character->GetNextActiveAnimation(), static_cast<OXAnimation*>(run));

    uint32_t mode = 0;
    OXAnimation* previous = nullptr;
    float previousFrame = 0.0f;
    // Outputs the caller does not want may be null.
    m_Character->GetTransitionParameters(&mode, &previous, &previousFrame, nullptr, nullptr);
    EXPECT_EQ(mode, static_cast<uint32_t>(OX_TRANSITION_BLEND));
    EXPECT_EQ(previous, static_cast<OXAnimation*>(walk));
    EXPECT_FLOAT_EQ(previousFrame, 4.0f);
}

TEST_F(ROXCharacterTest, UninterruptibleAnimationIsLeftAloneUntilItsEnd)
{
    FakeKeyedAnimation* attack = NewKeyed(10.0f, false);
    attack->LinkToFrameRate(0);
    FakeKeyedAnimation* idle = NewKeyed();
    m_Character->SetActiveAnimation(attack);
    attack->SetFrame(5.0f);
    // The request returns OX_OK although it is dropped: the attack goes on and nothing is queued.
    // A caller has to read the next animation to learn whether it was taken.
    EXPECT_EQ(m_Character->SetNextActiveAnimation(idle, OX_TRANSITION_BLEND | OX_TRANSITION_IMMEDIATE), OX_OK);
    EXPECT_EQ(m_Character->GetActiveAnimation(), static_cast<OXAnimation*>(attack));
    EXPECT_EQ(m_Character->GetNextActiveAnimation(), nullptr);

    // At its last frame, 10 of 10, the animation counts as finished, so the same kind of request
    // now starts a blend.
    attack->SetFrame(10.0f);
    EXPECT_EQ(m_Character->SetNextActiveAnimation(idle, OX_TRANSITION_BLEND), OX_OK);
    EXPECT_EQ(m_Character->GetActiveAnimation(), m_Character->GetTransitionAnimation());
    EXPECT_EQ(m_Character->GetNextActiveAnimation(), static_cast<OXAnimation*>(idle));
}

// ---------------------------------------------------------------------------
// The per-frame driver

TEST_F(ROXCharacterTest, UninterruptibleAnimationHoldsItsLastFrameForOneCall)
{
    FakeKeyedAnimation* attack = NewKeyed(10.0f, false);
    m_Character->SetActiveAnimation(attack);
    // 100 ms would lead from 9 to 12. The frame is cut to the length, 10, and the animation stays
    // active, so its last pose lasts for one call. The second call finds it at the end with
    // nothing queued and leaves no active animation.
    attack->SetFrame(9.0f);
    m_Character->ProcessAnimation(100.0f);
    EXPECT_FLOAT_EQ(attack->GetFrame(), 10.0f);
    EXPECT_EQ(m_Character->GetActiveAnimation(), static_cast<OXAnimation*>(attack));
    m_Character->ProcessAnimation(100.0f);
    EXPECT_EQ(m_Character->GetActiveAnimation(), nullptr);
}

TEST_F(ROXCharacterTest, HandOverCarriesTheOvershootBothWays)
{
    // The new animation starts where the old one ran over, so no time is lost at the switch. Both
    // lengths are 10: frame 9 plus 3 leaves 2, frame 1 minus 3 gives -2 and so 8, and frame 9 plus
    // 30 gives 39, whose remainder is 9.
    struct Case {
        float Frame;
        float DeltaTime;
        float Expected;
    } cases[] = {
        {9.0f, 100.0f, 2.0f},   // 12 past a length of 10
        {1.0f, -100.0f, 8.0f},  // -2 counted back from the end of the next one
        {9.0f, 1000.0f, 9.0f},  // 39 wraps by whole lengths
    };
    for (const Case& test : cases) {
        FakeKeyedAnimation* walk = NewKeyed();
        FakeKeyedAnimation* run = NewKeyed();
        m_Character->SetActiveAnimation(walk);
        // The start frames avoid 0, because an animation at step 0 would be replaced by the
        // request itself and there would be no hand-over to measure.
        walk->SetFrame(test.Frame);
        ASSERT_EQ(m_Character->SetNextActiveAnimation(run, OX_TRANSITION_ATEND), OX_OK);
        m_Character->ProcessAnimation(test.DeltaTime);
        EXPECT_EQ(m_Character->GetActiveAnimation(), static_cast<OXAnimation*>(run)) << test.Frame;
        EXPECT_NEAR(run->GetFrame(), test.Expected, Tolerance) << test.DeltaTime;
    }
}

TEST_F(ROXCharacterTest, CharacterFollowsItsRootAndTakesTheRootMotionAtTheEnd)
{
    ROXBodyPart* root = NewPart("root");
    root->SetPosition(3.0f, 0.0f, 1.0f);
    m_Character->AddBodyPart(root);
    LinearObjectAnimation motion(m_Context);
    FakeKeyedAnimation* walk = NewKeyed();
    // The fake reports motion for this entity alone. The motion is not applied to the part as a
    // pose, so the root moves only when the character carries it.
    walk->RootEntity = root;
    walk->RootAnimation = &motion;
    m_Character->SetActiveAnimation(walk);
    walk->SetFrame(2.0f);

    NuVector velocity;
    // 100 ms lead from frame 2 to frame 5, so the root motion is 5 - 2 = 3 along X. The result is
    // the way covered in the time given, not a speed per second, which would be 30.
    m_Character->GetEstimatedVelocity(100.0f, &velocity);
    ExpectVector(velocity, NuVector(3.0f, 0.0f, 0.0f));

    m_Character->ProcessAnimation(100.0f);
    EXPECT_FLOAT_EQ(walk->GetFrame(), 5.0f);
    NuVector position;
    m_Character->GetPosition(&position);
    // The character starts at the origin and moves onto its root. The root is its child, yet keeps
    // its own world position: the move of the parent is not added to it.
    ExpectVector(position, NuVector(3.0f, 0.0f, 1.0f));
    root->GetPosition(&position);
    ExpectVector(position, NuVector(3.0f, 0.0f, 1.0f));

    // Past the end the root is carried over the frames left: 10 - 8.
    walk->SetFrame(8.0f);
    // 8 plus 3 passes the end at 10, so this call hands over. The root goes from x = 3 to 3 + 2 =
    // 5 and the character follows. The new animation has no root motion, so the one frame it runs
    // over adds nothing.
    m_Character->SetNextActiveAnimation(NewKeyed(), OX_TRANSITION_ATEND);
    m_Character->ProcessAnimation(100.0f);
    root->GetPosition(&position);
    ExpectVector(position, NuVector(5.0f, 0.0f, 1.0f));
    m_Character->GetPosition(&position);
    ExpectVector(position, NuVector(5.0f, 0.0f, 1.0f));
}

TEST_F(ROXCharacterTest, CharacterWithoutRootAdvancesButNeverMoves)
{
    FakeKeyedAnimation* walk = NewKeyed();
    m_Character->SetActiveAnimation(walk);
    m_Character->ProcessAnimation(100.0f);
    EXPECT_FLOAT_EQ(walk->GetFrame(), 3.0f);
    // Starts away from the origin, so that an output left unwritten would not pass for the
    // expected zero.
    NuVector position(1.0f, 1.0f, 1.0f);
    m_Character->GetPosition(&position);
    ExpectVector(position, NuVector(0.0f, 0.0f, 0.0f));

    // A plain active animation is not advanced.
    ROXAnimation* plain = NewPlain();
    // This holds for the active animation. Played as a secondary, a plain animation does advance,
    // as the secondary tests show.
    m_Character->SetActiveAnimation(plain);
    m_Character->ProcessAnimation(100.0f);
    EXPECT_FLOAT_EQ(plain->GetFrame(), 0.0f);
}

TEST_F(ROXCharacterTest, ProcessingClearsTheDrawnMark)
{
    // The mark is set by hand, so the check after the call proves that processing removed it.
    m_Character->ModifyStateFlags(OX_3DENTITY_STATE_DRAWN, 0);
    m_Character->ProcessAnimation(16.0f);
    EXPECT_EQ(m_Character->GetStateFlags() & OX_3DENTITY_STATE_DRAWN, 0u);
    m_Character->SetAutomaticProcess(true);
    EXPECT_TRUE(m_Character->IsAutomaticProcess());
    // The switch is kept as an entity flag, not as a separate member, so a change of the entity
    // flags changes it as well.
    EXPECT_EQ(m_Character->GetEntityFlags() & OX_3DENTITY_AUTOPROCESS, OX_3DENTITY_AUTOPROCESS);
    m_Character->SetAutomaticProcess(false);
    EXPECT_FALSE(m_Character->IsAutomaticProcess());
}

// ---------------------------------------------------------------------------
// Secondary animations

TEST_F(ROXCharacterTest, SecondaryRecordsAreUniqueAndGrowByTwo)
{
    EXPECT_EQ(m_Character->PlaySecondaryAnimation(nullptr), OXERR_INVALIDPARAMETER);
    std::vector<ROXAnimation*> animations;
    // Records are allocated in pairs: four of them fill a capacity of 4 exactly, and the fifth
    // raises it to 6 and not to 8.
    for (int i = 0; i < 5; ++i) {
        animations.push_back(NewPlain());
        EXPECT_EQ(m_Character->PlaySecondaryAnimation(animations.back(), 2.0f), OX_OK);
        if (i == 3) {
            EXPECT_EQ(m_Character->GetSecondaryCapacity(), 4);
        }
    }
    EXPECT_EQ(m_Character->GetSecondaryCapacity(), 6);
    EXPECT_EQ(m_Character->GetSecondaryAnimationCount(), 5);
    EXPECT_FLOAT_EQ(animations[0]->GetFrame(), 2.0f);

    animations[0]->SetFrame(7.0f);
    // An animation that is already playing keeps its record and its frame. The start frame 0 is
    // ignored and the 7 stays.
    EXPECT_EQ(m_Character->PlaySecondaryAnimation(animations[0], 0.0f), OX_OK);
    EXPECT_EQ(m_Character->GetSecondaryAnimationCount(), 5);
    EXPECT_FLOAT_EQ(animations[0]->GetFrame(), 7.0f);
    EXPECT_EQ(m_Character->GetSecondaryAnimation(4), static_cast<OXAnimation*>(animations[4]));
    EXPECT_EQ(m_Character->GetSecondaryAnimation(5), nullptr);

    // Stopping without a blend removes the record at once and closes the gap, so the animation at
    // index 2 moves to index 1. An index held across a stop may therefore name another animation.
    EXPECT_EQ(m_Character->StopSecondaryAnimationEx(animations[1], false), OX_OK);
    EXPECT_EQ(m_Character->GetSecondaryAnimationCount(), 4);
    EXPECT_EQ(m_Character->GetSecondaryAnimation(1), static_cast<OXAnimation*>(animations[2]));
    // Stopping an animation that is no longer playing is not an error; a null one is.
    EXPECT_EQ(m_Character->StopSecondaryAnimationEx(animations[1], false), OX_OK);
    EXPECT_EQ(m_Character->StopSecondaryAnimation(nullptr), OXERR_INVALIDPARAMETER);
    m_Character->FlushSecondaryAnimations();
    EXPECT_EQ(m_Character->GetSecondaryAnimationCount(), 0);
}

TEST_F(ROXCharacterTest, SecondaryModesDecideWhatHappensAtTheEnd)
{
    // Eight calls play an eight-frame animation once.
    struct Case {
        // Reaching the length counts as the end. ONCE is over after 8 calls and still at 7 after
        // seven. LOOP after 20 calls is at 20 - 16 = 4. Three loops take 24 calls, so call 23 is
        // at 23 - 16 = 7. With HOLDLAST added, the record stays at frame 8 once the loops are used
        // up. The frame is not checked where the record has gone.
        uint32_t Mode;
        int LoopCount;
        int Calls;
        bool StillPlaying;
        float Frame;
    } cases[] = {
        {OX_SECONDARY_ONCE, 0, 8, false, 0.0f},
        {OX_SECONDARY_ONCE, 0, 7, true, 7.0f},
        {OX_SECONDARY_LOOP, 0, 20, true, 4.0f},
        {OX_SECONDARY_HOLDLAST, 0, 12, true, 8.0f},
        {OX_SECONDARY_LOOPCOUNT, 3, 23, true, 7.0f},
        {OX_SECONDARY_LOOPCOUNT, 3, 24, false, 0.0f},
        {OX_SECONDARY_LOOPCOUNT | OX_SECONDARY_HOLDLAST, 3, 30, true, 8.0f},
    };
    for (const Case& test : cases) {
        ROXCharacter* character = NewCharacter();
        auto* animation = dynamic_cast<ROXAnimation*>(m_Context->CreateObject(ROXAnimation::m_ClassID));
        animation->SetLength(8.0f);
        // Without this, the 33 ms passed below would set the pace and the call counts in the table
        // would no longer match frames.
        animation->LinkToFrameRate(0);
        character->AddAnimation(animation);
        ASSERT_EQ(character->PlaySecondaryAnimation(animation, 0.0f, test.Mode, 0.0f, test.LoopCount), OX_OK);
        for (int call = 0; call < test.Calls; ++call)
            character->ProcessAnimation(33.0f);
        EXPECT_EQ(character->GetSecondaryAnimationCount(), test.StillPlaying ? 1 : 0) << test.Mode << "/" << test.Calls;
        if (test.StillPlaying) {
            EXPECT_FLOAT_EQ(animation->GetFrame(), test.Frame) << test.Mode << "/" << test.Calls;
        }
    }
}

TEST_F(ROXCharacterTest, SecondaryAnimationHoldsTheBodyPartsItDrives)
{
    ROXBodyPart* arm = NewPart("arm");
    m_Character->AddBodyPart(arm);
    FakeKeyedAnimation* wave = NewKeyed();
    ROXObjectAnimation* armMotion = new ROXObjectAnimation(m_Context);
    // The entity of an object animation tells the character which parts the wave drives; a wave
    // without one for the arm would have nothing to hold.
    armMotion->SetEntity(arm);
    wave->AddObjectAnimation(armMotion);

    ASSERT_EQ(m_Character->PlaySecondaryAnimation(wave, 0.0f, OX_SECONDARY_LOOP), OX_OK);
    EXPECT_EQ(arm->GetExclusiveAnimation(), static_cast<OXAnimation*>(wave));
    EXPECT_EQ(m_Character->StopSecondaryAnimation(wave), OX_OK);
    EXPECT_EQ(arm->GetExclusiveAnimation(), nullptr);

    // Played a second time because flushing is another way out than stopping, and it has to
    // release the arm as well.
    ASSERT_EQ(m_Character->PlaySecondaryAnimation(wave, 0.0f, OX_SECONDARY_LOOP), OX_OK);
    m_Character->FlushSecondaryAnimations();
    EXPECT_EQ(arm->GetExclusiveAnimation(), nullptr);
    EXPECT_EQ(m_Character->GetSecondaryAnimationCount(), 0);
}

TEST_F(ROXCharacterTest, MissingSecondaryAnimationLeavesItsRecordInPlace)
{
    ROXAnimation* animation = NewPlain();
    ASSERT_EQ(m_Character->PlaySecondaryAnimation(animation, 0.0f, OX_SECONDARY_ONCE), OX_OK);
    // Twenty calls would take a ONCE animation of ten frames past its end and remove its record.
    // With the animation gone there is no frame to reach the end, so the record stays and answers
    // null.
    m_Context->DestroyObject(animation);
    for (int call = 0; call < 20; ++call)
        m_Character->ProcessAnimation(33.0f);
    EXPECT_EQ(m_Character->GetSecondaryAnimationCount(), 1);
    EXPECT_EQ(m_Character->GetSecondaryAnimation(0), nullptr);
}

// ---------------------------------------------------------------------------
// Persistence, deletion and geometry

TEST_F(ROXCharacterTest, ChunkKeepsPartsAndReferences)
{
    ROXBodyPart* root = NewPart("root");
    ROXBodyPart* foot = NewPart("Foot");
    root->AddChild(foot);
    m_Character->AddBodyPart(root);
    m_Character->AddBodyPart(foot);
    FakeKeyedAnimation* walk = NewKeyed();
    FakeKeyedAnimation* run = NewKeyed();
    m_Character->SetActiveAnimation(walk);
    // Away from step 0, so the run is queued and the chunk has both an active and a next animation
    // to store.
    walk->SetStep(0.5f);
    m_Character->SetNextActiveAnimation(run, OX_TRANSITION_ATEND);

    // Without any of the character's flags a memory save is the entity's chunk alone.
    OXStateChunk* entityOnly = m_Character->Save(nullptr, 0);
    ASSERT_NE(entityOnly, nullptr);
    EXPECT_NE(entityOnly->GetChunkClassID(), ROXCharacter::m_ClassID);
    DeleteOXStateChunk(entityOnly);

    // The chunk refers to parts and animations by object. Loaded in the same context, the second
    // character finds the very same objects, which allows the pointer checks below.
    OXStateChunk* chunk = RereadChunk(m_Character->Save(nullptr, ROXCharacter::BodyPartsIdentifier));
    ROXCharacter* loaded = NewCharacter();
    EXPECT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetBodyPartCount(), 2);
    EXPECT_EQ(loaded->GetRootBodyPart(), static_cast<OXBodyPart*>(root));
    EXPECT_EQ(loaded->GetActiveAnimation(), static_cast<OXAnimation*>(walk));
    EXPECT_EQ(loaded->GetNextActiveAnimation(), static_cast<OXAnimation*>(run));
    EXPECT_EQ(loaded->GetFloorReference(), static_cast<OX3dEntity*>(foot));
    EXPECT_EQ(loaded->GetAnimationCount(), 0);  // animations travel in files only
    EXPECT_EQ(loaded->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(ROXCharacterTest, DeletedObjectsLeaveTheCharacterAndADeletedCharacterTakesThemAlong)
{
    ROXBodyPart* root = NewPart("root");
    m_Character->AddBodyPart(root);
    ROXAnimation* walk = NewPlain();
    ROXAnimation* idle = NewPlain();
    m_Character->SetActiveAnimation(walk);
    // IsObjectUsed is asked with the class under which the character knows the object, as an
    // animation and as a body part.
    EXPECT_EQ(m_Character->IsObjectUsed(walk, ROXAnimation::m_ClassID), 1);
    EXPECT_EQ(m_Character->IsObjectUsed(root, ROXBodyPart::m_ClassID), 1);

    // Deleting a member makes the character drop each reference to it: the list entry, the active
    // animation and the root. The idle animation is untouched and leaves a count of 1.
    m_Context->DestroyObject(walk);
    m_Context->DestroyObject(root);
    EXPECT_EQ(m_Character->GetActiveAnimation(), nullptr);
    EXPECT_EQ(m_Character->GetAnimationCount(), 1);
    EXPECT_EQ(m_Character->GetBodyPartCount(), 0);
    EXPECT_EQ(m_Character->GetRootBodyPart(), nullptr);

    ROXBodyPart* hips = NewPart("hips");
    m_Character->AddBodyPart(hips);
    // The ids are collected before the deletion, since the pointers are no longer valid after it.
    // The character's private transition animation has to go as well, although no test code
    // created it.
    const OX_ID gone[] = {idle->GetID(), hips->GetID(), m_Character->GetTransitionAnimation()->GetID()};
    m_Context->DestroyObject(m_Character);
    for (OX_ID id : gone)
        EXPECT_EQ(m_Context->GetObjectA(id), nullptr) << id;
}

TEST_F(ROXCharacterTest, BaryCenterAcceptsANullOutput)
{
    EXPECT_EQ(m_Character->GetBaryCenter(nullptr), 1);
    // Each output is optional, even all of them together.
    m_Character->GetTransitionParameters(nullptr, nullptr, nullptr, nullptr, nullptr);
    m_Character->SetAnimationLevelOfDetail(0.5f);
    EXPECT_EQ(m_Character->GetAnimationLevelOfDetail(), 0.5f);
}

TEST_F(ROXCharacterTest, AnimationsWithoutFramesKeepEveryFrameFinite)
{
    // A length of 0 or below skips every wrap of the frame (a remainder by
    // 0 is not a number) and never turns a frame into a step.
    auto finite = [](OXAnimation* animation) { return std::isfinite(animation->GetFrame()) && std::isfinite(animation->GetStep()); };
    for (float length : {0.0f, -4.0f}) {
        SCOPED_TRACE(length);
        for (bool interruptible : {true, false}) {
            ROXCharacter* character = NewCharacter();
            // NewKeyed adds to m_Character, so the member has to follow the new character or the
            // requests below would be refused as foreign.
            m_Character = character;
            FakeKeyedAnimation* active = NewKeyed(length, interruptible);
            FakeKeyedAnimation* next = NewKeyed(10.0f);
            ASSERT_EQ(character->SetNextActiveAnimation(active, OX_TRANSITION_IMMEDIATE), OX_OK);
            character->ProcessAnimation(33.0f);
            // The queued animation has a normal length of 10, so the hand-over from an animation
            // without frames is covered too; neither side may come out infinite or not a number.
            character->SetNextActiveAnimation(next, OX_TRANSITION_ATEND);
            for (int call = 0; call < 4; ++call) {
                character->ProcessAnimation(33.0f);
                EXPECT_TRUE(finite(active) && finite(next)) << call;
            }
        }

        const uint32_t modes[] = {OX_SECONDARY_ONCE, OX_SECONDARY_LOOP, OX_SECONDARY_HOLDLAST, OX_SECONDARY_LOOPCOUNT,
                                  OX_SECONDARY_BLEND};
        for (uint32_t mode : modes) {
            SCOPED_TRACE(mode);
            ROXCharacter* character = NewCharacter();
            m_Character = character;
            FakeKeyedAnimation* active = NewKeyed(length);
            character->SetNextActiveAnimation(active, OX_TRANSITION_IMMEDIATE);
            character->ProcessAnimation(33.0f);
            FakeKeyedAnimation* secondary = NewKeyed(length);
            // Start frame 2 does not fit a length of 0 or -4. As a step it would be 2 divided by
            // that length, which is the division that has to be skipped.
            ASSERT_EQ(character->PlaySecondaryAnimation(secondary, 2.0f, mode, 3.0f, 2), OX_OK);
            for (int call = 0; call < 4; ++call) {
                character->ProcessAnimation(33.0f);
                EXPECT_TRUE(finite(secondary) && finite(active)) << call;
            }
            // The blending stop takes its source from the frame of an animation without frames, a
            // further place where a bad value could enter. The character's own transition
            // animation is checked along with the other two.
            character->StopSecondaryAnimationEx(secondary, true, 3.0f);
            character->ProcessAnimation(33.0f);
            EXPECT_TRUE(finite(secondary) && finite(active));
            OXAnimation* transition = character->GetTransitionAnimation();
            EXPECT_TRUE(finite(transition));
        }
    }
}

TEST_F(ROXCharacterTest, ChunkReferencesOfAnotherClassAreNotTaken)
{
    OXObject* mesh = m_Context->CreateObject(OXCID_MESH, "mesh");
    auto* entity = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(OXCID_3DENTITY, "entity"));
    ROXBodyPart* part = NewPart("part");
    ROXAnimation* animation = NewPlain();
    // Keeps the order given, so the loaded lists can be checked by index.
    auto array = [](std::initializer_list<OXObject*> objects) {
        XObjectPointerArray saved;
        for (OXObject* object : objects)
            saved.PushBack(object);
        return saved;
    };
    // Each array holds one object of the right class and two of other classes. A correct load
    // keeps exactly one and drops the rest without an error.
    const XObjectPointerArray parts = array({part, mesh, entity});
    const XObjectPointerArray animations = array({animation, mesh, part});
    // Never opened. Passing it instead of null is what makes the load take the file form.
    OXFile file(m_Context);

    // References are stored as active, next, root and floor, in the order of the four expected
    // members. The root has to be a body part, while a plain entity will do as the floor, as the
    // second row shows.
    struct Case {
        const char* Name;
        OXObject* References[4];
        OXAnimation* Active;
        OXAnimation* Next;
        OXBodyPart* Root;
        OX3dEntity* Floor;
    } const cases[] = {
        {"wrong classes", {mesh, entity, entity, mesh}, nullptr, nullptr, nullptr, nullptr},
        {"right classes", {animation, animation, part, entity}, animation, animation, part, entity},
    };
    for (const Case& test : cases) {
        for (OXFile* from : {static_cast<OXFile*>(nullptr), &file}) {
            SCOPED_TRACE(std::string(test.Name) + (from ? " from a file" : " from memory"));
            // The order of writing is the layout: the parts, then the references, with the
            // animation array in between in the file form alone. Writing the array for a memory
            // load, or leaving it out for a file, would shift the four references behind it.
            OXStateChunk* chunk = WrittenChunk(ROXCharacter::m_ClassID, 5, [&](OXStateChunk& written) {
                written.WriteIdentifier(ROXCharacter::BodyPartsIdentifier);
                parts.Save(&written);
                written.WriteIdentifier(ROXCharacter::ReferencesIdentifier);
                if (from)
                    animations.Save(&written);
                // The count has to match the four references written by the loop.
                written.StartObjectIDSequence(4);
                for (OXObject* reference : test.References)
                    written.WriteObjectSequence(reference);
            });
            ROXCharacter* loaded = NewCharacter();
            EXPECT_EQ(loaded->Load(chunk, from), OX_OK);
            DeleteOXStateChunk(chunk);
            ASSERT_EQ(loaded->GetBodyPartCount(), 1);
            EXPECT_EQ(loaded->GetBodyPart(0), static_cast<OXBodyPart*>(part));
            // The dropped objects must not linger in a hidden list either, so the character is
            // asked directly whether it uses the mesh.
            EXPECT_EQ(loaded->IsObjectUsed(mesh, OXCID_BODYPART), 0);
            EXPECT_EQ(loaded->GetAnimationCount(), from ? 1 : 0);
            EXPECT_EQ(loaded->IsObjectUsed(mesh, OXCID_ANIMATION), 0);
            EXPECT_EQ(loaded->GetActiveAnimation(), test.Active);
            EXPECT_EQ(loaded->GetNextActiveAnimation(), test.Next);
            EXPECT_EQ(loaded->GetRootBodyPart(), test.Root);
            EXPECT_EQ(loaded->GetFloorReference(), test.Floor);
        }
    }

    // The older file form: arrays, the two animations, the root and the floor.
    OXStateChunk* older = WrittenChunk(ROXCharacter::m_ClassID, 4, [&](OXStateChunk& written) {
        written.WriteIdentifier(ROXCharacter::BodyPartsIdentifier);
        parts.Save(&written);
        written.WriteIdentifier(ROXCharacter::OlderAnimationsIdentifier);
        animations.Save(&written);
        // The mesh stands in the place of the active animation and is dropped, yet the next
        // animation behind it is still read. A bad reference must not stop or shift the reading.
        written.WriteObject(mesh);
        written.WriteObject(animation);
        written.WriteIdentifier(ROXCharacter::OlderRootIdentifier);
        written.WriteObject(entity);
        written.WriteIdentifier(ROXCharacter::OlderFloorIdentifier);
        written.WriteObject(mesh);
    });
    ROXCharacter* loaded = NewCharacter();
    EXPECT_EQ(loaded->Load(older, &file), OX_OK);
    DeleteOXStateChunk(older);
    EXPECT_EQ(loaded->GetBodyPartCount(), 1);
    EXPECT_EQ(loaded->GetAnimationCount(), 1);
    EXPECT_EQ(loaded->GetActiveAnimation(), nullptr);
    EXPECT_EQ(loaded->GetNextActiveAnimation(), static_cast<OXAnimation*>(animation));
    EXPECT_EQ(loaded->GetRootBodyPart(), nullptr);
    EXPECT_EQ(loaded->GetFloorReference(), nullptr);

    // The older memory form loads sub-chunks into body parts only.
    ROXBodyPart* moved = NewPart("moved");
    moved->SetPosition(5.0f, 6.0f, 7.0f);
    // Makes a new chunk on each call, because the writer below deletes its chunk once it has been
    // written into the outer one.
    auto subChunk = [&]() { return moved->Save(nullptr, 0x7FFFFFFF); };
    OXStateChunk* memory = WrittenChunk(ROXCharacter::m_ClassID, 4, [&](OXStateChunk& written) {
        written.WriteIdentifier(ROXCharacter::OlderActiveIdentifier);
        written.WriteDword(0);
        written.WriteObject(entity);
        written.WriteObject(animation);
        written.WriteIdentifier(ROXCharacter::BodyPartChunksIdentifier);
        // The number of pairs that follow; each pair is a target object and then the sub-chunk
        // meant for it.
        written.WriteInt(2);
        for (OXObject* target : {static_cast<OXObject*>(entity), static_cast<OXObject*>(part)}) {
            written.WriteObject(target);
            OXStateChunk* sub = subChunk();
            written.WriteSubChunk(sub);
            DeleteOXStateChunk(sub);
        }
    });
    loaded = NewCharacter();
    // Entities that moved take the matrix of a chunk loaded into them.
    entity->SetPosition(1.0f, 1.0f, 1.0f);
    // The sub-chunks carry the position of the moved part, (5, 6, 7). The body part takes it over,
    // while the plain entity, which is not a body part, keeps (1, 1, 1).
    part->SetPosition(2.0f, 2.0f, 2.0f);
    EXPECT_EQ(loaded->Load(memory, nullptr), OX_OK);
    DeleteOXStateChunk(memory);
    EXPECT_EQ(loaded->GetActiveAnimation(), nullptr);
    EXPECT_EQ(loaded->GetNextActiveAnimation(), static_cast<OXAnimation*>(animation));
    ExpectVector(entity->GetWorldMatrix().GetPosition(), NuVector(1, 1, 1));
    ExpectVector(part->GetWorldMatrix().GetPosition(), NuVector(5, 6, 7));
}

TEST_F(ROXCharacterTest, RecordsAndTransitionsForgetDeletedAnimationsBeforeTheirIdsAreGivenAgain)
{
    ROXAnimation* secondary = NewPlain();
    const OX_ID secondaryId = secondary->GetID();
    ASSERT_EQ(m_Character->PlaySecondaryAnimation(secondary, 0.0f, OX_SECONDARY_LOOP), OX_OK);
    m_Context->DestroyObject(secondary, OX_DESTROY_REUSEID);
    ROXAnimation* newcomer = NewPlain();
    // The check rests on the newcomer having the old id; without that the rest of the test would
    // prove nothing.
    ASSERT_EQ(newcomer->GetID(), secondaryId);
    // If the record played the newcomer, three calls would take it from frame 3 to frame 6.
    newcomer->SetFrame(3.0f);
    for (int call = 0; call < 3; ++call)
        m_Character->ProcessAnimation(33.0f);
    EXPECT_EQ(m_Character->GetSecondaryAnimationCount(), 1);
    EXPECT_EQ(m_Character->GetSecondaryAnimation(0), nullptr);
    EXPECT_FLOAT_EQ(newcomer->GetFrame(), 3.0f) << "a newcomer given the id is not played";
}

// ---------------------------------------------------------------------------
// Copies and files of a character with real keyed animations

class ROXCharacterRigTest : public ROXRenderManagerFixture
{
protected:
    // Advances by the rig's own frame time, so tests can speak of frames and not of milliseconds.
    static void Frames(OXCharacter* character, int count)
    {
        for (int frame = 0; frame < count; ++frame)
            character->ProcessAnimation(CharacterRig::FrameMilliseconds);
    }

    // Compares pointers, so a copy of an animation with the same name does not count as held. This
    // is how the copy test tells copies from originals.
    static bool Holds(OXCharacter* character, OXAnimation* animation)
    {
        for (int i = 0; i < character->GetAnimationCount(); ++i)
            if (character->GetAnimation(i) == animation)
                return true;
        return false;
    }
};

TEST_F(ROXCharacterRigTest, CopiesFollowTheShareAnimationsOptions)
{
    // Two switches lead to the same result: a word for the character class, or bit 0x4 for the
    // animation class. The last row sets neither and gives the opposite behaviour to compare with.
    struct Option {
        const char* Name;
        uint32_t CharacterWord;
        uint32_t AnimationBit;
    } const options[] = {
        {"character's Share Animations", ROXCharacter::ShareAnimationsOption, 0},
        {"animation class's bit 0x4", 0, 0x4},
        {"neither", 0, 0},
    };
    enum Next { None, One, SourceTransition };
    for (const Option& option : options) {
        for (Next next : {None, One, SourceTransition}) {
            SCOPED_TRACE(std::string(option.Name) + ", next " + std::to_string(next));
            // A new rig for each combination, since playing and copying would otherwise carry over
            // from one round to the next.
            CharacterRig rig = CharacterRig::Make(m_Context);
            ROXCharacter* source = rig.Character;
            source->SetNextActiveAnimation(rig.Walk, OX_TRANSITION_IMMEDIATE);
            // Past its first frame the walk no longer switches at once.
            Frames(source, 2);
            if (next == One)
                source->SetNextActiveAnimation(rig.Idle, OX_TRANSITION_ATEND);
            // The source's own transition animation as the next one is a special case: the copy
            // has to point to its own transition, not to the source's.
            if (next == SourceTransition)
                source->SetNextActiveAnimation(source->GetTransitionAnimation(), OX_TRANSITION_ATEND);
            // Null in the rounds without a request; it is kept to show later that copying left the
            // source alone.
            OXAnimation* const sourceNext = source->GetNextActiveAnimation();
            const NuMatrix rootBefore = rig.Root->GetWorldMatrix();
            const int animationsBefore = m_Context->GetObjectsCountByClassID(OXCID_KEYEDANIMATION);

            OXDependencies dependencies;
            OXCopyDefaultClassDependencies(dependencies, OX_DEPENDENCIES_COPY);
            dependencies[OXCID_CHARACTER] = option.CharacterWord;
            // Bit 0x4 is cleared before the option sets it, so a default that contains the bit
            // cannot decide the outcome in place of the table.
            dependencies[OXCID_ANIMATION] = (dependencies[OXCID_ANIMATION] & ~0x4u) | option.AnimationBit;
            // Copied object animations animate the copies of their entities.
            dependencies[OXCID_OBJECTANIMATION] |= 0x1u;
            auto* copy = ROXCharacter::Cast(m_Context->CopyObject(source, &dependencies, "Copy"));
            ASSERT_NE(copy, nullptr);
            const bool shared = option.CharacterWord || option.AnimationBit;

            // Body parts are always the copy's own.
            ASSERT_EQ(copy->GetBodyPartCount(), 2);
            for (int i = 0; i < 2; ++i) {
                EXPECT_NE(copy->GetBodyPart(i), source->GetBodyPart(i));
                EXPECT_EQ(copy->GetBodyPart(i)->GetCharacter(), static_cast<OXCharacter*>(copy));
            }
            EXPECT_NE(copy->GetRootBodyPart(), static_cast<OXBodyPart*>(rig.Root));
            EXPECT_EQ(copy->GetRootBodyPart()->GetParent(), static_cast<OX3dEntity*>(copy));

            // Four more keyed animations exist after a shared copy: those of walk, idle and wave,
            // and the copy's own transition animation.
            if (shared) {
                // The animations are prepared with the character, so copied.
                EXPECT_EQ(m_Context->GetObjectsCountByClassID(OXCID_KEYEDANIMATION), animationsBefore + 3 + 1);
                ASSERT_EQ(copy->GetAnimationCount(), 3);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_FALSE(Holds(source, copy->GetAnimation(i)));
                    EXPECT_EQ(copy->GetAnimation(i)->GetCharacter(), static_cast<OXCharacter*>(copy));
                }
                ASSERT_TRUE(Holds(copy, copy->GetActiveAnimation()));
                // A copied animation has another address than its original, so the length shows
                // which of the three it came from.
                EXPECT_EQ(copy->GetActiveAnimation()->GetLength(), rig.Walk->GetLength());
                if (next == None) {
                    EXPECT_EQ(copy->GetNextActiveAnimation(), nullptr);
                }
                if (next == One) {
                    ASSERT_TRUE(Holds(copy, copy->GetNextActiveAnimation()));
                    EXPECT_EQ(copy->GetNextActiveAnimation()->GetLength(), rig.Idle->GetLength());
                }
                if (next == SourceTransition) {
                    EXPECT_EQ(copy->GetNextActiveAnimation(), copy->GetTransitionAnimation());
                }
            } else {
                // Without either option only the transition animation is new. The copy lists no
                // animations of its own but still plays the source's walk as its active one, and
                // the next animation is not taken over.
                EXPECT_EQ(m_Context->GetObjectsCountByClassID(OXCID_KEYEDANIMATION), animationsBefore + 1);
                EXPECT_EQ(copy->GetAnimationCount(), 0);
                EXPECT_EQ(copy->GetActiveAnimation(), static_cast<OXAnimation*>(rig.Walk));
                EXPECT_EQ(copy->GetNextActiveAnimation(), nullptr);
            }
            EXPECT_NE(copy->GetTransitionAnimation(), source->GetTransitionAnimation());

            // The source is unchanged, and playing the copy past the walk's
            // end (where the root motion is taken) moves only its own parts.
            EXPECT_EQ(source->GetAnimationCount(), 3);
            EXPECT_EQ(source->GetActiveAnimation(), static_cast<OXAnimation*>(rig.Walk));
            EXPECT_EQ(source->GetNextActiveAnimation(), sourceNext);
            EXPECT_EQ(rig.Root->GetCharacter(), static_cast<OXCharacter*>(source));
            const NuVector copyRootBefore = copy->GetRootBodyPart()->GetWorldMatrix().GetPosition();
            // Only the copy is advanced. If it still drove the source's parts, the source's root
            // would now stand somewhere else than before the copy was made.
            Frames(copy, 25);
            EXPECT_EQ(rig.Root->GetWorldMatrix().GetPosition(), rootBefore.GetPosition());
            if (shared && next == One) {
                EXPECT_NE(copy->GetRootBodyPart()->GetWorldMatrix().GetPosition(), copyRootBefore);
            }
        }
    }
}

TEST_F(ROXCharacterRigTest, FileKeepsAnimationsAndReferencesAndPlaysAsBefore)
{
    CharacterRig rig = CharacterRig::Make(m_Context);
    ROXCharacter* source = rig.Character;
    source->SetNextActiveAnimation(rig.Walk, OX_TRANSITION_IMMEDIATE);
    Frames(source, 3);
    // Leaves the walk active with the idle waiting, so the file has to keep both references and
    // the comparison below runs through a hand-over.
    source->SetNextActiveAnimation(rig.Idle, OX_TRANSITION_ATEND);
    source->SetFloorReference(rig.Limb);

    // The process id in the name keeps test runs at the same time from writing to one file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("ROXCharacterRigTest-" + std::to_string(::getpid()) + ".olc");
    {
        OXFile file(m_Context);
        ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
        file.SaveObject(source, 0xFFFFFFFF);
        ASSERT_EQ(file.EndSave(), OX_OK);
    }
    // How the source plays on: the character's and the root's positions.
    std::vector<NuVector> played;
    std::vector<OXAnimation*> active;
    // The file was written before this loop, so the loaded character starts from the same state.
    // Each frame adds two positions: the character's at index 2 * frame and the root's at 2 *
    // frame + 1.
    for (int frame = 0; frame < 30; ++frame) {
        Frames(source, 1);
        played.push_back(source->GetWorldMatrix().GetPosition());
        played.push_back(rig.Root->GetWorldMatrix().GetPosition());
        active.push_back(source->GetActiveAnimation());
    }
    // These two checks make the comparison meaningful: the 30 frames contain a switch of
    // animations and real movement, so a character that stood still could not pass.
    ASSERT_EQ(active[20], static_cast<OXAnimation*>(rig.Idle)) << "the walk handed over";
    ASSERT_NE(played.front().x, played.back().x) << "its root motion moved the character";

    OXContext* fresh = nullptr;
    // A separate context contains none of the original objects, so whatever the loaded character
    // refers to has to come from the file. Objects can then be matched by name and no longer by
    // pointer.
    ASSERT_EQ(OXCreateContext(&fresh, nullptr, 0, 0), OX_OK);
    new ROXRenderManager(fresh);
    {
        OXFile file(fresh);
        OXObjectArray loaded;
        ASSERT_EQ(file.Load(path.c_str(), &loaded, 0), OX_OK);
    }
    // Removed before the loaded character is examined, so that a failing check leaves no file
    // behind.
    std::filesystem::remove(path);
    auto* character = ROXCharacter::Cast(fresh->GetObjectByNameAndClass("hero", OXCID_CHARACTER));
    ASSERT_NE(character, nullptr);
    ASSERT_EQ(character->GetAnimationCount(), 3);
    // A null or unnamed object gives a dash, so a missing reference shows as a failed comparison
    // instead of building a string from null.
    auto named = [](OXObject* object) { return std::string(object && object->GetName() ? object->GetName() : "-"); };
    EXPECT_EQ(named(character->GetAnimation(0)), "walk");
    EXPECT_EQ(named(character->GetAnimation(2)), "wave");
    EXPECT_EQ(named(character->GetActiveAnimation()), "walk");
    EXPECT_EQ(named(character->GetNextActiveAnimation()), "idle");
    EXPECT_EQ(named(character->GetRootBodyPart()), "root");
    EXPECT_EQ(named(character->GetFloorReference()), "limb");
    ASSERT_EQ(character->GetBodyPartCount(), 2);
    EXPECT_EQ(character->GetActiveAnimation()->GetCharacter(), static_cast<OXCharacter*>(character));
    OXBodyPart* root = character->GetRootBodyPart();
    for (int frame = 0; frame < 30; ++frame) {
        Frames(character, 1);
        ExpectVector(character->GetWorldMatrix().GetPosition(), played[2 * frame]);
        ExpectVector(root->GetWorldMatrix().GetPosition(), played[2 * frame + 1]);
        // Compares names frame by frame, so the hand-over has to happen in the same frame as in
        // the source.
        EXPECT_EQ(named(character->GetActiveAnimation()), named(active[frame])) << frame;
    }
    OXCloseContext(fresh);
}

TEST_F(ROXCharacterRigTest, OlderFileFormKeepsItsArraysAndReferences)
{
    CharacterRig rig = CharacterRig::Make(m_Context);
    auto array = [](std::initializer_list<OXObject*> objects) {
        XObjectPointerArray saved;
        for (OXObject* object : objects)
            saved.PushBack(object);
        return saved;
    };
    const XObjectPointerArray parts = array({rig.Root, rig.Limb});
    const XObjectPointerArray animations = array({rig.Walk, rig.Idle});
    OXStateChunk* chunk = WrittenChunk(ROXCharacter::m_ClassID, 4, [&](OXStateChunk& written) {
        written.WriteIdentifier(ROXCharacter::BodyPartsIdentifier);
        parts.Save(&written);
        written.WriteIdentifier(ROXCharacter::OlderAnimationsIdentifier);
        animations.Save(&written);
        // The active and the next animation are written in the opposite order to the array, and
        // the limb is stored as root and the root as floor. A load that fell back on the array
        // order or on the hierarchy would give other results.
        written.WriteObject(rig.Idle);
        written.WriteObject(rig.Walk);
        written.WriteIdentifier(ROXCharacter::OlderRootIdentifier);
        written.WriteObject(rig.Limb);
        written.WriteIdentifier(ROXCharacter::OlderFloorIdentifier);
        written.WriteObject(rig.Root);
    });
    auto* loaded = ROXCharacter::Cast(m_Context->CreateObject(OXCID_CHARACTER, "older"));
    // Chunks of a file carry the file's ids; any file makes the load take the file form.
    OXFile file(m_Context);
    ASSERT_EQ(loaded->Load(chunk, &file), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(loaded->GetBodyPartCount(), 2);
    ASSERT_EQ(loaded->GetAnimationCount(), 2);
    EXPECT_EQ(loaded->GetAnimation(1), static_cast<OXAnimation*>(rig.Idle));
    EXPECT_EQ(loaded->GetActiveAnimation(), static_cast<OXAnimation*>(rig.Idle));
    EXPECT_EQ(loaded->GetNextActiveAnimation(), static_cast<OXAnimation*>(rig.Walk));
    EXPECT_EQ(loaded->GetRootBodyPart(), static_cast<OXBodyPart*>(rig.Limb));
    EXPECT_EQ(loaded->GetFloorReference(), static_cast<OX3dEntity*>(rig.Root));
}
