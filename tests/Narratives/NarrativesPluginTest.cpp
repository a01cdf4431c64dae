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



constexpr OXGUID NarrativesPluginGuid(0x5BC80700, 0x24183459);
constexpr OXGUID LumivoreAuthor(0x4C554D49, 0x564F5245);
constexpr OXGUID InterfacePluginGuid(0x44700134, 0x553862C0);
constexpr OXGUID ActivityType(0x1CD24241, 0x533C0F8F);
constexpr OXGUID ResetType(0x18170AFB, 0x687D5DA7);
constexpr OXGUID None;
constexpr uint32_t All = 0xFFFFFFFF;

using NarrativesPluginTest = NarrativesTest;

TEST_F(NarrativesPluginTest, OffersOneBlockLibraryRecordForEveryIndex)
{
    NuSharedLibrary library;
    ASSERT_TRUE(library.Load(NARRATIVES_PATH));
    auto count = reinterpret_cast<OXPLUGINGETINFOCOUNTFCT>(library.GetFunctionPtr("OXGetPluginInfoCount"));
    auto info = reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    ASSERT_NE(count, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(count(), 1);
    OXPluginInfo* first = info(0);
    EXPECT_EQ(info(7), first);
    EXPECT_EQ(first->Guid, NarrativesPluginGuid);
    EXPECT_STREQ(first->Description.CStr(), "Narratives Building Blocks");
    EXPECT_STREQ(first->Summary.CStr(), "Narratives Building Blocks");
    EXPECT_STREQ(first->Author.CStr(), "Lumivore");
    EXPECT_EQ(first->Version, 1u);
    EXPECT_EQ(first->Type, OX_PLUGIN_BUILDINGBLOCKS);
    EXPECT_EQ(first->Extension.CStr()[0], '\0');
    EXPECT_EQ(first->InitFunction, nullptr);
    EXPECT_EQ(first->ExitFunction, nullptr);
    library.ReleaseLibrary();
}

TEST_F(NarrativesPluginTest, DeclaresTheTwentyEightBlocksInTheLibrarysOrder)
{
    const char* scene = "Narratives/Scene Management";
    const char* states = "Narratives/States";
    const char* objects = "Narratives/Object Management";
    const char* scripts = "Narratives/Script Management";
    const std::vector<declarationtable::Block> expected = {
        { "Get Current Scene", GetCurrentSceneGuid, scene, "Returns the scene that is currently being played.", 19,
          0x10000, 1, 0, 0, None, { "In" }, { "Out" }, {}, { { "Scene", OXTYPE_SCENE } } },
        { "Launch Scene", LaunchSceneGuid, scene, "Launches a specified scene.", 19, 0x10000, 1, 0, 0, None, { "In" },
          { "Out" },
          { { "Scene", OXTYPE_SCENE }, { "Activity Options", ActivityType, "0" }, { "Reset Options", ResetType, "0" } } },
        { "Add Object To Scene", AddObjectToSceneGuid, scene, "Add an object to a specified scene.", 19, 0x10000, 1,
          0x40000, 0, None, { "In" }, { "Out" },
          { { "Scene", OXTYPE_SCENE },
            { "Copy Current Scene Activation", OXTYPE_BOOL },
            { "Activity Options", ActivityType, "0" } } },
        { "Remove Object From Scene", RemoveObjectFromSceneGuid, scene, "Remove an object from a specified scene.", 19,
          0x10000, 1, 0x40000, 0, None, { "In" }, { "Out" }, { { "Scene", OXTYPE_SCENE } } },
        { "Set IC", SetICGuid, states, "Saves an object's Initial Condition in the scene being played.", 19, 0x10000,
          1, 0x40000, 0, None, { "In" }, { "Out" } },
        { "Restore IC", RestoreICGuid, states, "Restores an object's Initial Condition for the scene being played.", 19,
          0x10000, 1, 0x40000, 0, None, { "In" }, { "Out" } },
        { "Save State", SaveStateGuid, states, "Saves an object state.", 19, 0x10000, 1, 0x40000, 0, None, { "In" },
          { "Out" }, {}, { { "Object State", OXTYPE_STATECHUNK } } },
        { "Read State", ReadStateGuid, states, "Read an object state.", 19, 0x10000, 1, 0x40000, 0, None, { "In" },
          { "Out" }, { { "Object State", OXTYPE_STATECHUNK } } },
        { "Activate Global State", ActivateGlobalStateGuid, states, "Enters the system in the given global state.", 19,
          0x10000, 1, 0, 0, None, { "In" }, { "Out" }, { { "State", OXTYPE_STATE } } },
        { "Is Global State Active", IsGlobalStateActiveGuid, states,
          "Checks to see if the system is in a specified global state.", 19, 0x10000, 1, 0, 0, None, { "In" },
          { "True", "False" }, { { "State", OXTYPE_STATE } } },
        { "Deactivate Global State", DeactivateGlobalStateGuid, states, "Exit the system from the given global state.",
          19, 0x10000, 1, 0, 0, None, { "In" }, { "Out" }, { { "State", OXTYPE_STATE } } },
        { "Object Create", ObjectCreateGuid, objects, "Creates an object", 19, 0x10000, 1, 0, 0, None, { "In" },
          { "Out" }, { { "Class", OXTYPE_CLASSID, "3D Entity" }, { "Name", OXTYPE_STRING, "New Object" } },
          { { "Object", OXTYPE_OBJECT } }, { { "Dynamic", OXTYPE_BOOL, "TRUE" } } },
        { "Object Load", ObjectLoadGuid, objects, "Loads a local file, containing one or more objects", 19, 0x10000, 1,
          0, All, None, { "Load", "Unload" }, { "Loaded", "Unloaded", "Failed" },
          { { "File", OXTYPE_STRING },
            { "Master Object Name", OXTYPE_STRING },
            { "Filter Class", OXTYPE_CLASSID, "3D Object" },
            { "Add To Current Scene", OXTYPE_BOOL, "TRUE" },
            { "Reuse Meshes", OXTYPE_BOOL, "TRUE" },
            { "Reuse Materials/Textures", OXTYPE_BOOL, "TRUE" } },
          { { "Loaded Objects", OXTYPE_COLLECTION }, { "Master Object", OXTYPE_OBJECT } },
          { { "Dynamic", OXTYPE_BOOL, "TRUE" } } },
        { "Object Copy", ObjectCopyGuid, objects, "Duplicates objects", 19, 0x20000, 1, 0x200, 0x400, None, { "In" },
          { "Out" }, { { "Dependency Options", OXTYPE_COPYDEPENDENCIES }, { "Original", OXTYPE_BEOBJECT } },
          { { "Copy", OXTYPE_BEOBJECT } },
          { { "Dynamic", OXTYPE_BOOL, "TRUE" }, { "Awake Object", OXTYPE_BOOL, "TRUE" } } },
        { "Object Delete", ObjectDeleteGuid, objects, "Deletes an object", 19, 0x20000, 1, 0, 0, None, { "In" },
          { "Out" }, { { "Object", OXTYPE_OBJECT }, { "Dependency Options", OXTYPE_DELETEDEPENDENCIES } } },
        { "Object Rename", ObjectRenameGuid, objects, "Renames an object", 19, 0x10000, 1, 0x40000, 0, None, { "In" },
          { "Out" }, { { "Name", OXTYPE_STRING } } },
        { "Delete Dynamic Objects", DeleteDynamicObjectsGuid, objects, "Deletes all the dynamic objects in memory", 19,
          0x10000, 1, 0, 0, None, { "In" }, { "Out" }, { { "Scene", OXTYPE_SCENE } } },
        { "Texture Load", TextureLoadGuid, objects, "Loads a texture file into a texture or a Sprite.", 31, 0x10000, 1,
          0x01040000, 0x1808, None, { "On" }, { "Loaded", "Error" },
          { { "Texture File", OXTYPE_STRING }, { "Slot", OXTYPE_INT, "0" } }, {},
          { { "Loading Texture Thread", OXTYPE_POINTER },
            { "Loading Info", OXTYPE_POINTER },
            { "Use Thread", OXTYPE_BOOL, "FALSE" } } },
        { "sprite Load", SpriteLoadGuid, objects, "Loads a sprite file into a sprite or a ABPosFinder.", 28, 0x10000,
          1, 0x01040000, 0x1808, None, { "On" }, { "Loaded", "Error" },
          { { "sprite File", OXTYPE_STRING }, { "Slot", OXTYPE_INT, "0" } }, {},
          { { "Loading sprite Thread", OXTYPE_POINTER },
            { "Loading Info", OXTYPE_POINTER },
            { "Use Thread", OXTYPE_BOOL, "FALSE" } } },
        { "Sound Load", SoundLoadGuid, objects, "Loads a sound file into a sound object", 25, 0x10000, 1, 0x01040000,
          0x1808, None, { "In" }, { "Out", "Failed" }, { { "File", OXTYPE_STRING }, { "Streamed ?", OXTYPE_BOOL } },
          {},
          { { "Loading Sound Thread", OXTYPE_POINTER },
            { "Loading Info", OXTYPE_POINTER },
            { "Use asynchonized loading", OXTYPE_BOOL, "FALSE" } } },
        { "Activate Object", ActivateObjectGuid, scripts,
          "Activates all the scripts of an object, either in the state they were before deactivation or once reset.",
          19, 0x10000, 1, 0, 0, None, { "In" }, { "Out" },
          { { "Object", OXTYPE_BEOBJECT },
            { "Reset ?", OXTYPE_BOOL, "FALSE" },
            { "Activate All Scripts", OXTYPE_BOOL, "FALSE" },
            { "Reset Scripts", OXTYPE_BOOL, "FALSE" } } },
        { "Activate Script", ActivateScriptGuid, scripts,
          "Activates a script, either in the state it was before deactivation or once reset.", 19, 0x10000, 1,
          0x04000200, All, None, { "In" }, { "Out" },
          { { "Reset ?", OXTYPE_BOOL, "TRUE" }, { "Script", OXTYPE_SCRIPT } }, {},
          { { "Awake Object", OXTYPE_BOOL, "TRUE" } } },
        { "Deactivate Object", DeactivateObjectGuid, scripts,
          "De-activates all the scripts of an object in the current scene.", 19, 0x10000, 1, 0, 0, None, { "In" },
          { "Out" }, { { "Object", OXTYPE_BEOBJECT } } },
        { "Deactivate Script", DeactivateScriptGuid, scripts, "Deactivates a Script.", 19, 0x10000, 1, 0x04000200, All,
          None, { "In" }, { "Out" }, { { "Script", OXTYPE_SCRIPT } } },
        { "Execute Script", ExecuteScriptGuid, scripts, "Executes a script.", 19, 0x10000, 1, 0, 0, None, { "In" },
          { "Out" }, { { "Reset ?", OXTYPE_BOOL, "FALSE" }, { "Script", OXTYPE_SCRIPT } }, {},
          { { "Awake Object", OXTYPE_BOOL, "TRUE" } } },
        { "Call Script", CallScriptGuid, scripts, "Calls immediately a script.", 19, 0x10000, 1, 0, 0, None, { "In" },
          { "Out" },
          { { "Reset ?", OXTYPE_BOOL, "FALSE" },
            { "Script", OXTYPE_SCRIPT },
            { "Wait For Completion?", OXTYPE_BOOL, "FALSE" } } },
        { "Attach Script", AttachScriptGuid, scripts, "Attach a script on an entity.", 19, 0x10000, 1, 0x40000, 0,
          None, { "In" }, { "Out" },
          { { "Dynamic?", OXTYPE_BOOL, "TRUE" },
            { "Script", OXTYPE_SCRIPT },
            { "Activate?", OXTYPE_BOOL, "TRUE" },
            { "Reset?", OXTYPE_BOOL, "TRUE" } },
          { { "Created Script", OXTYPE_SCRIPT } } },
        { "Dummy0", Dummy0Guid, "", "", 19, 0x10000, 4, 0, 0, InterfacePluginGuid, {}, {} },
    };
    const OXPluginEntry* entry = OXGetPluginManager()->FindComponent(NarrativesPluginGuid, OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    declarationtable::ExpectDeclarations(*entry, expected, LumivoreAuthor);
    EXPECT_STREQ(OXGetPrototypeFromGuid(Dummy0Guid)->GetName(), "yop");
}

TEST_F(NarrativesPluginTest, TheDummyDeclarationRunsNothing)
{
    OXBehavior* dummy = Block(Dummy0Guid);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetInputCount(), 0);
    EXPECT_EQ(dummy->Execute(20.0f), 0xA000);
}

} // namespace
} // namespace narrativestest
