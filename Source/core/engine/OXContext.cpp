/*
 * Drives the managers of one context: it registers them, sorts them by priority into one list per
 * event, and calls a list when its event is due. Active managers sit in a table keyed by guid; a
 * second one with the same guid waits in an inactive list until it is activated. List events go
 * through DeliverEvent, which holds the lists still while handlers run, so changes a handler makes
 * are noted and applied when the outermost event ends. The rest sends messages to the host through
 * one callback, lends scratch memory and makes unused guids.
 */
#include "OXContext.h"

#include <cstring>

#include "NuMemory.h"
#include "NuRandom.h"
#include "OXAttributeManager.h"
#include "OXBaseManager.h"
#include "OXBehaviorManager.h"
#include "OXDebugContext.h"
#include "OXDeclarationRegistry.h"
#include "OXDependenciesContext.h"
#include "OXMessageManager.h"
#include "OXObjectManager.h"
#include "OXParameterManager.h"
#include "OXPathManager.h"
#include "OXRenderManager.h"
#include "OXTimeManager.h"
#include "OXUtilities.h"

namespace {

constexpr int ScratchBufferSize = 260;
constexpr int InitialMemoryPoolCount = 8;
// Console texts reach the host cut to this many characters.
constexpr int ConsoleTextLimit = 255;

// Index of the lowest set bit, which is also the index of the event's list: 0x8 fails at bits 0, 1
// and 2 and gives 3.
int EventBit(OXMANAGER_FUNCTIONS function)
{
    int bit = 0;
    while (bit < 31 && !(static_cast<uint32_t>(function) & (1u << bit)))
        ++bit;
    return bit;
}

OXBitmapProperties* MakeDefaultImagesSaveFormat()
{
    OXBitmapProperties defaults;
    // Four bytes, so that the terminating null is copied too.
    std::memcpy(defaults.m_Ext, "bmp", 4);
    // The context owns this copy and releases it in its destructor.
    return OXCopyBitmapProperties(&defaults);
}

} // namespace

OXContext::OXContext(void* mainWindow, int renderEngine, uint32_t startOptions)
    : m_ManagerTable(16), m_MainWindow(mainWindow), m_StartOptions(startOptions)
{
    m_GlobalImagesSaveFormat = MakeDefaultImagesSaveFormat();
    // Zeroed by the trailing parentheses, so both buffers read as empty strings at first.
    m_ScratchPath = new char[ScratchBufferSize]();
    m_ScratchName = new char[ScratchBufferSize]();

    // Each manager registers itself; the context is not initialised yet,
    // so none of them gets OnOXInit here.
    m_ObjectManager = new OXObjectManager(this);
    m_ParameterManager = new OXParameterManager(this);
    m_AttributeManager = new OXAttributeManager(this);
    m_TimeManager = new OXTimeManager(this);
    m_MessageManager = new OXMessageManager(this);
    m_BehaviorManager = new OXBehaviorManager(this);
    m_PathManager = new OXPathManager(this);

    m_DebugContext = new OXDebugContext(this);
    m_DependenciesContext = new OXDependenciesContext(this);

    m_BehaviorContext.Context = this;
    m_BehaviorContext.ParameterManager = m_ParameterManager;
    m_BehaviorContext.MessageManager = m_MessageManager;
    m_BehaviorContext.AttributeManager = m_AttributeManager;
    m_BehaviorContext.TimeManager = m_TimeManager;

    m_SelectedRenderEngine = renderEngine;
    for (int pool = 0; pool < InitialMemoryPoolCount; ++pool)
        m_MemoryPools.PushBack(OXMemoryPoolRecord());
}

