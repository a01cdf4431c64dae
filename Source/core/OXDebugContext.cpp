/*
 * Resets the debugging lists and mode flag while keeping the context.
 */
#include "OXDebugContext.h"

void OXDebugContext::Clear()
{
    m_ObjectsToExecute.Clear();
    m_BehaviorStack.Clear();
    m_SubBehaviorStack.Clear();
    m_InDebugMode = 0;
}

int OXDebugContext::DebugStep() { return 0; }
