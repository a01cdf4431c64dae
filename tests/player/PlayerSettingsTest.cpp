/*
 * Checks how PlayerSettings reads, merges and writes its INI file and how it derives its default
 * paths. Each fixture test runs with a fresh temporary folder as the current directory, because
 * relative names such as Player.ini and the search for base.olc depend on it. Saved files are
 * mostly read back through a separate INI parser, so a mistake shared by Load and Save cannot hide
 * itself. The merge tests rest on an order: Load records the file's texts and time, then memory
 * and file change apart, then Save reconciles them.
 */
#include "PlayerPaths.h"
#include "PlayerSettings.h"
#include "PlayerTestSupport.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace {

// Compares the name alone, without its section, and the first match wins. An unknown name gives
// -1, which callers pass on unchecked as an index, so a name used here must exist in the key
// table.
int KeyIndex(const char* name)
{
    for (int key = 0; key < PlayerSettings::KeyCount; ++key)
        if (std::string(PlayerSettings::GetKey(key).Name) == name)
            return key;
    return -1;
}

// Moves the file's last-write time, as another program's edit would.
void TouchLater(const std::string& file)
{
    // Two seconds ahead of the file's own time, so the change shows even where the file system's
    // clock is too coarse to tell two quick writes apart.
    const auto time = std::filesystem::last_write_time(file);
    std::filesystem::last_write_time(file, time + std::chrono::seconds(2));
}

class PlayerSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Kept before the change of folder, so that TearDown can leave the temporary folder before
        // the member that owns it is destroyed.
        m_Previous = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder.Path());
        m_File = m_Folder / "Player.ini";
    }
    void TearDown() override { std::filesystem::current_path(m_Previous); }

    TemporaryFolder m_Folder;
    std::filesystem::path m_Previous;
    std::string m_File;
};

} // namespace

TEST_F(PlayerSettingsTest, KeysReadByTheirTypeAndAreWrittenBackNormalised)
{
    // Preset is the value held before loading and tells two kinds of failure apart. A malformed,
    // empty or overflowing number keeps it: 800abc leaves 640. A bad flag or pixel format replaces
    // it: yes turns 1 into 0, and an unknown format turns 7 into 0. Format names match by case, so
    // _32_argb8888 is unknown. A section already in the file keeps its spelling, while the key's
    // is normalised.
    const struct {
        const char* Line;
        const char* Key;
        int Preset;
        int Expected;
        const char* WrittenBack;
    } cases[] = {
        {"[Graphics]\nWidth=800abc", "Width", 640, 640, "Graphics.Width=640"},
        {"[Graphics]\nWidth= 800 ", "Width", 640, 800, "Graphics.Width=800"},
        {"[Graphics]\nWidth=99999999999", "Width", 640, 640, "Graphics.Width=640"},
        {"[Graphics]\nWidth=", "Width", 640, 640, "Graphics.Width=640"},
        {"[Graphics]\nFullScreen=2", "FullScreen", 0, 1, "Graphics.FullScreen=1"},
        {"[Graphics]\nFullScreen=-1", "FullScreen", 1, 1, "Graphics.FullScreen=1"},
        {"[Graphics]\nFullScreen=0", "FullScreen", 1, 0, "Graphics.FullScreen=0"},
        {"[graphics]\nfullscreen=yes", "FullScreen", 1, 0, "graphics.FullScreen=0"},
        {"[Graphics]\nTextureVideoFormat=565", "TextureVideoFormat", 0, 4, "Graphics.TextureVideoFormat=_16_RGB565"},
        {"[Graphics]\nTextureVideoFormat=_32_BGRA8888", "TextureVideoFormat", 0, 12,
         "Graphics.TextureVideoFormat=_32_BGRA8888"},
        {"[Graphics]\nTextureVideoFormat=_32_argb8888", "TextureVideoFormat", 5, 0,
         "Graphics.TextureVideoFormat=UNKNOWN_PF"},
        {"[Graphics]\nSpriteVideoFormat=nonsense", "SpriteVideoFormat", 7, 0,
         "Graphics.SpriteVideoFormat=UNKNOWN_PF"},
        {"[Window]\nX=-200", "X", 0, -200, "Window.X=-200"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Line);
        WriteText(m_File, entry.Line);
        PlayerSettings settings;
        const int key = KeyIndex(entry.Key);
        // Must come before Load, or a line that is rejected could not be seen to leave the old
        // value in place.
        settings.SetValue(key, entry.Preset);
        settings.Load(m_File.c_str());
        EXPECT_EQ(settings.GetValue(key), entry.Expected);
        ASSERT_TRUE(settings.Save(m_File.c_str()));
        EXPECT_TRUE(HasLine(ReadByConfigParser(m_File), entry.WrittenBack)) << entry.WrittenBack;
    }
}

