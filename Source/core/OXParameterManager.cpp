/*
 * Builds the parameter manager under its GUID and registers it with the context.
 */
#include "OXParameterManager.h"

#include "OXContext.h"

OXParameterManager::OXParameterManager(OXContext* context) : OXBaseManager(context, PARAMETER_MANAGER_GUID, "Parameter Manager")
{
    // The base part already has its GUID and name when the context receives the pointer.
    context->RegisterNewManager(this);
}

OXParameterManager::~OXParameterManager() = default;
