// Running behaviours: building-block calls, the graph run with its stack,
// links and delays, activation and the block callback protocol.
#include <cstdarg>
#include <cstdio>

#include "NuTimeProfiler.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorManager.h"
#include "OXContext.h"
#include "OXScene.h"

namespace {

constexpr int InfiniteLoopMessageSize = 512;
constexpr int ErrorMessageSize = 1024;

// The record is shared by every call; a nested call must not leave its own
// values behind for the caller that is still running.
class BehaviorContextScope
{
public:
    explicit BehaviorContextScope(OXBehaviorContext& record)
        : m_Record(record), m_Behavior(record.Behavior), m_Message(record.CallbackMessage),
          m_Argument(record.CallbackArg)
    {
    }
    ~BehaviorContextScope()
    {
        m_Record.Behavior = m_Behavior;
        m_Record.CallbackMessage = m_Message;
        m_Record.CallbackArg = m_Argument;
    }
    BehaviorContextScope(const BehaviorContextScope&) = delete;
    BehaviorContextScope& operator=(const BehaviorContextScope&) = delete;

private:
    OXBehaviorContext& m_Record;
    OXBehavior* m_Behavior;
    uint32_t m_Message;
    void* m_Argument;
};

// Successive appends into a fixed buffer, each cut to the room that remains.
class MessageBuilder
{
public:
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        const int room = ErrorMessageSize - m_Used;
        if (room <= 1)
            return;
        va_list arguments;
        va_start(arguments, format);
        const int written = std::vsnprintf(m_Text + m_Used, static_cast<size_t>(room), format, arguments);
        va_end(arguments);
        if (written > 0)
            m_Used += written < room ? written : room - 1;
    }
    const char* Text() const { return m_Text; }

private:
    char m_Text[ErrorMessageSize] = {};
    int m_Used = 0;
};

const char* NameOr(const OXObject* object, const char* fallback)
{
    return object && object->GetName() ? object->GetName() : fallback;
}

// Pins remembered by the start step of a graph run, shared by every graph:
// a start step ends before any sub-behaviour runs.
XArray<OXBehaviorIO*>& RememberedSources()
{
    static XArray<OXBehaviorIO*> pins;
    return pins;
}

XArray<OXBehaviorIO*>& RememberedDestinations()
{
    static XArray<OXBehaviorIO*> pins;
    return pins;
}

OXStats* FrameStats(OXContext* context) { return context ? &context->GetCurrentFrameStats() : nullptr; }

} // namespace

// ---------------------------------------------------------------------------
// Execute

int OXBehavior::Execute(float deltaTime)
{
    NuTimeProfiler timer;
    OXBehaviorManager* manager = m_Context ? m_Context->GetBehaviorManager() : nullptr;
    if (manager)
        manager->SetCurrentBehavior(this);
    if (OXStats* stats = FrameStats(m_Context))
        ++stats->BehaviorsExecuted;
    if (!(m_Flags & OXBEHAVIOR_EXECUTEDTHISFRAME)) {
        m_Flags |= OXBEHAVIOR_EXECUTEDTHISFRAME;
        if (manager)
            manager->AddExecutedBehavior(this);
    }

    int result = OXBR_OK;
    if (m_Flags & OXBEHAVIOR_USEFUNCTION) {
        result = ExecuteFunction();
    } else {
        StartGraph();
        const int limit = manager ? manager->GetBehaviorMaxIteration() : OX_BEHAVIOR_DEFAULT_MAXITERATION;
        int iterations = 0;
        while (m_GraphData && !m_GraphData->Stack.IsEmpty()) {
            if (iterations > limit) {
                result = OXBR_INFINITELOOP;
                char text[InfiniteLoopMessageSize];
                std::snprintf(text, sizeof(text), "ERROR : Infinite Loop Detected. Object %s : In Behavior %s:",
                              NameOr(GetOwner(), "?"), NameOr(this, "?"));
                m_Context->OutputToConsole(text, 1);
                break;
            }
            OXBehavior* next = m_GraphData->Stack.Back();
            m_GraphData->Stack.PopBack();
            next->m_Flags &= ~OXBEHAVIOR_INSTACK;
            ++iterations;
            next->Execute(deltaTime);
            if (manager)
                manager->SetCurrentBehavior(this);
            PropagateOutputs(next);
        }
        EndGraph();
    }

    if (manager)
        manager->SetCurrentBehavior(nullptr);
    if (m_Context && m_Context->IsProfilingEnable())
        m_LastExecutionTime += timer.Current();
    return result;
}

