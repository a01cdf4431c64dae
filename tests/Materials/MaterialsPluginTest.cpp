// The material library as the engine loads it: one record whatever the
// index, the 44 declarations in the library's order with the prototypes
// they build, and the three parameter types of its init callback, two of
// which its exit callback removes.
#include "DeclarationTable.h"
#include "MaterialsFixture.h"
#include "NuSharedLibrary.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterManager.h"
#include "OXSceneParameterTypes.h"

namespace {

using namespace materialstest;
using declarationtable::ExpectedBlock;
using declarationtable::ExpectedParameter;

// Key under which the plugin manager finds this library; the record test checks it against the
// loaded binary.
constexpr OXGUID MaterialsPluginGuid(0x4C47773A, 0x108369AE);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
// One block, Change Texture Video Format, carries this author GUID instead of the one above.
constexpr OXGUID VideoFormatAuthor(0x2893440A, 0x6C1F0ED7);
// A default-constructed GUID, used in the table for blocks that need no manager.
constexpr OXGUID NoManager;
constexpr uint32_t Targetable = 0x40000;
// All 32 bits set: the callback mask expected of Texture Sine and Set MipMap Texture, where the
// other blocks have 0.
constexpr uint32_t AllMessages = 0xFFFFFFFF;

// The first three types are registered by the library itself and are checked again in the exit
// test. The others only appear as input types in the table, where a parameter's default text is
// written in the words of its type, such as "Source Alpha".
constexpr OXGUID WriteModeType(0x675E3903, 0x7A06003C);
constexpr OXGUID MappingOptionsType(0x11416CD2, 0x293C701E);
constexpr OXGUID VideoFormatType(0x2C1E5D83, 0x37B9284B);
constexpr OXGUID ZCompareType(0x51CD1CF5, 0x1D5C2D9B);
constexpr OXGUID BlendFactorType(0x089E28D4, 0x2EF031D2);
constexpr OXGUID TextureBlendType(0x3C2A6ACA, 0x6F0E5865);
constexpr OXGUID FillModeType(0x2B0F1617, 0x53CE1B0E);
constexpr OXGUID ShadeModeType(0x7990258F, 0x60326351);
constexpr OXGUID FilterModeType(0x2BD753B3, 0x563E5165);
constexpr OXGUID AddressModeType(0x080D38D5, 0x02CF7A30);
constexpr OXGUID LitModeType(0x6DD30F0A, 0x74671D2E);
constexpr OXGUID WrapModeType(0x14E14BD8, 0x32A738E7);

// Category paths are compared as whole strings, so the part before the slash must match as well as
// the part after it.
constexpr const char* Animation = "Materials-Textures/Animation";
constexpr const char* Basic = "Materials-Textures/Basic";
constexpr const char* Channel = "Materials-Textures/Channel";
constexpr const char* Mapping = "Materials-Textures/Mapping";
constexpr const char* TextureBlocks = "Materials-Textures/Texture";

using MaterialsPluginTest = MaterialsTest;

// A one-shot block: "In" to "Out", targetable, no callback.
ExpectedBlock OneShot(const char* name, OXGUID guid, const char* category, OX_CLASSID compatible,
                      std::vector<ExpectedParameter> parameters, uint32_t prototypeFlags = 1,
                      std::vector<ExpectedParameter> outputs = {}, std::vector<ExpectedParameter> locals = {},
                      uint32_t version = 0x10000)
{
    // The values are positional and follow the field order of ExpectedBlock: after the category
    // come version, compatible class, manager, prototype flags, behaviour flags and callback mask,
    // then the names of inputs and outputs and the three parameter lists. A field added in the
    // middle of that struct would shift them all.
    return { name,       guid,   category, version, compatible, NoManager, prototypeFlags, Targetable, 0,
             { "In" }, { "Out" }, parameters, outputs, locals };
}

// Shortcut for the largest group of the table, the blocks in the Basic category that act on a
// material. Blocks of that category with another target, such as Set Current Slot on a texture,
// use OneShot directly.
ExpectedBlock Setter(const char* name, OXGUID guid, std::vector<ExpectedParameter> parameters,
                     uint32_t prototypeFlags = 1, uint32_t version = 0x10000)
{
    // The two empty lists stand for output parameters and locals; they have to be spelled out to
    // reach the version behind them.
    return OneShot(name, guid, Basic, OXCID_MATERIAL, parameters, prototypeFlags, {}, {}, version);
}

TEST_F(MaterialsPluginTest, OffersTheSameRecordWhateverTheIndex)
{
    // The binary is opened here directly, apart from the harness's own loading, so that its two
    // exported functions can be called as the engine calls them.
    NuSharedLibrary library;
    // Every step below needs the library, so a failed load ends the test here.
    ASSERT_TRUE(library.Load(MATERIALS_PATH));
    // The exports are looked up by their plain names and cast to the engine's function types; a
    // missing export gives null and is caught before the first call.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    // Index 0 is the only one that a count of 1 allows; 1, 7 and -1 lie outside it on both sides
    // and must still return the record.
    for (int index : { 0, 1, -1, 7 }) {
        SCOPED_TRACE(index);
        OXPluginInfo* record = info(index);
        ASSERT_NE(record, nullptr);
        // The comparison is of addresses: a second record with equal contents would fail.
        EXPECT_EQ(record, info(0));
        EXPECT_EQ(record->Guid, MaterialsPluginGuid);
        // The extension is expected to be present but empty, as the library declares building
        // blocks and no file format.
        EXPECT_STREQ(record->Extension.CStr(), "");
        EXPECT_STREQ(record->Description.CStr(), "Material building blocks");
        EXPECT_STREQ(record->Author.CStr(), "Lumivore");
        EXPECT_STREQ(record->Summary.CStr(), "Materials");
        EXPECT_EQ(record->Version, 1u);
        EXPECT_EQ(record->Type, OX_PLUGIN_BUILDINGBLOCKS);
        // Only the presence of the callbacks is checked here; the exit callback is run in the last
        // test.
        EXPECT_NE(record->InitFunction, nullptr);
        EXPECT_NE(record->ExitFunction, nullptr);
    }
    // The function pointers and the record came from the library, so nothing may use them after
    // this.
    library.ReleaseLibrary();
}

TEST_F(MaterialsPluginTest, DeclaresTheFortyFourBlocksInTheLibrarysOrder)
{
    // Cylindrical and Spherical Mapping declare the same four inputs and share this list. The
    // defaults are kept in the library's own spelling, which differs between blocks: "1.0,1.0"
    // here, but "1,1" for Planar Mapping. A parameter without a third value, like the referential,
    // is expected to have no default.
    const std::vector<ExpectedParameter> curved = { { "Channel", OXTYPE_INT, "-1" },
                                                    { "Mapping Referential", OXTYPE_3DENTITY },
                                                    { "UV Tile", OXTYPE_2DVECTOR, "1.0,1.0" },
                                                    { "Wrap Correction", OXTYPE_BOOL, "TRUE" } };
    // Built outside the table because its author has to be changed afterwards. Its two outputs,
    // "Success" and "Failed", also rule out OneShot, which has a single "Out".
    ExpectedBlock videoFormat{ "Change Texture Video Format", ChangeTextureVideoFormatGuid, TextureBlocks, 0x10000,
                               OXCID_TEXTURE, NoManager, 1, Targetable, 0, { "In" }, { "Success", "Failed" },
                               { { "Desired Video Format", VideoFormatType } }, {}, {},
                               "Changes the desired video memory format of the texture applied to" };
    // Overrides the author for this entry alone; the others leave the field untouched and are
    // covered by the author passed to ExpectDeclarations.
    videoFormat.Author = VideoFormatAuthor;
    // The entries stand in the order in which the library declares its blocks, so a new block goes
    // in at its own place and not at the end. Blocks that do not fit OneShot are written out in
    // full: Movie Player and Set Transparent have two inputs, Texture Sine and Set MipMap Texture
    // have other behaviour flags and a callback mask. Four entries have prototype flags 4 instead
    // of 1, and Set Diffuse and Environment Mapping have versions of their own. The trailing true
    // on two locals marks them apart from the unnamed locals of the animation blocks.
    const std::vector<ExpectedBlock> expected = {
        { "Movie Player", MoviePlayerGuid, Animation, 0x10000, OXCID_TEXTURE, NoManager, 1, Targetable, 0,
          { "On", "Off" }, { "Synchro Out", "One Loop Played" },
          { { "Duration", OXTYPE_TIME, "0m 5s 0ms" }, { "Loop", OXTYPE_BOOL, "TRUE" },
            { "Starting Slot", OXTYPE_INT, "0" }, { "Ending Slot", OXTYPE_INT, "0" } },
          { { "Current Slot", OXTYPE_INT } }, { { "", OXTYPE_FLOAT } }, "Plays a Movie (avi)" },
        OneShot("Texture Scroller", TextureScrollerGuid, Animation, OXCID_MESH,
                { { "Scroll Vector", OXTYPE_2DVECTOR, "0.1,0.1" }, { "Channel", OXTYPE_INT, "-1" } }),
        { "Texture Sine", TextureSineGuid, Animation, 0x10000, OXCID_MESH, NoManager, 1, 0, AllMessages, { "In" },
          { "Out" },
          { { "X Amplitude", OXTYPE_FLOAT, "0.1" }, { "Y Amplitude", OXTYPE_FLOAT, "0.1" },
            { "Velocity", OXTYPE_FLOAT, "1" }, { "Channel", OXTYPE_INT, "-1" } },
          {}, { { "", OXTYPE_BUFFER }, { "", OXTYPE_FLOAT, "0.0" } } },
        OneShot("Set Current Slot", SetCurrentSlotGuid, Basic, OXCID_TEXTURE, { { "Slot Index", OXTYPE_INT, "0" } }),
        Setter("Set Ambient", SetAmbientGuid, { { "Ambient Color", OXTYPE_COLOR, "0,0,0,255" } }),
        OneShot("Set Color Key", SetColorKeyGuid, Basic, OXCID_TEXTURE,
                { { "Translucent Color", OXTYPE_COLOR, "0,0,0,0" }, { "Transparent", OXTYPE_BOOL, "TRUE" } }),
        Setter("Set Dest Blend", SetDestBlendGuid, { { "Blending Mode", BlendFactorType, "Zero" } }, 4),
        Setter("Set Blend Modes", SetBlendModesGuid,
               { { "Blend", OXTYPE_BOOL, "TRUE" },
                 { "Source Blend", BlendFactorType, "Source Alpha" },
                 { "Destination Blend", BlendFactorType, "Inverse Source Alpha" },
                 { "Texture Blend", TextureBlendType, "Modulate" } }),
        Setter("Set Diffuse", SetDiffuseGuid,
               { { "Diffuse Color", OXTYPE_COLOR, "255,255,255,255" }, { "Keep Alpha Component", OXTYPE_BOOL, "TRUE" } },
               1, 0x20000),
        Setter("Set Emissive", SetEmissiveGuid, { { "Emissive Color", OXTYPE_COLOR, "0,0,0,255" } }),
        Setter("Set Fill Mode", SetFillModeGuid, { { "Fill Mode", FillModeType, "WireFrame" } }),
        OneShot("Set Lighting Mode", SetLightingModeGuid, Basic, OXCID_3DENTITY,
                { { "Lighting Mode", LitModeType, "Prelit" } }),
        OneShot("Set Material", SetMaterialGuid, Basic, OXCID_3DENTITY,
                { { "Material", OXTYPE_MATERIAL }, { "Material to replace", OXTYPE_MATERIAL } }),
        OneShot("Set Material 3DSprite", SetMaterial3DSpriteGuid, Basic, 37, { { "Material", OXTYPE_MATERIAL } }, 4),
        Setter("Set Specular Power", SetSpecularPowerGuid, { { "Power", OXTYPE_FLOAT, "0.0" } }, 4),
        OneShot("Set Prelit Color", SetPrelitColorGuid, Basic, OXCID_3DENTITY,
                { { "Filtering Color", OXTYPE_COLOR, "255, 255, 255, 128" },
                  { "Additional Color", OXTYPE_COLOR, "0, 0, 0, 0" } }),
        Setter("Set Shade Mode", SetShadeModeGuid, { { "ShadeMode", ShadeModeType, "Flat" } }),
        Setter("Set Specular", SetSpecularGuid,
               { { "Specular Color", OXTYPE_COLOR, "0,0,0,255" }, { "Specular Power", OXTYPE_FLOAT, "1.0" } }),
        Setter("Set Src Blend", SetSrcBlendGuid, { { "Blending Mode", BlendFactorType, "One" } }, 4),
        Setter("Set Texture", SetTextureGuid,
               { { "Texture", OXTYPE_TEXTURE },
                 { "Perspective Correct", OXTYPE_BOOL, "TRUE" },
                 { "Address Mode", AddressModeType, "Wrap" } }),
        Setter("Set Texture Mag", SetTextureMagGuid, { { "Mode", FilterModeType, "Linear" } }),
        Setter("Set Texture Min", SetTextureMinGuid, { { "Mode", FilterModeType, "Linear" } }),
        { "Set Transparent", SetTransparentGuid, Basic, 0x10000, OXCID_MESH, NoManager, 1, Targetable, 0,
          { "Set", "UnSet" }, { "Out" }, {}, {}, {} },
        Setter("Set Both Sided", SetBothSidedGuid, { { "Both sided", OXTYPE_BOOL, "TRUE" } }),
        OneShot("Set Wrap Mode", SetWrapModeGuid, Basic, OXCID_3DENTITY, { { "Wrap Mode", WrapModeType, "None" } }),
        Setter("Set Material Z Buffer", SetMaterialZBufferGuid,
               { { "Z Buffer Write", OXTYPE_BOOL, "TRUE" }, { "Z Compare Function", ZCompareType, "Less Equal" } }),
        Setter("Set Alpha Test", SetAlphaTestGuid,
               { { "Alpha Test Enable", OXTYPE_BOOL, "TRUE" },
                 { "Alpha Test Function", ZCompareType, "Greater Equal" },
                 { "Alpha Reference Value", OXTYPE_INT, "0" } }),
        OneShot("Activate Channel", ActivateChannelGuid, Channel, OXCID_MESH,
                { { "Channel", OXTYPE_INT, "0" }, { "Activate", OXTYPE_BOOL, "FALSE" } }),
        OneShot("Add Channel", AddChannelGuid, Channel, OXCID_MESH, { { "Material", OXTYPE_MATERIAL } }, 1,
                { { "Channel", OXTYPE_INT } }),
        OneShot("Remove Channel", RemoveChannelGuid, Channel, OXCID_MESH,
                { { "Channel", OXTYPE_INT, "-1" }, { "Material", OXTYPE_MATERIAL } }),
        OneShot("Set Channel Dest Blend", SetChannelDestBlendGuid, Channel, OXCID_MESH,
                { { "Channel", OXTYPE_INT, "0" }, { "Blending Mode", BlendFactorType, "Inverse Source Alpha" } }),
        OneShot("Set Channel Material", SetChannelMaterialGuid, Channel, OXCID_MESH,
                { { "Channel", OXTYPE_INT, "0" }, { "Material", OXTYPE_MATERIAL } }),
        OneShot("Set Channel Src Blend", SetChannelSrcBlendGuid, Channel, OXCID_MESH,
                { { "Channel", OXTYPE_INT, "0" }, { "Blending Mode", BlendFactorType, "Source Alpha" } }),
        OneShot("Write In Texture", WriteInTextureGuid, TextureBlocks, OXCID_TEXTURE,
                { { "UV", OXTYPE_2DVECTOR },
                  { "Color", OXTYPE_COLOR },
                  { "Size", OXTYPE_INT, "1" },
                  { "Pen Texture", OXTYPE_TEXTURE },
                  { "Write Mode", WriteModeType } }),
        OneShot("Set MipMap Level", SetMipMapLevelGuid, TextureBlocks, OXCID_TEXTURE,
                { { "Use MipMapping", OXTYPE_BOOL, "TRUE" } }),
        OneShot("Change Texture Size", ChangeTextureSizeGuid, TextureBlocks, OXCID_TEXTURE,
                { { "Size", OXTYPE_2DVECTOR, "64,64" }, { "Clear", OXTYPE_BOOL, "FALSE" } }),
        videoFormat,
        OneShot("Environment Mapping", EnvironmentMappingGuid, Mapping, OXCID_3DOBJECT,
                { { "Channel", OXTYPE_INT, "-1" },
                  { "Options", MappingOptionsType, "Use Ref Orientation" },
                  { "Projection Ref", OXTYPE_3DENTITY } },
                1, {}, {}, 0x10005),
        OneShot("Planar Mapping", PlanarMappingGuid, Mapping, OXCID_3DOBJECT,
                { { "Channel", OXTYPE_INT, "-1" },
                  { "Mapping Referential", OXTYPE_3DENTITY },
                  { "UV Tile", OXTYPE_2DVECTOR, "1,1" } },
                1, {}, { { "Exclude Faces", OXTYPE_BOOL, "FALSE", true } }),
        OneShot("Cylindrical Mapping", CylindricalMappingGuid, Mapping, OXCID_3DOBJECT, curved),
        OneShot("Spherical Mapping", SphericalMappingGuid, Mapping, OXCID_3DOBJECT, curved),
        OneShot("Screen Mapping", ScreenMappingGuid, Mapping, OXCID_3DOBJECT,
                { { "Channel", OXTYPE_INT, "-1" },
                  { "Screen UVs", OXTYPE_RECT, "(0.0,0.0),(1.0,1.0)" },
                  { "Rotation", OXTYPE_ANGLE } },
                1, {}, { { "Disable Perspective Correction", OXTYPE_BOOL, "FALSE", true } }),
        OneShot("Copy Mapping", CopyMappingGuid, Mapping, OXCID_MESH,
                { { "Dest Channel", OXTYPE_INT, "-1" },
                  { "Src Mesh", OXTYPE_MESH },
                  { "Src Channel", OXTYPE_INT, "-1" },
                  { "UV Tile", OXTYPE_2DVECTOR, "1,1" } }),
        { "Set MipMap Texture", SetMipMapTextureGuid, TextureBlocks, 0x10000, OXCID_BEOBJECT, NoManager, 1,
          0x04000200, AllMessages, { "In" }, { "Out" },
          { { "Full Size Texture", OXTYPE_TEXTURE }, { "Size/2 Texture", OXTYPE_TEXTURE } }, {}, {},
          "Set the 'Full Size Texture' to contain the given mipmap textures." },
    };
    // The declarations are read through the component that the engine registered when the harness
    // loaded the library, not through a copy opened by the test.
    declarationtable::ExpectDeclarations(
        OXGetPluginManager()->FindComponent(MaterialsPluginGuid, OX_PLUGIN_BUILDINGBLOCKS), expected, LumivoreAuthor,
        "Lumivore");
}

// Hidden types stay usable; after the exit callback only the unnamed
// mapping-options flags are left.
TEST_F(MaterialsPluginTest, RegistersThreeTypesAndLeavesTheFlagsAfterExit)
{
    // The exit callback below changes this same manager, so everything about the types has to be
    // read before it runs.
    OXParameterManager* parameters = context->GetParameterManager();
    struct Registered
    {
        // Type is the key for each lookup; Name is only compared, because the mapping options have
        // an empty one.
        OXGUID Type;
        const char* Name;
        bool Shown;
        bool LeftAfterExit;
        // Text is set on a parameter of the type and Value is the integer expected back, which
        // proves that the type's words and numbers belong together.
        const char* Text;
        int Value;
    };
    // The text of the second type joins two flag names with a comma, and its value 10 is 8 + 2,
    // one bit for each. The other two types are enumerations, where one word gives one value: "Add
    // Unsat." gives 3.
    const Registered types[] = {
        { WriteModeType, "Write Mode", false, false, "Add Unsat.", 3 },
        { MappingOptionsType, "", false, true, "FlipV,Reflective Mapping", 10 },
        { VideoFormatType, "Texture Video Format", true, false, "L6V5U5 BumpMap", 13 },
    };
    for (const Registered& type : types) {
        SCOPED_TRACE(type.Name);
        // Fatal, since the next line reads the name through this pointer.
        ASSERT_NE(parameters->GetParameterTypeDescription(type.Type), nullptr);
        EXPECT_STREQ(parameters->GetParameterTypeDescription(type.Type)->TypeName.CStr(), type.Name);
        // The engine's answer is an integer; comparing it with 0 makes it a bool that can be
        // matched with Shown.
        EXPECT_EQ(parameters->IsParameterTypeToBeShown(type.Type) != 0, type.Shown);
        // A parameter is created by the type's index in the manager, so the GUID is translated
        // first. This works for the hidden types too.
        OXParameterLocal* value = context->CreateOXParameterLocal("value", parameters->ParameterGuidToType(type.Type), 0);
        ASSERT_NE(value, nullptr);
        value->SetStringValue(type.Text);
        // None of the expected values is -1, so a read that writes nothing fails the comparison.
        int read = -1;
        value->GetValue(&read);
        EXPECT_EQ(read, type.Value);
    }
    OXPluginEntry* entry = OXGetPluginManager()->FindComponent(MaterialsPluginGuid, OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->Info.ExitFunction, nullptr);
    // The callback is called by hand while the engine is still running, so that its effect on the
    // registered types can be seen at once.
    EXPECT_EQ(entry->Info.ExitFunction(context), OX_OK);
    // A second pass with the same lookup: a description that is now null means that the type was
    // removed. The write modes and the video formats must be gone, and the mapping options must
    // still be found.
    for (const Registered& type : types)
        EXPECT_EQ(parameters->GetParameterTypeDescription(type.Type) != nullptr, type.LeftAfterExit) << type.Name;
}

} // namespace
