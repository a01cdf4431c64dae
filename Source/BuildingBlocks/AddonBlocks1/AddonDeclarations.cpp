#include "AddonDeclarations.h"

#include "BlockDeclaration.h"
#include "CreateDecal.h"
#include "LensFlare.h"
#include "LightmapBlocks.h"
#include "OX3dObject.h"
#include "OXLight.h"
#include "PluginInfoRecord.h"
#include "RenderEffectBlocks.h"
#include "ShadowStencil.h"

namespace {

constexpr const char* LightsCategory = "Lights/FX";
constexpr const char* VisualsCategory = "Visuals/FX";

BlockDeclarationFields Row(const char* name, const char* description, const char* category, OXGUID guid,
                           OX_CLASSID compatible, OXPrototypeCreateFunction create,
                           uint32_t version = BlockDefaultVersion)
{
    BlockDeclarationFields fields;
    fields.Version = version;
    fields.Name = name;
    fields.Description = description;
    fields.Category = category;
    fields.Guid = guid;
    fields.CompatibleClass = compatible;
    fields.CreatePrototype = create;
    return fields;
}

// Compositions find a block by its GUID; hosts list the blocks in this
// order, which the library's other blocks join at their places: the
// lightmap blocks follow "ShadowStencil", "Create Decal" follows "Set
// Listener Properties".
const BlockDeclarationFields Declarations[] = {
    Row("Lens Flare", "Renders the Light with a specific 'Light Texture'.", LightsCategory, LensFlareBlockGuid,
        OXCID_LIGHT, CreateLensFlarePrototype, LensFlareVersion),
    Row("Replace Rendering", "Replace the rendering of a mesh's material just before it's rendering.", VisualsCategory,
        ReplaceRenderingBlockGuid, OXCID_3DOBJECT, CreateReplaceRenderingPrototype),
    Row("Volumetric Fog", "Volumetric Fog.", VisualsCategory, VolumetricFogBlockGuid, OXCID_3DENTITY,
        CreateVolumetricFogPrototype),
    Row("ShadowStencil",
        "Use the stencil buffer to create a shadow volume that cast on objects using the ShadowStencil attribute.",
        "Visuals/Shadows", ShadowStencilBlockGuid, OXCID_LIGHT, CreateShadowStencilPrototype),
    Row("Lightmap", "Calculates lightmaps (textures containing lighting and shadows) for a set of objects with a set of "
                    "lights.",
        LightsCategory, LightmapBlockGuid, OXCID_BEOBJECT, CreateLightmapPrototype),
    Row("Static Lightmap", "Generates objects with lightmaps (textures containing lighting and shadows).",
        LightsCategory, StaticLightmapBlockGuid, OXCID_BEOBJECT, CreateStaticLightmapPrototype),
    Row("Create Decal", "Create a decal (object+mesh) on the targeted object.", "Mesh Modifications/Creation",
        CreateDecalBlockGuid, OXCID_3DOBJECT, CreateCreateDecalPrototype),
    Row("Set Material Effect", "Enables a special effect on a material.", "Materials-Textures/Basic",
        SetMaterialEffectBlockGuid, OXCID_MATERIAL, CreateSetMaterialEffectPrototype),
};

} // namespace

void RegisterAddonBlocksDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}