OXContext::~OXContext()
{
    // Set first: the managers deleted below ask IsBeingDestroyed in their destructor and then skip
    // UnRegisterManager, which would change the tables being walked.
    m_BeingDestroyed = 1;
    OXDeletePointer(m_GlobalImagesSaveFormat);
    m_GlobalImagesSaveFormat = nullptr;
    delete[] m_ScratchPath;
    delete[] m_ScratchName;
    m_ScratchPath = m_ScratchName = nullptr;
    delete m_DebugContext;
    m_DebugContext = nullptr;
    for (OXMemoryPoolRecord& pool : m_MemoryPools)
        NuDeleteAligned(pool.Block);
    m_MemoryPools.Clear();
    // Runs before the dependencies context goes, so object deletion and the OnOXEnd handlers still
    // find it.
    ClearManagersData();
    delete m_DependenciesContext;
    m_DependenciesContext = nullptr;
}

void OXContext::ClearManagersData()
{
    if (OXRenderManager* renderManager = GetRenderManager()) {
        // A render context that refuses to go would otherwise hold the loop.
        for (int count = renderManager->GetRenderContextCount(); count > 0;) {
            renderManager->DestroyRenderContext(renderManager->GetRenderContext(0));
            const int remaining = renderManager->GetRenderContextCount();
            if (remaining >= count)
                break;
            count = remaining;
        }
    }
    // Render contexts go first, then the objects, then OnOXEnd runs, and only then are the
    // managers deleted, so each step still finds the managers it calls.
    if (m_ObjectManager)
        m_ObjectManager->DeleteAllObjects();
    ExecuteManagersOnOXEnd();

    // Collected first, so that the deletions do not run under a table iterator.
    XArray<OXBaseManager*> activeManagers;
    for (OXManagerHashTableIt it = m_ManagerTable.Begin(); it != m_ManagerTable.End(); ++it)
        activeManagers.PushBack(*it);
    for (OXBaseManager* manager : activeManagers)
        delete manager;
    m_ManagerTable.Clear();
    for (OXBaseManager* manager : m_InactiveManagers)
        delete manager;
    m_InactiveManagers = XArray<OXBaseManager*>();
    for (XArray<OXBaseManager*>& list : m_ManagerEventLists)
        list.Clear();
    m_ObjectManager = nullptr;
    m_ParameterManager = nullptr;
    m_AttributeManager = nullptr;
    m_TimeManager = nullptr;
    m_MessageManager = nullptr;
    m_BehaviorManager = nullptr;
    m_PathManager = nullptr;
    m_RenderManager = nullptr;
    m_CurrentManager = nullptr;
}

// Managers.

OXERROR OXContext::RegisterNewManager(OXBaseManager* manager)
{
    if (!manager)
        return OXERR_INVALIDPARAMETER;
    if (m_ManagerTable.IsHere(manager->GetGuid())) {
        // The manager is kept even though the result is an error: it waits here until
        // ActivateManager lets it take the place of the active one, and the context deletes it at
        // the end.
        m_InactiveManagers.PushBack(manager);
        return OXERR_ALREADYPRESENT;
    }
    m_ManagerTable.Insert(manager->GetGuid(), manager);
    // In the middle of an event this only marks the lists stale, so the newcomer receives list
    // events once the outermost one has ended.
    BuildSortedLists();
    if (m_Initialized) {
        OXBaseManager* previous = m_CurrentManager;
        m_CurrentManager = manager;
        // When registration comes from a constructor, this reaches the override of the class being
        // constructed; anything OnOXInit uses has to be set up before registering.
        manager->OnOXInit();
        m_CurrentManager = previous;
    }
    return OX_OK;
}

void OXContext::UnRegisterManager(OXBaseManager* manager)
{
    if (!manager)
        return;
    // The guid alone does not tell which manager this is: an inactive duplicate shares it, and
    // removing by guid would throw out the active one instead.
    OXBaseManager** active = m_ManagerTable.FindPtr(manager->GetGuid());
    if (active && *active == manager)
        m_ManagerTable.Remove(manager->GetGuid());
    else
        m_InactiveManagers.Remove(manager);
    // Must not be left to the rebuild, which is postponed during an event and would leave the
    // pointer in the lists.
    ForgetActiveManager(manager);
    if (m_CurrentManager == manager)
        m_CurrentManager = nullptr;
    OXBaseManager** coreManagers[] = {
        reinterpret_cast<OXBaseManager**>(&m_ObjectManager),    reinterpret_cast<OXBaseManager**>(&m_ParameterManager),
        reinterpret_cast<OXBaseManager**>(&m_AttributeManager), reinterpret_cast<OXBaseManager**>(&m_TimeManager),
        reinterpret_cast<OXBaseManager**>(&m_MessageManager),   reinterpret_cast<OXBaseManager**>(&m_BehaviorManager),
        reinterpret_cast<OXBaseManager**>(&m_PathManager),
    };
    for (OXBaseManager** core : coreManagers)
        if (*core == manager)
            *core = nullptr;
    BuildSortedLists();
}

