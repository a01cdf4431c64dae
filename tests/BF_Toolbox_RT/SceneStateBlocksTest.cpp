// Initial conditions on a small hierarchy, the relinking of inputs, the
// tests and the parameter mapper.
#include "OXBuiltinParameterTypes.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

// Builds the chain owner, child, grandchild and puts all three into a level made current, so that
// the blocks have a scene to work on. The tests move or flag these entities between block runs and
// compare the positions afterwards.
class SceneStateTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would go on with a fixture that failed to start.
        if (HasFatalFailure())
            return;
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        scene = context->GetCurrentScene();
        ASSERT_NE(scene, nullptr);
        // The behaviour context is handed the scene explicitly. The save and restore test sets
        // this field to null to reach the blocks' error results.
        context->GetBehaviorContext().CurrentScene = scene;
        child = Entity("Child", NuVector(1, 0, 0));
        grandchild = Entity("Grandchild", NuVector(2, 0, 0));
        owner->AddChild(child);
        child->AddChild(grandchild);
        level->AddObject(owner);
        level->AddObject(child);
        level->AddObject(grandchild);
    }

    NuVector WorldPosition(OX3dEntity* entity)
    {
        // Filled through the pointer, with no reference entity given, so that entities at
        // different depths of the hierarchy are compared in one frame.
        NuVector position;
        entity->GetPosition(&position);
        return position;
    }

    OXLevel* level = nullptr;
    OXScene* scene = nullptr;
    OX3dEntity* child = nullptr;
    OX3dEntity* grandchild = nullptr;
};

TEST_F(SceneStateTest, SaveAndRestoreAHierarchy)
{
    OXBehavior* save = Block(SaveICGuid);
    OXBehavior* restore = Block(RestoreICGuid);
    // Input 0 switches the hierarchy on for both blocks; the restore is later run again with it
    // off.
    Feed(save, 0, 1);
    Feed(restore, 0, 1);
    // The owner out of the scene is skipped; its descendants are saved.
    scene->RemoveObject(owner);
    EXPECT_EQ(Run(save).Result, OXBR_OK);
    // Moved after the save. As the owner was out of the scene when saving, it must stay at 5,
    // while the grandchild must come back from 9, 9, 9 to 2, 0, 0. The grandchild is set last, so
    // moving its ancestor cannot alter its starting point.
    owner->SetPosition(5.0f, 0.0f, 0.0f);
    grandchild->SetPosition(9.0f, 9.0f, 9.0f);
    const blockharness::BlockRun run = Run(restore);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    ExpectNear(WorldPosition(grandchild), NuVector(2, 0, 0));
    ExpectNear(WorldPosition(owner), NuVector(5, 0, 0));

    Feed(restore, 0, 0);
    grandchild->SetPosition(9.0f, 9.0f, 9.0f);
    Run(restore);
    // Without the hierarchy only the target is restored.
    ExpectNear(WorldPosition(grandchild), NuVector(9, 9, 9));

    // Without a current scene the two blocks answer differently: saving reports a target error,
    // restoring reports no function.
    context->GetBehaviorContext().CurrentScene = nullptr;
    EXPECT_EQ(Run(save).Result, OXBR_TARGETERROR);
    EXPECT_EQ(Run(restore).Result, OXBR_NOFUNCTION);
}

TEST_F(SceneStateTest, RestoreDynamicKeepsTheDynamicHiddenState)
{
    OXBehavior* save = Block(SaveICGuid);
    Feed(save, 0, 1);
    Run(save);
    OXBehavior* restore = Block(RestoreDynamicICGuid);
    Feed(restore, 0, 1);
    // The flags are set only after the save, so finding them after the restore shows that the
    // block kept the present state of this entity. The child gets no such flags and serves as the
    // ordinary case.
    grandchild->ModifyObjectFlags(0x308, 0);
    grandchild->SetPosition(7.0f, 0.0f, 0.0f);
    child->SetPosition(3.0f, 0.0f, 0.0f);
    EXPECT_EQ(Run(restore).Result, OXBR_OK);
    // 0x308 is three bits (0x200, 0x100 and 0x8). Comparing the masked value with the whole mask
    // demands all of them; a plain truth test would pass with one.
    EXPECT_EQ(grandchild->GetObjectFlags() & 0x308u, 0x308u);
    EXPECT_EQ(grandchild->GetParent(), owner) << "a restored dynamic descendant hangs from the target";
    // The child without the flags returns from x = 3 to its saved x = 1.
    ExpectNear(WorldPosition(child), NuVector(1, 0, 0));
}

