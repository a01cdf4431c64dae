// The narrative library as the engine loads it: its one plug-in record, its
// twenty-eight declarations in the library's order with the prototypes they
// build, and the last of them, which declares nothing that can run.
#include "DeclarationTable.h"
#include "NarrativesFixture.h"
#include "NuSharedLibrary.h"
#include "OXBuiltinParameterTypes.h"
#include "OXStateObject.h"

namespace narrativestest {
namespace {



// Used twice below: compared with the Guid of the record the library exports, and given to the
// plug-in manager as the key to find the loaded library. Changing it on one side only breaks both
// tests.
constexpr OXGUID NarrativesPluginGuid(0x5BC80700, 0x24183459);
// Goes to the declaration check together with the name "Lumivore", once for the whole table, so a
// row has no author of its own.
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
// Appears in the "Dummy0" row alone, in the column where every other row has None.
constexpr OXGUID InterfacePluginGuid(0x44700134, 0x553862C0);
// This type and the next are given as plain GUIDs, while the other parameter types in the table go
// by their OXTYPE_ names. "Launch Scene" takes both, "Add Object To Scene" only this one.
constexpr OXGUID ActivityType(0x1CD24241, 0x533C0F8F);
constexpr OXGUID ResetType(0x18170AFB, 0x687D5DA7);
// Default-constructed on purpose: it fills the column in which only "Dummy0" names another
// plug-in.
constexpr OXGUID None;
// All 32 bits set. It stands in the ninth column for "Object Load", "Activate Script" and
// "Deactivate Script"; the other rows spell out a narrower value or 0.
constexpr uint32_t All = 0xFFFFFFFF;

using NarrativesPluginTest = NarrativesTest;

// The library is opened by its path and asked through its two exported functions, without the
// plug-in manager, so this checks the raw record before anything has read it on the engine's
// behalf.
TEST_F(NarrativesPluginTest, OffersOneBlockLibraryRecordForEveryIndex)
{
    NuSharedLibrary library;
    // Everything below depends on the load, so a failure ends the test here instead of at a lookup
    // in a library that is not there.
    ASSERT_TRUE(library.Load(NARRATIVES_PATH));
    // The lookup goes by the exported name, and the cast supplies the signature. The compiler
    // cannot check that the two agree, so a change to either function type must be made on both
    // sides.
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    // Both pointers are called straight away; a missing export has to stop the test before that.
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    OXPluginInfo* first = info(0);
    // Index 7 lies far beyond the count of 1 and still gives the same record. The addresses are
    // compared, so a second record with equal fields would fail.
    EXPECT_EQ(info(7), first);
    EXPECT_EQ(first->Guid, NarrativesPluginGuid);
    // Description and Summary carry the same text. The characters are compared, not the pointers.
    EXPECT_STREQ(first->Description.CStr(), "Narratives Building Blocks");
    EXPECT_STREQ(first->Summary.CStr(), "Narratives Building Blocks");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    // An empty extension is recognised by its first character being the terminator, so CStr() has
    // to return a real string here and not null.
    EXPECT_EQ(first->Extension.CStr()[0], '\0');
    // With neither an init nor an exit function in the record, no block of the library can count
    // on a set-up or clean-up hook named here.
    EXPECT_EQ(first->InitFunction, nullptr);
    EXPECT_EQ(first->ExitFunction, nullptr);
    // Comes last because the record is reached through a pointer the library handed out: every
    // field has to be read before the library goes.
    library.ReleaseLibrary();
}

// The whole expectation is one table, checked in a single call against the entry the engine holds.
// A block that is added, renamed or given another parameter needs its row changed here as well.
TEST_F(NarrativesPluginTest, DeclaresTheTwentyEightBlocksInTheLibrarysOrder)
{
    // These four categories cover 4, 7, 9 and 7 rows; "Dummy0", with an empty category, brings the
    // total to 28.
    const char* scene = "Narratives/Scene Management";
    const char* states = "Narratives/States";
    const char* objects = "Narratives/Object Management";
    const char* scripts = "Narratives/Script Management";
    // The five brace lists of a row are inputs, outputs, input parameters, output parameters and
    // local parameters. Their order matters, since other tests address them by index: in "Object
    // Copy" local 0 is "Dynamic" and local 1 "Awake Object". A parameter is a name, a type and,
    // where it has one, a default written as text. Texts are kept letter for letter, lower-case
    // "sprite Load" included. Only "Dummy0" goes on past the description, with two flags and
    // "yop".
    const std::vector<declarationtable::ExpectedBlock> expected = {
        { "Get Current Scene", GetCurrentSceneGuid, scene, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, {}, { { "Scene", OXTYPE_SCENE } }, {}, "Returns the scene that is currently being played." },
        { "Launch Scene", LaunchSceneGuid, scene, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "Scene", OXTYPE_SCENE }, { "Activity Options", ActivityType, "0" }, { "Reset Options", ResetType, "0" } }, {}, {}, "Launches a specified scene." },
        { "Add Object To Scene", AddObjectToSceneGuid, scene, 0x10000, 19, None, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Scene", OXTYPE_SCENE },
            { "Copy Current Scene Activation", OXTYPE_BOOL },
            { "Activity Options", ActivityType, "0" } }, {}, {}, "Add an object to a specified scene." },
        { "Remove Object From Scene", RemoveObjectFromSceneGuid, scene, 0x10000, 19, None, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Scene", OXTYPE_SCENE } }, {}, {}, "Remove an object from a specified scene." },
        { "Set IC", SetICGuid, states, 0x10000, 19, None, 1, 0x40000, 0, { "In" }, { "Out" }, {}, {}, {}, "Saves an object's Initial Condition in the scene being played." },
        { "Restore IC", RestoreICGuid, states, 0x10000, 19, None, 1, 0x40000, 0, { "In" }, { "Out" }, {}, {}, {}, "Restores an object's Initial Condition for the scene being played." },
        { "Save State", SaveStateGuid, states, 0x10000, 19, None, 1, 0x40000, 0, { "In" }, { "Out" }, {}, { { "Object State", OXTYPE_STATECHUNK } }, {}, "Saves an object state." },
        { "Read State", ReadStateGuid, states, 0x10000, 19, None, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Object State", OXTYPE_STATECHUNK } }, {}, {}, "Read an object state." },
        { "Activate Global State", ActivateGlobalStateGuid, states, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "State", OXTYPE_STATE } }, {}, {}, "Enters the system in the given global state." },
        { "Is Global State Active", IsGlobalStateActiveGuid, states, 0x10000, 19, None, 1, 0, 0, { "In" }, { "True", "False" }, { { "State", OXTYPE_STATE } }, {}, {}, "Checks to see if the system is in a specified global state." },
        { "Deactivate Global State", DeactivateGlobalStateGuid, states, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "State", OXTYPE_STATE } }, {}, {}, "Exit the system from the given global state." },
        { "Object Create", ObjectCreateGuid, objects, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "Class", OXTYPE_CLASSID, "3D Entity" }, { "Name", OXTYPE_STRING, "New Object" } }, { { "Object", OXTYPE_OBJECT } }, { { "Dynamic", OXTYPE_BOOL, "TRUE", true } }, "Creates an object" },
        { "Object Load", ObjectLoadGuid, objects, 0x10000, 19, None, 1, 0, All, { "Load", "Unload" }, { "Loaded", "Unloaded", "Failed" }, { { "File", OXTYPE_STRING },
            { "Master Object Name", OXTYPE_STRING },
            { "Filter Class", OXTYPE_CLASSID, "3D Object" },
            { "Add To Current Scene", OXTYPE_BOOL, "TRUE" },
            { "Reuse Meshes", OXTYPE_BOOL, "TRUE" },
            { "Reuse Materials/Textures", OXTYPE_BOOL, "TRUE" } }, { { "Loaded Objects", OXTYPE_COLLECTION }, { "Master Object", OXTYPE_OBJECT } }, { { "Dynamic", OXTYPE_BOOL, "TRUE", true } }, "Loads a local file, containing one or more objects" },
        { "Object Copy", ObjectCopyGuid, objects, 0x20000, 19, None, 1, 0x200, 0x400, { "In" }, { "Out" }, { { "Dependency Options", OXTYPE_COPYDEPENDENCIES }, { "Original", OXTYPE_BEOBJECT } }, { { "Copy", OXTYPE_BEOBJECT } }, { { "Dynamic", OXTYPE_BOOL, "TRUE", true }, { "Awake Object", OXTYPE_BOOL, "TRUE", true } }, "Duplicates objects" },
        { "Object Delete", ObjectDeleteGuid, objects, 0x20000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "Object", OXTYPE_OBJECT }, { "Dependency Options", OXTYPE_DELETEDEPENDENCIES } }, {}, {}, "Deletes an object" },
        { "Object Rename", ObjectRenameGuid, objects, 0x10000, 19, None, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Name", OXTYPE_STRING } }, {}, {}, "Renames an object" },
        { "Delete Dynamic Objects", DeleteDynamicObjectsGuid, objects, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "Scene", OXTYPE_SCENE } }, {}, {}, "Deletes all the dynamic objects in memory" },
        { "Texture Load", TextureLoadGuid, objects, 0x10000, 31, None, 1, 0x01040000, 0x1808, { "On" }, { "Loaded", "Error" }, { { "Texture File", OXTYPE_STRING }, { "Slot", OXTYPE_INT, "0" } }, {}, { { "Loading Texture Thread", OXTYPE_POINTER }, { "Loading Info", OXTYPE_POINTER }, { "Use Thread", OXTYPE_BOOL, "FALSE", true } }, "Loads a texture file into a texture or a Sprite." },
        { "sprite Load", SpriteLoadGuid, objects, 0x10000, 28, None, 1, 0x01040000, 0x1808, { "On" }, { "Loaded", "Error" }, { { "sprite File", OXTYPE_STRING }, { "Slot", OXTYPE_INT, "0" } }, {}, { { "Loading sprite Thread", OXTYPE_POINTER }, { "Loading Info", OXTYPE_POINTER }, { "Use Thread", OXTYPE_BOOL, "FALSE", true } }, "Loads a sprite file into a sprite or a ABPosFinder." },
        { "Sound Load", SoundLoadGuid, objects, 0x10000, 25, None, 1, 0x01040000, 0x1808, { "In" }, { "Out", "Failed" }, { { "File", OXTYPE_STRING }, { "Streamed ?", OXTYPE_BOOL } }, {}, { { "Loading Sound Thread", OXTYPE_POINTER }, { "Loading Info", OXTYPE_POINTER }, { "Use asynchonized loading", OXTYPE_BOOL, "FALSE", true } }, "Loads a sound file into a sound object" },
        { "Activate Object", ActivateObjectGuid, scripts, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "Object", OXTYPE_BEOBJECT },
            { "Reset ?", OXTYPE_BOOL, "FALSE" },
            { "Activate All Scripts", OXTYPE_BOOL, "FALSE" },
            { "Reset Scripts", OXTYPE_BOOL, "FALSE" } }, {}, {}, "Activates all the scripts of an object, either in the state they were before deactivation or once reset." },
        { "Activate Script", ActivateScriptGuid, scripts, 0x10000, 19, None, 1, 0x04000200, All, { "In" }, { "Out" }, { { "Reset ?", OXTYPE_BOOL, "TRUE" }, { "Script", OXTYPE_SCRIPT } }, {}, { { "Awake Object", OXTYPE_BOOL, "TRUE", true } }, "Activates a script, either in the state it was before deactivation or once reset." },
        { "Deactivate Object", DeactivateObjectGuid, scripts, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "Object", OXTYPE_BEOBJECT } }, {}, {}, "De-activates all the scripts of an object in the current scene." },
        { "Deactivate Script", DeactivateScriptGuid, scripts, 0x10000, 19, None, 1, 0x04000200, All, { "In" }, { "Out" }, { { "Script", OXTYPE_SCRIPT } }, {}, {}, "Deactivates a Script." },
        { "Execute Script", ExecuteScriptGuid, scripts, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "Reset ?", OXTYPE_BOOL, "FALSE" }, { "Script", OXTYPE_SCRIPT } }, {}, { { "Awake Object", OXTYPE_BOOL, "TRUE", true } }, "Executes a script." },
        { "Call Script", CallScriptGuid, scripts, 0x10000, 19, None, 1, 0, 0, { "In" }, { "Out" }, { { "Reset ?", OXTYPE_BOOL, "FALSE" },
            { "Script", OXTYPE_SCRIPT },
            { "Wait For Completion?", OXTYPE_BOOL, "FALSE" } }, {}, {}, "Calls immediately a script." },
        { "Attach Script", AttachScriptGuid, scripts, 0x10000, 19, None, 1, 0x40000, 0, { "In" }, { "Out" }, { { "Dynamic?", OXTYPE_BOOL, "TRUE" },
            { "Script", OXTYPE_SCRIPT },
            { "Activate?", OXTYPE_BOOL, "TRUE" },
            { "Reset?", OXTYPE_BOOL, "TRUE" } }, { { "Created Script", OXTYPE_SCRIPT } }, {}, "Attach a script on an entity." },
        { "Dummy0", Dummy0Guid, "", 0x10000, 19, InterfacePluginGuid, 4, 0, 0, {}, {}, {}, {}, {}, "", false, false, "yop" },
    };
    // Unlike the first test, this asks the manager for a library already registered, by GUID and
    // category together, so it relies on the fixture having loaded the plug-in.
    OXPluginEntry* entry = OXGetPluginManager()->FindComponent(NarrativesPluginGuid, OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    // The entry is passed on as a bare pointer, hence the assertion just before.
    declarationtable::ExpectDeclarations(entry, expected, LumivoreAuthor, "Lumivore");
}

TEST_F(NarrativesPluginTest, TheDummyDeclarationRunsNothing)
{
    // Even a declaration without category, pins or description can be instantiated by its GUID
    // like the other blocks.
    OXBehavior* dummy = Block(Dummy0Guid);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetInputCount(), 0);
    // Executed directly, since with no inputs there is no pin to fire. The result is 0xA000 and
    // not the 0 that blocks return after a normal run.
    EXPECT_EQ(dummy->Execute(20.0f), 0xA000);
}

} // namespace
} // namespace narrativestest
