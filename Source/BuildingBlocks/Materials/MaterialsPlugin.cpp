/*
 * Supplies the plug-in manager with the material library's record, its table of block declarations
 * and the callbacks that add and remove its parameter types. The table is built during static
 * initialisation through two small helpers, which fill in the fields that most rows share, and
 * RegisterMaterialsDeclarations hands it over in table order. The plug-in record carries pointers
 * to MaterialsInit and MaterialsExit, so those two are reached through the record and not through
 * the export list. Both work on the context's parameter manager and report success when there is
 * none.
 */
#include "MaterialsPlugin.h"

#include "BlockDeclaration.h"
#include "MaterialBlocks.h"
#include "OX3dObject.h"
#include "OXContext.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXPluginManager.h"
#include "OXSprite3D.h"
#include "PluginInfoRecord.h"

namespace {

// These strings reach a row through MaterialBlock's category argument. Setter fixes BasicCategory
// for its rows, so a material setter that belongs under another heading has to be declared with
// MaterialBlock instead.
constexpr const char* AnimationCategory = "Materials-Textures/Animation";
constexpr const char* BasicCategory = "Materials-Textures/Basic";
constexpr const char* ChannelCategory = "Materials-Textures/Channel";
constexpr const char* MappingCategory = "Materials-Textures/Mapping";
constexpr const char* TextureCategory = "Materials-Textures/Texture";

// "Set Diffuse" and "Environment Mapping" are the two rows that carry a version of their own; the
// others take BlockDefaultVersion. Changing a constant here changes the version declared for that
// one block.
constexpr uint32_t DiffuseVersion = 0x00020000;
constexpr uint32_t EnvironmentMappingVersion = 0x00010005;
// The block came from another author of the same house.
constexpr OXGUID VideoFormatAuthorGuid(0x2893440A, 0x6C1F0ED7);
// MaterialBlock puts this in the last field of each row, so no block here is tied to a manager.
constexpr OXGUID NoManager;

// The array is used as a template argument by GetMaterialsInfo, which is why it is a constant with
// static storage and not a local. The order of the fields is that of PluginInfoFields.
// GetMaterialsInfoCount returns a literal 1, so a second row here would also need that number
// changed.
constexpr PluginInfoFields Infos[] = {
    { MATERIALS_PLUGIN_GUID, "Material building blocks", LumivoreAuthorName, "Materials", OX_PLUGIN_BUILDINGBLOCKS,
      MaterialsInit, MaterialsExit },
};

// Fills one row. The version and the author come last because most rows leave them at their
// defaults. Since C++ default arguments can be dropped only from the end, a row that names another
// author must spell out the version too, as "Change Texture Video Format" does with
// BlockDefaultVersion.
BlockDeclarationFields MaterialBlock(const char* name, const char* description, const char* category, OXGUID guid,
                                     OX_CLASSID compatibleClass, OXPrototypeCreateFunction create,
                                     uint32_t version = BlockDefaultVersion, OXGUID author = LumivoreAuthorGuid)
{
    // The braces fill the fields by position, and their order is not that of the parameters: the
    // version stands before the create function here but after it in the argument list. A field
    // moved in BlockDeclarationFields must be moved here as well.
    return { name, description, category, guid, compatibleClass, version, create, author, NoManager };
}

// Shortens the rows of the blocks that set one property of a material. They share the Basic
// category and the material class, and differ in the enumerator from which SetterPrototype
// supplies the create function. The author cannot be given here and is the library's default one.
BlockDeclarationFields Setter(const char* name, const char* description, OXGUID guid, MaterialSetter setter,
                              uint32_t version = BlockDefaultVersion)
{
    return MaterialBlock(name, description, BasicCategory, guid, OXCID_MATERIAL, SetterPrototype(setter), version);
}

// Compositions find a block by its GUID; the order is the library's own,
// "Set MipMap Texture" last although it is a texture block.
const BlockDeclarationFields Declarations[] = {
    MaterialBlock("Movie Player", "Plays a Movie (avi)", AnimationCategory, OXGUID(0x778D16D4, 0x1DD60060),
                  OXCID_TEXTURE, CreateMoviePlayerPrototype),
    MaterialBlock("Texture Scroller", "Scrolls the UV coords of a mesh's material (or one of its channel).",
                  AnimationCategory, OXGUID(0xF11D010A, 0xFB1D010A), OXCID_MESH, CreateTextureScrollerPrototype),
    MaterialBlock("Texture Sine",
                  "Produces a sinusoidal displacement on the UV coords of a mesh's material (or one of its channel).",
                  AnimationCategory, OXGUID(0x4FE0646E, 0x7E0635C9), OXCID_MESH, CreateTextureSinePrototype),
    MaterialBlock("Set Current Slot", "Changes the current slot of the texture.", BasicCategory,
                  OXGUID(0xAAAA213A, 0xEAA8D52A), OXCID_TEXTURE, CreateSetCurrentSlotPrototype),
    Setter("Set Ambient", "Sets the Ambient Color of a Material.", OXGUID(0xAAAAAAAA, 0xAEAE1287),
           MaterialSetter::Ambient),
    MaterialBlock("Set Color Key", "Sets the transparent color key of the selected texture.", BasicCategory,
                  OXGUID(0x41BB5AF1, 0x01EB26E9), OXCID_TEXTURE, CreateSetColorKeyPrototype),
    Setter("Set Dest Blend", "Sets the Destination Mode when Blending is used on the material of the 3D entity.",
           OXGUID(0x036D1A87, 0xDF0A670C), MaterialSetter::DestBlend),
    Setter("Set Blend Modes", "Sets the blend modes of a Material.", OXGUID(0x2F572A66, 0x6A9A0088),
           MaterialSetter::BlendModes),
    Setter("Set Diffuse", "Sets the Diffuse Color of a Material", OXGUID(0xE1E1E1E1, 0x1E1E1E1E),
           MaterialSetter::Diffuse, DiffuseVersion),
    Setter("Set Emissive", "Sets the Emissive Color of a Material", OXGUID(0xD1D1D1D1, 0x30303030),
           MaterialSetter::Emissive),
    Setter("Set Fill Mode", "Sets the fill mode of a Material : 1 = Point, 2 = WireFrame, 3 = Solid.",
           OXGUID(0xC5C4C3C2, 0x8C8C8C8C), MaterialSetter::FillMode),
    MaterialBlock("Set Lighting Mode", "Sets the Lit mode of a mesh (lighting / no lighting).", BasicCategory,
                  OXGUID(0x45899665, 0x45211254), OXCID_3DENTITY, CreateSetLightingModePrototype),
    MaterialBlock("Set Material", "Sets the material of the 3D Entity (or replace an existing one).", BasicCategory,
                  OXGUID(0x37865D50, 0x2E285FAB), OXCID_3DENTITY, CreateSetMaterialPrototype),
    MaterialBlock("Set Material 3DSprite", "Sets the material of the 3D Sprite.", BasicCategory,
                  OXGUID(0x3DDD6D33, 0xA54D5C48), OXCID_SPRITE3D, CreateSetMaterial3DSpritePrototype),
    Setter("Set Specular Power", "Sets the Power value of the Material (specular shape of the reflected light).",
           OXGUID(0x45454545, 0x15151515), MaterialSetter::SpecularPower),
    MaterialBlock("Set Prelit Color",
                  "Sets the color of a Prelit 3D Entity ( and Prelit the 3D Entity if it wasn't )", BasicCategory,
                  OXGUID(0x60415D44, 0x0D0174EA), OXCID_3DENTITY, CreateSetPrelitColorPrototype),
    Setter("Set Shade Mode", "Sets the Shade Mode of a Material", OXGUID(0x95195195, 0x98795198),
           MaterialSetter::ShadeMode),
    Setter("Set Specular", "Sets the Specular Color of a Material", OXGUID(0x20202020, 0x30303030),
           MaterialSetter::Specular),
    Setter("Set Src Blend", "Sets the Source mode when Blending the Material.", OXGUID(0x40234DDC, 0x012DA700),
           MaterialSetter::SrcBlend),
    Setter("Set Texture", "Sets the Texture of a Material.", OXGUID(0xEB123EB5, 0x5BE321BE), MaterialSetter::Texture),
    Setter("Set Texture Mag", "Sets the Material Filtering Mode when it is magnified.", OXGUID(0xDA495631, 0xDE155488),
           MaterialSetter::TextureMag),
    Setter("Set Texture Min", "Sets the Material Filtering Mode when it is minimized.", OXGUID(0x12589321, 0x32587123),
           MaterialSetter::TextureMin),
    MaterialBlock("Set Transparent",
                  "Puts the Transparent flag to a Mesh (Allow Transparency to be applied with no ZBuffer problems)",
                  BasicCategory, OXGUID(0x2FC37564, 0x299A2C9D), OXCID_MESH, CreateSetTransparentPrototype),
    Setter("Set Both Sided", "Sets the Material to be rendered even if the face normals doesn't faces the camera.",
           OXGUID(0x76319845, 0x48593399), MaterialSetter::BothSided),
    MaterialBlock("Set Wrap Mode", "Sets the way the texture applied to the mesh will be tiled.", BasicCategory,
                  OXGUID(0x12A5498D, 0x65657512), OXCID_3DENTITY, CreateSetWrapModePrototype),
    Setter("Set Material Z Buffer", "Sets the Z buffer rendering options of the material.",
           OXGUID(0x1144022F, 0x68FD055C), MaterialSetter::ZBuffer),
    Setter("Set Alpha Test", "Setups the Alpha Test of a Material.", OXGUID(0x1CB5661E, 0x5B5D3FDA),
           MaterialSetter::AlphaTest),
    MaterialBlock("Activate Channel", "Activates or Deactivates a specific Channel of the Mesh.", ChannelCategory,
                  OXGUID(0x55566666, 0x66666444), OXCID_MESH, CreateActivateChannelPrototype),
    MaterialBlock("Add Channel", "Adds a Channel Material to the 3D Entity.", ChannelCategory,
                  OXGUID(0x89658965, 0x36654789), OXCID_MESH, CreateAddChannelPrototype),
    MaterialBlock("Remove Channel", "Removes a channel material from the 3D Entity.", ChannelCategory,
                  OXGUID(0x4A462E58, 0x022E369B), OXCID_MESH, CreateRemoveChannelPrototype),
    MaterialBlock("Set Channel Dest Blend", "Sets the dest mode when Blending the Material of a specific channel.",
                  ChannelCategory, OXGUID(0x2F5A0EB9, 0x27067E93), OXCID_MESH, CreateSetChannelDestBlendPrototype),
    MaterialBlock("Set Channel Material", "Sets the Material of a Channel applied to the 3D Entity.", ChannelCategory,
                  OXGUID(0x2E0A6B92, 0x366A3F9B), OXCID_MESH, CreateSetChannelMaterialPrototype),
    MaterialBlock("Set Channel Src Blend", "Sets the Source mode when Blending the Material of a specific channel.",
                  ChannelCategory, OXGUID(0x3B9B0E7F, 0xB1316800), OXCID_MESH, CreateSetChannelSrcBlendPrototype),
    MaterialBlock("Write In Texture", "Write a colored pixel in the texture.", TextureCategory,
                  OXGUID(0x1D57024D, 0x7C064238), OXCID_TEXTURE, CreateWriteInTexturePrototype),
    MaterialBlock("Set MipMap Level", "Set the MipMap level of the texture.", TextureCategory,
                  OXGUID(0x3EBE40F2, 0x3FA41377), OXCID_TEXTURE, CreateSetMipMapLevelPrototype),
    MaterialBlock("Change Texture Size", "Change the size of the texture.", TextureCategory,
                  OXGUID(0x7A7C4D7B, 0x468D0F33), OXCID_TEXTURE, CreateChangeTextureSizePrototype),
    MaterialBlock("Change Texture Video Format", "Changes the desired video memory format of the texture applied to",
                  TextureCategory, OXGUID(0xF56D92EF, 0x41EB20C1), OXCID_TEXTURE,
                  CreateChangeTextureVideoFormatPrototype, BlockDefaultVersion, VideoFormatAuthorGuid),
    MaterialBlock("Environment Mapping", "Sets a 3D Entity to be rendered with 'pseudo' Environment Mapping.",
                  MappingCategory, OXGUID(0x10D1C997, 0x99DABEF4), OXCID_3DOBJECT, CreateEnvironmentMappingPrototype,
                  EnvironmentMappingVersion),
    MaterialBlock("Planar Mapping", "Maps an Object according to the Planar.", MappingCategory,
                  OXGUID(0x2A6A3FA3, 0x3280407D), OXCID_3DOBJECT, CreatePlanarMappingPrototype),
    MaterialBlock("Cylindrical Mapping", "Maps an Object according to the Cylindrical.", MappingCategory,
                  OXGUID(0x770A5FC9, 0x7BBE2AED), OXCID_3DOBJECT, CreateCylindricalMappingPrototype),
    MaterialBlock("Spherical Mapping", "Maps an Object according to the Spherical.", MappingCategory,
                  OXGUID(0x5E40778E, 0x44F36CF3), OXCID_3DOBJECT, CreateSphericalMappingPrototype),
    MaterialBlock("Screen Mapping", "Maps an Object according to the screen.", MappingCategory,
                  OXGUID(0x58EF12CA, 0x26805940), OXCID_3DOBJECT, CreateScreenMappingPrototype),
    MaterialBlock("Copy Mapping", "Copies the texture coordinates from a mesh to another mesh,", MappingCategory,
                  OXGUID(0x086A487C, 0x3CD44ACB), OXCID_MESH, CreateCopyMappingPrototype),
    MaterialBlock("Set MipMap Texture", "Set the 'Full Size Texture' to contain the given mipmap textures.",
                  TextureCategory, OXGUID(0x6E407FCF, 0x0EFF06A5), OXCID_BEOBJECT, CreateSetMipMapTexturePrototype),
};
// Counts the rows at build time: a row added or lost by accident stops the build until the number
// is changed on purpose. It does not notice two rows swapped, a GUID used twice or a create
// function paired with the wrong name, so those need checking by eye.
static_assert(sizeof(Declarations) / sizeof(Declarations[0]) == 44);

// Registered hidden types stay usable by parameters; authors are not
// offered them.
void Hide(OXParameterManager& parameters, OXGUID type)
{
    // The flag is set on the description the manager holds, so the type must have been registered
    // before Hide is called. A type the manager does not know gives null and is passed over. The
    // |= keeps the flags that the registration itself has set.
    if (OXParameterTypeDesc* description = parameters.GetParameterTypeDescription(type))
        description->TypeFlags |= OX_PTYPE_HIDDEN;
}

} // namespace

