/*
 * Builds the attribute manager under its GUID and registers it with its context.
 */
#include "OXAttributeManager.h"

#include "OXContext.h"

OXAttributeManager::OXAttributeManager(OXContext* context) : OXBaseManager(context, ATTRIBUTE_MANAGER_GUID, "Attribute Manager")
{
    context->RegisterNewManager(this);
}

OXAttributeManager::~OXAttributeManager() = default;
