/*
 * Holds the table of building blocks that the interface library offers and hands it out as a
 * read-only span. A row carries what is known of a block before it is created: name, description,
 * category, GUID, class id, version, the function that builds its prototype, the author and a
 * manager GUID. The rows are positional aggregates, so a new value must be placed exactly where
 * the field order wants it. The prototype functions are only named here, not called; they are
 * declared in InterfaceBlockPrototypes.h. Nothing in the code changes the table, and
 * InterfaceDeclarationRows is the one way to it from outside.
 */
#include "InterfaceBlockDeclarations.h"

#include "InterfaceBlockPrototypes.h"
#include "InterfaceTypes.h"
#include "OXCamera.h"
#include "OXInputManager.h"

namespace {

// The category strings are shared constants, so that rows of one category spell it alike; a row
// with a differing string would name a category of its own. The category does not follow from a
// row's place in the table.
constexpr const char* LayoutsCategory = "Interface/Layouts";
constexpr const char* ControlsCategory = "Interface/Controls";
constexpr const char* TextCategory = "Interface/Text";
// Mouse Cursor System also uses this category, although its row stands after the font rows and
// apart from the other screen rows.
constexpr const char* ScreenCategory = "Interface/Screen";
constexpr const char* FontsCategory = "Interface/Fonts";
constexpr const char* PrimitivesCategory = "Interface/Primitives";
// Has 2 in the upper sixteen bits, the same value as RelativeSpacingVersion, from which
// SetRelativeSpacing chooses the newer character spacing. The two text blocks, Text Display, 2D
// Picking and Get Screen Proportional Pos declare it.
constexpr uint32_t SecondVersion = 0x00020000;
// Only the PushButton row declares this version; rows without a version of their own use
// BlockDefaultVersion.
constexpr uint32_t ThirdVersion = 0x00030000;
// The class id is given as a plain number here, unlike the OXCID_ names in the other rows. Align
// 2D, Drag and Drop, PushButton and 2D Text share it, so a change of the number reaches these four
// rows at once.
constexpr OX_CLASSID Entity2dClass = 27;
// Another name for OXCID_RENDEROBJECT, used by the Set Pickable row alone.
constexpr OX_CLASSID RenderObjectClass = OXCID_RENDEROBJECT;
// A default-constructed GUID that fills the last field of rows naming no manager. Three rows name
// one instead: 2D Picking gives the input manager, and Delete Font and Create System Font give the
// font manager.
constexpr OXGUID NoManager;

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    { "Align 2D", "Aligns a 2D Entity on a model.", LayoutsCategory, OXGUID(0x03385BC3, 0x1034102F), Entity2dClass,
      BlockDefaultVersion, CreateAlign2dPrototype, LumivoreAuthorGuid, NoManager },
    { "Align 3D", "Aligns 3D Entities on a model.", LayoutsCategory, OXGUID(0x0F384BC3, 0x1B34102F), OXCID_3DENTITY,
      BlockDefaultVersion, CreateAlign3dPrototype, LumivoreAuthorGuid, NoManager },
    { "2D Curve Layout", "Organize a set of 2D belong a 3D curve in space", LayoutsCategory,
      OXGUID(0x2956342C, 0x95246746), OXCID_BEOBJECT, BlockDefaultVersion, Create2dCurveLayoutPrototype,
      LumivoreAuthorGuid, NoManager },
    { "3D Curve Layout", "Organize a set of 3D belong a 3D curve in space", LayoutsCategory,
      OXGUID(0x2557342C, 0x15246746), OXCID_GROUP, BlockDefaultVersion, Create3dCurveLayoutPrototype,
      LumivoreAuthorGuid, NoManager },
    { "2D Flow Layout", "Organize a set of 2D entities horizontally or vertically", LayoutsCategory,
      OXGUID(0x295F342C, 0x95E467E6), OXCID_BEOBJECT, BlockDefaultVersion, Create2dFlowLayoutPrototype,
      LumivoreAuthorGuid, NoManager },
    { "3D Flow Layout", "Organize a set of 3D entities belong a direction in space", LayoutsCategory,
      OXGUID(0x245FB72C, 0xA5E437E6), OXCID_GROUP, BlockDefaultVersion, Create3dFlowLayoutPrototype,
      LumivoreAuthorGuid, NoManager },
    { "2D Grid Layout", "Organize as a grid a set of 2D entities into a 2D Frame", LayoutsCategory,
      OXGUID(0x265F342C, 0x95E466E6), OXCID_BEOBJECT, BlockDefaultVersion, Create2dGridLayoutPrototype,
      LumivoreAuthorGuid, NoManager },
    { "3D Grid Layout", "Organize a set of 3D entities into a 3D Grid", LayoutsCategory,
      OXGUID(0x665F342C, 0x9E1366E6), OXCID_GROUP, BlockDefaultVersion, Create3dGridLayoutPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Drag and Drop", "Enables you to drag and drop a 2D Entity.", ControlsCategory, OXGUID(0x39C45869, 0x3DCF3FC1),
      Entity2dClass, BlockDefaultVersion, CreateDragAndDropPrototype, LumivoreAuthorGuid, NoManager },
    { "PushButton", "Transforms a 2D Frame into a push button.", ControlsCategory, OXGUID(0x761B7E64, 0x2B4C6911),
      Entity2dClass, ThirdVersion, CreateInterfacePushButtonPrototype, LumivoreAuthorGuid, NoManager },
    { "2D Text", "Display a text on a 2D Frame, using a texture font", TextCategory, OXGUID(0x055B29FE, 0x662D5CA0),
      Entity2dClass, SecondVersion, Create2dTextPrototype, LumivoreAuthorGuid, NoManager },
    { "3D Text", "Display a text on the plane XY of a 3D Frame, using a texture font", TextCategory,
      OXGUID(0x1F5B2FE7, 0x6D355175), OXCID_3DENTITY, SecondVersion, Create3dTextPrototype, LumivoreAuthorGuid,
      NoManager },
    { "Set Caret Position", "Insert a caret into a string.", TextCategory, OXGUID(0x0F760D6E, 0x7CE7589A),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateSetCaretPositionPrototype, LumivoreAuthorGuid, NoManager },
    { "BitmapText Display", "Displays a Bitmap Text on top of the 3D environment", TextCategory,
      OXGUID(0x049D487B, 0x57565345), OXCID_BEOBJECT, BlockDefaultVersion, CreateBitmapTextDisplayPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Text Display", "Displays a text on top of the 3D environment", TextCategory, OXGUID(0xF22D010A, 0xF2CD010A),
      OXCID_BEOBJECT, SecondVersion, CreateTextDisplayPrototype, LumivoreAuthorGuid, NoManager },
    { "2D Picking", "Returns the 3D Entity, the normal and the exact position of the 2d mouse picking",
      ScreenCategory, OXGUID(0x1616120F, 0x5B2F48CE), OXCID_BEOBJECT, SecondVersion, Create2dPickingPrototype,
      LumivoreAuthorGuid, INPUT_MANAGER_GUID },
    { "Additional View", "Allows additional views to be displayed on screen simultaneously.", ScreenCategory,
      OXGUID(0x00CD159B, 0x164D010B), OXCID_CAMERA, BlockDefaultVersion, CreateAdditionalViewPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Mouse Cursor", "Display a texture instead of the standard cursor.", ScreenCategory,
      OXGUID(0x140C3EAC, 0x6E502A81), OXCID_BEOBJECT, BlockDefaultVersion, CreateMouseCursorPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Resize View", "Allows main view to be resized.", ScreenCategory, OXGUID(0x040E1FE8, 0x79ED7C9B),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateResizeViewPrototype, LumivoreAuthorGuid, NoManager },
    { "Set Pickable", "Sets the pickable state of a 3D Entity", ScreenCategory, OXGUID(0xF1499052, 0xEBE9BBF1),
      RenderObjectClass, BlockDefaultVersion, CreateSetPickablePrototype, LumivoreAuthorGuid, NoManager },
    { "Get Proportional Screen Pos", "Converts a given 2d position on the screen to a proportional position.",
      ScreenCategory, OXGUID(0x671E53A2, 0x5BA16D62), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateGetProportionalScreenPosPrototype, LumivoreAuthorGuid, NoManager },
    { "Get Screen Proportional Pos", "Converts a position from a 2d proportional position to the screen.",
      ScreenCategory, OXGUID(0x7BDF0404, 0x0F765834), OXCID_BEOBJECT, SecondVersion,
      CreateGetScreenProportionalPosPrototype, LumivoreAuthorGuid, NoManager },
    { "Create Font", "Creates a font from a provided texture.", FontsCategory, OXGUID(0x7D644088, 0x40DD0349),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateCreateFontPrototype, LumivoreAuthorGuid, NoManager },
    { "Delete Font", "Delete a font (created by CreateFont or CreateSystemFont)", FontsCategory,
      OXGUID(0x0153342C, 0xE543674F), OXCID_BEOBJECT, BlockDefaultVersion, CreateDeleteFontPrototype,
      LumivoreAuthorGuid, FONT_MANAGER_GUID },
    { "Set Font Properties", "Sets the visual appearance of a font.", FontsCategory, OXGUID(0xDACFBD61, 0x7A6E65E7),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateSetFontPropertiesPrototype, LumivoreAuthorGuid, NoManager },
    { "Create System Font", "Create a font from a system font name", FontsCategory, OXGUID(0x936334FC, 0xF243684F),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateCreateSystemFontPrototype, LumivoreAuthorGuid, FONT_MANAGER_GUID },
    { "Mouse Cursor System", "Change the system mouse cursor pointer.", ScreenCategory,
      OXGUID(0x2483576D, 0x57C66324), OXCID_BEOBJECT, BlockDefaultVersion, CreateMouseCursorSystemPrototype,
      LumivoreAuthorGuid, NoManager },
    { "Draw Rectangle", "Draws a rectangle and a border at a specified position.", PrimitivesCategory,
      OXGUID(0x4095766F, 0x291161C1), OXCID_BEOBJECT, BlockDefaultVersion, CreateDrawRectanglePrototype,
      LumivoreAuthorGuid, NoManager },
};

} // namespace

// The span takes its length from the array, so an added row is included without a count to keep in
// step. It views the static array and copies nothing, which means a caller may keep it but must
// not expect to own the rows.
std::span<const BlockDeclarationFields> InterfaceDeclarationRows() { return Declarations; }
