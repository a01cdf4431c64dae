#pragma once
// A behaviour: a building block that calls a block library's function, a
// graph of sub-behaviours wired by links between their pins, or a script (a
// graph placed on a behavioural object). Every behaviour has pins, input,
// output and local parameters, a priority, a compatible class, an owner and,
// inside a graph, a parent.
#include <memory>

#include "OXBehaviorContext.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorPrototype.h"
#include "OXObjectManager.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"
#include "OXSceneObject.h"
#include "XArray.h"
#include "XObjectPointerArray.h"
#include "XSObjectPointerArray.h"
#include "XSmallObjectPointerArray.h"

class OXBeObject;
class OXBehaviorLink;
class OXBehaviorManager;
class OXParameter;
class OXParameterOperation;
class OXScene;
struct OXBehaviorGraphPlan;
struct OXBehaviorGraphPlanEdge;
struct OXStats;

typedef uint32_t OX_BEHAVIOR_FLAGS;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_ACTIVE = 0x1;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_SCRIPT = 0x2;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_USEFUNCTION = 0x8;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_WAITSFORMESSAGE = 0x40;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_TOPMOST = 0x4000;
// A building block.
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_PROTOTYPE = 0x8000;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_TARGETABLE = 0x40000;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_INSTACK = 0x100000;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_EXECUTEDTHISFRAME = 0x200000;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_DEACTIVATENEXTFRAME = 0x400000;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_RESETNEXTFRAME = 0x800000;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_ACTIVATENEXTFRAME = 0x10000000;
// Declared by a block's prototype and spread to every enclosing graph; such
// behaviours are left out of a copy of their owner.
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_NOTCOPIED = 0x20000000;
constexpr OX_BEHAVIOR_FLAGS OXBEHAVIOR_RESETED = 0x80000000;

// GetType answers.
enum OX_BEHAVIOR_TYPE : int {
    OX_BEHAVIORTYPE_BUILDINGBLOCK = 0,
    OX_BEHAVIORTYPE_SCRIPT = 1,
    OX_BEHAVIORTYPE_GRAPH = 4,
};

struct OXBehaviorBlockData
{
    OXGUID Guid;
    OXBehaviorFunction Function = nullptr;
    OXBehaviorCallback Callback = nullptr;
    uint32_t CallbackMask = 0;
    void* CallbackArg = nullptr;
    uint32_t Version = 0;
};

// An object a behaviour found by id, kept with the object table's count of
// removals at the time: while the count stands still, the id still names
// that object, so the next look-up and class test are skipped.
template <class T>
struct OXKeptObject
{
    T* Object = nullptr;
    uint64_t Removals = 0;
    OX_ID Id = 0;

    // objects is the table the object was found in, whenever one is kept.
    T* Under(OX_ID id, const OXObjectManager* objects) const
    {
        return Object && Id == id && objects->TableRemovals() == Removals ? Object : nullptr;
    }
};

// What a graph step reads and writes of a behaviour: its flags, priority,
// executed mark, the activity of its first 32 inputs and outputs and its
// function. A behaviour keeps it in itself until its graph's compiled form
// takes it into that form's record of the step, where the run reads it
// contiguously; every accessor of the behaviour reads and writes it where
// it lives, and the form hands it back before the record goes.
struct OXBehaviorRunState
{
    OX_BEHAVIOR_FLAGS Flags = OXBEHAVIOR_TOPMOST | OXBEHAVIOR_PROTOTYPE | OXBEHAVIOR_USEFUNCTION;
    int Priority = 0;
    // The manager's frame number when the behaviour last ran; 0, never.
    uint32_t ExecutedMark = 0;
    // In a record whose every output k keeps its activity in bit k of
    // OutputActivity: where the step's outputs start among the form's (a
    // step whose word is then 0 has no output to follow). OutputsApart
    // otherwise, and in a behaviour's own storage.
    static constexpr uint32_t OutputsApart = 0xFFFFFFFF;
    uint32_t FirstOutput = OutputsApart;
    OXPinActivity InputActivity;
    OXPinActivity OutputActivity;
    // The block's function, as its block data holds it.
    OXBehaviorFunction Function = nullptr;
    // In a compiled form's record: the behaviour whose state it holds, null
    // once handed back. Null in a behaviour's own storage.
    OXBehavior* Behavior = nullptr;
};

// The block whose step a graph ran last from its compiled record, with
// that record: the block's own pin accessors reach its state here without
// reading the behaviour. A move of the block's state follows it here and
// the block's end clears it, so Run is always Behavior's m_Run.
struct OXCurrentStep
{
    const OXBehavior* Behavior = nullptr;
    OXBehaviorRunState* Run = nullptr;
};

// A behaviour on its graph's stack, with where its run state lived when it
// was pushed or when the stack was last brought up to date.
struct OXStackEntry
{
    OXBehavior* Behavior;
    OXBehaviorRunState* State;
};

