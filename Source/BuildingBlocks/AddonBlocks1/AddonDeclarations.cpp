#include "AddonDeclarations.h"

#include "BlockDeclaration.h"
#include "CreateDecal.h"
#include "LightmapBlocks.h"
#include "OX3dObject.h"
#include "PluginInfoRecord.h"

namespace {

constexpr const char* LightsCategory = "Lights/FX";

BlockDeclarationFields Row(const char* name, const char* description, const char* category, OXGUID guid,
                           OX_CLASSID compatible, OXPrototypeCreateFunction create)
{
    BlockDeclarationFields fields;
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
    Row("Lightmap", "Calculates lightmaps (textures containing lighting and shadows) for a set of objects with a set of "
                    "lights.",
        LightsCategory, LightmapBlockGuid, OXCID_BEOBJECT, CreateLightmapPrototype),
    Row("Static Lightmap", "Generates objects with lightmaps (textures containing lighting and shadows).",
        LightsCategory, StaticLightmapBlockGuid, OXCID_BEOBJECT, CreateStaticLightmapPrototype),
    Row("Create Decal", "Create a decal (object+mesh) on the targeted object.", "Mesh Modifications/Creation",
        CreateDecalBlockGuid, OXCID_3DOBJECT, CreateCreateDecalPrototype),
};

} // namespace

void RegisterAddonBlocksDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}
