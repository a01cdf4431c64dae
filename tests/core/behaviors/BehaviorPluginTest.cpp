// Scripts made of the blocks of a building-block library loaded from its
// folder by the plug-in manager, played by the context frame after frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "NuSharedLibrary.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorManager.h"
#include "OXContext.h"
#include "OXDeclarationRegistry.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXObjectDeclaration.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXPluginManager.h"
#include "OXScene.h"
#include "../fixtures/TestBlocks/TestBlocksRecorder.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Starts from the running executable's own path, so the tests work from any current directory. It
// depends on /proc, which Linux provides.
fs::path LibraryFolder() { return fs::read_symlink("/proc/self/exe").parent_path() / "plugins" / "TestBlocks"; }

// Loads the block library, gets at its recorder and prepares a level with one object to carry
// scripts. Blocks write into the recorder as they run, and the tests compare its lists.
class BehaviorPluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        // Exactly one plug-in library is expected in the folder, which is why index 0 can be used
        // next.
        ASSERT_EQ(plugins->ParsePlugins(LibraryFolder().c_str()), 1);
        const OXPluginDll* library = plugins->GetPluginDllInfo(0);
        ASSERT_NE(library, nullptr);
        NuSharedLibrary module;
        // Attaching to the handle the plug-in manager already holds looks the function up in that
        // same loaded library, so the recorder found is the one its blocks write to.
        module.Attach(library->Handle);
        auto getRecorder =
            reinterpret_cast<TestBlocksGetRecorderFunction>(module.GetFunctionPtr("TestBlocksGetRecorder"));
        ASSERT_NE(getRecorder, nullptr);
        recorder = getRecorder();
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        // The callback keeps the address of console, so that member must outlive the context;
        // TearDown closes the context before the fixture's members go.
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        level = static_cast<OXLevel*>(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
        level->AddObject(owner);
    }

    // The context is closed while the engine is still up, the reverse of the order in SetUp.
    void TearDown() override
    {
        OXCloseContext(context);
        OXShutdown();
    }

    // Makes a block from its prototype and writes the setting into its first local parameter. For
    // a counter that setting is the limit at which it ends.
    OXBehavior* Block(OXGUID guid, const char* name, int priority = 0, int setting = 0)
    {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        // A non-fatal check, because the fatal ones need a function that returns nothing.
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        block->SetName(name);
        block->SetPriority(priority);
        // Has to follow InitFromGuid, which gives the block the parameters its prototype declares.
        block->SetLocalParameterValue(0, &setting);
        return block;
    }

    // A script on the owner whose input "Start" reaches each of the starters.
    OXBehavior* Script(const std::vector<OXBehavior*>& blocks, const std::vector<OXBehavior*>& starters)
    {
        // The blocks keep the order given, so a test can find them again by index with
        // GetSubBehavior. That order does not decide which runs first; the priorities do.
        OXBehavior* script = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        script->CreateInput("Start");
        for (OXBehavior* block : blocks)
            EXPECT_EQ(script->AddSubBehavior(block), OX_OK);
        for (OXBehavior* starter : starters)
            Link(script, script->GetInput(0), starter, 0);
        // The script joins its owner last, with its blocks already inside, so that they receive
        // the attach callback the callback test looks for.
        EXPECT_EQ(owner->AddScript(script), OX_OK);
        return script;
    }

    // Joins an output, or the graph's own input, to the first input of a block. The delay counts
    // frames: 0 runs the target in the same frame, 1 in the next.
    OXBehaviorLink* Link(OXBehavior* graph, OXBehaviorIO* from, OXBehavior* to, int16_t delay)
    {
        OXBehaviorLink* link = OXBehaviorLink::Cast(context->CreateObject(OXCID_BEHAVIORLINK));
        link->SetInBehaviorIO(from);
        link->SetOutBehaviorIO(to->GetInput(0));
        link->SetInitialActivationDelay(delay);
        link->SetActivationDelay(delay);
        graph->AddSubBehaviorLink(link);
        return link;
    }

    void Play()
    {
        // Each call starts from a reset. Tests that want to go on after a pause call Play on the
        // context directly.
        context->Reset();
        ASSERT_EQ(context->Play(), OX_OK);
    }

    // The runs of each frame, after a "frame <n>" line.
    Lines Frames(int count)
    {
        // Each call returns just its own runs, and the frame numbers start at 1 again even when
        // the context has played before.
        recorder->Runs.clear();
        for (int frame = 1; frame <= count; ++frame) {
            // The marker goes in before the frame is processed, so the frame's runs follow it.
            recorder->Runs.push_back("frame " + std::to_string(frame));
            context->Process();
        }
        return recorder->Runs;
    }

    int Value(OXParameter* parameter)
    {
        // Left at -1 if GetValue writes nothing, so a failed read does not pass for a 0.
        int value = -1;
        parameter->GetValue(&value, 0);
        return value;
    }

    TestBlocksRecorder* recorder = nullptr;
    OXContext* context = nullptr;
    OXLevel* level = nullptr;
    OXBeObject* owner = nullptr;
    Lines console;
};

} // namespace

