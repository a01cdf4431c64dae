/*
 * Describes the library to its host as a table of four rows, each pairing an info record with an
 * init and an exit callback. A caller asks for the count, then fetches rows by index. The first
 * row's callbacks add and remove parameter types through the context's parameter manager, while
 * the other rows' callbacks create one manager each and delete it again by GUID.
 */
#include "ToolboxPlugin.h"

#include <new>

#include "DXManager.h"
#include "DebugManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"
#include "TimeManager.h"

namespace {

constexpr const char* PluginAuthor = "Brightfold";

// ExitToolboxTypes walks this array alone, so each GUID registered in InitToolboxTypes must also
// be listed here or exit will leave it out.
const OXGUID ToolboxTypes[] = { BF_PROXIMITY_FLAGS_GUID,   BF_CHECKAXIS_FLAGS_GUID, BF_SET2DSPRITE_FLAGS_GUID,
                                BF_SET3DSPRITE_FLAGS_GUID, BF_AXIS_ENUM_GUID,       BF_MAPPING_ENUM_GUID,
                                BF_SHADOW_STRUCT_GUID };

} // namespace

namespace {

const PluginInfoFields Infos[] = {
    { BF_TOOLBOX_PLUGIN_GUID, "Tools for OrLa", PluginAuthor, "BF Toolbox", OX_PLUGIN_BUILDINGBLOCKS, InitToolboxTypes,
      ExitToolboxTypes },
    { BF_TIME_MANAGER_GUID, "BF Time-Manager", PluginAuthor, "BF Time-Manager", OX_PLUGIN_MANAGER, InitTimeManager,
      ExitTimeManager },
    { BF_DEBUG_MANAGER_GUID, "BF Debug-Manager", PluginAuthor, "BF Debug-Manager", OX_PLUGIN_MANAGER, InitDebugManager,
      ExitDebugManager },
    { BF_DX_MANAGER_GUID, "BF DXManager", PluginAuthor, "BF DXManager", OX_PLUGIN_MANAGER, InitDXManager,
      ExitDXManager },
};

} // namespace

// Taken from the table itself, so a new row raises the count without an edit here.
int GetToolboxInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetToolboxInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::EachRow); }

OXERROR InitToolboxTypes(OXContext* context)
{
    // With no context or no parameter manager there is nothing to register with, and the callback
    // still reports OX_OK.
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OX_OK;
    parameters->RegisterNewFlags(BF_PROXIMITY_FLAGS_GUID, "Proximity", "InRange=1,OutRange=2,EnterRange=4,ExitRange=8");
    parameters->RegisterNewFlags(BF_CHECKAXIS_FLAGS_GUID, "Check Axis?", "X=1,Y=2,Z=4");
    parameters->RegisterNewFlags(BF_SET2DSPRITE_FLAGS_GUID, "Set", "UV-Mapping=1,Size=2,Position=4");
    parameters->RegisterNewFlags(BF_SET3DSPRITE_FLAGS_GUID, "Set", "UV-Mapping=1,Offset=2,Size=4,Position=8");
    // The combined choices are sums of the single axes: XZ is 1 + 4 = 5 and XYZ is 1 + 2 + 4 = 7,
    // so a value can be tested bit by bit.
    parameters->RegisterNewEnum(BF_AXIS_ENUM_GUID, "Axis", "X=1,Y=2,Z=4,XY=3,XZ=5,YZ=6,XYZ=7");
    parameters->RegisterNewEnum(BF_MAPPING_ENUM_GUID, "Mapping", "Conic=1,Radial=2");
    // The four types after the name list pair with its names in order, for example Shadow-Length
    // with OXTYPE_FLOAT, so both lists must change together.
    parameters->RegisterNewStructure(BF_SHADOW_STRUCT_GUID, "SShadow", "Mesh-ID,Static,Shadow-Length,SelfShadow",
                                     OXTYPE_INT, OXTYPE_BOOL, OXTYPE_FLOAT, OXTYPE_BOOL);
    return OX_OK;
}

OXERROR ExitToolboxTypes(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (parameters)
        for (OXGUID guid : ToolboxTypes)
            parameters->UnRegisterParameterType(guid);
    return OX_OK;
}

// Each exit callback below names its manager by GUID, which must be the one its init callback's
// class registers under.
OXERROR InitTimeManager(OXContext* context) { return CreateContextManager<TimeManager>(context); }
OXERROR ExitTimeManager(OXContext* context) { return DeleteContextManager<BF_TIME_MANAGER_GUID>(context); }
OXERROR InitDebugManager(OXContext* context) { return CreateContextManager<DebugManager>(context); }
OXERROR ExitDebugManager(OXContext* context) { return DeleteContextManager<BF_DEBUG_MANAGER_GUID>(context); }
OXERROR InitDXManager(OXContext* context) { return CreateContextManager<DXManager>(context); }
OXERROR ExitDXManager(OXContext* context) { return DeleteContextManager<BF_DX_MANAGER_GUID>(context); }
