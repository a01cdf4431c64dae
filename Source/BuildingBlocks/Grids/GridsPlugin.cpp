/*
 * Describes the library's plug-ins to the host and sets up what the blocks rely on at run time.
 * The manager's record carries the init and exit callbacks; init creates the grid manager first,
 * then registers the layer-name operation and the enumerations. The operation later finds that
 * manager through the context by GUID, so it gives useful answers only after init has run.
 */
#include "GridsPlugin.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "GridManager.h"
#include "GridsTypes.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

// A row's position is the index GetGridsPluginInfo takes: 0 for the blocks, 1 for the manager. The
// count is taken from the array, so a new row needs no other change.
const PluginInfoFields Infos[] = {
    { GRIDS_BLOCKS_PLUGIN_GUID, "Grids Building Blocks", LumivoreAuthorName, "Grids Building Blocks",
      OX_PLUGIN_BUILDINGBLOCKS },
    { GRID_MANAGER_GUID, "Grids/PathFinding Manager", LumivoreAuthorName, GridManagerName, OX_PLUGIN_MANAGER,
      GridsPluginInit, GridsPluginExit },
};

} // namespace

int GetGridsPluginInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetGridsPluginInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::EachRow); }

// A type that is registered already keeps its first registration.
OXERROR GridsPluginInit(OXContext* context)
{
    if (!context)
        return OX_OK;
    // The pointer is not kept here; later users ask the context for the manager. It is created
    // before the parameter manager is checked, so it exists even when no types can be registered.
    new GridManager(context);
    OXParameterManager* parameters = context->GetParameterManager();
    if (!parameters)
        return OX_OK;
    parameters->RegisterOperationType(OXOP_GETLAYERBYNAME, "Get Layer By Name");
    // Takes a string as its first operand and none as its second, and results in a layer type.
    parameters->RegisterOperationFunction(OXOP_GETLAYERBYNAME, OXTYPE_LAYERTYPE, OXTYPE_STRING, OXTYPE_NONE,
                                          GetLayerByNameOperation);
    parameters->RegisterNewEnum(OXTYPE_HEURISTIC, "Heuristic (distance calculation method)",
                                "Euclidian Distance=1,Manhattan Distance=2,Squared Euclidian Distance=3,"
                                "Optimized Euclidian Distance=4");
    parameters->RegisterNewEnum(OXTYPE_PATHTYPE, "Path Type", "Path ID = 1 ,List of Point= 2 ,Curve = 3");
    parameters->RegisterNewEnum(OXTYPE_FOLLOWMODE, "Follow Mode",
                                "Step Follow=1,Simple Follow=2,Delayed Follow=3,Smooth Follow=4");
    // The description can only be fetched once the type is registered. The flag is or-ed in, which
    // keeps the flags already set.
    if (OXParameterTypeDesc* heuristic = parameters->GetParameterTypeDescription(OXTYPE_HEURISTIC))
        heuristic->TypeFlags |= OX_PTYPE_HIDDEN;
    parameters->RegisterNewEnum(OXTYPE_LAYERSQUARETYPE, "Layer Square Type", "Integer=1,Linker=2");
    parameters->RegisterNewEnum(OXTYPE_LINKER, "Linker", "None=0,Start=1,End=2,Start/End=3,Door=4");
    return OX_OK;
}

OXERROR GridsPluginExit(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (parameters) {
        parameters->UnRegisterParameterType(OXTYPE_HEURISTIC);
        parameters->UnRegisterParameterType(OXTYPE_FOLLOWMODE);
    }
    return OX_OK;
}

// Answers 0 when the manager or the text is missing, without any lookup. The name stops at the
// first terminator or at the data size, whichever comes first: "Wall" stored in 4 bytes without a
// terminator still reads as 4 characters. The second operand is ignored.
void GetLayerByNameOperation(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    if (!result)
        return;
    auto* grids = context ? dynamic_cast<OXGridManager*>(context->GetManagerByGuid(GRID_MANAGER_GUID)) : nullptr;
    OXParameter* source = first ? first->ResolveSource() : nullptr;
    const auto* text = source ? static_cast<const char*>(source->GetReadDataPtr(1)) : nullptr;
    // The value need not end with its terminator.
    const std::string name = text ? std::string(text, strnlen(text, static_cast<size_t>(source->GetDataSize()))) : "";
    const int32_t type = grids && text ? grids->GetTypeFromName(name.c_str()) : 0;
    result->SetValue(&type, sizeof(type));
}