int OXBehavior::CallFunctionGuarded(OXBehaviorFunction function)
{
    // Only C++ exceptions are caught; a processor fault in a block ends the
    // process as it would anywhere else.
    try {
        return function(m_Context->GetBehaviorContext());
    } catch (...) {
        ReportError(this, "Error", "Execution", 1, 1);
        return OXBR_OK;
    }
}

int OXBehavior::ExecuteFunction()
{
    if (!m_BlockData || !m_BlockData->Function || !m_Context)
        return OXBR_NOFUNCTION;
    OXStats* stats = FrameStats(m_Context);
    if (stats)
        ++stats->BuildingBlockExecuted;
    int result = OXBR_OK;
    {
        OXBehaviorContext& record = m_Context->GetBehaviorContext();
        BehaviorContextScope scope(record);
        record.Behavior = this;
        // The clock is read only while profiling.
        if (m_Context->IsProfilingEnable() && stats) {
            NuTimeProfiler timer;
            result = CallFunctionGuarded(m_BlockData->Function);
            stats->BehaviorCodeExecution += timer.Current();
        } else {
            result = CallFunctionGuarded(m_BlockData->Function);
        }
    }
    if (!(result & OXBR_ACTIVATENEXTFRAME))
        m_Flags &= ~OXBEHAVIOR_ACTIVE;
    return result;
}

void OXBehavior::ReportError(OXBehavior* behavior, const char* text, const char* detail, int scriptLine,
                             int ownerLine)
{
    if (!behavior || !behavior->m_Context)
        return;
    MessageBuilder message;
    message.Append("%s=>%s", NameOr(behavior, "Unnamed Behavior"), text ? text : "");
    if (detail)
        message.Append("(%s)", detail);
    OXBehavior* top = behavior;
    while (OXBehavior* parent = top->GetParent())
        top = parent;
    if (scriptLine) {
        if (top->GetName())
            message.Append("\nScript:%s", top->GetName());
        else
            message.Append("\nUnnamed Script");
    }
    if (ownerLine) {
        OXBeObject* owner = (scriptLine ? top : behavior)->GetOwner();
        if (!owner)
            message.Append("\nNot applied to any object");
        else if (owner->GetName())
            message.Append("\nOwner:%s", owner->GetName());
        else
            message.Append("\nUnnamed Owner");
    }
    behavior->m_Context->OutputToConsole(message.Text(), 1);
}

// ---------------------------------------------------------------------------
// The graph run

// A behaviour outside this graph is never stacked or activated by it: the
// stack only has room for the graph's own sub-behaviours.
static bool BelongsToGraph(const OXBehavior* owner, const OXBehavior* graph)
{
    return owner && (owner == graph || owner->GetParent() == graph);
}

void OXBehavior::StartGraph()
{
    if (!m_GraphData)
        return;
    OXStats* stats = FrameStats(m_Context);
    XArray<OXBehaviorIO*>& sources = RememberedSources();
    XArray<OXBehaviorIO*>& destinations = RememberedDestinations();
    sources.Resize(0);
    destinations.Resize(0);

    for (int index = 0; index < m_GraphData->SubBehaviorLinks.Size(); ++index) {
        OXBehaviorLink* link = GetSubBehaviorLink(index);
        if (!link)
            continue;
        if (stats)
            ++stats->BehaviorLinksParsed;
        link->ModifyFlags(0, OX_BEHAVIORLINK_ACTIVATED);
        OXBehaviorIO* source = link->GetInBehaviorIO();
        if (!source || !source->IsActive())
            continue;
        sources.PushBack(source);
        link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
        const int16_t initialDelay = link->GetInitialActivationDelay();
        if (initialDelay == 0) {
            destinations.PushBack(link->GetOutBehaviorIO());
            continue;
        }
        if (link->GetActivationDelay() == 0)
            link->SetActivationDelay(initialDelay);
        if (!(link->GetFlags() & OX_BEHAVIORLINK_COUNTING)) {
            link->ModifyFlags(OX_BEHAVIORLINK_COUNTING | OX_BEHAVIORLINK_ACTIVATED, 0);
            m_GraphData->CountingLinks.PushBack(link);
            if (stats)
                ++stats->BehaviorDelayedLinks;
        }
    }
    for (OXBehaviorIO* source : sources)
        source->Activate(0);
    for (OXBehaviorIO* destination : destinations) {
        if (!destination)
            continue;
        destination->Activate(1);
        OXBehavior* owner = destination->GetType() == OX_BEHAVIORIO_IN ? destination->GetOwner() : nullptr;
        if (BelongsToGraph(owner, this))
            owner->m_Flags |= OXBEHAVIOR_ACTIVE;
    }

    // Entries left by a run stopped at the iteration limit may be pushed again.
    for (OXBehavior* stale : m_GraphData->Stack)
        if (stale)
            stale->m_Flags &= ~OXBEHAVIOR_INSTACK;
    m_GraphData->Stack.Resize(0);
    const int count = m_GraphData->SubBehaviors.Size();
    m_GraphData->Stack.Reserve(count);
    for (int index = count - 1; index >= 0; --index) {
        OXBehavior* behavior = GetSubBehavior(index);
        if (!behavior || behavior == this || !(behavior->m_Flags & OXBEHAVIOR_ACTIVE) ||
            (behavior->m_Flags & OXBEHAVIOR_INSTACK))
            continue;
        behavior->m_Flags |= OXBEHAVIOR_INSTACK;
        m_GraphData->Stack.PushBack(behavior);
    }
}

