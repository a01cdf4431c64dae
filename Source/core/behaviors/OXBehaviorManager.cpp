#include "OXBehaviorManager.h"

#include <cstddef>
#include <cstdlib>

#include "NuTimeProfiler.h"
#include "OXBeObject.h"
#include "OXCharacter.h"
#include "OXBehavior.h"
#include "OXBehaviorGraphPlan.h"
#include "OXContext.h"
#include "OXDebugContext.h"
#include "OXLevel.h"
#include "OXStateChunk.h"

namespace {

// Section identifier of the saved limit: the first word of the GUID.
constexpr uint32_t MaxIterationIdentifier = 0x58D621AE;
constexpr int InitialNextFrameSlots = 8;
// How many objects ahead of the run their lines are fetched.
constexpr int FetchAhead = 2;
constexpr int LineBytes = 64;
// A compiled form's block is fetched four lines a turn, six turns at most:
// a bigger graph runs long enough for the hardware to follow the rest.
constexpr int FetchTurn = 4 * LineBytes;
constexpr uint32_t MostBlockTurns = 6;
// A mask: a hint of the same object is noted again one frame in NoteEvery + 1.
constexpr uint32_t NoteEvery = 7;

} // namespace

OXBehaviorManager::OXBehaviorManager(OXContext* context)
    : OXBaseManager(context, BEHAVIOR_MANAGER_GUID, "Behavior Manager"), m_NextFrameTable(InitialNextFrameSlots)
{
    context->RegisterNewManager(this);
}

OXBehaviorManager::~OXBehaviorManager() = default;

uint32_t OXBehaviorManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_OnSequenceToBeDeleted | OXMANAGER_FUNC_OnSequenceDeleted | OXMANAGER_FUNC_PreProcess |
           OXMANAGER_FUNC_PreClearAll | OXMANAGER_FUNC_OnOXPlay | OXMANAGER_FUNC_OnOXPause;
}

// ---------------------------------------------------------------------------
// The active list and the next-frame requests

OXERROR OXBehaviorManager::AddObject(OXBeObject* object)
{
    if (!object)
        return OXERR_INVALIDPARAMETER;
    if (m_ActiveObjects.AddIfNotHere(object))
        SortObjects();
    return OX_OK;
}

OXERROR OXBehaviorManager::AddObjectNextFrame(OXBeObject* object) { return ChangeNextFrameCount(object, 1); }

OXERROR OXBehaviorManager::RemoveObjectNextFrame(OXBeObject* object) { return ChangeNextFrameCount(object, -1); }

OXERROR OXBehaviorManager::ChangeNextFrameCount(OXBeObject* object, int change)
{
    if (!object)
        return OXERR_NOPROTOTYPE;
    if (int* pending = m_NextFrameTable.FindPtr(object->GetID()))
        *pending += change;
    else
        m_NextFrameTable.Insert(object->GetID(), change);
    return OX_OK;
}

OXERROR OXBehaviorManager::RemoveAllObjects()
{
    m_ActiveObjects.Resize(0);
    m_NextFrameTable.Clear();
    ClearExecutedMarks();
    return OX_OK;
}

void OXBehaviorManager::SortObjects()
{
    if (m_ActiveObjects.Size() > 1)
        std::qsort(m_ActiveObjects.Begin(), static_cast<size_t>(m_ActiveObjects.Size()), sizeof(OXObject*),
                   OXBeObject::BeObjectPrioritySort);
}

OXBeObject* OXBehaviorManager::GetObjectA(int index) const
{
    if (index < 0 || index >= m_ActiveObjects.Size())
        return nullptr;
    return static_cast<OXBeObject*>(m_ActiveObjects[index]);
}

void OXBehaviorManager::ManageObjectsActivity()
{
    if (m_NextFrameTable.IsEmpty())
        return;
    bool appended = false;
    for (int slot = 0; slot < m_NextFrameTable.SlotCount(); ++slot) {
        if (!m_NextFrameTable.IsUsed(slot))
            continue;
        OXBeObject* object = OXBeObject::Cast(m_Context->GetObjectA(m_NextFrameTable.GetKey(slot)));
        const int pending = m_NextFrameTable.GetValue(slot);
        if (!object)
            continue;
        if (pending < 0) {
            object->ResetExecutionTime();
            m_ActiveObjects.Remove(object);
        } else if (pending > 0 && m_ActiveObjects.AddIfNotHere(object)) {
            appended = true;
        }
    }
    m_NextFrameTable.Clear();
    if (appended)
        SortObjects();
}

