#pragma once
// Replays one behavioural frame a step at a time for an authoring host: an
// object, then each of its active scripts, then every behaviour the graphs
// enter, one function call, graph start or end, or link propagation per
// step.
#include <cstdint>

#include "OXObjectArray.h"

class OXContext;
class OXBeObject;
class OXBehavior;
class XObjectPointerArray;

// Step states.
constexpr uint32_t OX_DEBUGSTEP_CONTINUE = 1;
constexpr uint32_t OX_DEBUGSTEP_FINISHED = 2;
constexpr uint32_t OX_DEBUGSTEP_SCRIPTFINISHED = 4;

class OXDebugContext
{
public:
    explicit OXDebugContext(OXContext* context) : m_Context(context) {}
    OXDebugContext(const OXDebugContext&) = delete;
    OXDebugContext& operator=(const OXDebugContext&) = delete;

    OXContext* GetOXContext() const { return m_Context; }
    // Non-zero between Init and Clear.
    int IsInDebugMode() const { return m_InDebug ? 1 : 0; }
    void Init(const XObjectPointerArray& objects, float deltaTime);
    void Clear();
    // One step; 0 only when the frame is over.
    int DebugStep();
    void StepBehavior();
    void StepInto(OXBehavior* behavior);

    // What the host shows; null when there is none or it is gone.
    OXBeObject* GetCurrentObject() const;
    OXBehavior* GetCurrentScript() const;
    OXBehavior* GetCurrentBehavior() const;
    OXBehavior* GetPreviousBehavior() const;
    uint32_t GetStepState() const { return m_StepState; }
    float GetDeltaTime() const { return m_DeltaTime; }

protected:
    void ForgetCurrent();
    void StartBehavior(OXBehavior* behavior);
    void TakeNextObject(OXBeObject* object);
    OXBehavior* BehaviorOf(OX_ID id) const;
    OXBeObject* ObjectOf(OX_ID id) const;

    float m_DeltaTime = 0.0f;
    // Held by id: a block run by a step may destroy any of them at once.
    OX_ID m_CurrentObject = 0;
    OX_ID m_CurrentScript = 0;
    OX_ID m_CurrentBehavior = 0;
    OX_ID m_PreviousBehavior = 0;
    OXObjectArray m_ObjectQueue;
    OXObjectArray m_ScriptQueue;
    // The graphs entered by stepping, innermost last.
    OXObjectArray m_BehaviorStack;
    OXContext* m_Context = nullptr;
    uint32_t m_StepState = 0;
    uint32_t m_InDebug = 0;
};
