/*
 * Describes the library's building blocks to its host as one constant table. A row gives a block's
 * texts, its GUID, the class it applies to, its version, the function that creates its prototype
 * and, where needed, the manager it depends on. Row turns such a list of arguments into one
 * record, and RegisterVisualsDeclarations hands the finished table to the shared registration
 * helper together with the caller's array. No prototype is created here. Row is not constexpr, so
 * the language does not promise a filled table to static initialisers in other source files.
 */
#include "VisualsDeclarations.h"

#include "BlinkBlocks.h"
#include "BlockDeclaration.h"
#include "EditEntityBlocks.h"
#include "EntitySetterBlocks.h"
#include "FilterBlocks.h"
#include "MarkSystemBlock.h"
#include "MotionBlur.h"
#include "ObjectInformation.h"
#include "OXInputManager.h"
#include "OXFloorManager.h"
#include "PlanarReflection.h"
#include "PlanarShadow.h"
#include "PluginInfoRecord.h"
#include "RenderCurve.h"
#include "RenderOrderBlocks.h"
#include "ScoreBlocks.h"
#include "ShadowCaster.h"
#include "ShowHideBlocks.h"
#include "SimpleShadow.h"
#include "SolidTrail.h"
#include "SpriteBlocks.h"
#include "TextureRender.h"
#include "VertexRender.h"
#include "VisualsClasses.h"