// ---------------------------------------------------------------------------
// Executed marks and activation requests

void OXBehaviorManager::ClearExecutedMarks()
{
    m_ExecutedBehaviors.Resize(0);
    // A number that comes round again after 2^32 frames finds every mark
    // of that old frame cleared.
    if (++m_FrameMark == 0) {
        m_FrameMark = 1;
        const OX_ID* ids = m_Context->GetObjectsListByClassID(OXCID_BEHAVIOR);
        const int count = m_Context->GetObjectsCountByClassID(OXCID_BEHAVIOR);
        for (int index = 0; ids && index < count; ++index)
            if (OXBehavior* behavior = OXBehavior::Cast(m_Context->GetObjectA(ids[index])))
                behavior->ModifyFlags(0, OXBEHAVIOR_EXECUTEDTHISFRAME);
    }
}

// A deactivation request alone deactivates without reset; an activation
// request resets the script when the reset bit is set.
void OXBehaviorManager::ApplyActivationRequest(OXBehavior* script)
{
    if (!script)
        return;
    // The requests are bits of the word itself, not the executed mark.
    const OX_BEHAVIOR_FLAGS flags = script->GetRunFlags();
    if (!(flags & (OXBEHAVIOR_ACTIVATENEXTFRAME | OXBEHAVIOR_DEACTIVATENEXTFRAME)))
        return;
    script->Activate((flags & OXBEHAVIOR_ACTIVATENEXTFRAME) ? 1 : 0, (flags & OXBEHAVIOR_RESETNEXTFRAME) ? 1 : 0);
    script->ModifyFlags(0, OXBEHAVIOR_ACTIVATENEXTFRAME | OXBEHAVIOR_RESETNEXTFRAME | OXBEHAVIOR_DEACTIVATENEXTFRAME);
}

void OXBehaviorManager::ApplyPendingActivations()
{
    // Indexes are read again at every step: an activation callback may edit
    // the lists.
    for (int index = 0; index < m_ActiveObjects.Size(); ++index) {
        OXBeObject* object = static_cast<OXBeObject*>(m_ActiveObjects[index]);
        if (!object)
            continue;
        // Most scripts have no request: their word is looked at here, from
        // the object's array, read again at every step as GetScript reads it.
        for (int script = 0;; ++script) {
            const XObjectPointerArray* scripts = object->m_ScriptArray;
            if (!scripts || scripts->Begin() + script >= scripts->End())
                break;
            if (OXBehavior* behavior = static_cast<OXBehavior*>(scripts->Begin()[script]);
                behavior && (behavior->GetRunFlags() & (OXBEHAVIOR_ACTIVATENEXTFRAME | OXBEHAVIOR_DEACTIVATENEXTFRAME)))
                ApplyActivationRequest(behavior);
        }
    }
}

// ---------------------------------------------------------------------------
// The frame

void OXBehaviorManager::PrepareFrame(float deltaTime)
{
    OXBehaviorContext& record = m_Context->GetBehaviorContext();
    OXLevel* level = m_Context->GetCurrentLevel();
    record.CurrentScene = level ? level->GetCurrentScene() : nullptr;
    record.DeltaTime = deltaTime;
}

// Inline in the frame's loop, its only caller.
__attribute__((always_inline)) inline void OXBehaviorManager::ExecuteObject(OXBeObject* object, float deltaTime)
{
    // A character's animation moves its body parts before its scripts read them.
    if (object->GetClassID() == OXCID_CHARACTER)
        if (OXCharacter* character = OXCharacter::Cast(object); character && character->IsAutomaticProcess())
            character->ProcessAnimation(deltaTime);
    if (!m_Context->IsProfilingEnable()) {
        object->ExecuteBehaviors(deltaTime);
        return;
    }
    NuTimeProfiler timer;
    object->ExecuteBehaviors(deltaTime);
    const float elapsed = timer.Current();
    object->m_LastExecutionTime += elapsed;
    m_Context->GetCurrentFrameStats().BehaviorCodeExecution += elapsed;
}

