// The group blocks on groups of the engine: adding and removing members,
// filling by class, the nearest member, the iterator, the set operator and
// membership tests, over behavioural objects and 3D entities of the render
// engine.
#include <cmath>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXScene.h"

namespace {

using namespace logicstest;

// Type GUID of the operator pins that the set operator test creates by hand. The end of that test
// expects the edit callback to put this type back on an operator pin that was given another one.
constexpr OXGUID SetsOperatorType(0x02011B99, 0x1EFB0B91);
// Operator values, fed to the block as plain ints. The set operator test also feeds 7, which none
// of these names, and expects that pair to leave the group alone.
enum { Union = 1, Intersection = 2, Subtraction = 3 };

// A behavioural object of a class registered after the engine's, whose id
// is above the highest that "Fill Group By Class" examines.
class LateObject : public OXBeObject
{
public:
    explicit LateObject(OXContext* context) : OXBeObject(context) {}
    // Answers with the static id, which is only known at run time, so every object of the class
    // reports the identifier registered last.
    OX_CLASSID GetClassID() override { return ClassId; }
    // Handed to OXClassRegister as the creation function; it is how CreateObject, given only the
    // class id, comes to build a LateObject.
    static OXObject* Create(OXContext* context) { return new LateObject(context); }
    static const char* Name() { return "Late Object"; }
    // Zero until the class test asks for an identifier. It has to hold its final value before the
    // registration and before the first object is made, since both read it.
    static inline OX_CLASSID ClassId = 0;
};

// Fixture whose tests each start with an empty group. The helpers create objects through the
// context and hand out plain pointers that no test here deletes; OnGroup puts blocks under the
// group itself, while Block, from the base harness, makes the ones that are told their group by an
// input.
class GroupBlocksTest : public LogicsTest
{
protected:
    bool WithRenderEngine() const override { return true; }

    void SetUp() override
    {
        // MakeGroup needs the context, so the base set-up runs first.
        LogicsTest::SetUp();
        group = MakeGroup("Group");
    }

    OXGroup* MakeGroup(const char* name) { return OXGroup::Cast(context->CreateObject(OXCID_GROUP, name)); }
    OXBeObject* Object(const char* name, OX_CLASSID classId = OXCID_BEOBJECT)
    {
        return OXBeObject::Cast(context->CreateObject(classId, name));
    }
    OX3dEntity* Entity(const char* name, const NuVector& position)
    {
        OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, name));
        entity->SetPosition(&position);
        return entity;
    }

    // A block of the groups category in a script of the group, its target;
    // given no group, the block's target parameter names none.
    OXBehavior* OnGroup(OXGUID guid, OXGroup* target)
    {
        // The group's script is made on the first call and shared by the later ones, so a test
        // that asks for several blocks finds them all under script 0.
        if (group->GetScriptCount() == 0) {
            OXBehavior* groupScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Group Script"));
            groupScript->UseGraph();
            groupScript->SetType(1);
            EXPECT_EQ(group->AddScript(groupScript), OX_OK);
        }
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(group->GetScript(0)->AddSubBehavior(block), OX_OK);
        // Only whether a target was given counts here: a block without a target parameter works on
        // the owner of its script, which is the fixture's group whichever group the caller passes.
        if (!target) {
            EXPECT_EQ(block->UseTarget(1), OX_OK);
        }
        return block;
    }

    void FeedObject(OXBehavior* block, int input, OXObject* object)
    {
        // Object inputs carry the object's id and not its address, so null has to become id 0, the
        // same value the nearest-member test reads back for no object.
        Feed(block, input, object ? object->GetID() : OX_ID(0));
    }

    std::vector<OXBeObject*> Members(OXGroup* of)
    {
        // A copy in group order, so that comparing it with a vector checks the order of the
        // members as well as who they are.
        std::vector<OXBeObject*> members;
        for (int index = 0; index < of->GetObjectCount(); ++index)
            members.push_back(of->GetObjectA(index));
        return members;
    }

    OXGroup* group = nullptr;
};

