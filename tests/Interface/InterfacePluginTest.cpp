// The library's entry: its two plug-in records, the parameter types of its
// manager plug-in, what its exit leaves, and its 28 declarations against a
// golden table; and the module as the engine loads it from the build tree's
// "BuildingBlocks" folder.
#include <string>
#include <vector>

#include "DeclarationTable.h"
#include "InterfaceBlockFixture.h"
#include "InterfaceFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXInputManager.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXSceneParameterTypes.h"

namespace interfacetest {
namespace {

// These checks call the library's two record functions directly, with no fixture, so they hold
// before the engine is started or a context exists. The fixture hands the same two functions to
// RegisterStaticPlugin, which makes the count and the index range a contract with the engine.
TEST(InterfacePluginInfoTest, TwoRecordsAndNothingBeyond)
{
    EXPECT_EQ(GetInterfacePluginInfoCount(), 2);
    const OXPluginInfo* blocks = GetInterfacePluginInfo(0);
    const OXPluginInfo* fonts = GetInterfacePluginInfo(1);
    // Both pointers are asserted before use because the checks below dereference them; a null
    // record ends the test here instead of crashing it.
    ASSERT_NE(blocks, nullptr);
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(blocks->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(blocks->Guid, INTERFACE_BLOCKS_PLUGIN_GUID);
    // The building-block record carries no per-context functions: its blocks come through
    // RegisterInterfaceDeclarations, which the fixture passes to the engine separately.
    EXPECT_EQ(blocks->InitFunction, nullptr);
    EXPECT_EQ(blocks->ExitFunction, nullptr);
    EXPECT_EQ(fonts->Type, OX_PLUGIN_MANAGER);
    // This GUID is also the key under which the fixture's SetUp asks the context for the manager,
    // so a change here would leave every InterfaceTest without one.
    EXPECT_EQ(fonts->Guid, FONT_MANAGER_GUID);
    // Unlike the block record, the manager record must have both functions. Only their presence is
    // checked here; the effect of the exit is covered by
    // ExitDeletesTheManagerAndUnregistersEightTypes.
    EXPECT_NE(fonts->InitFunction, nullptr);
    EXPECT_NE(fonts->ExitFunction, nullptr);
    EXPECT_STREQ(fonts->Description.CStr(), "Textured Font Manager");
    EXPECT_STREQ(fonts->Summary.CStr(), "Font Manager");
    // With two records the valid indexes are 0 and 1, so 2 is the first one past the end and -1
    // the nearest one below. Both must give null rather than read outside the records.
    EXPECT_EQ(GetInterfacePluginInfo(2), nullptr);
    EXPECT_EQ(GetInterfacePluginInfo(-1), nullptr);
}

// Adds shorthand for the parameter manager to the fixture that links the library statically. Both
// helpers go through the context, so they can be used only once SetUp has created it.
class InterfacePluginTest : public InterfaceTest
{
protected:
    OXParameterManager* Parameters() { return context->GetParameterManager(); }
    // A type counts as registered when the parameter manager has a description for its GUID. The
    // same question serves after the exit, where null is the expected answer for the types that
    // were removed.
    bool Registered(OXGUID guid) { return Parameters()->GetParameterTypeDescription(guid) != nullptr; }
};

// Nothing is registered by the test itself: the types must already be there once SetUp has created
// the context with the library's plug-ins known to the engine.
TEST_F(InterfacePluginTest, TypesAreRegisteredWithTheirTextsAndTheFlagsHidden)
{
    // One expected row for each type: the GUID to look up, the exact text of its name, which also
    // labels a failure, and whether the type is offered for display.
    struct Type {
        OXGUID Guid;
        const char* Name;
        bool Shown;
    };
    // Twelve types, each looked up by GUID, so the order of the rows carries no meaning. The two
    // property types are the ones expected to be hidden; the other ten are shown.
    const Type types[] = {
        {OXTYPE_ALIGNMENT, "Alignment", true},       {FONT_PROPERTIES_GUID, "", false},
        {TEXT_PROPERTIES_GUID, "", false},           {OXTYPE_FONTWEIGHT, "Font Weight", true},
        {OXTYPE_FONTRESOLUTION, "Font Resolution", true}, {OXTYPE_FONTNAME, "Font Name", true},
        {OXTYPE_MOUSEPOINTERS, "Mouse Pointers", true}, {OXTYPE_FLOWDIRECTION, "Flow Direction", true},
        {OXTYPE_FLOWALIGNMENT, "Flow Alignment", true}, {OXTYPE_FLOWSUPPORT, "Flow Support", true},
        {OXTYPE_BUTTONEVENTS, "Button Events", true},   {OXTYPE_FONTTYPE, "Font Type", true},
    };
    for (const Type& type : types) {
        const OXParameterTypeDesc* description = Parameters()->GetParameterTypeDescription(type.Guid);
        // The assertion guards the dereference on the next line. It also ends the whole test at
        // the first missing type, so the rows after it go unchecked, while a wrong name or flag
        // only records a failure and lets the loop go on.
        ASSERT_NE(description, nullptr) << type.Name;
        EXPECT_STREQ(description->TypeName.CStr(), type.Name);
        // The comparison with 0 turns the engine's answer into a bool, so any nonzero result
        // matches a Shown of true.
        EXPECT_EQ(Parameters()->IsParameterTypeToBeShown(type.Guid) != 0, type.Shown) << type.Name;
    }
    // The description is dereferenced without a check of its own because the loop above has
    // already asserted that this type, its last row, is registered. Keep that row, or add a check
    // here.
    EXPECT_EQ(Parameters()->GetParameterTypeDescription(OXTYPE_FONTTYPE)->ManagerGuid, FONT_MANAGER_GUID)
        << "its values are saved as the manager's";
    // Enumeration data is looked up by the parameter manager's own type number, not by GUID, hence
    // the conversion first.
    const OXEnumStruct* alignment =
        Parameters()->GetEnumDescByType(Parameters()->ParameterGuidToType(OXTYPE_ALIGNMENT));
    ASSERT_NE(alignment, nullptr);
    // Asserted rather than expected, because the lines below index the arrays directly: with a
    // count of 9 the last valid index is 8, the one read at the end.
    ASSERT_EQ(alignment->Count, 9);
    EXPECT_STREQ(alignment->Names[0], "Top-Left");
    // An entry's position and its value are different numbers: entry 0 has the value 5 and entry 8
    // the value 10. Code that receives an alignment therefore has to compare values and must not
    // treat them as indexes into the names.
    EXPECT_EQ(alignment->Values[0], 5);
    EXPECT_EQ(alignment->Values[8], 10);
}

// Runs the exit by hand on a live context, so that what it leaves behind can still be queried
// before TearDown closes that context. The two lists below cover eleven of the twelve types in the
// registration test; the font type is in neither, so nothing is stated about it here.
TEST_F(InterfacePluginTest, ExitDeletesTheManagerAndUnregistersEightTypes)
{
    EXPECT_EQ(InterfacePluginExit(context), OX_OK);
    // SetUp has asserted that the same lookup gives a manager, so null here is the work of the
    // exit and not a manager that was never made.
    EXPECT_EQ(context->GetManagerByGuid(FONT_MANAGER_GUID), nullptr);
    // These eight types must be gone. Each one is only expected, not asserted, so a single run
    // reports every type that is still registered.
    for (const OXGUID gone : {OXTYPE_ALIGNMENT, FONT_PROPERTIES_GUID, TEXT_PROPERTIES_GUID, OXTYPE_FLOWDIRECTION,
                              OXTYPE_FLOWALIGNMENT, OXTYPE_FLOWSUPPORT, OXTYPE_FONTWEIGHT, OXTYPE_MOUSEPOINTERS})
        EXPECT_FALSE(Registered(gone));
    // These three types outlive the exit, and the test pins that down: unregistering them as well
    // would fail here, so such a change has to be made in both places.
    for (const OXGUID kept : {OXTYPE_FONTRESOLUTION, OXTYPE_FONTNAME, OXTYPE_BUTTONEVENTS})
        EXPECT_TRUE(Registered(kept));
    // The fixture's pointer was fetched in SetUp, before the exit removed the manager. Clearing it
    // keeps a stale address out of the fixture, whose MakeFont dereferences this member.
    manager = nullptr;
}

using declarationtable::ExpectedBlock;
using declarationtable::ExpectedParameter;

// The types of the render engine's classes, the core's lists and the
// visual-effect library that the declarations name.
constexpr OXGUID Entity2dType(0x181671E3, 0x1BDC1503);
// Used for two parameters in the table: the local "Font" of BitmapText Display and the output
// "Sprite" of 2D Picking.
constexpr OXGUID SpriteType(0x577E2EA8, 0x5B901969);
// Type of the first local parameter of Text Display, which differs from the sprite type above
// although both blocks draw text over the scene.
constexpr OXGUID SpriteTextType(0x5C2E69E3, 0xFE156F09);
// Type of the "Render Options" input of Additional View, whose expected default is a
// comma-separated list of option names.
constexpr OXGUID RenderOptionsType(0x745655A9, 0x61BB29A1);
// Type of the "Alignment" input of Text Display. It is easily confused with the next constant and
// with OXTYPE_ALIGNMENT: all three serve inputs called "Alignment", and "Left" appears as a
// default with each, so only the GUID tells them apart.
constexpr OXGUID SpriteTextAlignmentType(0x6E49509A, 0x2F067425);
// Type of the "Alignment" input of BitmapText Display, while the 2D Text and 3D Text blocks use
// the library's own OXTYPE_ALIGNMENT.
constexpr OXGUID TextAlignmentType(0x11223FAF, 0x1A9315F9);

// Builds the complete expected table in memory, then hands it over in one call together with the
// component to examine. Because the GUIDs, numbers and default texts are written out as
// expectations, an intended change to a block's declaration needs the same change in its row.
TEST_F(InterfacePluginTest, DeclaresTheTwentyEightBlocksInTheLibrarysOrder)
{
    // Fills the manager column of the blocks that name no manager. Three rows have a real GUID
    // there instead: 2D Picking names the input manager, and Delete Font and Create System Font
    // name the font manager.
    constexpr OXGUID None;
    // Passed once beside the table, together with the matching name, instead of being repeated as
    // a column in each row.
    constexpr OXGUID Lumivore(0x4C554D49, 0x564F5245);
    const OXGUID fonts = FONT_MANAGER_GUID;
    // These four lists of input and output names are shared by many rows, so editing one changes
    // the expectation for every block that uses it. A block that differs spells out its own list,
    // as BitmapText Display does for its third output, "Line Added".
    const std::vector<const char*> in = { "In" };
    const std::vector<const char*> out = { "Out" };
    const std::vector<const char*> onOff = { "On", "Off" };
    const std::vector<const char*> exits = { "Exit On", "Exit Off" };
    // Shared by 2D Text and 3D Text, which must therefore keep the same nine inputs in the same
    // order. An entry with only a name and a type leaves its remaining fields to the defaults of
    // ExpectedParameter.
    const std::vector<ExpectedParameter> textInputs = {
        { "Font", OXTYPE_FONTTYPE },
        { "Text", OXTYPE_STRING },
        { "Alignment", OXTYPE_ALIGNMENT, "Top-Left" },
        { "Margins", OXTYPE_RECT, "(2,2),(2,2)" },
        { "Offset", OXTYPE_2DVECTOR },
        { "Paragraph Indentation", OXTYPE_2DVECTOR },
        { "Background Material", OXTYPE_MATERIAL },
        { "Caret Size", OXTYPE_PERCENTAGE, "10" },
        { "Caret Material", OXTYPE_MATERIAL },
    };
    // Also common to both text blocks: an output added to just one of them needs a list of its own
    // in that row.
    const std::vector<ExpectedParameter> textOutputs = { { "Text Extents", OXTYPE_RECT },
                                                         { "Line Count", OXTYPE_INT } };
    // The fields are positional, so the third has to be written out to reach the fourth. In this
    // table a true fourth field occurs only among local parameters, never among inputs or outputs.
    const std::vector<ExpectedParameter> textLocals = { { "Text Properties", TEXT_PROPERTIES_GUID, "", true } };
    // Each row ends with five lists and a text: input names, output names, input parameters,
    // output parameters, local parameters, description. Align 2D, for example, has the shared in
    // and out, four input parameters, then two empty lists for no outputs and no locals. Swapping
    // two neighbouring lists of the same type would still compile, so keep empty ones in place.
    // The rows are not grouped strictly by category: Mouse Cursor System belongs to
    // "Interface/Screen" but comes after the font blocks.
    const std::vector<ExpectedBlock> expected = {
        { "Align 2D", Align2dGuid, "Interface/Layouts", 0x10000, 27, None, 1, 0x40000, 0, in, out,
          { { "Model", Entity2dType },
            { "Alignment", OXTYPE_ALIGNMENT, "Left" },
            { "Center", OXTYPE_BOOL, "FALSE" },
            { "Margins", OXTYPE_RECT, "(0,0),(0,0)" } },
          {}, {}, "Aligns a 2D Entity on a model." },
        { "Align 3D", Align3dGuid, "Interface/Layouts", 0x10000, OXCID_3DENTITY, None, 1, 0x40000, 0, in, out,
          { { "Model", OXTYPE_3DENTITY },
            { "Alignment", OXTYPE_ALIGNMENT, "Top-Left" },
            { "Support", OXTYPE_FLOWSUPPORT, "Front" },
            { "Center", OXTYPE_BOOL, "FALSE" },
            { "Margins", OXTYPE_RECT, "(0,0),(0,0)" },
            { "Depth Margins", OXTYPE_2DVECTOR, "0,0" } },
          {}, {}, "Aligns 3D Entities on a model." },
        { "2D Curve Layout", CurveLayout2dGuid, "Interface/Layouts", 0x10000, OXCID_BEOBJECT, None, 1, 0x40000, 0, in,
          out, { { "Components", OXTYPE_DATAARRAY }, { "Center", OXTYPE_BOOL, "FALSE" } }, {}, {},
          "Organize a set of 2D belong a 3D curve in space" },
        { "3D Curve Layout", CurveLayout3dGuid, "Interface/Layouts", 0x10000, OXCID_GROUP, None, 1, 0x40000, 0, in,
          out,
          { { "Curve", OXTYPE_CURVE },
            { "A", OXTYPE_PERCENTAGE, "0" },
            { "B", OXTYPE_PERCENTAGE, "100" },
            { "Follow", OXTYPE_BOOL, "FALSE" },
            { "Roll", OXTYPE_ANGLE, "0" },
            { "Direction", OXTYPE_DIRECTION, "Z" },
            { "Hierarchy", OXTYPE_BOOL, "TRUE" } },
          {}, {}, "Organize a set of 3D belong a 3D curve in space" },
        { "2D Flow Layout", FlowLayout2dGuid, "Interface/Layouts", 0x10000, OXCID_BEOBJECT, None, 1, 0x40000, 0, in,
          out,
          { { "Components", OXTYPE_GROUP },
            { "Flow Alignment", OXTYPE_FLOWALIGNMENT, "Left" },
            { "Top Margin", OXTYPE_INT, "10" },
            { "Side Margin", OXTYPE_INT, "10" },
            { "Gap Size", OXTYPE_INT, "10" },
            { "Horizontal Flow", OXTYPE_BOOL, "TRUE" },
            { "Set Parent", OXTYPE_BOOL, "FALSE" } },
          {}, {}, "Organize a set of 2D entities horizontally or vertically" },
        { "3D Flow Layout", FlowLayout3dGuid, "Interface/Layouts", 0x10000, OXCID_GROUP, None, 1, 0x40000, 0, in, out,
          { { "Model", OXTYPE_3DENTITY },
            { "Flow Direction", OXTYPE_FLOWDIRECTION, "Left/Right" },
            { "Flow Alignment", OXTYPE_FLOWALIGNMENT, "Left" },
            { "Support", OXTYPE_FLOWSUPPORT, "Front" },
            { "Top Margin", OXTYPE_FLOAT, "0.5" },
            { "Side Margin", OXTYPE_FLOAT, "0.5" },
            { "Offset Margin", OXTYPE_FLOAT, "0" },
            { "Gap Size", OXTYPE_FLOAT, "0.5" },
            { "Keep Children ?", OXTYPE_BOOL, "FALSE" } },
          {}, {}, "Organize a set of 3D entities belong a direction in space" },
        { "2D Grid Layout", GridLayout2dGuid, "Interface/Layouts", 0x10000, OXCID_BEOBJECT, None, 1, 0x40000, 0, in,
          out,
          { { "Components Array", OXTYPE_DATAARRAY },
            { "Margins", OXTYPE_RECT, "(10,10),(10,10)" },
            { "Horizontal Gap Size", OXTYPE_INT, "10" },
            { "Vertical Gap Size", OXTYPE_INT, "10" },
            { "Resize", OXTYPE_BOOL, "TRUE" },
            { "Set Parent", OXTYPE_BOOL, "FALSE" } },
          {}, {}, "Organize as a grid a set of 2D entities into a 2D Frame" },
        { "3D Grid Layout", GridLayout3dGuid, "Interface/Layouts", 0x10000, OXCID_GROUP, None, 1, 0x40000, 0, in, out,
          { { "Model", OXTYPE_3DENTITY },
            { "Std Margins", OXTYPE_RECT, "(1,1),(1,1)" },
            { "Front Margin", OXTYPE_FLOAT, "0.5" },
            { "Rear Margin", OXTYPE_FLOAT, "0.5" },
            { "Support", OXTYPE_FLOWSUPPORT, "Front" },
            { "Horizontal Gap Size", OXTYPE_FLOAT, "0.5" },
            { "Vertical Gap Size", OXTYPE_FLOAT, "0.5" },
            { "Depth Gap Size", OXTYPE_FLOAT, "0.5" } },
          {}, {}, "Organize a set of 3D entities into a 3D Grid" },
        { "Drag and Drop", DragAndDropGuid, "Interface/Controls", 0x10000, 27, None, 1, 0, 0, onOff,
          { "Dragged", "Dropped" }, { { "Limit Rectangle", OXTYPE_RECT, "(0,0),(0,0)" } }, {},
          { { "", OXTYPE_INT, "0" }, { "", OXTYPE_2DVECTOR, "0" } }, "Enables you to drag and drop a 2D Entity." },
        { "PushButton", PushButtonGuid, "Interface/Controls", 0x30000, 27, None, 1, 0x2000000, 0xFFFFFFFF,
          { "On", "Off", "Disable" },
          { "Pressed", "Released", "Active", "Enter Button", "Exit Button", "In Button" },
          { { "Released Material", OXTYPE_MATERIAL },
            { "Pressed Material", OXTYPE_MATERIAL },
            { "RollOver Material", OXTYPE_MATERIAL },
            { "Font", OXTYPE_FONTTYPE },
            { "Text", OXTYPE_STRING },
            { "Pressed Offset", OXTYPE_2DVECTOR, "1,1" },
            { "Disabled Material", OXTYPE_MATERIAL } },
          { { "Current Material", OXTYPE_MATERIAL } },
          { { "", OXTYPE_INT, "0" },
            { "Events", OXTYPE_BUTTONEVENTS, "Pressed,Released,Active,Enter Button,Exit Button,In Button", true } },
          "Transforms a 2D Frame into a push button." },
        { "2D Text", Text2dGuid, "Interface/Text", 0x20000, 27, None, 1, 0xF040000, 0xA40, onOff, exits, textInputs,
          textOutputs, textLocals, "Display a text on a 2D Frame, using a texture font" },
        { "3D Text", Text3dGuid, "Interface/Text", 0x20000, OXCID_3DENTITY, None, 1, 0xF040000, 0xA40, onOff, exits,
          textInputs, textOutputs, textLocals, "Display a text on the plane XY of a 3D Frame, using a texture font" },
        { "Set Caret Position", SetCaretPositionGuid, "Interface/Text", 0x10000, OXCID_BEOBJECT, None, 1, 0, 0, in,
          out, { { "Text", OXTYPE_STRING }, { "Caret Position", OXTYPE_INT } }, { { "Text", OXTYPE_STRING } }, {},
          "Insert a caret into a string." },
        { "BitmapText Display", BitmapTextDisplayGuid, "Interface/Text", 0x10000, OXCID_BEOBJECT, None, 1, 0x200,
          0xFFFFFFFF, { "On/Reset", "Off", "Carriage Return" }, { "Exit On", "Exit Off", "Line Added" },
          { { "Position", OXTYPE_2DVECTOR },
            { "Character Spacing", OXTYPE_INT, "1" },
            { "Scale", OXTYPE_2DVECTOR, "1.0,1.0" },
            { "Alignment", TextAlignmentType, "Left" },
            { "Vertical Spacing", OXTYPE_INT, "20" },
            { "Text", OXTYPE_STRING } },
          {}, { { "Font", SpriteType, "", true }, { "", OXTYPE_STRING }, { "", OXTYPE_BUFFER } },
          "Displays a Bitmap Text on top of the 3D environment" },
        { "Text Display", TextDisplayGuid, "Interface/Text", 0x20000, OXCID_BEOBJECT, None, 1, 0x220, 0xFFFFFFFF,
          onOff, exits,
          { { "Offset", OXTYPE_2DVECTOR },
            { "Color", OXTYPE_COLOR, "255,255,255,255" },
            { "Alignment", SpriteTextAlignmentType, "Left" },
            { "Size", OXTYPE_INT, "10" },
            { "Text", OXTYPE_STRING } },
          {},
          { { "", SpriteTextType },
            { "", OXTYPE_BUFFER },
            { "", OXTYPE_NONE },
            { "", OXTYPE_NONE },
            { "Sprite Size", OXTYPE_2DVECTOR, "320,25", true } },
          "Displays a text on top of the 3D environment" },
        { "2D Picking", Picking2dGuid, "Interface/Screen", 0x20000, OXCID_BEOBJECT, INPUT_MANAGER_GUID, 1, 0x4000000,
          0xFFFFFFFF, in, { "True", "False" },
          { { "Pos", OXTYPE_2DVECTOR, "0" }, { "Absolute Coordinates", OXTYPE_BOOL, "FALSE" } },
          { { "Object Picked", OXTYPE_3DENTITY },
            { "Intersection Point", OXTYPE_VECTOR },
            { "Intersection Normal", OXTYPE_VECTOR },
            { "UV Coordinates", OXTYPE_2DVECTOR },
            { "Distance from The Viewpoint", OXTYPE_FLOAT },
            { "Face Index", OXTYPE_INT },
            { "Sprite", SpriteType } },
          { { "Use 2D Vector?", OXTYPE_BOOL, "TRUE", true }, { "Use Mouse Coordinates?", OXTYPE_BOOL, "TRUE", true } },
          "Returns the 3D Entity, the normal and the exact position of the 2d mouse picking" },
        { "Additional View", AdditionalViewGuid, "Interface/Screen", 0x10000, OXCID_CAMERA, None, 1, 0x40000, 0,
          onOff, exits,
          { { "View Region", OXTYPE_RECT, "(0,0),(100,60)" },
            { "Render Options", RenderOptionsType, "Background Sprites,Clear ZBuffer,Clear Back Buffer" },
            { "Overwrite 2D", OXTYPE_BOOL, "TRUE" } },
          {}, {}, "Allows additional views to be displayed on screen simultaneously." },
        { "Mouse Cursor", MouseCursorGuid, "Interface/Screen", 0x10000, OXCID_BEOBJECT, None, 1, 0, 0xFFFFFFFF,
          onOff, {},
          { { "Cursor Texture", OXTYPE_TEXTURE },
            { "Cursor Size", OXTYPE_2DVECTOR, "32,32" },
            { "Cursor Color", OXTYPE_COLOR, "255,255,255,255" },
            { "Shadow", OXTYPE_BOOL },
            { "Shadow Distance", OXTYPE_FLOAT, "4.0" },
            { "Shadow Angle", OXTYPE_ANGLE, "0:120" },
            { "Shadow Intensity", OXTYPE_PERCENTAGE, "30" } },
          {}, {}, "Display a texture instead of the standard cursor." },
        { "Resize View", ResizeViewGuid, "Interface/Screen", 0x10000, OXCID_BEOBJECT, None, 1, 0, 0xFFFFFFFF, onOff,
          exits, { { "View Region", OXTYPE_RECT, "(0,0),(100,60)" } }, {}, {}, "Allows main view to be resized." },
        { "Set Pickable", SetPickableGuid, "Interface/Screen", 0x10000, OXCID_RENDEROBJECT, None, 1, 0x40000, 0, in,
          out, { { "Pickable", OXTYPE_BOOL, "FALSE" } }, {}, {}, "Sets the pickable state of a 3D Entity" },
        { "Get Proportional Screen Pos", GetProportionalScreenPosGuid, "Interface/Screen", 0x10000, OXCID_BEOBJECT,
          None, 1, 0, 0, in, out, { { "Pos X", OXTYPE_INT }, { "Pos Y", OXTYPE_INT } },
          { { "%Pos X", OXTYPE_PERCENTAGE }, { "%Pos Y", OXTYPE_PERCENTAGE } }, {},
          "Converts a given 2d position on the screen to a proportional position." },
        { "Get Screen Proportional Pos", GetScreenProportionalPosGuid, "Interface/Screen", 0x20000, OXCID_BEOBJECT,
          None, 1, 0, 0, in, out, { { "%Pos X", OXTYPE_PERCENTAGE }, { "%Pos Y", OXTYPE_PERCENTAGE } },
          { { "Pos X", OXTYPE_INT }, { "Pos Y", OXTYPE_INT } }, { { "Window Relative", OXTYPE_BOOL, "TRUE", true } },
          "Converts a position from a 2d proportional position to the screen." },
        { "Create Font", CreateFontGuid, "Interface/Fonts", 0x10000, OXCID_BEOBJECT, None, 1, 0x4000200, 0, in, out,
          { { "Font Name", OXTYPE_STRING, "MyFont" },
            { "Font Texture", OXTYPE_TEXTURE },
            { "Horizontal/Vertical Character Number", OXTYPE_2DVECTOR, "16,8" },
            { "Proportionnal", OXTYPE_BOOL, "TRUE" },
            { "Font Bounds", OXTYPE_RECT, "(0,0),(0,0)" },
            { "First Character", OXTYPE_INT, "0" } },
          { { "Font", OXTYPE_FONTTYPE } }, { { "Space Size", OXTYPE_PERCENTAGE, "30", true } },
          "Creates a font from a provided texture." },
        { "Delete Font", DeleteFontGuid, "Interface/Fonts", 0x10000, OXCID_BEOBJECT, fonts, 1, 0, 0, in, out,
          { { "Font", OXTYPE_FONTTYPE } }, {}, {}, "Delete a font (created by CreateFont or CreateSystemFont)" },
        { "Set Font Properties", SetFontPropertiesGuid, "Interface/Fonts", 0x10000, OXCID_BEOBJECT, None, 1, 0,
          0xFFFFFFFF, in, out,
          { { "Font", OXTYPE_FONTTYPE },
            { "Space", OXTYPE_2DVECTOR, "0,0" },
            { "Scale", OXTYPE_2DVECTOR, "1,1" },
            { "Italic Offset", OXTYPE_FLOAT, "0" },
            { "Color", OXTYPE_COLOR, "255,255,255,255" },
            { "End Color", OXTYPE_COLOR, "0,0,0,255" },
            { "Shadow Color", OXTYPE_COLOR, "0,0,0,128" },
            { "Shadow Angle", OXTYPE_ANGLE, "0:120" },
            { "Shadow Distance", OXTYPE_FLOAT, "4" },
            { "Shadow Size", OXTYPE_2DVECTOR, "1,1" },
            { "Lit Material", OXTYPE_MATERIAL } },
          {}, { { "Font Properties", FONT_PROPERTIES_GUID, "", true } }, "Sets the visual appearance of a font." },
        { "Create System Font", CreateSystemFontGuid, "Interface/Fonts", 0x10000, OXCID_BEOBJECT, fonts, 1, 0,
          0xFFFFFFFF, in, { "Success", "Error" },
          { { "Font Name", OXTYPE_STRING, "My Font" },
            { "System Font Name", OXTYPE_FONTNAME, "Arial" },
            { "Font Weight", OXTYPE_FONTWEIGHT, "NORMAL" },
            { "Italic", OXTYPE_BOOL, "FALSE" },
            { "Underline", OXTYPE_BOOL, "FALSE" } },
          { { "Font Created", OXTYPE_FONTTYPE }, { "Texture Created", OXTYPE_TEXTURE } },
          { { "Texture Resolution", OXTYPE_FONTRESOLUTION, "512x512", true },
            { "Full Charset", OXTYPE_BOOL, "FALSE", true },
            { "Render Control Characters", OXTYPE_BOOL, "FALSE", true },
            { "Dynamic Texture", OXTYPE_BOOL, "TRUE", true },
            { "Current Font", OXTYPE_STRING },
            { "Font Size", OXTYPE_INT, "0", true } },
          "Create a font from a system font name" },
        { "Mouse Cursor System", MouseCursorSystemGuid, "Interface/Screen", 0x10000, OXCID_BEOBJECT, None, 1, 0,
          0xFFFFFFFF, in, out, { { "Mouse Pointer", OXTYPE_MOUSEPOINTERS, "Normal Select" } }, {}, {},
          "Change the system mouse cursor pointer." },
        { "Draw Rectangle", DrawRectangleGuid, "Interface/Primitives", 0x10000, OXCID_BEOBJECT, None, 1, 0, 0, in, out,
          { { "Interior", OXTYPE_BOOL, "TRUE" },
            { "Color", OXTYPE_COLOR, "255,255,255,255" },
            { "Material", OXTYPE_MATERIAL },
            { "Screen Coordinates", OXTYPE_RECT, "(10,10),(100,100)" },
            { "Texture Coordinates", OXTYPE_RECT, "(0,0),(1,1)" },
            { "Border", OXTYPE_BOOL, "FALSE" },
            { "Border Color", OXTYPE_COLOR, "255,255,255,255" },
            { "Border Size", OXTYPE_FLOAT, "1.0" } },
          {}, {}, "Draws a rectangle and a border at a specified position." },
    };
    // The component is found by GUID and plug-in type together, and it is there because SetUp
    // registered the library before the test body ran. The same pair of values is checked on
    // record 0 in the first test of this file.
    declarationtable::ExpectDeclarations(
        OXGetPluginManager()->FindComponent(INTERFACE_BLOCKS_PLUGIN_GUID, OX_PLUGIN_BUILDINGBLOCKS), expected, Lumivore,
        "Lumivore");
}

// Runs the same SetUp as the other tests but replaces the one step that brings in the library. The
// test framework calls SetUp after construction, so the virtual call reaches this override.
class InterfaceModuleTest : public InterfaceTest
{
protected:
    // SetUp calls this before it creates the context, since it looks for the font manager right
    // after creation. A failed assertion here returns from this function alone; SetUp carries on
    // and stops later at its own assertion if the manager is absent.
    void RegisterInterface() override
    {
        // Loads the module from a path, just as SetUp does for the loader, where the base class
        // passes function pointers from the library linked into the test.
        ASSERT_EQ(OXGetPluginManager()->RegisterPlugin(INTERFACE_PLUGIN_PATH), OX_OK);
    }
    // Repeats the helper of InterfacePluginTest because the two classes are siblings under
    // InterfaceTest and share only what that base offers.
    bool Registered(OXGUID guid) { return context->GetParameterManager()->GetParameterTypeDescription(guid) != nullptr; }
};

// By the time the body runs, SetUp has already found a manager by GUID and cast it to
// OXFontManager with dynamic_cast, so the object made by the module is known to be usable through
// the test's own declaration of the class.
TEST_F(InterfaceModuleTest, ModuleMakesTheManagerOfEachContext)
{
    // The manager's name is the same text as the Summary of its plug-in record, which the first
    // test checks.
    EXPECT_STREQ(manager->GetName(), "Font Manager");
    EXPECT_TRUE(Registered(OXTYPE_FONTTYPE));
    // MakeFont first builds a 128 x 64 texture named "LoadedTexture", then asks the manager for a
    // font on a 16 x 8 grid starting at code 32. That covers codes 32 to 159; 'i', code 105, is 73
    // cells on, in row 4, column 9. The first font created must get the number 1.
    EXPECT_EQ(MakeFont("Loaded"), 1) << "its operations reached through their slots";
    // The number returned by the creation is the one GetFont takes, so the font just made has to
    // be found under 1.
    EXPECT_NE(manager->GetFont(1), nullptr);
}

} // namespace
} // namespace interfacetest
