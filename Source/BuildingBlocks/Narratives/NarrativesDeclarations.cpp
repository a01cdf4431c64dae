/*
 * Gives the block library its contents: one constant table ties each block's name, description,
 * category, GUID, class and version to the function that builds its prototype. The library's
 * export record points at the two functions here that give out the plug-in record and register the
 * table. Registering passes on only the rows; a prototype is built when the creation function held
 * in its row is called. The end of the file holds the dummy block's prototype and two small
 * lookups that the run functions of other blocks share.
 */
#include "NarrativesDeclarations.h"

#include "BlockDeclaration.h"
#include "NarrativesBlocks.h"
#include "OXContext.h"
#include "OXScene.h"
#include "PluginInfoRecord.h"

namespace {

// These strings are the category field of the rows below, with a slash between the common group
// and its subgroup. The dummy row leaves the field empty.
constexpr const char* SceneCategory = "Narratives/Scene Management";
constexpr const char* StatesCategory = "Narratives/States";
constexpr const char* ObjectCategory = "Narratives/Object Management";
constexpr const char* ScriptCategory = "Narratives/Script Management";
// Carried by the "Object Copy" and "Object Delete" rows. It is the first value above 0x0001FFFF,
// the limit up to which RunObjectCopy ignores the awake setting, so neither constant can move
// without a look at the other. RunObjectDelete tells its layouts apart by the number of inputs
// instead and does not look at the version.
constexpr uint32_t SecondVersion = 0x00020000;
// The plug-in of the interface blocks: the dummy records that it is needed.
constexpr OXGUID InterfacePluginGuid(0x44700134, 0x553862C0);

// An array although it has one row, because PluginInfoOf takes it as a template argument.
// NarrativesInfoCount in the entry file returns 1 and has to change along with the number of rows
// here.
const PluginInfoFields Info[] = {
    { NARRATIVES_PLUGIN_GUID, "Narratives Building Blocks", LumivoreAuthorName, "Narratives Building Blocks",
      OX_PLUGIN_BUILDINGBLOCKS },
};

// The library's blocks in registration order.
const BlockDeclarationFields Declarations[] = {
    { "Get Current Scene", "Returns the scene that is currently being played.", SceneCategory,
      OXGUID(0x00DC125F, 0x592B00A8), OXCID_BEOBJECT, BlockDefaultVersion, CreateGetCurrentScenePrototype },
    { "Launch Scene", "Launches a specified scene.", SceneCategory, OXGUID(0x188D6D43, 0x169613DD), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateLaunchScenePrototype },
    { "Add Object To Scene", "Add an object to a specified scene.", SceneCategory, OXGUID(0x4F7D5221, 0x4C852520),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateAddObjectToScenePrototype },
    { "Remove Object From Scene", "Remove an object from a specified scene.", SceneCategory,
      OXGUID(0x683925F3, 0x6FDD3F16), OXCID_BEOBJECT, BlockDefaultVersion, CreateRemoveObjectFromScenePrototype },
    { "Set IC", "Saves an object's Initial Condition in the scene being played.", StatesCategory,
      OXGUID(0x72671A24, 0x161A2347), OXCID_BEOBJECT, BlockDefaultVersion, CreateSetICPrototype },
    { "Restore IC", "Restores an object's Initial Condition for the scene being played.", StatesCategory,
      OXGUID(0x766E4E44, 0x4FAC6D52), OXCID_BEOBJECT, BlockDefaultVersion, CreateRestoreICPrototype },
    { "Save State", "Saves an object state.", StatesCategory, OXGUID(0x200123D8, 0x65F802B6), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateSaveStatePrototype },
    { "Read State", "Read an object state.", StatesCategory, OXGUID(0x3AB6273F, 0x578F7118), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateReadStatePrototype },
    { "Activate Global State", "Enters the system in the given global state.", StatesCategory,
      OXGUID(0x373A615B, 0x769A6D53), OXCID_BEOBJECT, BlockDefaultVersion, CreateActivateGlobalStatePrototype },
    { "Is Global State Active", "Checks to see if the system is in a specified global state.", StatesCategory,
      OXGUID(0x04E65BDD, 0x473C3681), OXCID_BEOBJECT, BlockDefaultVersion, CreateIsGlobalStateActivePrototype },
    { "Deactivate Global State", "Exit the system from the given global state.", StatesCategory,
      OXGUID(0x520D14A5, 0x797502AE), OXCID_BEOBJECT, BlockDefaultVersion, CreateDeactivateGlobalStatePrototype },
    { "Object Create", "Creates an object", ObjectCategory, OXGUID(0x271538E6, 0x2FAE49AC), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateObjectCreatePrototype },
    { "Object Load", "Loads a local file, containing one or more objects", ObjectCategory,
      OXGUID(0x7BD977D7, 0x26396C0C), OXCID_BEOBJECT, BlockDefaultVersion, CreateObjectLoadPrototype },
    { "Object Copy", "Duplicates objects", ObjectCategory, OXGUID(0x3F6B0AC7, 0x47D20F78), OXCID_BEOBJECT,
      SecondVersion, CreateObjectCopyPrototype },
    { "Object Delete", "Deletes an object", ObjectCategory, OXGUID(0x74120DED, 0x76524673), OXCID_BEOBJECT,
      SecondVersion, CreateObjectDeletePrototype },
    { "Object Rename", "Renames an object", ObjectCategory, OXGUID(0x4CA718CC, 0x03520C5A), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateObjectRenamePrototype },
    { "Delete Dynamic Objects", "Deletes all the dynamic objects in memory", ObjectCategory,
      OXGUID(0x0CBA3195, 0x53440E4C), OXCID_BEOBJECT, BlockDefaultVersion, CreateDeleteDynamicObjectsPrototype },
    { "Texture Load", "Loads a texture file into a texture or a Sprite.", ObjectCategory,
      OXGUID(0x00E85AB1, 0x312A731C), OXCID_TEXTURE, BlockDefaultVersion, CreateTextureLoadPrototype },
    { "sprite Load", "Loads a sprite file into a sprite or a ABPosFinder.", ObjectCategory,
      OXGUID(0x00E85AE1, 0x317A771C), OXCID_SPRITE, BlockDefaultVersion, CreateSpriteLoadPrototype },
    { "Sound Load", "Loads a sound file into a sound object", ObjectCategory, OXGUID(0x02BC537C, 0x147C22E0),
      OXCID_WAVESOUND, BlockDefaultVersion, CreateSoundLoadPrototype },
    { "Activate Object",
      "Activates all the scripts of an object, either in the state they were before deactivation or once reset.",
      ScriptCategory, OXGUID(0x5F003FBA, 0x5E574F60), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateActivateObjectPrototype },
    { "Activate Script", "Activates a script, either in the state it was before deactivation or once reset.",
      ScriptCategory, OXGUID(0x4C7E7BC3, 0x0B693155), OXCID_BEOBJECT, BlockDefaultVersion,
      CreateActivateScriptPrototype },
    { "Deactivate Object", "De-activates all the scripts of an object in the current scene.", ScriptCategory,
      OXGUID(0x160F4B7D, 0x67DE224E), OXCID_BEOBJECT, BlockDefaultVersion, CreateDeactivateObjectPrototype },
    { "Deactivate Script", "Deactivates a Script.", ScriptCategory, OXGUID(0x14367C05, 0x635B24F9), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateDeactivateScriptPrototype },
    { "Execute Script", "Executes a script.", ScriptCategory, OXGUID(0x706C5A40, 0x5BB31A0B), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateExecuteScriptPrototype },
    { "Call Script", "Calls immediately a script.", ScriptCategory, OXGUID(0x1A7D5B17, 0x70630FED), OXCID_BEOBJECT,
      BlockDefaultVersion, CreateCallScriptPrototype },
    { "Attach Script", "Attach a script on an entity.", ScriptCategory, OXGUID(0x1DBA5F4A, 0x14481212),
      OXCID_BEOBJECT, BlockDefaultVersion, CreateAttachScriptPrototype },
    { "Dummy0", "", "", OXGUID(0xD0B7ADF3, 0xD3FF3CF6), OXCID_BEOBJECT, BlockDefaultVersion, CreateDummyPrototype,
      LumivoreAuthorGuid, InterfacePluginGuid },
};
// Stops the build when a row is added or dropped without this number, which the header's comment
// repeats, being changed too. It checks the count alone: a GUID used twice or a row in another
// place still compiles.
static_assert(sizeof(Declarations) / sizeof(Declarations[0]) == 28, "the library declares twenty-eight blocks");

} // namespace