TEST_F(SceneStateTest, ReplaceInputParameterRelinksEveryMatchingInput)
{
    // The Get-Script holds the parameter to link to, in a sub-behaviour.
    OXBehavior* getScript = ScriptOf(Entity("Provider"));
    OXBehavior* provider = Block(CounterGuid, getScript);
    // The block finds the parameter to link to by its name, so the output is renamed to the text
    // fed into input 1 below.
    provider->GetOutputParameter(0)->SetName("Score");
    // The Set-Script: two sub-behaviours with three inputs fed by sources named "Target"...
    OXBehavior* setScript = ScriptOf(Entity("User"));
    OXBehavior* first = Block(CounterGuid, setScript);
    OXBehavior* second = Block(CounterGuid, setScript);
    // The chosen inputs are spread over both sub-behaviours and skip some positions, so a search
    // that stops at the first match or the first block fails.
    for (auto [block, input] : { std::pair{ first, 0 }, std::pair{ first, 2 }, std::pair{ second, 1 } })
        Source(block, input)->SetName("Target");
    // ... and two inputs that share one source.
    Source(second, 0)->SetName("Target");
    // Relinking input 0 renames its old source to "~* Replaced by: Score *~". When input 2 is then
    // looked at, the shared source is no longer called "Target", so this input keeps it.
    second->GetInputParameter(2)->SetDirectSource(second->GetInputParameter(0)->GetDirectSource());
    OXParameter* score = provider->GetOutputParameter(0);

    OXBehavior* replace = Block(ReplaceInputParameterGuid);
    // Inputs 0 and 1 name the script and parameter to read from, inputs 2 and 3 the script and the
    // source name to be replaced.
    FeedObject(replace, 0, getScript);
    FeedText(replace, 1, "Score");
    FeedObject(replace, 2, setScript);
    FeedText(replace, 3, "Target");
    EXPECT_EQ(Execute(replace, 10.0f), OXBR_OK);
    EXPECT_EQ(first->GetInputParameter(0)->GetDirectSource(), score);
    EXPECT_EQ(first->GetInputParameter(2)->GetDirectSource(), score);
    EXPECT_EQ(second->GetInputParameter(1)->GetDirectSource(), score);
    EXPECT_EQ(second->GetInputParameter(0)->GetDirectSource(), score);
    EXPECT_NE(second->GetInputParameter(2)->GetDirectSource(), score) << "its source no longer bears the name";
    EXPECT_STREQ(second->GetInputParameter(2)->GetDirectSource()->GetName(), "~* Replaced by: Score *~");
    EXPECT_TRUE(console.empty());

    // A source of another type is reported and left.
    OXBehavior* third = Block(DebugGuid, setScript);
    third->SetName("Third");
    OXParameterLocal* text = Source(third, 0);
    text->SetName("Target");
    // The earlier inputs have lost their "Target" sources, so this second run meets the name only
    // at the third block and exactly one message is expected.
    Execute(replace, 10.0f);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "BF ReplaceInputparameter: Target (Third) have got an other parametertype then Score!\n"
                          "Couldn't create link!");
    EXPECT_EQ(third->GetInputParameter(0)->GetDirectSource(), text);

    const struct
    {
        int Input;
        const char* Message;
    } failures[] = {
        { 1, "BF ReplaceInputparameter: Get-Parameter not found!" },
        { 3, "BF ReplaceInputparameter: no Set-Parametername specified!" },
    };
    for (const auto& failure : failures) {
        // Spoils one input at a time: a name no parameter bears for input 1, an empty name for
        // input 3. The loop's last line puts the good text back, so that the next case fails for
        // its own reason only.
        FeedText(replace, failure.Input, failure.Input == 1 ? "Nothing" : "");
        console.clear();
        EXPECT_EQ(Execute(replace, 10.0f), OXBR_PARAMETERERROR);
        // The whole console is compared, so the block must stop after its one message. The third
        // block still has a mismatched source, and a search that went on could report it too.
        EXPECT_EQ(console, (std::vector<std::string>{ failure.Message }));
        FeedText(replace, failure.Input, failure.Input == 1 ? "Score" : "Target");
    }
}

