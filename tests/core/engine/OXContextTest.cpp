/*
 * Exercises the engine context and the global calls around it: core managers, the UI callback
 * channel, memory pools, the string buffer, manager registration, frame processing and the list of
 * open contexts. The fixture tests get a fresh context between OXStartUp and OXShutdown, while the
 * two OXGlobalsTest cases drive those calls themselves. Helper callbacks and managers report into
 * static storage that outlives a test, so a test that reads it has to clear it first. Helper
 * managers register themselves in their constructors and are deleted by the closing context, so
 * tests hold borrowed pointers that dangle after the close.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OXAttributeManager.h"
#include "OXBaseManager.h"
#include "OXBehaviorManager.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "NuRandom.h"
#include "OXMemoryPool.h"
#include "OXMessageManager.h"
#include "OXParameterManager.h"
#include "OXPathManager.h"
#include "OXTimeManager.h"

namespace {

class OXContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        ASSERT_NE(m_Context, nullptr);
    }
    void TearDown() override
    {
        // A test that closes the context itself must set m_Context to null, otherwise the same
        // context would be closed a second time here.
        if (m_Context)
            OXCloseContext(m_Context);
        OXShutdown();
    }

    OXContext* m_Context = nullptr;
};

struct ConsoleCall
{
    int Reason;
    int64_t Param1;
    std::string Text;
};

std::vector<ConsoleCall>& ConsoleCalls()
{
    static std::vector<ConsoleCall> calls;
    return calls;
}

// Copying into a std::string keeps each text after the sender reuses its memory. The result is 7
// just when the user data pointer is not null, so an output method that returns 7 proves two
// things at once: the pointer given to SetInterfaceMode arrived, and the callback's result
// travelled back to the caller.
int RecordConsole(OXUICallbackStruct& parameters, void* userData)
{
    ConsoleCalls().push_back({ parameters.Reason, parameters.Param1,
                               parameters.Param2 ? reinterpret_cast<const char*>(parameters.Param2) : "" });
    return userData ? 7 : 0;
}

std::vector<std::string>& ManagerLog()
{
    static std::vector<std::string> log;
    return log;
}

class LoggingManager : public OXBaseManager
{
public:
    LoggingManager(OXContext* context, OXGUID guid, const char* name) : OXBaseManager(context, guid, name)
    {
        // A constructor cannot return the registration result, so it is kept for the test.
        // Registration hands the object to the context even when the result is
        // OXERR_ALREADYPRESENT.
        m_Result = context->RegisterNewManager(this);
    }
    // The base part is still alive while this body runs, so GetName can be called here.
    ~LoggingManager() override { ManagerLog().push_back(std::string("delete ") + GetName()); }
    OXERROR OnOXInit() override
    {
        ManagerLog().push_back(std::string("init ") + GetName());
        return OX_OK;
    }
    OXERROR OnOXEnd() override
    {
        ManagerLog().push_back(std::string("end ") + GetName());
        return OX_OK;
    }
    uint32_t GetValidFunctionsMask() override { return OXMANAGER_FUNC_OnOXInit | OXMANAGER_FUNC_OnOXEnd; }

    OXERROR m_Result = OX_OK;
};

} // namespace

TEST_F(OXContextTest, ContextHasItsSevenCoreManagers)
{
    struct Expected
    {
        OXGUID Guid;
        const char* Name;
    };
    const Expected managers[] = {
        { OBJECT_MANAGER_GUID, "Object Manager" },   { PARAMETER_MANAGER_GUID, "Parameter Manager" },
        { ATTRIBUTE_MANAGER_GUID, "Attribute Manager" }, { TIME_MANAGER_GUID, "Time Manager" },
        { MESSAGE_MANAGER_GUID, "Message Manager" }, { BEHAVIOR_MANAGER_GUID, "Behavior Manager" },
        { PATH_MANAGER_GUID, "Path Manager" },
    };
    // Seven is the count before a test registers managers of its own; another test expects 8 after
    // adding one.
    EXPECT_EQ(m_Context->GetManagerCount(), 7);
    EXPECT_EQ(m_Context->GetInactiveManagerCount(), 0);
    for (const Expected& expected : managers) {
        OXBaseManager* manager = m_Context->GetManagerByGuid(expected.Guid);
        // The assertion leaves the test on a missing manager, before the null pointer would be
        // used for GetName below.
        ASSERT_NE(manager, nullptr) << expected.Name;
        EXPECT_STREQ(manager->GetName(), expected.Name);
        EXPECT_EQ(m_Context->GetManagerByName(expected.Name), manager);
        EXPECT_EQ(m_Context->IsManagerActive(manager), 1);
    }
    EXPECT_EQ(m_Context->GetParameterManager(), m_Context->GetManagerByGuid(PARAMETER_MANAGER_GUID));
    EXPECT_EQ(m_Context->GetAttributeManager(), m_Context->GetManagerByGuid(ATTRIBUTE_MANAGER_GUID));
    EXPECT_EQ(m_Context->GetTimeManager(), m_Context->GetManagerByGuid(TIME_MANAGER_GUID));
    EXPECT_EQ(m_Context->GetMessageManager(), m_Context->GetManagerByGuid(MESSAGE_MANAGER_GUID));
    EXPECT_EQ(m_Context->GetBehaviorManager(), m_Context->GetManagerByGuid(BEHAVIOR_MANAGER_GUID));
    EXPECT_EQ(m_Context->GetPathManager(), m_Context->GetManagerByGuid(PATH_MANAGER_GUID));

    const OXBehaviorContext& behaviorContext = m_Context->GetBehaviorContext();
    EXPECT_EQ(behaviorContext.Context, m_Context);
    EXPECT_EQ(behaviorContext.ParameterManager, m_Context->GetParameterManager());
    EXPECT_EQ(behaviorContext.TimeManager, m_Context->GetTimeManager());
    EXPECT_EQ(m_Context->GetRenderManager(), nullptr);
    EXPECT_NE(m_Context->GetDebugContext(), nullptr);
    EXPECT_EQ(m_Context->IsReseted(), 1);
    EXPECT_EQ(m_Context->IsPlaying(), 0);
}

TEST_F(OXContextTest, ConsoleTextIsDroppedWithoutCallback)
{
    // The text is copied because the pointer leads to the context's own buffer. Its equality with
    // the later content shows that, with no callback set, formatted output such as "value 42" is
    // not even written there.
    const std::string before = m_Context->GetStringBuffer(0);
    EXPECT_EQ(m_Context->OutputToConsoleEx("value %d", 42), 0);
    EXPECT_EQ(m_Context->OutputToInfo("info %s", "text"), 0);
    EXPECT_EQ(m_Context->OutputToConsole("raw", 1), 0);
    EXPECT_EQ(m_Context->ChooseObject(nullptr), 0u);
    EXPECT_EQ(m_Context->SendInterfaceMessage(40, 1, 2), 0u);
    EXPECT_EQ(std::string(m_Context->GetStringBuffer(0)), before);
}

TEST_F(OXContextTest, ConsoleTextReachesTheCallbackCutAt255)
{
    ConsoleCalls().clear();
    // Its address is what matters and not its value: RecordConsole returns 7 for a non-null
    // pointer.
    int userData = 0;
    m_Context->SetInterfaceMode(1, RecordConsole, &userData);
    EXPECT_EQ(m_Context->IsInInterfaceMode(), 1);

    // Longer than the limit on purpose: 300 characters go in and exactly 255 reach the callback.
    const std::string longText(300, 'x');
    EXPECT_EQ(m_Context->OutputToConsoleEx("%s", longText.c_str()), 7);
    EXPECT_EQ(m_Context->OutputToConsoleExBeep("beep %d", 3), 7);
    EXPECT_EQ(m_Context->OutputToInfo("%.1f", 2.5), 7);
    EXPECT_EQ(m_Context->OutputToConsole("as given", 0), 7);

    ASSERT_EQ(ConsoleCalls().size(), 4u);
    EXPECT_EQ(ConsoleCalls()[0].Reason, 3);
    // Param1 carries the beep flag: 0 for the plain call, 1 for the beeping one.
    EXPECT_EQ(ConsoleCalls()[0].Param1, 0);
    EXPECT_EQ(ConsoleCalls()[0].Text, std::string(255, 'x'));
    EXPECT_EQ(ConsoleCalls()[1].Reason, 3);
    EXPECT_EQ(ConsoleCalls()[1].Param1, 1);
    EXPECT_EQ(ConsoleCalls()[1].Text, "beep 3");
    EXPECT_EQ(ConsoleCalls()[2].Reason, 4);
    EXPECT_EQ(ConsoleCalls()[2].Text, "2.5");
    EXPECT_EQ(ConsoleCalls()[3].Text, "as given");
    // OutputToConsole came last but passes its text straight through, so the shared buffer still
    // holds what OutputToInfo formatted, 2.5 printed with one decimal.
    EXPECT_EQ(std::string(m_Context->GetStringBuffer(0)), "2.5");
}

namespace {

// The parameter block comes by reference, so a callback can answer through it: a choose request
// gets 7 written to Param1, which ChooseObject hands back as the object id. The returned reason
// lets the other requests show which kind they sent.
int ChooseSeven(OXUICallbackStruct& parameters, void*)
{
    if (parameters.Reason == OXUIM_CHOOSEOBJECT)
        parameters.Param1 = 7;
    return parameters.Reason;
}

} // namespace

TEST_F(OXContextTest, InterfaceRequestsCarryTheirKind)
{
    m_Context->SetInterfaceMode(1, ChooseSeven, nullptr);
    EXPECT_EQ(m_Context->ChooseObject(nullptr), 7u);
    EXPECT_EQ(m_Context->ShowSetup(0), OXUIM_SHOWSETUP);
    XObjectArray objects;
    EXPECT_EQ(m_Context->Select(objects, 0), OXUIM_SELECT);
    EXPECT_EQ(m_Context->UICopyObjects(objects), OXUIM_COPYOBJECTS);
    EXPECT_EQ(m_Context->UIPasteObjects(objects), OXUIM_PASTEOBJECTS);
    EXPECT_EQ(m_Context->RefreshBuildingBlocks(XArray<OXGUID>()), OXUIM_REFRESHBUILDINGBLOCKS);
    // The caller's own message number, 40, serves as the reason and so comes back from the
    // callback. Without a callback the same call gives 0.
    EXPECT_EQ(m_Context->SendInterfaceMessage(40, 1, 2), 40u);
}

TEST_F(OXContextTest, MemoryPoolsAreLentOutAndReused)
{
    void* firstBlock = nullptr;
    {
        OXMemoryPool first(m_Context, 100);
        OXMemoryPool second(m_Context, 10);
        ASSERT_NE(first.Mem(), nullptr);
        ASSERT_NE(second.Mem(), nullptr);
        EXPECT_NE(first.Mem(), second.Mem());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first.Mem()) % 16, 0u);
        // Kept past the end of the scope, where both pools give their records back. It is compared
        // afterwards and never dereferenced.
        firstBlock = first.Mem();
    }
    int index = -1;
    // The lowest free record is taken. Its block was made for 100 units, so a request for 50 fits
    // and the same address returns.
    void* again = m_Context->AllocateMemoryPool(50, index);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(again, firstBlock);
    int otherIndex = -1;
    m_Context->AllocateMemoryPool(1, otherIndex);
    EXPECT_EQ(otherIndex, 1);
    m_Context->ReleaseMemoryPool(0);
    // Indices below zero and past the end of the list must be ignored, as the calls after them
    // rely on an intact list.
    m_Context->ReleaseMemoryPool(-5);
    m_Context->ReleaseMemoryPool(1000);
    void* grown = m_Context->AllocateMemoryPool(1000, index);
    EXPECT_EQ(index, 0);
    ASSERT_NE(grown, nullptr);
    // Sizes count 4-byte units: 1000 units are 4000 bytes, and writing the last one checks that
    // the reused record really grew from its 100 units.
    static_cast<char*>(grown)[4000 - 1] = 1;
    m_Context->ReleaseMemoryPool(0);
    m_Context->ReleaseMemoryPool(1);

    // More handles than records at construction grow the list.
    std::vector<int> indices(40);
    // Nothing is released inside the loop, so the handles pile up. With records 0 and 1 free
    // again, the indices run from 0 and the fortieth is 39.
    for (int& taken : indices)
        EXPECT_NE(m_Context->AllocateMemoryPool(4, taken), nullptr);
    EXPECT_EQ(indices.back(), 39);
    int negative = -1;
    // A negative size yields no memory, yet the index is still written: 40, the next after the
    // forty held.
    EXPECT_EQ(m_Context->AllocateMemoryPool(-1, negative), nullptr);
    EXPECT_EQ(negative, 40);
}

TEST_F(OXContextTest, StringBufferGrowsToTheSizeAsked)
{
    char* buffer = m_Context->GetStringBuffer(600);
    ASSERT_NE(buffer, nullptr);
    // The last byte of the 600 asked for must be writable.
    buffer[599] = 0;
    // A negative size still gives a usable pointer and not null.
    EXPECT_NE(m_Context->GetStringBuffer(-3), nullptr);
}

TEST_F(OXContextTest, ManagersGetInitWhenTheContextIsInitialisedAndEndBeforeDeletion)
{
    ManagerLog().clear();
    auto* late = new LoggingManager(m_Context, OXGUID(0x1234, 1), "late");
    EXPECT_EQ(late->m_Result, OX_OK);
    auto* duplicate = new LoggingManager(m_Context, OXGUID(0x1234, 1), "duplicate");
    // A taken GUID does not reject the newcomer outright. The context keeps it as a duplicate:
    // lookup by GUID still gives the first manager, while lookup by name finds the second.
    EXPECT_EQ(duplicate->m_Result, OXERR_ALREADYPRESENT);
    EXPECT_EQ(m_Context->HasManagerDuplicates(duplicate), 1);
    EXPECT_EQ(m_Context->GetManagerByGuid(OXGUID(0x1234, 1)), late);
    EXPECT_EQ(m_Context->GetManagerByName("duplicate"), duplicate);
    EXPECT_EQ(m_Context->RegisterNewManager(nullptr), OXERR_INVALIDPARAMETER);

    // Closing clears first, and the clear hands the GUID back to the
    // duplicate; then the active one ends and every manager is deleted.
    OXCloseContext(m_Context);
    m_Context = nullptr;
    const std::vector<std::string> expected = { "init late",     "end late",         "init duplicate",
                                                "end duplicate", "delete duplicate", "delete late" };
    // The comparison covers the whole log, so an extra init or end would fail as well. Both ends
    // come before both deletions, which means that OnOXEnd runs while the other manager still
    // exists.
    EXPECT_EQ(ManagerLog(), expected);
}

TEST_F(OXContextTest, DeletingAManagerDropsItFromTheContext)
{
    auto* manager = new LoggingManager(m_Context, OXGUID(0x55, 5), "dropped");
    ASSERT_EQ(m_Context->GetManagerCount(), 8);
    // LoggingManager's destructor only writes to the log, so leaving the context is the work of
    // the base destructor. Without it the context would keep a dangling pointer and delete it
    // again on closing.
    delete manager;
    EXPECT_EQ(m_Context->GetManagerCount(), 7);
    EXPECT_EQ(m_Context->GetManagerByGuid(OXGUID(0x55, 5)), nullptr);
    EXPECT_EQ(m_Context->GetManagerByName("dropped"), nullptr);
}

TEST_F(OXContextTest, OpenContextsAreListedInCreationOrder)
{
    OXContext* second = nullptr;
    // The render engine numbers -1 here and 5 below are both stored as 0.
    ASSERT_EQ(OXCreateContext(&second, nullptr, -1, 0), OX_OK);
    OXContext* third = nullptr;
    ASSERT_EQ(OXCreateContext(&third, nullptr, 5, 0), OX_OK);
    EXPECT_EQ(second->GetSelectedRenderEngine(), 0);
    EXPECT_EQ(third->GetSelectedRenderEngine(), 0);
    EXPECT_EQ(GetOXContext(0), m_Context);
    EXPECT_EQ(GetOXContext(2), third);
    EXPECT_EQ(GetOXContext(3), nullptr);
    EXPECT_EQ(GetOXContext(-1), nullptr);
    EXPECT_EQ(OXCloseContext(m_Context), OX_OK);
    m_Context = nullptr;
    // An index is a position in the list and not a lasting id. After the first context closes, the
    // second moves from 1 to 0 and the third from 2 to 1.
    EXPECT_EQ(GetOXContext(0), second);
    EXPECT_EQ(GetOXContext(1), third);
    EXPECT_EQ(OXCloseContext(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(OXCreateContext(nullptr, nullptr, 0, 0), OXERR_INVALIDPARAMETER);
    // TearDown knows only m_Context, so contexts made by the test itself are closed here.
    OXCloseContext(third);
    OXCloseContext(second);
}

TEST(OXGlobalsTest, ShutdownClosesContextsStillOpen)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    ManagerLog().clear();
    // The pointer is dropped on purpose: the context now owns the manager, and OXShutdown must
    // reach it by closing the context left open.
    new LoggingManager(context, OXGUID(0x77, 7), "open");
    EXPECT_EQ(OXShutdown(), OX_OK);
    EXPECT_EQ(GetOXContext(0), nullptr);
    ASSERT_EQ(ManagerLog().size(), 3u);
    EXPECT_EQ(ManagerLog()[1], "end open");
    EXPECT_EQ(ManagerLog()[2], "delete open");
}

TEST(OXGlobalsTest, PathsAreEmptyTextsBeforeStartUpAndVersionIsFixed)
{
    ASSERT_NE(OXGetPluginsPath(), nullptr);
    EXPECT_STREQ(OXGetPluginsPath(), "");
    EXPECT_STREQ(OXGetStartPath(), "");
    EXPECT_EQ(OXGetVersion(), 0x13022002u);
    // This error code has no text of its own and gets the general one.
    EXPECT_STREQ(OXErrorToString(OXERR_INVALIDFILE), "Unknown Error");
    ASSERT_EQ(OXStartUp(), OX_OK);
    const std::string start = OXGetStartPath();
    ASSERT_FALSE(start.empty());
    // The trailing slash is why the plugins path can be formed as start + "Plugins" with no
    // separator between them.
    EXPECT_EQ(start.back(), '/');
    EXPECT_EQ(std::string(OXGetPluginsPath()), start + "Plugins");
    OXShutdown();
    EXPECT_STREQ(OXGetStartPath(), "");
}

namespace {

// Notes what the context looks like from inside PreProcess, since the current manager and the
// state of the frame statistics at that moment cannot be seen after the call returns.
class FrameWatcher : public OXBaseManager
{
public:
    FrameWatcher(OXContext* context, OXGUID guid, int priority)
        : OXBaseManager(context, guid, "watcher"), m_Priority(priority)
    {
        context->RegisterNewManager(this);
    }
    OXERROR PreProcess() override
    {
        m_SawCurrentManager = m_Context->GetCurrentManager() == this;
        m_LastProcessTimeSeen = m_Context->GetLastFrameStats().ProcessTime;
        // Counting before storing makes the first call 1, so an m_Order of 0 means the hook never
        // ran. The counter is shared by the instances and must be reset before a test uses it.
        m_Order = ++s_Calls;
        return OX_OK;
    }
    int GetFunctionPriority(OXMANAGER_FUNCTIONS) override { return m_Priority; }
    uint32_t GetValidFunctionsMask() override { return OXMANAGER_FUNC_PreProcess; }

    inline static int s_Calls = 0;
    int m_Priority;
    bool m_SawCurrentManager = false;
    // Neither the 5.0 planted by the test nor a cleared 0.0, so a hook that never ran cannot pass
    // for one that did.
    float m_LastProcessTimeSeen = -1.0f;
    int m_Order = 0;
};

} // namespace

TEST_F(OXContextTest, PreProcessRunsByPriorityAfterTheTimeManagerRollsTheFrame)
{
    FrameWatcher::s_Calls = 0;
    auto* low = new FrameWatcher(m_Context, OXGUID(0x101, 0), 10);
    // One below the time manager's priority, and registered between the two low ones, so running
    // first cannot come from registration order. The tied pair runs in an order that agrees with
    // both registration and GUID.
    auto* high = new FrameWatcher(m_Context, OXGUID(0x200, 0), 29999);
    auto* tied = new FrameWatcher(m_Context, OXGUID(0x102, 0), 10);
    // Values planted in the running frame. The call should move 5.0 and 9 into the last frame's
    // statistics and leave zeros in the current ones, the user profile slot included.
    m_Context->GetCurrentFrameStats().ProcessTime = 5.0f;
    m_Context->GetCurrentFrameStats().BehaviorsExecuted = 9;
    m_Context->GetUserProfileTimes()[2] = 3.0f;

    m_Context->ExecuteManagersPreProcess();

    EXPECT_EQ(high->m_Order, 1);
    EXPECT_EQ(low->m_Order, 2);
    EXPECT_EQ(tied->m_Order, 3);
    EXPECT_TRUE(low->m_SawCurrentManager);
    EXPECT_EQ(m_Context->GetCurrentManager(), nullptr);
    // The time manager's priority of 30000 puts it before every watcher.
    EXPECT_FLOAT_EQ(high->m_LastProcessTimeSeen, 5.0f);
    EXPECT_EQ(m_Context->GetLastFrameStats().BehaviorsExecuted, 9);
    EXPECT_EQ(m_Context->GetCurrentFrameStats().BehaviorsExecuted, 0);
    EXPECT_FLOAT_EQ(m_Context->GetCurrentFrameStats().ProcessTime, 0.0f);
    EXPECT_FLOAT_EQ(m_Context->GetUserProfileTimes()[2], 0.0f);
}

TEST_F(OXContextTest, SecureGuidIsBuiltFromFourSixteenBitDraws)
{
    NuSrand(1234);
    uint32_t draws[4];
    for (uint32_t& draw : draws)
        draw = static_cast<uint32_t>(NuRand());
    // The same seed replays the same sequence, so GetSecureGuid consumes the very draws recorded
    // above. Any other draw between this line and the next would break the match.
    NuSrand(1234);
    const OXGUID guid = m_Context->GetSecureGuid();
    // The first draw fills the low half and the second the high half: draws of 0x1111 and 0x2222
    // give 0x22221111.
    EXPECT_EQ(guid.d1, (draws[1] << 16) | draws[0]);
    EXPECT_EQ(guid.d2, (draws[3] << 16) | draws[2]);
    EXPECT_EQ(m_Context->GetManagerByGuid(guid), nullptr);
}