namespace {

// Rows share these category texts, so changing one moves all the blocks that use it; this one
// covers the first eight rows. Statistics and Set Render Options belong to categories outside
// Visuals and spell them out in their rows.
constexpr const char* TwoDCategory = "Visuals/2D";
constexpr const char* EffectsCategory = "Visuals/FX";
// The three shadow rows do not stand together: Simple Shadow sits between Set Render Order and
// Solid Trail, both of the effects category. Sorting the table by category would therefore change
// the listing order.
constexpr const char* ShadowsCategory = "Visuals/Shadows";
constexpr const char* ShowHideCategory = "Visuals/Show-Hide";
constexpr const char* SpriteCategory = "Visuals/Sprite";
constexpr const char* TextCategory = "Visuals/Text";
// Texture Render and Set Render Options carry versions of their own; the other thirty-seven rows
// take BlockDefaultVersion.
constexpr uint32_t TextureRenderVersion = 0x00020000;
constexpr uint32_t RenderOptionsVersion = 0x00000005;
// The default-constructed GUID that Row uses when a declaration names no manager. Simple Shadow
// and Show Mouse Cursor are the two rows that replace it.
constexpr OXGUID NoManager;
constexpr OX_CLASSID TextureClass = OXCID_TEXTURE;
// Used by Make Transparent alone, whose description names 3D and 2D entities together; Blink, by
// contrast, takes OXCID_3DENTITY and Edit 2D Entity takes Entity2DClass.
constexpr OX_CLASSID RenderObjectClass = OXCID_RENDEROBJECT;

// The last two parameters have defaults and fill from the left, so a row that needs a manager must
// also write its version: Simple Shadow passes BlockDefaultVersion just to reach
// FLOOR_MANAGER_GUID. Name, description and category share one type, as do guid and manager, so
// the compiler does not notice two swapped arguments.
BlockDeclarationFields Row(const char* name, const char* description, const char* category, OXGUID guid,
                           OX_CLASSID compatible, OXPrototypeCreateFunction create,
                           uint32_t version = BlockDefaultVersion, OXGUID manager = NoManager)
{
    BlockDeclarationFields fields;
    // The texts arrive as plain pointers. The rows pass string literals or the category constants,
    // which last as long as the program; a pointer to a temporary buffer would not.
    fields.Name = name;
    fields.Description = description;
    fields.Category = category;
    // This is the block's identity, so it has to stay the same when the name or description
    // changes and must differ from that of every other row. Row does not compare GUIDs: a copied
    // row with an unchanged GUID still compiles.
    fields.Guid = guid;
    fields.CompatibleClass = compatible;
    fields.Version = version;
    // Stores the function without calling it, so building the table has no effect on any context.
    fields.CreatePrototype = create;
    fields.NeededManager = manager;
    return fields;
}

// Compositions find a block by its GUID; hosts list the blocks in this
// order.
const BlockDeclarationFields Declarations[] = {
    Row("Change Sprite Slot", "Changes the current slot of the Sprite.", TwoDCategory, OXGUID(0x70F8028C, 0x723215E7),
        SpriteClass, CreateChangeSpriteSlotPrototype),
    Row("Display Progression Bar", "Displays a progression bar.", TwoDCategory, OXGUID(0x04CF37CD, 0x7A246B85),
        OXCID_BEOBJECT, CreateDisplayProgressionBarPrototype),
    Row("Edit 2D Entity", "Changes the 2d entity parameters.", TwoDCategory, OXGUID(0x7FC54C91, 0x3F486670),
        Entity2DClass, CreateEdit2DEntityPrototype),
    Row("Set Color Key 2D", "Sets the transparent transparence color key for a sprite.", TwoDCategory,
        OXGUID(0x7BDA540C, 0x39782384), SpriteClass, CreateSetColorKey2DPrototype),
    Row("Set Rectangles", "Set the destination and/or source rectangles of a 2DEntity", TwoDCategory,
        OXGUID(0x3BCF7052, 0x59F40417), Entity2DClass, CreateSetRectanglesPrototype),
    Row("Set 2D Parent", "Sets the Parent of a 2D Entity.", TwoDCategory, OXGUID(0x14C70F07, 0x4F2A100A),
        Entity2DClass, CreateSet2DParentPrototype),
    Row("Set 2D Position", "Set the position of a 2D Entity", TwoDCategory, OXGUID(0x32D30604, 0x23B163FC),
        Entity2DClass, CreateSet2DPositionPrototype),
    Row("Set 2D Material", "Sets the material of a 2D Entity.", TwoDCategory, OXGUID(0x3F7E5BFF, 0x02326A71),
        Entity2DClass, CreateSet2DMaterialPrototype),
    Row("Blink", "Blinks the 3D Entity (alternates between show and hide).", EffectsCategory,
        OXGUID(0xF00D010A, 0xFA0D010A), OXCID_3DENTITY, CreateBlinkPrototype),
    Row("Make Transparent", "Makes a Render Object (3D or 2D Entity) Transparent.", EffectsCategory,
        OXGUID(0x16CC600C, 0x702836D1), RenderObjectClass, CreateMakeTransparentPrototype),
    Row("Vertex Render", "Renders the object with a specific sprite at the vertices positions.", EffectsCategory,
        OXGUID(0xCC030377, 0x897AAAAA), OXCID_3DOBJECT, CreateVertexRenderPrototype),
    Row("Motion Blur", "Performs a Motion Blur when the 3D Entity is moving.", EffectsCategory,
        OXGUID(0x06D0B04B, 0x1D4EA106), OXCID_3DOBJECT, CreateMotionBlurPrototype),
    Row("Global Blur", "Apply a global blur on all the objects rendered.", EffectsCategory,
        OXGUID(0x37F1163D, 0x35AD3E6B), OXCID_BEOBJECT, CreateGlobalBlurPrototype),
    Row("Planar Filter", "Sets an filter color and an additionnal color to recover all the scene.", EffectsCategory,
        OXGUID(0x00CD320B, 0x32ED010B), OXCID_BEOBJECT, CreatePlanarFilterPrototype),
    Row("Set Z Buffer", "Change the way the object read and write into the ZBuffer.", EffectsCategory,
        OXGUID(0x1D2D378D, 0x4A4F36B6), OXCID_3DENTITY, CreateSetZBufferPrototype),
    Row("Set Render Order", "Tells the object to be displayed FIRST, LAST, or in a normal way.", EffectsCategory,
        OXGUID(0x6F8B6782, 0x21554283), OXCID_3DENTITY, CreateSetRenderOrderPrototype),
    Row("Simple Shadow", "Display a little soft shadow on floors beneath the object.", ShadowsCategory,
        OXGUID(0x79B95ED0, 0x3E4A01F5), OXCID_3DOBJECT, CreateSimpleShadowPrototype, BlockDefaultVersion,
        FLOOR_MANAGER_GUID),
    Row("Solid Trail", "Create a Solid Trail following the 3D Entity when it's moving.", EffectsCategory,
        OXGUID(0xD00D010A, 0xE00D010A), OXCID_3DOBJECT, CreateSolidTrailPrototype),
    Row("Texture Render", "Render an image in the texture of a 3D Entity.", EffectsCategory,
        OXGUID(0x67FC7084, 0x141154F7), TextureClass, CreateTextureRenderPrototype, TextureRenderVersion),
    Row("Use Z information", "Hides the object but uses its Z information during rendering", EffectsCategory,
        OXGUID(0x01F60ADC, 0x39B02CB8), OXCID_BEOBJECT, CreateUseZInformationPrototype),
    Row("Planar Reflection", "Creates a reflection on a plane of objects in a group.", EffectsCategory,
        OXGUID(0x44FE1B3C, 0x29BA3445), OXCID_3DENTITY, CreatePlanarReflectionPrototype),
    Row("Planar Shadow", "Display planars shadows of selected objects projected from a light.", ShadowsCategory,
        OXGUID(0x731072FA, 0x56CF087F), OXCID_3DENTITY, CreatePlanarShadowPrototype),
    Row("ShadowCaster", "Projects a shadow of the target object.", ShadowsCategory, OXGUID(0x0718360B, 0x71E5002F),
        OXCID_3DENTITY, CreateShadowCasterPrototype),
    Row("Render Curve", "Renders the curve with a specific material.", EffectsCategory,
        OXGUID(0x215C7794, 0x7AC40F5D), OXCID_CURVE, CreateRenderCurvePrototype),
    Row("Mark System", "Creates marks (single or continuous) on surfaces.", EffectsCategory,
        OXGUID(0x09A06075, 0x760A4720), OXCID_BEOBJECT, CreateMarkSystemPrototype),
    Row("Hide", "Hides a 2D/3D Entity, a Mesh or a Group", ShowHideCategory, OXGUID(0x31D97D82, 0x78D54D98),
        OXCID_BEOBJECT, CreateHidePrototype),
    Row("Hide Hierarchy", "Hides hierarchically an entity", ShowHideCategory, OXGUID(0x27447F6B, 0x22AA0C59),
        OXCID_BEOBJECT, CreateHideHierarchyPrototype),
    Row("Hide 2D Entity", "Hides a 2D Entity", ShowHideCategory, OXGUID(0x13579753, 0x13579753), Entity2DClass,
        CreateHide2DEntityPrototype),
    Row("Show", "Shows a 2D/3D Entity, a Mesh or a Group", ShowHideCategory, OXGUID(0xA85A213A, 0xEF78D52A),
        OXCID_BEOBJECT, CreateShowPrototype),
    Row("Show 2D Entity", "Shows a 2D Entity", ShowHideCategory, OXGUID(0xABABA123, 0x123ABABA), Entity2DClass,
        CreateShow2DEntityPrototype),
    Row("Show Object Information", "Shows the bounding box and the normals of a 3D Entity.", ShowHideCategory,
        OXGUID(0x17CB4C57, 0x00F525FB), OXCID_3DENTITY, CreateShowObjectInformationPrototype),
    Row("Show Mouse Cursor", "Show/Hide the mouse cursor.", ShowHideCategory, OXGUID(0x16F6368F, 0x506B60FC),
        OXCID_BEOBJECT, CreateShowMouseCursorPrototype, BlockDefaultVersion, INPUT_MANAGER_GUID),
    Row("Set 3DSprite Mode", "Sets the orientation mode of the 3D Sprite.", SpriteCategory,
        OXGUID(0x0C5D0457, 0xC64C7000), OXCID_SPRITE3D, CreateSet3DSpriteModePrototype),
    Row("Sprite Movie Player", "Plays a movie in a 2d Sprite (avi)", SpriteCategory, OXGUID(0x4C1D16AC, 0x1877604A),
        SpriteClass, CreateSpriteMoviePlayerPrototype),
    Row("Sprite Multi Angle", "Replaces the 3D Entity by a 3D sprite.", SpriteCategory, OXGUID(0x1EF926BD, 0x01AD167F),
        OXCID_3DENTITY, CreateSpriteMultiAnglePrototype),
    Row("Display Score", "Displays a score in 2d", TextCategory, OXGUID(0x0FC45543, 0x55B012C3), OXCID_BEOBJECT,
        CreateDisplayScorePrototype),
    Row("FPS", "Writes in the output the FPS (Frames Per Second).", TextCategory, OXGUID(0xA58A313A, 0xE7F8D32A),
        OXCID_BEOBJECT, CreateFPSPrototype),
    Row("Statistics", "Returns the needed statistics about the system.", "Optimizations/System",
        OXGUID(0x5FB70201, 0x65595AF3), OXCID_BEOBJECT, CreateStatisticsPrototype),
    Row("Set Render Options", "Set the flags of the render context.", "World Environments/Global",
        OXGUID(0x4D586C55, 0x5250236A), OXCID_BEOBJECT, CreateSetRenderOptionsPrototype, RenderOptionsVersion),
};
// Compares the number of rows with the expected 39 at compile time, so a row dropped or added by
// accident stops the build. Adding a block on purpose means raising this number and the count in
// the header's comment. The check sees neither the order nor duplicate GUIDs.
static_assert(sizeof(Declarations) / sizeof(Declarations[0]) == 39);

} // namespace

// ThisBlockLibrary holds this function as its third entry, so the signature has to fit that
// structure.
void RegisterVisualsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // No length is passed along, so Declarations has to remain a real array whose type carries its
    // size; a pointer to the first row would lose it.
    RegisterDeclarationRows(declarations, Declarations);
}
