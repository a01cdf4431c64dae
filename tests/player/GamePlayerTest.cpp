/*
 * Takes the player through its start, the loading of compositions, the frame loop and its
 * shutdown, and judges it by its public fields, the engine's objects and the captured log. Tests
 * of the start change m_Settings before Init; most others call Init, then either save a scene
 * through the engine and load it by its bare name, or build a level in the context and hand it to
 * StartLevel. The log gathers text for the whole test, so a check that a line is absent has to
 * come before any step that may write it.
 */
#include "GamePlayerFixture.h"

namespace {

class GamePlayerTest : public GamePlayerFixture
{};

} // namespace

// The managers path names no existing folder, so nothing is logged as loaded from it, and yet an
// input manager is found.
TEST_F(GamePlayerTest, TheEngineComesUpWithoutAManagersFolder)
{
    ASSERT_TRUE(Init());
    EXPECT_EQ(m_Player.state, GamePlayer::Initialized);
    ASSERT_NE(m_Player.context, nullptr);
    EXPECT_NE(m_Player.renderContext, nullptr);
    EXPECT_NE(m_Player.timeManager, nullptr);
    EXPECT_NE(m_Player.mainWindow, nullptr);
    EXPECT_TRUE(Logged("[DEBUG]: Render Driver Name: DISPLAY1 ("));
    EXPECT_TRUE(Logged(" (T&L DX9)"));
    EXPECT_TRUE(Logged("[DEBUG]: Managers loaded."));
    EXPECT_FALSE(Logged("Loading managers from"));
    EXPECT_FALSE(Logged("Unable to get Input Manager."));
    EXPECT_TRUE(Logged("[DEBUG]: Data path: " + m_Folder.Path()));
    EXPECT_TRUE(Logged("[DEBUG]: Screen Mode: 640 x 480 x 32"));
    EXPECT_EQ(PathName("Sound Paths", 0), m_Folder / "Sounds");

    // TearDown calls Shutdown again, so it has to accept a player that is already down.
    m_Player.Shutdown();
    EXPECT_EQ(m_Player.state, GamePlayer::NotInitialized);
    EXPECT_EQ(m_Player.context, nullptr);
    EXPECT_TRUE(Logged("[DEBUG]: Player shut down."));
    // The fixture only names this path and never writes the file, so its presence shows that the
    // player did.
    EXPECT_TRUE(std::filesystem::exists(m_Folder / "Player.ini"));
}

TEST_F(GamePlayerTest, AFolderWithoutPluginsFallsBackToTheProgramFolder)
{
    // The folder exists but is empty. It is tried and logged, and since Init still succeeds, the
    // input manager must have come from elsewhere.
    std::filesystem::create_directory(m_Folder / "Managers");
    m_Settings.SetPath(PlayerPathManagers, (m_Folder / "Managers").c_str());
    ASSERT_TRUE(Init());
    // The slash binds tighter than the plus, so the path is built first and then appended to the
    // text.
    EXPECT_TRUE(Logged("[DEBUG]: Loading managers from " + m_Folder / "Managers"));
    EXPECT_TRUE(Logged("[DEBUG]: Managers loaded."));
    EXPECT_FALSE(Logged("Managers parse error."));
}

TEST_F(GamePlayerTest, WithoutAnInputManagerTheEngineDoesNotComeUp)
{
    std::filesystem::create_directory(m_Folder / "Managers");
    // One loadable library is enough to stop the fallback seen in the test above: the folder
    // counts as holding plugins, though none of them is an input manager.
    std::filesystem::create_symlink(PLAYER_PARAMETER_OPS, m_Folder / "Managers/ParameterOps.so");
    m_Settings.SetPath(PlayerPathManagers, (m_Folder / "Managers").c_str());
    EXPECT_FALSE(Init());
    EXPECT_TRUE(Logged("[ERROR]: Unable to get Input Manager."));
}

