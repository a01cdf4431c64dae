/*
 * Registers with the engine what the library's blocks rely on besides their declarations, and
 * takes it back on exit. The plug-in record names InitAddonBlocks and ExitAddonBlocks as its
 * context callbacks. Both walk the same two constant tables, so a row added to a table is
 * registered and unregistered without further code. The attribute rows also carry the callbacks
 * that react when an attribute is set or removed.
 */
#include "AddonBlocksPlugin.h"

#include "LightmapGeneratorRegistry.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

// The extern declarations in the header give these constants external linkage; without that
// include, const would keep them private to this file.
const char* const ShadowStencilCasterAttribute = "Shadow Stencil Caster";
const char* const SSCMeshAttribute = "SSCMesh";

namespace {

const PluginInfoFields AddonBlocksInfo[] = {
    { ADDONBLOCKS_PLUGIN_GUID, "AddonBlocks1", LumivoreAuthorName, "AddonBlocks1", OX_PLUGIN_BUILDINGBLOCKS,
      InitAddonBlocks, ExitAddonBlocks },
};

constexpr const char* AttributeCategory = "Visuals FX";

struct AttributeType
{
    // Refers to the exported name constants above, so registration and later lookups by name use
    // the same text.
    const char* const& Name;
    OXGUID ParameterType;
    OX_CLASSID CompatibleClass;
    OX_ATTRIBUT_FLAGS Flags;
    OXAttributeCallback Callback;
};

// The mesh attribute is a system attribute that is never saved: it holds
// the address of data rebuilt from the mesh.
constexpr OX_ATTRIBUT_FLAGS CasterFlags = OX_ATTRIBUT_SYSTEM;
constexpr OX_ATTRIBUT_FLAGS MeshDataFlags = OX_ATTRIBUT_SYSTEM | OX_ATTRIBUT_NOTSAVED | 0x04;

const AttributeType AttributeTypes[] = {
    { ShadowStencilCasterAttribute, OXTYPE_NONE, OXCID_3DOBJECT, CasterFlags, ShadowCasterAttributeCallback },
    { SSCMeshAttribute, OXTYPE_POINTER, OXCID_MESH, MeshDataFlags, SSCMeshAttributeCallback },
};

struct EnumerationType
{
    OXGUID Guid;
    const char* Name;
    const char* Values;
};

// The texts are part of the composition format.
constexpr EnumerationType EnumerationTypes[] = {
    { ADDON_TYPE_FRAMERATE, "Frame Rate", "Free=1,Synchronize to Screen=2,Limit=3" },
    { ADDON_TYPE_BEHAVIORALRATE, "Behavioral Rate", "Linked to Frame Rate=1,Limit=2" },
    { ADDON_TYPE_RASTERIZERAPI, "Rasterizer Api", "Unknown=0,OpenGL=1,DirectX5=2,DirectX7=3,DirectX8=4,DirectX9=5" },
};

} // namespace

// Matches the single row of AddonBlocksInfo.
int GetAddonBlocksInfoCount() { return 1; }

OXPluginInfo* GetAddonBlocksInfo(int index)
{
    return PluginInfoOf<AddonBlocksInfo>(index, InfoIndexRule::SameForAll);
}

OXERROR InitAddonBlocks(OXContext* context)
{
    if (!context)
        return OX_OK;
    if (OXAttributeManager* attributes = context->GetAttributeManager()) {
        // The category is added first because SetAttributeCategory below names it.
        attributes->AddCategory(AttributeCategory, 0);
        for (const AttributeType& type : AttributeTypes) {
            // The index returned here ties the category and the callback to the type just
            // registered.
            const int index =
                attributes->RegisterNewAttributeType(type.Name, type.ParameterType, type.CompatibleClass, type.Flags);
            attributes->SetAttributeCategory(index, AttributeCategory);
            attributes->SetAttributeCallbackFunction(index, type.Callback, nullptr);
        }
    }
    if (OXParameterManager* parameters = context->GetParameterManager())
        for (const EnumerationType& type : EnumerationTypes)
            parameters->RegisterNewEnum(type.Guid, type.Name, type.Values);
    return OX_OK;
}

OXERROR ExitAddonBlocks(OXContext* context)
{
    if (!context)
        return OX_OK;
    // The generators are released while the attribute types and enumerations are still registered.
    ReleaseLightmapGenerators(context);
    if (OXAttributeManager* attributes = context->GetAttributeManager())
        for (const AttributeType& type : AttributeTypes)
            attributes->UnRegisterAttribute(type.Name);
    if (OXParameterManager* parameters = context->GetParameterManager())
        for (const EnumerationType& type : EnumerationTypes)
            parameters->UnRegisterParameterType(type.Guid);
    return OX_OK;
}
