/*
 * Describes the library's blocks in one constant table and hands it to the shared registration
 * code on request. Each row joins the texts, GUID and class of a block to the function that
 * creates its prototype. A small helper fills the fields that are the same for the whole library,
 * and a second one adds a manager where a block needs it.
 */
#include "GravityDeclarations.h"

#include "Blocks/Extra.h"
#include "Blocks/FloorShadows.h"
#include "Blocks/GetSoundProperties.h"
#include "Blocks/ProximityVolumeControl.h"
#include "Blocks/Sky.h"
#include "Blocks/SpeedOMeter.h"
#include "Blocks/TextureSine.h"
#include "PluginInfoRecord.h"

namespace {

constexpr OX_CLASSID MeshClass = 32;
constexpr OX_CLASSID ObjectClass = 41;
constexpr OXGUID FloorManagerGuid(0x420936F9, 0x00000000);

// Sets the category and author here so that the rows cannot differ in them. The needed manager
// keeps its default, which WithManager replaces.
BlockDeclarationFields GravityBlock(const char* name, const char* description, OXGUID guid, OX_CLASSID compatible,
                                    OXPrototypeCreateFunction create)
{
    BlockDeclarationFields fields;
    fields.Name = name;
    fields.Description = description;
    fields.Category = "BF Gravity";
    fields.Guid = guid;
    fields.CompatibleClass = compatible;
    fields.CreatePrototype = create;
    fields.AuthorName = "Brightfold";
    return fields;
}

// Works on its own copy of the fields and returns it, so it can wrap a GravityBlock call inside
// the table's initialiser.
BlockDeclarationFields WithManager(BlockDeclarationFields fields, OXGUID manager)
{
    fields.NeededManager = manager;
    return fields;
}

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    GravityBlock("BF Extra", "Manages the Zentrilox extras.", OXGUID(0x36106BD9, 0x51813906), OXCID_3DENTITY,
                 CreateExtraPrototype),
    GravityBlock("BF ProximityVolumeControl", "Sets the volume of a sound dependend to a distance.",
                 OXGUID(0x38571B61, 0x64CD2174), OXCID_BEOBJECT, CreateProximityVolumeControlPrototype),
    GravityBlock("BF SpeedOMeter", "Calculates the speed of an 3DEntity.", OXGUID(0x51BD5521, 0x672C67BF),
                 OXCID_3DENTITY, CreateSpeedOMeterPrototype),
    WithManager(GravityBlock("BF Simple Shadow", "Display a little soft shadow on floors beneath the object.",
                             OXGUID(0x7F0517C2, 0x52CC76BB), ObjectClass,
                             CreateGravitySimpleShadowPrototype),
                FloorManagerGuid),
    GravityBlock("BF RealShadowMapping", "Calculate the real postion of shadow", OXGUID(0x452816AF, 0x681A3A81),
                 ObjectClass, CreateRealShadowMappingPrototype),
    GravityBlock("BF Sky", "Creates a sky object with any number of faces and changeable material transparency",
                 OXGUID(0x36691920, 0x3B261630), OXCID_BEOBJECT, CreateSkyPrototype),
    GravityBlock("BF_TextureSine",
                 "Produces a sinusoidal displacement on the UV coords of a mesh's material (or one of its channel).",
                 OXGUID(0x009C1208, 0x3A8D779E), MeshClass, CreateTextureSinePrototype),
    GravityBlock("BF_GetSoundProperties", "Get Gain, Pitch and Pan.", OXGUID(0x30FA6A70, 0x3B3F728A), OXCID_WAVESOUND,
                 CreateGetSoundPropertiesPrototype),
};

} // namespace

// Passes the whole table, so a new block needs just a row above and the header that declares its
// create function.
void RegisterGravityDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}