TEST_F(GamePlayerTest, TheRenderEngineIsFoundByItsLibraryBaseName)
{
    std::filesystem::create_directory(m_Folder / "Engines");
    // The link differs from OX2_3D.so by the lib prefix and by letter case, so neither may count
    // when the name is matched.
    std::filesystem::create_symlink(runtime + "/RenderEngines/OX2_3D.so", m_Folder / "Engines/libox2_3d.so");
    m_Settings.SetPath(PlayerPathRenderEngines, (m_Folder / "Engines").c_str());
    EXPECT_TRUE(Init());
}

TEST_F(GamePlayerTest, ALibraryOfAnotherNameIsNoRenderEngine)
{
    std::filesystem::create_directory(m_Folder / "Engines");
    // The link leads to the same working engine, so only its name can make the start fail: the
    // base name must match as a whole, not just at its beginning.
    std::filesystem::create_symlink(runtime + "/RenderEngines/OX2_3D.so", m_Folder / "Engines/OX2_3D_old.so");
    m_Settings.SetPath(PlayerPathRenderEngines, (m_Folder / "Engines").c_str());
    EXPECT_FALSE(Init());
    EXPECT_TRUE(Logged("[ERROR]: Failed to initialize render engine."));
    EXPECT_TRUE(Logged("[ERROR]: Failed to initialize OX Engine!"));
    EXPECT_EQ(m_Player.context, nullptr);
}

// An engine that does not come up takes the windows down with it, as a
// driver that cannot be chosen does.
TEST_F(GamePlayerTest, AFailedEngineLeavesNoWindowBehind)
{
    std::filesystem::create_directory(m_Folder / "Engines");
    m_Settings.SetPath(PlayerPathRenderEngines, (m_Folder / "Engines").c_str());
    EXPECT_FALSE(Init());
    EXPECT_TRUE(Logged("[ERROR]: Failed to initialize OX Engine!"));
    EXPECT_EQ(m_Player.context, nullptr);
    EXPECT_EQ(m_Player.mainWindow, nullptr);
    EXPECT_EQ(m_Player.renderWindow, nullptr);
}

TEST_F(GamePlayerTest, EachEmptyQueuePassRunsOneStepThenOneFrame)
{
    ASSERT_TRUE(Init());
    WriteScene("scene.olc");
    ASSERT_TRUE(m_Player.Load("scene.olc"));
    // Without a frame limit and with steps linked to frames, the order of steps does not depend on
    // the speed of the machine.
    m_Player.timeManager->ChangeLimitOptions(OX_FRAMERATE_FREE, OX_BEHRATE_LINKED);
    RecordingManager* recording = new RecordingManager(m_Player.context, 3, false);
    int observed = 0;
    m_Player.SetFrameObserver([&observed](int frame) { observed = frame; });
    m_Player.Play();
    m_Player.Run();
    EXPECT_EQ(recording->Steps, "PRPRPR");
    // The observer's last call carried the number of frames run.
    EXPECT_EQ(observed, 3);

    // A behavioural limit far below the frame rate paces the steps alone.
    m_Player.timeManager->ChangeLimitOptions(OX_FRAMERATE_FREE, OX_BEHRATE_LIMITED);
    // At 0.01 steps a second the next step is due after 100 seconds, far longer than three frames
    // take. The reset below keeps time that has already passed from counting towards it.
    m_Player.timeManager->SetBehavioralRateLimit(0.01f);
    m_Player.timeManager->ResetChronos(1, 1);
    // The first recorder is still registered, but its count goes on from 3 to 6, past its own
    // mark, so only the new one ends this run.
    RecordingManager* paced = new RecordingManager(m_Player.context, 3, false);
    m_Player.Run();
    EXPECT_EQ(paced->Steps, "RRR");
}

TEST_F(GamePlayerTest, TerminationClosesTheWindowAndEndsTheLoop)
{
    ASSERT_TRUE(Init());
    WriteScene("scene.olc");
    ASSERT_TRUE(m_Player.Load("scene.olc"));
    // SIGTERM would end the process by default. That the test goes on after Run shows that the
    // signal was turned into an ordinary close.
    new RecordingManager(m_Player.context, 2, true);
    m_Player.Play();
    m_Player.Run();
    EXPECT_EQ(m_Player.mainWindow, nullptr);
    m_Player.Shutdown();
    EXPECT_TRUE(std::filesystem::exists(m_Folder / "Player.ini"));
}

