/*
 * Runs a frame's scripts in small steps so that a debugger can stop between them. Init queues the
 * objects, and each DebugStep call then does one piece of work: take an object, choose a script,
 * start it, or advance the current behaviour through StepBehavior. It returns 1 while there was
 * work and 0 once the object queue is used up. Objects, scripts and behaviours are held as ids and
 * looked up at each use, so one that no longer resolves is passed over.
 */
#include "OXDebugContext.h"

#include "NuTimeProfiler.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorManager.h"
#include "OXContext.h"
#include "XObjectPointerArray.h"

// Id 0 stands for none, and a missing context also gives null.
OXBeObject* OXDebugContext::ObjectOf(OX_ID id) const
{
    return id && m_Context ? OXBeObject::Cast(m_Context->GetObjectA(id)) : nullptr;
}

OXBehavior* OXDebugContext::BehaviorOf(OX_ID id) const
{
    return id && m_Context ? OXBehavior::Cast(m_Context->GetObjectA(id)) : nullptr;
}

OXBeObject* OXDebugContext::GetCurrentObject() const { return ObjectOf(m_CurrentObject); }
OXBehavior* OXDebugContext::GetCurrentScript() const { return BehaviorOf(m_CurrentScript); }
OXBehavior* OXDebugContext::GetCurrentBehavior() const { return BehaviorOf(m_CurrentBehavior); }
OXBehavior* OXDebugContext::GetPreviousBehavior() const { return BehaviorOf(m_PreviousBehavior); }

void OXDebugContext::ForgetCurrent()
{
    m_CurrentObject = 0;
    m_CurrentScript = 0;
    m_CurrentBehavior = 0;
    m_PreviousBehavior = 0;
}

// Starts afresh, dropping whatever an unfinished run left in the queues. Null entries are skipped
// and the array's order is kept.
void OXDebugContext::Init(const XObjectPointerArray& objects, float deltaTime)
{
    m_DeltaTime = deltaTime;
    ForgetCurrent();
    m_ObjectQueue.Clear();
    for (OXObject* object : objects)
        if (object)
            m_ObjectQueue.InsertRear(object->GetID());
    m_ScriptQueue.Clear();
    m_BehaviorStack.Clear();
    m_StepState = 0;
    m_InDebug = 1;
}

void OXDebugContext::Clear()
{
    ForgetCurrent();
    m_ObjectQueue.Clear();
    m_ScriptQueue.Clear();
    m_BehaviorStack.Clear();
    m_InDebug = 0;
}

// What Execute does when a behaviour starts, without running it through.
void OXDebugContext::StartBehavior(OXBehavior* behavior)
{
    // The flag lets a behaviour entered several times in a frame register with the manager once,
    // while the counter below counts every start.
    if (!(behavior->GetFlags() & OXBEHAVIOR_EXECUTEDTHISFRAME)) {
        behavior->ModifyFlags(OXBEHAVIOR_EXECUTEDTHISFRAME, 0);
        if (OXBehaviorManager* manager = m_Context->GetBehaviorManager())
            manager->AddExecutedBehavior(behavior);
    }
    ++m_Context->GetCurrentFrameStats().BehaviorsExecuted;
    // A function behaviour does its work later, in StepBehavior, so there is no graph to start.
    if (behavior->IsUsingFunction())
        return;
    NuTimeProfiler timer;
    behavior->StartGraph();
    if (m_Context->IsProfilingEnable())
        behavior->AddExecutionTime(timer.Current());
}

void OXDebugContext::TakeNextObject(OXBeObject* object)
{
    ++m_Context->GetCurrentFrameStats().ActiveObjectsExecuted;
    // Zeroed here because StepBehavior adds each finished script's time to it.
    object->m_LastExecutionTime = 0.0f;
    m_ScriptQueue.Clear();
    for (int index = 0; index < object->GetScriptCount(); ++index)
        if (OXBehavior* script = object->GetScript(index))
            m_ScriptQueue.InsertRear(script->GetID());
    // Must come before the assignment below, since it clears m_CurrentObject too.
    ForgetCurrent();
    m_CurrentObject = object->GetID();
}

