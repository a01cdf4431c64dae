/*
 * Checks how a context calls its managers: in which order, which of several with the same GUID is
 * active, and what happens when managers are created, ended or deleted in the middle of an event.
 * Probe managers register themselves on construction and write what they receive to one shared
 * log, which the tests compare with the expected sequence. A probe can also run an action from
 * inside an event, and that is how the tests alter the manager lists while the context is walking
 * them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "OXBaseManager.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "NuTimeProfiler.h"
#include "OXRenderManager.h"

namespace {

// The log lives outside the managers because their destructors write to it as well. It persists
// from test to test, so SetUp clears it.
std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

// A manager with a chosen mask and one priority for every event, which logs
// the events it gets and can run a test's action from inside OnOXPlay.
class ProbeManager : public OXBaseManager
{
public:
    ProbeManager(OXContext* context, OXGUID guid, const char* name, uint32_t mask, int priority)
        : OXBaseManager(context, guid, name), m_Mask(mask), m_Priority(priority)
    {
        // A constructor cannot return the result, so it is kept for the test to read. Registering
        // in the body means that the mask and priority are already set and that virtual calls
        // reach this class.
        m_Registered = context->RegisterNewManager(this);
    }
    ~ProbeManager() override { CallLog().push_back(std::string("delete ") + GetName()); }

    OXERROR OnOXInit() override { return Record("init"); }
    OXERROR OnOXEnd() override { return Record("end"); }
    OXERROR OnOXPause() override { return Record("pause"); }
    OXERROR OnOXPlay() override
    {
        Record("play");
        // This is read before the action runs, since the manager may be gone afterwards.
        m_SawItselfCurrent = m_Context->GetCurrentManager() == this;
        if (m_DuringPlay) {
            // The action may delete this manager: nothing of it is read afterwards.
            std::function<void()> action = m_DuringPlay;
            action();
        }
        return OX_OK;
    }
    OXERROR PreProcess() override
    {
        if (m_DuringPreProcess) {
            // The copy keeps the closure alive: if the action deletes this manager, the member
            // that holds the original is destroyed while the code is still running.
            std::function<void()> action = m_DuringPreProcess;
            action();
        }
        return OX_OK;
    }
    int GetFunctionPriority(OXMANAGER_FUNCTIONS) override { return m_Priority; }
    uint32_t GetValidFunctionsMask() override { return m_Mask; }

    OXERROR Record(const char* event)
    {
        CallLog().push_back(std::string(event) + " " + GetName());
        return OX_OK;
    }

    uint32_t m_Mask;
    int m_Priority;
    OXERROR m_Registered = OX_OK;
    bool m_SawItselfCurrent = false;
    std::function<void()> m_DuringPlay;
    std::function<void()> m_DuringPreProcess;
};

class TestRenderManager : public OXRenderManager
{
public:
    TestRenderManager(OXContext* context, const char* name) : OXRenderManager(context, name)
    {
        context->RegisterNewManager(this);
    }
    int GetRenderContextCount() override { return 0; }
    OXRenderContext* GetRenderContext(int) override { return nullptr; }
    OXERROR DestroyRenderContext(OXRenderContext*) override { return OX_OK; }
};

constexpr uint32_t PlayMask = OXMANAGER_FUNC_OnOXPlay;

class OXBaseManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        CallLog().clear();
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // Returns a copy of the log, so a result stays intact when a later call clears it. Clearing
    // first also drops the init entries of managers registered earlier.
    std::vector<std::string> PlayCalls()
    {
        CallLog().clear();
        m_Context->ExecuteManagersOnOXPlay();
        return CallLog();
    }

    OXContext* m_Context = nullptr;
};

} // namespace

TEST_F(OXBaseManagerTest, EventsReachManagersByDescendingPriorityThenTableOrder)
{
    struct Wanted
    {
        uint32_t Word;
        const char* Name;
        int Priority;
    };
    // First words spread over several buckets, so table order differs from
    // registration order.
    const Wanted wanted[] = {
        { 0x1237, "a", 10 }, { 0x1233, "b", 20 }, { 0x1245, "c", 10 }, { 0x1234, "d", -5 }, { 0x1258, "e", 20 },
    };
    for (const Wanted& manager : wanted)
        new ProbeManager(m_Context, OXGUID(manager.Word, 7), manager.Name, PlayMask, manager.Priority);
    // Its priority of 99 would put this manager first if the mask did not keep it out.
    auto* silent = new ProbeManager(m_Context, OXGUID(0x1263, 7), "silent", 0, 99);

    // The key sorts by falling priority first and by table position second. Priority 20 at
    // position 3 gives -19997, priority 10 at position 1 gives -9999 and priority -5 at position 2
    // gives 5002. This holds while the table has fewer than 1000 entries.
    std::vector<std::pair<int, std::string>> expected;
    int tablePosition = 0;
    // The expected order is taken from the table itself, so the test does not depend on the hash
    // function. Other managers in the table, some possibly without a name, are skipped.
    for (OXManagerHashTableIt it = m_Context->GetManagers(); it != OXManagerHashTableIt(); ++it, ++tablePosition)
        for (const Wanted& manager : wanted)
            if ((*it)->GetName() && std::string((*it)->GetName()) == manager.Name)
                expected.push_back({ -manager.Priority * 1000 + tablePosition, std::string("play ") + manager.Name });
    ASSERT_EQ(expected.size(), 5u);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> expectedCalls;
    for (const auto& entry : expected)
        expectedCalls.push_back(entry.second);

    EXPECT_EQ(PlayCalls(), expectedCalls);
    // A mask of 0 keeps a manager out of every list but not out of the table.
    EXPECT_EQ(m_Context->GetManagerByGuid(OXGUID(0x1263, 7)), silent);
    EXPECT_EQ(m_Context->GetCurrentManager(), nullptr);
}

TEST_F(OXBaseManagerTest, ActivatingADuplicateSwapsItWithTheActiveOne)
{
    auto* first = new ProbeManager(m_Context, OXGUID(0x4444, 1), "first", PlayMask, 0);
    auto* second = new ProbeManager(m_Context, OXGUID(0x4444, 1), "second", PlayMask, 0);
    EXPECT_EQ(second->m_Registered, OXERR_ALREADYPRESENT);
    // The answer is 1 for the waiting manager and 0 for the active one, as the checks after the
    // swap show, so it does not simply tell whether a twin exists.
    EXPECT_EQ(m_Context->HasManagerDuplicates(second), 1);
    EXPECT_EQ(PlayCalls(), std::vector<std::string>{ "play first" });

    CallLog().clear();
    // The active manager gets its end event before its replacement gets init, so the two are never
    // both running under one GUID.
    m_Context->ActivateManager(second, 1);
    EXPECT_EQ(CallLog(), (std::vector<std::string>{ "end first", "init second" }));
    EXPECT_EQ(m_Context->IsManagerActive(second), 1);
    EXPECT_EQ(m_Context->HasManagerDuplicates(first), 1);
    EXPECT_EQ(m_Context->HasManagerDuplicates(second), 0);
    EXPECT_EQ(PlayCalls(), std::vector<std::string>{ "play second" });

    CallLog().clear();
    m_Context->ActivateManager(first, 0); // not the active one: nothing
    m_Context->ActivateManager(second, 1); // already active: nothing
    EXPECT_TRUE(CallLog().empty());

    // Ending the active manager does not bring back the first one: both are now inactive, and the
    // GUID finds nothing. A lookup by name still reaches inactive managers.
    m_Context->ActivateManager(second, 0);
    EXPECT_EQ(m_Context->GetManagerByGuid(OXGUID(0x4444, 1)), nullptr);
    EXPECT_EQ(m_Context->GetInactiveManagerCount(), 2);
    EXPECT_EQ(m_Context->GetManagerByName("second"), second);
    EXPECT_TRUE(PlayCalls().empty());
}

TEST_F(OXBaseManagerTest, ManagersChangedFromInsideAnEventDoNotBreakTheWalk)
{
    auto* changer = new ProbeManager(m_Context, OXGUID(0x7001, 0), "changer", PlayMask, 50);
    auto* doomed = new ProbeManager(m_Context, OXGUID(0x7002, 0), "doomed", PlayMask, 40);
    auto* ended = new ProbeManager(m_Context, OXGUID(0x7003, 0), "ended", PlayMask, 30);
    new ProbeManager(m_Context, OXGUID(0x7004, 0), "last", PlayMask, 20);
    ProbeManager* late = nullptr;
    // The action runs at priority 50 and changes what comes after it: 40 is deleted, 30 is ended
    // and a new manager appears at 45. It then clears itself, because a second run would delete
    // the same manager again; the caller's local copy makes that possible while it is executing.
    changer->m_DuringPlay = [&]() {
        delete doomed;
        m_Context->ActivateManager(ended, 0);
        late = new ProbeManager(m_Context, OXGUID(0x7005, 0), "late", PlayMask, 45);
        changer->m_DuringPlay = nullptr;
    };

    // The new manager gets init at once but no play in this round, although 45 still lay ahead of
    // the walk. It joins from the next round, between 50 and 20.
    const std::vector<std::string> first = PlayCalls();
    const std::vector<std::string> expectedFirst = { "play changer", "delete doomed", "end ended", "init late",
                                                     "play last" };
    EXPECT_EQ(first, expectedFirst);
    EXPECT_EQ(m_Context->GetCurrentManager(), nullptr);
    EXPECT_EQ(PlayCalls(), (std::vector<std::string>{ "play changer", "play late", "play last" }));
    ASSERT_NE(late, nullptr);
}

TEST_F(OXBaseManagerTest, AManagerDeletingItselfInAProfiledEventIsNotTouchedAgain)
{
    auto* leaving = new ProbeManager(m_Context, OXGUID(0x7101, 0), "leaving", OXMANAGER_FUNC_PreProcess, 10);
    auto* staying = new ProbeManager(m_Context, OXGUID(0x7102, 0), "staying", OXMANAGER_FUNC_PreProcess, 5);
    int stayingCalls = 0;
    // A profiled event books its time on the manager after the call returns, which must not happen
    // once the manager has deleted itself. The walk must also go on to the next manager.
    leaving->m_DuringPreProcess = [leaving]() { delete leaving; };
    staying->m_DuringPreProcess = [&stayingCalls]() { ++stayingCalls; };
    m_Context->ExecuteManagersPreProcess();
    EXPECT_EQ(stayingCalls, 1);
    EXPECT_EQ(m_Context->GetManagerByGuid(OXGUID(0x7101, 0)), nullptr);
    m_Context->ExecuteManagersPreProcess();
    EXPECT_EQ(stayingCalls, 2);
}

TEST_F(OXBaseManagerTest, CurrentManagerIsTheOneCalledAndIsRestoredAfterANestedEvent)
{
    auto* outer = new ProbeManager(m_Context, OXGUID(0x7201, 0), "outer", PlayMask, 10);
    auto* inner = new ProbeManager(m_Context, OXGUID(0x7202, 0), "inner", OXMANAGER_FUNC_OnOXPause, 10);
    OXBaseManager* currentAfterNested = nullptr;
    // The pause event makes another manager current in the middle of play. When it returns, the
    // context has to name the outer manager again, not null, and only the end of the outer event
    // sets it back to null.
    outer->m_DuringPlay = [&]() {
        m_Context->ExecuteManagersOnOXPause();
        currentAfterNested = m_Context->GetCurrentManager();
    };
    PlayCalls();
    EXPECT_TRUE(outer->m_SawItselfCurrent);
    EXPECT_EQ(currentAfterNested, outer);
    EXPECT_EQ(m_Context->GetCurrentManager(), nullptr);
    (void)inner;
}

TEST_F(OXBaseManagerTest, CachedRenderManagerFollowsTheTable)
{
    EXPECT_EQ(m_Context->GetRenderManager(), nullptr);
    auto* render = new TestRenderManager(m_Context, "render");
    EXPECT_EQ(m_Context->GetRenderManager(), render);

    // The context caches this pointer, so it has to be cleared on deactivation and set again on
    // activation, or callers would get a manager that is no longer active.
    m_Context->ActivateManager(render, 0);
    EXPECT_EQ(m_Context->GetRenderManager(), nullptr);
    m_Context->ActivateManager(render, 1);
    EXPECT_EQ(m_Context->GetRenderManager(), render);

    auto* replacement = new TestRenderManager(m_Context, "replacement");
    m_Context->ActivateManager(replacement, 1);
    EXPECT_EQ(m_Context->GetRenderManager(), replacement);

    // Deleting the active manager empties the cache and does not promote the waiting one, which
    // needs its own activation.
    delete replacement;
    EXPECT_EQ(m_Context->GetRenderManager(), nullptr);
    m_Context->ActivateManager(render, 1);
    EXPECT_EQ(m_Context->GetRenderManager(), render);
}

TEST_F(OXBaseManagerTest, ProfiledEventsAddTheirTimeToAFrameStartedAtZero)
{
    auto* busy = new ProbeManager(m_Context, OXGUID(0x7301, 0), "busy", OXMANAGER_FUNC_PreProcess, 10);
    // Busy waiting until the timer reads 2 gives the measured time a lower bound that the test can
    // rely on.
    busy->m_DuringPreProcess = []() {
        NuTimeProfiler spin;
        while (spin.Current() < 2.0f) {
        }
    };
    // The 1000 stands for a total left from earlier. Adding to it would give at least 1002, so a
    // result from 2 up to below 1000 shows both that the time was reset and that the new time was
    // added.
    busy->SetProcessingTime(1000.0f);
    m_Context->ExecuteManagersPreProcess();
    const float firstFrame = busy->GetProcessingTime();
    EXPECT_GE(firstFrame, 2.0f);
    EXPECT_LT(firstFrame, 1000.0f);
}
