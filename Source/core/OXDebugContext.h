#pragma once
// Step-by-step debugging state of one context.
#include "XObjectPointerArray.h"

class OXContext;

class OXDebugContext
{
public:
    explicit OXDebugContext(OXContext* context) : m_Context(context) {}

    OXContext* GetOXContext() const { return m_Context; }
    // Non-zero while a step-by-step run is in progress.
    int IsInDebugMode() const { return m_InDebugMode; }
    // Ends the run and forgets its state.
    void Clear();
    // Runs one step of the run in progress.
    int DebugStep();

protected:
    XObjectPointerArray m_ObjectsToExecute;
    XObjectPointerArray m_BehaviorStack;
    XObjectPointerArray m_SubBehaviorStack;
    OXContext* m_Context = nullptr;
    int m_InDebugMode = 0;
};