TEST_F(SceneStateTest, ActivityAndVisibilityTests)
{
    OXBehavior* active = Block(IsObjectActiveGuid);
    OXBehavior* visible = Block(IsObjectVisibleGuid);
    OXBehavior* scriptActive = Block(IsScriptActiveGuid);
    // No object or script has been fed yet. Both blocks must fail with a parameter error and write
    // their own message, in the order they are run.
    EXPECT_EQ(Run(active).Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(Run(scriptActive).Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(console, (std::vector<std::string>{ "no Object!", "no Script!" }));

    FeedObject(active, 0, child);
    FeedObject(visible, 0, child);
    FeedObject(scriptActive, 0, script);
    // The child is made active but hidden, so the activity and the visibility block must give
    // opposite answers for the same object.
    scene->Activate(child, 0);
    child->Show(OX_HIDE);
    script->Activate(0);
    const struct
    {
        OXBehavior* Block;
        bool Yes;
    } cases[] = { { active, true }, { visible, false }, { scriptActive, false } };
    // Output 0 means yes and output 1 means no. Both are checked, so a block that fires both or
    // neither fails.
    for (const auto& entry : cases) {
        EXPECT_EQ(Run(entry.Block).Result, OXBR_OK);
        EXPECT_EQ(entry.Block->IsOutputActive(0) != 0, entry.Yes);
        EXPECT_EQ(entry.Block->IsOutputActive(1) != 0, !entry.Yes);
    }
}

TEST_F(SceneStateTest, ParameterMapperRoutesByValue)
{
    OXBehavior* mapper = Block(ParameterMapperGuid);
    FeedDefaults(mapper);
    const struct
    {
        int Value;
        int Output;
    } cases[] = { { 0, 1 }, { 1, 0 }, { -1, 0 } };
    // Only the value 0 leads to output 1; 1 and -1, on either side of it, lead to output 0.
    for (const auto& entry : cases) {
        Feed(mapper, 0, entry.Value);
        // Both outputs are cleared first, so that one left active by the previous value cannot
        // pass for this one's answer.
        mapper->ActivateOutput(0, 0);
        mapper->ActivateOutput(1, 0);
        mapper->ActivateInput(0, 1);
        EXPECT_EQ(Execute(mapper, 10.0f), OXBR_OK);
        EXPECT_TRUE(mapper->IsOutputActive(entry.Output)) << entry.Value;
        EXPECT_FALSE(mapper->IsOutputActive(1 - entry.Output)) << entry.Value;
        // The block must use up its own input activation.
        EXPECT_FALSE(mapper->IsInputActive(0));
    }
    // The parameters follow the inputs: after the edit callback a third input has brought its own
    // "pIn 2".
    mapper->AddInput("In 2");
    mapper->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(mapper), (std::vector<std::string>{ "pIn 0", "pIn 1", "pIn 2" }));
    // Deleted from the top down, because removing input 1 first would shift input 2 into its
    // place. One parameter must remain for the one input left.
    mapper->DeleteInput(2);
    mapper->DeleteInput(1);
    mapper->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(mapper->GetInputParameterCount(), 1);
}

} // namespace
} // namespace toolboxtest