TEST_F(PlayerSettingsTest, AWrittenFileHoldsEveryKeyInOrderAsAnIniReaderSeesIt)
{
    PlayerSettings settings;
    settings.Rookie = true;
    ASSERT_TRUE(settings.Save(m_File.c_str()));
    const std::string parsed = ReadByConfigParser(m_File);
    for (int key = 0; key < PlayerSettings::KeyCount; ++key) {
        const PlayerSettings::Key& entry = PlayerSettings::GetKey(key);
        EXPECT_TRUE(HasLine(parsed, std::string(entry.Section) + "." + entry.Name + "=" + settings.ValueText(key)))
            << entry.Name << " in\n" << parsed;
    }
    // The largest int is what X and Y hold when nothing has set a window position.
    EXPECT_TRUE(HasLine(parsed, "Window.X=2147483647"));
    EXPECT_TRUE(HasLine(parsed, "Window.Y=2147483647"));
    EXPECT_TRUE(HasLine(parsed, "Game.Rookie=1"));
    const std::string text = ReadText(m_File);
    // The parsed form does not show line endings, so the raw text is checked too. Position 0 means
    // that the file starts with exactly these lines, each ended by CR LF.
    EXPECT_EQ(text.find("[Startup]\r\nLogMode=1\r\nVerbose=0\r\nManualSetup=0\r\n[Graphics]\r\nDriver=0\r\n"), 0u);
    EXPECT_LT(text.find("[Window]"), text.find("[Game]"));

    PlayerSettings loaded;
    loaded.Load(m_File.c_str());
    EXPECT_TRUE(loaded.Rookie);
    // The largest int must survive the round trip and not be rejected as an overflow.
    EXPECT_EQ(loaded.X, 2147483647);
    EXPECT_TRUE(loaded.HasFileTime);
    EXPECT_TRUE(PlayerPaths::SamePath(loaded.LoadedPath, m_File));
    EXPECT_TRUE(loaded.Records[KeyIndex("Rookie")].Recorded);
    EXPECT_EQ(loaded.Records[KeyIndex("Rookie")].Text, "1");
}

// Save weighs three states of each key: the text recorded at loading, the value in memory and the
// file as it is now. Rookie was 0 and is still 0 in memory, so the file's 1 is taken. Width went
// from 640 to 1024 in memory, so it beats the file's 800.
TEST_F(PlayerSettingsTest, SavingMergesWhatAnotherProgramChanged)
{
    WriteText(m_File, "[Graphics]\nFullScreen=1\nWidth=640\n[Game]\nRookie=0\n");
    PlayerSettings settings;
    settings.Load(m_File.c_str());
    settings.FullScreen = false; // toggled in the game
    settings.Width = 1024;

    // Another program edits Rookie, FullScreen and Width meanwhile.
    WriteText(m_File, "[Graphics]\nFullScreen=2\nWidth=800\nHeight=600\n[Game]\nRookie=1\n");
    // Without a different time Save would take the file as unchanged and skip the merge.
    TouchLater(m_File);
    ASSERT_TRUE(settings.Save(m_File.c_str()));
    const std::string parsed = ReadByConfigParser(m_File);
    EXPECT_TRUE(HasLine(parsed, "Game.Rookie=1")) << parsed;
    EXPECT_TRUE(HasLine(parsed, "Graphics.FullScreen=0")) << parsed;
    EXPECT_TRUE(HasLine(parsed, "Graphics.Width=1024")) << parsed;
    EXPECT_TRUE(HasLine(parsed, "Graphics.Height=600")) << parsed;
    // The merge also updates the object, not just the file: values taken from the other program
    // are in force after Save.
    EXPECT_TRUE(settings.Rookie);
    EXPECT_EQ(settings.Height, 600);
}