// The parts build on each other: the owner and then the other object join, the membership block is
// asked, both leave again, and the same four adding and removing blocks are run once more without
// a group.
TEST_F(GroupBlocksTest, AddingAndRemovingMembersOneAtATime)
{
    OXBeObject* other = Object("Other");
    OXBehavior* add = Block(AddToGroupGuid);
    FeedObject(add, 0, group);
    EXPECT_EQ(Fired(add, { "In" }), Names{ "Out" });
    // Adding a member again still fires "Out" but leaves a single entry, as the list below shows.
    EXPECT_EQ(Fired(add, { "In" }), Names{ "Out" });
    EXPECT_EQ(Members(group), std::vector<OXBeObject*>{ owner });
    OXBehavior* addObject = Block(AddObjectToGroupGuid);
    FeedObject(addObject, 0, group);
    FeedObject(addObject, 1, other);
    Step(addObject, { "In" });
    EXPECT_EQ(Members(group), (std::vector<OXBeObject*>{ owner, other }));

    OXBehavior* isIn = Block(IsInGroupGuid);
    FeedObject(isIn, 1, group);
    // A member, no object at all, and an object that exists but never joined. The owner is in the
    // group throughout, so "False" is not merely the answer of an empty group.
    const struct
    {
        OXObject* Object;
        const char* Fired;
    } tests[] = { { other, "True" }, { nullptr, "False" }, { MakeGroup("Stranger"), "False" } };
    for (const auto& test : tests) {
        FeedObject(isIn, 0, test.Object);
        EXPECT_EQ(Fired(isIn, { "In" }), Names{ test.Fired });
    }

    OXBehavior* remove = Block(RemoveFromGroupGuid);
    FeedObject(remove, 0, group);
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Out" });
    // The owner is gone already; removing it again counts as done and fires "Out".
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Out" });
    OXBehavior* removeObject = Block(RemoveObjectFromGroupGuid);
    FeedObject(removeObject, 0, group);
    FeedObject(removeObject, 1, other);
    Step(removeObject, { "In" });
    EXPECT_TRUE(Members(group).empty());
    // The loop above left the stranger on this input, so the removed object has to be fed again
    // before the block is asked about it.
    FeedObject(isIn, 0, other);
    EXPECT_EQ(Fired(isIn, { "In" }), Names{ "False" });

    // Without a group: the obsolete blocks and "Add To Group" leave "In"
    // active, the others have fired "Out" first.
    const struct
    {
        OXBehavior* Block;
        bool OutFirst;
    } groupless[] = { { add, false }, { addObject, false }, { remove, true }, { removeObject, false } };
    for (const auto& test : groupless) {
        FeedObject(test.Block, 0, nullptr);
        const BlockRun run = Step(test.Block, { "In" });
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
        EXPECT_EQ(run.Fired, test.OutFirst ? Names{ "Out" } : Names{});
        // One flag settles both checks: the block that fired "Out" has consumed "In", while those
        // that fired nothing still have it active.
        EXPECT_EQ(test.Block->IsInputActive(0) != 0, !test.OutFirst);
        test.Block->ActivateInput(0, 0);
    }
}

