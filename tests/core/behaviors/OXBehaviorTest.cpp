/*
 * Checks how OXBehavior objects are built from prototypes, nested in graphs, tied to owners and
 * targets, and how they keep their pins' activity. Small prototypes declared in the first helpers
 * are registered under test GUIDs and turned into blocks, which the fixture's makers then place in
 * graphs. Much of the checking compares a fast or remembered answer with a slow one worked out
 * beside it: look-ups by id for owners and targets, and pin-by-pin loops on a twin built from the
 * same seed for activity. The random tests use fixed seeds, so a failing step or seed comes back
 * on the next run. Callback messages gather in a global list that a test must clear before it
 * reads it.
 */
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "OXBehaviorTestFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXStateChunk.h"

using namespace behaviortest;

namespace {

constexpr OXGUID BlockGuid(0xB10C0001, 0x7E57);
constexpr OXGUID SpreadingGuid(0xB10C0002, 0x7E57);

// Declares one of each kind of pin and parameter, each with its own default, so that a test can
// tell from the value alone which declaration a parameter came from: 3 for the input, 7 for the
// output, 5 for the local and 9 for the setting.
OXERROR CreateTestBlock(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Test Block");
    prototype->DeclareInput("In");
    // The second input repeats the first one's name on purpose: both must become pins of their
    // own, told apart only by index.
    prototype->DeclareInput("In");
    prototype->DeclareOutput("Out");
    prototype->DeclareInParameter("Count", OXTYPE_INT, "3");
    prototype->DeclareOutParameter("Result", OXTYPE_INT, "7");
    const int five = 5;
    // The default is handed over as raw bytes with their size, where the other declarations give
    // text. The stack variable ends with this function, yet blocks built from the prototype are
    // expected to read 5.
    prototype->DeclareLocalParameter("Local", OXTYPE_INT, &five, sizeof(five));
    // A setting goes into the same list as the locals, so it becomes local parameter 1, right
    // after "Local" at 0.
    prototype->DeclareSetting("Setting", OXTYPE_INT, "9");
    prototype->SetFunction(RecordingBlock);
    *result = prototype;
    return OX_OK;
}

// Sets a behaviour flag and no function, so that binding a block to it shows both that the flag
// spreads and that the block's function pointer stays null.
OXERROR CreateSpreadingBlock(OXBehaviorPrototype** result)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype("Spreading Block");
    prototype->SetBehaviorFlags(OXBEHAVIOR_NOTCOPIED);
    *result = prototype;
    return OX_OK;
}

int IntValue(OXParameter* parameter)
{
    // The value starts at -1, which no test expects, so a read that writes nothing shows up as a
    // mismatch and not as a stray number.
    int value = -1;
    parameter->GetValue(&value, 0);
    return value;
}

// Filled by LockCallback with entries such as "Free:3", the behaviour's name and the message
// number, in the order the calls arrive. It outlives a single test.
std::vector<std::string> ownerMessages;

// Blocks named "Locked" refuse every new owner.
int LockCallback(const OXBehaviorContext& context)
{
    // The message is recorded before the answer is chosen, so a refused attach appears in the list
    // too.
    ownerMessages.push_back(NameOf(context.Behavior) + ":" + std::to_string(context.CallbackMessage));
    // Any answer other than 0 refuses; the test expects this same 6 to come back from SetOwner.
    return context.CallbackMessage == OXCB_ATTACH && NameOf(context.Behavior) == "Locked" ? 6 : 0;
}

} // namespace

// Pins down the state of a behaviour before any prototype is applied, then shows that switching
// between graph and function swaps the data the behaviour holds: at each point one of block data
// and graph data is null and the other is not.
TEST_F(BehaviorTest, NewBehaviourIsAnEmptyBuildingBlock)
{
    OXBehavior* behavior = MakeBehavior("New");
    EXPECT_EQ(behavior->GetType(), 0);
    EXPECT_TRUE(behavior->IsUsingFunction());
    EXPECT_EQ(behavior->GetFunction(), nullptr);
    EXPECT_EQ(behavior->GetVersion(), 0u);
    EXPECT_EQ(behavior->GetCompatibleClassID(), OXCID_BEOBJECT);
    EXPECT_EQ(behavior->GetFlags(), 0xC008u);

    behavior->SetType(1);
    EXPECT_EQ(behavior->GetType(), 1);
    EXPECT_NE(behavior->GetFlags() & OXBEHAVIOR_PROTOTYPE, 0u);
    behavior->SetType(4);
    EXPECT_EQ(behavior->GetType(), 4);

    behavior->UseGraph();
    EXPECT_EQ(behavior->GetBlockData(), nullptr);
    EXPECT_NE(behavior->GetGraphData(), nullptr);
    behavior->UseFunction();
    EXPECT_NE(behavior->GetBlockData(), nullptr);
    EXPECT_EQ(behavior->GetGraphData(), nullptr);
    // These bits are part of the 0xC008 seen at the start and must be set again after the round
    // trip through a graph.
    EXPECT_EQ(behavior->GetFlags() & 0x8008u, 0x8008u);
    // With the same flag passed both to add and to remove, removal wins and the flag ends up
    // clear.
    EXPECT_EQ(behavior->ModifyFlags(OXBEHAVIOR_ACTIVE, OXBEHAVIOR_ACTIVE) & OXBEHAVIOR_ACTIVE, 0u);
}