void OXContext::ActivateManager(OXBaseManager* manager, int activate)
{
    if (!manager)
        return;
    const OXGUID guid = manager->GetGuid();
    OXBaseManager** holder = m_ManagerTable.FindPtr(guid);
    OXBaseManager* current = holder ? *holder : nullptr;
    if (activate) {
        if (current == manager)
            return;
        // The outgoing manager gets OnOXEnd while it is still the active one, then makes room,
        // because the table holds one manager for a guid.
        if (current) {
            DeliverTo(current, [](OXBaseManager* target) { target->OnOXEnd(); });
            m_ManagerTable.Remove(guid);
            ForgetActiveManager(current);
            m_InactiveManagers.PushBack(current);
        }
        m_ManagerTable.Insert(guid, manager);
        m_InactiveManagers.Remove(manager);
        // Called after the swap, so a lookup by guid inside OnOXInit finds the new manager.
        DeliverTo(manager, [](OXBaseManager* target) { target->OnOXInit(); });
    } else {
        if (current != manager)
            return;
        DeliverTo(manager, [](OXBaseManager* target) { target->OnOXEnd(); });
        m_ManagerTable.Remove(guid);
        ForgetActiveManager(manager);
        m_InactiveManagers.PushBack(manager);
    }
    BuildSortedLists();
}

OXBaseManager* OXContext::GetManagerByGuid(OXGUID guid)
{
    OXBaseManager** manager = m_ManagerTable.FindPtr(guid);
    return manager ? *manager : nullptr;
}

OXBaseManager* OXContext::GetManagerByName(const char* name)
{
    if (!name)
        return nullptr;
    // Active managers are searched first, so with equal names the active one wins.
    for (OXManagerHashTableIt it = m_ManagerTable.Begin(); it != m_ManagerTable.End(); ++it)
        if ((*it)->GetName() && std::strcmp((*it)->GetName(), name) == 0)
            return *it;
    for (OXBaseManager* manager : m_InactiveManagers)
        if (manager->GetName() && std::strcmp(manager->GetName(), name) == 0)
            return manager;
    return nullptr;
}

int OXContext::GetManagerCount() { return m_ManagerTable.Size(); }

OXBaseManager* OXContext::GetManager(int index)
{
    if (index < 0 || index >= m_ManagerTable.Size())
        return nullptr;
    // Walks the table from the start, so an index costs that many steps and is good only until a
    // manager enters or leaves.
    OXManagerHashTableIt it = m_ManagerTable.Begin();
    for (int position = 0; position < index; ++position)
        ++it;
    return *it;
}

OXManagerHashTableIt OXContext::GetManagers() { return m_ManagerTable.Begin(); }

int OXContext::GetInactiveManagerCount() { return m_InactiveManagers.Size(); }

OXBaseManager* OXContext::GetInactiveManager(int index)
{
    if (index < 0 || index >= m_InactiveManagers.Size())
        return nullptr;
    return m_InactiveManagers[index];
}

// Tells whether this very manager is in the inactive list. An active manager with a duplicate
// waiting gets 0, the waiting one gets 1.
int OXContext::HasManagerDuplicates(OXBaseManager* manager) { return m_InactiveManagers.IsHere(manager) ? 1 : 0; }

int OXContext::IsManagerActive(OXBaseManager* manager)
{
    if (!manager)
        return 0;
    return GetManagerByGuid(manager->GetGuid()) == manager ? 1 : 0;
}

