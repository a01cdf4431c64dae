#include "ToolboxManager.h"

#include "OXContext.h"

ToolboxManager::ToolboxManager(OXContext* context, OXGUID guid, const char* name)
    : OXBaseManager(context, guid, name)
{
    // A second manager under the same GUID is refused by the context.
    if (context)
        context->RegisterNewManager(this);
}