TEST_F(BehaviorTest, InitFromGuidBuildsPinsAndParametersInDeclarationOrder)
{
    Declare("Test Block", BlockGuid, CreateTestBlock, 0x30001);
    OXBehavior* block = MakeBehavior("Renamed");
    // An unknown GUID must fail before anything is built, so the block still has no inputs and can
    // be initialised properly afterwards.
    EXPECT_EQ(block->InitFromGuid(OXGUID(0xDEAD, 1)), OXERR_INVALIDGUID);
    EXPECT_EQ(block->GetInputCount(), 0);

    ASSERT_EQ(block->InitFromGuid(BlockGuid), OX_OK);
    // Initialising replaces the name "Renamed" with the prototype's. The shared-name flag tells
    // that the block now uses a name it shares, a state that ends when the declaration is removed.
    EXPECT_STREQ(block->GetName(), "Test Block");
    EXPECT_NE(block->GetObjectFlags() & OX_OBJECT_NAMESHARED, 0u);
    EXPECT_EQ(block->GetFunction(), RecordingBlock);
    EXPECT_EQ(block->GetVersion(), 0x30001u);
    EXPECT_EQ(block->GetPrototypeGuid(), BlockGuid);
    ASSERT_EQ(block->GetInputCount(), 2);
    EXPECT_STREQ(block->GetInput(1)->GetName(), "In");
    EXPECT_EQ(block->GetInput(0)->GetType(), OX_BEHAVIORIO_IN);
    ASSERT_EQ(block->GetOutputCount(), 1);
    EXPECT_EQ(block->GetOutput(0)->GetType(), OX_BEHAVIORIO_OUT);
    EXPECT_EQ(block->GetOutput(0)->GetOwner(), block);

    ASSERT_EQ(block->GetInputParameterCount(), 1);
    EXPECT_STREQ(block->GetInputParameter(0)->GetName(), "Count");
    EXPECT_EQ(block->GetInputParameter(0)->GetOwner(), block);
    ASSERT_EQ(block->GetOutputParameterCount(), 1);
    EXPECT_EQ(IntValue(block->GetOutputParameter(0)), 7);
    // Local parameters and settings are counted together in declaration order: index 0 holds the
    // local 5, index 1 the setting 9, and only the latter answers as a setting.
    ASSERT_EQ(block->GetLocalParameterCount(), 2);
    EXPECT_EQ(IntValue(block->GetLocalParameter(0)), 5);
    EXPECT_EQ(IntValue(block->GetLocalParameter(1)), 9);
    EXPECT_EQ(block->IsLocalParameterSetting(0), 0);
    EXPECT_EQ(block->IsLocalParameterSetting(1), 1);

    // An input's default goes to the parameter chosen as its source.
    OXParameterLocal* source = context->CreateOXParameterLocal("Source", OXTYPE_INT);
    OXBehavior::SetInputParameterDefaultValue(block->GetInputParameter(0), source);
    EXPECT_EQ(IntValue(source), 3);
}

TEST_F(BehaviorTest, PrototypeFlagReachesEveryEnclosingGraph)
{
    Declare("Spreading Block", SpreadingGuid, CreateSpreadingBlock);
    OXBehavior* block = MakeBehavior("Block");
    OXBehavior* inner = MakeGraph("Inner", {block});
    OXBehavior* outer = MakeGraph("Outer", {inner});
    // The block is bound after it has been nested, so the flag cannot arrive by way of insertion:
    // it has to climb from the block to Inner and from there to Outer.
    ASSERT_EQ(block->InitFctPtrFromGuid(SpreadingGuid), OX_OK);
    for (OXBehavior* behavior : {block, inner, outer})
        EXPECT_NE(behavior->GetFlags() & OXBEHAVIOR_NOTCOPIED, 0u) << NameOf(behavior);
    // A block bound without function keeps none.
    EXPECT_EQ(block->GetFunction(), nullptr);
}