TEST_F(GroupBlocksTest, FillGroupByClassTakesTheClassAndTheNextOneThatDerivesFromIt)
{
    LateObject::ClassId = OXClassGetNewIdentifier();
    // An identifier of 55 or less is used up by a bare registration and the next one is taken.
    // This is done once only, so the assertion further down tells when one more was not enough.
    if (LateObject::ClassId <= 55) {
        OXClassRegister(LateObject::ClassId, OXCID_OBJECT, nullptr, nullptr, nullptr, nullptr, nullptr);
        LateObject::ClassId = OXClassGetNewIdentifier();
    }
    OXClassRegister(LateObject::ClassId, OXCID_BEOBJECT, nullptr, LateObject::Create, LateObject::Name, nullptr,
                    nullptr);
    // Has to follow the registrations and come before the fills, so that questions about
    // derivation take the new class into account.
    OXBuildClassHierarchyTable();
    ASSERT_GT(LateObject::ClassId, 55);

    OXBeObject* wave = Object("Wave", OXCID_WAVESOUND);
    OXBeObject* midi = Object("Midi", OXCID_MIDISOUND);
    OXBeObject* late = Object("Late", LateObject::ClassId);
    OXBeObject* hidden = Object("Private", OXCID_WAVESOUND);
    // A wave sound like the first one but for this flag. It would turn up in the three sound cases
    // otherwise, so their expected lists also show that private objects are passed over.
    hidden->ModifyObjectFlags(OX_OBJECT_PRIVATE, 0);
    ASSERT_NE(late, nullptr);
    OXBehavior* fill = OnGroup(FillGroupByClassGuid, group);
    // Input 2 limits the fill to the current scene; it stays off until the last part of the test.
    Feed(fill, 2, 0);

    const struct
    {
        const char* What;
        OX_CLASSID Class;
        int Derived;
        std::vector<OXBeObject*> Expected;
    } cases[] = {
        // The wave sound's class follows the sound's; the MIDI sound's does not.
        { "sound", OXCID_SOUND, 0, { wave } },
        { "sound and derived", OXCID_SOUND, 1, { wave, midi } },
        { "wave sound", OXCID_WAVESOUND, 0, { wave } },
        { "no class", 0, 1, {} },
        { "class of its own", LateObject::ClassId, 0, { late } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.What);
        // Each case starts from an empty group, so that the list shows what this run added and
        // nothing else.
        group->Clear();
        Feed(fill, 0, test.Class);
        Feed(fill, 1, test.Derived);
        EXPECT_EQ(Fired(fill, { "In" }), Names{ "Out" });
        EXPECT_EQ(Members(group), test.Expected);
    }
    // With derived classes nothing above 55 is taken.
    group->Clear();
    Feed(fill, 0, OXCID_BEOBJECT);
    Feed(fill, 1, 1);
    Step(fill, { "In" });
    // The late class derives directly from the class asked for, so only its id keeps it out; the
    // same object was taken above when its own class was named.
    EXPECT_FALSE(late->IsInGroup(group));
    EXPECT_TRUE(wave->IsInGroup(group));
    EXPECT_TRUE(owner->IsInGroup(group));
    EXPECT_FALSE(hidden->IsInGroup(group));

    // Only the current scene's objects, and none without a scene.
    group->Clear();
    Feed(fill, 0, OXCID_WAVESOUND);
    Feed(fill, 1, 0);
    Feed(fill, 2, 1);
    Step(fill, { "In" });
    EXPECT_TRUE(Members(group).empty());
    // The level is made current before the wave sound joins it, and the scene is then copied into
    // the behaviour context, which holds a pointer of its own. Only the wave sound joins, so it
    // alone is expected.
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
    context->SetCurrentLevel(level);
    level->AddObject(wave);
    context->GetBehaviorContext().CurrentScene = context->GetCurrentScene();
    Step(fill, { "In" });
    EXPECT_EQ(Members(group), std::vector<OXBeObject*>{ wave });

    OXBehavior* orphan = OnGroup(FillGroupByClassGuid, nullptr);
    const BlockRun run = Step(orphan, { "In" });
    EXPECT_EQ(run.Fired, Names{ "Out" });
    EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
}