void OXBehavior::PushOnStack(OXBehavior* behavior)
{
    XArray<OXBehavior*>& stack = m_GraphData->Stack;
    behavior->m_Flags |= OXBEHAVIOR_INSTACK;
    int position = 0;
    for (int index = stack.Size() - 1; index >= 0; --index) {
        if (stack[index]->m_Priority <= behavior->m_Priority) {
            position = index + 1;
            break;
        }
    }
    stack.Insert(position, behavior);
}

void OXBehavior::PropagateOutputs(OXBehavior* executed)
{
    if (!executed || !m_GraphData)
        return;
    OXStats* stats = FrameStats(m_Context);
    for (int pinIndex = 0; pinIndex < executed->GetOutputCount(); ++pinIndex) {
        OXBehaviorIO* pin = executed->GetOutput(pinIndex);
        if (!pin || !pin->IsActive())
            continue;
        pin->Activate(0);
        for (int linkIndex = 0; linkIndex < pin->GetLinkCount(); ++linkIndex) {
            OXBehaviorLink* link = pin->GetLink(linkIndex);
            if (!link)
                continue;
            link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
            const int16_t initialDelay = link->GetInitialActivationDelay();
            if (initialDelay != 0) {
                if (link->GetActivationDelay() == 0)
                    link->SetActivationDelay(initialDelay);
                if (!(link->GetFlags() & OX_BEHAVIORLINK_COUNTING)) {
                    link->ModifyFlags(OX_BEHAVIORLINK_COUNTING | OX_BEHAVIORLINK_ACTIVATED, 0);
                    m_GraphData->CountingLinks.PushBack(link);
                    if (stats)
                        ++stats->BehaviorDelayedLinks;
                }
                continue;
            }
            OXBehaviorIO* destination = link->GetOutBehaviorIO();
            if (!destination)
                continue;
            destination->Activate(1);
            if (destination->GetType() != OX_BEHAVIORIO_IN)
                continue;
            OXBehavior* owner = destination->GetOwner();
            if (!owner || owner == this || owner->GetParent() != this)
                continue;
            owner->m_Flags |= OXBEHAVIOR_ACTIVE;
            if (!(owner->m_Flags & OXBEHAVIOR_INSTACK))
                PushOnStack(owner);
        }
    }
}

void OXBehavior::EndGraph()
{
    if (m_GraphData) {
        XObjectPointerArray stillCounting;
        for (int index = 0; index < m_GraphData->CountingLinks.Size(); ++index) {
            OXBehaviorLink* link = static_cast<OXBehaviorLink*>(m_GraphData->CountingLinks[index]);
            if (!link)
                continue;
            link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
            const int remaining = link->GetActivationDelay() - 1;
            if (remaining > 0) {
                link->SetActivationDelay(static_cast<int16_t>(remaining));
                stillCounting.PushBack(link);
                continue;
            }
            link->SetActivationDelay(0);
            link->ModifyFlags(0, OX_BEHAVIORLINK_COUNTING);
            OXBehaviorIO* destination = link->GetOutBehaviorIO();
            if (!destination)
                continue;
            destination->Activate(1);
            OXBehavior* owner = destination->GetOwner();
            if (BelongsToGraph(owner, this))
                owner->m_Flags |= OXBEHAVIOR_ACTIVE;
        }
        m_GraphData->CountingLinks.Swap(stillCounting);
    }

    m_Flags &= ~OXBEHAVIOR_ACTIVE;
    bool staysActive = m_GraphData && !m_GraphData->CountingLinks.IsEmpty();
    for (int index = 0; !staysActive && index < GetSubBehaviorCount(); ++index) {
        OXBehavior* behavior = GetSubBehavior(index);
        if (behavior && (behavior->m_Flags & (OXBEHAVIOR_ACTIVE | OXBEHAVIOR_WAITSFORMESSAGE)))
            staysActive = true;
    }
    if (staysActive) {
        m_Flags |= OXBEHAVIOR_ACTIVE;
        return;
    }
    if (GetType() == OX_BEHAVIORTYPE_SCRIPT && m_Context)
        if (OXScene* scene = m_Context->GetCurrentScene())
            scene->ModifyObjectFlags(this, 0, OX_SCENEOBJECT_ACTIVE);
}