TEST_F(BehaviorTest, SubBehavioursMustSuitTheOwnerAndNarrowTheGraphClass)
{
    OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
    OXBehavior* owned = MakeGraph("Owned");
    // The owner is set first because the check depends on it: this owner is a plain behavioural
    // object, while the sub-behaviour below accepts only groups.
    owned->SetOwner(owner, 0);
    OXBehavior* groupOnly = MakeBlock("GroupOnly");
    groupOnly->SetCompatibleClassID(OXCID_GROUP);
    EXPECT_EQ(owned->AddSubBehavior(groupOnly), OXERR_INCOMPATIBLECLASSID);
    // A refused insertion must leave both sides untouched, with no parent or owner on the block
    // and no entry in the graph.
    EXPECT_EQ(groupOnly->GetParent(), nullptr);
    EXPECT_EQ(groupOnly->GetOwner(), nullptr);
    EXPECT_EQ(owned->GetSubBehaviorCount(), 0);

    OXBehavior* graph = MakeGraph("Graph");
    // Without an owner there is nothing to clash with, so the same block is accepted. The graph's
    // own class narrows to the group class while it holds the block and widens again once the
    // block is removed.
    ASSERT_EQ(graph->AddSubBehavior(groupOnly), OX_OK);
    EXPECT_EQ(graph->GetCompatibleClassID(), OXCID_GROUP);
    EXPECT_EQ(groupOnly->GetParent(), graph);
    EXPECT_EQ(groupOnly->GetFlags() & OXBEHAVIOR_TOPMOST, 0u);
    EXPECT_EQ(graph->RemoveSubBehavior(groupOnly), groupOnly);
    EXPECT_EQ(graph->GetCompatibleClassID(), OXCID_BEOBJECT);
    EXPECT_NE(groupOnly->GetFlags() & OXBEHAVIOR_TOPMOST, 0u);

    // Neither a graph nor one that encloses it can become its own sub-behaviour.
    OXBehavior* outer = MakeGraph("Outer", {graph});
    EXPECT_EQ(graph->AddSubBehavior(graph), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(graph->AddSubBehavior(outer), OXERR_INVALIDPARAMETER);
    // A behaviour run as a function block has no graph to hold children, so it refuses
    // sub-behaviours as well.
    EXPECT_EQ(MakeBlock("Block")->AddSubBehavior(graph), OXERR_INVALIDPARAMETER);
}

TEST_F(BehaviorTest, SubBehavioursStaySortedByPriority)
{
    OXBehavior* low = MakeBlock("Low", 1);
    OXBehavior* high = MakeBlock("High", 9);
    // The low-priority block is passed first, so finding the high one at index 0 shows ordering by
    // priority and not by insertion.
    OXBehavior* graph = MakeGraph("Graph", {low, high});
    EXPECT_EQ(graph->GetSubBehavior(0), high);
    // Raising 1 to 20 passes the other block's 9, and the graph must re-sort at once, without the
    // block being added again.
    low->SetPriority(20);
    EXPECT_EQ(graph->GetSubBehavior(0), low);
}

TEST_F(BehaviorTest, InsertedParameterOutsideTheListIsOwnedButNotListed)
{
    OXBehavior* block = MakeBehavior("Block");
    const int integer = context->GetParameterManager()->ParameterGuidToType(OXTYPE_INT);
    OXParameterIn* first = block->InsertInputParameter(0, "First", integer);
    OXParameterIn* appended = block->InsertInputParameter(1, "Appended", integer);
    // Index 1 on a list of one appends, but 3 on a list of two leaves a gap. The parameter is
    // still created and owned by the block, and the list stays at two entries, so its position is
    // -1.
    OXParameterIn* outside = block->InsertInputParameter(3, "Outside", integer);
    ASSERT_NE(outside, nullptr);
    EXPECT_EQ(block->GetInputParameterCount(), 2);
    EXPECT_EQ(block->GetInputParameter(0), first);
    EXPECT_EQ(block->GetInputParameter(1), appended);
    EXPECT_EQ(outside->GetOwner(), block);
    EXPECT_EQ(block->GetInputParameterPosition(outside), -1);
    EXPECT_EQ(block->GetInputParameter(2), nullptr);
    EXPECT_EQ(block->ReplaceInputParameter(5, outside), nullptr);
    EXPECT_EQ(block->GetInputParameterValue(4, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(BehaviorTest, ShortestDelayAddsInitialDelaysAlongLinks)
{
    OXBehavior* first = MakeBlock("First");
    OXBehavior* second = MakeBlock("Second");
    OXBehavior* third = MakeBlock("Third");
    OXBehavior* graph = MakeGraph("Graph", {first, second, third});
    // The way from First to Third crosses delays 2 and 3, which makes the 5 expected below; the
    // time the blocks themselves take adds nothing.
    Link(graph, first->GetOutput(0), second->GetInput(0), 2);
    Link(graph, second->GetOutput(0), third->GetInput(0), 3);
    // A loop back to the start must not be walked forever.
    Link(graph, third->GetOutput(1), first->GetInput(0), 1);
    EXPECT_EQ(first->GetShortestDelay(first), 0);
    EXPECT_EQ(first->GetShortestDelay(third), 5);
    // When no chain of links leads to the other behaviour the answer is 1000, so callers must not
    // take it for a real delay.
    EXPECT_EQ(first->GetShortestDelay(MakeBlock("Unlinked")), 1000);
}

TEST_F(BehaviorTest, TargetParameterNeedsATargetableBehaviour)
{
    OXBehavior* block = MakeBlock("Block");
    // Asking for a target fails until the behaviour is marked targetable, and the refusal creates
    // no parameter.
    EXPECT_EQ(block->UseTarget(1), OXERR_INVALIDPARAMETER);
    EXPECT_FALSE(block->IsUsingTarget());

    block->SetAsTargetable(1);
    ASSERT_EQ(block->UseTarget(1), OX_OK);
    OXParameterIn* target = block->GetTargetParameter();
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->GetName(), "Target");
    EXPECT_EQ(target->GetOwner(), block);
    EXPECT_EQ(block->GetTarget(), nullptr);
    EXPECT_EQ(block->IsObjectUsed(target, OXCID_PARAMETERIN), 1);

    // The id is read while the parameter still exists. Turning targetability off destroys the
    // parameter, so afterwards the pointer must not be used and only a look-up by id can show that
    // it is gone.
    const OX_ID targetId = target->GetID();
    block->SetAsTargetable(0);
    EXPECT_FALSE(block->IsUsingTarget());
    EXPECT_EQ(context->GetObjectA(targetId), nullptr);
}

// The target a parameter names counts when its class is the parameter
// type's and a behavioural object's: every type against objects of several
// classes, none, and a destroyed one, compared with both class tests made
// one after the other.
TEST_F(BehaviorTest, TargetsPassTheTypesClassAndTheBehaviouralObjectsClass)
{
    OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
    OXBehavior* block = MakeBlock("Block");
    block->SetAsTargetable(1);
    ASSERT_EQ(block->SetOwner(owner, 0), OX_OK);
    EXPECT_EQ(block->GetTarget(), owner) << "without a target parameter the owner is the target";

    ASSERT_EQ(block->UseTarget(1), OX_OK);
    OXParameterIn* target = block->GetTargetParameter();
    OXParameterManager* types = context->GetParameterManager();
    OXParameterLocal* source =
        OXParameterLocal::Cast(context->CreateObject(OXCID_PARAMETERLOCAL, "Source"));
    ASSERT_TRUE(target && source);
    ASSERT_EQ(target->SetDirectSource(nullptr), OX_OK);
    EXPECT_EQ(block->GetTarget(), nullptr) << "no source";

    OXObject* destroyed = context->CreateObject(OXCID_BEOBJECT, "Destroyed");
    // The id is kept and the object destroyed, which gives a source that names something no longer
    // there.
    const OX_ID destroyedId = destroyed->GetID();
    context->DestroyObject(destroyed);
    // A failed creation is reported and replaced by id 0. An EXPECT is used since the ASSERT
    // macros return without a value and cannot stand in a lambda that returns one.
    const auto idOf = [](OXObject* object) {
        EXPECT_NE(object, nullptr);
        return object ? object->GetID() : OX_ID(0);
    };
    const std::vector<OX_ID> named = {
        0,
        owner->GetID(),
        idOf(context->CreateObject(OXCID_GROUP, "Group")),
        idOf(MakeGraph("Script")),
        idOf(context->CreateObject(OXCID_SCENEOBJECT, "Scene object")),
        source->GetID(),
        destroyedId,
    };
    // Counts the pairs of type and id that do give a target. Without it the comparison could pass
    // with null on both sides throughout.
    int found = 0;
    for (const OXGUID type : {OXTYPE_OBJECT, OXTYPE_BEOBJECT, OXTYPE_GROUP, OXTYPE_SCRIPT, OXTYPE_INT}) {
        target->SetGUID(type);
        // The source takes a type that goes with the target parameter's, plain integer in the
        // integer round and object otherwise, since the link between the two is asserted to
        // succeed.
        source->SetGUID(type == OXTYPE_INT ? OXTYPE_INT : OXTYPE_OBJECT);
        ASSERT_EQ(target->SetDirectSource(source), OX_OK);
        for (const OX_ID id : named) {
            // The raw id is written in the integer round too, so the source then holds a number
            // that matches a living object's id but must be judged by the integer type's class.
            ASSERT_EQ(source->SetValue(&id, sizeof(id)), OX_OK);
            OXObject* object = context->GetObjectA(id);
            const OX_CLASSID classId = types->TypeToClassID(target->GetType());
            OXBeObject* expected = OXIsChildClassOf(object, classId) ? OXBeObject::Cast(object) : nullptr;
            EXPECT_EQ(block->GetTarget(), expected) << "type " << types->ParameterGuidToName(type) << ", id " << id;
            found += expected ? 1 : 0;
        }
    }
    EXPECT_GE(found, 5);

    // A destroyed target parameter is not the same as none: the behaviour still names it, so the
    // target is null. Only dropping it with RemoveTargetParameter makes the owner the target
    // again.
    context->DestroyObject(target);
    EXPECT_EQ(block->GetTargetParameter(), nullptr);
    EXPECT_EQ(block->GetTarget(), nullptr) << "a target parameter destroyed is not the owner";
    block->RemoveTargetParameter();
    EXPECT_EQ(block->GetTarget(), owner);
}

namespace {

// The ids a behaviour names its owner and target parameter by.
struct BehaviorIds : OXBehavior
{
    // Naming the member through the derived class is allowed even where the base protects it,
    // while the resulting pointer fits any OXBehavior, so the look-ups below need neither a cast
    // nor a BehaviorIds object.
    static constexpr OX_ID OXBehavior::*Owner = &BehaviorIds::m_OwnerID;
    static constexpr OX_ID OXBehavior::*Target = &BehaviorIds::m_TargetParameterID;
};

// The look-ups as they were before behaviours kept what they found.
OXBeObject* LookedUpOwner(OXContext* context, const OXBehavior& behavior)
{
    // Starts from the stored id on each call and remembers nothing, so a destroyed owner or a
    // reused id shows in the next answer.
    return OXBeObject::Cast(OXGetObject(context, behavior.*BehaviorIds::Owner));
}

OXParameterIn* LookedUpTargetParameter(OXContext* context, const OXBehavior& behavior)
{
    return OXParameterIn::Cast(OXGetObject(context, behavior.*BehaviorIds::Target));
}

// Gives the reference answer for GetTarget: from the target parameter to its resolved source, from
// there to the object the source names, and then through the two class tests. A break anywhere
// along this path gives null.
OXBeObject* LookedUpTarget(OXContext* context, const OXBehavior& behavior)
{
    // Only an id of 0 means that no target parameter is in use and the owner counts. An id whose
    // parameter was destroyed goes on below and ends in null.
    if (behavior.*BehaviorIds::Target == 0)
        return LookedUpOwner(context, behavior);
    OXParameterIn* target = LookedUpTargetParameter(context, behavior);
    OXParameter* source = target ? target->ResolveSource() : nullptr;
    OXObject* object = source ? source->GetValueObject(1) : nullptr;
    if (!object)
        return nullptr;
    OXParameterManager* manager = context->GetParameterManager();
    const OX_CLASSID classId = manager ? manager->TypeToClassID(target->GetType()) : 0;
    if (!OXIsChildClassOf(object, classId) || !OXIsChildClassOf(object, OXBeObject::m_ClassID))
        return nullptr;
    // The cast needs no check of its own, because the second class test above has just passed.
    return static_cast<OXBeObject*>(object);
}

} // namespace

// Owners are kept from one look-up to the next: random owners, objects
// destroyed with and without their ids reused (by objects of the same or
// another class), target parameters made, dropped, replaced and destroyed,
// and target sources naming random objects; owners, target parameters and
// targets are read after each edit against the look-ups themselves.
TEST_F(BehaviorTest, KeptOwnersAnswerAsTheirLookUps)
{
    // The standard fixes the numbers this generator yields for a seed, while its distribution
    // classes may differ between libraries; taking a remainder keeps the sequence the same
    // everywhere.
    std::mt19937 random(72);
    // Gives 0 to count - 1. The count must be positive, as a remainder by zero is undefined;
    // someId therefore tests for an empty list first.
    const auto below = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    std::vector<OXBehavior*> blocks;
    for (int index = 0; index < 6; ++index) {
        OXBehavior* block = MakeBlock(("Block " + std::to_string(index)).c_str());
        block->SetAsTargetable(1);
        blocks.push_back(block);
    }
    std::vector<OX_ID> ids;
    // The parameter classes are here so that a reused id can come back as an object that cannot
    // own a behaviour. The plain class is listed twice and is drawn in two of six cases.
    const OX_CLASSID classes[] = { OXCID_BEOBJECT, OXCID_BEOBJECT, OXCID_GROUP, OXCID_PARAMETERIN,
                                   OXCID_PARAMETERLOCAL, OXCID_SCENEOBJECT };
    // Ids are added and never taken out, so ids of destroyed objects stay in the draw and may
    // later name nothing, or a newer object that took the id over.
    const auto make = [&] {
        if (OXObject* object = context->CreateObject(classes[below(6)], "Pooled"))
            ids.push_back(object->GetID());
    };
    for (int index = 0; index < 12; ++index)
        make();
    OXParameterLocal* source = context->CreateOXParameterLocal("Source", OXTYPE_OBJECT);
    ASSERT_NE(source, nullptr);
    // One draw in eight gives 0, which clears an owner or empties the source; the rest pick a
    // pooled id, living or not.
    const auto someId = [&] { return ids.empty() || below(8) == 0 ? OX_ID(0) : ids[static_cast<size_t>(below(static_cast<int>(ids.size())))]; };

    int kept = 0;
    for (int step = 0; step < 6000; ++step) {
        OXBehavior* block = blocks[static_cast<size_t>(below(static_cast<int>(blocks.size())))];
        // Of ten draws, two set an owner, one each destroys an object, switches the target,
        // removes or replaces it, or rewires it, and the remaining four name another object in the
        // source.
        switch (below(10)) {
        case 0:
        case 1:
            block->SetOwner(OXBeObject::Cast(context->GetObjectA(someId())), 0);
            break;
        case 2: {
            const OX_ID id = someId();
            // The source itself is spared, since later steps go on writing through its pointer.
            // The coin toss decides whether the destroyed object's id may be used again.
            if (OXObject* object = context->GetObjectA(id); object && object != source)
                context->DestroyObject(object, below(2) ? OX_DESTROY_REUSEID : 0);
            // Creating an object straight after the destruction gives a freed id the chance to
            // come back at once, often with another class, which is the hard case for a remembered
            // owner.
            make();
            break;
        }
        case 3:
            block->UseTarget(below(3) != 0);
            break;
        case 4:
            // An existing target parameter is destroyed behind the block's back one time in four.
            // Otherwise, or when there is none, the block is told to drop it or to take a new one.
            if (OXParameterIn* target = block->GetTargetParameter(); target && below(4) == 0)
                context->DestroyObject(target, below(2) ? OX_DESTROY_REUSEID : 0);
            else if (below(2))
                block->RemoveTargetParameter();
            else
                block->ReplaceTargetParameter(context->CreateOXParameterIn("Target", OXTYPE_BEOBJECT));
            break;
        case 5:
            if (OXParameterIn* target = block->GetTargetParameter()) {
                target->SetGUID(below(2) ? OXTYPE_BEOBJECT : OXTYPE_OBJECT);
                target->SetDirectSource(below(4) ? source : nullptr);
            }
            break;
        default: {
            const OX_ID id = someId();
            // The source stores an id and not a pointer, so it can be made to name an object that
            // is already destroyed.
            source->SetValue(&id, sizeof(id));
            break;
        }
        }
        // All six blocks are read, not only the one just edited, because destroying an object can
        // change the answer for others that had it as owner or target.
        for (OXBehavior* read : blocks) {
            // The second pass asks again with nothing changed in between, so it meets whatever the
            // first pass left remembered.
            for (int again = 0; again < 2; ++again) {
                const OXBeObject* owner = LookedUpOwner(context, *read);
                ASSERT_EQ(read->GetOwner(), owner) << "step " << step;
                ASSERT_EQ(read->GetTargetParameter(), LookedUpTargetParameter(context, *read)) << "step " << step;
                ASSERT_EQ(read->IsUsingTarget(), LookedUpTargetParameter(context, *read) ? 1 : 0) << "step " << step;
                ASSERT_EQ(read->GetTarget(), LookedUpTarget(context, *read)) << "step " << step;
                kept += owner ? 1 : 0;
            }
        }
    }
    // Of 6000 steps times 6 blocks times 2 passes, 72000 reads, more than 1000 must have found an
    // owner; otherwise the test would mostly have compared null with null.
    EXPECT_GT(kept, 1000) << "the reads should meet kept owners";
}

TEST_F(BehaviorTest, LockedBlockRefusingAnOwnerLeavesTheWholeGraphAsItWas)
{
    // The list is global and may hold entries from earlier use, while the whole of it is compared
    // below.
    ownerMessages.clear();
    OXBehavior* free = MakeBlock("Free");
    OXBehavior* locked = MakeBlock("Locked");
    for (OXBehavior* block : {free, locked}) {
        block->SetCallbackFunction(LockCallback);
        block->GetBlockData()->CallbackMask = 0xFFFFFFFF;
    }
    OXBehavior* graph = MakeGraph("Graph", {free, locked});
    OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));

    // With callbacks on, Free is asked first and accepts, then Locked refuses with 6. Free is told
    // of the detach so that it can undo its attach, Locked is not, and the graph and both blocks
    // end up without an owner.
    EXPECT_EQ(graph->SetOwner(owner, 1), 6);
    for (OXBehavior* behavior : {graph, free, locked})
        EXPECT_EQ(behavior->GetOwner(), nullptr) << NameOf(behavior);
    EXPECT_EQ(ownerMessages, (std::vector<std::string>{"Free:3", "Locked:3", "Free:4"}));
    EXPECT_TRUE(ConsoleHas("Cannot add or move behavior, because the behavior is locked."));

    // Without callbacks nobody is asked.
    ownerMessages.clear();
    EXPECT_EQ(graph->SetOwner(owner, 0), OX_OK);
    EXPECT_EQ(locked->GetOwner(), owner);
    EXPECT_TRUE(ownerMessages.empty());
}

TEST_F(BehaviorTest, DestroyedLinkLeavesEveryGraphList)
{
    OXBehavior* source = MakeBlock("Source");
    OXBehavior* target = MakeBlock("Target");
    OXBehavior* graph = MakeGraph("Graph", {source, target});
    OXBehaviorLink* link = Link(graph, source->GetOutput(0), target->GetInput(0), 4);
    OXBehavior* other = MakeGraph("Other");
    // The link is listed by a second graph as well, so its destruction has to reach lists beyond
    // that of the graph it was made in.
    other->AddSubBehaviorLink(link);
    Scripts()["Source"] = {0, {0}};
    source->Activate(1);
    graph->Execute(0.0f);
    // The delay of 4 keeps the link counting after the first run. The rest of the test depends on
    // this entry, hence the assertion.
    ASSERT_EQ(graph->GetGraphData()->CountingLinks.Size(), 1);

    context->DestroyObject(link);
    EXPECT_EQ(graph->GetSubBehaviorLinkCount(), 0);
    EXPECT_EQ(graph->GetGraphData()->CountingLinks.Size(), 0);
    EXPECT_EQ(other->GetSubBehaviorLinkCount(), 0);
    // The run that would have followed the link finds nothing to walk.
    graph->Execute(0.0f);
    // Only the first run reached a block: Target never ran, and the second run added nothing.
    EXPECT_EQ(Runs(), std::vector<std::string>{"Source"});
}

TEST_F(BehaviorTest, DestroyedSubBehaviourLeavesItsGraph)
{
    OXBehavior* block = MakeBlock("Block");
    OXBehavior* graph = MakeGraph("Graph", {block});
    OXParameterIn* input = block->CreateInputParameter("Input", OXTYPE_INT);
    OXParameterIn* kept = block->CreateInputParameter("Kept", OXTYPE_INT);
    context->DestroyObject(input);
    // Parameters are addressed by index: the slot stays, empty.
    EXPECT_EQ(block->GetInputParameterCount(), 2);
    EXPECT_EQ(block->GetInputParameter(0), nullptr);
    EXPECT_EQ(block->GetInputParameter(1), kept);

    // Unlike the parameter slot above, a destroyed sub-behaviour leaves no empty entry: the
    // graph's list shrinks.
    context->DestroyObject(block);
    EXPECT_EQ(graph->GetSubBehaviorCount(), 0);
}

TEST_F(BehaviorTest, RemovedPrototypeLeavesBlocksWithoutFunctionButWithTheirNames)
{
    OXObjectDeclaration* declaration = Declare("Test Block", BlockGuid, CreateTestBlock);
    // The block gets no name of its own, so the one read later can only have come from the
    // prototype.
    OXBehavior* block = MakeBehavior(nullptr);
    ASSERT_EQ(block->InitFromGuid(BlockGuid), OX_OK);
    // The block outlives the declaration it was built from. Its names, also those of pins and
    // parameters, must stay readable, and the cleared flag shows that the block's name is no
    // longer shared.
    ASSERT_EQ(OXRemovePrototypeDeclaration(declaration), 0);
    EXPECT_EQ(block->GetFunction(), nullptr);
    EXPECT_STREQ(block->GetName(), "Test Block");
    EXPECT_EQ(block->GetObjectFlags() & OX_OBJECT_NAMESHARED, 0u);
    EXPECT_STREQ(block->GetInput(0)->GetName(), "In");
    EXPECT_STREQ(block->GetLocalParameter(1)->GetName(), "Setting");
    EXPECT_EQ(block->Execute(0.0f), OXBR_NOFUNCTION);
}

// A pin's activity reads the same through the pin, its owner's accessors and
// its saved state word, whoever set it: in the slots whose activity the owner
// keeps (the first 32) and beyond them.
TEST_F(BehaviorTest, PinActivityReadsAlikeThroughThePinAndItsOwner)
{
    OXBehavior* block = MakeBehavior("Block");
    // 34 pins fill the 32 slots of the owner's activity word and leave two, 32 and 33, beyond it.
    for (int index = 0; index < 34; ++index)
        block->CreateInput();
    // Reads activity from a saved copy of the pin. The chunk must be switched to reading before
    // the identifier is sought, and the flag is copied out before the chunk is deleted, which
    // falls to this caller.
    auto savedActive = [](OXBehaviorIO* pin) {
        OXStateChunk* chunk = pin->Save(nullptr, 0xF0);
        chunk->StartRead();
        EXPECT_TRUE(chunk->SeekIdentifier(0x8));
        const bool active = (chunk->ReadDword() & 0x100) != 0;
        DeleteOXStateChunk(chunk);
        return active;
    };
    // The slots cover both ends of the word, one in the middle, and both sides of its border at 31
    // and 32.
    for (const int slot : {0, 5, 31, 32, 33}) {
        SCOPED_TRACE(slot);
        OXBehaviorIO* pin = block->GetInput(slot);
        for (const bool throughPin : {false, true}) {
            for (const int active : {1, 0}) {
                if (throughPin)
                    pin->Activate(active);
                else
                    block->ActivateInput(slot, active);
                EXPECT_EQ(pin->IsActive() != 0, active != 0);
                // The owner's accessor answers with the flag's own bit and not with 1, so the
                // result is compared with the constant.
                EXPECT_EQ(block->IsInputActive(slot), active ? OX_BEHAVIORIO_ACTIVE : 0u);
                EXPECT_EQ(savedActive(pin), active != 0);
            }
        }
        // Looks for one slot's activity leaking into another. A slot number wrapped to the word's
        // width, for instance, would make 32 land on slot 0 and 33 on slot 1.
        block->ActivateInput(slot, 1);
        for (const int other : {0, 5, 31, 32, 33}) {
            if (other != slot) {
                EXPECT_EQ(block->IsInputActive(other), 0u) << other;
            }
        }
        block->ActivateInput(slot, 0);
    }
    // One bit is set for each of the first 32 slots; the two pins beyond have none here, yet
    // passed the same checks.
    EXPECT_EQ(block->GetInputActivity().Bound, 0xFFFFFFFFu);
}

// Removing, replacing, destroying and sharing pins moves each pin's activity
// with the pin, never with the slot it left.
TEST_F(BehaviorTest, PinActivityStaysWithItsPinThroughListEdits)
{
    OXBehavior* block = MakeBehavior("Block");
    OXBehaviorIO* first = block->CreateOutput("First");
    OXBehaviorIO* second = block->CreateOutput("Second");
    OXBehaviorIO* third = block->CreateOutput("Third");
    block->ActivateOutput(1);

    // Only Second, in slot 1, is active. Taking First out moves it to slot 0, and its activity
    // must follow: bit 0 set and bit 1, now Third's, clear.
    EXPECT_EQ(block->RemoveOutput(0), first);
    EXPECT_EQ(block->GetOutput(0), second);
    EXPECT_NE(block->IsOutputActive(0), 0u);
    EXPECT_EQ(block->IsOutputActive(1), 0u);
    // Out of the list the pin keeps its activity in its own flags.
    first->Activate(1);
    EXPECT_NE(first->GetObjectFlags() & OX_BEHAVIORIO_ACTIVE, 0u);
    EXPECT_EQ(block->IsOutputActive(1), 0u);

    // The pin replaced takes its activity along; the pin put in brings its own.
    block->ActivateOutput(1);
    EXPECT_EQ(block->ReplaceOutput(1, first), third);
    EXPECT_NE(third->IsActive(), 0u);
    EXPECT_NE(third->GetObjectFlags() & OX_BEHAVIORIO_ACTIVE, 0u);
    EXPECT_NE(block->IsOutputActive(1), 0u);
    // Back in the list, the pin is again read through its slot, so switching it off directly must
    // show in the owner, with the neighbour in slot 0 unaffected.
    first->Activate(0);
    EXPECT_EQ(block->IsOutputActive(1), 0u);
    EXPECT_NE(block->IsOutputActive(0), 0u);

    // A destroyed pin leaves its slot; the pin after it moves up with its activity.
    block->ActivateOutput(1);
    // First, in slot 1, is left active and Second, in slot 0, inactive. The two differ, so a list
    // that moved up without its activity would read 0 in slot 0.
    block->ActivateOutput(0, 0);
    context->DestroyObject(second);
    ASSERT_EQ(block->GetOutputCount(), 1);
    EXPECT_EQ(block->GetOutput(0), first);
    EXPECT_NE(block->IsOutputActive(0), 0u);
    EXPECT_NE(first->IsActive(), 0u);
    // After the last pin is deleted, asking for slot 0 reads a slot past the end and must give 0,
    // not the bit the pin had there.
    EXPECT_EQ(block->DeleteOutput(0), OX_OK);
    EXPECT_EQ(block->IsOutputActive(0), 0u);

    // A pin two behaviours list is set and read alike through both.
    OXBehavior* other = MakeBehavior("Other");
    OXBehaviorIO* shared = block->CreateInput("Shared");
    other->CreateInput("Own");
    // The pin was created in Block and is only added to the other list here, so Block keeps its
    // activity and the other behaviour has to reach the same state.
    other->ReplaceInput(0, shared);
    other->ActivateInput(0, 1);
    EXPECT_NE(block->IsInputActive(0), 0u);
    EXPECT_NE(shared->IsActive(), 0u);
    block->ActivateInput(0, 0);
    EXPECT_EQ(other->IsInputActive(0), 0u);

    // Given back by the behaviour that kept it, the pin's activity goes with it.
    block->ActivateInput(0, 1);
    EXPECT_EQ(block->RemoveInput(0), shared);
    EXPECT_NE(shared->GetObjectFlags() & OX_BEHAVIORIO_ACTIVE, 0u);
    EXPECT_NE(other->IsInputActive(0), 0u);
    other->ActivateInput(0, 0);
    EXPECT_EQ(shared->IsActive(), 0u);
}

namespace {

// A behaviour with random pin lists and activity, beside the behaviour that
// keeps some of its pins, and every pin either lists or listed: lists of 0
// to 40 pins, about one slot in twelve holding a pin the keeper listed
// first (so kept there) and one in twelve a pin listed in another slot of
// the same list. Built twice from one seed, both twins are alike.
struct PinTwin
{
    OXBehavior* Block;
    OXBehavior* Keeper;
    // The pins of both behaviours and those replaced out of a list. A pin listed in two slots, or
    // by both behaviours, appears more than once, which does no harm as the entries are only read.
    std::vector<OXBehaviorIO*> Pins;
};

// Draws depend on the seed alone and come in a fixed order, so two calls with one seed give lists
// and activity that match slot by slot. A draw added for one twin only would break every
// comparison built on this.
PinTwin BuildPinTwin(OXContext* context, uint32_t seed)
{
    // The sizes crowd around 32, the width of the activity word, with lists that fit easily, just
    // fit, and run over.
    const int sizes[] = { 0, 1, 2, 5, 31, 32, 33, 40 };
    std::mt19937 random(seed);
    const auto below = [&random](int count) { return static_cast<int>(random() % static_cast<unsigned>(count)); };
    const auto make = [context](const char* name) {
        return OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
    };
    PinTwin twin{ make("Block"), make("Keeper"), {} };
    const int inputs = sizes[below(8)];
    const int outputs = sizes[below(8)];
    for (int index = 0; index < inputs; ++index)
        twin.Block->CreateInput();
    for (int index = 0; index < outputs; ++index)
        twin.Block->CreateOutput();
    for (int side = 0; side < 2; ++side) {
        const int count = side ? outputs : inputs;
        for (int slot = 0; slot < count; ++slot) {
            // Of twelve values, 0 puts in a pin of the keeper's and 1 repeats a pin of this list;
            // the other ten leave the slot with its own pin.
            const int damage = below(12);
            OXBehaviorIO* pin = nullptr;
            if (damage == 0) {
                // Kept by the keeper, which listed it first.
                pin = side ? twin.Keeper->CreateOutput() : twin.Keeper->CreateInput();
            } else if (damage == 1) {
                // The draw may hit a slot already replaced, or this very slot, so repeated pins
                // can be the keeper's too.
                pin = side ? twin.Block->GetOutput(below(count)) : twin.Block->GetInput(below(count));
            }
            if (pin) {
                OXBehaviorIO* left = side ? twin.Block->ReplaceOutput(slot, pin) : twin.Block->ReplaceInput(slot, pin);
                if (left)
                    twin.Pins.push_back(left);
            }
        }
        // Activity is set in a second pass, once the side's list has its final shape. Half the
        // slots are set through the pin and half through the owner, and a pin listed twice keeps
        // what it was given last.
        for (int slot = 0; slot < count; ++slot) {
            OXBehaviorIO* pin = side ? twin.Block->GetOutput(slot) : twin.Block->GetInput(slot);
            if (below(2))
                pin->Activate(below(2));
            else if (side)
                twin.Block->ActivateOutput(slot, below(2));
            else
                twin.Block->ActivateInput(slot, below(2));
            twin.Pins.push_back(pin);
        }
    }
    for (int slot = 0; slot < twin.Keeper->GetInputCount(); ++slot)
        twin.Pins.push_back(twin.Keeper->GetInput(slot));
    for (int slot = 0; slot < twin.Keeper->GetOutputCount(); ++slot)
        twin.Pins.push_back(twin.Keeper->GetOutput(slot));
    return twin;
}

// Every slot's activity through both behaviours, and every pin's state bits.
std::vector<uint32_t> PinStates(const PinTwin& twin)
{
    // The values are gathered in a fixed order, so two twins can be compared entry by entry.
    // Taking in the keeper and the replaced pins also catches changes to pins that the block does
    // not keep.
    std::vector<uint32_t> seen;
    for (int slot = 0; slot < twin.Block->GetInputCount(); ++slot)
        seen.push_back(twin.Block->IsInputActive(slot));
    for (int slot = 0; slot < twin.Block->GetOutputCount(); ++slot)
        seen.push_back(twin.Block->IsOutputActive(slot));
    for (const OXBehaviorIO* pin : twin.Pins)
        seen.push_back(pin->GetStateBits());
    for (int slot = 0; slot < twin.Keeper->GetInputCount(); ++slot)
        seen.push_back(twin.Keeper->IsInputActive(slot));
    for (int slot = 0; slot < twin.Keeper->GetOutputCount(); ++slot)
        seen.push_back(twin.Keeper->IsOutputActive(slot));
    return seen;
}

// Whether the behaviour keeps every slot from first to the list's end, the
// list no longer than the word.
bool KeepsSlotsFrom(const OXPinActivity& word, int first, int count)
{
    // Lists longer than 32 are turned away before the loop, where shifting by 32 or more would be
    // undefined.
    if (first < 0 || first >= 32 || count > 32)
        return false;
    // With first 2 and count 5, bits 2, 3 and 4 must be set, while 0 and 1 may be clear. A first
    // at or past the end leaves nothing to test and gives true.
    for (int slot = first; slot < count; ++slot)
        if (!(word.Bound & (1u << slot)))
            return false;
    return true;
}

} // namespace

// Consuming every input and firing every output at once leaves every pin as
// the pin-by-pin route does, on random twins (BuildPinTwin): one takes the
// call, the other the pin-by-pin route.
TEST_F(BehaviorTest, ConsumeInputsFireOutputsLeavesEveryPinAsPinByPin)
{
    int wordRoutes = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        const PinTwin subject = BuildPinTwin(context, seed);
        const PinTwin oracle = BuildPinTwin(context, seed);
        // The comparison after the call means something only if both twins start out alike.
        ASSERT_EQ(PinStates(subject), PinStates(oracle));
        const int inputs = subject.Block->GetInputCount();
        const int outputs = subject.Block->GetOutputCount();
        // Counts the seeds in which the block itself keeps all its slots on both sides. Five
        // inputs give the mask 0x1F, and no bit of it may be missing from Bound. Lists of 32 are
        // left out, since shifting a 32-bit value by 32 is undefined.
        if (inputs < 32 && outputs < 32 && (((1u << inputs) - 1u) & ~subject.Block->GetInputActivity().Bound) == 0 &&
            (((1u << outputs) - 1u) & ~subject.Block->GetOutputActivity().Bound) == 0)
            ++wordRoutes;
        subject.Block->ConsumeInputsFireOutputs();
        for (int slot = 0; slot < inputs; ++slot)
            oracle.Block->ActivateInput(slot, 0);
        for (int slot = 0; slot < outputs; ++slot)
            oracle.Block->ActivateOutput(slot, 1);
        EXPECT_EQ(PinStates(subject), PinStates(oracle));
        for (const PinTwin* twin : { &subject, &oracle }) {
            context->DestroyObject(twin->Block);
            context->DestroyObject(twin->Keeper);
        }
    }
    // Both routes were taken.
    EXPECT_GT(wordRoutes, 40);
    // Between 41 and 359 of the 400 seeds must qualify, so a change to the generator that starves
    // either kind of list fails here and does not quietly weaken the test.
    EXPECT_LT(wordRoutes, 360);
}

