/*
 * Describes the library's plug-in and manages its flags types. The info record names
 * ControllersInit and ControllersExit as the init and exit functions; both walk one table, the
 * first registering and hiding the types, the second removing them by GUID. Without a context or a
 * parameter manager both do nothing and still return OX_OK.
 */
#include "ControllersPlugin.h"

#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

int GetControllersInfoCount() { return 1; }

namespace {

const PluginInfoFields Info[] = { { CONTROLLERS_PLUGIN_GUID, "Controller Building Blocks", LumivoreAuthorName,
                                    "Controller Building Blocks", OX_PLUGIN_BUILDINGBLOCKS, ControllersInit,
                                    ControllersExit } };

} // namespace

OXPluginInfo* GetControllersInfo(int index) { return PluginInfoOf<Info>(index, InfoIndexRule::SameForAll); }

namespace {

struct FlagsType
{
    OXGUID Guid;
    const char* Name;
    const char* Flags;
};

// Each Flags text lists names with their values. The values are single bits so that items combine:
// Move=1 with Left Button Up=4 gives 5.
constexpr FlagsType ControllersTypes[] = {
    { CONTROLLERS_TYPE_MOUSEEVENT, "Mouse Event",
      "Move=1,Left Button Down=2,Left Button Up=4,Right Button Down=8,Right Button Up=16,Middle Button Down=32,"
      "Middle Button Up=64,Roll Received=128" },
    { CONTROLLERS_TYPE_JOYAXIS, "Joy Axis",
      "Axis X=1,Axis Y=2,Axis Z=4,Rotation X=8,Rotation Y=16,Rotation Z=32,Slider 1=64,Slider 2=128,Pov=256" },
    { CONTROLLERS_TYPE_KEYBOARDSECTION, "Keyboard Section", "NumPad=1,Arrows=2" },
};

} // namespace

// A type already registered keeps its first definition.
OXERROR ControllersInit(OXContext* context)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    if (!manager)
        return OX_OK;
    for (const FlagsType& type : ControllersTypes) {
        manager->RegisterNewFlags(type.Guid, type.Name, type.Flags);
        // The description can be looked up only once the type is registered, and the bitwise or
        // keeps its other flags.
        if (OXParameterTypeDesc* description = manager->GetParameterTypeDescription(type.Guid))
            description->TypeFlags |= OX_PTYPE_HIDDEN;
    }
    return OX_OK;
}

OXERROR ControllersExit(OXContext* context)
{
    OXParameterManager* manager = context ? context->GetParameterManager() : nullptr;
    if (!manager)
        return OX_OK;
    for (const FlagsType& type : ControllersTypes)
        manager->UnRegisterParameterType(type.Guid);
    return OX_OK;
}
