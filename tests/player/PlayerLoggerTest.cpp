/*
 * Checks the text, the level filter and the file handling of the one logger that PlayerLog() hands
 * out. As that object is shared by all tests, the fixture closes it and swaps in a fixed clock and
 * a temporary console stream before each test, then puts the defaults back. With the time frozen,
 * whole lines can be compared exactly.
 */
#include "PlayerLogger.h"
#include "PlayerTestSupport.h"

namespace {

// Most parts have fewer digits than their fields, so the expected 03/07/2026 09:05:03.007 also
// proves the padding with zeros, to three places for the milliseconds.
PlayerLogTime MarchSeventh()
{
    PlayerLogTime time;
    time.Year = 2026;
    time.Month = 3;
    time.Day = 7;
    time.Hour = 9;
    time.Minute = 5;
    time.Second = 3;
    time.Millisecond = 7;
    return time;
}

class PlayerLoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Console = std::tmpfile();
        // Opening a logger that is already open keeps its old file, so it has to be closed before
        // a test can choose its own.
        PlayerLog().Close();
        PlayerLog().SetClock(MarchSeventh);
        PlayerLog().SetConsole(m_Console);
    }
    void TearDown() override
    {
        PlayerLog().Close();
        PlayerLog().SetClock(nullptr);
        // The logger must let go of the temporary stream before that is closed below, or later
        // lines would go to a closed stream.
        PlayerLog().SetConsole(stdout);
        std::fclose(m_Console);
    }
    // Reads back all that was logged to the console so far. The flush brings buffered text into
    // the file before the rewind.
    std::string Console()
    {
        std::fflush(m_Console);
        std::rewind(m_Console);
        std::string text;
        // An int, since EOF must stay distinct from each possible byte value.
        int character = 0;
        while ((character = std::fgetc(m_Console)) != EOF)
            text += static_cast<char>(character);
        return text;
    }

    std::FILE* m_Console = nullptr;
    TemporaryFolder m_Folder;
};

} // namespace

TEST_F(PlayerLoggerTest, LinesCarryTheLocalTimeAndTheirLevelAndGoToBothStreams)
{
    PlayerLog().Info("before %s", "opening"); // dropped: the log is not open
    const std::string file = m_Folder / "Player.log";
    PlayerLog().Open(file.c_str(), true, PlayerLogger::Information);
    PlayerLog().Error("code %d", -55);
    PlayerLog().Warn("warned");
    PlayerLog().Info("informed");
    PlayerLog().Debug("Game is playing.");
    const std::string expected = "[03/07/2026 09:05:03.007] [ERROR]: code -55\n"
                                 "[03/07/2026 09:05:03.007] [WARN]: warned\n"
                                 "[03/07/2026 09:05:03.007] [INFO]: informed\n";
    // The log is still open here, so its lines must reach the file as they are logged and not only
    // on closing.
    EXPECT_EQ(ReadText(file), expected);
    EXPECT_EQ(Console(), expected);

    // A second opening changes the level and keeps the file.
    PlayerLog().Open((m_Folder / "Other.log").c_str(), true, PlayerLogger::Debugging);
    PlayerLog().Debug("Game is playing.");
    EXPECT_EQ(ReadText(file), expected + "[03/07/2026 09:05:03.007] [DEBUG]: Game is playing.\n");
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "Other.log"));
}

TEST_F(PlayerLoggerTest, LevelsDropWhatTheyDoNotAllow)
{
    PlayerLog().Open(nullptr, true, PlayerLogger::Errors);
    PlayerLog().Error("e");
    PlayerLog().Warn("w");
    // Without a file name only the console is written. This second opening raises the level in
    // place; the first "w" was dropped under Errors, so just one appears.
    PlayerLog().Open(nullptr, true, PlayerLogger::Warnings);
    PlayerLog().Warn("w");
    PlayerLog().Info("i");
    EXPECT_EQ(Console(), "[03/07/2026 09:05:03.007] [ERROR]: e\n[03/07/2026 09:05:03.007] [WARN]: w\n");
}

TEST_F(PlayerLoggerTest, AppendingKeepsTheLastRunAndTruncatingStartsAnew)
{
    const std::string file = m_Folder / "Player.log";
    WriteText(file, "last run\n");
    PlayerLog().Open(file.c_str(), false, PlayerLogger::Information);
    PlayerLog().Info("appended");
    // Needed before the next opening, which would otherwise keep the open file and not truncate
    // it.
    PlayerLog().Close();
    EXPECT_EQ(ReadText(file), "last run\n[03/07/2026 09:05:03.007] [INFO]: appended\n");

    PlayerLog().Open(file.c_str(), true, PlayerLogger::Information);
    PlayerLog().Info("new run");
    PlayerLog().Close();
    EXPECT_EQ(ReadText(file), "[03/07/2026 09:05:03.007] [INFO]: new run\n");
}

TEST_F(PlayerLoggerTest, AFileInAMissingFolderLeavesStandardOutput)
{
    PlayerLog().Open((m_Folder / "missing/Player.log").c_str(), true, PlayerLogger::Information);
    EXPECT_FALSE(PlayerLog().HasFile());
    PlayerLog().Info("still logged");
    EXPECT_EQ(Console(), "[03/07/2026 09:05:03.007] [INFO]: still logged\n");
}