// The lowest active input from a slot on, and every output but one fired,
// answer and leave every pin as the pin-by-pin loops do, on random twins
// (BuildPinTwin) and starting or skipped slots in and around both lists
// (negative, within, at and past the end, past the word).
TEST_F(BehaviorTest, FirstActiveInputAndActivateOutputsButMatchThePinByPinLoops)
{
    const int slots[] = { -2, -1, 0, 1, 2, 4, 5, 30, 31, 32, 33, 39, 40, 41 };
    int inputWords = 0;
    int outputWords = 0;
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        SCOPED_TRACE(seed);
        const PinTwin subject = BuildPinTwin(context, seed);
        const PinTwin oracle = BuildPinTwin(context, seed);
        ASSERT_EQ(PinStates(subject), PinStates(oracle));
        // The slots come from a generator with a seed of its own, so they do not repeat the draws
        // that shaped the twins.
        std::mt19937 random(seed * 7919u);
        const int first = slots[random() % std::size(slots)];
        const int skipped = slots[random() % std::size(slots)];
        const int inputs = subject.Block->GetInputCount();
        const int outputs = subject.Block->GetOutputCount();
        // The search for an input needs only the slots from its start on, whereas firing outputs
        // covers the list from 0.
        inputWords += KeepsSlotsFrom(subject.Block->GetInputActivity(), first, inputs) ? 1 : 0;
        outputWords += KeepsSlotsFrom(subject.Block->GetOutputActivity(), 0, outputs) ? 1 : 0;

        // The plain loop gives the expected answer: with inputs 3 and 7 active, a start at 4 finds
        // 7, and a start at 8 finds none and leaves -1.
        int lowest = -1;
        for (int input = first; input < oracle.Block->GetInputCount(); ++input) {
            if (oracle.Block->IsInputActive(input)) {
                lowest = input;
                break;
            }
        }
        EXPECT_EQ(subject.Block->FirstActiveInput(first), lowest) << first;

        // The skipped output keeps the state it had and is not switched off. A skipped slot
        // outside the list, such as -1, matches no output, so all of them fire.
        subject.Block->ActivateOutputsBut(skipped);
        for (int output = 0; output < oracle.Block->GetOutputCount(); ++output)
            if (output != skipped)
                oracle.Block->ActivateOutput(output, 1);
        EXPECT_EQ(PinStates(subject), PinStates(oracle)) << skipped;
        for (const PinTwin* twin : { &subject, &oracle }) {
            context->DestroyObject(twin->Block);
            context->DestroyObject(twin->Keeper);
        }
    }
    // Both routes of each were taken.
    EXPECT_GT(inputWords, 60);
    EXPECT_LT(inputWords, 540);
    EXPECT_GT(outputWords, 60);
    EXPECT_LT(outputWords, 540);
}