struct OXBehaviorGraphPlanRelease
{
    void operator()(OXBehaviorGraphPlan* plan) const;
};

// What a run reads of a graph fills its first line; the plan is declared
// after the stack, so that its release, which may write the stack out,
// comes first.
struct alignas(64) OXBehaviorGraphData
{
    // Execution stack; its top is the last entry. Its capacity follows the
    // sub-behaviour count, and the in-stack flag keeps each behaviour in it
    // at most once, so pushing never allocates.
    XArray<OXStackEntry> Stack;
    // Links whose delay is running.
    XObjectPointerArray CountingLinks;
    // The count of run state moves when the entries' states were last
    // brought up to date.
    uint64_t StackMoves = 0;
    // The compiled form, made before a run when missing or stale.
    std::unique_ptr<OXBehaviorGraphPlan, OXBehaviorGraphPlanRelease> Plan;
    // Sorted by priority, highest first.
    XObjectPointerArray SubBehaviors;
    XObjectPointerArray Operations;
    XObjectPointerArray SubBehaviorLinks;
};

class OXBehavior : public OXSceneObject
{
public:
    explicit OXBehavior(OXContext* context, const char* name = nullptr);
    ~OXBehavior() override;
    // Starts on a cache line, which the layout of the members counts on.
    static void* operator new(size_t size);
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* object) noexcept;
    static void operator delete(void* object, const std::nothrow_t&) noexcept;

    // Object life cycle.
    OX_CLASSID GetClassID() override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void PostLoad() override;
    void PreDelete() override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;

    // Kind and prototype binding.
    void UseFunction();
    void UseGraph();
    void SetType(int type);
    int GetType() const;
    int IsUsingFunction() const { return (m_Run->Flags & OXBEHAVIOR_USEFUNCTION) ? 1 : 0; }
    // OXBEHAVIOR_EXECUTEDTHISFRAME is not kept in the word: a behaviour is
    // marked with its manager's frame number, and the mark lapses when the
    // manager starts a new frame.
    OX_BEHAVIOR_FLAGS GetFlags() const;
    void SetFlags(OX_BEHAVIOR_FLAGS flags);
    OX_BEHAVIOR_FLAGS ModifyFlags(OX_BEHAVIOR_FLAGS add, OX_BEHAVIOR_FLAGS remove);
    bool IsExecutedThisFrame() const;
    // GetFlags without OXBEHAVIOR_EXECUTEDTHISFRAME, read without the
    // manager's frame number.
    OX_BEHAVIOR_FLAGS GetRunFlags() const { return m_Run->Flags; }
    OXERROR InitFromPrototype(OXBehaviorPrototype* prototype);
    OXERROR InitFromGuid(OXGUID guid);
    OXERROR InitFctPtrFromPrototype(OXBehaviorPrototype* prototype);
    OXERROR InitFctPtrFromGuid(OXGUID guid);
    OXBehaviorPrototype* GetPrototype() const;
    OXGUID GetPrototypeGuid() const;
    const char* GetPrototypeName() const;
    OXBehaviorFunction GetFunction() const;
    void SetFunction(OXBehaviorFunction function);
    void SetCallbackFunction(OXBehaviorCallback callback);
    uint32_t GetVersion() const;
    void SetVersion(uint32_t version);
    // Forgets the function and callback, and keeps its own copies of the
    // names it shared, for a prototype that goes away.
    void ForgetFunctions();
    OXBehaviorBlockData* GetBlockData() const { return m_BlockData; }
    OXBehaviorGraphData* GetGraphData() const
    {
        SettleFoldedStack();
        return m_GraphData;
    }
    // The graph data as it stands, a folded stack left where it is: for
    // what only looks at where the data lies.
    const OXBehaviorGraphData* PeekGraphData() const { return m_GraphData; }
    // A graph whose compiled form pushes nothing runs its steps from its
    // records, its stack standing in their in-stack flags; anything that
    // reads or changes a stack, an in-stack flag or where the records' states
    // live writes that stack out first.
    static void SettleFoldedStack()
    {
        if (__builtin_expect(s_FoldedGraph != nullptr, 0))
            WriteFoldedStack();
    }

    // Pins.
    OXBehaviorIO* CreateInput(const char* name = nullptr);
    OXBehaviorIO* CreateOutput(const char* name = nullptr);
    int AddInput(const char* name = nullptr);
    int AddOutput(const char* name = nullptr);
    OXBehaviorIO* GetInput(int index) const;
    OXBehaviorIO* GetOutput(int index) const;
    int GetInputCount() const { return m_InputArray.Size(); }
    int GetOutputCount() const { return m_OutputArray.Size(); }
    int GetInputPosition(OXBehaviorIO* pin) const;
    int GetOutputPosition(OXBehaviorIO* pin) const;
    OXERROR DeleteInput(int index);
    OXERROR DeleteOutput(int index);
    OXBehaviorIO* RemoveInput(int index);
    OXBehaviorIO* RemoveOutput(int index);
    OXBehaviorIO* ReplaceInput(int index, OXBehaviorIO* pin);
    OXBehaviorIO* ReplaceOutput(int index, OXBehaviorIO* pin);
    // Blocks call these at every run: they are inline.
    [[gnu::always_inline]] void ActivateInput(int index, int active = 1)
    {
        ActivatePin(PinState().InputActivity, m_InputArray, index, active);
    }
    [[gnu::always_inline]] void ActivateOutput(int index, int active = 1)
    {
        ActivatePin(PinState().OutputActivity, m_OutputArray, index, active);
    }
    // ActivateInput(i, 0) for every input, then ActivateOutput(o, 1) for
    // every output, as a block that passes its activation on does: two word
    // writes when this behaviour keeps the activity of every pin.
    void ConsumeInputsFireOutputs()
    {
        OXBehaviorRunState& state = PinState();
        const int inputs = m_InputArray.Size();
        const int outputs = m_OutputArray.Size();
        // Both sizes below 32 (neither is negative), in one test.
        if (static_cast<unsigned>(inputs | outputs) < 32u) [[likely]] {
            const uint32_t inputBits = (1u << inputs) - 1u;
            const uint32_t outputBits = (1u << outputs) - 1u;
            // Every slot of both lists kept, in one test.
            if (((inputBits & ~state.InputActivity.Bound) | (outputBits & ~state.OutputActivity.Bound)) == 0)
                [[likely]] {
                state.InputActivity.Active &= ~inputBits;
                state.OutputActivity.Active |= outputBits;
                return;
            }
        }
        ConsumeInputsFireOutputsOneByOne(inputs, outputs);
    }
    // The lowest input from first on that IsInputActive finds active, -1
    // for none: one look at the word when this behaviour keeps every slot
    // from first to the list's end.
    [[gnu::always_inline]] int FirstActiveInput(int first) const
    {
        const OXPinActivity& word = PinState().InputActivity;
        const int inputs = m_InputArray.Size();
        // Both within the word (neither negative), in one test.
        if (static_cast<unsigned>(first) < 32u && static_cast<unsigned>(inputs) <= 32u) [[likely]] {
            // Empty when the list ends at or before first.
            const uint32_t slots = LowSlots(inputs) & ~LowSlots(first);
            if ((slots & ~word.Bound) == 0) [[likely]] {
                const uint32_t active = word.Active & slots;
                return active ? __builtin_ctz(active) : -1;
            }
        }
        return FirstActiveInputOneByOne(first);
    }
    // ActivateOutput(o, 1) for every output o but skipped, as a block that
    // fires all outputs but one does: one word write when this behaviour
    // keeps every output.
    [[gnu::always_inline]] void ActivateOutputsBut(int skipped)
    {
        OXBehaviorRunState& state = PinState();
        const int outputs = m_OutputArray.Size();
        if (static_cast<unsigned>(outputs) <= 32u) [[likely]] {
            const uint32_t slots = LowSlots(outputs);
            if ((slots & ~state.OutputActivity.Bound) == 0) [[likely]] {
                // A skipped slot outside the word skips nothing kept.
                const uint32_t skip = static_cast<unsigned>(skipped) < 32u ? 1u << skipped : 0u;
                state.OutputActivity.Active |= slots & ~skip;
                return;
            }
        }
        ActivateOutputsButOneByOne(skipped);
    }
    // The words that keep the activity of every pin, for a block that reads
    // and changes its pins a word at a time: with the slots of both lists
    // when each has at most 32 pins and this behaviour keeps every slot;
    // null words otherwise, where the accessors above take pin by pin.
    struct KeptPins
    {
        OXPinActivity* Inputs;
        OXPinActivity* Outputs;
        uint32_t InputSlots;
        uint32_t OutputSlots;
    };
    [[gnu::always_inline]] KeptPins KeptPinWords() const
    {
        OXBehaviorRunState& state = PinState();
        const int inputs = m_InputArray.Size();
        const int outputs = m_OutputArray.Size();
        if (static_cast<unsigned>(inputs) <= 32u && static_cast<unsigned>(outputs) <= 32u) [[likely]] {
            const uint32_t inputSlots = LowSlots(inputs);
            const uint32_t outputSlots = LowSlots(outputs);
            if (((inputSlots & ~state.InputActivity.Bound) | (outputSlots & ~state.OutputActivity.Bound)) == 0)
                [[likely]]
                return { &state.InputActivity, &state.OutputActivity, inputSlots, outputSlots };
        }
        return { nullptr, nullptr, 0, 0 };
    }
    [[gnu::always_inline]] uint32_t IsInputActive(int index) const
    {
        return IsPinActive(PinState().InputActivity, m_InputArray, index);
    }
    [[gnu::always_inline]] uint32_t IsOutputActive(int index) const
    {
        return IsPinActive(PinState().OutputActivity, m_OutputArray, index);
    }
    // The activity of the first 32 inputs and outputs whose pins this
    // behaviour keeps (Bound), one bit a slot.
    const OXPinActivity& GetInputActivity() const { return m_Run->InputActivity; }
    const OXPinActivity& GetOutputActivity() const { return m_Run->OutputActivity; }

    // Parameters.
    OXParameterIn* CreateInputParameter(const char* name, int type);
    OXParameterIn* CreateInputParameter(const char* name, OXGUID type);
    OXParameterOut* CreateOutputParameter(const char* name, int type);
    OXParameterOut* CreateOutputParameter(const char* name, OXGUID type);
    OXParameterLocal* CreateLocalParameter(const char* name, int type);
    OXParameterLocal* CreateLocalParameter(const char* name, OXGUID type);
    OXParameterIn* InsertInputParameter(int position, const char* name, int type);
    OXParameterOut* InsertOutputParameter(int position, const char* name, int type);
    void AddInputParameter(OXParameterIn* parameter);
    void AddOutputParameter(OXParameterOut* parameter);
    void AddLocalParameter(OXParameterLocal* parameter);
    OXERROR ExportInputParameter(OXParameterIn* parameter);
    OXERROR ExportOutputParameter(OXParameterOut* parameter);
    OXParameterIn* RemoveInputParameter(int index);
    OXParameterOut* RemoveOutputParameter(int index);
    OXParameterLocal* RemoveLocalParameter(int index);
    OXParameterIn* ReplaceInputParameter(int index, OXParameterIn* parameter);
    OXParameterOut* ReplaceOutputParameter(int index, OXParameterOut* parameter);
    // Blocks read their parameters at every run: these are inline.
    [[gnu::always_inline]] OXParameterIn* GetInputParameter(int index) const
    {
        return static_cast<OXParameterIn*>(ObjectAt(m_InParameterArray, index));
    }
    [[gnu::always_inline]] OXParameterOut* GetOutputParameter(int index) const
    {
        return static_cast<OXParameterOut*>(ObjectAt(m_OutParameterArray, index));
    }
    [[gnu::always_inline]] OXParameterLocal* GetLocalParameter(int index) const
    {
        return static_cast<OXParameterLocal*>(ObjectAt(m_LocalParameterArray, index));
    }
    // The output list's entries in place, for a block that takes several at
    // once: valid while the list is unchanged.
    OXObject* const* OutputParameterEntries() const { return m_OutParameterArray.Begin(); }
    int GetInputParameterCount() const { return m_InParameterArray.Size(); }
    int GetOutputParameterCount() const { return m_OutParameterArray.Size(); }
    int GetLocalParameterCount() const { return m_LocalParameterArray.Size(); }
    // The parameter an input reads from, null for no input or no source:
    // input->ResolveSource(), kept for the first inputs.
    [[gnu::always_inline]] OXParameter* GetInputSource(int index) const
    {
        // A kept slot answers without a look at the list.
        if (static_cast<unsigned>(index) < static_cast<unsigned>(OXInputSourceCache::Slots)) {
            if (m_InputSources.Holds(index)) [[likely]]
                return m_InputSources.Source(index);
        } else if (m_MoreInputSources.Holds(index)) {
            return m_MoreInputSources.Source(index);
        }
        return KeepInputSource(index);
    }
    // GetInputSource of inputs 0 to count - 1 (count at most
    // OXInputSourceCache::Slots) into sources when every one is kept
    // resolved, without a look-up of the list or the inputs; false
    // otherwise, where GetInputSource resolves and keeps them. Nothing
    // is resolved or kept, so a block may peek before it reads.
    [[gnu::always_inline]] bool PeekInputSources(int count, OXParameter** sources) const
    {
        return m_InputSources.Peek(count, sources);
    }
    // The same for inputs first to first + count - 1 past those (first at
    // least OXInputSourceCache::Slots, first + count at most
    // OXMoreInputSources::End): one test of their block for them all, in
    // place of a look-up of the list and the block at each read.
    [[gnu::always_inline]] bool PeekMoreInputSources(int first, int count, OXParameter** sources) const
    {
        return m_MoreInputSources.Peek(first, count, sources);
    }
    int GetInputParameterPosition(OXParameterIn* parameter) const;
    int GetOutputParameterPosition(OXParameterOut* parameter) const;
    int GetLocalParameterPosition(OXParameterLocal* parameter) const;
    OXERROR GetInputParameterValue(int index, void* buffer);
    void* GetInputParameterReadDataPtr(int index);
    OXObject* GetInputParameterObject(int index);
    OXERROR GetOutputParameterValue(int index, void* buffer);
    OXERROR GetLocalParameterValue(int index, void* buffer);
    void* GetOutputParameterWriteDataPtr(int index);
    void* GetLocalParameterWriteDataPtr(int index);
    void* GetLocalParameterReadDataPtr(int index);
    OXObject* GetOutputParameterObject(int index);
    OXObject* GetLocalParameterObject(int index);
    OXERROR SetOutputParameterValue(int index, const void* buffer, int size = 0);
    OXERROR SetLocalParameterValue(int index, const void* buffer, int size = 0);
    OXERROR SetOutputParameterObject(int index, OXObject* object);
    OXERROR SetLocalParameterObject(int index, OXObject* object);
    void EnableInputParameter(int index, int enable);
    int IsInputParameterEnabled(int index) const;
    void EnableOutputParameter(int index, int enable);
    int IsOutputParameterEnabled(int index) const;
    int IsLocalParameterSetting(int index) const;
    static void SetInputParameterDefaultValue(OXParameterIn* input, OXParameter* parameter);

    // Target.
    void SetAsTargetable(int targetable = 1);
    int IsTargetable() const { return (m_Run->Flags & OXBEHAVIOR_TARGETABLE) ? 1 : 0; }
    OXERROR UseTarget(int use = 1);
    int IsUsingTarget() const { return GetTargetParameter() ? 1 : 0; }
    OXBeObject* GetTarget() const
    {
        // Id 0 names no object: without a target parameter the owner is the target.
        if (m_TargetParameterID == 0)
            return GetOwner();
        return TargetOf(GetTargetParameter());
    }
    OXParameterIn* GetTargetParameter() const;
    OXParameterIn* ReplaceTargetParameter(OXParameterIn* parameter);
    OXParameterIn* RemoveTargetParameter();

    // Graph content.
    OXERROR AddSubBehavior(OXBehavior* behavior);
    OXBehavior* RemoveSubBehavior(int index);
    OXBehavior* RemoveSubBehavior(OXBehavior* behavior);
    OXBehavior* GetSubBehavior(int index) const;
    int GetSubBehaviorCount() const;
    OXERROR AddSubBehaviorLink(OXBehaviorLink* link);
    OXBehaviorLink* RemoveSubBehaviorLink(int index);
    OXBehaviorLink* RemoveSubBehaviorLink(OXBehaviorLink* link);
    OXBehaviorLink* GetSubBehaviorLink(int index) const;
    int GetSubBehaviorLinkCount() const;
    OXERROR AddParameterOperation(OXParameterOperation* operation);
    OXParameterOperation* RemoveParameterOperation(int index);
    OXParameterOperation* RemoveParameterOperation(OXParameterOperation* operation);
    OXParameterOperation* GetParameterOperation(int index) const;
    int GetParameterOperationCount() const;
    int GetShortestDelay(OXBehavior* behavior);
    void AdoptOperations();

    // Ownership and order.
    // OXBeObject::Cast(OXGetObject(context, owner id)).
    OXBeObject* GetOwner() const
    {
        if (OXBeObject* kept = m_KeptOwner.Under(m_OwnerID, m_KeptObjects))
            return kept;
        return FindOwner();
    }
    OXERROR SetOwner(OXBeObject* owner, int callback = 1);
    OXERROR SetSubBehaviorOwner(OXBeObject* owner, int callback = 1);
    OXBehavior* GetParent() const;
    OXBehavior* GetOwnerScript() const;
    OX_CLASSID GetCompatibleClassID() const { return m_CompatibleClassID; }
    void SetCompatibleClassID(OX_CLASSID classId) { m_CompatibleClassID = classId; }
    int GetPriority() const { return m_Run->Priority; }
    void SetPriority(int priority);
    int IsParentScriptActiveInScene(OXScene* scene);
    OXStateChunk* GetInterfaceChunk() const { return m_InterfaceChunk; }
    void SetInterfaceChunk(OXStateChunk* chunk);
    float GetLastExecutionTime() const { return m_LastExecutionTime; }
    void AddExecutionTime(float milliseconds) { m_LastExecutionTime += milliseconds; }
    // Clears the executed mark and the execution time, here and below.
    void ResetExecutionState();
    // Higher priority first in an ascending sort; arguments point at behaviour pointers.
    static int ComparePriority(const void* first, const void* second);

    // Execution.
    int Execute(float deltaTime);
    int ExecuteFunction();
    void StartGraph();
    void EndGraph();
    void PropagateOutputs(OXBehavior* executed);
    void Activate(int active, int reset = 0);
    int IsActive() const { return (m_Run->Flags & OXBEHAVIOR_ACTIVE) ? 1 : 0; }
    void ResetActivity();
    int CallCallbackFunction(uint32_t message);
    int CallSubBehaviorsCallbackFunction(uint32_t message, OXGUID* behaviorGuid = nullptr);
    void NotifyEdition();
    void NotifySettingsEdition();
    static void ReportError(OXBehavior* behavior, const char* text, const char* detail, int scriptLine,
                            int ownerLine);
    // Off, graphs run by walking their objects instead of their compiled
    // form; the tests check both runs against each other.
    static void UseCompiledGraphs(bool use);
    static bool UsesCompiledGraphs();

    // Finishes the structure once every object of a load exists.
    void FinishLoad();

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA();
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static OXBehavior* Cast(OXObject* object);

    static OX_CLASSID m_ClassID;