// ---------------------------------------------------------------------------
// Activation

void OXBehavior::Activate(int active, int reset)
{
    if (reset || m_Flags == 0)
        ResetActivity();
    if (active)
        m_Flags |= OXBEHAVIOR_ACTIVE;
    else
        m_Flags &= ~OXBEHAVIOR_ACTIVE;
}

void OXBehavior::ResetActivityRecursive()
{
    if (m_GraphData) {
        for (int index = 0; index < m_GraphData->SubBehaviorLinks.Size(); ++index)
            if (OXBehaviorLink* link = GetSubBehaviorLink(index))
                link->ResetActivationDelay();
        for (OXObject* object : m_GraphData->CountingLinks)
            if (OXBehaviorLink* link = static_cast<OXBehaviorLink*>(object))
                link->ModifyFlags(0, OX_BEHAVIORLINK_COUNTING);
        m_GraphData->CountingLinks.Resize(0);
        for (int index = 0; index < GetSubBehaviorCount(); ++index) {
            OXBehavior* behavior = GetSubBehavior(index);
            if (!behavior || behavior == this)
                continue;
            behavior->m_Flags &= ~OXBEHAVIOR_ACTIVE;
            behavior->ResetActivityRecursive();
        }
    }
    for (int index = 0; index < m_InputArray.Size(); ++index)
        ActivateInput(index, 0);
    for (int index = 0; index < m_OutputArray.Size(); ++index)
        ActivateOutput(index, 0);
    m_Flags &= ~(OXBEHAVIOR_WAITSFORMESSAGE | OXBEHAVIOR_DEACTIVATENEXTFRAME | OXBEHAVIOR_RESETNEXTFRAME |
                 OXBEHAVIOR_ACTIVATENEXTFRAME);
    m_Flags |= OXBEHAVIOR_RESETED;
    if (GetType() == OX_BEHAVIORTYPE_SCRIPT && m_InputArray.Size() > 0)
        ActivateInput(0, 1);
}

void OXBehavior::ResetActivity() { ResetActivityRecursive(); }

// ---------------------------------------------------------------------------
// Callbacks

int OXBehavior::CallCallbackFunction(uint32_t message)
{
    if (message >= OXCB_MESSAGECOUNT || !m_BlockData || !m_BlockData->Callback || !m_Context)
        return 0;
    if (!(m_BlockData->CallbackMask & OXBehaviorCallbackMaskBit(message)))
        return 0;
    OXBehaviorContext& record = m_Context->GetBehaviorContext();
    BehaviorContextScope scope(record);
    record.CallbackMessage = message;
    record.CallbackArg = m_BlockData->CallbackArg;
    record.Behavior = this;
    return m_BlockData->Callback(record);
}

int OXBehavior::CallSubBehaviorsCallbackFunction(uint32_t message, OXGUID* behaviorGuid)
{
    if (!m_GraphData) {
        if (!m_BlockData)
            return -1;
        if (!behaviorGuid || *behaviorGuid == m_BlockData->Guid)
            return CallCallbackFunction(message);
        return -1;
    }
    int result = -1;
    for (int index = 0; index < GetSubBehaviorCount(); ++index) {
        OXBehavior* behavior = GetSubBehavior(index);
        if (!behavior || behavior == this)
            continue;
        const int answer = behavior->CallSubBehaviorsCallbackFunction(message, behaviorGuid);
        if (answer >= 0)
            result = answer;
    }
    return result;
}

void OXBehavior::NotifyEdition() { CallCallbackFunction(OXCB_EDITED); }

void OXBehavior::NotifySettingsEdition() { CallCallbackFunction(OXCB_SETTINGSEDITED); }

// ---------------------------------------------------------------------------
// The context's message to all its behaviours

int OXContext::WarnAllBehaviors(uint32_t message)
{
    // A callback may create or destroy behaviours: the ids are taken first.
    const int count = GetObjectsCountByClassID(OXCID_BEHAVIOR);
    const OX_ID* listed = GetObjectsListByClassID(OXCID_BEHAVIOR);
    XArray<OX_ID> ids;
    for (int index = 0; listed && index < count; ++index)
        ids.PushBack(listed[index]);
    int result = 0;
    for (const OX_ID id : ids) {
        OXBehavior* behavior = OXBehavior::Cast(GetObjectA(id));
        if (behavior && behavior->GetOwner())
            result = behavior->CallCallbackFunction(message);
    }
    return result;
}