TEST_F(PlayerSettingsTest, AFileUnchangedSinceLoadingIsWrittenWithoutMerging)
{
    WriteText(m_File, "[Game]\nRookie=0\n");
    PlayerSettings settings;
    settings.Load(m_File.c_str());
    const auto loadedTime = std::filesystem::last_write_time(m_File);
    WriteText(m_File, "[Game]\nRookie=1\n");
    // With the loaded time put back, and the length equal as well, the edit goes unnoticed and the
    // 0 in memory overwrites the 1.
    std::filesystem::last_write_time(m_File, loadedTime);
    ASSERT_TRUE(settings.Save(m_File.c_str()));
    EXPECT_TRUE(HasLine(ReadByConfigParser(m_File), "Game.Rookie=0"));
}

TEST_F(PlayerSettingsTest, AFailedWriteLeavesTheRecordsAsTheyWere)
{
    WriteText(m_File, "[Game]\nRookie=1\n");
    PlayerSettings settings;
    settings.Load(m_File.c_str());
    const std::string blocked = m_Folder / "blocked.ini";
    // A folder in the file's place makes the write fail whatever the user's permissions are.
    std::filesystem::create_directory(blocked);
    settings.Rookie = false;
    EXPECT_FALSE(settings.Save(blocked.c_str()));
    // The record must stay at the last text really loaded, or a later Save would no longer see
    // Rookie as changed in memory.
    EXPECT_EQ(settings.Records[KeyIndex("Rookie")].Text, "1");
    EXPECT_TRUE(PlayerPaths::SamePath(settings.LoadedPath, m_File));
}

TEST_F(PlayerSettingsTest, AMissingFileLeavesEverything)
{
    PlayerSettings settings;
    settings.Width = 1024;
    settings.Load((m_Folder / "absent.ini").c_str());
    EXPECT_EQ(settings.Width, 1024);
    EXPECT_FALSE(settings.HasFileTime);
    EXPECT_TRUE(settings.LoadedPath.empty());
    EXPECT_FALSE(settings.Records[0].Recorded);
}

TEST_F(PlayerSettingsTest, DefaultFoldersFollowWhereTheGameLies)
{
    // No base.olc lies in the current folder yet, so the root defaults to the parent.
    const PlayerSettings below;
    EXPECT_STREQ(below.GetPath(PlayerPathRoot), "..\\");
    EXPECT_STREQ(below.GetPath(PlayerPathPlugins), "..\\Plugins\\");
    EXPECT_STREQ(below.GetPath(PlayerPathRenderEngines), "..\\RenderEngines\\");
    EXPECT_STREQ(below.GetPath(PlayerPathManagers), "..\\Managers\\");
    EXPECT_STREQ(below.GetPath(PlayerPathBuildingBlocks), "..\\BuildingBlocks\\");
    EXPECT_STREQ(below.GetPath(PlayerPathSounds), "..\\Sounds\\");
    EXPECT_STREQ(below.GetPath(PlayerPathBitmaps), "..\\Textures\\");
    EXPECT_STREQ(below.GetPath(PlayerPathData), "..\\");
    EXPECT_STREQ(below.GetPath(PlayerPathConfig), "Player.ini");
    EXPECT_STREQ(below.GetPath(PlayerPathLog), "Player.log");
    EXPECT_STREQ(below.GetPath(PlayerPathComposition), "base.olc");
    EXPECT_EQ(below.GetPath(PlayerPathCount), nullptr);

    // A folder of that name is enough, as only its existence counts. The defaults are chosen at
    // construction, hence the new object below.
    std::filesystem::create_directory(m_Folder / "base.olc");
    PlayerSettings beside;
    EXPECT_STREQ(beside.GetPath(PlayerPathRoot), ".\\");
    EXPECT_STREQ(beside.GetPath(PlayerPathSounds), ".\\Sounds\\");
    beside.SetPath(PlayerPathRoot, "/game/");
    // An index out of range and a null path are both ignored without touching any slot.
    beside.SetPath(PlayerPathCount, "ignored");
    beside.SetPath(PlayerPathLog, nullptr);
    EXPECT_STREQ(beside.GetPath(PlayerPathLog), "Player.log");
    // Resetting one slot rebuilds it from the present root, whose closing slash is dropped before
    // the join: /game/ gives /game\Textures\.
    ASSERT_TRUE(beside.ResetPath(PlayerPathBitmaps));
    EXPECT_STREQ(beside.GetPath(PlayerPathBitmaps), "/game\\Textures\\");
    // Longer than the 260 characters of the classic Windows path limit, so a fixed buffer of that
    // size would show.
    const std::string longRoot = "/" + std::string(300, 'r');
    beside.SetPath(PlayerPathRoot, longRoot.c_str());
    ASSERT_TRUE(beside.ResetPath(PlayerPathPlugins));
    EXPECT_EQ(beside.GetPath(PlayerPathPlugins), longRoot + "\\Plugins\\"); // never cut
    // The count itself stands for all slots, the root included, while one beyond it is refused.
    ASSERT_TRUE(beside.ResetPath(PlayerPathCount));
    EXPECT_STREQ(beside.GetPath(PlayerPathRoot), ".\\");
    EXPECT_STREQ(beside.GetPath(PlayerPathBitmaps), ".\\Textures\\");
    EXPECT_FALSE(beside.ResetPath(PlayerPathCount + 1));
}