TEST_F(GamePlayerTest, TheLevelStartsThroughItsFirstCamera)
{
    m_Settings.Rookie = true;
    ASSERT_TRUE(Init());
    WriteScene("scene.olc");
    InterfaceManager* interfaceManager =
        static_cast<InterfaceManager*>(m_Player.context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID));
    ASSERT_NE(interfaceManager, nullptr);
    // Set to the opposite of what is checked below, so the load itself has to switch it on.
    interfaceManager->TaskSwitchEnabled = false;

    ASSERT_TRUE(m_Player.Load("scene.olc"));
    OXCamera* attached = m_Player.renderContext->GetAttachedCamera();
    ASSERT_NE(attached, nullptr);
    EXPECT_STREQ(attached->GetName(), "First Camera");
    // The two types must be valid and distinct, or a script could not tell a click from a double
    // click.
    EXPECT_GE(m_Player.onClickType, 0);
    EXPECT_GE(m_Player.onDblClickType, 0);
    EXPECT_NE(m_Player.onClickType, m_Player.onDblClickType);

    EXPECT_TRUE(interfaceManager->Rookie);
    EXPECT_TRUE(interfaceManager->TaskSwitchEnabled);
    EXPECT_EQ(interfaceManager->ScreenMode, m_Player.settings.ScreenMode);
    const CGameInfo* record = interfaceManager->GameInfo;
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->OlcFile, "scene.olc");
    EXPECT_STREQ(record->Folder, ".");
    EXPECT_STREQ(record->RegistryPath, "\"Software\\\\Tiltway\\\\Settings\"");
    // The value itself holds the quotes and doubled backslashes: 2 quotes, words of 8, 7 and 8
    // letters, and 2 separators of 2 characters make 29.
    EXPECT_EQ(std::strlen(record->RegistryPath), 29u);
    EXPECT_EQ(record->RootKey, OxPlatform::RegistryHiveId::CurrentUser);
    EXPECT_EQ(record->GameScore, 0);
    EXPECT_EQ(m_Player.loadedComposition, "scene.olc");

    // A second load must reuse the registered message types, so the number is kept for comparison.
    const int clickType = m_Player.onClickType;
    m_Settings.SetPath(PlayerPathComposition, "scene.olc");
    // m_Settings and the player's own settings now name the composition differently. The record
    // checked below holds the full path, so Load reads the player's copy.
    m_Player.settings.SetPath(PlayerPathComposition, (m_Folder / "scene.olc").c_str());
    ASSERT_TRUE(m_Player.Load(""));
    EXPECT_EQ(m_Player.onClickType, clickType);
    ASSERT_NE(interfaceManager->GameInfo, nullptr);
    EXPECT_EQ(interfaceManager->GameInfo->OlcFile, m_Folder / "scene.olc");
}

TEST_F(GamePlayerTest, CurveMeshesAreHiddenWhenTheLevelStarts)
{
    ASSERT_TRUE(Init());
    OXContext* context = m_Player.context;
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Curve Level"));
    OX3dEntity* curve = OX3dEntity::Cast(context->CreateObject(OXCID_CURVE, "Path Curve"));
    OX3dEntity* entity = OX3dEntity::Cast(context->CreateObject(OXCID_3DENTITY, "Plain Entity"));
    OXMesh* curveMesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Curve Mesh"));
    OXMesh* entityMesh = OXMesh::Cast(context->CreateObject(OXCID_MESH, "Entity Mesh"));
    ASSERT_TRUE(level && curve && entity && curveMesh && entityMesh);
    // A curve without a mesh: the pass that hides curve meshes has to step over it.
    OX3dEntity* bare = OX3dEntity::Cast(context->CreateObject(OXCID_CURVE, "Bare Curve"));
    curve->SetCurrentMesh(curveMesh);
    entity->SetCurrentMesh(entityMesh);
    // Both meshes are shown first, so a hidden one can only be the work of StartLevel.
    curveMesh->Show(OX_SHOW);
    entityMesh->Show(OX_SHOW);
    level->AddObject(curve);
    level->AddObject(entity);
    level->AddObject(bare);
    // The level is made current by hand, which lets StartLevel run without a file of the name it
    // is given.
    context->SetCurrentLevel(level);
    ASSERT_TRUE(m_Player.StartLevel("curves.olc", "curves.olc"));
    EXPECT_EQ(curveMesh->IsVisible(), 0);
    EXPECT_EQ(entityMesh->IsVisible(), 1);
    EXPECT_EQ(m_Player.renderContext->GetAttachedCamera(), nullptr); // no camera: its own viewpoint
}