TEST_F(BehaviorPluginTest, LibraryBlocksGetTheirDeclaredPinsParametersAndCallback)
{
    // Starts with what the library registered, then goes through a block made from it: pins,
    // parameters, class, version and callback.
    const OXPluginEntry* entry = OXGetPluginManager()->FindComponent(TestBlocksPluginGuid, OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    EXPECT_EQ(entry->DeclarationGuids->Size(), 2);
    EXPECT_STREQ(OXGetObjectDeclarationFromGuid(TestCounterGuid)->GetCategory(), "Tests/Recording");

    OXBehavior* recorderBlock = Block(TestRecorderGuid, "Recorder");
    ASSERT_EQ(recorderBlock->GetInputCount(), 1);
    EXPECT_STREQ(recorderBlock->GetInput(0)->GetName(), "In");
    ASSERT_EQ(recorderBlock->GetOutputCount(), 1);
    EXPECT_STREQ(recorderBlock->GetOutput(0)->GetName(), "Out");
    ASSERT_EQ(recorderBlock->GetInputParameterCount(), 1);
    EXPECT_STREQ(recorderBlock->GetInputParameter(0)->GetName(), "Value");
    ASSERT_EQ(recorderBlock->GetOutputParameterCount(), 1);
    EXPECT_EQ(Value(recorderBlock->GetOutputParameter(0)), 0);
    EXPECT_EQ(recorderBlock->IsLocalParameterSetting(0), 1);
    EXPECT_EQ(recorderBlock->GetCompatibleClassID(), OXCID_BEOBJECT);
    EXPECT_EQ(recorderBlock->GetVersion(), 0x10000u);
    ASSERT_NE(recorderBlock->GetBlockData(), nullptr);
    EXPECT_EQ(recorderBlock->GetBlockData()->CallbackMask, TestRecorderCallbackMask);
    // The callback argument is the very recorder SetUp obtained, which shows that blocks and test
    // share one object.
    EXPECT_EQ(recorderBlock->GetBlockData()->CallbackArg, recorder);

    // The unconnected step of a counter counts by one; a limit ends it.
    OXBehavior* counter = Block(TestCounterGuid, "Counter", 0, 2);
    // The block runs by itself here, without a script or a playing context. With a limit of 2 the
    // first call counts to 1 and asks for another frame; the second reaches 2, ends and leaves the
    // block inactive.
    counter->Activate(1);
    EXPECT_EQ(counter->Execute(0.0f), OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(counter->Execute(0.0f), OXBR_OK);
    EXPECT_EQ(counter->IsActive(), 0);
    EXPECT_EQ(recorder->Runs, (Lines{"Counter:1", "Counter:2"}));
}

TEST_F(BehaviorPluginTest, PlayedScriptRunsByPriorityAndAfterEachLinkDelay)
{
    OXBehavior* high = Block(TestRecorderGuid, "High", 5);
    OXBehavior* low = Block(TestRecorderGuid, "Low", 1);
    OXBehavior* next = Block(TestRecorderGuid, "Next");
    OXBehavior* later = Block(TestRecorderGuid, "Later");
    // Low is added before High, so the expected order can only come from the priorities 5 and 1.
    OXBehavior* script = Script({low, high, next, later}, {low, high});
    // Both sources run in frame 1, so a delay of 1 puts Next in frame 2 and a delay of 3 puts
    // Later in frame 4. The two frames after that show that nothing runs again.
    Link(script, high->GetOutput(0), next, 1);
    Link(script, low->GetOutput(0), later, 3);
    // Next reads how often High ran.
    next->GetInputParameter(0)->SetDirectSource(high->GetOutputParameter(0));

    Play();
    EXPECT_EQ(Frames(6), (Lines{"frame 1", "High", "Low", "frame 2", "Next:1", "frame 3", "frame 4", "Later",
                                "frame 5", "frame 6"}));
    // With no block running and no link waiting, the script goes inactive and its owner leaves the
    // behavior manager's list.
    EXPECT_EQ(script->IsActive(), 0);
    EXPECT_EQ(context->GetBehaviorManager()->GetObjectsCount(), 0);
    EXPECT_EQ(Value(later->GetOutputParameter(0)), 1);
}

TEST_F(BehaviorPluginTest, LoopOfLibraryBlocksStopsAtTheIterationLimitEveryFrame)
{
    OXBehavior* ping = Block(TestRecorderGuid, "Ping");
    OXBehavior* pong = Block(TestRecorderGuid, "Pong");
    OXBehavior* script = Script({ping, pong}, {ping});
    // Two links without delay close the circle within one frame, so only the iteration limit can
    // end it.
    Link(script, ping->GetOutput(0), pong, 0);
    Link(script, pong->GetOutput(0), ping, 0);
    // The low limit keeps the expected list short.
    context->GetBehaviorManager()->SetBehaviorMaxIteration(4);

    Play();
    // With the limit at 4, five blocks run in each frame. The first frame breaks off after Ping,
    // and the second goes on with Pong instead of starting over.
    EXPECT_EQ(Frames(2), (Lines{"frame 1", "Ping", "Pong", "Ping", "Pong", "Ping", "frame 2", "Pong", "Ping", "Pong",
                                "Ping", "Pong"}));
    const std::string message = "ERROR : Infinite Loop Detected. Object Owner : In Behavior Script:";
    // Whole lines are compared, and one message is expected for each of the two frames.
    EXPECT_EQ(std::count(console.begin(), console.end(), message), 2);
    EXPECT_EQ(script->IsActive(), 1);
}

TEST_F(BehaviorPluginTest, CallbacksReachTheLibraryOnlyForTheMessagesOfItsMask)
{
    // The mask is that of the recorder block, so one such block is enough to show which messages
    // pass.
    OXBehavior* watcher = Block(TestRecorderGuid, "Watcher", 0, OXBR_ACTIVATENEXTFRAME);
    OXBehavior* script = Script({watcher}, {watcher});
    Play();
    context->Process();
    // Pausing gives the 5 in the list, and playing again directly on the context gives the second
    // 6 without a reset in between.
    context->Pause();
    context->Play();
    OXScene* scene = level->GetLevelScene();
    // Switching the script off gives the 17, and switching it on again the 16. The reset and the
    // removal that follow add nothing to the list.
    scene->ActivateScript(script, 0, 0);
    scene->ActivateScript(script, 1, 0);
    context->Reset();
    owner->RemoveScript(script->GetID());
    // Attach (3) when the script joined its owner, resume (6) at each play;
    // the detach (4) and the reset (9) are outside the mask.
    EXPECT_EQ(recorder->Callbacks,
              (Lines{"Watcher:3", "Watcher:6", "Watcher:5", "Watcher:6", "Watcher:17", "Watcher:16"}));
}

TEST_F(BehaviorPluginTest, DeactivatedScriptStopsAtTheNextFrameAndAResetRestartsIt)
{
    OXBehavior* once = Block(TestRecorderGuid, "Once", 1);
    OXBehavior* counter = Block(TestCounterGuid, "Counter");
    // Both blocks start from the script's input. Once runs a single time, while the counter, with
    // a setting of 0, asks to run again each frame, so the two tell a restart from a continuation.
    OXBehavior* script = Script({once, counter}, {once, counter});
    OXScene* scene = level->GetLevelScene();
    Play();
    EXPECT_EQ(Frames(2), (Lines{"frame 1", "Once", "Counter:1", "frame 2", "Counter:2"}));

    // The second argument switches the script on or off and the third asks for a reset. Switched
    // off, it runs nothing in the next two frames.
    scene->ActivateScript(script, 0, 0);
    EXPECT_EQ(Frames(2), (Lines{"frame 1", "frame 2"}));

    // Without reset the script goes on where it stopped; a reset activates
    // its start pin again, and the counter keeps its count.
    scene->ActivateScript(script, 1, 0);
    EXPECT_EQ(Frames(1), (Lines{"frame 1", "Counter:3"}));
    scene->ActivateScript(script, 0, 0);
    EXPECT_EQ(Frames(1), (Lines{"frame 1"}));
    // The same call with a reset: Once runs again because the start input fires, yet the counter
    // goes on from 3 to 4.
    scene->ActivateScript(script, 1, 1);
    EXPECT_EQ(Frames(2), (Lines{"frame 1", "Once", "Counter:4", "frame 2", "Counter:5"}));
}

TEST_F(BehaviorPluginTest, SteppingRunsTheLibraryBlocksOneStepAtATime)
{
    OXBehavior* first = Block(TestRecorderGuid, "First", 2);
    OXBehavior* second = Block(TestRecorderGuid, "Second", 1);
    Script({first, second}, {first, second});
    Play();

    // From here the frame advances by ProcessDebugStep and not by Process, and the session has to
    // be closed with ProcessDebugEnd.
    ASSERT_EQ(context->ProcessDebugStart(0.0f), OX_OK);
    std::vector<size_t> runsAfterEachStep;
    // The bound of 50 keeps the test from hanging if stepping did not end. The step that reports
    // the end adds no entry.
    for (int step = 0; step < 50 && context->ProcessDebugStep(); ++step)
        runsAfterEachStep.push_back(recorder->Runs.size());
    EXPECT_EQ(context->ProcessDebugEnd(), OX_OK);
    EXPECT_EQ(recorder->Runs, (Lines{"First", "Second"}));
    // The object, the script, the script's start and entering the first
    // block come before it runs; popping it and entering the second block
    // before that one runs; the script's end steps run no block.
    ASSERT_GE(runsAfterEachStep.size(), 9u);
    // Each number is the total of runs after that step: First runs in the fifth step and Second in
    // the eighth. The size check above keeps this range within the vector.
    EXPECT_EQ(std::vector<size_t>(runsAfterEachStep.begin(), runsAfterEachStep.begin() + 8),
              (std::vector<size_t>{0, 0, 0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(runsAfterEachStep.back(), 2u);
    // The session was closed above, so a second end is refused; a paused context likewise refuses
    // to start one.
    EXPECT_EQ(context->ProcessDebugEnd(), OXERR_NOTPLAYING);
    context->Pause();
    EXPECT_EQ(context->ProcessDebugStart(0.0f), OXERR_NOTPLAYING);
}

TEST_F(BehaviorPluginTest, SavedCompositionRebindsTheLibraryBlocksWithPinsLinksAndParameters)
{
    OXBehavior* counter = Block(TestCounterGuid, "Counter", 3, 0);
    const int limit = 3;
    // Replaces the 0 that Block wrote with a limit of 3, a value the test can recognise after
    // loading.
    counter->SetLocalParameterValue(0, &limit);
    OXBehavior* shown = Block(TestRecorderGuid, "Shown");
    OXBehavior* script = Script({counter, shown}, {counter});
    Link(script, counter->GetOutput(0), shown, 2);
    shown->GetInputParameter(0)->SetDirectSource(counter->GetOutputParameter(0));

    // The process id in the name keeps test programs running at the same time from overwriting
    // each other's file.
    const fs::path path = fs::temp_directory_path() / ("behaviorplugin-" + std::to_string(::getpid()) + ".olc");
    {
        // The block ends the life of the array and the saving file before the context is cleared.
        OXObjectArray objects;
        objects.InsertRear(owner);
        objects.InsertRear(script);
        OXFile file(context);
        ASSERT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
        file.SaveObjects(&objects, 0xFFFFFFFF);
        ASSERT_EQ(file.EndSave(), OX_OK);
    }
    // The test is done with its originals here; what follows uses pointers looked up after the
    // load.
    context->ClearAll();
    // Drops the callbacks from building the first script, so the list holds just those of the
    // clear's aftermath and the load.
    recorder->Callbacks.clear();
    OXFile reader(context);
    const OXERROR loaded = reader.Load(path.c_str(), nullptr, 0);
    // Removed before the result is checked, since a failed check leaves the test at once and would
    // leave the file behind.
    fs::remove(path);
    ASSERT_EQ(loaded, OX_OK);

    auto* loadedOwner = static_cast<OXBeObject*>(context->GetObjectByNameAndClass("Owner", OXCID_BEOBJECT));
    ASSERT_NE(loadedOwner, nullptr);
    ASSERT_EQ(loadedOwner->GetScriptCount(), 1);
    OXBehavior* loadedScript = loadedOwner->GetScript(0);
    ASSERT_EQ(loadedScript->GetSubBehaviorCount(), 2);
    OXBehavior* loadedCounter = loadedScript->GetSubBehavior(0);
    OXBehavior* loadedShown = loadedScript->GetSubBehavior(1);
    EXPECT_EQ(loadedCounter->GetPrototypeGuid(), TestCounterGuid);
    EXPECT_EQ(loadedCounter->GetPriority(), 3);
    EXPECT_EQ(Value(loadedCounter->GetLocalParameter(0)), 3);
    // The source must be the loaded counter's own parameter, so the reference was rebuilt among
    // the loaded objects.
    EXPECT_EQ(loadedShown->GetInputParameter(0)->GetDirectSource(), loadedCounter->GetOutputParameter(0));
    EXPECT_STREQ(loadedShown->GetInput(0)->GetName(), "In");
    // One link leads from the script's input to the counter, the other from the counter to the
    // recorder.
    ASSERT_EQ(loadedScript->GetSubBehaviorLinkCount(), 2);
    // Loaded blocks take their prototype's name; the library's load
    // callback (11) reached the recorder.
    EXPECT_STREQ(loadedShown->GetName(), "Recorder");
    EXPECT_EQ(recorder->Callbacks, (Lines{"Recorder:11"}));

    // The loaded script runs the library's functions. The counter's second
    // output finds the delayed link still counting and is lost; its third
    // starts the link again.
    loadedScript->Activate(1, 1);
    recorder->Runs.clear();
    // The output of run 1 arrives two runs later, in run 3, where the recorder already reads a
    // count of 3. The counter ends there at its limit, and its output restarts the link, which
    // arrives in run 5. Run 6 is left empty to show that nothing follows.
    for (int run = 0; run < 6; ++run)
        loadedScript->Execute(0.0f);
    EXPECT_EQ(recorder->Runs, (Lines{"Counter:1", "Counter:2", "Counter:3", "Recorder:3", "Recorder:3"}));
}

TEST_F(BehaviorPluginTest, CopiedScriptRunsWithItsOwnParameters)
{
    OXBehavior* counter = Block(TestCounterGuid, "Counter");
    OXBehavior* shown = Block(TestRecorderGuid, "Shown");
    OXBehavior* script = Script({counter, shown}, {counter});
    Link(script, counter->GetOutput(0), shown, 0);
    shown->GetInputParameter(0)->SetDirectSource(counter->GetOutputParameter(0));
    const int step = 10;
    // The counter adds to the value in its output parameter, so with 10 in place its next count is
    // 11.
    counter->GetOutputParameter(0)->SetValue(&step);

    OXBehavior* copy = OXBehavior::Cast(context->CopyObject(script));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetSubBehaviorCount(), 2);
    OXBehavior* copiedCounter = copy->GetSubBehavior(0);
    OXBehavior* copiedShown = copy->GetSubBehavior(1);
    // Were both the same object, the comparisons that follow would prove nothing.
    ASSERT_NE(copiedCounter, counter);
    // The copied recorder block reads from the copied counter and not from the original.
    EXPECT_EQ(copiedShown->GetInputParameter(0)->GetDirectSource(), copiedCounter->GetOutputParameter(0));

    copy->Activate(1, 1);
    // The link has no delay, so a single call runs both blocks.
    copy->Execute(0.0f);
    EXPECT_EQ(recorder->Runs, (Lines{"Counter:11", "Shown:11"}));
    // The original still holds 10 after the copy counted to 11, so the two do not share the
    // parameter.
    EXPECT_EQ(Value(counter->GetOutputParameter(0)), 10);
}
