// The scene blocks: the scene being played reported, scenes launched at
// the level's next PreProcess by their options, and objects added to and
// removed from scenes with the activity they start with there.
#include "NarrativesFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"

namespace narrativestest {
namespace {

constexpr OX_SCENEOBJECT_FLAGS StartFlags = 0x1 | 0x10 | 0x20;

class SceneBlocksTest : public NarrativesTest
{
protected:
    void SetUp() override
    {
        NarrativesTest::SetUp();
        if (HasFatalFailure())
            return;
        first = Scene("First");
        second = Scene("Second");
        crate = Entity("Crate");
        level->AddObject(crate);
        first->AddObjectToScene(crate, 1);
        second->AddObjectToScene(crate, 1);
    }

    // The scene played once the level has taken its next scene, and where
    // the crate stands then.
    OXScene* Launched()
    {
        level->PreProcess();
        return level->GetCurrentScene();
    }

    float CrateX()
    {
        NuVector position;
        crate->GetPosition(&position);
        return position.x;
    }

    OXScene* first = nullptr;
    OXScene* second = nullptr;
    OX3dEntity* crate = nullptr;
};

TEST_F(SceneBlocksTest, GetCurrentSceneAnswersNullForTheLevelsOwnScene)
{
    OXBehavior* get = Block(GetCurrentSceneGuid);
    const blockharness::BlockRun run = Run(get);
    EXPECT_EQ(run.Result, 0);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(get->GetOutputParameterObject(0), nullptr);
    PlayIn(first);
    Run(get);
    EXPECT_EQ(get->GetOutputParameterObject(0), first);
}

// The crate stands at 0 in the initial values of the first scene and at 5
// when a block asks for a launch: a relaunch with a reset puts it back.
TEST_F(SceneBlocksTest, LaunchSceneLaunchesAnotherSceneOrTheCurrentOneOnlyWithAReset)
{
    enum Target { None, First, Second };
    const struct {
        const char* Case;
        Target Scene;
        bool OldLayout;
        int Activity; // or the old layout's reset flag
        int Reset;
        Target Played;
        float X;
    } cases[] = {
        { "current, defaults", First, false, 0, 0, First, 5.0f },
        { "current, force reset", First, false, 0, 1, First, 0.0f },
        { "another scene", Second, false, 0, 2, Second, 5.0f },
        { "no scene: the level's", None, false, 0, 2, None, 5.0f },
        { "first layout", Second, true, 1, 0, Second, 5.0f },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Case);
        level->LaunchScene(first, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
        crate->SetPosition(0.0f, 0.0f, 0.0f);
        first->SetObjectInitialValue(crate, OXSaveObjectState(crate, 0xFFFFFFFF));
        crate->SetPosition(5.0f, 0.0f, 0.0f);
        PlayIn(first);
        OXBehavior* launch = Block(LaunchSceneGuid);
        if (test.OldLayout)
            launch->GetInputParameter(1)->SetGUID(OXTYPE_BOOL);
        if (test.Scene != None)
            FeedObject(launch, 0, test.Scene == First ? first : second);
        Feed(launch, 1, test.Activity);
        Feed(launch, 2, test.Reset);
        const blockharness::BlockRun run = Run(launch);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.OutActive);
        OXScene* played = test.Played == None ? levelScene : test.Played == First ? first : second;
        EXPECT_EQ(Launched(), played);
        EXPECT_FLOAT_EQ(CrateX(), test.X);
    }
    // The level's scene playing, no scene and no reset: nothing to launch.
    level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
    PlayIn(levelScene);
    OXBehavior* launch = Block(LaunchSceneGuid);
    Run(launch);
    level->LaunchScene(first, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
    EXPECT_EQ(Launched(), first);
}

TEST_F(SceneBlocksTest, AddObjectToSceneSetsTheStartActivityItIsAskedFor)
{
    const struct {
        int Activity;
        OX_SCENEOBJECT_FLAGS Start;
    } cases[] = { { 1, 0x1 }, { 2, 0x10 }, { 3, 0x20 }, { 7, 0 } };
    OX3dEntity* visitor = Entity("Visitor");
    level->AddObject(visitor);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Activity);
        second->SetObjectFlags(visitor, StartFlags | 0x40);
        OXBehavior* add = Block(AddObjectToSceneGuid);
        Aim(add, visitor);
        FeedObject(add, 0, second);
        Feed(add, 2, test.Activity);
        EXPECT_EQ(Run(add).Result, 0);
        EXPECT_TRUE(visitor->IsInScene(second));
        EXPECT_EQ(second->GetObjectFlags(visitor) & (StartFlags | 0x40), test.Start | 0x40);
    }
    // "Scene Defaults" leaves the flags as they are.
    second->SetObjectFlags(visitor, 0x10);
    OXBehavior* add = Block(AddObjectToSceneGuid);
    Aim(add, visitor);
    FeedObject(add, 0, second);
    Run(add);
    EXPECT_EQ(second->GetObjectFlags(visitor) & StartFlags, 0x10u);
}

TEST_F(SceneBlocksTest, AddObjectToSceneCopiesTheActivationOfTheCurrentSceneToAnother)
{
    PlayIn(first);
    OXBehavior* carried = Script(crate);
    first->AddObjectToScene(crate, 1);
    first->SetObjectFlags(crate, 0x10);
    first->SetObjectFlags(carried, 0x20);
    second->SetObjectFlags(crate, 0x1);
    OXBehavior* add = Block(AddObjectToSceneGuid);
    Aim(add, crate);
    FeedObject(add, 0, second);
    Feed(add, 1, 1);
    Feed(add, 2, 1);
    Run(add);
    EXPECT_EQ(second->GetObjectFlags(crate), first->GetObjectFlags(crate));
    EXPECT_EQ(second->GetObjectFlags(carried), first->GetObjectFlags(carried));
    // Into the current scene itself, the activity options hold.
    OXBehavior* again = Block(AddObjectToSceneGuid);
    Aim(again, crate);
    Feed(again, 1, 1);
    Feed(again, 2, 1);
    Run(again);
    EXPECT_EQ(first->GetObjectFlags(crate) & StartFlags, 0x1u);
}

TEST_F(SceneBlocksTest, RemoveObjectFromSceneTakesTheTargetOut)
{
    OXBehavior* remove = Block(RemoveObjectFromSceneGuid);
    Aim(remove, crate);
    FeedObject(remove, 0, second);
    EXPECT_EQ(Run(remove).Result, 0);
    EXPECT_FALSE(crate->IsInScene(second));
    EXPECT_TRUE(crate->IsInScene(first));
    // No scene given and none played.
    PlayIn(nullptr);
    OXBehavior* lost = Block(RemoveObjectFromSceneGuid);
    Aim(lost, crate);
    const blockharness::BlockRun run = Run(lost);
    EXPECT_EQ(run.Result, 0xA008);
    EXPECT_TRUE(run.OutActive);
}

} // namespace
} // namespace narrativestest