OXRenderManager* OXContext::GetRenderManager()
{
    // A missing manager is not remembered, so the lookup is repeated until one is registered.
    // ForgetActiveManager clears the pointer when that manager leaves. The cast is unchecked:
    // whatever registers under this guid must be an OXRenderManager.
    if (!m_RenderManager)
        m_RenderManager = static_cast<OXRenderManager*>(GetManagerByGuid(RENDER_MANAGER_GUID));
    return m_RenderManager;
}

void OXContext::ForgetActiveManager(OXBaseManager* manager)
{
    if (m_RenderManager && static_cast<OXBaseManager*>(m_RenderManager) == manager)
        m_RenderManager = nullptr;
    for (OXBaseManager*& entry : m_ActiveManagers)
        if (entry == manager)
            entry = nullptr;
    // Outside an event the callers rebuild the lists, so blanking is needed only while a walk may
    // still reach the slot.
    if (m_EventWalkDepth == 0)
        return;
    for (XArray<OXBaseManager*>& list : m_ManagerEventLists)
        for (OXBaseManager*& entry : list)
            if (entry == manager)
                entry = nullptr;
}

void OXContext::BuildSortedLists()
{
    // Rebuilding now would change the arrays that DeliverEvent is walking. The flag makes the
    // outermost walk rebuild as it ends.
    if (m_EventWalkDepth > 0) {
        m_EventListsStale = 1;
        return;
    }
    m_EventListsStale = 0;
    for (XArray<OXBaseManager*>& list : m_ManagerEventLists)
        list.Clear();
    m_ActiveManagers.Resize(0);
    for (OXManagerHashTableIt it = m_ManagerTable.Begin(); it != m_ManagerTable.End(); ++it) {
        OXBaseManager* manager = *it;
        m_ActiveManagers.PushBack(manager);
        const uint32_t mask = manager->GetValidFunctionsMask();
        for (int bit = 0; bit < OXMANAGER_EVENTLISTCOUNT; ++bit) {
            if (!(mask & (1u << bit)))
                continue;
            const OXMANAGER_FUNCTIONS function = static_cast<OXMANAGER_FUNCTIONS>(1u << bit);
            const int priority = manager->GetFunctionPriority(function);
            XArray<OXBaseManager*>& list = m_ManagerEventLists[bit];
            int position = 0;
            // Passes equal priorities as well, so ties keep table order. With 10, 5 and 0 in the
            // list, a new 5 lands at position 2.
            while (position < list.Size() && list[position]->GetFunctionPriority(function) >= priority)
                ++position;
            list.Insert(position, manager);
        }
    }
}

// Event delivery.

template <class Event>
void OXContext::DeliverTo(OXBaseManager* manager, Event&& event)
{
    // Saved and restored, so a handler that triggers another delivery finds itself current again
    // afterwards.
    OXBaseManager* previous = m_CurrentManager;
    m_CurrentManager = manager;
    event(manager);
    m_CurrentManager = previous;
}

template <class Event>
OXERROR OXContext::DeliverEvent(OXMANAGER_FUNCTIONS function, bool profiled, Event&& event)
{
    // An event may register, activate or delete managers, or deliver
    // another event: the lists keep their shape until the outermost walk
    // ends, and a manager that left meanwhile reads as null.
    OXBaseManager* const previous = m_CurrentManager;
    ++m_EventWalkDepth;
    // The list keeps its storage while it is walked (a manager that leaves
    // is blanked in place).
    const XArray<OXBaseManager*>& list = m_ManagerEventLists[EventBit(function)];
    OXBaseManager* const* const managers = list.Begin();
    const int count = list.Size();
    if (!profiled) {
        for (int index = 0; index < count; ++index) {
            if (OXBaseManager* manager = managers[index]) {
                m_CurrentManager = manager;
                event(manager);
            }
        }
    } else {
        // One clock reading per call: the end of one manager's event is the
        // start of the next one's.
        NuTimeProfiler stopwatch;
        for (int index = 0; index < count; ++index) {
            OXBaseManager* manager = managers[index];
            if (!manager)
                continue;
            m_CurrentManager = manager;
            event(manager);
            // Two handlers that end 2 ms and 5 ms after the start are charged 2 and 3. Time spent
            // in events that a handler triggers is charged to that handler as well.
            const float elapsed = stopwatch.Split();
            // Unless the manager deleted itself.
            if (managers[index] == manager)
                manager->SetProcessingTime(manager->GetProcessingTime() + elapsed);
        }
    }
    m_CurrentManager = previous;
    if (--m_EventWalkDepth == 0 && m_EventListsStale)
        BuildSortedLists();
    // The handlers' own results are dropped, so every event reports success.
    return OX_OK;
}