protected:
    static OXCurrentStep s_CurrentStep;
    // The graph whose stack stands in its records' in-stack flags, with
    // its form; null while every stack is in its entries.
    static OXBehaviorGraphData* s_FoldedGraph;
    static OXBehaviorGraphPlan* s_FoldedPlan;
    static void WriteFoldedStack();
    // Where the run state lives; the running block finds it without a read
    // of itself.
    OXBehaviorRunState& PinState() const
    {
        if (__builtin_expect(this == s_CurrentStep.Behavior, 1))
            return *s_CurrentStep.Run;
        return *m_Run;
    }
    // GetInputSource of a slot not kept: the list looked up, and the
    // answer kept where the slot may be.
    [[gnu::noinline]] OXParameter* KeepInputSource(int index) const;
    // The input list for a change of slots first to end - 1 (all of them by
    // default): the sources kept for those slots are forgotten first. Every
    // change of the list goes through here.
    XSmallObjectPointerArray& EditedInputParameters(int first = 0, int end = OXMoreInputSources::End)
    {
        m_InputSources.Forget(first, end);
        m_MoreInputSources.Forget(first, end);
        return m_InParameterArray;
    }
    // The look-up behind GetOwner, which keeps what it finds.
    OXBeObject* FindOwner() const;
    OXBeObject* TargetOf(OXParameterIn* target) const;
    static OXObject* ObjectAt(const XSmallObjectPointerArray& objects, int index)
    {
        return index >= 0 && index < objects.Size() ? objects[index] : nullptr;
    }
    static OXBehaviorIO* PinAt(const XSmallObjectPointerArray& pins, int index)
    {
        return index >= 0 && index < pins.Size() ? static_cast<OXBehaviorIO*>(pins[index]) : nullptr;
    }
    // The bit of a slot whose activity this behaviour keeps, 0 otherwise.
    static uint32_t KeptBit(const OXPinActivity& word, int index)
    {
        return static_cast<unsigned>(index) < 32u ? word.Bound & (1u << index) : 0u;
    }
    [[gnu::always_inline]] static void ActivatePin(OXPinActivity& word, const XSmallObjectPointerArray& pins, int index,
                                                   int active)
    {
        if (const uint32_t bit = KeptBit(word, index)) [[likely]] {
            if (active)
                word.Active |= bit;
            else
                word.Active &= ~bit;
        } else if (OXBehaviorIO* pin = PinAt(pins, index)) {
            pin->Activate(active);
        }
    }
    [[gnu::always_inline]] static uint32_t IsPinActive(const OXPinActivity& word, const XSmallObjectPointerArray& pins,
                                                       int index)
    {
        if (const uint32_t bit = KeptBit(word, index)) [[likely]]
            return (word.Active & bit) ? OX_BEHAVIORIO_ACTIVE : 0u;
        const OXBehaviorIO* pin = PinAt(pins, index);
        return pin ? pin->IsActive() : 0;
    }
    // The bits of slots 0 to count - 1, count at most 32.
    static uint32_t LowSlots(int count) { return static_cast<uint32_t>((uint64_t{ 1 } << count) - 1u); }
    // FirstActiveInput and ActivateOutputsBut pin by pin, out of line for
    // the same reason as below.
    [[gnu::noinline, gnu::cold]] int FirstActiveInputOneByOne(int first) const
    {
        for (int input = first; input < m_InputArray.Size(); ++input)
            if (IsInputActive(input))
                return input;
        return -1;
    }
    [[gnu::noinline, gnu::cold]] void ActivateOutputsButOneByOne(int skipped)
    {
        for (int output = 0; output < m_OutputArray.Size(); ++output)
            if (output != skipped)
                ActivateOutput(output, 1);
    }
    // ConsumeInputsFireOutputs pin by pin, out of line: a call in the usual
    // route's tail leaves the block that calls it without registers to save.
    [[gnu::noinline, gnu::cold]] void ConsumeInputsFireOutputsOneByOne(int inputs, int outputs)
    {
        for (int input = 0; input < inputs; ++input)
            ActivateInput(input, 0);
        for (int output = 0; output < outputs; ++output)
            ActivateOutput(output, 1);
    }
    // Every change of the pin lists is made between these two: the first
    // hands each kept activity back to its pin, the second takes the
    // activity of every pin of the first 32 slots that no other behaviour
    // keeps.
    void ReturnPinActivity();
    void KeepPinActivity();
    OXBehaviorIO* CreatePin(const char* name, uint32_t kind, XSmallObjectPointerArray& pins);
    OXERROR SetOwnerWithoutRollback(OXBeObject* owner, int callback);
    int CallOwnerCallback(uint32_t message, int callback);
    void WriteLockedMessage(int result);
    void SortSubBehaviors();
    OX_CLASSID CompatibleClassOfSubBehaviors() const;
    void NarrowParentClass();
    int IsAncestorOrSelf(const OXBehavior* behavior) const;
    int ShortestDelayFrom(OXBehavior* target, XArray<OXBehavior*>& visited);
    void ResetActivityRecursive();
    void PushOnStack(OXBehavior* behavior, OXBehaviorRunState* state);
    void PushOnCurrentStack(OXBehavior* behavior, OXBehaviorRunState* state);
    void InsertOnStack(OXBehavior* behavior, OXBehaviorRunState* state);
    // Points every stack entry at where its behaviour's run state lives now.
    void RefreshStackStates();
    void RunRecordStep(OXBehavior* behavior, OXBehaviorRunState& state, OXBehaviorManager* manager, OXStats& stats,
                       OXBehaviorContext& record);
    bool StaysActiveAfterRun() const;
    // EndGraph's body, inline in the graph run.
    void FinishGraph();
    // Execute without the timer; the graph run calls it for every step
    // while profiling is off.
    void UseBlockData(const OXBehaviorBlockData& data)
    {
        m_BlockStorage = data;
        m_BlockData = &m_BlockStorage;
        SyncFunction();
    }
    void DropBlockData()
    {
        m_BlockData = nullptr;
        SyncFunction();
    }
    // The run state's copy of the function follows the block data's.
    void SyncFunction() { m_Run->Function = m_BlockData ? m_BlockData->Function : nullptr; }
    // Moves the run state into a compiled form's record (when it lives in
    // the behaviour) or back into the behaviour, with the pins whose
    // activity it keeps. No graph edit is noted: nothing but the pins and
    // the form that moves it points at the state.
    void MoveRunState(OXBehaviorRunState* to);
    bool KeepsOwnRunState() const { return m_Run == &m_OwnRun; }
    friend void OXReturnRunStates(OXBehaviorGraphPlan& plan);
    // The mark that makes this behaviour executed in the current frame.
    uint32_t CurrentFrameMark() const;
    int Run(float deltaTime);
    void BeginRun(OXBehaviorManager* manager, OXStats* stats);
    int RunGraph(float deltaTime, OXBehaviorManager* manager);
    bool RunPlannedSteps(OXBehaviorGraphPlan& plan, int limit, int& iterations, OXBehaviorManager& manager,
                         OXContext& context);
    int RunFunction();
    void RunBlockStep(OXBehaviorManager* manager, OXStats& stats, OXBehaviorContext& record);
    void PropagateActiveOutputs(OXBehavior* executed, OXStats* stats);
    // The compiled form, remade first when stale; null when it cannot be made.
    OXBehaviorGraphPlan* CurrentPlan();
    OXBehaviorGraphPlan* RemadePlan();
    void CompilePlan(OXBehaviorGraphPlan& plan);
    bool StartPlannedGraph(OXBehaviorGraphPlan& plan, OXStats* stats, bool mayFold);
    bool FoldPlannedStack(OXBehaviorGraphPlan& plan);
    void RunFoldedSteps(OXBehaviorGraphPlan& plan, int limit, int& iterations, OXBehaviorManager& manager);
    template <bool Folded>
    bool RunPlannedStep(OXBehaviorRunState& state, OXBehavior* behavior, uint64_t epoch, uint64_t moves,
                        OXBehaviorManager& manager, OXStats& stats, OXBehaviorContext& record);
    void EndMovedStep(bool folded, OXBehaviorRunState& state, OXBehavior* behavior, uint64_t moves, int result,
                      OXBehaviorManager& manager, OXStats& stats);
    void ClearPlannedMarks(OXBehaviorGraphPlan& plan);
    void StartPlannedLinks(OXBehaviorGraphPlan& plan, uint32_t recordOutputs, OXStats* stats);
    uint32_t FillPlannedStack(OXBehaviorGraphPlan& plan);
    void CrossPlannedOutputs(OXBehaviorGraphPlan& plan, uint32_t first, uint32_t end, OXStats* stats);
    void CrossOutputsApart(OXBehaviorGraphPlan& plan, uint32_t first, uint32_t end, OXStats* stats);
    OXBehaviorRunState* CrossRecordOutputs(OXBehaviorGraphPlan& plan, OXBehaviorRunState& state, OXStats* stats,
                                           const XArray<OXStackEntry>& stack);
    OXBehaviorRunState* CrossRecordOutputsFrom(OXBehaviorGraphPlan& plan, OXBehaviorRunState& state, OXStats* stats,
                                               OXBehaviorRunState* held, const OXBehaviorGraphPlanEdge* edge,
                                               const OXBehaviorGraphPlanEdge* end, int slot, uint32_t waiting);
    void CrossHeldEdge(OXBehaviorGraphPlan& plan, const OXBehaviorGraphPlanEdge& edge, OXStats* stats,
                       OXBehaviorRunState*& held);
    void CrossPlannedEdges(OXBehaviorGraphPlan& plan, const OXBehaviorGraphPlanEdge* edge,
                           const OXBehaviorGraphPlanEdge* end, OXStats* stats);
    void CrossPlannedEdge(OXBehaviorGraphPlan& plan, const OXBehaviorGraphPlanEdge& edge, OXStats* stats);
    void CountPlannedEdge(OXBehaviorGraphPlan& plan, const OXBehaviorGraphPlanEdge& edge, OXStats* stats);
    void PropagatePlannedOutputs(OXBehaviorGraphPlan& plan, OXBehavior* executed, OXBehaviorRunState* record,
                                 OXStats* stats);
    uint32_t TrackedSlot(const OXBehaviorGraphPlan& plan, const OXBehaviorLink* link) const;
    void MarkPlannedLink(OXBehaviorGraphPlan& plan, OXBehaviorLink* link, uint32_t slot);
    bool CountPlannedLink(OXBehaviorGraphPlan& plan, uint32_t slot);
    bool IsOwnSubBehavior(const OXBehavior* behavior) const;
    bool BelongsToGraph(const OXBehavior* owner) const;
    void StartCounting(OXBehaviorLink* link, OXStats* stats);
    // Tells every link of both lists that this graph holds it.
    void NoteHeldLinks();
    void ApplyPrototypeNames(OXBehaviorPrototype* prototype);
    int CallFunctionGuarded(OXBehaviorFunction function);

    // Saving and loading.
    uint32_t SaveHeader() const;
    uint32_t SaveContent() const;
    void SaveCurrentLayout(OXStateChunk* chunk);
    void SaveObjectStates(OXStateChunk* chunk, uint32_t flags);
    void LoadCurrentLayout(OXStateChunk* chunk);
    void LoadOlderLayout(OXStateChunk* chunk);
    void LoadSeparateFields(OXStateChunk* chunk);
    void LoadSeparateLists(OXStateChunk* chunk);
    void LoadLists(OXStateChunk* chunk, uint32_t content);
    void LoadObjectStates(OXStateChunk* chunk);
    void BindAfterLoad(uint32_t blockFlag);

    // A behaviour starts on a cache line (see operator new), and its members
    // lie so that each reader takes as few lines as it can: the first holds
    // the base object's id and context with what the owner reads after each
    // run of a script; the second where the run state lives, the
    // behaviour's own state and a graph's data, all that a script's run
    // reads of it; the third both pin lists, which the blocks that pass
    // their activation on take whole; the fourth the output parameters and
    // the kept input sources, which every block reading its inputs takes;
    // the fifth the block's function and the later inputs' sources; the
    // sixth the locals, the target and the owner.
    float m_LastExecutionTime = 0.0f;
    OX_ID m_ParentID = 0;
    // Where the run state lives: m_OwnRun, or a record of the parent
    // graph's compiled form.
    OXBehaviorRunState* m_Run = &m_OwnRun;
    OXBehaviorRunState m_OwnRun;
    OXBehaviorGraphData* m_GraphData = nullptr;
    // Where the parent graph's compiled form keeps this behaviour.
    uint32_t m_GraphSlot = 0;
    OX_CLASSID m_CompatibleClassID = OXCID_BEOBJECT;
    OXStateChunk* m_InterfaceChunk = nullptr;
    XSmallObjectPointerArray m_OutputArray;
    XSmallObjectPointerArray m_InputArray;
    XSmallObjectPointerArray m_OutParameterArray;
    // The final sources of the first inputs, so a read skips the input.
    mutable OXInputSourceCache m_InputSources;
    OXBehaviorBlockData* m_BlockData = nullptr;
    // Where m_BlockData points while the behaviour is a building block.
    OXBehaviorBlockData m_BlockStorage;
    // Those of the next inputs, read by longer lists only.
    mutable OXMoreInputSources m_MoreInputSources;
    XSmallObjectPointerArray m_LocalParameterArray;
    OX_ID m_TargetParameterID = 0;
    OX_ID m_OwnerID = 0;
    // The owner last found, and the table that tells whether it still
    // stands (null: nothing kept).
    mutable const OXObjectManager* m_KeptObjects = nullptr;
    mutable OXKeptObject<OXBeObject> m_KeptOwner;
    XSmallObjectPointerArray m_InParameterArray;
};