// One hint a listed object; those of positions new to the list name nothing.
void OXBehaviorManager::PrepareRunLines()
{
    const int had = m_RunLines.Size();
    const int count = m_ActiveObjects.Size();
    if (had == count)
        return;
    m_RunLines.Resize(count);
    for (int index = had; index < count; ++index)
        m_RunLines[index] = RunLines{};
}

// What the next run of a listed object that just ran will read first.
void OXBehaviorManager::NoteRunLines(OXBeObject* object, RunLines& lines)
{
    const XObjectPointerArray* scripts = object->m_ScriptArray;
    OXBehavior* script = scripts && scripts->Size() > 0 ? static_cast<OXBehavior*>((*scripts)[0]) : nullptr;
    const OXBehaviorGraphData* graph = script ? script->PeekGraphData() : nullptr;
    const OXBehaviorGraphPlan* plan = graph ? graph->Plan.get() : nullptr;
    // A fetch of no address may still cost a walk of the page tables: what
    // is missing names the object, fetched anyway.
    auto orObject = [object](const void* at) -> const void* { return at ? at : object; };
    lines.Object = object;
    lines.Scripts = orObject(scripts);
    lines.ScriptEntries = orObject(scripts ? scripts->Begin() : nullptr);
    lines.Script = orObject(script);
    lines.Graph = orObject(graph);
    lines.Plan = orObject(plan);
    // Every run reads the records, the outputs and edges its crossings
    // follow and sets crossed marks: the block up to the marks' end.
    lines.Block = orObject(plan ? plan->Block : nullptr);
    lines.BlockTurns = 0;
    if (plan && plan->Block) {
        const auto* block = static_cast<const char*>(plan->Block);
        const auto* end = reinterpret_cast<const char*>(plan->CrossedIn.data() + plan->CrossedIn.size());
        const auto turns = static_cast<uint32_t>((end - block + FetchTurn - 1) / FetchTurn);
        lines.BlockTurns = turns < MostBlockTurns ? turns : MostBlockTurns;
    }
    // A link that counts is read again at the end of every run.
    const bool counts = plan && plan->CountedSlot < plan->LinkRecords.size();
    lines.CountedRecord = orObject(counts ? &plan->LinkRecords[plan->CountedSlot] : nullptr);
    // The start fills the graph's own stack from its first entry.
    lines.Stack = orObject(graph ? graph->Stack.Begin() : nullptr);
}

// Fetching never faults, whatever the address now holds.
__attribute__((always_inline)) inline void OXBehaviorManager::FetchRunLines(const RunLines& lines)
{
    // A position new to the list has no hint yet.
    const char* object = static_cast<const char*>(lines.Object);
    if (!object)
        return;
    const char* script = static_cast<const char*>(lines.Script);
    __builtin_prefetch(object);
    __builtin_prefetch(object + LineBytes);
    __builtin_prefetch(lines.Scripts);
    __builtin_prefetch(lines.ScriptEntries);
    __builtin_prefetch(script);
    __builtin_prefetch(script + LineBytes);
    const char* plan = static_cast<const char*>(lines.Plan);
    __builtin_prefetch(lines.Graph);
    __builtin_prefetch(plan);
    __builtin_prefetch(plan + LineBytes);
    const char* block = static_cast<const char*>(lines.Block);
    auto fetchTurn = [block](int turn) __attribute__((always_inline)) {
        const char* at = block + turn * FetchTurn;
        __builtin_prefetch(at, 1);
        __builtin_prefetch(at + LineBytes, 1);
        __builtin_prefetch(at + 2 * LineBytes, 1);
        __builtin_prefetch(at + 3 * LineBytes, 1);
    };
    // Without a loop's count: one instruction a line.
    static_assert(MostBlockTurns == 6);
    switch (lines.BlockTurns) {
    case 6:
        fetchTurn(5);
        [[fallthrough]];
    case 5:
        fetchTurn(4);
        [[fallthrough]];
    case 4:
        fetchTurn(3);
        [[fallthrough]];
    case 3:
        fetchTurn(2);
        [[fallthrough]];
    case 2:
        fetchTurn(1);
        [[fallthrough]];
    case 1:
        fetchTurn(0);
        break;
    default:
        break;
    }
    // One line, with what that end reads of its start edge.
    __builtin_prefetch(lines.CountedRecord, 1);
    __builtin_prefetch(lines.Stack, 1);
}