TEST_F(GroupBlocksTest, TheNearestMemberIsTheFirstOfTheNearestInGroupOrder)
{
    OXBehavior* nearest = Block(GetNearestInGroupGuid);
    FeedObject(nearest, 0, group);
    // No 3D entity: no object, and the square root of the largest float.
    group->AddObject(Object("Plain"));
    EXPECT_EQ(Fired(nearest, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<OX_ID>(nearest, 0), 0u);
    // About 1.84e19. The distance output thus holds a huge number and not 0 when nothing was
    // found, and a caller has to look at the object output before using it.
    EXPECT_FLOAT_EQ(Output<float>(nearest, 1), std::sqrt(3.4028235e38f));

    OX3dEntity* far = Entity("Far", NuVector(10, 0, 0));
    OX3dEntity* left = Entity("Left", NuVector(-2, 0, 0));
    OX3dEntity* right = Entity("Right", NuVector(2, 0, 0));
    OX3dEntity* frame = Entity("Frame", NuVector(0, 0, 5));
    // The order of this list decides the tie: seen from the origin Left and Right are both 2 away,
    // Frame 5 and Far 10, so Left, which joined before Right, is the answer.
    for (OX3dEntity* entity : { far, left, right, frame })
        group->AddObject(entity);
    Feed(nearest, 1, NuVector(0, 0, 0));
    Step(nearest, { "In" });
    EXPECT_EQ(Output<OX_ID>(nearest, 0), left->GetID());
    EXPECT_FLOAT_EQ(Output<float>(nearest, 1), 2.0f);
    // A position in the referential's frame; the referential itself is no candidate.
    FeedObject(nearest, 2, frame);
    // Frame stands at (0, 0, 5), so (2, 0, -5) in its frame is the point (2, 0, 0), just where
    // Right is, hence the distance of 0.
    Feed(nearest, 1, NuVector(2, 0, -5));
    Step(nearest, { "In" });
    EXPECT_EQ(Output<OX_ID>(nearest, 0), right->GetID());
    EXPECT_FLOAT_EQ(Output<float>(nearest, 1), 0.0f);

    FeedObject(nearest, 0, nullptr);
    const BlockRun groupless = Step(nearest, { "In" });
    EXPECT_EQ(groupless.Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(groupless.Fired, Names{ "Out" });
}

TEST_F(GroupBlocksTest, TheIteratorReadsTheCountAtEveryStep)
{
    OXBehavior* iterator = Block(GroupIteratorGuid);
    FeedObject(iterator, 0, group);
    // An empty group ends at once, with no "Loop Out" before "Out".
    EXPECT_EQ(Fired(iterator, { "In" }), Names{ "Out" });

    OXBeObject* a = Object("A");
    OXBeObject* b = Object("B");
    OXBeObject* c = Object("C");
    group->AddObject(a);
    group->AddObject(b);
    std::vector<OX_ID> seen;
    std::vector<int> indexes;
    Names fired = Fired(iterator, { "In" });
    // "In" starts the walk and "Loop In" asks for the next member; the loop goes on as long as a
    // step fires "Loop Out" alone.
    while (fired == Names{ "Loop Out" }) {
        seen.push_back(Output<OX_ID>(iterator, 0));
        indexes.push_back(Output<int>(iterator, 1));
        // Added during the loop, reached at the last step.
        if (seen.size() == 1)
            group->AddObject(c);
        fired = Fired(iterator, { "Loop In" });
    }
    EXPECT_EQ(fired, Names{ "Out" });
    // C joined after the first step, when the group held two members, and is still reached at
    // index 2, so the end cannot come from a count taken at the start.
    EXPECT_EQ(seen, (std::vector<OX_ID>{ a->GetID(), b->GetID(), c->GetID() }));
    EXPECT_EQ(indexes, (std::vector<int>{ 0, 1, 2 }));

    // Without "Index" every step starts again from the first member.
    context->DestroyObject(iterator->RemoveOutputParameter(1));
    EXPECT_EQ(Fired(iterator, { "In" }), Names{ "Loop Out" });
    EXPECT_EQ(Fired(iterator, { "Loop In" }), Names{ "Loop Out" });
    // The place in the group is kept in the "Index" output only. With that gone "Loop In" counts
    // on from 0 and lands on index 1, which is B.
    EXPECT_EQ(Output<OX_ID>(iterator, 0), b->GetID());

    FeedObject(iterator, 0, nullptr);
    const BlockRun groupless = Step(iterator, { "Loop In" });
    EXPECT_EQ(groupless.Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(groupless.Fired, Names{ "Out" });
    // Input 1 is "Loop In". It stays active although "Out" has fired, unlike the input of "Remove
    // From Group" in the first test.
    EXPECT_TRUE(iterator->IsInputActive(1));
}

TEST_F(GroupBlocksTest, GroupOperatorAppliesItsPairsInOrder)
{
    OXAttributeManager* attributes = context->GetAttributeManager();
    const int marked = attributes->RegisterNewAttributeType("Marked", OXGUID(), OXCID_BEOBJECT, 0);
    OXBeObject* a = Object("A");
    OXBeObject* b = Object("B");
    OXBeObject* c = Object("C");
    OXBeObject* d = Object("D");
    b->SetAttribute(marked);
    d->SetAttribute(marked);
    // First holds A, B and C while B and D carry the attribute: B is in both sets and D only in
    // the attribute's, which tells the operators apart in every case below.
    OXGroup* first = MakeGroup("First");
    for (OXBeObject* member : { a, b, c })
        first->AddObject(member);
    OXBeObject* held = Object("Held");
    group->AddObject(held);

    OXBehavior* op = OnGroup(GroupOperatorGuid, group);
    // (Union, group) then (Subtraction, attribute), then a pair of an
    // operator the enumeration does not offer.
    op->GetInputParameter(1)->SetGUID(OXTYPE_GROUP);
    // Pins go in pairs, an operator on an even index and its set on the odd one after it. Four
    // more pins make three pairs in all.
    op->CreateInputParameter("Operator 1", SetsOperatorType);
    op->CreateInputParameter("Set 1", OXTYPE_ATTRIBUTE);
    op->CreateInputParameter("Operator 2", SetsOperatorType);
    op->CreateInputParameter("Set 2", OXTYPE_ATTRIBUTE);
    Feed(op, 0, int{ Union });
    FeedObject(op, 1, first);
    Feed(op, 2, int{ Subtraction });
    Feed(op, 3, marked);
    Feed(op, 4, 7);
    Feed(op, 5, marked);
    EXPECT_EQ(Fired(op, { "In" }), Names{ "Out" });
    // The union gives Held, A, B, C; the subtraction takes out B, while D is marked but no member;
    // the pair with operator 7 changes nothing.
    EXPECT_EQ(Members(group), (std::vector<OXBeObject*>{ held, a, c }));

    const struct
    {
        const char* What;
        int Operation;
        bool WithGroup;
        // Read only by the cases with a group; false leaves the group pin at id 0.
        bool GroupGiven;
        std::vector<OXBeObject*> Start;
        std::vector<OXBeObject*> Expected;
    } cases[] = {
        { "intersection with a group", Intersection, true, true, { a, d, c }, { a, c } },
        // Removing in place keeps the member moving into the freed place.
        { "subtraction of a group", Subtraction, true, true, { a, b, d, c }, { d } },
        { "intersection with no group", Intersection, true, false, { a, b }, {} },
        { "union of no group", Union, true, false, { a }, { a } },
        { "union of an attribute", Union, false, true, { a }, { a, b, d } },
        { "intersection with an attribute", Intersection, false, true, { a, b, c, d }, { b, d } },
    };
    OXBehavior* single = OnGroup(GroupOperatorGuid, group);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.What);
        group->Clear();
        for (OXBeObject* member : test.Start)
            group->AddObject(member);
        // The pin's type tells the block whether the value names a group or an attribute, so it is
        // set before the value is fed.
        single->GetInputParameter(1)->SetGUID(test.WithGroup ? OXTYPE_GROUP : OXTYPE_ATTRIBUTE);
        Feed(single, 0, test.Operation);
        if (test.WithGroup)
            FeedObject(single, 1, test.GroupGiven ? first : nullptr);
        else
            Feed(single, 1, marked);
        Step(single, { "In" });
        EXPECT_EQ(Members(group), test.Expected);
    }

    // Edited: operators on even inputs, groups or attributes on odd ones.
    op->GetInputParameter(2)->SetGUID(OXTYPE_INT);
    op->GetInputParameter(3)->SetGUID(OXTYPE_FLOAT);
    // The callback turns the int on input 2 into an operator and the float on input 3 into an
    // attribute. Pins that already have a fitting type keep it, as the group on input 1 shows.
    op->CallCallbackFunction(OXCB_EDITED);
    const OXGUID expected[] = { SetsOperatorType, OXTYPE_GROUP, SetsOperatorType, OXTYPE_ATTRIBUTE,
                                SetsOperatorType, OXTYPE_ATTRIBUTE };
    for (int index = 0; index < op->GetInputParameterCount(); ++index)
        EXPECT_EQ(op->GetInputParameter(index)->GetGUID(), expected[index]) << index;
}

TEST_F(GroupBlocksTest, GroupClearEmptiesItsTarget)
{
    OXBeObject* a = Object("A");
    group->AddObject(a);
    OXBehavior* clear = OnGroup(GroupClearGuid, group);
    EXPECT_EQ(Fired(clear, { "In" }), Names{ "Out" });
    EXPECT_EQ(group->GetObjectCount(), 0);
    // Membership is asked from both sides, the group's count and the member's own answer.
    EXPECT_FALSE(a->IsInGroup(group));
    EXPECT_EQ(Step(OnGroup(GroupClearGuid, nullptr), { "In" }).Result, OXBR_PARAMETERERROR);
}

} // namespace
