// The library's plug-in record, its declarations against their golden
// table, and the types its context callbacks register and remove.
#include <gtest/gtest.h>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "BlockDeclaration.h"
#include "DeclarationTable.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArray.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "OXSceneParameterTypes.h"

namespace {

using addontest::AddonTest;
using declarationtable::ExpectedBlock;

constexpr OXGUID NoManager;
constexpr OXGUID CameraType(0x3CF24D6F, 0x216204F9);
constexpr OXGUID MaterialEffectType(0x62C563E3, 0x7323470D);

TEST_F(AddonTest, PluginRecordIsTheSameForEveryIndex)
{
    EXPECT_EQ(GetAddonBlocksInfoCount(), 1);
    OXPluginInfo* first = GetAddonBlocksInfo(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetAddonBlocksInfo(5), first);
    EXPECT_EQ(first->Guid, OXGUID(0x42C66D45, 0x4D7C47F6));
    EXPECT_STREQ(first->Description.CStr(), "AddonBlocks1");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_STREQ(first->Summary.CStr(), "AddonBlocks1");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
}

TEST_F(AddonTest, DeclaresTheLightmapAndDecalBlocksInTheLibrarysOrder)
{
    const std::vector<declarationtable::ExpectedParameter> generation = {
        { "Receiving Objects", OXTYPE_GROUP },
        { "Occluder Objects", OXTYPE_GROUP },
        { "Lights", OXTYPE_GROUP },
        { "LightMap Resolution", OXTYPE_FLOAT, "1" },
        { "Supersampling", OXTYPE_INT, "1" },
        { "Blur Pass", OXTYPE_INT, "0" },
        { "Threshold", OXTYPE_ANGLE, "0:10" },
    };
    std::vector<declarationtable::ExpectedParameter> lightmapInputs = generation;
    lightmapInputs.push_back({ "Opacity", OXTYPE_COLOR, "255,255,255,255" });
    const std::vector<ExpectedBlock> expected = {
        { "Lens Flare", OXGUID(0x76926718, 0x7EE807D5), "Lights/FX", 0x20000, 38, NoManager, 1, 0x40000, 0xFFFFFFFF,
          { "On", "Off" }, { "Exit On", "Exit Off" },
          { { "Flare Array", OXTYPE_DATAARRAY }, { "Flare Texture", OXTYPE_TEXTURE },
            { "Size Scale", OXTYPE_2DVECTOR, "1.0,1.0" } },
          {}, { { "", OXTYPE_POINTER }, { "Read Array Each Frame", OXTYPE_BOOL, "FALSE", true } },
          "Renders the Light with a specific 'Light Texture'." },
        { "Replace Rendering", OXGUID(0x208F0030, 0x652F088E), "Visuals/FX", 0x10000, 41, NoManager, 1, 0x40000, 0,
          { "On", "Off" }, { "Exit On", "Exit Off" },
          { { "In Material", OXTYPE_MATERIAL }, { "Out Material", OXTYPE_MATERIAL } }, {},
          { { "Per Object", OXTYPE_BOOL, "FALSE", true } },
          "Replace the rendering of a mesh's material just before it's rendering." },
        { "Volumetric Fog", OXGUID(0xB0F1CA98, 0xE9DABE5F), "Visuals/FX", 0x10000, 33, NoManager, 1, 0x40000, 0,
          { "On", "Off" }, { "Exit On", "Exit Off" },
          { { "Material", OXTYPE_MATERIAL }, { "FogDensity", OXTYPE_PERCENTAGE, "1" }, { "Group", OXTYPE_GROUP } },
          {}, {}, "Volumetric Fog." },
        { "ShadowStencil", OXGUID(0x60A873C5, 0x51245A67), "Visuals/Shadows", 0x10000, 38, NoManager, 1, 0x40000, 0,
          { "On", "Off" }, { "Exit On", "Exit Off" },
          { { "Shadow Range Factor", OXTYPE_FLOAT, "20" },
            { "Shadow Material", OXTYPE_MATERIAL },
            { "Show Shadow Volumes", OXTYPE_BOOL, "FALSE" },
            { "Camera Can Penetrate Shadow", OXTYPE_BOOL, "FALSE" } },
          { { "Light Occluders Count", OXTYPE_INT } }, {},
          "Use the stencil buffer to create a shadow volume that cast on objects using the ShadowStencil "
          "attribute." },
        { "Lightmap", OXGUID(0x4A797D21, 0x214D37F9), "Lights/FX", 0x10000, 19, NoManager, 1, 0, 0xFFFFFFFF,
          { "On", "Off", "Generate" }, { "Exit On", "Exit Off", "Exit Generate" }, lightmapInputs, {},
          { { "", OXTYPE_POINTER },
            { "", OXTYPE_STATECHUNK },
            { "Save", OXTYPE_BOOL, "TRUE", true },
            { "Show Polygons", OXTYPE_BOOL, "FALSE", true },
            { "Display Computation Time", OXTYPE_BOOL, "TRUE", true } },
          "Calculates lightmaps (textures containing lighting and shadows) for a set of objects with a set of "
          "lights." },
        { "Static Lightmap", OXGUID(0x4A797D21, 0x214D37FA), "Lights/FX", 0x10000, 19, NoManager, 1, 0, 0xFFFFFFFF,
          { "In" }, { "Out" }, generation, {},
          { { "", OXTYPE_POINTER }, { "Display Computation Time", OXTYPE_BOOL, "TRUE", true } },
          "Generates objects with lightmaps (textures containing lighting and shadows)." },
        { "Create Decal", OXGUID(0x27B71ADA, 0x22191538), "Mesh Modifications/Creation", 0x10000, 41, NoManager, 1,
          0x40000, 0, { "In" }, { "Out" },
          { { "Frustum", CameraType },
            { "Decal Material", OXTYPE_MATERIAL },
            { "Offset", OXTYPE_FLOAT, "0.01" },
            { "Backface Cull", OXTYPE_BOOL, "FALSE" },
            { "Prelit", OXTYPE_BOOL, "TRUE" },
            { "Whole Faces", OXTYPE_BOOL, "FALSE" },
            { "Generate UVs", OXTYPE_BOOL, "FALSE" } },
          { { "Decal", OXTYPE_3DENTITY } }, { { "Dynamic", OXTYPE_BOOL, "TRUE", true } },
          "Create a decal (object+mesh) on the targeted object." },
        { "Set Material Effect", OXGUID(0x3BD73009, 0x7AA01DAC), "Materials-Textures/Basic", 0x10000, 30, NoManager,
          1, 0x4040000, 0x400, { "In" }, { "Out" },
          { { "Effect", MaterialEffectType, "0" },
            { "Texture 1", OXTYPE_TEXTURE },
            { "Texture 2", OXTYPE_TEXTURE },
            { "Texture 3", OXTYPE_TEXTURE } },
          {}, {}, "Enables a special effect on a material." },
    };
    declarationtable::ExpectDeclarations(
        OXGetPluginManager()->FindComponent(ADDONBLOCKS_PLUGIN_GUID, OX_PLUGIN_BUILDINGBLOCKS), expected,
        LumivoreAuthorGuid, "Lumivore");
}

TEST_F(AddonTest, InitRegistersTheAttributesAndEnumerationsAndExitRemovesThem)
{
    OXAttributeManager* attributes = context->GetAttributeManager();
    OXParameterManager* parameters = context->GetParameterManager();
    const OXGUID enumerations[] = { ADDON_TYPE_FRAMERATE, ADDON_TYPE_BEHAVIORALRATE, ADDON_TYPE_RASTERIZERAPI };
    const int caster = attributes->GetAttributeTypeByName("Shadow Stencil Caster");
    const int mesh = attributes->GetAttributeTypeByName("SSCMesh");
    ASSERT_GE(caster, 0);
    ASSERT_GE(mesh, 0);
    EXPECT_STREQ(attributes->GetAttributeCategory(caster), "Visuals FX");
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(caster), 41);
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(mesh), 32);
    EXPECT_EQ(attributes->GetAttributeParameterGUID(mesh), OXTYPE_POINTER);
    EXPECT_EQ(attributes->GetAttributeFlags(mesh) & 0x2C, 0x2Cu);
    for (const OXGUID guid : enumerations)
        EXPECT_NE(parameters->GetParameterTypeDescription(guid), nullptr);

    EXPECT_EQ(ExitAddonBlocks(context), OX_OK);
    EXPECT_EQ(attributes->GetAttributeTypeByName("Shadow Stencil Caster"), -1);
    EXPECT_EQ(attributes->GetAttributeTypeByName("SSCMesh"), -1);
    for (const OXGUID guid : enumerations)
        EXPECT_EQ(parameters->GetParameterTypeDescription(guid), nullptr);
}

} // namespace
