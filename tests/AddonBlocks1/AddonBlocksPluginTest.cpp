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

// A default-built GUID, which fills the manager column of each row whose block names no manager.
constexpr OXGUID NoManager;
// The type GUIDs in this group are written as numbers, so a changed value in the library shows up
// as a difference. The ADDON_TYPE names used further down come from a header instead, and the
// table would follow a change made there.
constexpr OXGUID CameraType(0x3CF24D6F, 0x216204F9);
constexpr OXGUID AddressModeType(0x080D38D5, 0x02CF7A30);
constexpr OXGUID SpriteTextAlignmentType(0x6E49509A, 0x2F067425);
// Shared by the rows for copying, combining, filtering and reading pixels, so a renamed category
// is edited once here. The two procedural rows use the next constant in the same way.
constexpr const char* TextureCategory = "Materials-Textures/Texture";
constexpr const char* ProceduralCategory = "Materials-Textures/Procedural Textures";
// The type of the Effect input of "Set Material Effect"; its default there is the text "0".
constexpr OXGUID MaterialEffectType(0x62C563E3, 0x7323470D);

// The library offers one record, and the getter hands out that same record whatever index it is
// given. The fields are then compared with literals, so a change to the library's identity has to
// be repeated here on purpose.
TEST_F(AddonTest, PluginRecordIsTheSameForEveryIndex)
{
    EXPECT_EQ(GetAddonBlocksInfoCount(), 1);
    // The pointer is asserted, not merely expected, because the checks below read through it and a
    // null would crash the test instead of failing it.
    OXPluginInfo* first = GetAddonBlocksInfo(0);
    ASSERT_NE(first, nullptr);
    // Index 5 lies well past the count of 1, yet the very same address must come back: the getter
    // neither rejects the index nor builds a second record.
    EXPECT_EQ(GetAddonBlocksInfo(5), first);
    // Written as a number, while the declaration test finds the library through
    // ADDONBLOCKS_PLUGIN_GUID. Changing the constant alone would leave that lookup consistent with
    // itself but fail here.
    EXPECT_EQ(first->Guid, OXGUID(0x42C66D45, 0x4D7C47F6));
    // Description and Summary both carry the library's name. CStr gives character pointers, so the
    // comparison has to be EXPECT_STREQ; EXPECT_EQ would compare addresses.
    EXPECT_STREQ(first->Description.CStr(), "AddonBlocks1");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_STREQ(first->Summary.CStr(), "AddonBlocks1");
    EXPECT_EQ(first->Version, 1u);
    // FindComponent is given this same type along with the GUID in the next test, so a record of
    // another type would not match what that lookup asks for.
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
}

