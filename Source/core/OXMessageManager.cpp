/*
 * Builds the message manager under its GUID and registers it with the context.
 */
#include "OXMessageManager.h"

#include "OXContext.h"

OXMessageManager::OXMessageManager(OXContext* context) : OXBaseManager(context, MESSAGE_MANAGER_GUID, "Message Manager")
{
    context->RegisterNewManager(this);
}

OXMessageManager::~OXMessageManager() = default;
