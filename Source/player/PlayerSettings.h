#pragma once
// Everything the player is configured with: the 39 values of "Player.ini",
// the screen mode found at start-up and the eleven paths that come from
// defaults and the command line. Saving merges what another program wrote
// to the file meanwhile: a value the player never changed follows the
// file, a value it changed wins.
#include <cstdint>
#include <string>
#include <vector>

class CommandLineArgs;

// What one command-line option of the settings takes, for checking a
// command line and for listing the options.
struct PlayerOptionDescription {
    enum Kind { Flag, Integer, PixelFormat, Path };
    const char* Name;
    char Short; // 0 for none
    Kind Takes;
    int Key;  // the ini key the option sets, -1 for a path option
    int Slot; // the path slot, -1 for a setting option
    bool Sets; // a flag's value: set or cleared
};

enum PlayerPathSlot {
    PlayerPathConfig = 0,
    PlayerPathLog = 1,
    PlayerPathComposition = 2,
    PlayerPathRoot = 3,
    PlayerPathPlugins = 4,
    PlayerPathRenderEngines = 5,
    PlayerPathManagers = 6,
    PlayerPathBuildingBlocks = 7,
    PlayerPathSounds = 8,
    PlayerPathBitmaps = 9,
    PlayerPathData = 10,
    PlayerPathCount = 11
};

class PlayerSettings
{
public:
    static constexpr int KeyCount = 39;

    enum KeyType { IntegerKey, BooleanKey, PixelFormatKey };

    // One value of the ini file, in key order.
    struct Key {
        const char* Section;
        const char* Name;
        KeyType Type;
        int PlayerSettings::*Integer; // integer and pixel-format keys
        bool PlayerSettings::*Boolean;
    };

    // What the file held for a key at the last load or save, as text.
    struct KeyRecord {
        bool Recorded = false;
        std::string Text;
    };

    PlayerSettings();

    static const Key& GetKey(int index);
    // The key's current value as an int (booleans 0 or 1) and back.
    int GetValue(int key) const;
    void SetValue(int key, int value);
    // The text the value is written as: "%d", "1" or "0", a pixel format's name.
    std::string ValueText(int key) const;

    // Null for an index above 10.
    const char* GetPath(int index) const;
    // Ignored for an index above 10 or a null text.
    void SetPath(int index, const char* text);
    // A slot back to its default (the folders below the current root); 11
    // puts every slot back, the root first; false for a larger index.
    bool ResetPath(int index);

    // Makes the configuration path absolute; false when it cannot.
    bool ResolveConfigPath();
    // Reads the file (empty: the configuration path); a missing file
    // changes nothing.
    void Load(const char* path = "");
    // Writes the file (empty: the configuration path); false when a key
    // could not be written.
    bool Save(const char* path = "");

    // The command line's path options, then its setting options. A relative
    // composition or configuration file that lies in the start folder (the
    // folder the program was started from, when given) is taken from there;
    // any other keeps the player's own rules.
    void ApplyPathOptions(CommandLineArgs& args, const std::string& startFolder = "");
    void ApplyOptions(CommandLineArgs& args);
    void ApplyCommandLine(CommandLineArgs& args, const std::string& startFolder = "");
    // The path options, then the setting options, each in matching order.
    static std::vector<PlayerOptionDescription> DescribeOptions();

    int LogMode = 1;
    bool Verbose = false;
    bool ManualSetup = false;
    int Driver = 0;
    int BitsPerPixel = 32;
    int Width = 640;
    int Height = 480;
    int Antialias = 0;
    int VertexCache = 16;
    int X = 2147483647;
    int Y = 2147483647;
    int Language = 1;
    bool FullScreen = false;
    bool DisablePerspectiveCorrection = false;
    bool ForceLinearFog = false;
    bool ForceSoftware = false;
    bool DisableFilter = false;
    bool EnsureVertexShader = false;
    bool UseIndexBuffers = false;
    bool DisableDithering = false;
    bool DisableMipmap = false;
    bool DisableSpecular = false;
    bool EnableScreenDump = false;
    bool EnableDebugMode = false;
    bool TextureCacheManagement = true;
    bool SortTransparentObjects = true;
    bool ChildWindowRendering = false;
    bool Borderless = false;
    bool ClipCursor = false;
    bool AlwaysHandleInput = false;
    bool SkipOpening = false;
    bool ApplyHotfix = true;
    bool UnlockFramerate = false;
    bool UnlockWidescreen = false;
    bool UnlockHighResolution = false;
    bool Debug = false;
    bool Rookie = false;
    int TextureVideoFormat = 0;
    int SpriteVideoFormat = 0;

    // Index of the display mode in the driver's list; never stored.
    int ScreenMode = -1;

    KeyRecord Records[KeyCount];
    // The file's last-write time (nanoseconds) at the last load or save.
    int64_t FileTime = 0;
    bool HasFileTime = false;
    // The absolute path of the file last loaded or saved.
    std::string LoadedPath;

private:
    std::string DefaultPath(int index) const;
    // The absolute file to read or write; slot 0 follows it as the rules say.
    bool ResolveFile(const char* path, bool onlyWhenFileExists, std::string& resolved);
    // The file's value of a key, when it holds a valid one.
    bool ReadKey(int key, const std::string& file, int& value) const;
    void RecordCurrentValues();

    std::string m_Paths[PlayerPathCount];
};

// The names of NU_PIXELFORMAT's values; "UNKNOWN_PF" for any other value.
const char* PlayerPixelFormatName(int format);
// A whole, case-sensitive name, or one of the short forms "565", "555",
// "1555" and "4444"; 0 for any other text.
int PlayerPixelFormatFromName(const char* name);

// One key of an ini file by the player's rules. A boolean is absent when
// it reads as -1; an integer must be a base-10 number followed by nothing
// but white space; a pixel format is read by name. False when absent.
bool ReadIniBoolean(const char* section, const char* key, const std::string& file, bool& value);
bool ReadIniInteger(const char* section, const char* key, const std::string& file, int& value);
bool ReadIniPixelFormat(const char* section, const char* key, const std::string& file, int& value);
bool WriteIniBoolean(const char* section, const char* key, bool value, const std::string& file);
bool WriteIniInteger(const char* section, const char* key, int value, const std::string& file);
bool WriteIniPixelFormat(const char* section, const char* key, int value, const std::string& file);