OXERROR OXContext::ExecuteManagersOnSequenceToBeDeleted(OX_ID* objectIds, int count)
{
    return DeliverEvent(OXMANAGER_FUNC_OnSequenceToBeDeleted, false,
                        [&](OXBaseManager* manager) { manager->SequenceToBeDeleted(objectIds, count); });
}

OXERROR OXContext::ExecuteManagersOnSequenceDeleted(OX_ID* objectIds, int count)
{
    return DeliverEvent(OXMANAGER_FUNC_OnSequenceDeleted, false,
                        [&](OXBaseManager* manager) { manager->SequenceDeleted(objectIds, count); });
}

OXERROR OXContext::ExecuteManagersPreProcess()
{
    // With stale lists, m_ActiveManagers may lack a manager that has just registered, so the table
    // itself is walked. Zeroing here makes the processing time a total from one PreProcess to the
    // next, over the profiled events.
    if (m_EventListsStale) {
        for (OXManagerHashTableIt it = m_ManagerTable.Begin(); it != m_ManagerTable.End(); ++it)
            (*it)->SetProcessingTime(0.0f);
    } else {
        for (OXBaseManager* manager : m_ActiveManagers)
            if (manager)
                manager->SetProcessingTime(0.0f);
    }
    return DeliverEvent(OXMANAGER_FUNC_PreProcess, true, [](OXBaseManager* manager) { manager->PreProcess(); });
}

OXERROR OXContext::ExecuteManagersPostProcess()
{
    return DeliverEvent(OXMANAGER_FUNC_PostProcess, true, [](OXBaseManager* manager) { manager->PostProcess(); });
}

OXERROR OXContext::ExecuteManagersPreClearAll()
{
    return DeliverEvent(OXMANAGER_FUNC_PreClearAll, false, [](OXBaseManager* manager) { manager->PreClearAll(); });
}

OXERROR OXContext::ExecuteManagersPostClearAll()
{
    return DeliverEvent(OXMANAGER_FUNC_PostClearAll, false, [](OXBaseManager* manager) { manager->PostClearAll(); });
}

OXERROR OXContext::ExecuteManagersOnOXInit()
{
    return DeliverEvent(OXMANAGER_FUNC_OnOXInit, false, [](OXBaseManager* manager) { manager->OnOXInit(); });
}

OXERROR OXContext::ExecuteManagersOnOXEnd()
{
    return DeliverEvent(OXMANAGER_FUNC_OnOXEnd, false, [](OXBaseManager* manager) { manager->OnOXEnd(); });
}

OXERROR OXContext::ExecuteManagersOnOXPlay()
{
    return DeliverEvent(OXMANAGER_FUNC_OnOXPlay, false, [](OXBaseManager* manager) { manager->OnOXPlay(); });
}

OXERROR OXContext::ExecuteManagersOnOXPause()
{
    return DeliverEvent(OXMANAGER_FUNC_OnOXPause, false, [](OXBaseManager* manager) { manager->OnOXPause(); });
}

OXERROR OXContext::ExecuteManagersPreLoad()
{
    return DeliverEvent(OXMANAGER_FUNC_PreLoad, false, [](OXBaseManager* manager) { manager->PreLoad(); });
}

OXERROR OXContext::ExecuteManagersPreSave()
{
    return DeliverEvent(OXMANAGER_FUNC_PreSave, false, [](OXBaseManager* manager) { manager->PreSave(); });
}

