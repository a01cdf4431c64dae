/*
 * Builds the table of building blocks this library offers and hands it over for registration. Each
 * row starts in ToolboxBlockFields, and some rows pass the result through WithManager, WithVersion
 * or WithAuthor to set one more field. The rows hold pointers to the Create functions of the block
 * headers, so filling the table makes no prototype. The helpers are ordinary functions and the
 * table may be filled while the library loads, so RegisterToolboxDeclarations must not be called
 * before this file's static objects are initialised.
 */
#include "ToolboxDeclarations.h"

#include "Blocks/AxisLookAt.h"
#include "Blocks/ControllerBlocks.h"
#include "Blocks/DebugBlocks.h"
#include "Blocks/FileBlocks.h"
#include "Blocks/FollowCamera.h"
#include "Blocks/FontBlocks.h"
#include "Blocks/HomingMissile.h"
#include "Blocks/LensFlare.h"
#include "Blocks/LightMappingBlocks.h"
#include "Blocks/LogicBlocks.h"
#include "Blocks/MaterialStateBlocks.h"
#include "Blocks/MeshWaveBlocks.h"
#include "Blocks/MotorSoundBlocks.h"
#include "Blocks/PlaneBlocks.h"
#include "Blocks/ProximityBlocks.h"
#include "Blocks/PushButtons.h"
#include "Blocks/QueryBlocks.h"
#include "Blocks/RowStringBlocks.h"
#include "Blocks/SceneStateBlocks.h"
#include "Blocks/SceneStencilShadow.h"
#include "Blocks/ShadowPlane.h"
#include "Blocks/SkyAround.h"
#include "Blocks/SpritePlacement.h"
#include "Blocks/SystemBlocks.h"
#include "Blocks/TextureBlocks.h"
#include "Blocks/TimeBlocks.h"
#include "Blocks/ToolboxCurveBlocks.h"
#include "Blocks/ToolboxInputString.h"
#include "OX3dObject.h"
#include "OXCamera.h"
#include "OXCurve.h"
#include "OXDataArray.h"
#include "OXFloorManager.h"
#include "OXGridManager.h"
#include "OXInputManager.h"
#include "OXSoundManager.h"
#include "OXSprite3D.h"
#include "PluginInfoRecord.h"

