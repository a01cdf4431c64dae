/*
 * Describes eight environment blocks as a constant table and hands that table to the plug-in
 * manager. Each row pairs a block's name, category and GUID with the function that creates its
 * prototype, and EnvironmentBlock fills in the fields the rows share.
 * RegisterEnvironmentDeclarations passes the whole table on at once, while the two info functions
 * serve the single plug-in record.
 */
#include "EnvironmentPlugin.h"

#include "BlockDeclaration.h"
#include "EnvironmentBlocks.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

constexpr const char* BackgroundCategory = "World Environments/Background";
constexpr const char* GlobalCategory = "World Environments/Global";
// Passed by the "Set Fog" row alone; the other rows take BlockDefaultVersion.
constexpr uint32_t FogVersion = 0x00020000;
// A default-constructed GUID, placed in the last field of each row.
constexpr OXGUID NoManager;

// The number of rows here has to agree with what GetEnvironmentInfoCount returns.
const PluginInfoFields Infos[] = {
    { ENVIRONMENT_PLUGIN_GUID, "World Environment building blocks", LumivoreAuthorName, "World Environments",
      OX_PLUGIN_BUILDINGBLOCKS },
};

// Each block gets the same object class, author and manager fields here, so a row states only what
// differs. Leaving out the version selects the default.
BlockDeclarationFields EnvironmentBlock(const char* name, const char* description, const char* category, OXGUID guid,
                                        OXPrototypeCreateFunction create, uint32_t version = BlockDefaultVersion)
{
    return { name, description, category, guid, OXCID_BEOBJECT, version, create, LumivoreAuthorGuid, NoManager };
}

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    EnvironmentBlock("Set Background Image", "Places a background image.", BackgroundCategory,
                     OXGUID(0x1254D1CE, 0x001D0A58), CreateSetBackgroundImagePrototype),
    EnvironmentBlock("Set Background Material", "Sets the Background Material", BackgroundCategory,
                     OXGUID(0xDDCCEFEC, 0xD010C102), CreateSetBackgroundMaterialPrototype),
    EnvironmentBlock("Sky Around",
                     "Simulates a Sky Effect on the Scene using 6 textures in a cube; This behavior doesn't need loop.",
                     BackgroundCategory, OXGUID(0xED453298, 0x01AE789F), CreateSkyAroundPrototype),
    EnvironmentBlock("Clouds Around",
                     "Creates a cloud and fog effect in a scene using a 6 textured cube, colors and a blending mode.",
                     BackgroundCategory, OXGUID(0x77C04509, 0x00A36A46), CreateCloudsAroundPrototype),
    EnvironmentBlock("Set Fog", "Sets the Atmospheric Fog.", GlobalCategory, OXGUID(0x151AAAAA, 0xFFD5BDBC),
                     CreateSetFogPrototype, FogVersion),
    EnvironmentBlock("Set Background Color", "Sets a background color.", BackgroundCategory,
                     OXGUID(0xF5FAAAAA, 0xFDD5BD00), CreateSetBackgroundColorPrototype),
    EnvironmentBlock("Set Ambient Light Color", "Sets the ambient light color.", GlobalCategory,
                     OXGUID(0x136B3F22, 0x0DC12786), CreateSetAmbientLightColorPrototype),
    EnvironmentBlock("Sky Around(CubeMap)",
                     "Simulates a Sky Effect on the Scene using a cube map texture on a cube; This behavior doesn't "
                     "need loop.",
                     BackgroundCategory, OXGUID(0x01157F66, 0x0AF04FD2), CreateSkyAroundCubeMapPrototype),
};

} // namespace

int GetEnvironmentInfoCount() { return 1; }

OXPluginInfo* GetEnvironmentInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::SameForAll); }

// The array is passed without a separate count, so a new block needs its row above and nothing
// changed here.
void RegisterEnvironmentDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}
