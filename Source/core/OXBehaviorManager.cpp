/*
 * Registers the behaviour manager with its context and publishes the frame's elapsed time in the
 * context's behaviour record.
 */
#include "OXBehaviorManager.h"

#include "OXContext.h"

OXBehaviorManager::OXBehaviorManager(OXContext* context)
    : OXBaseManager(context, BEHAVIOR_MANAGER_GUID, "Behavior Manager")
{
    context->RegisterNewManager(this);
}

OXBehaviorManager::~OXBehaviorManager() = default;

OXERROR OXBehaviorManager::Execute(float deltaTime)
{
    // Written to the record shared through the context, so the value stays readable there after
    // this call returns.
    m_Context->GetBehaviorContext().DeltaTime = deltaTime;
    m_Context->SetDeferredDestroyPhase(1);
    m_Context->SetDeferredDestroyPhase(0);
    return OX_OK;
}

void OXBehaviorManager::SortObjects() {}

OXERROR OXBehaviorManager::RemoveObjectNextFrame(OXBeObject* object)
{
    return object ? OX_OK : OXERR_NOPROTOTYPE;
}

int OXBehaviorManager::ExecuteDebugStart(float deltaTime)
{
    m_Context->GetBehaviorContext().DeltaTime = deltaTime;
    return 0;
}