OXERROR OXContext::ExecuteManagersPreLaunchScene(OXScene* oldScene, OXScene* newScene)
{
    return DeliverEvent(OXMANAGER_FUNC_PreLaunchScene, false,
                        [&](OXBaseManager* manager) { manager->PreLaunchScene(oldScene, newScene); });
}

OXERROR OXContext::ExecuteManagersPostLaunchScene(OXScene* oldScene, OXScene* newScene)
{
    return DeliverEvent(OXMANAGER_FUNC_PostLaunchScene, false,
                        [&](OXBaseManager* manager) { manager->PostLaunchScene(oldScene, newScene); });
}

OXERROR OXContext::ExecuteManagersOnOXReset()
{
    return DeliverEvent(OXMANAGER_FUNC_OnOXReset, false, [](OXBaseManager* manager) { manager->OnOXReset(); });
}

OXERROR OXContext::ExecuteManagersPostLoad()
{
    return DeliverEvent(OXMANAGER_FUNC_PostLoad, false, [](OXBaseManager* manager) { manager->PostLoad(); });
}

OXERROR OXContext::ExecuteManagersPostSave()
{
    return DeliverEvent(OXMANAGER_FUNC_PostSave, false, [](OXBaseManager* manager) { manager->PostSave(); });
}

OXERROR OXContext::ExecuteManagersOnOXPostReset()
{
    return DeliverEvent(OXMANAGER_FUNC_OnOXPostReset, false,
                        [](OXBaseManager* manager) { manager->OnOXPostReset(); });
}

OXERROR OXContext::ExecuteManagersOnSequenceAddedToScene(OXScene* scene, OX_ID* objectIds, int count)
{
    return DeliverEvent(OXMANAGER_FUNC_OnSequenceAddedToScene, false,
                        [&](OXBaseManager* manager) { manager->SequenceAddedToScene(scene, objectIds, count); });
}

OXERROR OXContext::ExecuteManagersOnSequenceRemovedFromScene(OXScene* scene, OX_ID* objectIds, int count)
{
    return DeliverEvent(OXMANAGER_FUNC_OnSequenceRemovedFromScene, false,
                        [&](OXBaseManager* manager) { manager->SequenceRemovedFromScene(scene, objectIds, count); });
}

OXERROR OXContext::ExecuteManagersOnPreCopy(OXDependenciesContext& dependenciesContext)
{
    return DeliverEvent(OXMANAGER_FUNC_OnPreCopy, false,
                        [&](OXBaseManager* manager) { manager->OnPreCopy(dependenciesContext); });
}

OXERROR OXContext::ExecuteManagersOnPostCopy(OXDependenciesContext& dependenciesContext)
{
    return DeliverEvent(OXMANAGER_FUNC_OnPostCopy, false,
                        [&](OXBaseManager* manager) { manager->OnPostCopy(dependenciesContext); });
}

OXERROR OXContext::ExecuteManagersOnPreRender(OXRenderContext* renderContext)
{
    // Profiled like the process events, and the time adds to theirs; rendering several contexts
    // between two PreProcess rounds adds up.
    return DeliverEvent(OXMANAGER_FUNC_OnPreRender, true,
                        [&](OXBaseManager* manager) { manager->OnPreRender(renderContext); });
}

OXERROR OXContext::ExecuteManagersOnPostRender(OXRenderContext* renderContext)
{
    return DeliverEvent(OXMANAGER_FUNC_OnPostRender, true,
                        [&](OXBaseManager* manager) { manager->OnPostRender(renderContext); });
}

OXERROR OXContext::ExecuteManagersOnPostSpriteRender(OXRenderContext* renderContext)
{
    return DeliverEvent(OXMANAGER_FUNC_OnPostSpriteRender, true,
                        [&](OXBaseManager* manager) { manager->OnPostSpriteRender(renderContext); });
}

// Clearing.