// The hotfix line names edits that ran: none when they are switched off,
// and a failure alone when the level holds no script to edit.
TEST_F(GamePlayerTest, HotfixesAreLoggedAsAppliedOnlyWhenTheyRan)
{
    ASSERT_TRUE(Init());
    OXContext* context = m_Player.context;
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Bare Level"));
    ASSERT_NE(level, nullptr);
    context->SetCurrentLevel(level);
    ASSERT_NE(context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID), nullptr);

    // This half must come first: the log is not emptied in between, and the failure logged by the
    // second half would break the checks for absence.
    m_Player.settings.ApplyHotfix = false;
    ASSERT_TRUE(m_Player.StartLevel("bare.olc", "bare.olc"));
    EXPECT_FALSE(Logged("Hotfixes applied on script."));
    EXPECT_FALSE(Logged("Failed to apply hotfixes on script!"));

    m_Player.settings.ApplyHotfix = true;
    // A failed hotfix is only logged; the level starts all the same.
    ASSERT_TRUE(m_Player.StartLevel("bare.olc", "bare.olc"));
    EXPECT_TRUE(Logged("Failed to apply hotfixes on script!"));
    EXPECT_FALSE(Logged("Hotfixes applied on script."));
}

TEST_F(GamePlayerTest, CompositionFoldersAreAddedOnceInOrder)
{
    ASSERT_TRUE(Init());
    WriteScene("scene.olc");
    // The path manager already holds the folders from the settings, so the new ones are counted
    // from here.
    const int soundsBefore = PathCount("Sound Paths");
    ASSERT_TRUE(m_Player.Load("scene.olc"));
    // Loaded twice on purpose: the count must rise by 3, not by 6.
    ASSERT_TRUE(m_Player.Load("scene.olc"));
    const std::string folder = m_Folder.Path() + "/";
    ASSERT_EQ(PathCount("Sound Paths"), soundsBefore + 3);
    EXPECT_EQ(PathName("Sound Paths", soundsBefore), folder);
    // The comparison is literal: subfolders are entered with backslashes around their name, while
    // the folder itself ends in a forward slash.
    EXPECT_EQ(PathName("Sound Paths", soundsBefore + 1), m_Folder.Path() + "\\Sounds\\");
    EXPECT_EQ(PathName("Sound Paths", soundsBefore + 2), m_Folder.Path() + "\\Sounds_low\\");
    EXPECT_EQ(PathName("Bitmap Paths", PathCount("Bitmap Paths") - 1), m_Folder.Path() + "\\Textures\\");
    EXPECT_EQ(PathName("Data Paths", PathCount("Data Paths") - 1), folder); // no "3D Entities" folder
    // The load also leaves the folder, with its trailing slash, in an environment variable.
    const char* gravity = std::getenv("Gravity");
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(std::string(gravity), folder);
}

TEST_F(GamePlayerTest, ANameThatCannotBeFoundFailsBeforeAnythingIsCleared)
{
    ASSERT_TRUE(Init());
    WriteScene("scene.olc");
    EXPECT_FALSE(m_Player.Load("missing.olc"));
    EXPECT_TRUE(Logged("[ERROR]: Failed to resolve filename missing.olc"));
    // WriteScene left its cameras in the context, and they serve as the mark of whether a load has
    // cleared it.
    EXPECT_NE(m_Player.context->GetObjectByName("First Camera"), nullptr);

    // This name does resolve, so the context is cleared before the engine finds that it cannot
    // read the file, and the old scene is gone.
    WriteText(m_Folder / "broken.olc", "not a composition");
    EXPECT_FALSE(m_Player.Load("broken.olc"));
    EXPECT_TRUE(Logged("[ERROR]: Failed to open file: "));
    EXPECT_EQ(m_Player.context->GetObjectByName("First Camera"), nullptr);

    // A player without Init has no context to load into; it must refuse and say so in the same
    // log.
    GamePlayer notStarted;
    EXPECT_FALSE(notStarted.Load("scene.olc"));
    EXPECT_TRUE(Logged("[ERROR]: Player is not initialized!"));
}

