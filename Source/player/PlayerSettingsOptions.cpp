// The command line's two families of options: path options set the path
// slots, setting options set values of the record they are applied to.
#include "CommandLineArgs.h"
#include "PlayerPaths.h"
#include "PlayerSettings.h"

namespace {

// Ties one path option to the slot its value goes into. Every path option takes a value and none
// has a short letter, so neither fact needs a field here.
struct PathOption {
    const char* Name;
    PlayerPathSlot Slot;
};

const PathOption pathOptions[] = {
    {"--config", PlayerPathConfig},
    {"--log", PlayerPathLog},
    {"--olc", PlayerPathComposition},
    {"--root-path", PlayerPathRoot},
    {"--plugin-path", PlayerPathPlugins},
    {"--render-engine-path", PlayerPathRenderEngines},
    {"--manager-path", PlayerPathManagers},
    {"--building-block-path", PlayerPathBuildingBlocks},
    {"--sound-path", PlayerPathSounds},
    {"--bitmap-path", PlayerPathBitmaps},
    {"--data-path", PlayerPathData},
};

enum class OptionKind { Set, Clear, Integer, PixelFormat };

// One setting option and the member it writes. Set and Clear use Flag, Integer and PixelFormat use
// Value, and the other pointer stays null. ApplySettingOption picks the pointer by Kind without
// testing it, so entries should come from the four builders below, which keep the pair consistent.
struct SettingOption {
    const char* Name;
    // 0 when there is no short form. Letter case matters: 'C' is child window rendering and 'c' is
    // borderless.
    char Short;
    OptionKind Kind;
    bool PlayerSettings::*Flag;
    int PlayerSettings::*Value;
};

constexpr SettingOption Set(const char* name, char shortLetter, bool PlayerSettings::*flag)
{
    return SettingOption{name, shortLetter, OptionKind::Set, flag, nullptr};
}
// For options whose presence turns a setting off. The settings it is used for default to true, so
// "--disable-hotfix" stores false in ApplyHotfix.
constexpr SettingOption Clear(const char* name, char shortLetter, bool PlayerSettings::*flag)
{
    return SettingOption{name, shortLetter, OptionKind::Clear, flag, nullptr};
}
constexpr SettingOption Integer(const char* name, char shortLetter, int PlayerSettings::*value)
{
    return SettingOption{name, shortLetter, OptionKind::Integer, nullptr, value};
}
constexpr SettingOption Format(const char* name, int PlayerSettings::*value)
{
    return SettingOption{name, 0, OptionKind::PixelFormat, nullptr, value};
}

using S = PlayerSettings;

// In matching order.
const SettingOption settingOptions[] = {
    Set("--verbose", 0, &S::Verbose),
    Set("--manual-setup", 'm', &S::ManualSetup),
    Integer("--video-driver", 'v', &S::Driver),
    Integer("--bpp", 'b', &S::BitsPerPixel),
    Integer("--width", 'w', &S::Width),
    Integer("--height", 'h', &S::Height),
    Integer("--antialias", 0, &S::Antialias),
    Integer("--vertex-cache", 0, &S::VertexCache),
    Integer("--position-x", 'x', &S::X),
    Integer("--position-y", 'y', &S::Y),
    Integer("--lang", 'l', &S::Language),
    Set("--fullscreen", 'f', &S::FullScreen),
    Set("--disable--perspective-correction", 0, &S::DisablePerspectiveCorrection),
    Set("--force-linear-fog", 0, &S::ForceLinearFog),
    Set("--force-software", 0, &S::ForceSoftware),
    Set("--disable-filter", 0, &S::DisableFilter),
    Set("--ensure-vertex-shader", 0, &S::EnsureVertexShader),
    Set("--use-index-buffers", 0, &S::UseIndexBuffers),
    Set("--disable-dithering", 0, &S::DisableDithering),
    Set("--disable-mipmap", 0, &S::DisableMipmap),
    Set("--disable-specular", 0, &S::DisableSpecular),
    Set("--enable-screen-dump", 0, &S::EnableScreenDump),
    Set("--enable-debug-mode", 0, &S::EnableDebugMode),
    Clear("--disable-texture-cache-management", 's', &S::TextureCacheManagement),
    Clear("--disable-sort-transparent-objects", 'o', &S::SortTransparentObjects),
    Set("--child-window-rendering", 'C', &S::ChildWindowRendering),
    Set("--borderless", 'c', &S::Borderless),
    Set("--clip-cursor", 0, &S::ClipCursor),
    Set("--always-handle-input", 0, &S::AlwaysHandleInput),
    Set("--skip-opening", 0, &S::SkipOpening),
    Clear("--disable-hotfix", 0, &S::ApplyHotfix),
    Set("--unlock-framerate", 'u', &S::UnlockFramerate),
    Set("--unlock-widescreen", 0, &S::UnlockWidescreen),
    Set("--unlock-high-resolution", 0, &S::UnlockHighResolution),
    Set("--debug", 'd', &S::Debug),
    Set("--rookie", 'r', &S::Rookie),
    Format("--texture-video-format", &S::TextureVideoFormat),
    Format("--sprite-video-format", &S::SpriteVideoFormat),
};

// Has to agree with ApplySettingOption, which reads value 0 for exactly the two kinds that return
// 1 here.
int WantedValues(OptionKind kind)
{
    return kind == OptionKind::Integer || kind == OptionKind::PixelFormat ? 1 : 0;
}

// Writes one matched option into the settings through its member pointer. Settings whose options
// are absent from the command line are never touched and keep what they held before.
void ApplySettingOption(PlayerSettings& settings, const SettingOption& option,
                        const CommandLineArgs::MatchResult& result)
{
    switch (option.Kind) {
    case OptionKind::Set:
        settings.*option.Flag = true;
        break;
    case OptionKind::Clear:
        settings.*option.Flag = false;
        break;
    case OptionKind::Integer: {
        int value = 0;
        // Text that does not give an integer leaves the setting as it was, yet the option still
        // counts as matched by the caller.
        if (result.GetInt(0, value))
            settings.*option.Value = value;
        break;
    }
    case OptionKind::PixelFormat: {
        std::string name;
        // Unlike an integer, an unknown name does change the setting: the lookup returns 0 for it,
        // and that 0 is stored. "565" and the other short forms are accepted as well.
        if (result.GetValue(0, name))
            settings.*option.Value = PlayerPixelFormatFromName(name.c_str());
        break;
    }
    }
}

} // namespace

