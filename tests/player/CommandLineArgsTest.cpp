/*
 * Checks how a command line becomes player options, from splitting raw text into tokens, through
 * matching option names and collecting their values, to the settings record and its folder paths.
 * Most tests feed a token list to a CommandLineArgs and apply it to a fresh PlayerSettings, so a
 * field that still holds its default shows that an option was not taken. The parser carries a
 * cursor that Match moves past what it consumed, while the Apply calls and Find are expected to
 * leave it at the start.
 */
#include "CommandLineArgs.h"
#include "PlayerPaths.h"
#include "PlayerSettings.h"
#include "PlayerTestSupport.h"

#include <filesystem>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

// Applies the tokens to a fresh record, so that values do not leak from one case into the next.
// The cursor must be back at 0 afterwards, or a second pass over the same arguments would miss the
// first ones.
PlayerSettings Applied(const Tokens& tokens)
{
    PlayerSettings settings;
    CommandLineArgs args(tokens);
    settings.ApplyOptions(args);
    EXPECT_EQ(args.GetCursor(), 0u);
    return settings;
}

} // namespace

TEST(CommandLineArgsTest, TokensSplitAtWhiteSpaceAndQuotesJoinThem)
{
    // Quotes group characters without ending a token: "a b"c gives the one token a bc. An empty
    // pair still yields an empty token, and an unclosed quote runs to the end of the text.
    const struct {
        const char* Text;
        Tokens Expected;
    } cases[] = {
        {"  --width 1024\t-f ", {"--width", "1024", "-f"}},
        {"\"a b\"c", {"a bc"}},
        {"--olc \"My Game\\base.olc\"", {"--olc", "My Game\\base.olc"}},
        {"\"\" x", {"", "x"}},
        {"--log=\"C:\\Logs Dir\\p.log\"", {"--log=C:\\Logs Dir\\p.log"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"", {}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(CommandLineArgs::Tokenize(entry.Text), entry.Expected) << entry.Text;
}

TEST(CommandLineArgsTest, OptionsMatchTheirLongAndShortForms)
{
    // A width of 640 is the default and means that the option was not taken: -w1024 lacks a
    // separator, -W has the wrong case and x800 does not begin with a digit. 800x reads as 800,
    // and of two widths the later one wins.
    const struct {
        Tokens Given;
        int Width;
    } cases[] = {
        {{"--width=1024"}, 1024}, {{"--width", "1024"}, 1024},  {{"-w", "1024"}, 1024},
        {{"-w=1024"}, 1024},      {{"-w1024"}, 640},             {{"--widthx", "5"}, 640},
        {{"--width", "800x"}, 800}, {{"--width", "x800"}, 640},  {{"--width"}, 640},
        {{"--width", "1", "--width=2"}, 2}, {{"-W", "1024"}, 640}, {{"--width="}, 640},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(Applied(entry.Given).Width, entry.Width) << ::testing::PrintToString(entry.Given);
}

TEST(CommandLineArgsTest, ValuesStopAtTheNextOptionButNotAtNegativeNumbers)
{
    PlayerSettings negative = Applied({"--position-x", "-200", "-y", "-5"});
    EXPECT_EQ(negative.X, -200);
    EXPECT_EQ(negative.Y, -5);

    // The token -f is an option of its own, so the position keeps its default and full screen is
    // still switched on.
    PlayerSettings flagged = Applied({"--position-x", "-f"});
    EXPECT_EQ(flagged.X, 2147483647);
    EXPECT_TRUE(flagged.FullScreen);

    // The stray 1 after --fullscreen must not stop the options behind it from being read.
    PlayerSettings skipped = Applied({"--fullscreen", "1", "--borderless=0", "-C", "-o", "-s", "--disable-hotfix"});
    EXPECT_TRUE(skipped.FullScreen);
    EXPECT_TRUE(skipped.Borderless); // a flag written with "=0" still sets it
    EXPECT_TRUE(skipped.ChildWindowRendering);
    EXPECT_FALSE(skipped.SortTransparentObjects);
    EXPECT_FALSE(skipped.TextureCacheManagement);
    EXPECT_FALSE(skipped.ApplyHotfix);

    // A format can be given by a short or a full name, and the record keeps its number: 565
    // becomes 4 and _32_ABGR8888 becomes 10. The doubled hyphens within the third option are its
    // real spelling.
    PlayerSettings formats = Applied({"--texture-video-format", "565", "--sprite-video-format=_32_ABGR8888",
                                      "--disable--perspective-correction", "-v", "2", "-l", "3"});
    EXPECT_EQ(formats.TextureVideoFormat, 4);
    EXPECT_EQ(formats.SpriteVideoFormat, 10);
    EXPECT_TRUE(formats.DisablePerspectiveCorrection);
    EXPECT_EQ(formats.Driver, 2);
    EXPECT_EQ(formats.Language, 3);
}

TEST(CommandLineArgsTest, SplitValuesKeepASemicolonThatBeginsAPiece)
{
    // The list splits into a, ;b and c. The second of two adjacent semicolons opens the next piece
    // instead of making an empty one, and the last semicolon adds no piece, so index 3 is out of
    // range.
    CommandLineArgs args(Tokens{"--list=a;;b;c;"});
    CommandLineArgs::MatchResult result;
    ASSERT_TRUE(args.Match("--list", 0, -1, result));
    ASSERT_EQ(result.GetCount(), 3);
    std::string value;
    ASSERT_TRUE(result.GetValue(1, value));
    EXPECT_EQ(value, ";b");
    EXPECT_FALSE(result.GetValue(3, value));
    EXPECT_TRUE(args.AtEnd());

    // With a count of -1 the values run up to the next option: x, -3 and q, which loses its
    // quotes. The cursor then stands on token 4, --next.
    CommandLineArgs following(Tokens{"--all", "x", "-3", "\"q\"", "--next"});
    ASSERT_TRUE(following.Match("--all", 0, -1, result));
    EXPECT_EQ(result.GetCount(), 3);
    ASSERT_TRUE(result.GetValue(2, value));
    EXPECT_EQ(value, "q");
    EXPECT_EQ(following.GetCursor(), 4u);
    EXPECT_FALSE(following.Match("--bad name", 0, 0));
}

TEST(CommandLineArgsTest, TextAndArgvGiveTheSameOptions)
{
    const char* text = "--olc \"My Game.olc\" -w=1024 --rookie --verbose";
    CommandLineArgs fromText(text);
    CommandLineArgs fromArgv(Tokens{"--olc", "My Game.olc", "-w=1024", "--rookie", "--verbose"});
    PlayerSettings first;
    PlayerSettings second;
    first.ApplyCommandLine(fromText);
    second.ApplyCommandLine(fromArgv);
    EXPECT_STREQ(first.GetPath(PlayerPathComposition), "My Game.olc");
    EXPECT_STREQ(second.GetPath(PlayerPathComposition), "My Game.olc");
    EXPECT_EQ(first.Width, 1024);
    EXPECT_EQ(second.Width, 1024);
    EXPECT_TRUE(first.Rookie && second.Rookie && first.Verbose && second.Verbose);
    // Find looks through the whole line and leaves the cursor where it was.
    EXPECT_TRUE(fromText.Find("--rookie", 'r', 0));
    EXPECT_FALSE(fromText.Find("--config-tool", 0, 0));
    EXPECT_EQ(fromText.GetCursor(), 0u);
}

TEST(CommandLineArgsTest, ARootPathMovesTheFoldersThatWereNotGiven)
{
    TemporaryFolder folder;
    const std::string root = folder.Path();
    // Sounds is left out on purpose, so that its default below the root does not exist either.
    for (const char* leaf : {"Plugins", "RenderEngines", "Managers", "BuildingBlocks", "Textures", "own"})
        std::filesystem::create_directory(folder / leaf);
    PlayerSettings settings;
    CommandLineArgs args(Tokens{"--root-path", root, "--manager-path", folder / "own", "--sound-path",
                                folder / "missing", "--log"});
    settings.ApplyPathOptions(args);
    EXPECT_EQ(settings.GetPath(PlayerPathRoot), root);
    EXPECT_EQ(settings.GetPath(PlayerPathPlugins), root + "\\Plugins\\");
    EXPECT_EQ(settings.GetPath(PlayerPathRenderEngines), root + "\\RenderEngines\\");
    // A folder that was given and exists is kept as written, with no backslash added, unlike the
    // defaults built from the root.
    EXPECT_EQ(settings.GetPath(PlayerPathManagers), folder / "own");
    // A folder that does not exist falls back to its default below the root,
    // even when that does not exist either.
    EXPECT_EQ(settings.GetPath(PlayerPathSounds), root + "\\Sounds\\");
    EXPECT_EQ(settings.GetPath(PlayerPathData), root + "\\");
    EXPECT_STREQ(settings.GetPath(PlayerPathLog), "Player.log");
    EXPECT_EQ(args.GetCursor(), 0u);

    PlayerSettings badRoot;
    CommandLineArgs missing(Tokens{"--root-path", folder / "nowhere"});
    badRoot.ApplyPathOptions(missing);
    // A root that does not exist is dropped, and the fallback depends on whether base.olc lies in
    // the working directory.
    EXPECT_STREQ(badRoot.GetPath(PlayerPathRoot), PlayerPaths::Exists("base.olc") ? ".\\" : "..\\");
}