TEST_F(PlayerSettingsTest, ConfigurationPathsBecomeAbsoluteWithoutBeingCut)
{
    const std::string current = std::filesystem::current_path().string();
    const std::string longLeaf = std::string(300, 'n') + ".ini";
    // Paths with a leading slash or a drive letter stay as they are. Others are joined to the
    // current folder with a backslash and lose a closing slash, so conf/ ends in \conf.
    const struct {
        const char* Given;
        std::string Expected;
    } cases[] = {
        {"/home/u/p.ini", "/home/u/p.ini"},
        {"C:\\Game\\Player.ini", "C:\\Game\\Player.ini"},
        {"conf\\p.ini", current + "\\conf\\p.ini"},
        {"conf/", current + "\\conf"},
        {longLeaf.c_str(), current + "\\" + longLeaf},
    };
    for (const auto& entry : cases) {
        PlayerSettings settings;
        settings.SetPath(PlayerPathConfig, entry.Given);
        ASSERT_TRUE(settings.ResolveConfigPath()) << entry.Given;
        EXPECT_EQ(settings.GetPath(PlayerPathConfig), entry.Expected);
    }

    PlayerSettings programFolder;
    programFolder.SetPath(PlayerPathConfig, "");
    ASSERT_TRUE(programFolder.ResolveConfigPath());
    // The expected folder is the program's own, not the current one that the fixture sets.
    EXPECT_EQ(programFolder.GetPath(PlayerPathConfig), PlayerPaths::Join(PlayerPaths::ProgramFolder(), "Player.ini"));
}

TEST_F(PlayerSettingsTest, AGivenFileTakesTheSlotOnlyWhenItIsTheSameFile)
{
    WriteText(m_File, "[Game]\nRookie=1\n");
    PlayerSettings same;
    // Differs from the real name only in case, which still counts as the same file. The slot then
    // takes the spelling given to Load.
    same.SetPath(PlayerPathConfig, "player.INI");
    const std::string spelled = std::filesystem::current_path().string() + "/Player.ini";
    same.Load(spelled.c_str());
    EXPECT_TRUE(same.Rookie);
    EXPECT_EQ(same.GetPath(PlayerPathConfig), spelled);

    PlayerSettings relative;
    relative.Load("Player.ini");
    EXPECT_EQ(relative.GetPath(PlayerPathConfig), std::filesystem::current_path().string() + "\\Player.ini");

    // The values are read from the given file all the same, but the slot keeps naming the other
    // one.
    PlayerSettings other;
    other.SetPath(PlayerPathConfig, "Other.ini");
    other.Load(m_File.c_str());
    EXPECT_TRUE(other.Rookie);
    EXPECT_STREQ(other.GetPath(PlayerPathConfig), "Other.ini");
}

TEST_F(PlayerSettingsTest, CopiesCarryPathsRecordsAndTheFileState)
{
    WriteText(m_File, "[Game]\nRookie=1\n");
    PlayerSettings loaded;
    loaded.SetPath(PlayerPathComposition, "game.olc");
    loaded.Load(m_File.c_str());
    PlayerSettings copy;
    // Kept apart from the declaration so that assignment is exercised and not copy construction.
    copy = loaded;
    EXPECT_TRUE(copy.Rookie);
    EXPECT_STREQ(copy.GetPath(PlayerPathComposition), "game.olc");
    EXPECT_EQ(copy.FileTime, loaded.FileTime);
    EXPECT_EQ(copy.LoadedPath, loaded.LoadedPath);
    EXPECT_EQ(copy.Records[KeyIndex("Rookie")].Text, "1");
}