int OXDebugContext::DebugStep()
{
    if (!m_Context)
        return 0;
    // Tested from the innermost level outwards. One object without scripts takes three calls: the
    // first takes it, the second finds no script and drops it, the third returns 0.
    if (m_CurrentBehavior) {
        StepBehavior();
        return 1;
    }
    if (OXBehavior* script = GetCurrentScript()) {
        // The script is not pushed: when its run ends the stack is empty and
        // the script is finished, so its end step runs once.
        m_BehaviorStack.Clear();
        script->ResetExecutionState();
        StartBehavior(script);
        m_CurrentBehavior = script->GetID();
        m_PreviousBehavior = 0;
        m_StepState = OX_DEBUGSTEP_CONTINUE;
        return 1;
    }
    m_CurrentScript = 0;
    if (GetCurrentObject()) {
        while (!m_ScriptQueue.ListEmpty()) {
            OXBehavior* script = BehaviorOf(m_ScriptQueue.RemoveFront());
            if (!script)
                continue;
            // Applied when the script's turn comes, so that IsActive sees requests made by scripts
            // that ran earlier.
            OXBehaviorManager::ApplyActivationRequest(script);
            if (script->IsActive()) {
                m_CurrentScript = script->GetID();
                return 1;
            }
        }
        m_CurrentObject = 0;
        return 1;
    }
    m_CurrentObject = 0;
    while (!m_ObjectQueue.ListEmpty()) {
        if (OXBeObject* object = ObjectOf(m_ObjectQueue.RemoveFront())) {
            TakeNextObject(object);
            return 1;
        }
    }
    return 0;
}

// For a graph holding one function child, the first step enters the child, the second runs it and
// returns to the parent, the third pops it and propagates its outputs, and the fourth ends the
// graph if nothing new was stacked.
void OXDebugContext::StepBehavior()
{
    OXBehavior* behavior = GetCurrentBehavior();
    OXBehaviorGraphData* graph = behavior ? behavior->GetGraphData() : nullptr;
    if (!behavior) {
        m_StepState = OX_DEBUGSTEP_FINISHED;
    } else if (behavior->IsUsingFunction()) {
        behavior->ExecuteFunction();
        m_StepState = OX_DEBUGSTEP_FINISHED;
    } else if (!graph || graph->Stack.Size() == 0) {
        if (graph)
            behavior->EndGraph();
        m_StepState = OX_DEBUGSTEP_FINISHED;
    } else if (m_StepState == OX_DEBUGSTEP_CONTINUE) {
        // The entered behaviour stays on its graph's stack until it returns.
        OXBehavior* top = graph->Stack.Back().Behavior;
        top->ModifyFlags(0, OXBEHAVIOR_INSTACK);
        StepInto(top);
    } else {
        // The state is finished here, meaning the child on top has returned. Its entry goes before
        // its outputs are propagated, even if the child itself no longer resolves.
        graph->Stack.PopBack();
        m_StepState = OX_DEBUGSTEP_CONTINUE;
        if (OXBehavior* previous = GetPreviousBehavior())
            behavior->PropagateOutputs(previous);
    }
    if (m_StepState != OX_DEBUGSTEP_FINISHED)
        return;
    if (!m_BehaviorStack.ListEmpty()) {
        // Saved before the parent replaces it, because the parent's next step needs the child to
        // propagate from.
        m_PreviousBehavior = m_CurrentBehavior;
        m_CurrentBehavior = m_BehaviorStack.RemoveRear();
        return;
    }
    m_CurrentBehavior = 0;
    m_StepState = OX_DEBUGSTEP_SCRIPTFINISHED;
    OXBeObject* object = GetCurrentObject();
    OXBehavior* script = GetCurrentScript();
    if (object && script)
        object->m_LastExecutionTime += script->GetLastExecutionTime();
    // Cleared last, after the time was added; otherwise the next DebugStep would start the same
    // script again.
    m_CurrentScript = 0;
}

void OXDebugContext::StepInto(OXBehavior* behavior)
{
    if (!behavior)
        return;
    // Saves the parent's id before it is overwritten, so that StepBehavior can return to it.
    m_BehaviorStack.InsertRear(m_CurrentBehavior);
    StartBehavior(behavior);
    m_CurrentBehavior = behavior->GetID();
    m_StepState = OX_DEBUGSTEP_CONTINUE;
}
