/*
 * Checks how OXContext moves between playing, paused and reset, and what it tells managers and
 * behaviours on the way. A manager and a behaviour callback both append a line to one static event
 * log, so a test can compare the calls and their order across both. Tests clear the log right
 * before the step they look at. The fixture gives each test a fresh engine, context and manager
 * but no current level, which a test must make itself when it needs one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OXBaseManager.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "OXStateObject.h"

namespace {

// Static, so it outlives each context and would carry lines from one test into the next if SetUp
// did not clear it.
std::vector<std::string>& EventLog()
{
    static std::vector<std::string> log;
    return log;
}

// One bit for each hook that CycleManager overrides. Keep the two in step when adding a hook.
constexpr uint32_t CycleMask = OXMANAGER_FUNC_OnOXPlay | OXMANAGER_FUNC_OnOXPause | OXMANAGER_FUNC_OnOXReset |
                               OXMANAGER_FUNC_OnOXPostReset | OXMANAGER_FUNC_PreProcess |
                               OXMANAGER_FUNC_PostProcess;

class CycleManager : public OXBaseManager
{
public:
    // The constructor registers the object with the context, so a plain new is enough to put a
    // manager in place.
    CycleManager(OXContext* context, OXGUID guid, const char* name) : OXBaseManager(context, guid, name)
    {
        context->RegisterNewManager(this);
    }
    OXERROR OnOXPlay() override { return Log("play"); }
    OXERROR OnOXPause() override { return Log("pause"); }
    OXERROR OnOXReset() override { return Log("reset"); }
    OXERROR OnOXPostReset() override { return Log("postreset"); }
    OXERROR PreProcess() override { return Log("pre"); }
    OXERROR PostProcess() override { return Log("post"); }
    uint32_t GetValidFunctionsMask() override { return CycleMask; }

    // Each hook ends here and answers OX_OK, so the manager itself never reports a failure.
    OXERROR Log(const char* event)
    {
        EventLog().push_back(event);
        return OX_OK;
    }
};

class OXContextPlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Manager = new CycleManager(m_Context, OXGUID(0xC1C1E, 3), "cycle");
        // Cleared last, so that nothing logged during setup reaches the test.
        EventLog().clear();
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // Creating a level does not suffice for these tests; it must also be set as the current one.
    // The fixture leaves this out so that tests can start without a level.
    OXLevel* MakeCurrentLevel()
    {
        auto* level = static_cast<OXLevel*>(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        m_Context->SetCurrentLevel(level);
        return level;
    }

    OXContext* m_Context = nullptr;
    CycleManager* m_Manager = nullptr;
};

using Events = std::vector<std::string>;

int IdleBlock(const OXBehaviorContext&) { return 0; }

// "<behaviour>:<message>[:owner alive]" for every callback.
int LoggingCallback(const OXBehaviorContext& record)
{
    std::string line = std::string(record.Behavior->GetName()) + ":" + std::to_string(record.CallbackMessage);
    // The suffix is added only if the context still finds this very object under the owner's id.
    // That lets a test see whether a callback came before the owner was destroyed. A behaviour
    // without an owner gets no suffix.
    OXBeObject* owner = record.Behavior->GetOwner();
    if (owner && record.Context->GetObjectA(owner->GetID()) == owner)
        line += ":owner alive";
    EventLog().push_back(line);
    return 0;
}

OXBehavior* MakeListeningBehavior(OXContext* context, const char* name)
{
    OXBehavior* behavior = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
    behavior->SetFunction(IdleBlock);
    behavior->SetCallbackFunction(LoggingCallback);
    // All bits are set so that no callback message is filtered out by the mask.
    behavior->GetBlockData()->CallbackMask = 0xFFFFFFFF;
    return behavior;
}

} // namespace

TEST_F(OXContextPlayTest, PlayPauseAndResetFollowTheStateTable)
{
    OXLevel* level = MakeCurrentLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(m_Context->GetCurrentLevel(), level);

    enum Action { Play, Pause, Reset };
    // One row of the table: the call to make, the exact events it must log, and the two flags
    // expected after it.
    struct Step
    {
        Action What;
        Events Expected;
        int Playing;
        int Reseted;
    };
    // The rows build on each other, since one context goes through all of them. Repeating Play or
    // Pause logs nothing, but repeating Reset does the full reset again.
    const Step steps[] = {
        // Straight after a load nobody reset the level: Play resets first.
        { Play, { "reset", "postreset", "play" }, 1, 0 },
        { Play, {}, 1, 0 },
        { Pause, { "pause" }, 0, 0 },
        { Pause, {}, 0, 0 },
        // Paused, not reseted: play goes on without a reset.
        { Play, { "play" }, 1, 0 },
        { Reset, { "reset", "postreset" }, 0, 1 },
        // After an explicit reset the level is not reset again.
        { Play, { "play" }, 1, 0 },
        { Reset, { "reset", "postreset" }, 0, 1 },
        { Reset, { "reset", "postreset" }, 0, 1 },
    };
    // Names the failing row, as the same action occurs several times.
    int stepIndex = 0;
    for (const Step& step : steps) {
        // Without this the log would add up and each comparison would see the events of earlier
        // rows too.
        EventLog().clear();
        const OXERROR result = step.What == Play    ? m_Context->Play()
                               : step.What == Pause ? m_Context->Pause()
                                                    : m_Context->Reset();
        EXPECT_EQ(result, OX_OK) << "step " << stepIndex;
        EXPECT_EQ(EventLog(), step.Expected) << "step " << stepIndex;
        EXPECT_EQ(m_Context->IsPlaying(), step.Playing) << "step " << stepIndex;
        EXPECT_EQ(m_Context->IsReseted(), step.Reseted) << "step " << stepIndex;
        ++stepIndex;
    }
    // The level must also have reached the record that behaviours are given.
    EXPECT_EQ(m_Context->GetBehaviorContext().CurrentLevel, level);
}

TEST_F(OXContextPlayTest, WithoutCurrentLevelPlayFailsAndResetStillResets)
{
    EXPECT_EQ(m_Context->Play(), OXERR_NOCURRENTLEVEL);
    EXPECT_EQ(m_Context->IsPlaying(), 0);
    EXPECT_TRUE(EventLog().empty());

    // Reset answers with an error here but is not without effect: managers get "reset", no
    // "postreset" follows, and the context counts as reseted.
    EXPECT_EQ(m_Context->Reset(), OXERR_NOCURRENTLEVEL);
    EXPECT_EQ(EventLog(), Events{ "reset" });
    EXPECT_EQ(m_Context->IsPlaying(), 0);
    EXPECT_EQ(m_Context->IsReseted(), 1);

    // A level that was destroyed is no current level either.
    OXLevel* level = MakeCurrentLevel();
    // The context must not keep handing out a destroyed level, so Play fails just as it did before
    // there was one.
    m_Context->DestroyObject(level);
    EXPECT_EQ(m_Context->GetCurrentLevel(), nullptr);
    EXPECT_EQ(m_Context->GetCurrentScene(), nullptr);
    EXPECT_EQ(m_Context->Play(), OXERR_NOCURRENTLEVEL);
}

TEST_F(OXContextPlayTest, ProcessRunsOnlyWhilePlayingAndLaunchesTheRequestedScene)
{
    OXLevel* level = MakeCurrentLevel();
    auto* scene = static_cast<OXScene*>(m_Context->CreateObject(OXCID_SCENE, "Scene"));
    ASSERT_NE(scene, nullptr);

    // Outside playing, Process succeeds and does nothing. This is checked before the first Play
    // and again while paused.
    EXPECT_EQ(m_Context->Process(), OX_OK);
    EXPECT_TRUE(EventLog().empty());

    ASSERT_EQ(m_Context->Play(), OX_OK);
    m_Context->Pause();
    EventLog().clear();
    EXPECT_EQ(m_Context->Process(), OX_OK);
    EXPECT_TRUE(EventLog().empty());

    m_Context->Play();
    // This only asks for the scene; the test expects it to be current after the next Process.
    level->SetNextActiveScene(scene, 0, 0);
    EventLog().clear();
    // An impossible time as a marker: a value of zero or more afterwards proves that Process wrote
    // it.
    m_Context->GetCurrentFrameStats().ProcessTime = -1.0f;
    EXPECT_EQ(m_Context->Process(), OX_OK);
    EXPECT_EQ(EventLog(), (Events{ "pre", "post" }));
    EXPECT_EQ(m_Context->GetCurrentScene(), scene);
    EXPECT_GE(m_Context->GetCurrentFrameStats().ProcessTime, 0.0f);
}

TEST_F(OXContextPlayTest, DebugStepsAreRefusedOutsidePlayingAndOutsideARun)
{
    // Without playing, start and end answer with an error, while the step answers 0. None of them
    // may reach the manager.
    EXPECT_EQ(m_Context->ProcessDebugStart(16.0f), OXERR_NOTPLAYING);
    EXPECT_EQ(m_Context->ProcessDebugStep(), 0);
    EXPECT_EQ(m_Context->ProcessDebugEnd(), OXERR_NOTPLAYING);
    EXPECT_TRUE(EventLog().empty());

    MakeCurrentLevel();
    m_Context->Play();
    EventLog().clear();
    EXPECT_EQ(m_Context->ProcessDebugStart(16.0f), OX_OK);
    // Starting a run sends only "pre"; a full Process would log "post" as well.
    EXPECT_EQ(EventLog(), Events{ "pre" });
    // The start opened a step-by-step run; once it is ended none is left.
    EXPECT_EQ(m_Context->ProcessDebugEnd(), OX_OK);
    EXPECT_EQ(m_Context->ProcessDebugEnd(), OXERR_NOTPLAYING);
}

TEST_F(OXContextPlayTest, ProfileTimesGoToTheirValuesAndBadIndicesChangeNothing)
{
    // Times for one index add up: 1.5 and 1.0 give a RenderTime of 2.5. Index 6 goes to
    // AnimationManagement and 7 to IKManagement, while the 100.0 for index 4 must not show up in
    // the two values checked for zero.
    m_Context->AddProfileTime(3, 1.5f);
    m_Context->AddProfileTime(3, 1.0f);
    m_Context->AddProfileTime(6, 2.0f);
    m_Context->AddProfileTime(7, 4.0f);
    m_Context->AddProfileTime(4, 100.0f);
    // A reference to the live values, so the checks below see later changes without asking again.
    const OXStats& current = m_Context->GetCurrentFrameStats();
    EXPECT_FLOAT_EQ(current.RenderTime, 2.5f);
    EXPECT_FLOAT_EQ(current.AnimationManagement, 2.0f);
    EXPECT_FLOAT_EQ(current.IKManagement, 4.0f);
    EXPECT_FLOAT_EQ(current.ParametricOperations, 0.0f);
    EXPECT_FLOAT_EQ(current.TotalBehaviorExecution, 0.0f);

    m_Context->UserProfileStart(2);
    const float first = m_Context->UserProfileEnd(2);
    // Ending twice measures from the same start, so the second time is at least as long as the
    // first. It replaces the stored value instead of being added to it.
    const float second = m_Context->UserProfileEnd(2);
    EXPECT_GE(first, 0.0f);
    EXPECT_GE(second, first);
    EXPECT_FLOAT_EQ(current.UserProfiles[2], second);
    EXPECT_FLOAT_EQ(m_Context->GetLastUserProfileTime(2), second);

    // A real copy this time, because the reference would change along with the values and the
    // comparison would prove nothing.
    const OXStats before = current;
    // The slots run from 0 to 7, so 8 and -1 lie just outside on either side. Such calls answer 0
    // and leave all eight slots as they were.
    m_Context->UserProfileStart(8);
    m_Context->UserProfileStart(-1);
    EXPECT_EQ(m_Context->UserProfileEnd(8), 0.0f);
    EXPECT_EQ(m_Context->UserProfileEnd(-1), 0.0f);
    EXPECT_EQ(m_Context->GetLastUserProfileTime(8), 0.0f);
    for (int index = 0; index < 8; ++index)
        EXPECT_EQ(current.UserProfiles[index], before.UserProfiles[index]);

    // The time manager's frame start hands the frame over to the last-frame values.
    m_Context->ExecuteManagersPreProcess();
    OXStats last;
    // The finished frame now holds the 2.5 gathered above, while the current one starts again at
    // zero. A null target must be tolerated.
    m_Context->GetProfileStats(&last);
    m_Context->GetProfileStats(nullptr);
    EXPECT_FLOAT_EQ(last.RenderTime, 2.5f);
    EXPECT_FLOAT_EQ(last.UserProfiles[2], second);
    EXPECT_FLOAT_EQ(m_Context->GetCurrentFrameStats().RenderTime, 0.0f);
    // Despite its name this follows the current frame, so it is zero again after the handover.
    EXPECT_EQ(m_Context->GetLastUserProfileTime(2), 0.0f);

    EXPECT_EQ(m_Context->IsProfilingEnable(), 0);
    m_Context->EnableProfiling(1);
    EXPECT_EQ(m_Context->IsProfilingEnable(), 1);
}

TEST_F(OXContextPlayTest, ClearAllHandsTheGuidBackToTheDuplicateAndForgetsTheLevel)
{
    // A second manager with the guid of the fixture's manager, which makes it the duplicate for
    // now.
    auto* duplicate = new CycleManager(m_Context, OXGUID(0xC1C1E, 3), "duplicate");
    ASSERT_EQ(m_Context->HasManagerDuplicates(duplicate), 1);
    MakeCurrentLevel();
    m_Context->Play();

    EXPECT_EQ(m_Context->ClearAll(), OX_OK);
    // The roles are swapped after clearing: the guid leads to the second manager and the fixture's
    // one counts as the duplicate.
    EXPECT_EQ(m_Context->GetManagerByGuid(OXGUID(0xC1C1E, 3)), duplicate);
    EXPECT_EQ(m_Context->HasManagerDuplicates(m_Manager), 1);
    EXPECT_EQ(m_Context->GetCurrentLevel(), nullptr);
    // The flag must be lowered again once the clearing is done.
    EXPECT_EQ(m_Context->IsInClearAll(), 0);
    // Clearing does not change the play state.
    EXPECT_EQ(m_Context->IsPlaying(), 1);
}

TEST_F(OXContextPlayTest, ResetLeavesEveryState)
{
    // Needed because Reset without a current level answers with an error instead of OX_OK.
    MakeCurrentLevel();
    auto* state = static_cast<OXStateObject*>(m_Context->CreateObject(OXCID_STATEOBJECT, "State"));
    ASSERT_NE(state, nullptr);
    state->EnterState();
    ASSERT_EQ(state->IsStateActive(), 1);
    EXPECT_EQ(m_Context->Reset(), OX_OK);
    EXPECT_EQ(state->IsStateActive(), 0);
}

TEST_F(OXContextPlayTest, ResetWarnsOwnedBehaviorsAndClearAllDetachesEveryBehaviorBeforeTheOwners)
{
    OXBeObject* owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Owner"));
    OXBehavior* script = MakeListeningBehavior(m_Context, "Script");
    ASSERT_EQ(owner->AddScript(script), OX_OK);
    // This one gets no owner. It must stay silent on Reset but still be told when everything is
    // cleared.
    MakeListeningBehavior(m_Context, "Loose");

    // Without a level the reset stops before the behaviours.
    EventLog().clear();
    EXPECT_EQ(m_Context->Reset(), OXERR_NOCURRENTLEVEL);
    EXPECT_EQ(EventLog(), (Events{"reset"}));

    MakeCurrentLevel();
    EventLog().clear();
    EXPECT_EQ(m_Context->Reset(), OX_OK);
    const std::string resetLine = "Script:" + std::to_string(OXCB_RESET) + ":owner alive";
    // The callback of the owned behaviour falls between the two manager events, and there is no
    // line for "Loose".
    EXPECT_EQ(EventLog(), (Events{"reset", resetLine, "postreset"}));

    EventLog().clear();
    m_Context->ClearAll();
    const std::string detach = std::to_string(OXCB_DETACH);
    const Events& log = EventLog();
    // Searched rather than compared as a whole, since the order and any further lines are left
    // open. The "owner alive" ending shows that the behaviour was detached while its owner still
    // existed; "Loose" has no owner and so no ending.
    EXPECT_NE(std::find(log.begin(), log.end(), "Script:" + detach + ":owner alive"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "Loose:" + detach), log.end());
}