namespace {

// The default of ToolboxBlockFields' last parameter, so it reaches each row that passes no author.
// Rows with another author pass that name explicitly and do not follow a change made here.
constexpr const char* ToolboxAuthorName = "Brightfold";
// Asked for by "BF Homing Missile" alone. The floor, grid, input and sound managers that other
// rows need come in under names defined outside this file.
constexpr OXGUID CollisionManagerGuid(0x38244712, 0x00000000);
// The block's author, a person of the team.
constexpr const char* CounterAuthorName = "Tobias Wendel";
// The compatible class of the two push buttons and of the 2D sprite blocks, five rows in all. The
// other rows use the OXCID_ names; this constant has the same type, so it fits the same parameter.
constexpr OX_CLASSID Class2dEntity = 27;

// Gathers what every row has to state. Name, description and category are three neighbouring
// parameters of the same type, so swapping two of them still compiles; check their order when
// adding a row. The author comes last because it alone has a default, which lets most rows leave
// it out.
BlockDeclarationFields ToolboxBlockFields(const char* name, const char* description, const char* category, OXGUID guid,
                                          OX_CLASSID compatible, OXPrototypeCreateFunction create,
                                          const char* authorName = ToolboxAuthorName)
{
    // Fields not assigned below, among them the version, the author GUID and the needed manager,
    // keep the defaults of BlockDeclarationFields unless one of the With helpers sets them
    // afterwards.
    BlockDeclarationFields fields;
    // The name is written a second time where a block makes its prototype: "BF PMS_Meshdeform" and
    // "BF_RippleWave" are also passed to MakeBlockPrototype in WaveDeformers.cpp. A rename has to
    // touch both places to keep them equal.
    fields.Name = name;
    // Long descriptions in the table are split into adjacent literals, which the compiler joins
    // without adding anything. The space at the end of a piece, as in "following the result of ",
    // is therefore part of the text and must stay.
    fields.Description = description;
    // Rows share a category by carrying the same text, so a spelling that differs in one character
    // no longer matches the others. Part of the table uses the constants below, part spells the
    // text out.
    fields.Category = category;
    // The two halves have to be copied together and in order. A new row needs a pair that no other
    // row has, because the GUID, unlike the name, is what a lookup goes by.
    fields.Guid = guid;
    // The class differs with what a block works on: "BF FollowCamera" gives the camera class,
    // "BF_SearchRow" the data array class and the two wave blocks the 3D object class. The wave
    // blocks still check at run time that their target has a mesh.
    fields.CompatibleClass = compatible;
    // Only the address is stored. CreateRippleWavePrototype, for example, runs when somebody calls
    // through this pointer, not while the table is built.
    fields.CreatePrototype = create;
    // This is the name only. The author's GUID is a separate field, set by WithAuthor, and the two
    // are not checked against each other here.
    fields.AuthorName = authorName;
    return fields;
}

// The helpers from here on take a row by value, set one field in their copy and return it, so they
// can wrap a row and one another. Each sets a field of its own, which makes the nesting order
// irrelevant. This one is used by "BF_GetTime" alone; the author name given to ToolboxBlockFields
// stays as it was.
BlockDeclarationFields WithAuthor(BlockDeclarationFields fields, OXGUID author)
{
    fields.AuthorGuid = author;
    return fields;
}

// Used by "BF Joystick Waiter" alone, which passes 0x00020000 and is then wrapped in WithManager
// as well. The number is stored as given; every other row keeps the default version.
BlockDeclarationFields WithVersion(BlockDeclarationFields fields, uint32_t version)
{
    fields.Version = version;
    return fields;
}

// Names one manager the block depends on. There is a single field, so wrapping a row twice would
// keep only the outer GUID. The rows that use it name the collision, floor, grid, input and sound
// managers. The toolbox's own managers are not declared this way: "BF_Timer" and "BF_GetTime"
// share the clock of the TimeManager, yet their rows name none.
BlockDeclarationFields WithManager(BlockDeclarationFields fields, OXGUID manager)
{
    fields.NeededManager = manager;
    return fields;
}

// Held by the first four rows of the table. Collision, object, grid, interface and advanced blocks
// have no constant of their own; their rows write the category out, so renaming one of those means
// editing each row.
constexpr const char* MotionCategory = "BF Toolbox/3D Transformations";
// The largest group of the table. "BF_Chrono" belongs here and not to the time category, although
// it shares its description with the blocks there.
constexpr const char* LogicCategory = "BF Toolbox/Logic";
constexpr const char* DebugCategory = "BF Toolbox/Debug";
// Covers "BF_Timer" and "BF_GetTime", the pair that works on the shared game clock.
constexpr const char* TimeCategory = "BF Toolbox/Time";
// Three of these rows also need the input manager; "BF_JoystickVectorMapper" and
// "BF_TestForJoystick" do not ask for it. "BF InputString" needs that manager too but is listed
// under the interface category.
constexpr const char* ControllersCategory = "BF Toolbox/Controllers";
// These are blocks that test a condition, such as whether an object is active or visible, and not
// blocks for trying things out. "BF Scaleable Proximity" is among them.
constexpr const char* TestCategory = "BF Toolbox/Test";
// Groups the blocks that save or restore an initial condition with "BF Activate Object".
constexpr const char* NarrativesCategory = "BF Toolbox/Narratives";
// Three rows, "BF_SceneStencilShadow", "BF ShadowMapping" and "BF ShadowPlane", write this text
// out instead of using the constant. Changing it here alone would part them from "BF_BitmapFont"
// and "BF_SetFSAA".
constexpr const char* FXCategory = "BF Toolbox/FX";
// "BF_BitmapFont" is not in this category although it draws text from a texture; its row uses the
// effects category.
constexpr const char* FontCategory = "BF Toolbox/Font";
// "BF GetUV2DSprite" spells this category out in its row, so a change here has to be repeated
// there to keep the sprite blocks together.
constexpr const char* SpriteCategory = "BF Toolbox/Sprite";
// Shared by "BF Restore Dynamic IC" and "BF Restore IC", which therefore differ in name, GUID and
// Create function but not in the text a user reads.
constexpr const char* RestoreICDescription = "Restores an object's Initial Condition for the scene being played.";
// Three rows show this text: "BF_Chrono", "BF_Timer" and "BF_GetTime". A wording meant for one of
// them needs a literal in its own row.
constexpr const char* ChronoDescription = "Chronometer (ON=Start, OFF=Stop).";
// All five rows of this category name the 3D object class. "BF ShadowMapping" is listed with the
// effects instead.
constexpr const char* MappingCategory = "BF Toolbox/Mapping";
// Includes the two blocks of WaveDeformers.cpp. "BF_GeneratePlane" is the one row here that does
// not name the 3D object class as compatible.
constexpr const char* MeshCategory = "BF Toolbox/Mesh";
// Used by both "BF_BumpMap" and "BF_AnisoMapping", so an edit changes the two descriptions at
// once.
constexpr const char* LightMappingDescription = "Creates light dependent bump mapping";
// Covers directories and path text as well as files, for instance "BF_ListDir" and
// "BF_GetFileNameFromPath". All of its rows keep the default author and need no manager.
constexpr const char* FileCategory = "BF Toolbox/File";
constexpr const char* SystemCategory = "BF Toolbox/System";
// The two motor sound rows also need the sound manager, while "BF_LinearVolume" names none.
constexpr const char* SoundsCategory = "BF Toolbox/Sounds";
// "BF_FlushTextures" writes this text out, so it has to be edited along with the constant. The
// compatible class varies within the group: material, texture, 3D object and the general class
// that most of the table uses.
constexpr const char* MaterialCategory = "BF Toolbox/Material";
// Carried by "BF_ExistFile" and "BF_ListDir"; both change with it.
constexpr const char* ExistFileDescription = "Checks for existing of a File";
// Carried by "BF_MotorSound" and "BF_LinearVolume". "BF_LoadMotorSettings", which fills the record
// the motor sound reads, has a text of its own.
constexpr const char* MotorSoundDescription = "Plays different samples according to a given vehicle velocity";

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    WithManager(ToolboxBlockFields("BF Homing Missile", "Leads a 3D Entity towards its target.", MotionCategory,
                                   OXGUID(0x44D43591, 0x28F91084), OXCID_3DENTITY, CreateHomingMissilePrototype,
                                   LumivoreAuthorName),
                CollisionManagerGuid),
    ToolboxBlockFields("BF Set Dynamic Position", "Follows an 3D-Object smoothly.", MotionCategory,
                       OXGUID(0x0FD4755F, 0x7DE22DC8), OXCID_3DENTITY, CreateSetDynamicPositionPrototype),
    ToolboxBlockFields("BF FollowCamera", "Camera follows an object", MotionCategory, OXGUID(0x595B4723, 0x576C6749),
                       OXCID_CAMERA, CreateFollowCameraPrototype),
    ToolboxBlockFields("BF GetCurvePoint", "Get Curve Point", MotionCategory, OXGUID(0x50EB3A17, 0x015C5BF9),
                       OXCID_CURVE, CreateGetCurvePointPrototype),
    ToolboxBlockFields("BF Bounding Sphere Intersection",
                       "Detects the collision between two 3D entities at the bounding sphere level.",
                       "BF Toolbox/Collision", OXGUID(0x32A6308D, 0x1D3D0931), OXCID_BEOBJECT,
                       CreateBoundingSphereIntersectionPrototype, LumivoreAuthorName),
    ToolboxBlockFields("BF CheckCurveCollision",
                       "Switches the sequential stream to the corresponding ouput, following the result of "
                       "comparison between 'Test' and the others input parameters",
                       "BF Toolbox/Collision", OXGUID(0x7E9A4415, 0x199E4EB3), OXCID_BEOBJECT,
                       CreateCheckCurveCollisionPrototype),
    ToolboxBlockFields("BF_BitmapFont", "Creates an object text from a texture", FXCategory,
                       OXGUID(0x173E60FF, 0x4DB14BCC), OXCID_BEOBJECT, CreateBitmapFontPrototype),
    ToolboxBlockFields("BF_LensFlare", "Creates camera reflections", "BF Toolbox/Object", OXGUID(0x241B32A5, 0x71FE3357),
                       OXCID_3DENTITY, CreateLensFlarePrototype),
    ToolboxBlockFields("BF_SetFSAA", "Toggles antialiasing on/off in the render state", FXCategory,
                       OXGUID(0x30BD6156, 0x14772834), OXCID_BEOBJECT, CreateSetFSAAPrototype),
    ToolboxBlockFields("BF SkyAround", "Creates a skyaround object with any number of faces", "BF Toolbox/Object",
                       OXGUID(0x2C7D5826, 0x688778F4), OXCID_BEOBJECT, CreateSkyAroundPrototype),
    ToolboxBlockFields("BF_SceneStencilShadow", "Creates StencilBuffer shadows (32Bit required!)", "BF Toolbox/FX",
                       OXGUID(0x4DCF4CA0, 0x474E25EC), OXCID_BEOBJECT, CreateSceneStencilShadowPrototype),
    ToolboxBlockFields("BF ShadowMapping", "Creates shadows via UV mapping", "BF Toolbox/FX",
                       OXGUID(0x334C7DFE, 0x47C81A31), OXCID_3DOBJECT, CreateShadowMappingPrototype),
    WithManager(ToolboxBlockFields("BF ShadowPlane", "Creates shadow planes without Z-Buffer writing", "BF Toolbox/FX",
                                   OXGUID(0x137C3D66, 0x3FF1752D), OXCID_3DENTITY, CreateShadowPlanePrototype),
                FLOOR_MANAGER_GUID),
    WithManager(ToolboxBlockFields("BF Switch on Layer", "Gets the value of a square", "BF Toolbox/Grids",
                                   OXGUID(0x1A151160, 0x1BE26257), OXCID_3DENTITY, CreateSwitchOnLayerPrototype),
                GRID_MANAGER_GUID),
    ToolboxBlockFields("BF_ConvertBox", "Generates a bounding box from 2 vectors", LogicCategory,
                       OXGUID(0x694867FF, 0x7DB16D1F), OXCID_BEOBJECT, CreateConvertBoxPrototype),
    ToolboxBlockFields("BF Find SubString", "Searches for strings in object names", LogicCategory,
                       OXGUID(0x12F31E27, 0x4CEA0BF5), OXCID_BEOBJECT, CreateFindSubStringPrototype),
    ToolboxBlockFields("BF_GetFullAngle", "Calculate angles from 2 2D vectors", LogicCategory,
                       OXGUID(0x7A18014D, 0x009D2E73), OXCID_BEOBJECT, CreateGetFullAnglePrototype),
    ToolboxBlockFields("BF GetGroupBoundingBox", "Get bounding box for group", LogicCategory,
                       OXGUID(0x3CC07535, 0x037E351C), OXCID_BEOBJECT, CreateGetGroupBoundingBoxPrototype),
    ToolboxBlockFields("BF GetNearestCurvePosition", "Get Nearest Curve Position", LogicCategory,
                       OXGUID(0x04DB6E14, 0x2C151F73), OXCID_BEOBJECT, CreateGetNearestCurvePositionPrototype),
    ToolboxBlockFields("BF_GetZOrder", "Changing the mapping and creating planar mapping", LogicCategory,
                       OXGUID(0x09163112, 0x1D2B4454), OXCID_3DOBJECT, CreateGetZOrderPrototype),
    ToolboxBlockFields("BF LookAt", "Axis constrained lock at.", LogicCategory, OXGUID(0x3D4861F8, 0x2861703D),
                       OXCID_3DENTITY, CreateAxisLookAtPrototype),
    ToolboxBlockFields("BF_ShowVector", "Displays vector over 2 given points", LogicCategory,
                       OXGUID(0x2FCA6B65, 0x73B31EBD), OXCID_BEOBJECT, CreateShowVectorPrototype),
    ToolboxBlockFields("BF_ViewFrustumClipping", "Creates light dependent bump mapping", LogicCategory,
                       OXGUID(0x412E4CD0, 0x6F860DE3), OXCID_BEOBJECT, CreateViewFrustumClippingPrototype),
    ToolboxBlockFields("BF_Chrono", ChronoDescription, LogicCategory, OXGUID(0x325D722D, 0x3D9E16E9), OXCID_BEOBJECT,
                       CreateChronoPrototype, LumivoreAuthorName),
    ToolboxBlockFields("BF_SearchRow", "Finds value in array and returns row", LogicCategory,
                       OXGUID(0x279603A9, 0x16F20716), OXCID_DATAARRAY, CreateSearchRowPrototype),
    ToolboxBlockFields("BF ChildrenIterator", "Retrieves each child of a hierarchy.", LogicCategory,
                       OXGUID(0x78041C90, 0x16DE3CDE), OXCID_3DENTITY, CreateChildrenIteratorPrototype),
    ToolboxBlockFields("BF ConvertPixel-Homogen",
                       "Converts pixel coordinates to homogeneous coordinates and vice versa", LogicCategory,
                       OXGUID(0x18F96977, 0x18E20F83), OXCID_BEOBJECT, CreateConvertPixelHomogenPrototype),
    ToolboxBlockFields("BF ConvertTimeToString", "Converts time to string of the form 00:00:00", LogicCategory,
                       OXGUID(0x69E34443, 0x459F23DB), OXCID_BEOBJECT, CreateConvertTimeToStringPrototype),
    ToolboxBlockFields("BF_ParameterMapper",
                       "According to the Input activated, routes the corresponding Input Parameter to the Output "
                       "Parameter.",
                       LogicCategory, OXGUID(0x033E30A1, 0x42F452FC), OXCID_BEOBJECT, CreateParameterMapperPrototype),
    ToolboxBlockFields("BF_Counter", "Counts forward and backward with loop", LogicCategory,
                       OXGUID(0x750F20FC, 0x3741186D), OXCID_OBJECT, CreateCounterPrototype, CounterAuthorName),
    ToolboxBlockFields("BF_SplitString", "Split a string into Sub-Elements.", LogicCategory,
                       OXGUID(0x5AE74E2F, 0x799C49B5), OXCID_BEOBJECT, CreateSplitStringPrototype),
    ToolboxBlockFields("BF_BumpMap", LightMappingDescription, MappingCategory, OXGUID(0x630D05F7, 0x1DDA541F),
                       OXCID_3DOBJECT, CreateBumpMapPrototype),
    ToolboxBlockFields("BF_SetMapping", "Change the UV coordinates for the Material Channels", MappingCategory,
                       OXGUID(0x2E36319F, 0x6EC6031F), OXCID_3DOBJECT, CreateSetMappingPrototype),
    ToolboxBlockFields("BF_ReflectionMapping", "Creates reflection mapping when changing mappings channel normals",
                       MappingCategory, OXGUID(0x7E212B2F, 0x24DB67C6), OXCID_3DOBJECT,
                       CreateReflectionMappingPrototype),
    ToolboxBlockFields("BF_RefractionMapping", "Creates refraction mapping when changing the mappings channel normals",
                       MappingCategory, OXGUID(0x53024810, 0x22ED280F), OXCID_3DOBJECT,
                       CreateRefractionMappingPrototype),
    ToolboxBlockFields("BF_Set Material Values",
                       "Sets all material values of the target material (Ambient, Specular, etc. ) using the values of "
                       "another material.",
                       MaterialCategory, OXGUID(0x62963FA9, 0x7258745C), OXCID_MATERIAL,
                       CreateSetMaterialValuesPrototype),
    ToolboxBlockFields("BF_SetMipMapping", "Sets mipmapping for material", MaterialCategory,
                       OXGUID(0x38C34DAB, 0x5DD03BDF), OXCID_MATERIAL, CreateSetMipMappingPrototype),
    ToolboxBlockFields("BF_AnisoMapping", LightMappingDescription, MappingCategory, OXGUID(0x73B30B5E, 0x4FED4C65),
                       OXCID_3DOBJECT, CreateAnisoMappingPrototype),
    ToolboxBlockFields("BF_SaveAlpha",
                       "Copies the alpha channel to the texture's RGB values and saves them to a TGA file",
                       MaterialCategory, OXGUID(0x5CA62D31, 0x5D2031B8), OXCID_TEXTURE, CreateSaveAlphaPrototype),
    ToolboxBlockFields("BF_TextureInfo", "Gets Available TextureMemory, Number of used Textures etc.",
                       MaterialCategory, OXGUID(0x7C663B40, 0x2F4B347E), OXCID_BEOBJECT, CreateTextureInfoPrototype),
    ToolboxBlockFields("BF_FlushTextures", "Flushes all Textures from VideoMemory", "BF Toolbox/Material",
                       OXGUID(0x734F73B4, 0x01FC79AC), OXCID_BEOBJECT, CreateFlushTexturesPrototype),
    ToolboxBlockFields(
        "BF_PreloadTextures", "Copies all textures of the current scene to the video memory of the graphics card",
        MaterialCategory, OXGUID(0x416B4F0E, 0x192D339A), OXCID_BEOBJECT, CreatePreloadTexturesPrototype),
    ToolboxBlockFields("BF_ListAllCurrentUsedTextures", "List All Current Used Textures in a DataArray",
                       MaterialCategory, OXGUID(0x6B6D781E, 0x4B531860), OXCID_BEOBJECT,
                       CreateListAllCurrentUsedTexturesPrototype),
    ToolboxBlockFields("BF_CelShading", "Cartoon-Shader", MaterialCategory, OXGUID(0x2D2D2A64, 0x5A0501C7),
                       OXCID_3DOBJECT, CreateCelShadingPrototype),
    ToolboxBlockFields("BF_GeneratePlane", "Generates plane", MeshCategory, OXGUID(0x5AE72F89, 0x57EB5413),
                       OXCID_BEOBJECT, CreateGeneratePlanePrototype),
    ToolboxBlockFields("BF_HighMapMeshform", "Deforms the mesh based on the texture data", MeshCategory,
                       OXGUID(0x2E3C2D7E, 0x7BE7234E), OXCID_3DOBJECT, CreateHighMapMeshformPrototype),
    ToolboxBlockFields("BF MagnetMeshForm", "Object is magnetically attracted to another", MeshCategory,
                       OXGUID(0x08E53929, 0x4C9C5205), OXCID_3DOBJECT, CreateMagnetMeshFormPrototype),
    ToolboxBlockFields("BF SinusMeshdeform", "Generates sine waves", MeshCategory, OXGUID(0x4F907F12, 0x16AF15D6),
                       OXCID_3DOBJECT, CreateSinusMeshdeformPrototype),
    ToolboxBlockFields("BF PMS_Meshdeform", "Generates waves via Pierson-Moskowitz spectrum", MeshCategory,
                       OXGUID(0x38B87D43, 0x149B755B), OXCID_3DOBJECT, CreatePMSMeshdeformPrototype),
    ToolboxBlockFields("BF_RippleWave", "Creates wavy rings", MeshCategory, OXGUID(0x2F6A47B3, 0x35F4755C),
                       OXCID_3DOBJECT, CreateRippleWavePrototype),
    ToolboxBlockFields("BF_IsObjectActive", "Tests whether object is active", TestCategory,
                       OXGUID(0x409F03D9, 0x7616062C), OXCID_BEOBJECT, CreateIsObjectActivePrototype),
    ToolboxBlockFields("BF Scaleable Proximity",
                       "Compares the distance between two 3D Entities with a given threshold distance.", TestCategory,
                       OXGUID(0x2A2A63CA, 0x00826175), OXCID_BEOBJECT, CreateScaleableProximityPrototype,
                       LumivoreAuthorName),
    ToolboxBlockFields("BF_IsScriptActive", "Tests whether script is active", TestCategory,
                       OXGUID(0x66E06B8A, 0x57DB26D0), OXCID_BEOBJECT, CreateIsScriptActivePrototype),
    ToolboxBlockFields("BF_IsObjectVisible", "Tests whether object is visible", TestCategory,
                       OXGUID(0x39CF3DD3, 0x11A92281), OXCID_BEOBJECT, CreateIsObjectVisiblePrototype),
    ToolboxBlockFields("BF Activate Object",
                       "Activates all the scripts of an object, either in the state they were before deactivation "
                       "or once reset.",
                       NarrativesCategory, OXGUID(0x59245FAE, 0x24A123F3), OXCID_BEOBJECT,
                       CreateActivateObjectPrototype, LumivoreAuthorName),
    ToolboxBlockFields("BF Restore Dynamic IC", RestoreICDescription, NarrativesCategory,
                       OXGUID(0x680269CB, 0x50814D03), OXCID_BEOBJECT, CreateRestoreDynamicICPrototype),
    ToolboxBlockFields("BF Restore IC", RestoreICDescription, NarrativesCategory, OXGUID(0x7E0F2F58, 0x232D3109),
                       OXCID_BEOBJECT, CreateRestoreICPrototype),
    ToolboxBlockFields("BF Save IC", "Saves an object's Initial Condition in the scene being played.",
                       NarrativesCategory, OXGUID(0x30362F34, 0x1935316F), OXCID_BEOBJECT, CreateSaveICPrototype),
    ToolboxBlockFields("BF ReplaceInputparameter", "Links an input parameter to another parameter.",
                       "BF Toolbox/Advanced", OXGUID(0x54A776B7, 0x20FC1E7C), OXCID_BEOBJECT,
                       CreateReplaceInputParameterPrototype),
    ToolboxBlockFields("BF WriteBack", "Writes a value to a dynamically substituted parameter.", "BF Toolbox/Advanced",
                       OXGUID(0x78B31127, 0x0A875030), OXCID_BEOBJECT, CreateWriteBackPrototype),
    ToolboxBlockFields("BF GetEnvironmentVariable", "Gets the value of a square", "BF Toolbox/Advanced",
                       OXGUID(0x4C6513E9, 0x20E11177), OXCID_BEOBJECT, CreateGetEnvironmentVariablePrototype,
                       LumivoreAuthorName),
    ToolboxBlockFields("BF_CopyFile", "Copy a File", FileCategory, OXGUID(0x22E510F9, 0x070F528A), OXCID_BEOBJECT,
                       CreateCopyFilePrototype),
    ToolboxBlockFields("BF_GetCurrentDirectory", "Get Current Directory", FileCategory, OXGUID(0x556E6DF3, 0x24207D37),
                       OXCID_BEOBJECT, CreateGetCurrentDirectoryPrototype),
    ToolboxBlockFields("BF_SetCurrentDirectory", "Set Current Directory", FileCategory, OXGUID(0x2D2A0D16, 0x6B955EE1),
                       OXCID_BEOBJECT, CreateSetCurrentDirectoryPrototype),
    ToolboxBlockFields("BF_CreateDirectory", "Creates a Directory", FileCategory, OXGUID(0x03442842, 0x01DF7A5F),
                       OXCID_BEOBJECT, CreateCreateDirectoryPrototype),
    ToolboxBlockFields("BF_ExistFile", ExistFileDescription, FileCategory, OXGUID(0x53BA46BC, 0x31782F60),
                       OXCID_BEOBJECT, CreateExistFilePrototype),
    ToolboxBlockFields("BF_DeleteFile", "Delete a File", FileCategory, OXGUID(0x562F6AAB, 0x07EA0F0B), OXCID_BEOBJECT,
                       CreateDeleteFilePrototype),
    ToolboxBlockFields("BF_RemoveDirectory", "Remove Directory", FileCategory, OXGUID(0x7A2105FA, 0x282D2A22),
                       OXCID_BEOBJECT, CreateRemoveDirectoryPrototype),
    ToolboxBlockFields("BF_ReplacePath", "Copy a File", FileCategory, OXGUID(0x524A6BCB, 0x66F67774), OXCID_BEOBJECT,
                       CreateReplacePathPrototype),
    ToolboxBlockFields("BF_ListDir", ExistFileDescription, FileCategory, OXGUID(0x496F429E, 0x7D602E9D), OXCID_BEOBJECT,
                       CreateListDirPrototype),
    ToolboxBlockFields("BF_GetFileNameFromPath", "Get File Name From Path", FileCategory,
                       OXGUID(0x68E631F7, 0x13F914FE), OXCID_BEOBJECT, CreateGetFileNameFromPathPrototype),
    ToolboxBlockFields("BF PushButton", "Transforms a 2D Frame into a push button.", "BF Toolbox/Interface",
                       OXGUID(0x4DF00DAC, 0x562C27DA), Class2dEntity, CreatePushButtonPrototype),
    ToolboxBlockFields("BF PushButton2", "Push button without material changes", "BF Toolbox/Interface",
                       OXGUID(0x14D325D1, 0x6748654E), Class2dEntity, CreatePushButton2Prototype),
    ToolboxBlockFields("BF_JoystickVectorMapper", "BF_JoystickVectorMapper", ControllersCategory,
                       OXGUID(0x04F80EFD, 0x76B47B33), OXCID_BEOBJECT, CreateJoystickVectorMapperPrototype),
    WithManager(ToolboxBlockFields("BF_KeySwitch", "Waits for a key to be pressed.", ControllersCategory,
                                   OXGUID(0x4FBB3808, 0x4A99083C), OXCID_BEOBJECT, CreateKeySwitchPrototype),
                INPUT_MANAGER_GUID),
    WithManager(ToolboxBlockFields("BF InputString", "Captures text entered by user.", "BF Toolbox/Interface",
                                   OXGUID(0x52FD6294, 0x612F51A5), OXCID_BEOBJECT, CreateInputStringPrototype),
                INPUT_MANAGER_GUID),
    ToolboxBlockFields("BF_TestForJoystick", "BF_TestForJoystick", ControllersCategory, OXGUID(0x229865EB, 0x577619E4),
                       OXCID_BEOBJECT, CreateTestForJoystickPrototype),
    WithManager(ToolboxBlockFields("BF_Key Waiter", "Waits for a key to be pressed.", ControllersCategory,
                                   OXGUID(0x2FFB3EF0, 0x21807AE3), OXCID_BEOBJECT, CreateKeyWaiterPrototype),
                INPUT_MANAGER_GUID),
    WithManager(WithVersion(ToolboxBlockFields("BF Joystick Waiter",
                                               "Activates different outputs according to Joystick commands.",
                                               ControllersCategory, OXGUID(0x594A136E, 0x58135EF9), OXCID_BEOBJECT,
                                               CreateJoystickWaiterPrototype),
                            0x00020000),
                INPUT_MANAGER_GUID),
    ToolboxBlockFields("BF_Timer", ChronoDescription, TimeCategory, OXGUID(0x6AC67901, 0x7D2A6059), OXCID_BEOBJECT,
                       CreateTimerPrototype),
    WithAuthor(ToolboxBlockFields("BF_GetTime", ChronoDescription, TimeCategory, OXGUID(0x3E715746, 0x45CE3B5A),
                                  OXCID_BEOBJECT, CreateGetTimePrototype),
               OXGUID(0x53C80889, 0x57F84916)),
    WithManager(ToolboxBlockFields("BF_MotorSound", MotorSoundDescription, SoundsCategory,
                                   OXGUID(0x1A1A67AA, 0x664108ED), OXCID_BEOBJECT, CreateMotorSoundPrototype),
                SOUND_MANAGER_GUID),
    WithManager(ToolboxBlockFields("BF_LoadMotorSettings", "Loads sound settings for BF_MotorSound behavior",
                                   SoundsCategory, OXGUID(0x0F822838, 0x74116583), OXCID_BEOBJECT,
                                   CreateLoadMotorSettingsPrototype),
                SOUND_MANAGER_GUID),
    ToolboxBlockFields("BF_LinearVolume", MotorSoundDescription, SoundsCategory, OXGUID(0x09B335B3, 0x12D17CDC),
                       OXCID_BEOBJECT, CreateLinearVolumePrototype),
    ToolboxBlockFields("BF_DebugON", "Debug ON", DebugCategory, OXGUID(0x3D00718F, 0x2C8B33A2), OXCID_BEOBJECT,
                       CreateDebugOnPrototype),
    ToolboxBlockFields("BF_DebugOFF", "Debug OFF", DebugCategory, OXGUID(0x70F65B3E, 0x2DC41372), OXCID_BEOBJECT,
                       CreateDebugOffPrototype),
    ToolboxBlockFields("BF_Debug", "Debug", DebugCategory, OXGUID(0x4A446C43, 0x66FA2375), OXCID_BEOBJECT,
                       CreateDebugPrototype),
    ToolboxBlockFields("BF Set_2DSprite_old", "Old! Sets position, size and UV mapping for sprite", SpriteCategory,
                       OXGUID(0x56680B62, 0x23083054), Class2dEntity, CreateSet2DSpriteOldPrototype),
    ToolboxBlockFields("BF Set_2DSprite", "Sets position, size and UV mapping for sprite", SpriteCategory,
                       OXGUID(0x3C392558, 0x419D2680), Class2dEntity, CreateSet2DSpritePrototype),
    ToolboxBlockFields("BF Set_3DSprite", "Sets position, size, offset and UV mapping for 3D sprite", SpriteCategory,
                       OXGUID(0x408E30B5, 0x22A07ADA), OXCID_SPRITE3D, CreateSet3DSpritePrototype),
    ToolboxBlockFields("BF GetUV2DSprite", "Gets UV coordinates of a 2d sprite", "BF Toolbox/Sprite",
                       OXGUID(0x4F16689A, 0x472B1C63), Class2dEntity, CreateGetUV2DSpritePrototype),
    ToolboxBlockFields("BF_FontCoordinatesToDataArray", "FontCoordinates To DataArray", FontCategory,
                       OXGUID(0x73E256E5, 0x6552118E), OXCID_BEOBJECT, CreateFontCoordinatesToDataArrayPrototype),
    ToolboxBlockFields("BF_CreateFontEx", "Creates a font from a provided texture.", FontCategory,
                       OXGUID(0x260E4EB0, 0x0E256B90), OXCID_BEOBJECT, CreateCreateFontExPrototype),
    ToolboxBlockFields("BF GetMemoryStatus", "Reads system memory status", SystemCategory,
                       OXGUID(0x3B826E04, 0x6E764285), OXCID_BEOBJECT, CreateGetMemoryStatusPrototype),
    ToolboxBlockFields("BF OperationSystem", "Reads operation system", SystemCategory, OXGUID(0x4C94621D, 0x24FE2CF3),
                       OXCID_BEOBJECT, CreateOperationSystemPrototype),
};

} // namespace

// The one function here that other files can call; the table and its helpers stay private in the
// unnamed namespace. The caller supplies the array that receives the declarations.
void RegisterToolboxDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // The table is passed as a whole with no separate count, so a row added to or removed from it
    // needs no change here.
    RegisterDeclarationRows(declarations, Declarations);
}