// Holds the whole public face of the library as a golden table and has it compared with what the
// plug-in declares. Names, GUIDs, parameter lists and default texts are spelled exactly as
// declared, odd capitals and question marks included, such as the "out" output of "Time Settings".
// A deliberate change to a block therefore needs its row changed too.
TEST_F(AddonTest, DeclaresItsBlocksInTheLibrarysOrder)
{
    // The inputs that "Lightmap" and "Static Lightmap" have in common, kept in one list so that
    // the two rows cannot drift apart. An entry is a name, a type and, where one is expected, a
    // default written as text: "0:10" for the angle, for example. The three groups leave the
    // default out.
    const std::vector<declarationtable::ExpectedParameter> generation = {
        { "Receiving Objects", OXTYPE_GROUP },
        { "Occluder Objects", OXTYPE_GROUP },
        { "Lights", OXTYPE_GROUP },
        { "LightMap Resolution", OXTYPE_FLOAT, "1" },
        { "Supersampling", OXTYPE_INT, "1" },
        { "Blur Pass", OXTYPE_INT, "0" },
        { "Threshold", OXTYPE_ANGLE, "0:10" },
    };
    // A copy, so that the extra input stays out of the list "Static Lightmap" uses. Opacity goes
    // at the end, after Threshold, which keeps the shared inputs at the same positions 0 to 6 in
    // both blocks and makes Opacity input 7.
    std::vector<declarationtable::ExpectedParameter> lightmapInputs = generation;
    lightmapInputs.push_back({ "Opacity", OXTYPE_COLOR, "255,255,255,255" });
    // After the numeric columns, a row lists activation inputs, activation outputs, input
    // parameters, output parameters and local parameters, then the description. Empty braces mean
    // none of that kind. "Hardware Level" shows the order: one input "In", three outputs, no input
    // parameters, the output parameter "Current Api" and no locals. Unnamed locals hold internal
    // state; each named local also sets the fourth field to true. Only "Synchro Recorder" and "Set
    // Listener Properties" name a manager. Since the lists are told apart by position alone,
    // dropping an empty pair of braces shifts the ones after it.
    const std::vector<ExpectedBlock> expected = {
        { "Animation Recorder", OXGUID(0x00532D07, 0x1DB631CC), "3D Transformations/Animation", 0x10000, 19,
          NoManager, 1, 0x4000000, 0xFFFFFFFF, { "On", "Off" }, { "Out On", "Out Off" },
          { { "Object(s)", OXTYPE_3DENTITY },
            { "Animation Name", OXTYPE_STRING, "Record Anim" },
            { "Frame Step", OXTYPE_INT, "1" } },
          { { "Animation", OXTYPE_OBJECTANIMATION } },
          { { "", OXTYPE_BUFFER }, { "Use Grouped Animation", OXTYPE_BOOL, "FALSE", true } },
          "Records the Position+Orientation+Scale as an animation." },
        { "Copy Buffer to Texture", OXGUID(0x0EF6070D, 0x67166889), TextureCategory, 0x10000, 31, NoManager, 1,
          0x40000, 0, { "In" }, { "Out" },
          { { "Source", OXTYPE_RECT, "(0,0),(64,64)" }, { "Destination", OXTYPE_RECT, "(0,0),(64,64)" } }, {}, {},
          "Copy a part of the frame buffer to a texture." },
        { "Synchro Recorder", OXGUID(0x62EA3812, 0x1ED661A6), "Narratives/Streaming Recording", 0x10000, 19,
          OXGUID(0xF787C904, 0), 1, 0x4000200, 0xFFFFFFFF, { "On" }, {},
          { { "Synchro Array Name", OXTYPE_STRING, "Synchro Array" },
            { "Min", OXTYPE_FLOAT, "0" },
            { "Max", OXTYPE_FLOAT, "1" },
            { "Key 0", OXGUID(0xFA6E1BDD, 0x62D2ABD7) } },
          { { "Synchro Array", OXTYPE_DATAARRAY } }, { { "", OXTYPE_BUFFER } },
          "Records some input keys events by putting them in a data array which could used with 'Synchro Player' "
          "building block." },
        { "Synchro Player", OXGUID(0x62DA29D8, 0x1BBC6234), "Narratives/Streaming Recording", 0x10000, 19, NoManager,
          1, 0, 0xFFFFFFFF, { "On", "Off" }, { "End", "Impulse" },
          { { "Synchro Array", OXTYPE_DATAARRAY, "Synchro Array" } },
          { { "Signal Amplitude", OXTYPE_FLOAT }, { "Length", OXTYPE_FLOAT } },
          { { "", OXTYPE_BUFFER }, { "Keep Activated During Delay", OXTYPE_BOOL, "FALSE", true } },
          "Produce streaming events that match the one recorded with 'Synchro Recorder'." },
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
        { "Combine Texture", OXGUID(0x84BE2329, 0xAED66CE1), TextureCategory, 0x10000, 31, NoManager, 1, 0x40000, 0,
          { "In" }, { "Out" },
          { { "Color Texture", OXTYPE_TEXTURE },
            { "Color Filter", OXTYPE_COLOR, "255,255,255,255" },
            { "Alpha Texture", OXTYPE_TEXTURE } },
          {}, {}, "Combine two Textures into one" },
        { "Filter Texture", OXGUID(0x52DF323C, 0x39DC1211), TextureCategory, 0x10000, 31, NoManager, 1, 0x40000, 0,
          { "In" }, { "Out" },
          { { "Matrix Row 1", OXTYPE_VECTOR, "1,2,1" },
            { "Matrix Row 2", OXTYPE_VECTOR, "2,8,2" },
            { "Matrix Row 3", OXTYPE_VECTOR, "1,2,1" },
            { "Scale", OXTYPE_INT, "0" } },
          {}, {}, "Apply a filter matrix to the texture." },
        { "Water Texture", OXGUID(0x3DF93DDC, 0x9C89C141), ProceduralCategory, 0x10000, 31, NoManager, 1, 0,
          0xFFFFFFFF, { "In" }, { "Out" },
          { { "Damping", OXTYPE_INT, "8" }, { "Border Color", OXTYPE_COLOR, "0,0,0,0" } }, {}, {},
          "Apply a water matrix to the texture." },
        { "Blend Textures", OXGUID(0x53EE4292, 0x7D932BB1), ProceduralCategory, 0x10000, 31, NoManager, 1, 0x40000,
          0xFFFFFFFF, { "In" }, { "Out" },
          { { "Texture 1", OXTYPE_TEXTURE }, { "Texture 2", OXTYPE_TEXTURE }, { "Blend Factor", OXTYPE_PERCENTAGE } },
          {}, {}, "Blends 2 textures." },
        { "Hardware Level", OXGUID(0x1B241485, 0x1F572AAC), "Optimizations/System", 0x10000, 19, NoManager, 1, 0x1, 0,
          { "In" }, { "TL", "Hardware", "Software" }, {}, { { "Current Api", ADDON_TYPE_RASTERIZERAPI } }, {},
          "Activates output depending on the hardware acceleration level of the current driver" },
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
        { "Gauge", OXGUID(0x6A777FC4, 0x1DC17B23), "Visuals/2D", 0x20000, 27, NoManager, 0, 0x40000, 0xFFFFFFFF,
          { "On", "Off", "Pause/Resume" }, { "Exit On", "Exit Off", "Exit Pause/Resume" },
          { { "Bar Progression", OXTYPE_PERCENTAGE, "100" },
            { "Orientation", SpriteTextAlignmentType, "4" },
            { "Stretch", OXTYPE_BOOL, "TRUE" } },
          {}, { { "", OXTYPE_RECT }, { "", OXTYPE_BOOL }, { "", OXTYPE_BOOL } }, "Displays a progression bar." },
        { "Time Settings", OXGUID(0x060A0F8C, 0x09203B5F), "Optimizations/System", 0x10000, 19, NoManager, 1, 0, 0,
          { "In" }, { "out" },
          { { "Frame Rate", ADDON_TYPE_FRAMERATE, "2" },
            { "Frame Limit Value", OXTYPE_INT, "60" },
            { "Scale Time Value", OXTYPE_FLOAT, "1" },
            { "Behavior Rate", ADDON_TYPE_BEHAVIORALRATE, "1" },
            { "Behavior Limit Value", OXTYPE_INT, "60" },
            { "Min Delta Time", OXTYPE_FLOAT, "1" },
            { "Max Delta Time", OXTYPE_FLOAT, "200" } },
          {}, {}, "Set All Time Settings" },
        { "Movie Load", OXGUID(0x798E26A9, 0x34E4169E), "Narratives/Object Management", 0x10000, 31, NoManager, 1,
          0x40000, 0, { "On" }, { "Loaded", "Error" }, { { "Movie File", OXTYPE_STRING } }, {}, {},
          "Loads a movie file into a texture or a Sprite." },
        { "Pixel Value", OXGUID(0x473167B6, 0x48F75A1D), TextureCategory, 0x10000, 31, NoManager, 1, 0x40000, 0xA40,
          { "In" }, { "In Range", "Out Range" },
          { { "Slot", OXTYPE_INT, "0" }, { "(U,V)", OXTYPE_2DVECTOR, "0,0" }, { "Address Mode", AddressModeType, "Wrap" } },
          { { "Pixel", OXTYPE_COLOR } },
          { { "Use 2D Vector", OXTYPE_BOOL, "TRUE", true }, { "Homogeneous", OXTYPE_BOOL, "TRUE", true } },
          "Return the color of a given texture's pixel." },
        { "Output To Console", OXGUID(0x18655B3F, 0x68291DC3), "Logics/Strings", 0x10000, 19, NoManager, 1, 0x40000,
          0, { "In" }, { "Out" },
          { { "String", OXTYPE_STRING }, { "Output Target?", OXTYPE_BOOL, "FALSE" }, { "Beep?", OXTYPE_BOOL, "FALSE" } },
          {}, {}, "Displays a string in the Dev console." },
        { "Set Listener Properties", OXGUID(0xBCFDE546, 0xFEEFD18B), "Sounds/Global", 0x10000, 19,
          OXGUID(0xDCE135F6, 0), 1, 0, 0, { "In" }, { "Out" },
          { { "Global Gain", OXTYPE_FLOAT, "1.0" },
            { "RollOff Factor", OXTYPE_FLOAT, "1.0" },
            { "Doppler Factor", OXTYPE_FLOAT, "1.0" },
            { "Distance Factor", OXTYPE_FLOAT, "1.0" } },
          {}, {}, "Controls the listener properties." },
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
        { "Read Config", OXGUID(0x4A888D94, 0x21CCCCFA), "Narratives/Config", 0x10000, 19, NoManager, 1, 0x400, 0,
          { "In" }, { "Out", "Entry Not Present" },
          { { "Section", OXTYPE_STRING, "MyGame\\HighScores" }, { "Entry", OXTYPE_STRING, "John" } },
          { { "Data", OXTYPE_INT } }, {}, "Read Data in a user specific storage place." },
        { "Write Config", OXGUID(0x4A797D94, 0x21AB5CFA), "Narratives/Config", 0x10000, 19, NoManager, 1, 0x200, 0,
          { "In" }, { "Out" },
          { { "Section", OXTYPE_STRING, "MyGame\\HighScores" },
            { "Entry", OXTYPE_STRING, "John" },
            { "Data", OXTYPE_INT } },
          {}, {}, "Write Data in a user specific storage place." },
    };
    // The library is found by GUID and component type through the plug-in manager, so this checks
    // what was really registered and not a list built by the test. One author GUID and name are
    // passed for the whole table, so no row repeats them.
    declarationtable::ExpectDeclarations(
        OXGetPluginManager()->FindComponent(ADDONBLOCKS_PLUGIN_GUID, OX_PLUGIN_BUILDINGBLOCKS), expected,
        LumivoreAuthorGuid, "Lumivore");
}

