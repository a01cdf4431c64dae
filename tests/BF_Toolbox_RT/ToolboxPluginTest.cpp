// The library's infos, types and managers as a new context has them, and
// the debug log's life across contexts.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BlockDeclaration.h"
#include "DXManager.h"
#include "DebugManager.h"
#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"
#include "OXParameterManager.h"
#include "OXPluginManager.h"
#include "TimeManager.h"
#include "ToolboxFixture.h"
#include "ToolboxPlugin.h"

namespace toolboxtest {
namespace {

// Checks what the toolbox library offers an engine before and after a context exists: its plugin
// infos, the managers and parameter types found in a context, its block declarations and the debug
// log. The info test needs no context, while the ToolboxTest cases work on the fixture's context
// member, which the log test closes and replaces midway. Expected values sit in tables or lists
// walked in order, so a changed order counts as a failure. ReadFile gives the log's whole text,
// and an empty string when the file cannot be opened.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(ToolboxPluginInfo, FourInfosInTheirOrder)
{
    // Asserted rather than expected, because the loop below indexes the table with four rows; a
    // different count ends the test here.
    ASSERT_EQ(GetToolboxInfoCount(), 4);
    const struct
    {
        OXGUID Guid;
        OX_PLUGIN_TYPE Type;
        const char* Summary;
    } expected[] = {
        { BF_TOOLBOX_PLUGIN_GUID, OX_PLUGIN_BUILDINGBLOCKS, "BF Toolbox" },
        { BF_TIME_MANAGER_GUID, OX_PLUGIN_MANAGER, "BF Time-Manager" },
        { BF_DEBUG_MANAGER_GUID, OX_PLUGIN_MANAGER, "BF Debug-Manager" },
        { BF_DX_MANAGER_GUID, OX_PLUGIN_MANAGER, "BF DXManager" },
    };
    for (int index = 0; index < 4; ++index) {
        const OXPluginInfo* info = GetToolboxInfo(index);
        // Stops before the null pointer is followed; the other checks in the loop carry on after a
        // mismatch, and the streamed index tells which row failed.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Guid, expected[index].Guid) << index;
        EXPECT_EQ(info->Type, expected[index].Type) << index;
        EXPECT_STREQ(info->Summary.CStr(), expected[index].Summary) << index;
        EXPECT_STREQ(info->Author.CStr(), "Brightfold");
        EXPECT_EQ(info->Version, 1u);
    }
    EXPECT_STREQ(GetToolboxInfo(0)->Description.CStr(), "Tools for OrLa");
    // Indexes run from 0 to 3, so 4 is the first one past the end and has to give null rather than
    // a stray pointer.
    EXPECT_EQ(GetToolboxInfo(4), nullptr);
}

TEST_F(ToolboxTest, NewContextHasTheManagersAndTypes)
{
    auto* time = static_cast<TimeManager*>(context->GetManagerByGuid(BF_TIME_MANAGER_GUID));
    auto* debug = static_cast<DebugManager*>(context->GetManagerByGuid(BF_DEBUG_MANAGER_GUID));
    // These assertions guard the member reads below; the casts themselves check nothing at run
    // time and rely on the GUID naming the right manager.
    ASSERT_NE(time, nullptr);
    ASSERT_NE(debug, nullptr);
    ASSERT_NE(context->GetManagerByGuid(BF_DX_MANAGER_GUID), nullptr);
    EXPECT_TRUE(time->Running);
    EXPECT_EQ(time->ElapsedTime, 0.0f);
    EXPECT_FALSE(debug->DebugEnabled);
    // FirstWrite is the flag the log test depends on: while it is true the next successful write
    // empties the file. No file is open yet, hence the null LogFile.
    EXPECT_TRUE(debug->FirstWrite);
    EXPECT_EQ(debug->LogFile, nullptr);
    EXPECT_EQ(time->GetValidFunctionsMask(), 0x41F8u);
    EXPECT_STREQ(time->GetName(), "BF Time Manager");
    EXPECT_STREQ(debug->GetName(), "BF_DebugManager");

    OXParameterManager* parameters = context->GetParameterManager();
    // A negative type means the GUID is not registered, so zero already counts as found. Only
    // registration is tested here, not what each type contains.
    for (OXGUID guid : { BF_PROXIMITY_FLAGS_GUID, BF_CHECKAXIS_FLAGS_GUID, BF_SET2DSPRITE_FLAGS_GUID,
                         BF_SET3DSPRITE_FLAGS_GUID, BF_AXIS_ENUM_GUID, BF_MAPPING_ENUM_GUID, BF_SHADOW_STRUCT_GUID })
        EXPECT_GE(parameters->ParameterGuidToType(guid), 0);
    EXPECT_STREQ(parameters->ParameterGuidToName(BF_SET2DSPRITE_FLAGS_GUID), "Set");
    EXPECT_STREQ(parameters->ParameterGuidToName(BF_SET3DSPRITE_FLAGS_GUID), "Set");
    // Two flag types share the name "Set", so looking it up by name is ambiguous. Either GUID is
    // accepted, and code that needs a particular one has to go by GUID.
    const OXGUID byName = parameters->ParameterNameToGuid("Set");
    EXPECT_TRUE(byName == BF_SET2DSPRITE_FLAGS_GUID || byName == BF_SET3DSPRITE_FLAGS_GUID);
    // Goes from GUID to type to description, which shows that the shadow type was registered as a
    // structure and not merely under a number.
    OXStructStruct* shadow = parameters->GetStructDescByType(parameters->ParameterGuidToType(BF_SHADOW_STRUCT_GUID));
    ASSERT_NE(shadow, nullptr);
}

TEST_F(ToolboxTest, DebugLogStartsAfreshWithEachContext)
{
    // The writes below use a relative name and the reads use folder.Path(), so both meet in the
    // same file only while this object keeps its folder current.
    CurrentFolder folder("DebugLogStartsAfresh");
    {
        // The inner scope closes the stream, so the stale text is on disk before the manager opens
        // the same file.
        std::ofstream stale("Debug.log");
        stale << "from an earlier run\n";
    }
    // Looks the manager up at each call through the fixture's member. A pointer kept from here
    // would dangle once the context is closed and replaced below.
    auto debug = [this] { return static_cast<DebugManager*>(context->GetManagerByGuid(BF_DEBUG_MANAGER_GUID)); };
    debug()->WriteLog("Debug.log", "first %d\n", 1);
    debug()->WriteLog("Debug.log", "second %s\n", "two");
    // One comparison proves two rules: the stale line is gone, so the first write truncated, and
    // "first 1" is still there, so the second write appended.
    EXPECT_EQ(ReadFile(folder.Path() / "Debug.log"), "first 1\nsecond two\n");
    EXPECT_FALSE(debug()->FirstWrite);

    // An unopenable path leaves the next context's first write still truncating.
    OXCloseContext(context);
    // Writes into the same member the lambda reads, so from here debug() means the new context's
    // manager. The assertion keeps the later calls from using a context that was not made.
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    debug()->WriteLog("NoSuchFolder/Debug.log", "lost\n");
    EXPECT_TRUE(debug()->FirstWrite);
    debug()->WriteLog("Debug.log", "third\n");
    // The file still held the two lines of the first context until this write. Had the failed
    // attempt used up FirstWrite, the text would read "first 1", "second two", "third".
    EXPECT_EQ(ReadFile(folder.Path() / "Debug.log"), "third\n");
}

// Samples a few blocks for the version, author and flags they declare. The author's name and GUID
// are separate facts: rows with different names share LumivoreAuthorGuid, and the GetTime row has
// "Brightfold" with another GUID, so neither can be derived from the other.
TEST_F(ToolboxTest, DeclarationConventions)
{
    const struct
    {
        OXGUID Guid;
        uint32_t Version;
        const char* Author;
        OXGUID AuthorGuid;
    } cases[] = {
        { FollowCameraGuid, 0x00010000, "Brightfold", LumivoreAuthorGuid },
        { HomingMissileGuid, 0x00010000, "Lumivore", LumivoreAuthorGuid },
        { ChronoGuid, 0x00010000, "Lumivore", LumivoreAuthorGuid },
        { GetTimeGuid, 0x00010000, "Brightfold", OXGUID(0x53C80889, 0x57F84916) },
        { OXGUID(0x594A136E, 0x58135EF9), 0x00020000, "Brightfold", LumivoreAuthorGuid },
    };
    for (const auto& entry : cases) {
        // Looked up by GUID, so the test does not depend on the place a block has in the library's
        // list.
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(entry.Guid);
        ASSERT_NE(declaration, nullptr);
        EXPECT_EQ(declaration->GetVersion(), entry.Version) << declaration->GetName();
        EXPECT_STREQ(declaration->GetAuthorName(), entry.Author) << declaration->GetName();
        EXPECT_EQ(declaration->GetAuthorGuid(), entry.AuthorGuid) << declaration->GetName();
        OXBehaviorPrototype* prototype = OXGetPrototypeFromGuid(entry.Guid);
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetFlags(), 1u) << declaration->GetName();
    }
    // Kept out of the table because only one thing is claimed about this block: its author's name
    // differs from the one the infos carry.
    OXObjectDeclaration* counter = OXGetObjectDeclarationFromGuid(CounterGuid);
    ASSERT_NE(counter, nullptr);
    EXPECT_STRNE(counter->GetAuthorName(), "Brightfold");
}

// Hosts list the blocks in the library's order, which compositions made
// with them keep: the whole list, each name once, each with its prototype.
TEST_F(ToolboxTest, DeclaresItsNinetyFiveBlocksInTheLibrarysOrder)
{
    const std::vector<std::string> expected = {
        "BF Homing Missile", "BF Set Dynamic Position", "BF FollowCamera", "BF GetCurvePoint",
        "BF Bounding Sphere Intersection", "BF CheckCurveCollision", "BF_BitmapFont", "BF_LensFlare", "BF_SetFSAA",
        "BF SkyAround", "BF_SceneStencilShadow", "BF ShadowMapping", "BF ShadowPlane", "BF Switch on Layer",
        "BF_ConvertBox", "BF Find SubString", "BF_GetFullAngle", "BF GetGroupBoundingBox",
        "BF GetNearestCurvePosition", "BF_GetZOrder", "BF LookAt", "BF_ShowVector", "BF_ViewFrustumClipping",
        "BF_Chrono", "BF_SearchRow", "BF ChildrenIterator", "BF ConvertPixel-Homogen", "BF ConvertTimeToString",
        "BF_ParameterMapper", "BF_Counter", "BF_SplitString", "BF_BumpMap", "BF_SetMapping", "BF_ReflectionMapping",
        "BF_RefractionMapping", "BF_Set Material Values", "BF_SetMipMapping", "BF_AnisoMapping", "BF_SaveAlpha",
        "BF_TextureInfo", "BF_FlushTextures", "BF_PreloadTextures", "BF_ListAllCurrentUsedTextures", "BF_CelShading",
        "BF_GeneratePlane", "BF_HighMapMeshform", "BF MagnetMeshForm", "BF SinusMeshdeform", "BF PMS_Meshdeform",
        "BF_RippleWave", "BF_IsObjectActive", "BF Scaleable Proximity", "BF_IsScriptActive", "BF_IsObjectVisible",
        "BF Activate Object", "BF Restore Dynamic IC", "BF Restore IC", "BF Save IC", "BF ReplaceInputparameter",
        "BF WriteBack", "BF GetEnvironmentVariable", "BF_CopyFile", "BF_GetCurrentDirectory",
        "BF_SetCurrentDirectory", "BF_CreateDirectory", "BF_ExistFile", "BF_DeleteFile", "BF_RemoveDirectory",
        "BF_ReplacePath", "BF_ListDir", "BF_GetFileNameFromPath", "BF PushButton", "BF PushButton2",
        "BF_JoystickVectorMapper", "BF_KeySwitch", "BF InputString", "BF_TestForJoystick", "BF_Key Waiter",
        "BF Joystick Waiter", "BF_Timer", "BF_GetTime", "BF_MotorSound", "BF_LoadMotorSettings", "BF_LinearVolume",
        "BF_DebugON", "BF_DebugOFF", "BF_Debug", "BF Set_2DSprite_old", "BF Set_2DSprite", "BF Set_3DSprite",
        "BF GetUV2DSprite", "BF_FontCoordinatesToDataArray", "BF_CreateFontEx", "BF GetMemoryStatus",
        "BF OperationSystem",
    };
    // The GUID and the type together pick out the building block entry; the library's three
    // manager infos have GUIDs of their own.
    OXPluginEntry* entry = OXGetPluginManager()->FindComponent(BF_TOOLBOX_PLUGIN_GUID, OX_PLUGIN_BUILDINGBLOCKS);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->DeclarationGuids, nullptr);
    std::vector<std::string> declared;
    for (int index = 0; index < entry->DeclarationGuids->Size(); ++index) {
        const OXGUID guid = (*entry->DeclarationGuids)[index];
        OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(guid);
        // Asserted because the name is read through this pointer next. The prototype check only
        // expects, so one failing prototype still lets the whole list be gathered.
        ASSERT_NE(declaration, nullptr) << index;
        declared.emplace_back(declaration->GetName());
        EXPECT_NE(OXGetPrototypeFromGuid(guid), nullptr) << declared.back();
    }
    // Vector equality compares length as well as each position, so a missing, added, doubled or
    // moved block fails here. A new block therefore needs its name at the matching place in the
    // list above.
    EXPECT_EQ(declared, expected);
}

} // namespace
} // namespace toolboxtest