OXERROR OXContext::ClearAll()
{
    // Raised for the PreClearAll handlers and the deletion, and down again before the PostClearAll
    // handlers run.
    m_InClearAll = 1;
    m_RunTime = 0;
    ExecuteManagersPreClearAll();
    if (m_ObjectManager)
        m_ObjectManager->ClearAllObjects();
    m_InClearAll = 0;
    m_CurrentLevelId = 0;
    // The level object is gone with the others.
    m_BehaviorContext.CurrentLevel = nullptr;
    m_PVInformation = m_Edition;
    ExecuteManagersPostClearAll();
    // A copy, because ActivateManager edits the inactive list. Each duplicate takes over in turn
    // and the last one stays: with A active and B and C waiting under the same guid, B replaces A,
    // then C replaces B, leaving A and B inactive.
    const XArray<OXBaseManager*> inactive = m_InactiveManagers;
    for (OXBaseManager* manager : inactive)
        ActivateManager(manager, 1);
    return OX_OK;
}

// Host interface and console.

void OXContext::SetInterfaceMode(int mode, OXUICALLBACKFCT callback, void* userData)
{
    // A null callback detaches the host: CallInterface then reports OX_OK without doing anything.
    m_InterfaceMode = mode;
    m_InterfaceCallback = callback;
    m_InterfaceCallbackData = userData;
}

OXERROR OXContext::CallInterface(int reason, int64_t param1, int64_t param2)
{
    if (!m_InterfaceCallback)
        return OX_OK;
    // The structure lives only for this call, so what the host writes into it is lost;
    // ChooseObject builds its own for that reason.
    OXUICallbackStruct parameters;
    parameters.Reason = reason;
    parameters.Param1 = param1;
    parameters.Param2 = param2;
    return m_InterfaceCallback(parameters, m_InterfaceCallbackData);
}

OXERROR OXContext::OutputToConsole(const char* text, int beep)
{
    // Passes the caller's own pointer: ConsoleTextLimit and m_StringBuffer play no part here, so a
    // long text arrives uncut.
    return CallInterface(OXUIM_OUTTOCONSOLE, beep, reinterpret_cast<int64_t>(text));
}

OXERROR OXContext::DeliverConsoleText(int reason, int beep, const char* format, va_list arguments)
{
    if (!m_InterfaceCallback)
        return OX_OK;
    // Formatted into a local string first, as an argument may point into m_StringBuffer, which is
    // overwritten only afterwards.
    XString text;
    text.FormatArguments(format, arguments);
    // A text of 300 characters keeps its first 255; one of exactly 255 is untouched.
    if (text.Length() > ConsoleTextLimit)
        text.Crop(0, ConsoleTextLimit);
    m_StringBuffer = text;
    // The host receives a pointer into the shared buffer, which the next console text or
    // GetStringBuffer call can change.
    return CallInterface(reason, beep, reinterpret_cast<int64_t>(m_StringBuffer.CStr()));
}

OXERROR OXContext::OutputToConsoleEx(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const OXERROR result = DeliverConsoleText(OXUIM_OUTTOCONSOLE, 0, format, arguments);
    va_end(arguments);
    return result;
}

OXERROR OXContext::OutputToConsoleExBeep(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const OXERROR result = DeliverConsoleText(OXUIM_OUTTOCONSOLE, 1, format, arguments);
    va_end(arguments);
    return result;
}

OXERROR OXContext::OutputToInfo(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const OXERROR result = DeliverConsoleText(OXUIM_OUTTOINFOBAR, 0, format, arguments);
    va_end(arguments);
    return result;
}

uint32_t OXContext::SendInterfaceMessage(uint32_t reason, uint32_t param1, uint32_t param2)
{
    // The unsigned parameters widen without a sign: 0xFFFFFFFF arrives as 4294967295, not as -1.
    return static_cast<uint32_t>(CallInterface(static_cast<int>(reason), param1, param2));
}

OXERROR OXContext::ShowSetup(uint32_t value) { return CallInterface(OXUIM_SHOWSETUP, value, 0); }