// Checks both ends of the library's life in a context. The test calls no init function itself: the
// types must already be there when the body starts. The order matters, because ExitAddonBlocks
// takes them away and nothing here puts them back; a new check on a registered type belongs above
// that call.
TEST_F(AddonTest, InitRegistersTheAttributesAndEnumerationsAndExitRemovesThem)
{
    // Both managers belong to the context, which stays open throughout, so the same pointers serve
    // before and after the exit call.
    OXAttributeManager* attributes = context->GetAttributeManager();
    OXParameterManager* parameters = context->GetParameterManager();
    // One list for both loops, so each enumeration found before the exit is also looked for after
    // it. A new enumeration of the library needs adding only here.
    const OXGUID enumerations[] = { ADDON_TYPE_FRAMERATE, ADDON_TYPE_BEHAVIORALRATE, ADDON_TYPE_RASTERIZERAPI };
    // The lookup gives a type index of 0 or more, or -1 for an unknown name, as the checks after
    // the exit show.
    const int caster = attributes->GetAttributeTypeByName("Shadow Stencil Caster");
    const int mesh = attributes->GetAttributeTypeByName("SSCMesh");
    // Asserted because both indices are passed to the queries below, and -1 names no attribute
    // type.
    ASSERT_GE(caster, 0);
    ASSERT_GE(mesh, 0);
    EXPECT_STREQ(attributes->GetAttributeCategory(caster), "Visuals FX");
    // The two attributes are meant for different classes: 41 for the caster and 32 for "SSCMesh".
    // Swapping the registrations would fail both of these lines.
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(caster), 41);
    EXPECT_EQ(attributes->GetAttributeCompatibleClassId(mesh), 32);
    // The value of "SSCMesh" is a raw pointer, which means something only within the running
    // process.
    EXPECT_EQ(attributes->GetAttributeParameterGUID(mesh), OXTYPE_POINTER);
    // The mask keeps three bits, 0x20, 0x08 and 0x04, and all three must be set, while other bits
    // may have any value. Flags of 0x6D give 0x2C and pass; flags of 0x0C give 0x0C and fail.
    // Comparing without the mask would tie the test to bits it does not care about.
    EXPECT_EQ(attributes->GetAttributeFlags(mesh) & 0x2C, 0x2Cu);
    // A parameter type counts as registered when the manager has a description for its GUID; the
    // values inside the enumerations are not compared here.
    for (const OXGUID guid : enumerations)
        EXPECT_NE(parameters->GetParameterTypeDescription(guid), nullptr);

    // Called directly rather than by closing the context, because the managers must still be there
    // to be asked what is left.
    EXPECT_EQ(ExitAddonBlocks(context), OX_OK);
    // Looked up by name again, since the indices taken earlier no longer stand for a registered
    // type. An attribute the exit forgot would still return an index of 0 or more.
    EXPECT_EQ(attributes->GetAttributeTypeByName("Shadow Stencil Caster"), -1);
    EXPECT_EQ(attributes->GetAttributeTypeByName("SSCMesh"), -1);
    // The reverse of the loop above: a description that is still found means that the exit call
    // left that enumeration behind in the parameter manager.
    for (const OXGUID guid : enumerations)
        EXPECT_EQ(parameters->GetParameterTypeDescription(guid), nullptr);
}

} // namespace
