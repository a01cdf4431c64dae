/*
 * Checks a command line against the options of the player and of its main job, and builds the help
 * text. One walk over the tokens tries the main job's options first, then those PlayerSettings
 * describes, and stops at the first fault, whose message it keeps. The limits of a setting come
 * from one table that the check and the help both read, so the two state the same ranges. Nothing
 * is applied to the settings here; the getters only hand out what the walk found.
 */
#include "PlayerCommandLine.h"

#include "CommandLineArgs.h"
#include "PlayerEntry.h"
#include "PlayerPaths.h"
#include "PlayerSettings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>

namespace {

// What a setting accepts from the command line and what it does, by its
// key in Player.ini. The file itself keeps its own, lenient reading.
struct KeyHelp {
    // Has to equal the name PlayerSettings::GetKey returns, letter for letter. For a key without a
    // matching row Check takes any 32-bit number and the help prints no text.
    const char* Key;
    const char* Value; // the value's name in the help, null for a flag
    // Both ends are included. Check reads them for integer options only, so the 0, 0 of flags and
    // formats has no effect.
    int Minimum;
    int Maximum;
    const char* Text;
};

// Window sizes below these leave no room for the game's screens; above,
// no display or texture reaches.
constexpr int SmallestWidth = 320;
constexpr int SmallestHeight = 240;
constexpr int LargestSide = 16384;

// BitsPerPixel's 16 to 32 is only the outer range, which Check narrows with IsAcceptedDepth. Its
// text and Language's list the values themselves, so HelpText adds no range to these two.
const KeyHelp keyHelp[] = {
    {"LogMode", nullptr, 0, 0, "0 appends to the log, any other value starts it afresh"},
    {"Verbose", nullptr, 0, 0, "log debugging lines too"},
    {"ManualSetup", nullptr, 0, 0, "choose the render driver and screen mode in the \"FullScreen Setup\" dialog"},
    {"Driver", "N", 0, INT_MAX, "render driver index"},
    {"BitsPerPixel", "N", 16, 32, "colour depth of the screen mode: 16, 24 or 32"},
    {"Width", "N", SmallestWidth, LargestSide, "width of the window or screen mode"},
    {"Height", "N", SmallestHeight, LargestSide, "height of the window or screen mode"},
    {"Antialias", "N", 0, 16, "antialiasing level"},
    {"VertexCache", "N", 0, 65535, "vertex cache size"},
    {"X", "N", INT_MIN, INT_MAX, "left edge of the window; a position off the screen centres it"},
    {"Y", "N", INT_MIN, INT_MAX, "top edge of the window; a position off the screen centres it"},
    {"Language", "N", 0, 4, "game language: 0 German, 1 English, 2 Spanish, 3 Italian, 4 French"},
    {"FullScreen", nullptr, 0, 0, "start full screen"},
    {"DisablePerspectiveCorrection", nullptr, 0, 0, "render without perspective correction"},
    {"ForceLinearFog", nullptr, 0, 0, "render fog linearly"},
    {"ForceSoftware", nullptr, 0, 0, "render with the software driver"},
    {"DisableFilter", nullptr, 0, 0, "render textures without filtering"},
    {"EnsureVertexShader", nullptr, 0, 0, "require vertex shaders"},
    {"UseIndexBuffers", nullptr, 0, 0, "draw with index buffers"},
    {"DisableDithering", nullptr, 0, 0, "render without dithering"},
    {"DisableMipmap", nullptr, 0, 0, "render without mipmaps"},
    {"DisableSpecular", nullptr, 0, 0, "render without specular highlights"},
    {"EnableScreenDump", nullptr, 0, 0, "allow the screen dump keys"},
    {"EnableDebugMode", nullptr, 0, 0, "allow the render debug mode"},
    {"TextureCacheManagement", nullptr, 0, 0, "manage the texture cache"},
    {"SortTransparentObjects", nullptr, 0, 0, "sort transparent objects"},
    {"ChildWindowRendering", nullptr, 0, 0, "render into a child window"},
    {"Borderless", nullptr, 0, 0, "a window without caption"},
    {"ClipCursor", nullptr, 0, 0, "keep the cursor inside the window"},
    {"AlwaysHandleInput", nullptr, 0, 0, "read input while another program has the focus"},
    {"SkipOpening", nullptr, 0, 0, "skip the opening animation"},
    {"ApplyHotfix", nullptr, 0, 0, "apply the script hotfixes"},
    {"UnlockFramerate", nullptr, 0, 0, "lift the game's frame-rate limit"},
    {"UnlockWidescreen", nullptr, 0, 0, "offer screen modes that are not 4:3"},
    {"UnlockHighResolution", nullptr, 0, 0, "offer screen modes wider than 1600"},
    {"Debug", nullptr, 0, 0, "the game's debug mode"},
    {"Rookie", nullptr, 0, 0, "the game's rookie mode"},
    {"TextureVideoFormat", "FORMAT", 0, 0, "pixel format of textures in video memory"},
    {"SpriteVideoFormat", "FORMAT", 0, 0, "pixel format of sprites in video memory"},
};

// Serves the help only and is searched by Slot, so the order of the rows does not matter: the help
// prints paths in the order of DescribeOptions. A path option whose slot has no row would be
// accepted by Check but missing from the help.
const struct {
    int Slot;
    const char* Value;
    const char* Text;
} pathHelp[] = {
    {PlayerPathConfig, "FILE", "the settings file (default Player.ini beside the program)"},
    {PlayerPathLog, "FILE", "the log file (default Player.log beside the program)"},
    {PlayerPathComposition, "FILE", "the composition to play (default base.olc); a relative name is looked for in "
                                    "the folder the player is started from, then in its own folders"},
    {PlayerPathRoot, "FOLDER", "the game's folder, which the folders below default to"},
    {PlayerPathPlugins, "FOLDER", "the reader plug-ins (default ROOT/Plugins)"},
    {PlayerPathRenderEngines, "FOLDER", "the render engines (default ROOT/RenderEngines)"},
    {PlayerPathManagers, "FOLDER", "the managers (default ROOT/Managers)"},
    {PlayerPathBuildingBlocks, "FOLDER", "the building blocks (default ROOT/BuildingBlocks)"},
    {PlayerPathSounds, "FOLDER", "the sounds (default ROOT/Sounds)"},
    {PlayerPathBitmaps, "FOLDER", "the textures (default ROOT/Textures)"},
    {PlayerPathData, "FOLDER", "the data (default ROOT)"},
};

constexpr const char* FramesOption = "--frames";
constexpr const char* ScreenshotOption = "--screenshot";
constexpr const char* HelpOption = "--help";
// Matched in Check so that it does not end as an unknown option; nothing is stored for it.
constexpr const char* ToolOption = "--config-tool";
constexpr char HelpShort = 'h'; // also --height's, which takes a value

// Null for a key outside 0 to KeyCount - 1, so an option that carries no valid key can be passed
// in as it is.
const KeyHelp* HelpOfKey(int key)
{
    if (key < 0 || key >= PlayerSettings::KeyCount)
        return nullptr;
    const char* name = PlayerSettings::GetKey(key).Name;
    for (const KeyHelp& help : keyHelp)
        if (std::strcmp(help.Key, name) == 0)
            return &help;
    return nullptr;
}

// A whole base-10 number of 32 bits, nothing before or after it.
bool ParseWholeNumber(const std::string& text, int& value)
{
    // strtoll would skip leading blanks, so " 5" is refused before the call. A sign is allowed:
    // "-5" and "+5" both pass.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    // Refuses text without digits ("abc"), anything after the digits ("12x"), a number too large
    // for long long, and one outside int such as 2147483648. In each case value keeps what it
    // held.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

// Words the limits for messages and help: 0 and INT_MAX give "0 or more", 320 and 16384 give "320
// to 16384".
std::string RangeText(int minimum, int maximum)
{
    if (minimum == INT_MIN && maximum == INT_MAX)
        return "any whole number";
    if (maximum == INT_MAX)
        return std::to_string(minimum) + " or more";
    return std::to_string(minimum) + " to " + std::to_string(maximum);
}

bool IsAcceptedDepth(int value)
{
    return value == 16 || value == 24 || value == 32;
}

std::string PixelFormatNames()
{
    std::string names;
    // Format numbers are taken to run from 1 without a gap, and the first one named "UNKNOWN_PF"
    // ends the list. The loop has no other end, so that spelling must stay in step with
    // PlayerPixelFormatName.
    for (int format = 1; std::strcmp(PlayerPixelFormatName(format), "UNKNOWN_PF") != 0; ++format)
        names += std::string(names.empty() ? "" : ", ") + PlayerPixelFormatName(format);
    return names + ", or the short forms 565, 555, 1555 and 4444";
}

// Two or more characters, '-' and no digit: where a value list stops.
bool LooksLikeOption(const std::string& token)
{
    // "-5" counts as a value, so a negative window position can follow its option.
    return token.size() >= 2 && token[0] == '-' && !std::isdigit(static_cast<unsigned char>(token[1]));
}

bool HasExtension(const std::string& path, const char* extension)
{
    const size_t length = std::strlen(extension);
    // The length must be greater, not equal, so a name that is nothing but ".bmp" fails. Letter
    // case is ignored: "shot.BMP" passes.
    return path.size() > length && strcasecmp(path.c_str() + path.size() - length, extension) == 0;
}

} // namespace

PlayerCommandLine::PlayerCommandLine(const CommandLineArgs& args, const std::string& startFolder)
{
    Check(args, startFolder);
}

// Each pass either moves the cursor past an option or sets m_Error, which is what ends the loop.
// Help has to be tried before the settings, where the letter of "-h" stands for --height.
void PlayerCommandLine::Check(const CommandLineArgs& args, const std::string& startFolder)
{
    const std::vector<PlayerOptionDescription> options = PlayerSettings::DescribeOptions();
    // Matching moves a cursor and args is const, so the walk runs on an instance of its own.
    CommandLineArgs walk(args.GetTokens());
    const std::vector<std::string>& tokens = walk.GetTokens();
    while (!walk.AtEnd() && m_Error.empty()) {
        const size_t at = walk.GetCursor();
        const std::string& token = tokens[at];
        // "-h" is help only when no value follows it. A final "-h" or "-h --width" is alone; "-h
        // 600" and "-h -5" are not and fall through to the settings as --height.
        const bool alone = at + 1 >= tokens.size() || LooksLikeOption(tokens[at + 1]);
        CommandLineArgs::MatchResult result;
        // The chain stops at the first hit, so just one of the three consumes the token.
        if (walk.Match(HelpOption, 0, 0, result) || (token == std::string{'-', HelpShort} && alone && walk.Skip()) ||
            walk.Match(ToolOption, 0, 0, result)) {
            // Asking for 0 values is not enough by itself: the count is tested too, so that a
            // value given to one of these options becomes an error.
            if (result.GetCount() > 0)
                m_Error = token + ": takes no value";
            else if (token != ToolOption)
                m_Help = true;
            // The walk goes on after --help, so a bad token further on still sets m_Error beside
            // m_Help.
            continue;
        }
        if (walk.Match(FramesOption, 0, 1, result)) {
            std::string value;
            int frames = 0;
            if (!result.GetValue(0, value) || result.GetCount() != 1)
                m_Error = std::string(FramesOption) + ": needs a number of frames, 1 or more";
            else if (!ParseWholeNumber(value, frames) || frames < 1)
                m_Error = std::string(FramesOption) + " " + value + ": the number of frames must be a whole number, " +
                          RangeText(1, INT_MAX);
            // Both are set even when the value was refused: "--frames 0" leaves m_Frames at 0 next
            // to the error. GetFrames is therefore meaningful only while GetError is empty.
            m_FramesGiven = true;
            m_Frames = frames;
            continue;
        }
        if (walk.Match(ScreenshotOption, 0, 1, result)) {
            std::string value;
            if (!result.GetValue(0, value) || result.GetCount() != 1 || value.empty())
                m_Error = std::string(ScreenshotOption) + ": needs a file name ending in .bmp or .tga";
            else
                CheckScreenshot(value, startFolder);
            continue;
        }
        bool matched = false;
        // The first option that matches settles the token: its value is checked and the break at
        // the end leaves the search.
        for (const PlayerOptionDescription& option : options) {
            const bool takesValue = option.Takes != PlayerOptionDescription::Flag;
            if (!walk.Match(option.Name, option.Short, takesValue ? 1 : 0, result))
                continue;
            matched = true;
            std::string value;
            const bool hasValue = result.GetValue(0, value) && result.GetCount() == 1;
            const std::string given = std::string(option.Name) + " " + value;
            const KeyHelp* help = HelpOfKey(option.Key);
            switch (option.Takes) {
            case PlayerOptionDescription::Flag:
                if (result.GetCount() > 0)
                    m_Error = token + ": takes no value";
                break;
            case PlayerOptionDescription::Path:
                // The wording relies on the order of the slots, files up to PlayerPathComposition
                // and folders after it. Only a missing or empty value is a fault; whether the path
                // exists is not looked at.
                if (!hasValue || value.empty())
                    m_Error = std::string(option.Name) + ": needs a " +
                              (option.Slot <= PlayerPathComposition ? "file name" : "folder");
                break;
            case PlayerOptionDescription::PixelFormat:
                // A result of 0 marks a name that is no known format; the list in the message
                // starts at 1 accordingly.
                if (!hasValue || PlayerPixelFormatFromName(value.c_str()) == 0)
                    m_Error = (hasValue ? given : std::string(option.Name)) + ": the pixel format must be one of " +
                              PixelFormatNames();
                break;
            case PlayerOptionDescription::Integer: {
                const int minimum = help ? help->Minimum : INT_MIN;
                const int maximum = help ? help->Maximum : INT_MAX;
                const bool depth = help && std::strcmp(help->Key, "BitsPerPixel") == 0;
                int number = 0;
                // The depth gets a list of its own because "16 to 32" would seem to admit 20, a
                // number that passes the range test below and is then refused by IsAcceptedDepth.
                const std::string accepted = depth ? std::string("16, 24 or 32") : RangeText(minimum, maximum);
                if (!hasValue)
                    m_Error = std::string(option.Name) + ": needs a value, " + accepted;
                else if (!ParseWholeNumber(value, number))
                    m_Error = given + ": not a whole number; the accepted values are " + accepted;
                else if (number < minimum || number > maximum || (depth && !IsAcceptedDepth(number)))
                    m_Error = given + ": out of range; the accepted values are " + accepted;
                break;
            }
            }
            break;
        }
        if (matched)
            continue;
        // A lone "-" is too short for LooksLikeOption and is named here to be reported as an
        // unknown option. A stray "-5" or "base.olc" gets the other message.
        m_Error = LooksLikeOption(token) || token == "-" ? token + ": unknown option; see --help"
                                                         : token + ": unexpected argument; see --help";
    }
}

// m_Screenshot is assigned only after every test has passed, so a refused name leaves an error and
// no new path.
void PlayerCommandLine::CheckScreenshot(const std::string& value, const std::string& startFolder)
{
    const std::string given = std::string(ScreenshotOption) + " " + value;
    if (!HasExtension(value, ".bmp") && !HasExtension(value, ".tga")) {
        m_Error = given + ": the picture's format follows its extension, which must be .bmp or .tga";
        return;
    }
    // The user's own name, as this system spells it: no letter-case lookup
    // that might pick another file of the folder.
    std::string path = value;
    // With the start folder "/home/user" the name "../a.bmp" becomes "/home/user/../a.bmp", which
    // the next step folds to "/home/a.bmp". The folding works on the text alone and follows no
    // links on disk.
    if (!path.empty() && path[0] != '/' && !startFolder.empty())
        path = startFolder + "/" + path;
    path = std::filesystem::path(path).lexically_normal().string();
    const std::string folder = PlayerPaths::FolderOf(path);
    std::error_code error;
    // The overloads with an error_code report a failure instead of throwing, and a path that
    // cannot be examined counts as no folder. The file itself need not exist yet, but its folder
    // must.
    if (std::filesystem::is_directory(path, error)) {
        m_Error = given + ": that is a folder";
        return;
    }
    if (!std::filesystem::is_directory(folder, error)) {
        m_Error = given + ": the folder " + folder + " does not exist";
        return;
    }
    m_Screenshot = path;
}

std::string PlayerCommandLine::HelpText()
{
    std::string text =
        "Usage: Player [OPTION]...\n"
        "Plays the game's composition in a window, or full screen. Without a display it plays a number of frames\n"
        "headless, with a line of statistics per frame. Options last for this run; Player.ini keeps the settings.\n"
        "An option's value follows it (--width 800) or an equals sign (--width=800).\n"
        "\nFiles and folders:\n";
    // The option at the left, its text in a column wrapped at word ends.
    const auto row = [&text](std::string left, const std::string& right) {
        constexpr size_t Column = 36;
        constexpr size_t Width = 112;
        left = "  " + left;
        const std::string indent(Column, ' ');
        // The strict comparison keeps at least one blank between the columns. "--frames N" is 12
        // characters with its indent and gets 24 blanks; a left part of 36 or more has its line to
        // itself and the text starts on the next.
        text += left.size() < Column ? left + std::string(Column - left.size(), ' ') : left + "\n" + indent;
        size_t lineLength = Column;
        size_t start = 0;
        while (start < right.size()) {
            size_t end = right.find(' ', start);
            if (end == std::string::npos)
                end = right.size();
            const std::string word = right.substr(start, end - start);
            // A line holds up to 112 characters: at 105 a word of 6 still fits with its blank, one
            // of 7 moves down. A lineLength above Column means the line already has a word, so a
            // word wider than the column is written whole on a line of its own.
            if (lineLength > Column && lineLength + 1 + word.size() > Width) {
                text += "\n" + indent;
                lineLength = Column;
            } else if (lineLength > Column) {
                text += ' ';
                ++lineLength;
            }
            text += word;
            lineLength += word.size();
            start = end + 1;
        }
        text += "\n";
    };
    const std::vector<PlayerOptionDescription> options = PlayerSettings::DescribeOptions();
    for (const PlayerOptionDescription& option : options) {
        if (option.Takes != PlayerOptionDescription::Path)
            continue;
        for (const auto& help : pathHelp)
            if (help.Slot == option.Slot)
                row(std::string(option.Name) + " " + help.Value, help.Text);
    }
    text += "\nSettings (their Player.ini section and key in brackets):\n";
    for (int key = 0; key < PlayerSettings::KeyCount; ++key) {
        const PlayerSettings::Key& entry = PlayerSettings::GetKey(key);
        const KeyHelp* help = HelpOfKey(key);
        std::string left;
        // Several options may set one key; their forms are joined with "; " into one left part.
        for (const PlayerOptionDescription& option : options) {
            if (option.Key != key)
                continue;
            std::string form = option.Short ? std::string{'-', option.Short} + ", " + option.Name : option.Name;
            if (help && help->Value)
                form += std::string(" ") + help->Value;
            left += (left.empty() ? "" : "; ") + form;
        }
        if (left.empty())
            left = "(Player.ini only)";
        std::string right = std::string("[") + entry.Section + "] " + entry.Name;
        if (entry.Type == PlayerSettings::BooleanKey) {
            // Shows the value the option writes: one whose Sets is false switches the setting off
            // and reads "=0 (1 by default)". If a key has several options, the last one decides.
            bool sets = true;
            for (const PlayerOptionDescription& option : options)
                if (option.Key == key)
                    sets = option.Sets;
            right += sets ? "=1" : "=0 (1 by default)";
        }
        if (help) {
            right += std::string(": ") + help->Text;
            // Width, for example, ends in ", 320 to 16384". The texture and sprite formats name a
            // value too, but FORMAT is explained in a row of its own below.
            if (help->Value && entry.Type == PlayerSettings::IntegerKey && std::strcmp(help->Key, "BitsPerPixel") != 0 &&
                std::strcmp(help->Key, "Language") != 0)
                right += ", " + RangeText(help->Minimum, help->Maximum);
        }
        row(left, right);
    }
    row("FORMAT", "one of " + PixelFormatNames());
    text += "\nRuns:\n";
    row(std::string(FramesOption) + " N", "play N frames, 1 or more, then close as the window's close button does "
                                          "(300 by default without a display)");
    row(std::string(ScreenshotOption) + " FILE",
        "after the last frame, write it to FILE, a .bmp or .tga picture (relative to the start folder)");
    row(ToolOption, "edit Player.ini in the configuration dialog, then exit");
    row(std::string("-h, ") + HelpOption, "show this help and exit (-h with a value is --height)");
    // The first four codes come from constants, while 255 is part of the text and has to be kept
    // in step by hand.
    text += "\nExit codes: " + std::to_string(PlayerExitSuccess) + " played, " +
            std::to_string(PlayerExitToolNotConfirmed) + " configuration tool not confirmed, " +
            std::to_string(PlayerExitUsage) + " a bad command line, " + std::to_string(PlayerExitScreenshotFailed) +
            " the screenshot could not be written, 255 the player could not start or play the composition.\n";
    return text;
}
