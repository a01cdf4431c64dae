/*
 * Checks how objects join, leave and are restored by a scene, and what launching, saving, loading,
 * merging, copying and destroying do to the descriptor a scene keeps for its members. The fixture
 * builds one level holding one scene and empties the event log, so the "added" and "removed" texts
 * a test compares come from its own calls. Visibility serves as the probe for restoring: a member
 * is saved while visible and then hidden, so seeing it again means its initial value was applied.
 * Load tests also use hand-written chunks, whose version, count and flags can be set apart from
 * each other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OXBehavior.h"
#include "OXBehaviorManager.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "SceneFixture.h"

namespace {

using scenes::SceneTestBase;
using Events = std::vector<std::string>;

class OXSceneTest : public SceneTestBase
{
protected:
    void SetUp() override
    {
        // The base must be set up first, since the lines below already use its context and event
        // log.
        SceneTestBase::SetUp();
        level = Create<OXLevel>(OXCID_LEVEL, "Level");
        scene = Create<OXScene>(OXCID_SCENE, "Scene");
        context->SetCurrentLevel(level);
        level->AddScene(scene);
        // Drops what building the level logged, so expected lists start with the test's own calls.
        events->events.clear();
    }

    OXBeObject* MakeObject(const char* name, OX_OBJECTCREATION_OPTIONS options = OX_CREATE_NOCHECK)
    {
        return static_cast<OXBeObject*>(context->CreateObject(OXCID_BEOBJECT, name, options));
    }

    // A member whose initial value is its visible state, hidden since.
    OXBeObject* MakeHiddenMemberWithVisibleInitialValue(const char* name)
    {
        OXBeObject* object = MakeObject(name);
        scene->AddObject(object);
        // The object has to be a member by now, as a scene refuses an initial value for an
        // outsider. Once accepted, the chunk belongs to the scene and must not be deleted by the
        // test.
        scene->SetObjectInitialValue(object, OXSaveObjectState(object, 0xFFFFFFFF));
        object->Show(OX_HIDE);
        return object;
    }

    OXBehavior* MakeScript(OXBeObject* owner)
    {
        OXBehavior* script = static_cast<OXBehavior*>(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->SetType(OX_BEHAVIORTYPE_SCRIPT);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failure is recorded and the script is still returned.
        EXPECT_EQ(owner->AddScript(script), OX_OK);
        return script;
    }

    std::string Id(OXObject* object) { return std::to_string(object->GetID()); }

    OXLevel* level = nullptr;
    OXScene* scene = nullptr;
};

TEST_F(OXSceneTest, MembershipKeepsTheSceneBitAndTheDescriptorInStep)
{
    OXScene* other = Create<OXScene>(OXCID_SCENE, "Other");
    OXBeObject* object = MakeObject("Object");
    // Membership is one bit per scene index in the object's mask, so two scenes sharing an index
    // could not be told apart below.
    ASSERT_NE(scene->GetSceneIndex(), other->GetSceneIndex());
    // A scene counts as present and active in itself without being added.
    EXPECT_EQ(scene->IsObjectHere(scene), 1);
    EXPECT_EQ(scene->IsObjectActive(scene), 1);

    const int before = scene->GetObjectCount();
    // Adding one scene to another is ignored: no descriptor is made and no bit is set.
    scene->AddObject(other);
    EXPECT_EQ(scene->GetObjectCount(), before);
    EXPECT_EQ(other->IsInScene(scene), 0);

    scene->AddObject(object);
    // The repeated add changes nothing. The two events expected below are one from each scene, not
    // two from this one.
    scene->AddObject(object);
    other->AddObject(object);
    EXPECT_EQ(events->events, (Events{ "added " + Id(object), "added " + Id(object) }));
    EXPECT_EQ(object->IsInScene(scene), 1);
    EXPECT_EQ(object->GetSceneInCount(), 2);
    EXPECT_EQ(scene->GetObjectFlags(object), OX_SCENEOBJECT_START_ACTIVATE | OX_SCENEOBJECT_START_RESET);
    // The start flags take effect at launch, so a fresh member is inactive despite START_ACTIVATE.
    EXPECT_EQ(scene->IsObjectActive(object), 0);
    OXScene* first = object->GetSceneIn(0);
    OXScene* second = object->GetSceneIn(1);
    // Either order is accepted, so callers should not rely on the order of GetSceneIn. An index
    // past the last scene gives null.
    EXPECT_TRUE((first == scene && second == other) || (first == other && second == scene));
    EXPECT_EQ(object->GetSceneIn(2), nullptr);

    events->events.clear();
    // Leaving clears both sides, the object's bits and each scene's descriptor, and raises one
    // event per scene.
    object->RemoveFromAllScenes();
    EXPECT_EQ(object->GetSceneInCount(), 0);
    EXPECT_EQ(scene->GetSceneObjectDesc(object), nullptr);
    EXPECT_EQ(other->GetObjectCount(), 0);
    EXPECT_EQ(events->events, (Events{ "removed " + Id(object), "removed " + Id(object) }));
}

TEST_F(OXSceneTest, AHighSceneIndexGrowsTheMaskAndIsFoundAgain)
{
    // Loops on the index instead of a fixed number of scenes, because set-up has already used some
    // indexes.
    std::vector<OXScene*> made;
    while (made.empty() || made.back()->GetSceneIndex() < 40)
        made.push_back(Create<OXScene>(OXCID_SCENE, "Filler"));
    OXScene* high = made.back();
    ASSERT_EQ(high->GetSceneIndex(), 40);
    OXBeObject* object = MakeObject("Object");
    high->AddObject(object);
    // Bit 40 does not fit in 32 bits, so the mask has grown to 64. The lookup below must still
    // lead from that bit back to the right scene.
    EXPECT_EQ(object->GetSceneInMask().Size(), 64);
    EXPECT_EQ(object->GetSceneInCount(), 1);
    EXPECT_EQ(object->GetSceneIn(0), high);
    EXPECT_EQ(object->IsActiveInScene(high), 0);
}

TEST_F(OXSceneTest, SequencesNotifyOnceWhenTheOutermostCloses)
{
    OXBeObject* a = MakeObject("A");
    OXBeObject* b = MakeObject("B");
    OXBeObject* c = MakeObject("C");
    // Sequences nest: 1 opens a level and 0 closes one. After two opens, the first close sends
    // nothing and the second sends one notice with the three IDs in the order they were added.
    scene->BeginAddSequence(1);
    scene->BeginAddSequence(1);
    for (OXBeObject* object : { a, b, c })
        scene->AddObject(object);
    scene->BeginAddSequence(0);
    EXPECT_TRUE(events->events.empty());
    scene->BeginAddSequence(0);
    EXPECT_EQ(events->events, (Events{ "added " + Id(a) + " " + Id(b) + " " + Id(c) }));

    events->events.clear();
    // Removal is batched in the same way. B stays a member and so is missing from the notice.
    scene->BeginRemoveSequence(1);
    scene->RemoveObject(a);
    scene->RemoveObject(c);
    EXPECT_TRUE(events->events.empty());
    scene->BeginRemoveSequence(0);
    EXPECT_EQ(events->events, (Events{ "removed " + Id(a) + " " + Id(c) }));
}

TEST_F(OXSceneTest, LaunchAppliesEachActivityAndResetMode)
{
    // One launch per row. Active and Restored are the results expected afterwards, Restored being
    // read from the visibility of a member that starts hidden.
    struct Case
    {
        OX_SCENEOBJECTACTIVITY_FLAGS Activity;
        OX_SCENEOBJECTRESET_FLAGS Reset;
        uint32_t Flags;
        int Active;
        int Restored;
    };
    // With scene defaults the flags decide: 0x41 ends active and restored, 0x10 neither, 0x28
    // active but not restored. An explicit mode wins over them: 0x09 ends inactive under
    // DEACTIVATE yet is restored by RESET, and 0x50 stays hidden when the reset mode is DONOTHING.
    // With activity DONOTHING, 0x08 ends active and 0x40 inactive, while the reset mode still
    // applies to both.
    const Case cases[] = {
        { OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_SCENEDEFAULT, 0x41, 1, 1 },
        { OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_SCENEDEFAULT, 0x10, 0, 0 },
        { OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_SCENEDEFAULT, 0x28, 1, 0 },
        { OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING, 0x50, 1, 0 },
        { OX_SCENEOBJECTACTIVITY_DEACTIVATE, OX_SCENEOBJECTRESET_RESET, 0x09, 0, 1 },
        { OX_SCENEOBJECTACTIVITY_DONOTHING, OX_SCENEOBJECTRESET_RESET, 0x08, 1, 1 },
        { OX_SCENEOBJECTACTIVITY_DONOTHING, OX_SCENEOBJECTRESET_SCENEDEFAULT, 0x40, 0, 1 },
    };
    int row = 0;
    for (const Case& test : cases) {
        OXBeObject* object = MakeHiddenMemberWithVisibleInitialValue("Member");
        // Replaces the default flags the member received when it was added.
        scene->SetObjectFlags(object, test.Flags);
        EXPECT_EQ(level->LaunchScene(scene, test.Activity, test.Reset), OX_OK) << row;
        EXPECT_EQ(scene->IsObjectActive(object), test.Active) << row;
        EXPECT_EQ(object->IsVisible(), test.Restored) << row;
        EXPECT_TRUE(scene->GetSceneFlags() & OX_SCENE_STARTED) << row;
        // The same scene is launched again for the next row, so the old member is taken out first.
        scene->RemoveObject(object);
        ++row;
    }
    // The context and the behavior context each hold the current scene, and a launch must update
    // both.
    EXPECT_EQ(context->GetCurrentScene(), scene);
    EXPECT_EQ(context->GetBehaviorContext().CurrentScene, scene);
}

TEST_F(OXSceneTest, LaunchActivatesScriptsAndListsTheirOwner)
{
    // ActiveBefore is the state the script is put in ahead of the launch. DONOTHING appears with
    // both values to show that it keeps whichever it finds.
    struct Case
    {
        OX_SCENEOBJECTACTIVITY_FLAGS Activity;
        int ActiveBefore;
        int ActiveAfter;
    };
    const Case cases[] = {
        { OX_SCENEOBJECTACTIVITY_ACTIVATE, 0, 1 },
        { OX_SCENEOBJECTACTIVITY_DEACTIVATE, 1, 0 },
        { OX_SCENEOBJECTACTIVITY_DONOTHING, 1, 1 },
        { OX_SCENEOBJECTACTIVITY_DONOTHING, 0, 0 },
    };
    OXBehaviorManager* behaviors = context->GetBehaviorManager();
    int row = 0;
    for (const Case& test : cases) {
        OXBeObject* owner = MakeObject("Owner");
        OXBehavior* script = MakeScript(owner);
        // With 1 as second argument the owner's script gets a descriptor too, which the assertion
        // below confirms. RemoveObjectFromScene takes the same argument to remove both again.
        scene->AddObjectToScene(owner, 1);
        ASSERT_NE(scene->GetSceneObjectDesc(script), nullptr) << row;
        script->Activate(test.ActiveBefore, 0);
        // Read after Activate, so that only changes made by the launch itself can make the later
        // comparison fail.
        const uint32_t flagsBefore = scene->GetObjectFlags(script);
        level->LaunchScene(scene, test.Activity, OX_SCENEOBJECTRESET_DONOTHING);
        EXPECT_EQ(script->IsActive(), test.ActiveAfter) << row;
        if (test.Activity == OX_SCENEOBJECTACTIVITY_DONOTHING) {
            EXPECT_EQ(scene->GetObjectFlags(script), flagsBefore) << row;
        }
        // The owner is listed only when the launch made its descriptor active.
        bool listed = false;
        for (int index = 0; index < behaviors->GetObjectsCount(); ++index)
            listed = listed || behaviors->GetObjectA(index) == owner;
        // A script being active is not enough. In the third row it is active before and after the
        // launch, yet its owner is not listed, because DONOTHING left the descriptors alone.
        EXPECT_EQ(listed, test.Activity == OX_SCENEOBJECTACTIVITY_ACTIVATE) << row;
        scene->RemoveObjectFromScene(owner, 1);
        EXPECT_EQ(scene->GetSceneObjectDesc(script), nullptr) << row;
        ++row;
    }
}

TEST_F(OXSceneTest, OnlyOwnedScriptsGetDescriptors)
{
    // Has the script type but no owner, and is refused. The block below has neither, and a null
    // pointer is refused as well.
    OXBehavior* loose = static_cast<OXBehavior*>(context->CreateObject(OXCID_BEHAVIOR, "Loose"));
    loose->SetType(OX_BEHAVIORTYPE_SCRIPT);
    EXPECT_EQ(scene->AddObjectDesc(loose), nullptr);
    OXBehavior* block = static_cast<OXBehavior*>(context->CreateObject(OXCID_BEHAVIOR, "Block"));
    EXPECT_EQ(scene->AddObjectDesc(block), nullptr);
    EXPECT_EQ(scene->AddObjectDesc(nullptr), nullptr);

    // The level's scripts start reset only in the level's own scene.
    OXBehavior* levelScript = MakeScript(level);
    EXPECT_TRUE(level->GetLevelScene()->GetObjectFlags(levelScript) & OX_SCENEOBJECT_START_RESET);
    // Nothing added the script to this scene by hand: giving it to the level was enough for a
    // descriptor in both scenes.
    EXPECT_NE(scene->GetSceneObjectDesc(levelScript), nullptr);
    EXPECT_FALSE(scene->GetObjectFlags(levelScript) & OX_SCENEOBJECT_START_RESET);
}

TEST_F(OXSceneTest, InitialValuesAreOwnedAndRestoredByTheContextReset)
{
    OXBeObject* outsider = MakeObject("Outsider");
    OXStateChunk* unused = OXSaveObjectState(outsider, 0xFFFFFFFF);
    // A refusal returns 0 and does not take the chunk, so the test still has to delete it.
    EXPECT_EQ(scene->SetObjectInitialValue(outsider, unused), 0);
    DeleteOXStateChunk(unused);

    // Makes this the current scene, which the context reset below works on. The members are added
    // afterwards, so the launch cannot have changed them.
    level->LaunchScene(scene, OX_SCENEOBJECTACTIVITY_SCENEDEFAULT, OX_SCENEOBJECTRESET_DONOTHING);
    OXBeObject* member = MakeHiddenMemberWithVisibleInitialValue("Member");
    OXBeObject* leaving = MakeHiddenMemberWithVisibleInitialValue("Leaving");
    // Marked active now but set to start inactive and reset, so the reset has to change both the
    // activity and the visibility.
    scene->SetObjectFlags(member, OX_SCENEOBJECT_START_DEACTIVATE | OX_SCENEOBJECT_START_RESET | OX_SCENEOBJECT_ACTIVE);
    // Replacing an initial value frees the old one; leaving the scene frees it too.
    scene->SetObjectInitialValue(leaving, OXSaveObjectState(leaving, 0xFFFFFFFF));
    scene->RemoveObject(leaving);
    EXPECT_EQ(scene->GetObjectInitialValue(leaving), nullptr);

    EXPECT_EQ(context->Reset(), OX_OK);
    EXPECT_EQ(member->IsVisible(), 1);
    EXPECT_EQ(scene->IsObjectActive(member), 0);
    // This object left the scene before the reset, so nothing shows it again.
    EXPECT_EQ(leaving->IsVisible(), 0);
}

TEST_F(OXSceneTest, ActivityChangesOutsideTheCurrentSceneOnlyTouchTheDescriptor)
{
    // Never launched, so it does not become the current scene, and activating an object in it
    // leaves the object itself hidden.
    OXScene* elsewhere = Create<OXScene>(OXCID_SCENE, "Elsewhere");
    OXBeObject* object = MakeHiddenMemberWithVisibleInitialValue("Object");
    elsewhere->AddObject(object);
    elsewhere->SetObjectInitialValue(object, OXSaveObjectState(object, 0xFFFFFFFF));
    elsewhere->Activate(object, 1);
    EXPECT_EQ(elsewhere->IsObjectActive(object), 1);
    EXPECT_EQ(object->IsVisible(), 0);

    // Starts the scene with the object inactive and still hidden, so the visibility checked below
    // can only come from the Activate call that follows.
    level->LaunchScene(scene, OX_SCENEOBJECTACTIVITY_DEACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
    scene->Activate(object, 1);
    EXPECT_EQ(scene->IsObjectActive(object), 1);
    EXPECT_EQ(object->IsVisible(), 1);
    scene->DeActivate(object);
    EXPECT_EQ(scene->IsObjectActive(object), 0);
}

TEST_F(OXSceneTest, SavedStateRoundTripsWithoutPrivateOrDynamicMembers)
{
    OXBeObject* kept = MakeHiddenMemberWithVisibleInitialValue("Kept");
    // Private and dynamic objects are accepted as members like others; it is saving that leaves
    // them out.
    OXBeObject* privateOne = MakeObject("Private");
    privateOne->ModifyObjectFlags(OX_OBJECT_PRIVATE, 0);
    OXBeObject* dynamic = MakeObject("Dynamic", OX_CREATE_DYNAMIC);
    ASSERT_TRUE(dynamic->IsDynamic());
    scene->AddObject(privateOne);
    scene->AddObject(dynamic);
    scene->SetObjectFlags(kept, 0x30);
    scene->SetBackgroundColor(0x80FF0000);
    scene->SetAmbientLight(0x00102030);
    scene->SetFogMode(2);
    // 5, 50 and 0.5 have exact float forms, so the loaded values can be compared for plain
    // equality.
    scene->SetFogStart(5.0f);
    scene->SetFogEnd(50.0f);
    scene->SetFogDensity(0.5f);
    scene->UseEnvironmentSettings(0);
    // The starting camera has to be a member of the scene; for an outsider the getter keeps
    // returning null.
    scene->SetStartingCamera(MakeObject("Not a member"));
    EXPECT_EQ(scene->GetStartingCamera(), nullptr);

    OXStateChunk* chunk = scene->Save(nullptr, 0xFFFFFFFF);
    ASSERT_NE(chunk, nullptr);
    OXScene* copy = Create<OXScene>(OXCID_SCENE, "Copy");
    // Loads into a second scene of the same context, so saved references lead back to the same
    // live objects and the new scene lists them under its own descriptors.
    ASSERT_EQ(copy->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);

    EXPECT_EQ(copy->GetLevel(), level);
    EXPECT_EQ(copy->GetObjectFlags(kept), 0x30u);
    ASSERT_NE(copy->GetObjectInitialValue(kept), nullptr);
    EXPECT_EQ(copy->GetSceneObjectDesc(privateOne), nullptr);
    EXPECT_EQ(copy->GetSceneObjectDesc(dynamic), nullptr);
    // Loading must set the membership bit on the level too, not just the scene's pointer to it.
    EXPECT_EQ(level->IsInScene(copy), 1);
    EXPECT_EQ(copy->GetBackgroundColor(), 0x80FF0000u);
    EXPECT_EQ(copy->GetAmbientLight(), 0x00102030u);
    EXPECT_EQ(copy->GetFogMode(), 2);
    EXPECT_EQ(copy->GetFogStart(), 5.0f);
    EXPECT_EQ(copy->GetFogEnd(), 50.0f);
    EXPECT_EQ(copy->GetFogDensity(), 0.5f);
    EXPECT_EQ(copy->EnvironmentSettings(), 0);
    EXPECT_FALSE(copy->GetSceneFlags() & OX_SCENE_STARTED);
}

// A descriptor section written by hand: level, count, then what the count says.
OXStateChunk* DescriptorChunk(int16_t version, int count, const std::vector<OXObject*>& objects,
                              const std::vector<uint32_t>& flags)
{
    // The caller owns the returned chunk and must delete it. The objects and flags are parallel:
    // one flag word is expected per object, in the same order.
    OXStateChunk* chunk = CreateOXStateChunk(OXCID_SCENE);
    chunk->StartWrite();
    chunk->SetDataVersion(version);
    chunk->WriteIdentifier(0x20000);
    chunk->WriteObject(nullptr);
    // Written as given, without regard to the number of objects, so a test can make the two
    // disagree. A count of -1 is stored as 0xFFFFFFFF.
    chunk->WriteDword(static_cast<uint32_t>(count));
    if (!objects.empty()) {
        chunk->StartObjectIDSequence(static_cast<int>(objects.size()));
        for (OXObject* object : objects)
            chunk->WriteObjectSequence(object);
        // Two sub-chunks per object, all left null here; two objects give a sequence of four.
        chunk->StartSubChunkSequence(2 * static_cast<int>(objects.size()));
        for (size_t index = 0; index < 2 * objects.size(); ++index)
            chunk->WriteSubChunkSequence(nullptr);
        for (uint32_t value : flags)
            chunk->WriteDword(value);
    }
    chunk->CloseChunk();
    return chunk;
}

TEST_F(OXSceneTest, LoadRefusesBadVersionsAndCounts)
{
    struct Case
    {
        int16_t Version;
        int Count;
        OXERROR Expected;
    };
    // These chunks end right after the count, so a count of 1000 has no data behind it and is
    // refused like the negative one. A count of 0 is valid and loads an empty list.
    const Case cases[] = {
        { 0, 0, OXERR_INVALIDVERSION },
        { 10, -1, OXERR_INVALIDPARAMETER },
        { 10, 1000, OXERR_INVALIDPARAMETER },
        { 10, 0, OX_OK },
    };
    for (const Case& test : cases) {
        OXStateChunk* chunk = DescriptorChunk(test.Version, test.Count, {}, {});
        EXPECT_EQ(scene->Load(chunk, nullptr), test.Expected) << test.Version << " " << test.Count;
        DeleteOXStateChunk(chunk);
    }
    EXPECT_EQ(scene->Load(nullptr, nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(OXSceneTest, ACountThatDisagreesWithItsSequencesLoadsNoDescriptor)
{
    OXBeObject* a = MakeObject("A");
    OXBeObject* b = MakeObject("B");
    // The count says one descriptor, the sequences hold two.
    OXStateChunk* chunk = DescriptorChunk(10, 1, { a, b }, { 0x41, 0x41 });
    // The mismatch is not reported as an error. The load succeeds with the descriptors skipped,
    // and the objects must not be left with a scene bit that has no descriptor.
    ASSERT_EQ(scene->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(scene->GetSceneObjectDesc(a), nullptr);
    EXPECT_EQ(scene->GetSceneObjectDesc(b), nullptr);
    EXPECT_EQ(a->GetSceneInCount(), 0);
}

TEST_F(OXSceneTest, OlderFlagsAreConvertedOnLoad)
{
    OXBeObject* resetActive = MakeObject("Reset and active");
    OXBeObject* plain = MakeObject("Plain");
    // Version 7 data uses older flag values: 0x3 must become 0x41 and 0x0 must become 0x10. In the
    // launch test those two lead to active and restored, and to neither.
    OXStateChunk* chunk = DescriptorChunk(7, 2, { resetActive, plain }, { 0x3, 0x0 });
    ASSERT_EQ(scene->Load(chunk, nullptr), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(scene->GetObjectFlags(resetActive), 0x41u);
    EXPECT_EQ(scene->GetObjectFlags(plain), 0x10u);
    EXPECT_EQ(resetActive->IsInScene(scene), 1);
}

TEST_F(OXSceneTest, MergeTakesTheOtherDescriptorsAndDestroysIt)
{
    OXScene* other = Create<OXScene>(OXCID_SCENE, "Other");
    OXBeObject* shared = MakeObject("Shared");
    OXBeObject* moved = MakeObject("Moved");
    scene->AddObject(shared);
    other->AddObject(shared);
    other->AddObject(moved);
    other->SetObjectFlags(moved, 0x10);
    other->SetObjectInitialValue(moved, OXSaveObjectState(moved, 0xFFFFFFFF));
    // Taken before the merge, because the merge destroys the other scene and its pointer may not
    // be used afterwards.
    const OX_ID otherId = other->GetID();
    events->events.clear();

    EXPECT_EQ(scene->Merge(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(scene->Merge(other), OX_OK);
    EXPECT_EQ(context->GetObjectA(otherId), nullptr);
    EXPECT_EQ(scene->GetObjectFlags(moved), 0x10u);
    // The initial value has to change hands, or it would go away with the scene that held it.
    EXPECT_NE(scene->GetObjectInitialValue(moved), nullptr);
    // One and not two: the object joined this scene and its bit for the destroyed one was cleared.
    EXPECT_EQ(moved->GetSceneInCount(), 1);
    // The shared object was a member already, so the first event is the other one joining.
    EXPECT_EQ(events->events.front(), "added " + Id(moved));
}

TEST_F(OXSceneTest, DestroyedMembersLeaveTheScene)
{
    OXBeObject* object = MakeObject("Object");
    scene->AddObject(object);
    // Gives the descriptor a chunk to hold, so destruction is tried on a member that has an
    // initial value.
    scene->SetObjectInitialValue(object, OXSaveObjectState(object, 0xFFFFFFFF));
    const int count = scene->GetObjectCount();
    context->DestroyObject(object);
    EXPECT_EQ(scene->GetObjectCount(), count - 1);
    EXPECT_EQ(scene->ComputeObjectList(OXCID_BEOBJECT, 0).Size(), 0);

    OXBeObject* member = MakeObject("Member");
    scene->AddObject(member);
    const OX_ID sceneId = scene->GetID();
    context->DestroyObject(scene);
    // Looked up by ID, since the scene pointer is no longer valid. The member outlives the scene
    // and must have lost its bit.
    EXPECT_EQ(context->GetObjectA(sceneId), nullptr);
    EXPECT_EQ(member->GetSceneInCount(), 0);
}

TEST_F(OXSceneTest, ACopyTakesItsMembersCopiesWithTheirDescriptors)
{
    OXBeObject* member = MakeObject("Member");
    scene->AddObject(member);
    scene->SetObjectFlags(member, 0x10);
    scene->SetObjectInitialValue(member, OXSaveObjectState(member, 0xFFFFFFFF));
    scene->SetFogEnd(7.0f);
    auto* copy = static_cast<OXScene*>(context->CopyObject(scene));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, scene);
    EXPECT_EQ(copy->GetFogEnd(), 7.0f);
    // The level is a member too, so it was copied along.
    ASSERT_NE(copy->GetLevel(), nullptr);
    EXPECT_EQ(copy->GetLevel()->IsInScene(copy), 1);
    // Size 1 means the level is not listed although it is a member too; the size is also checked
    // before the first element is read.
    const XObjectPointerArray& members = copy->ComputeObjectList(OXCID_BEOBJECT, 0);
    ASSERT_EQ(members.Size(), 1);
    auto* memberCopy = static_cast<OXBeObject*>(members[0]);
    EXPECT_NE(memberCopy, member);
    EXPECT_EQ(copy->GetObjectFlags(memberCopy), 0x10u);
    EXPECT_NE(copy->GetObjectInitialValue(memberCopy), nullptr);
    // The original member stays with the original scene. The copied descriptors must refer to the
    // copied objects, not to the ones they were copied from.
    EXPECT_EQ(member->IsInScene(copy), 0);
    EXPECT_EQ(copy->GetSceneObjectDesc(member), nullptr);
}

} // namespace
