// The environment library as the engine loads it: the same info for every
// index, without init or exit, and the eight declarations in the library's
// order with the prototypes they build.
#include "DeclarationTable.h"
#include "EnvironmentFixture.h"
#include "NuSharedLibrary.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"

namespace {

using namespace environmenttest;
using declarationtable::ExpectedBlock;
using declarationtable::ExpectedParameter;

// Checks the library from two sides: its exported functions, called directly after loading it by
// hand, and the declarations the plugin manager holds for it. The first test calls the exports and
// compares the plugin info they return. The second builds a table of expected blocks, with two
// small helpers for the parts that repeat, and hands it to the shared comparison. A block added,
// renamed or moved in the library needs the same change in that table, and the parameter indices
// used by the other tests follow its order.
constexpr OXGUID EnvironmentPluginGuid(0x45567F5B, 0x74CD0CC3);
constexpr OXGUID FogModeType(0x686F28EF, 0x5ECC7766);
constexpr OXGUID BlendFactorType(0x089E28D4, 0x2EF031D2);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
// Default-constructed, it stands in the table for blocks that name no manager.
constexpr OXGUID NoManager;
// All 32 bits set; the blocks built by "simple" have 0 in this place instead.
constexpr uint32_t EveryMessage = 0xFFFFFFFF;

using EnvironmentPluginTest = EnvironmentTest;

TEST_F(EnvironmentPluginTest, OffersTheSameInfoForEveryIndexWithoutInitOrExit)
{
    NuSharedLibrary library;
    // Loading is asserted first, because the function lookups below need a loaded library.
    ASSERT_TRUE(library.Load(ENVIRONMENT_PATH));
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    // Both pointers are asserted before the first call; calling through a null one would end the
    // whole test program instead of failing this test.
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    OXPluginInfo* first = info(0);
    ASSERT_NE(first, nullptr);
    // Index 7 lies beyond the count of 1 and still yields the same object, compared by address and
    // not by content.
    EXPECT_EQ(info(7), first);
    EXPECT_EQ(first->Guid, EnvironmentPluginGuid);
    EXPECT_STREQ(first->Description.CStr(), "World Environment building blocks");
    EXPECT_STREQ(first->Summary.CStr(), "World Environments");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(first->InitFunction, nullptr);
    EXPECT_EQ(first->ExitFunction, nullptr);
    // Released last: the info and its strings are reached through a pointer the library handed
    // out, so no check may follow this line.
    library.ReleaseLibrary();
}

TEST_F(EnvironmentPluginTest, DeclaresTheEightBlocksInTheLibrarysOrder)
{
    const char* background = "World Environments/Background";
    const char* global = "World Environments/Global";
    // Both boxes with six textures start with this list, so the textures take indices 0 to 5 and
    // whatever is added begins at 6. The order also sets which texture goes to which side of the
    // box.
    const std::vector<ExpectedParameter> sides = {
        { "Back Texture", OXTYPE_TEXTURE }, { "Right Texture", OXTYPE_TEXTURE }, { "Front Texture", OXTYPE_TEXTURE },
        { "Left Texture", OXTYPE_TEXTURE }, { "Up Texture", OXTYPE_TEXTURE },    { "Down Texture", OXTYPE_TEXTURE },
    };
    // Works on a copy, so "sides" stays unchanged for the next block that uses it.
    const auto withSides = [&](std::vector<ExpectedParameter> added) {
        std::vector<ExpectedParameter> parameters = sides;
        parameters.insert(parameters.end(), added.begin(), added.end());
        return parameters;
    };
    // Covers the four blocks with one "In", one "Out", a single parameter and no local one; only
    // name, GUID, category and that parameter differ.
    const auto simple = [&](const char* name, OXGUID guid, const char* category, ExpectedParameter parameter) {
        return ExpectedBlock{ name, guid, category, 0x10000, OXCID_BEOBJECT, NoManager, 1, 0, 0,
                              { "In" }, { "Out" }, { parameter }, {}, {} };
    };
    // The rows stand in the order of declaration. Names and default strings are written as the
    // library has them, down to "Additionnal Color" for the clouds beside "Additional Color" for
    // the sky, and "1.0f" for the distance; evening them out here would break the match.
    const std::vector<ExpectedBlock> expected = {
        simple("Set Background Image", SetBackgroundImageGuid, background, { "Background Texture", OXTYPE_TEXTURE }),
        simple("Set Background Material", SetBackgroundMaterialGuid, background,
               { "Background Material", OXTYPE_MATERIAL }),
        { "Sky Around", SkyAroundGuid, background, 0x10000, OXCID_BEOBJECT, NoManager, 1, 0, EveryMessage,
          { "On", "Off" }, { "Exit On", "Exit Off" },
          withSides({ { "Distortion", OXTYPE_PERCENTAGE, "20" },
                      { "Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128" },
                      { "Additional Color", OXTYPE_COLOR, "0, 0, 0, 0" } }),
          {}, { { "", OXTYPE_BUFFER } },
          "Simulates a Sky Effect on the Scene using 6 textures in a cube; This behavior doesn't need loop." },
        { "Clouds Around", CloudsAroundGuid, background, 0x10000, OXCID_BEOBJECT, NoManager, 1, 0, EveryMessage,
          { "On", "Off" }, { "Exit On", "Exit Off" },
          withSides({ { "Distortion", OXTYPE_PERCENTAGE, "30" },
                      { "Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128" },
                      { "Additionnal Color", OXTYPE_COLOR, "0, 0, 0, 0" },
                      { "Source Blend", BlendFactorType, "Source Alpha" },
                      { "Dest Blend", BlendFactorType, "Inverse Source Alpha" },
                      { "Orientation Object", OXTYPE_3DENTITY } }),
          {}, { { "Struct Effect ProjMat", OXTYPE_BUFFER } } },
        { "Set Fog", SetFogGuid, global, 0x20000, OXCID_BEOBJECT, NoManager, 1, 0, EveryMessage, { "In" }, { "Out" },
          { { "Fog Mode", FogModeType, "Linear" },
            { "Fog Start", OXTYPE_FLOAT, "30.0" },
            { "Fog End", OXTYPE_FLOAT, "100.0" },
            { "Fog Density", OXTYPE_FLOAT, "1.0" },
            { "Fog Color", OXTYPE_COLOR, "128,128,128,255" } },
          {}, { { "NewVersion", OXTYPE_INT, "0" } }, "Sets the Atmospheric Fog." },
        simple("Set Background Color", SetBackgroundColorGuid, background,
               { "Background Color", OXTYPE_COLOR, "128,128,128,255" }),
        simple("Set Ambient Light Color", SetAmbientLightColorGuid, global, { "Color", OXTYPE_COLOR, "15,15,15,255" }),
        { "Sky Around(CubeMap)", SkyAroundCubeMapGuid, background, 0x10000, OXCID_BEOBJECT, NoManager, 1, 0,
          EveryMessage, { "On", "Off" }, { "Exit On", "Exit Off" },
          { { "Cube Map Material", OXTYPE_MATERIAL },
            { "Distance", OXTYPE_FLOAT, "1.0f" },
            { "Distortion", OXTYPE_PERCENTAGE, "20" },
            { "Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128" },
            { "Additional Color", OXTYPE_COLOR, "0, 0, 0, 0" } },
          {}, { { "", OXTYPE_BUFFER } } },
    };
    // The component is found by GUID and category in the running plugin manager, so this checks
    // what the engine registered and not the copy loaded by hand in the test above.
    declarationtable::ExpectDeclarations(
        OXGetPluginManager()->FindComponent(EnvironmentPluginGuid, OX_PLUGIN_BUILDINGBLOCKS), expected,
        LumivoreAuthor, "Lumivore");
}

} // namespace