// Builds the list from the same two tables the matching uses, so a new table entry appears here by
// itself. The ini key is not stored in the table; it is found by comparing member pointers with
// those of every key, and stays -1 when none is equal.
std::vector<PlayerOptionDescription> PlayerSettings::DescribeOptions()
{
    std::vector<PlayerOptionDescription> options;
    for (const PathOption& option : pathOptions)
        options.push_back({option.Name, 0, PlayerOptionDescription::Path, -1, option.Slot, false});
    for (const SettingOption& option : settingOptions) {
        int key = -1;
        for (int index = 0; index < KeyCount; ++index) {
            const Key& entry = GetKey(index);
            // The null tests are needed because two null member pointers compare equal: an Integer
            // option has a null Flag and would otherwise match any key whose Boolean is null.
            if ((option.Flag && entry.Boolean == option.Flag) || (option.Value && entry.Integer == option.Value))
                key = index;
        }
        PlayerOptionDescription::Kind kind = PlayerOptionDescription::Flag;
        if (option.Kind == OptionKind::Integer)
            kind = PlayerOptionDescription::Integer;
        else if (option.Kind == OptionKind::PixelFormat)
            kind = PlayerOptionDescription::PixelFormat;
        // Sets carries meaning only for the Flag kind; integer and pixel-format options get false
        // here too.
        options.push_back({option.Name, option.Short, kind, key, -1, option.Kind == OptionKind::Set});
    }
    return options;
}

// Walks the arguments once, storing each path option and skipping whatever is not one, then
// repairs the folder slots. When an option is repeated, the last value wins. Only slots from the
// root onward are checked as folders; the configuration, log and composition slots name files and
// are left alone.
void PlayerSettings::ApplyPathOptions(CommandLineArgs& args, const std::string& startFolder)
{
    // Remembers which slots the command line filled, so that the fallback to a new root does not
    // overwrite them.
    bool given[PlayerPathCount] = {};
    while (!args.AtEnd()) {
        bool matched = false;
        for (const PathOption& option : pathOptions) {
            CommandLineArgs::MatchResult result;
            if (!args.Match(option.Name, 0, 1, result))
                continue;
            std::string value;
            if (result.GetValue(0, value)) {
                // Only these two are looked up in the start folder; a relative log file or folder
                // path is stored as typed.
                if (option.Slot == PlayerPathComposition || option.Slot == PlayerPathConfig)
                    value = PlayerPaths::FromStartFolder(value, startFolder);
                SetPath(option.Slot, value.c_str());
                given[option.Slot] = true;
            }
            matched = true;
            break;
        }
        if (!matched)
            args.Skip();
    }
    // Back to the first argument, so that the setting options can be matched over the same command
    // line.
    args.Rewind();

    // A new root moves the folders that were not named themselves. With "--root-path" and
    // "--sound-path" given, slots 4 to 7, 9 and 10 are reset to their defaults below the new root,
    // while slot 8 keeps its own value.
    if (given[PlayerPathRoot])
        for (int slot = PlayerPathPlugins; slot <= PlayerPathData; ++slot)
            if (!given[slot])
                ResetPath(slot);
    // The root first, so that the folders falling back follow a corrected root.
    for (int slot = PlayerPathRoot; slot <= PlayerPathData; ++slot)
        if (!PlayerPaths::IsFolder(m_Paths[slot]))
            ResetPath(slot);
}

// Tries each argument against the table and stops at the first entry that matches. Options apply
// in command-line order, so "--width 800 --width 1024" ends with 1024. No Skip follows a match:
// the loop relies on Match itself to move past the option and its value.
void PlayerSettings::ApplyOptions(CommandLineArgs& args)
{
    while (!args.AtEnd()) {
        bool matched = false;
        for (const SettingOption& option : settingOptions) {
            CommandLineArgs::MatchResult result;
            if (!args.Match(option.Name, option.Short, WantedValues(option.Kind), result))
                continue;
            ApplySettingOption(*this, option, result);
            matched = true;
            break;
        }
        if (!matched)
            args.Skip();
    }
    args.Rewind();
}
