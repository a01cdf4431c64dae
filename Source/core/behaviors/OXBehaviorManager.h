#pragma once
// Runs the behavioural frame: keeps the objects whose scripts execute,
// applies at the start of each frame the additions and removals asked for
// during the previous one and the scripts' pending activation requests, then
// lets each listed object, highest priority first, execute its active
// scripts. Object destructions asked for while it runs are deferred to the
// end of the processing.
#include "OXBaseManager.h"
#include "OXBehavior.h"
#include "XObjectPointerArray.h"
#include "XOpenHashTable.h"

class OXBeObject;

// Bound of every graph run unless a composition says otherwise.
constexpr int OX_BEHAVIOR_DEFAULT_MAXITERATION = 8000;

class OXBehaviorManager : public OXBaseManager
{
public:
    explicit OXBehaviorManager(OXContext* context);
    ~OXBehaviorManager() override;

    OXStateChunk* SaveData(OXFile* file) override;
    OXERROR LoadData(OXStateChunk* chunk, OXFile* file) override;
    OXERROR PreClearAll() override;
    OXERROR PreProcess() override;
    OXERROR OnOXPause() override;
    OXERROR OnOXPlay() override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;
    OXERROR SequenceDeleted(OX_ID* objectIds, int count) override;
    uint32_t GetValidFunctionsMask() override;

    // The active list.
    OXERROR AddObject(OXBeObject* object);
    // Requests that take effect at the start of the next frame; they add up.
    OXERROR AddObjectNextFrame(OXBeObject* object);
    OXERROR RemoveObjectNextFrame(OXBeObject* object);
    OXERROR RemoveAllObjects();
    void SortObjects();
    int GetObjectsCount() const { return m_ActiveObjects.Size(); }
    OXBeObject* GetObjectA(int index) const;

    // Runs the active scripts once (delta in milliseconds).
    OXERROR Execute(float deltaTime);
    // Prepares a frame that the debug context then runs step by step.
    OXERROR ExecuteDebugStart(float deltaTime);
    void ManageObjectsActivity();

    // Limit of every graph run; not checked.
    int GetBehaviorMaxIteration() const { return m_MaxIteration; }
    void SetBehaviorMaxIteration(int count) { m_MaxIteration = count; }

    // What behaviours tell the manager while they execute.
    OXBehavior* GetCurrentBehavior() const { return m_CurrentBehavior; }
    void SetCurrentBehavior(OXBehavior* behavior) { m_CurrentBehavior = behavior; }
    // A behaviour marked executed (0x200000) this frame; the mark lapses at
    // the next PreProcess, which moves the frame number on instead of
    // visiting every marked behaviour.
    void AddExecutedBehavior(OXBehavior* behavior)
    {
        if (behavior)
            m_ExecutedBehaviors.PushBack(behavior);
    }
    int GetExecutedBehaviorCount() const { return m_ExecutedBehaviors.Size(); }
    // Never 0, the mark of a behaviour that did not run.
    uint32_t GetFrameMark() const { return m_FrameMark; }

    // Next-frame table, for inspection.
    int GetNextFrameSlotCount() const { return m_NextFrameTable.SlotCount(); }
    int GetNextFrameRequestCount() const { return m_NextFrameTable.Size(); }

    // Applies a script's pending activation request (flags 0x10000000,
    // 0x800000, 0x400000) and clears it.
    static void ApplyActivationRequest(OXBehavior* script);

protected:
    // Where the data of a listed object and its first script lay when they
    // last ran, by list position: fetched into the cache a few objects ahead
    // of the run, which would otherwise find each line one by one. A hint
    // that no longer holds only fetches lines for nothing.
    struct RunLines
    {
        const void* Object;
        // The object's script array and its entries, read before the script.
        const void* Scripts;
        const void* ScriptEntries;
        const void* Script;
        const void* Graph;
        const void* Plan;
        // The compiled form's block, of which the first BlockTurns turns of
        // the fetch hold what every run reads.
        const void* Block;
        // What the end of a run reads for the link the form counted last.
        const void* CountedRecord;
        const void* Stack;
        uint32_t BlockTurns;
    };
    void PrepareRunLines();
    static void NoteRunLines(OXBeObject* object, RunLines& lines);
    static void FetchRunLines(const RunLines& lines);

    OXERROR ChangeNextFrameCount(OXBeObject* object, int change);
    void ApplyPendingActivations();
    void ClearExecutedMarks();
    void ExecuteObject(OXBeObject* object, float deltaTime);
    void PrepareFrame(float deltaTime);

    XObjectPointerArray m_ExecutedBehaviors;
    uint32_t m_FrameMark = 1;
    XObjectPointerArray m_ActiveObjects;
    // Object id -> pending count of additions (positive) and removals (negative).
    XOpenHashTable<int, OX_ID> m_NextFrameTable;
    OXBehavior* m_CurrentBehavior = nullptr;
    int m_MaxIteration = OX_BEHAVIOR_DEFAULT_MAXITERATION;
    XArray<RunLines> m_RunLines;
};
