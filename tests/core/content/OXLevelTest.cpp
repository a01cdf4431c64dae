/*
 * Checks how a level manages its scenes, its render contexts and the objects in its own level
 * scene, and how it launches, merges, saves and loads. The level scene is held apart from the list
 * of added scenes and is current when nothing else has been launched. The fixture makes its level
 * current, counts scene additions through the interface callback and reads launch notifications
 * from the event log of the base fixture. Tests clear the log or the counter just before the step
 * they look at, so that setup work does not show in the result. Scenes can be launched at once
 * with LaunchScene or left pending with SetNextActiveScene until PreProcess runs.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OXBehavior.h"
#include "OXFile.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "StubRenderContext.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "SceneFixture.h"

namespace {

using scenes::SceneTestBase;
using Events = std::vector<std::string>;

// Counts through userData, which the fixture points at sceneAdditions. Other callback reasons are
// ignored.
int CountSceneAdditions(OXUICallbackStruct& parameters, void* userData)
{
    if (parameters.Reason == OXUIM_SCENEADDEDTOLEVEL)
        ++*static_cast<int*>(userData);
    return 0;
}

class OXLevelTest : public SceneTestBase
{
protected:
    void SetUp() override
    {
        SceneTestBase::SetUp();
        level = Create<OXLevel>(OXCID_LEVEL, "Level");
        context->SetCurrentLevel(level);
        context->SetInterfaceMode(1, CountSceneAdditions, &sceneAdditions);
        // Creating the level and making it current may already have logged something, so the log
        // is emptied for the test.
        events->events.clear();
    }

    OXBeObject* MakeObject(const char* name)
    {
        return static_cast<OXBeObject*>(context->CreateObject(OXCID_BEOBJECT, name));
    }

    OXLevel* level = nullptr;
    int sceneAdditions = 0;
};

TEST_F(OXLevelTest, ANewLevelHasItsLevelSceneCurrent)
{
    OXScene* levelScene = level->GetLevelScene();
    ASSERT_NE(levelScene, nullptr);
    EXPECT_EQ(level->GetCurrentScene(), levelScene);
    EXPECT_EQ(levelScene->GetLevel(), level);
    EXPECT_EQ(level->IsInScene(levelScene), 1);
    // The level scene exists but is not counted among the added scenes.
    EXPECT_EQ(level->GetSceneCount(), 0);
    EXPECT_EQ(level->GetPriority(), 32000);
    EXPECT_EQ(levelScene->GetPriority(), 30000);
    EXPECT_EQ(level->GetPlace(0), nullptr);
    EXPECT_EQ(level->GetPlaceCount(), 0);
}

TEST_F(OXLevelTest, ScenesJoinOnceAndLeaveByPointerOrIndex)
{
    OXScene* scene = Create<OXScene>(OXCID_SCENE, "Scene");
    EXPECT_EQ(level->AddScene(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(level->AddScene(scene), OX_OK);
    // Takes the level out of the scene while the scene stays in the level's list, so the next
    // AddScene has a membership to repair.
    scene->RemoveObject(level);
    EXPECT_EQ(level->AddScene(scene), OX_OK);
    // The repeated addition returns OX_OK, yet it adds no second entry and does not notify the
    // interface again.
    EXPECT_EQ(level->GetSceneCount(), 1);
    EXPECT_EQ(sceneAdditions, 1);
    // The second addition still makes the level a member again.
    EXPECT_EQ(level->IsInScene(scene), 1);
    EXPECT_EQ(scene->GetLevel(), level);
    EXPECT_EQ(level->ComputeObjectList(OXCID_SCENE).Size(), 1);

    OXScene* stranger = Create<OXScene>(OXCID_SCENE, "Stranger");
    EXPECT_EQ(level->RemoveScene(stranger), OXERR_NOTFOUND);
    // An integer selects the overload that works by index and returns the scene, or null when out
    // of range; the pointer overload returns an error code.
    EXPECT_EQ(level->RemoveScene(5), nullptr);
    EXPECT_EQ(level->RemoveScene(0), scene);
    // Removal undoes both links: the scene forgets its level, and the level is no longer a member
    // of the scene.
    EXPECT_EQ(scene->GetLevel(), nullptr);
    EXPECT_EQ(level->IsInScene(scene), 0);
}

TEST_F(OXLevelTest, ObjectsOfTheLevelSceneMustBeSceneObjectsButNotLevels)
{
    OXBeObject* object = MakeObject("Object");
    OXLevel* other = Create<OXLevel>(OXCID_LEVEL, "Other");
    EXPECT_EQ(level->AddObject(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(level->AddObject(other), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(level->AddObject(object), OX_OK);
    // Adding to the level means joining its level scene; removal, here by ID, takes the object out
    // of that scene again.
    EXPECT_EQ(object->IsInScene(level->GetLevelScene()), 1);
    EXPECT_EQ(level->RemoveObject(object->GetID()), OX_OK);
    EXPECT_EQ(object->IsInScene(level->GetLevelScene()), 0);
}

TEST_F(OXLevelTest, LaunchStopsTheOldSceneAndTellsTheManagers)
{
    OXScene* scene = Create<OXScene>(OXCID_SCENE, "Scene");
    level->AddScene(scene);
    // The level scene may have no name, and the expected log text then shows a dash in its place.
    const std::string levelScene = level->GetLevelScene()->GetName() ? level->GetLevelScene()->GetName() : "-";
    events->events.clear();
    EXPECT_EQ(level->LaunchScene(scene), OX_OK);
    EXPECT_EQ(level->GetCurrentScene(), scene);
    EXPECT_EQ(context->GetBehaviorContext().PreviousScene, level->GetLevelScene());
    // Both notifications name the old scene first and the new one second, and they arrive in the
    // order before and after the launch.
    EXPECT_EQ(events->events, (Events{ "prelaunch " + levelScene + " Scene", "postlaunch " + levelScene + " Scene" }));

    events->events.clear();
    // Null stands for the level scene, so this returns to it with a normal launch and its two
    // events.
    EXPECT_EQ(level->LaunchScene(nullptr), OX_OK);
    EXPECT_EQ(level->GetCurrentScene(), level->GetLevelScene());
    EXPECT_EQ(events->events.size(), 2u);
}

TEST_F(OXLevelTest, NextActiveSceneLaunchesAtPreProcessUnlessCancelled)
{
    OXScene* scene = Create<OXScene>(OXCID_SCENE, "Scene");
    level->AddScene(scene);
    events->events.clear();
    EXPECT_EQ(level->SetNextActiveScene(scene), 0);
    // A null scene withdraws the pending request, so the PreProcess below has nothing to launch.
    EXPECT_EQ(level->SetNextActiveScene(nullptr), 0);
    level->PreProcess();
    EXPECT_EQ(level->GetCurrentScene(), level->GetLevelScene());
    EXPECT_TRUE(events->events.empty());

    level->SetNextActiveScene(scene, OX_SCENEOBJECTACTIVITY_DEACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
    // The request takes effect here, not when it was made.
    level->PreProcess();
    EXPECT_EQ(level->GetCurrentScene(), scene);
    // The activity option of the request was kept until the launch: the level is inactive in the
    // new scene.
    EXPECT_EQ(scene->IsObjectActive(level), 0);
    events->events.clear();
    // The request was used up by the first launch, so a second frame does not launch the scene
    // again.
    level->PreProcess();
    EXPECT_TRUE(events->events.empty());

    // A pending scene destroyed before the frame is not launched.
    OXScene* doomed = Create<OXScene>(OXCID_SCENE, "Doomed");
    level->SetNextActiveScene(doomed);
    context->DestroyObject(doomed);
    level->PreProcess();
    EXPECT_EQ(level->GetCurrentScene(), scene);
}

TEST_F(OXLevelTest, PlayAfterResetRestartsScriptsAndRelaunchesTheCurrentScene)
{
    OXBeObject* owner = MakeObject("Owner");
    OXBehavior* script = static_cast<OXBehavior*>(context->CreateObject(OXCID_BEHAVIOR, "Script"));
    script->SetType(OX_BEHAVIORTYPE_SCRIPT);
    ASSERT_EQ(owner->AddScript(script), OX_OK);
    // This puts the owner in the level scene, which is also the current scene and so the one
    // relaunched by Play.
    level->AddObject(owner);
    EXPECT_EQ(context->Reset(), OX_OK);
    // Reset only marks the level; the restart is done by Play, which clears the mark.
    EXPECT_EQ(level->IsResetPending(), 1);
    events->events.clear();
    EXPECT_EQ(context->Play(), OX_OK);
    EXPECT_EQ(level->IsResetPending(), 0);
    EXPECT_EQ(script->IsActive(), 1);
    EXPECT_EQ(level->GetLevelScene()->IsObjectActive(owner), 1);
    ASSERT_EQ(events->events.size(), 2u);
    // Searching backwards from position 0 can match only at the start of the string, so this is a
    // prefix test.
    EXPECT_EQ(events->events[0].rfind("prelaunch", 0), 0u);
}

TEST_F(OXLevelTest, RenderContextsKeepTheMainOneFirst)
{
    auto* second = new StubRenderContext(context, "Second");
    auto* main = new StubRenderContext(context, "Main");
    level->AddRenderContext(nullptr, 1);
    level->AddRenderContext(second, 0);
    // The main flag puts this context in front of the one already there, giving main, second.
    level->AddRenderContext(main, 1);
    // The context is already listed, so even with the main flag it is neither added twice nor
    // moved to the front.
    level->AddRenderContext(second, 1);
    ASSERT_EQ(level->GetRenderContextCount(), 2);
    EXPECT_EQ(level->GetRenderContext(0), main);
    EXPECT_EQ(level->GetRenderContext(1), second);
    EXPECT_EQ(level->GetRenderContext(2), nullptr);
    EXPECT_EQ(context->GetPlayerRenderContext(), main);
    level->RemoveRenderContext(main);
    // When the first context leaves, the next in the list becomes the player's context; with none
    // left it is null.
    EXPECT_EQ(context->GetPlayerRenderContext(), second);
    EXPECT_EQ(level->GetRenderContextCount(), 1);
    level->RemoveRenderContext(second);
    EXPECT_EQ(context->GetPlayerRenderContext(), nullptr);
    // Deleted only after both have left the level, so its list never points to a destroyed
    // context.
    delete main;
    delete second;
}

TEST_F(OXLevelTest, MergeIntoTheLevelJoinsLevelScenesAndScenes)
{
    OXLevel* other = Create<OXLevel>(OXCID_LEVEL, "Other");
    OXScene* otherScene = Create<OXScene>(OXCID_SCENE, "Other scene");
    other->AddScene(otherScene);
    OXBeObject* global = MakeObject("Global");
    other->AddObject(global);
    OXScene* otherLevelScene = other->GetLevelScene();
    // The merge destroys this scene, so it is looked up by ID afterwards.
    const OX_ID otherLevelSceneId = otherLevelScene->GetID();
    // Adding the scene to the other level may have been counted too; only additions made by the
    // merge are of interest.
    sceneAdditions = 0;

    EXPECT_EQ(level->Merge(nullptr, 0), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(level->Merge(other, 0), OX_OK);
    // With 0 as second argument the two level scenes become one: the object changes over and the
    // emptied level scene is destroyed.
    EXPECT_EQ(global->IsInScene(level->GetLevelScene()), 1);
    EXPECT_EQ(context->GetObjectA(otherLevelSceneId), nullptr);
    EXPECT_EQ(level->GetSceneCount(), 1);
    EXPECT_EQ(level->GetScene(0), otherScene);
    EXPECT_EQ(otherScene->GetLevel(), level);
    EXPECT_EQ(level->IsInScene(otherScene), 1);
    EXPECT_EQ(other->GetSceneCount(), 0);
    // One notification for the scene that moved; the level scene was dissolved and does not count
    // as an addition.
    EXPECT_EQ(sceneAdditions, 1);
}

TEST_F(OXLevelTest, MergeAsSceneTurnsTheOtherLevelSceneIntoAScene)
{
    OXLevel* other = Create<OXLevel>(OXCID_LEVEL, nullptr);
    OXScene* otherLevelScene = other->GetLevelScene();
    ASSERT_NE(otherLevelScene, nullptr);
    // Neither the other level nor its level scene has a name now, which brings out the fallback
    // name checked below.
    otherLevelScene->SetName(nullptr);
    OXBehavior* script = static_cast<OXBehavior*>(context->CreateObject(OXCID_BEHAVIOR, "Script"));
    script->SetType(OX_BEHAVIORTYPE_SCRIPT);
    ASSERT_EQ(other->AddScript(script), OX_OK);

    EXPECT_EQ(level->Merge(other, 1), OX_OK);
    // With 1 as second argument the level scene itself is handed over, so the other level is left
    // without one.
    EXPECT_EQ(other->GetLevelScene(), nullptr);
    ASSERT_EQ(level->GetSceneCount(), 1);
    EXPECT_EQ(level->GetScene(0), otherLevelScene);
    EXPECT_STREQ(otherLevelScene->GetName(), "Merged Scene");
    // The scripts of the merged level move to the scene that came from it, and the old level keeps
    // none.
    EXPECT_EQ(script->GetOwner(), otherLevelScene);
    EXPECT_EQ(other->GetScriptCount(), 0);
}

TEST_F(OXLevelTest, SaveWithoutFileIsTheBehaviouralObjectChunk)
{
    OXStateChunk* chunk = level->Save(nullptr, 0);
    ASSERT_NE(chunk, nullptr);
    // Without a file the level adds no chunk of its own class around the data of its base.
    EXPECT_NE(chunk->GetChunkClassID(), OXCID_LEVEL);
    DeleteOXStateChunk(chunk);
    // Unlike a group, a level accepts a null chunk and reports success.
    EXPECT_EQ(level->Load(nullptr, nullptr), OX_OK);
}

TEST_F(OXLevelTest, DestroyedLevelIsNoLongerCurrentAndTakesItsScenesAlong)
{
    OXScene* scene = Create<OXScene>(OXCID_SCENE, "Scene");
    level->AddScene(scene);
    // The IDs outlive the objects, whose pointers are invalid once the level is destroyed.
    const OX_ID sceneId = scene->GetID();
    const OX_ID levelSceneId = level->GetLevelScene()->GetID();
    context->DestroyObject(level);
    EXPECT_EQ(context->GetCurrentLevel(), nullptr);
    EXPECT_EQ(context->GetObjectA(levelSceneId), nullptr);
    EXPECT_EQ(context->GetObjectA(sceneId), nullptr);
}

TEST_F(OXLevelTest, ACompositionBringsBackScenesMembersAndTheCurrentScene)
{
    OXScene* scene = Create<OXScene>(OXCID_SCENE, "Scene");
    level->AddScene(scene);
    OXBeObject* global = MakeObject("Global");
    level->AddObject(global);
    // The flags differ between the two scenes, 0x21 here and 0x50 below, so a mix-up when loading
    // would show.
    level->GetLevelScene()->SetObjectFlags(global, 0x21);
    OXBeObject* member = MakeObject("Member");
    scene->AddObject(member);
    scene->SetObjectFlags(member, 0x50);
    scene->SetObjectInitialValue(member, OXSaveObjectState(member, 0xFFFFFFFF));
    scene->SetFogDensity(0.25f);
    // Both options ask the launch to leave the objects as they are, so the flags set above can be
    // compared after loading.
    level->LaunchScene(scene, OX_SCENEOBJECTACTIVITY_DONOTHING, OX_SCENEOBJECTRESET_DONOTHING);

    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("scenes-" + std::to_string(::getpid()) + ".olc");
    {
        OXFile file(context);
        ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
        OXObjectArray saved;
        saved.InsertRear(level);
        file.SaveObjects(&saved, 0xFFFFFFFF);
        ASSERT_EQ(file.EndSave(), OX_OK);
    }
    // Emptying the context ensures that whatever is found later came from the file. The pointers
    // taken above, the fixture's level included, must not be used from here on.
    context->ClearAll();
    ASSERT_EQ(context->GetCurrentLevel(), nullptr);
    {
        OXFile file(context);
        ASSERT_EQ(file.Load(path.c_str(), nullptr, 0), OX_OK);
    }
    std::filesystem::remove(path);

    OXLevel* loaded = context->GetCurrentLevel();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetSceneCount(), 1);
    OXScene* loadedScene = loaded->GetScene(0);
    EXPECT_STREQ(loadedScene->GetName(), "Scene");
    EXPECT_EQ(loaded->GetCurrentScene(), loadedScene);
    EXPECT_EQ(loadedScene->GetLevel(), loaded);
    EXPECT_EQ(loaded->IsInScene(loadedScene), 1);
    EXPECT_EQ(loadedScene->GetFogDensity(), 0.25f);
    // The loaded objects are new, so they are found by name and class.
    auto* loadedMember = static_cast<OXBeObject*>(context->GetObjectByNameAndClass("Member", OXCID_BEOBJECT));
    auto* loadedGlobal = static_cast<OXBeObject*>(context->GetObjectByNameAndClass("Global", OXCID_BEOBJECT));
    ASSERT_TRUE(loadedMember && loadedGlobal);
    EXPECT_EQ(loadedScene->GetObjectFlags(loadedMember), 0x50u);
    EXPECT_NE(loadedScene->GetObjectInitialValue(loadedMember), nullptr);
    ASSERT_NE(loaded->GetLevelScene(), nullptr);
    EXPECT_EQ(loaded->GetLevelScene()->GetObjectFlags(loadedGlobal), 0x21u);
    // The member was added to the ordinary scene only, and loading must not put it in the level
    // scene as well.
    EXPECT_EQ(loadedMember->IsInScene(loaded->GetLevelScene()), 0);
}

TEST_F(OXLevelTest, InactiveManagersAreRecordedOnlyWhenThereAreAny)
{
    // Nothing is opened or written to disk; a file object is passed because the level saves its
    // own sections only with one.
    OXFile file(context);
    OXStateChunk* plain = level->Save(&file, 0xFFFFFFFF);
    ASSERT_NE(plain, nullptr);
    plain->StartRead();
    // A result of 0 means that the section is not in the chunk.
    EXPECT_EQ(plain->SeekIdentifier(0x2000), 0);
    EXPECT_EQ(plain->SeekIdentifier(0x4000), 0);
    DeleteOXStateChunk(plain);

    context->ActivateManager(events, 0);
    OXStateChunk* chunk = level->Save(&file, 0xFFFFFFFF);
    // Switched back on right after saving, so that Load must be what deactivates it below.
    context->ActivateManager(events, 1);
    ASSERT_EQ(context->IsManagerActive(events), 1);
    chunk->StartRead();
    EXPECT_NE(chunk->SeekIdentifier(0x2000), 0);
    // Loading the level deactivates the managers that were inactive when it was saved.
    EXPECT_EQ(level->Load(chunk, &file), OX_OK);
    DeleteOXStateChunk(chunk);
    EXPECT_EQ(context->IsManagerActive(events), 0);
    context->ActivateManager(events, 1);
}

} // namespace
