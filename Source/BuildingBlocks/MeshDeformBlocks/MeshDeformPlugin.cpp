/*
 * Describes two plug-ins, the building blocks and the level-of-detail manager, and holds the
 * functions that start and end them. Starting the blocks registers one enum and two flag types and
 * hides the flag types; ending them removes the enum type. Starting the manager just constructs
 * it. Without a context these functions do nothing and still answer OX_OK.
 */
#include "MeshDeformPlugin.h"

#include "LODManager.h"
#include "MeshDeformTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

void HideType(OXParameterManager& parameters, OXGUID type)
{
    if (OXParameterTypeDesc* description = parameters.GetParameterTypeDescription(type))
        description->TypeFlags |= OX_PTYPE_HIDDEN;
}

} // namespace

namespace {

const PluginInfoFields Infos[] = {
    { MESH_DEFORM_BLOCKS_PLUGIN_GUID, "Mesh Modification building blocks", LumivoreAuthorName, "Mesh Modifications",
      OX_PLUGIN_BUILDINGBLOCKS, MeshDeformBlocksInit, MeshDeformBlocksExit },
    { LOD_MANAGER_GUID, "Level Of Detail Manager", LumivoreAuthorName, LODManagerName, OX_PLUGIN_MANAGER,
      LODManagerInit },
};

} // namespace

int GetMeshDeformInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetMeshDeformInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::OneRecord); }

// A type registered already keeps its first registration.
OXERROR MeshDeformBlocksInit(OXContext* context)
{
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OX_OK;
    parameters->RegisterNewEnum(OXTYPE_RGBCOMPONENT, "RGB Component", "Red=0,Green=1,Blue=2");
    parameters->RegisterNewFlags(OXTYPE_LODMANAGERSETTINGS, "",
                                 "Activate=1,Global LOD Factor=2,Build Normals For Progressive Meshes=4");
    // Hiding has to follow the registration: HideType looks the description up and does nothing
    // when there is none.
    HideType(*parameters, OXTYPE_LODMANAGERSETTINGS);
    // These bits are not those of LOD_FLAGS: Alpha is 8 here and 1 there, Multiple Meshes 1 here
    // and 2 there. A value of one set has to be mapped before it is used as the other.
    parameters->RegisterNewFlags(OXTYPE_LODATTRIBUTESETTINGS, "",
                                 "Multiple Meshes=1,Character Animation=2,Patch Mesh=4,Alpha=8,Screen Mag=16,"
                                 "Screen Min=32,Face Mag=64,Face Min=128,Screen Alpha Mag=256,Screen Alpha Min=512");
    HideType(*parameters, OXTYPE_LODATTRIBUTESETTINGS);
    return OX_OK;
}

OXERROR MeshDeformBlocksExit(OXContext* context)
{
    if (OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr)
        parameters->UnRegisterParameterType(OXTYPE_RGBCOMPONENT);
    return OX_OK;
}

// The context owns the manager from its construction on.
OXERROR LODManagerInit(OXContext* context)
{
    if (context)
        new LODManager(context);
    return OX_OK;
}
