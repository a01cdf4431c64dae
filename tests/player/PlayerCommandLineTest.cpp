// The command line checked before anything runs: help, the faults it names
// with what the option accepts, and the main job's own options; then the
// program's answers to them.
#include "CommandLineArgs.h"
#include "PlayerCommandLine.h"
#include "PlayerProgramSupport.h"
#include "PlayerSettings.h"

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Parses and checks the tokens without starting the program. The start folder is what relative
// screenshot names are resolved against.
PlayerCommandLine Checked(const Tokens& tokens, const std::string& startFolder = "/")
{
    return PlayerCommandLine(CommandLineArgs(tokens), startFolder);
}

} // namespace

TEST(PlayerCommandLineTest, FaultsNameTheOptionAndWhatItAccepts)
{
    // A fresh folder, so that "missing" surely does not exist in it and the message can be
    // compared with its full path.
    TemporaryFolder start;
    // Errors give an option's long name even when the short one was typed: -w 800x is reported as
    // --width 800x. The accepted command line must stay the last entry, because it is taken from
    // there again after the loop.
    const struct {
        Tokens Given;
        std::string Error; // empty: accepted
    } cases[] = {
        {{"--frames", "0"}, "--frames 0: the number of frames must be a whole number, 1 or more"},
        {{"--frames", "-1"}, "--frames -1: the number of frames must be a whole number, 1 or more"},
        {{"--frames", "abc"}, "--frames abc: the number of frames must be a whole number, 1 or more"},
        {{"--frames"}, "--frames: needs a number of frames, 1 or more"},
        {{"--width", "10"}, "--width 10: out of range; the accepted values are 320 to 16384"},
        {{"-w", "800x"}, "--width 800x: not a whole number; the accepted values are 320 to 16384"},
        {{"--bpp", "8"}, "--bpp 8: out of range; the accepted values are 16, 24 or 32"},
        {{"--lang=7"}, "--lang 7: out of range; the accepted values are 0 to 4"},
        {{"--bogus"}, "--bogus: unknown option; see --help"},
        {{"-w1024"}, "-w1024: unknown option; see --help"},
        {{"stray.olc"}, "stray.olc: unexpected argument; see --help"},
        {{"--fullscreen", "1"}, "1: unexpected argument; see --help"},
        {{"--fullscreen=0"}, "--fullscreen=0: takes no value"},
        {{"--olc"}, "--olc: needs a file name"},
        {{"--texture-video-format", "nope"}, "--texture-video-format nope: the pixel format must be one of _32_ARGB8888"},
        {{"--screenshot", "shot.png"},
         "--screenshot shot.png: the picture's format follows its extension, which must be .bmp or .tga"},
        {{"--screenshot", "missing/shot.bmp"}, "--screenshot missing/shot.bmp: the folder " + start.Path() +
                                                   "/missing/ does not exist"},
        // What the Player accepts: negative positions are values, -h with a
        // value is the height, options repeat.
        {{"--position-x", "-200", "-h", "600", "--width=1024", "--width", "800", "-f", "--olc", "a b.olc",
          "--texture-video-format", "565", "--frames", "3", "--screenshot", "shot.TGA", "--disable-hotfix"},
         ""},
    };
    for (const auto& test : cases) {
        const PlayerCommandLine checked = Checked(test.Given, start.Path());
        // Only the beginning of the message is compared, so an expected text may stop early, as
        // the one for the pixel format does after its first name.
        EXPECT_EQ(checked.GetError().substr(0, test.Error.size()), test.Error) << testing::PrintToString(test.Given);
        // An empty expected text matches the start of any message, so the comparison above proves
        // nothing for the accepted case; this one does.
        EXPECT_EQ(checked.GetError().empty(), test.Error.empty()) << testing::PrintToString(test.Given);
        EXPECT_FALSE(checked.WantsHelp());
    }
    // The accepted command line once more, now for the values taken from it. Its screenshot name
    // shot.TGA also shows that the extension is matched without regard to case.
    const PlayerCommandLine job = Checked(cases[std::size(cases) - 1].Given, start.Path());
    EXPECT_TRUE(job.FramesGiven());
    EXPECT_EQ(job.GetFrames(), 3);
    EXPECT_EQ(job.GetScreenshot(), start.Path() + "/shot.TGA") << "named from the start folder";
    // Without the option, GetFrames gives the default count, so FramesGiven is the way to tell a
    // default from a number the user asked for.
    EXPECT_FALSE(Checked({}).FramesGiven());
    EXPECT_EQ(Checked({}).GetFrames(), PlayerCommandLine::DefaultFrames);
}

TEST(PlayerCommandLineTest, HelpListsEveryOptionAndIniKey)
{
    // -h asks for help when no value follows it, also behind other options; with a value it is the
    // height, as the check after this loop shows.
    for (const Tokens& asked : {Tokens{"--help"}, Tokens{"-h"}, Tokens{"--width", "800", "-h"}})
        EXPECT_TRUE(Checked(asked).WantsHelp()) << testing::PrintToString(asked);
    EXPECT_FALSE(Checked({"-h", "600"}).WantsHelp());
    const std::string help = PlayerCommandLine::HelpText();
    // Walks the program's own table of keys, so a key added there without a line in the help text
    // fails here with no change to this test.
    for (int key = 0; key < PlayerSettings::KeyCount; ++key) {
        const PlayerSettings::Key& entry = PlayerSettings::GetKey(key);
        EXPECT_NE(help.find(std::string("[") + entry.Section + "] " + entry.Name), std::string::npos) << entry.Name;
    }
    for (const PlayerOptionDescription& option : PlayerSettings::DescribeOptions())
        EXPECT_NE(help.find(option.Name), std::string::npos) << option.Name;
    // These entries are listed by hand because they are looked for in addition to the described
    // options.
    for (const char* option : {"--frames N", "--screenshot FILE", "--config-tool", "-h, --help", "Exit codes:"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(PlayerCommandLineTest, TheProgramAnswersHelpWithZeroAndAFaultWithTwoBeforeAnythingRuns)
{
    Installation installation;
    TemporaryFolder output;
    ProgramRun help(Command(installation, {"--help"}), output / "help.txt");
    EXPECT_EQ(help.Wait(), 0);
    // rfind with position 0 matches at the very start only, so nothing may be printed ahead of the
    // usage line.
    EXPECT_EQ(help.Output().rfind("Usage: Player", 0), 0u) << help.Output();

    // Written after the help run and before the faulty ones, so that its text can be compared at
    // the end to show that a refused command line leaves the settings alone.
    const std::string ini = installation.File("Player.ini");
    WriteText(ini, "[Startup]\r\nVerbose=1\r\n");
    for (const Tokens& faulty : {Tokens{"--frames", "0"}, Tokens{"--width", "10"}, Tokens{"--unknown"}}) {
        // Each run truncates fault.txt when it starts, so the checks below see the output of this
        // run only. Standard error goes to the same file.
        ProgramRun run(Command(installation, faulty), output / "fault.txt");
        EXPECT_EQ(run.Wait(), 2) << run.Output();
        // The fault must be the last line that is not empty, and it names the option that was
        // typed, such as "Player: --frames".
        EXPECT_EQ(run.LastLine().rfind("Player: " + faulty[0], 0), 0u) << run.Output();
        EXPECT_EQ(run.Output().find("frame 1: "), std::string::npos);
    }
    EXPECT_EQ(ReadText(ini), "[Startup]\r\nVerbose=1\r\n");
    // The absent log shows that the program gave its answer before it opened one.
    EXPECT_FALSE(std::filesystem::exists(installation.File("Player.log")));
}