// The index rule makes index 0 and any other index yield the single row of Info, so a caller
// cannot find the end of the records by asking for one more; the count comes from
// NarrativesInfoCount.
OXPluginInfo* NarrativesPluginInfo(int index) { return PluginInfoOf<Info>(index, InfoIndexRule::SameForAll); }

// The table and its string literals have static storage, so pointers into them stay valid after
// this call for as long as the library is loaded.
void RegisterNarrativesDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDeclarationRows(declarations, Declarations);
}

// The empty lambda leaves the prototype bare. The dependency itself is not recorded here but in
// the "Dummy0" row, whose last field is InterfacePluginGuid. The prototype is named "yop" while
// the row says "Dummy0", so a search by one name does not find the other.
OXERROR CreateDummyPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "yop", [](OXBehaviorPrototype&) {}, PrototypeObsolete);
}

// Asks the engine context, whereas BehaviorScene reads the scene stored in the behaviour context.
// The result is null without a context, and callers must be ready for that.
OXScene* PlayedScene(const BlockAccess& block)
{
    OXContext* context = block.Context();
    return context ? context->GetCurrentScene() : nullptr;
}

// The cast does the class check, so a caller has only null to test for.
OXBehavior* ScriptInput(const BlockAccess& block, int index) { return OXBehavior::Cast(block.ObjectInput(index)); }