// This must equal the number of rows in Infos.
int GetMaterialsInfoCount() { return 1; }

// The index rule gives the same record for whatever index is asked, so a caller that passes
// something other than 0 still receives the material library's record.
OXPluginInfo* GetMaterialsInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::SameForAll); }

// Adds to the caller's array. The create functions are not called by this code; the rows only
// carry their addresses, from which a block's prototype can be built later.
void RegisterMaterialsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    // The whole table is passed, so a new row needs no change here.
    RegisterDeclarationRows(declarations, Declarations);
}

// The results of the registrations do not matter: a type already there
// keeps its first definition.
OXERROR MaterialsInit(OXContext* context)
{
    // A null context and a context without a parameter manager fall together into one null
    // pointer, so the single test below covers both.
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    // Having nowhere to register the types is not treated as a failure, so the plug-in still
    // counts as initialised.
    if (!parameters)
        return OX_OK;
    // Each name is tied to the integer that a parameter of this type holds: "Add Saturate" is
    // stored as 2, for example. Renumbering an entry would change the meaning of values already
    // held in compositions, whereas its wording can change more freely.
    parameters->RegisterNewEnum(MATERIALS_TYPE_WRITEMODE, "Write Mode",
                                "Replace=0,Blend=1,Add Saturate=2,Add Unsat.=3");
    // Hiding has to follow the registration, because Hide looks up the description that the
    // registration creates.
    Hide(*parameters, MATERIALS_TYPE_WRITEMODE);
    // These values are single bits, unlike the running numbers of the two enumerations, so options
    // can be combined: FlipU with Reflective Mapping is 1 + 8 = 9. A further option would have to
    // take the next free bit, 16.
    parameters->RegisterNewFlags(MATERIALS_TYPE_MAPPINGOPTIONS, "",
                                 "FlipU=1,FlipV=2,Use Ref Orientation=4,Reflective Mapping=8");
    Hide(*parameters, MATERIALS_TYPE_MAPPINGOPTIONS);
    // This type is not hidden, so it is offered to authors, unlike the two above. The description
    // is one string: the compiler joins the adjacent literals with nothing between them, so the
    // comma that ends each piece is needed. Without the one after "16 bits RGB 565=3" the text
    // would run on as "316 bits RGB 555=4", spoiling both entries.
    parameters->RegisterNewEnum(MATERIALS_TYPE_VIDEOFORMAT, "Texture Video Format",
                                "32 bits ARGB 8888=0,32 bits RGB 888=1,24 bits RGB 888=2,16 bits RGB 565=3,"
                                "16 bits RGB 555=4,16 bits ARGB 1555=5,16 bits ARGB 4444=6,8 bits RGB 332=7,"
                                "8 bits ARGB 2222=8,Compressed DXT1=9,Compressed DXT3=10,Compressed DXT5=11,"
                                "V8U8 BumpMap=12,L6V5U5 BumpMap=13");
    return OX_OK;
}

// The mapping-options flags are never unregistered.
OXERROR MaterialsExit(OXContext* context)
{
    // The same guard as in MaterialsInit: with no context or no manager there is nothing to remove
    // and the exit succeeds.
    OXParameterManager* parameters = context ? context->GetParameterManager() : nullptr;
    if (!parameters)
        return OX_OK;
    // Types are removed by the GUID they were registered under, so these constants must stay the
    // same ones that MaterialsInit uses.
    parameters->UnRegisterParameterType(MATERIALS_TYPE_WRITEMODE);
    parameters->UnRegisterParameterType(MATERIALS_TYPE_VIDEOFORMAT);
    return OX_OK;
}