OXERROR OXContext::Select(const XObjectArray& objects, int flag)
{
    return CallInterface(OXUIM_SELECT, reinterpret_cast<int64_t>(&objects), flag);
}

OX_ID OXContext::ChooseObject(void* dialogData)
{
    if (!m_InterfaceCallback)
        return 0;
    // Param1 works both ways: it carries the dialog data in, and the host has to replace it with
    // the chosen object's id. Without a host the answer is 0.
    OXUICallbackStruct parameters;
    parameters.Reason = OXUIM_CHOOSEOBJECT;
    parameters.Param1 = reinterpret_cast<int64_t>(dialogData);
    m_InterfaceCallback(parameters, m_InterfaceCallbackData);
    return static_cast<OX_ID>(parameters.Param1);
}

OXERROR OXContext::UICopyObjects(const XObjectArray& objects, int flag)
{
    return CallInterface(OXUIM_COPYOBJECTS, reinterpret_cast<int64_t>(&objects), flag);
}

OXERROR OXContext::UIPasteObjects(const XObjectArray& objects)
{
    return CallInterface(OXUIM_PASTEOBJECTS, reinterpret_cast<int64_t>(&objects), 0);
}

OXERROR OXContext::RefreshBuildingBlocks(const XArray<OXGUID>& guids)
{
    return CallInterface(OXUIM_REFRESHBUILDINGBLOCKS, reinterpret_cast<int64_t>(guids.Begin()), guids.Size());
}

// Scratch memory.

char* OXContext::GetStringBuffer(int size)
{
    // The buffer is shared with the console texts, so use the contents before writing any, and
    // fetch the pointer again after asking for a larger size.
    m_StringBuffer.Reserve(size);
    return m_StringBuffer.CStr();
}

void* OXContext::AllocateMemoryPool(int size, int& index)
{
    // Takes the lowest pool not in use: with 0 and 1 taken it picks 2. Indices past the end of the
    // bit array count as free, so the number of pools grows as needed.
    int pool = 0;
    while (pool < m_MemoryPoolBits.Size() && m_MemoryPoolBits.IsSet(pool))
        ++pool;
    while (m_MemoryPools.Size() <= pool)
        m_MemoryPools.PushBack(OXMemoryPoolRecord());
    OXMemoryPoolRecord& record = m_MemoryPools[pool];
    // Sizes count units of 4 bytes: 100 asks for 400 bytes, aligned to 16. A block that is already
    // large enough is reused without being cleared, so a later request for 50 on this pool gets
    // the same memory.
    if (record.Size < size && size >= 0) {
        NuDeleteAligned(record.Block);
        record.Block = NuNewAligned(static_cast<size_t>(size) * 4, 16);
        // A failed allocation leaves an empty record rather than a size
        // without memory behind it.
        record.Size = record.Block ? size : 0;
    }
    // Marked as taken even if the block is null, so the caller releases the index in that case
    // too.
    m_MemoryPoolBits.Set(pool);
    index = pool;
    return record.Block;
}

// The block stays with the pool for the next caller and is freed only when it has to grow or the
// context goes.
void OXContext::ReleaseMemoryPool(int index) { m_MemoryPoolBits.Unset(index); }

// Naming.

OXGUID OXContext::GetSecureGuid()
{
    for (;;) {
        // Each draw contributes 16 bits; NuRand's range keeps it inside.
        const uint32_t first = static_cast<uint32_t>(NuRand()) & 0xFFFF;
        const uint32_t second = static_cast<uint32_t>(NuRand()) & 0xFFFF;
        const uint32_t third = static_cast<uint32_t>(NuRand()) & 0xFFFF;
        const uint32_t fourth = static_cast<uint32_t>(NuRand()) & 0xFFFF;
        const OXGUID guid((second << 16) | first, (fourth << 16) | third);
        // Drawn again until the guid is valid and held by no active manager or object declaration.
        // Nothing records the result, so it counts as taken only once something is registered
        // under it.
        if (guid.IsValid() && !GetManagerByGuid(guid) && !OXGetObjectDeclarationFromGuid(guid))
            return guid;
    }
}
