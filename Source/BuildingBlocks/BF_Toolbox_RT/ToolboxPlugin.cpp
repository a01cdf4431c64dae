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

constexpr int InfoCount = 4;
constexpr const char* PluginAuthor = "Brightfold";

const OXGUID ToolboxTypes[] = { BF_PROXIMITY_FLAGS_GUID, BF_CHECKAXIS_FLAGS_GUID, BF_SET2DSPRITE_FLAGS_GUID,
                                BF_SET3DSPRITE_FLAGS_GUID, BF_AXIS_ENUM_GUID,       BF_MAPPING_ENUM_GUID,
                                BF_SHADOW_STRUCT_GUID };

template <class Manager>
OXERROR CreateManager(OXContext* context)
{
    // The manager registers itself with the context, which owns it from then on.
    if (context)
        new (std::nothrow) Manager(context);
    return OX_OK;
}

OXERROR DeleteManager(OXContext* context, OXGUID guid)
{
    if (context)
        delete context->GetManagerByGuid(guid);
    return OX_OK;
}

} // namespace

int GetToolboxInfoCount() { return InfoCount; }

OXPluginInfo* GetToolboxInfo(int index)
{
    static const PluginInfoFields Infos[] = {
        { BF_TOOLBOX_PLUGIN_GUID, "Tools for OrLa", PluginAuthor, "BF Toolbox", OX_PLUGIN_BUILDINGBLOCKS,
          InitToolboxTypes, ExitToolboxTypes },
        { BF_TIME_MANAGER_GUID, "BF Time-Manager", PluginAuthor, "BF Time-Manager", OX_PLUGIN_MANAGER, InitTimeManager,
          ExitTimeManager },
        { BF_DEBUG_MANAGER_GUID, "BF Debug-Manager", PluginAuthor, "BF Debug-Manager", OX_PLUGIN_MANAGER,
          InitDebugManager, ExitDebugManager },
        { BF_DX_MANAGER_GUID, "BF DXManager", PluginAuthor, "BF DXManager", OX_PLUGIN_MANAGER, InitDXManager,
          ExitDXManager },
    };
    static OXPluginInfo records[std::size(Infos)];
    return PluginInfoAt(Infos, records, index, InfoIndexRule::EachRow);
}

OXERROR InitToolboxTypes(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OX_OK;
    parameters->RegisterNewFlags(BF_PROXIMITY_FLAGS_GUID, "Proximity",
                                 "InRange=1,OutRange=2,EnterRange=4,ExitRange=8");
    parameters->RegisterNewFlags(BF_CHECKAXIS_FLAGS_GUID, "Check Axis?", "X=1,Y=2,Z=4");
    parameters->RegisterNewFlags(BF_SET2DSPRITE_FLAGS_GUID, "Set", "UV-Mapping=1,Size=2,Position=4");
    parameters->RegisterNewFlags(BF_SET3DSPRITE_FLAGS_GUID, "Set", "UV-Mapping=1,Offset=2,Size=4,Position=8");
    parameters->RegisterNewEnum(BF_AXIS_ENUM_GUID, "Axis", "X=1,Y=2,Z=4,XY=3,XZ=5,YZ=6,XYZ=7");
    parameters->RegisterNewEnum(BF_MAPPING_ENUM_GUID, "Mapping", "Conic=1,Radial=2");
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

OXERROR InitTimeManager(OXContext* context) { return CreateManager<TimeManager>(context); }
OXERROR ExitTimeManager(OXContext* context) { return DeleteManager(context, BF_TIME_MANAGER_GUID); }
OXERROR InitDebugManager(OXContext* context) { return CreateManager<DebugManager>(context); }
OXERROR ExitDebugManager(OXContext* context) { return DeleteManager(context, BF_DEBUG_MANAGER_GUID); }
OXERROR InitDXManager(OXContext* context) { return CreateManager<DXManager>(context); }
OXERROR ExitDXManager(OXContext* context) { return DeleteManager(context, BF_DX_MANAGER_GUID); }
