/*
 * Declares the operation types with a context's parameter manager, then binds the typed functions
 * to them.
 */
#include "ParameterOps.h"

#include "OXContext.h"
#include "OXParameterManager.h"
#include "ParameterOperationTable.h"
#include "ParameterOperationTypes.h"

OXERROR InitParameterOps(OXContext* context)
{
    RegisterParameterOperationTypes(context);
    RegisterParameterOperationFunctions(context);
    return OX_OK;
}

void RegisterParameterOperationTypes(OXContext* context)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    // Without a context or a manager nothing is declared, and InitParameterOps still returns
    // OX_OK.
    if (!manager)
        return;
    for (const ParameterOperationType& type : ParameterOperationTypes)
        manager->RegisterOperationType(type.Guid, type.Name);
}
