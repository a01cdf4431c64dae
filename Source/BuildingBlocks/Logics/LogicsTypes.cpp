/*
 * Adds the library's parameter types to a context's parameter manager at init and removes them by
 * GUID at exit. Without a context or a manager, both callbacks do nothing and still answer OX_OK.
 */
#include "LogicsTypes.h"

#include "Calculator/ComponentSettings.h"
#include "OXContext.h"
#include "OXParameterManager.h"

void HideParameterType(OXContext* context, OXGUID type)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    // A type without a description is skipped; OR-ing the bit in keeps the other flags, so hiding
    // twice changes nothing.
    if (OXParameterTypeDesc* description = manager ? manager->GetParameterTypeDescription(type) : nullptr)
        description->TypeFlags |= OX_PTYPE_HIDDEN;
}

OXERROR LogicsInit(OXContext* context)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    if (!manager)
        return OX_OK;
    manager->RegisterNewEnum(LOGICS_TYPE_INTERSECTIONPRECISION, "Intersection Precision Level",
                             "Bounding Box=1,Face=2");
    manager->RegisterNewEnum(LOGICS_TYPE_RECTANGLEMODE, "Rectangle Mode",
                             "Corners=1,Minimum Position/Sizes=2,Center/HalfSizes=3");
    // Must follow the registration, since the description is looked up by GUID.
    HideParameterType(context, LOGICS_TYPE_RECTANGLEMODE);
    // Each value is its own bit, so states combine: In Range with Enter Range is 1 + 4 = 5.
    manager->RegisterNewFlags(LOGICS_TYPE_PROXIMITY, "Proximity",
                              "In Range=1,Out Range=2,Enter Range=4,Exit Range=8");
    HideParameterType(context, LOGICS_TYPE_PROXIMITY);
    RegisterComponentSettingsTypes(context);
    return OX_OK;
}

OXERROR LogicsExit(OXContext* context)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    if (!manager)
        return OX_OK;
    manager->UnRegisterParameterType(LOGICS_TYPE_INTERSECTIONPRECISION);
    manager->UnRegisterParameterType(LOGICS_TYPE_RECTANGLEMODE);
    manager->UnRegisterParameterType(LOGICS_TYPE_PROXIMITY);
    UnregisterComponentSettingsTypes(context);
    return OX_OK;
}
