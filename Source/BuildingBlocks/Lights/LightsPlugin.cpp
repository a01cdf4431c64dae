/*
 * Presents the light library through two constant tables, one with the plug-in's own record and
 * one with a row for each block. GetLightsInfo serves the first by index, and
 * RegisterLightsDeclarations adds the second to the caller's list. A row joins a block's GUID,
 * texts and category to the create function that builds its prototype, so a new block needs both
 * that function and a row here. LightBlock supplies what the rows have in common.
 */
#include "LightsPlugin.h"

#include "BlockDeclaration.h"
#include "LightBlocks.h"
#include "OXLight.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

constexpr const char* BasicCategory = "Lights/Basic";
constexpr const char* EffectsCategory = "Lights/FX";
// Passed for "Light Color Progression" alone; the other rows take BlockDefaultVersion.
constexpr uint32_t ProgressionVersion = 0x00010005;
constexpr OXGUID NoManager;

// GetLightsInfoCount returns a literal 1, so a second row here needs a change there too.
const PluginInfoFields Infos[] = {
    { LIGHTS_PLUGIN_GUID, "Light building blocks", LumivoreAuthorName, "Lights", OX_PLUGIN_BUILDINGBLOCKS },
};

BlockDeclarationFields LightBlock(const char* name, const char* description, const char* category, OXGUID guid,
                                  OXPrototypeCreateFunction create, uint32_t version = BlockDefaultVersion)
{
    // The values are matched to the fields by position, so their order must follow
    // BlockDeclarationFields. OXCID_LIGHT goes into every row, which makes this helper fit for
    // blocks that apply to lights.
    return { name, description, category, guid, OXCID_LIGHT, version, create, LumivoreAuthorGuid, NoManager };
}

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    LightBlock("Set Light Attenuation", "Sets the Constant, Linear and Quadratic Attenuation of a light.",
               BasicCategory, OXGUID(0xD63D004D, 0xD54D8100), CreateSetLightAttenuationPrototype),
    LightBlock("Spot Light Properties",
               "Sets the properties of a spotlight (internal and external diameter of the light cone).", BasicCategory,
               OXGUID(0x01ED010B, 0x01FD010B), CreateSpotLightPropertiesPrototype),
    LightBlock("Set Light Color", "Sets the Color of a Light.", BasicCategory, OXGUID(0x32115590, 0x78951230),
               CreateSetLightColorPrototype),
    LightBlock("Set Light Range", "Sets the range of the light.", BasicCategory, OXGUID(0x22252552, 0x00200020),
               CreateSetLightRangePrototype),
    LightBlock("Set Light Target", "Makes a 3D Entity become the target of a light.", BasicCategory,
               OXGUID(0x02580258, 0x02580258), CreateSetLightTargetPrototype),
    LightBlock("Set Light Type", "Sets the type of a Light.", BasicCategory, OXGUID(0x32165A2F, 0x70000000),
               CreateSetLightTypePrototype),
    LightBlock("Set Linear Attenuation", "Sets the value of the 'Linear Attenuation' of a Light", BasicCategory,
               OXGUID(0x45895551, 0x59486677), CreateSetLinearAttenuationPrototype),
    LightBlock("Set Quadratic Attenuation", "Sets the value of the 'Quadratic Attenuation' of a Light.", BasicCategory,
               OXGUID(0x0A0E0F18, 0x7A01EF09), CreateSetQuadraticAttenuationPrototype),
    LightBlock("Set Specular Flag", "Tells whether a light should be specular or not.", BasicCategory,
               OXGUID(0x1AE11F1A, 0x1A1E1F11), CreateSetSpecularFlagPrototype),
    LightBlock("Light Sprite", "Renders the Light with a specific 'Light Texture'.", EffectsCategory,
               OXGUID(0x4DEF3319, 0x075B5CC8), CreateLightSpritePrototype),
    LightBlock("Light Color Progression", "Makes a Light progressively change from one color to another.",
               EffectsCategory, OXGUID(0x20171E01, 0x234A1B62), CreateLightColorProgressionPrototype,
               ProgressionVersion),
};

} // namespace

int GetLightsInfoCount() { return 1; }

// The table is a template argument, so it must stay an object with static storage; a local array
// would not compile.
OXPluginInfo* GetLightsInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::EachRow); }

void RegisterLightsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}
