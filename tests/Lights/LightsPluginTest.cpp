// The light library as the engine loads it: one info at index 0 and none
// past it, and the eleven declarations in the library's order with the
// prototypes they build.
#include "DeclarationTable.h"
#include "LightsFixture.h"
#include "NuSharedLibrary.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"

namespace {

using namespace lightstest;
using declarationtable::ExpectedBlock;

constexpr OXGUID LightsPluginGuid(0x3CEC69EC, 0x194E1B23);
constexpr OXGUID LightTypeType(0x4F0F4891, 0x340A05D1);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
// A default-constructed GUID, expected for every block here because none names a manager.
constexpr OXGUID NoManager;
constexpr uint32_t Targetable = 0x40000;

using LightsPluginTest = LightsTest;

// Opens the library file itself and calls its two exported functions, without going through the
// plugin manager. That way the info count and the index limits are checked directly.
TEST_F(LightsPluginTest, OffersOneInfoAtIndexZeroOnly)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(LIGHTS_PATH));
    // The functions are looked up by their exported names as untyped pointers, so each cast must
    // match the real signature.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    // These are assertions, not expectations, because the calls below would go through a null
    // pointer if a name were missing.
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    OXPluginInfo* first = info(0);
    ASSERT_NE(first, nullptr);
    // With a count of 1, index 0 is the sole valid one. Both the index just past it and a negative
    // index must give null instead of reading outside the infos.
    EXPECT_EQ(info(1), nullptr);
    EXPECT_EQ(info(-1), nullptr);
    EXPECT_EQ(first->Guid, LightsPluginGuid);
    EXPECT_STREQ(first->Description.CStr(), "Light building blocks");
    EXPECT_STREQ(first->Summary.CStr(), "Lights");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    // The library needs no setup or teardown call, so both function pointers stay null.
    EXPECT_EQ(first->InitFunction, nullptr);
    EXPECT_EQ(first->ExitFunction, nullptr);
    // Released last, because the function pointers and the info obtained through them belong to
    // the loaded library and must not be used afterwards.
    library.ReleaseLibrary();
}

// The expected table is made of nine setters, built by the lambda, and two effect blocks written
// out in full because their pins, flags and local parameters differ. A new block in the library
// needs an entry at its matching place here.
TEST_F(LightsPluginTest, DeclaresTheElevenBlocksInTheLibrarysOrder)
{
    // The prototype flags default to 1. The linear and quadratic attenuation setters pass 4
    // instead.
    const auto setter = [](const char* name, OXGUID guid, std::vector<declarationtable::ExpectedParameter> parameters,
                           uint32_t prototypeFlags = 1) {
        // What the nine setters have in common: category, version, the light class they apply to,
        // one "In", one "Out", and no output or local parameters. Changing a value here changes
        // the expectation for all nine.
        return ExpectedBlock{ name,      guid,       "Lights/Basic", 0x10000, OXCID_LIGHT, NoManager, prototypeFlags,
                              Targetable, 0,         { "In" },       { "Out" }, parameters,  {},        {} };
    };
    // Defaults are given as text, in the form the declarations hold them. The setter tests rely on
    // some of them: "0:50" and "0:40" for the spot angles, for instance. An entry without a third
    // field, such as "Target", expects no default.
    const std::vector<ExpectedBlock> expected = {
        setter("Set Light Attenuation", SetLightAttenuationGuid,
               { { "Constant Attenuation", OXTYPE_FLOAT, "1.0" },
                 { "Linear Attenuation", OXTYPE_FLOAT, "0.0" },
                 { "Quadratic Attenuation", OXTYPE_FLOAT, "0.0" } }),
        setter("Spot Light Properties", SpotLightPropertiesGuid,
               { { "Fall Off", OXTYPE_ANGLE, "0:50" },
                 { "Fall Off Shape", OXTYPE_FLOAT, "1" },
                 { "Hot Spot", OXTYPE_ANGLE, "0:40" } }),
        setter("Set Light Color", SetLightColorGuid, { { "Color", OXTYPE_COLOR, "255,255,255,255" } }),
        setter("Set Light Range", SetLightRangeGuid, { { "Range", OXTYPE_FLOAT, "50" } }),
        setter("Set Light Target", SetLightTargetGuid, { { "Target", OXTYPE_3DENTITY } }),
        setter("Set Light Type", SetLightTypeGuid, { { "Light Type", LightTypeType, "Spot" } }),
        setter("Set Linear Attenuation", SetLinearAttenuationGuid, { { "Linear Attenuation", OXTYPE_FLOAT, "0.0" } },
               4),
        setter("Set Quadratic Attenuation", SetQuadraticAttenuationGuid,
               { { "Quadratic Attenuation", OXTYPE_FLOAT, "0.0" } }, 4),
        setter("Set Specular Flag", SetSpecularFlagGuid, { { "Specular Highlight", OXTYPE_BOOL, "TRUE" } }),
        { "Light Sprite", LightSpriteGuid, "Lights/FX", 0x10000, OXCID_LIGHT, NoManager, 1, 0, 0xFFFFFFFF,
          { "On", "Off" }, { "Out (Loop)" },
          { { "Texture", OXTYPE_TEXTURE }, { "Size Scale", OXTYPE_PERCENTAGE, "100" } }, {},
          { { "", OXTYPE_BUFFER } }, "Renders the Light with a specific 'Light Texture'." },
        { "Light Color Progression", LightColorProgressionGuid, "Lights/FX", 0x10005, OXCID_LIGHT, NoManager, 4,
          Targetable, 0xFFFFFFFF, { "In", "Loop In" }, { "Out", "Loop Out" },
          { { "Duration", OXTYPE_TIME, "0m 0s 100ms" },
            { "Progression Curve", OXTYPE_2DCURVE },
            { "Start Color", OXTYPE_COLOR, "0,0,0,255" },
            { "End Color", OXTYPE_COLOR, "255,255,255,255" } },
          {}, { { "", OXTYPE_INT, "0" }, { "Time Based", OXTYPE_BOOL, "TRUE", true } } },
    };
    // Here the plugin is found through the plugin manager by GUID and category, so the harness
    // must have registered the library before this point.
    declarationtable::ExpectDeclarations(OXGetPluginManager()->FindComponent(LightsPluginGuid,
                                                                             OX_PLUGIN_BUILDINGBLOCKS),
                                         expected, LumivoreAuthor, "Lumivore");
}

} // namespace