TEST_F(GamePlayerTest, MissingPluginsAreReportedByGuid)
{
    ASSERT_TRUE(Init());
    OXFile* file = m_Player.context->CreateOXFile();
    ASSERT_NE(file, nullptr);
    OXFilePluginDependencies dependencies;
    dependencies.m_PluginCategory = 4;
    dependencies.m_Guids.PushBack(OXGUID(0x1B5171D8, 0x41B60E5F));
    dependencies.m_Guids.PushBack(OXGUID(0xABCDEF01, 0x2));
    dependencies.m_Guids.PushBack(OXGUID(0x3, 0x4));
    // Bit 1 marks the second GUID as present, so of the three only the first and the third may be
    // reported.
    dependencies.ValidityMask.Set(1);
    file->GetMissingPlugins()->PushBack(dependencies);
    m_Player.ReportMissingPlugins(file, "game.olc");
    // Without a file name the report is still written, header included, which is why two headers
    // are counted below.
    m_Player.ReportMissingPlugins(file, nullptr);
    m_Player.context->DeleteOXFile(file);
    const std::string console = Console();
    EXPECT_NE(console.find("[ERROR]: File Name : game.olc\nMissing GUIDS:\n\n"), std::string::npos);
    EXPECT_NE(console.find("[ERROR]: 1b5171d8,41b60e5f\n\n"), std::string::npos);
    EXPECT_EQ(console.find("abcdef01"), std::string::npos);
    size_t headers = 0;
    for (size_t at = console.find("File Name :"); at != std::string::npos; at = console.find("File Name :", at + 1))
        ++headers;
    EXPECT_EQ(headers, 2u);
    size_t thirdGuid = 0;
    for (size_t at = console.find("3,4\n"); at != std::string::npos; at = console.find("3,4\n", at + 1))
        ++thirdGuid;
    // The third GUID prints as plain hexadecimal without leading zeros, once for each of the two
    // reports.
    EXPECT_EQ(thirdGuid, 2u);
}

TEST_F(GamePlayerTest, EngineTextsAreLoggedOnceUntilAnotherComesBetween)
{
    // The text travels as an integer in Param2 and must outlive the call, which string literals
    // do. The callback is static, so no started player is needed.
    auto say = [](int reason, const char* text) {
        OXUICallbackStruct parameters;
        parameters.Reason = reason;
        parameters.Param2 = reinterpret_cast<int64_t>(text);
        EXPECT_EQ(GamePlayer::OnInterfaceMessage(parameters, nullptr), 0);
    };
    // Six messages make three lines: repeated, between, repeated. The repeat is dropped even when
    // it arrives for the info bar instead of the console.
    say(OXUIM_OUTTOCONSOLE, "repeated");
    say(OXUIM_OUTTOCONSOLE, "repeated");
    say(OXUIM_OUTTOINFOBAR, "repeated");
    say(OXUIM_LOADSAVEPROGRESS, "progress is not logged");
    say(OXUIM_OUTTOINFOBAR, "between");
    say(OXUIM_OUTTOCONSOLE, "repeated");
    const std::string console = Console();
    const size_t first = console.find("[INFO]: repeated\n");
    const size_t between = console.find("[INFO]: between\n", first);
    const size_t again = console.find("[INFO]: repeated\n", between);
    ASSERT_NE(again, std::string::npos) << console;
    // The next match after the first must be the one behind "between", which rules out a duplicate
    // before it.
    EXPECT_EQ(console.find("[INFO]: repeated\n", first + 1), again);
    EXPECT_EQ(console.find("progress"), std::string::npos);
}