OXERROR OXBehaviorManager::Execute(float deltaTime)
{
    NuTimeProfiler timer;
    m_Context->SetDeferredDestroyPhase(1);
    PrepareFrame(deltaTime);
    ManageObjectsActivity();
    ApplyPendingActivations();
    // Objects destroyed meanwhile stay until the end of the processing; the
    // list itself may shrink (a scene launched by a block empties it).
    PrepareRunLines();
    for (int index = 0; index < m_ActiveObjects.Size(); ++index) {
        if (index + FetchAhead < m_RunLines.Size())
            FetchRunLines(m_RunLines[index + FetchAhead]);
        OXBeObject* object = GetObjectA(index);
        ExecuteObject(object, deltaTime);
        // Only an object still listed is known to stand. A hint of the same
        // object is noted again every few frames only: what it names moves
        // seldom, and a stale hint costs a line fetched for nothing.
        if (index < m_RunLines.Size() && index < m_ActiveObjects.Size() && m_ActiveObjects[index] == object) {
            RunLines& lines = m_RunLines[index];
            if (lines.Object != object || ((m_FrameMark + static_cast<uint32_t>(index)) & NoteEvery) == 0)
                NoteRunLines(object, lines);
        }
    }
    m_Context->GetCurrentFrameStats().TotalBehaviorExecution = timer.Current();
    m_Context->SetDeferredDestroyPhase(0);
    return OX_OK;
}

OXERROR OXBehaviorManager::ExecuteDebugStart(float deltaTime)
{
    m_Context->GetCurrentFrameStats().TotalBehaviorExecution = 0.0f;
    PrepareFrame(deltaTime);
    ManageObjectsActivity();
    if (OXDebugContext* debug = m_Context->GetDebugContext())
        debug->Init(m_ActiveObjects, deltaTime);
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Manager events

OXERROR OXBehaviorManager::PreProcess()
{
    ClearExecutedMarks();
    return OX_OK;
}

OXERROR OXBehaviorManager::PreClearAll() { return RemoveAllObjects(); }

OXERROR OXBehaviorManager::OnOXPause()
{
    m_Context->WarnAllBehaviors(OXCB_PAUSE);
    return OX_OK;
}

OXERROR OXBehaviorManager::OnOXPlay()
{
    m_Context->WarnAllBehaviors(OXCB_RESUME);
    return OX_OK;
}

OXERROR OXBehaviorManager::SequenceToBeDeleted(OX_ID*, int)
{
    m_ActiveObjects.Check();
    m_ExecutedBehaviors.Check();
    return OX_OK;
}

OXERROR OXBehaviorManager::SequenceDeleted(OX_ID*, int)
{
    for (int slot = 0; slot < m_NextFrameTable.SlotCount(); ++slot)
        if (m_NextFrameTable.IsUsed(slot) && !m_Context->GetObjectA(m_NextFrameTable.GetKey(slot)))
            m_NextFrameTable.RemoveSlot(slot);
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Saving the iteration limit

OXStateChunk* OXBehaviorManager::SaveData(OXFile* file)
{
    if (m_MaxIteration == OX_BEHAVIOR_DEFAULT_MAXITERATION)
        return nullptr;
    OXStateChunk* chunk = CreateOXStateChunk(0, file);
    if (!chunk)
        return nullptr;
    chunk->StartWrite();
    chunk->WriteIdentifier(MaxIterationIdentifier);
    chunk->WriteInt(m_MaxIteration);
    chunk->CloseChunk();
    return chunk;
}

OXERROR OXBehaviorManager::LoadData(OXStateChunk* chunk, OXFile*)
{
    if (!chunk) {
        m_MaxIteration = OX_BEHAVIOR_DEFAULT_MAXITERATION;
        return OXERR_INVALIDPARAMETER;
    }
    chunk->StartRead();
    // A section too short to hold the count leaves the limit as it is.
    if (chunk->SeekIdentifierAndReturnSize(MaxIterationIdentifier) >= static_cast<int>(sizeof(int32_t)))
        m_MaxIteration = chunk->ReadInt();
    return OX_OK;
}