// A run's start clears the crossed mark of every link its graph lists, also
// of a link another graph crossed or a caller marked, compiled or walked.
TEST_F(BehaviorTest, EveryStartClearsTheCrossedMarksOfTheLinksItsGraphLists)
{
    for (const bool compiled : {true, false}) {
        SCOPED_TRACE(compiled);
        OXBehavior::UseCompiledGraphs(compiled);
        // The higher priority sorts Source ahead of Target in the graph.
        OXBehavior* source = MakeBlock("Source", 2);
        OXBehavior* target = MakeBlock("Target", 1);
        OXBehavior* crossing = MakeGraph("Crossing", {source, target});
        OXBehaviorLink* link = Link(crossing, source->GetOutput(0), target->GetInput(0));
        OXBehavior* idle = MakeBlock("Idle");
        OXBehavior* listing = MakeGraph("Listing", {idle});
        // One link now stands in two graphs, though its pins belong to blocks of Crossing. Listing
        // must clear its mark without ever crossing it.
        ASSERT_EQ(listing->AddSubBehaviorLink(link), OX_OK);
        OXBehaviorLink* own = Link(listing, idle->GetOutput(0), idle->GetInput(0));
        Scripts()["Source"] = {0, {0}};
        Scripts()["Target"] = {0, {}};
        // Repeated frames show that each start clears the marks, not only the first run after a
        // graph was built or changed.
        for (int frame = 0; frame < 3; ++frame) {
            source->Activate(1);
            crossing->Execute(0.0f);
            EXPECT_NE(link->GetFlags() & OX_BEHAVIORLINK_ACTIVATED, 0u) << frame;
            // No block of Listing has been activated, so the mark must fall because the run starts
            // and not because a link is followed.
            listing->Execute(0.0f);
            EXPECT_EQ(link->GetFlags() & OX_BEHAVIORLINK_ACTIVATED, 0u) << frame;
            // Both marks are now set by hand. Crossing runs with its source not activated again
            // and must clear the shared link, then Listing must clear the link of its own.
            own->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
            link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
            crossing->Execute(0.0f);
            EXPECT_EQ(link->GetFlags() & OX_BEHAVIORLINK_ACTIVATED, 0u) << frame;
            listing->Execute(0.0f);
            EXPECT_EQ(own->GetFlags() & OX_BEHAVIORLINK_ACTIVATED, 0u) << frame;
        }
    }
    // The choice is static and so shared by all behaviours; the loop's last round left it at
    // false.
    OXBehavior::UseCompiledGraphs(true);
}
