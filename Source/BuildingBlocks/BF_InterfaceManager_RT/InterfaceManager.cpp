/*
 * Registers the manager with its context on construction and deletes its record on destruction.
 */
#include "InterfaceManager.h"

#include "OXContext.h"

InterfaceManager::InterfaceManager(OXContext* context)
    : OXBaseManager(context, BF_INTERFACE_MANAGER_GUID, "BF Interface Manager")
{
    context->RegisterNewManager(this);
}

InterfaceManager::~InterfaceManager()
{
    DeleteGameInfo();
}
