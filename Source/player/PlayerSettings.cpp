/*
 * Holds the player's settings and moves them between memory, the ini file and the command line.
 * One table ties each ini key to a member of PlayerSettings, and reading, writing and change
 * detection all go through it by key index. Load reads the values and records their text; Save
 * compares against those records and the file's time to merge outside edits before it writes all
 * keys at once. The path slots are filled by the constructor, and the folder defaults are built on
 * the root slot, so the root has to be set before them.
 */
#include "PlayerSettings.h"

#include "OxProfile.h"
#include "PlayerPaths.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

using Settings = PlayerSettings;

// These three helpers fill the one member pointer that suits the type and leave the other null;
// GetValue and SetValue choose between them by Type alone.
constexpr Settings::Key IntegerKey(const char* section, const char* name, int Settings::*field)
{
    // The Settings qualifier is needed, as the bare name would mean this function and not the
    // enumerator.
    return Settings::Key{section, name, Settings::IntegerKey, field, nullptr};
}
constexpr Settings::Key BooleanKey(const char* section, const char* name, bool Settings::*field)
{
    return Settings::Key{section, name, Settings::BooleanKey, nullptr, field};
}
// A pixel format is kept as an int like an integer key; only its text in the file differs.
constexpr Settings::Key PixelFormatKey(const char* section, const char* name, int Settings::*field)
{
    return Settings::Key{section, name, Settings::PixelFormatKey, field, nullptr};
}

// The position in this table is the key number used by GetValue, SetValue and Records, and also
// the order of writing: Width is key 5. A new key needs a row here and a larger KeyCount, since a
// missing row would leave an entry with null names and null member pointers.
const Settings::Key keys[Settings::KeyCount] = {
    IntegerKey("Startup", "LogMode", &Settings::LogMode),
    BooleanKey("Startup", "Verbose", &Settings::Verbose),
    BooleanKey("Startup", "ManualSetup", &Settings::ManualSetup),
    IntegerKey("Graphics", "Driver", &Settings::Driver),
    IntegerKey("Graphics", "BitsPerPixel", &Settings::BitsPerPixel),
    IntegerKey("Graphics", "Width", &Settings::Width),
    IntegerKey("Graphics", "Height", &Settings::Height),
    IntegerKey("Graphics", "Antialias", &Settings::Antialias),
    IntegerKey("Graphics", "VertexCache", &Settings::VertexCache),
    IntegerKey("Window", "X", &Settings::X),
    IntegerKey("Window", "Y", &Settings::Y),
    IntegerKey("Game", "Language", &Settings::Language),
    BooleanKey("Graphics", "FullScreen", &Settings::FullScreen),
    BooleanKey("Graphics", "DisablePerspectiveCorrection", &Settings::DisablePerspectiveCorrection),
    BooleanKey("Graphics", "ForceLinearFog", &Settings::ForceLinearFog),
    BooleanKey("Graphics", "ForceSoftware", &Settings::ForceSoftware),
    BooleanKey("Graphics", "DisableFilter", &Settings::DisableFilter),
    BooleanKey("Graphics", "EnsureVertexShader", &Settings::EnsureVertexShader),
    BooleanKey("Graphics", "UseIndexBuffers", &Settings::UseIndexBuffers),
    BooleanKey("Graphics", "DisableDithering", &Settings::DisableDithering),
    BooleanKey("Graphics", "DisableMipmap", &Settings::DisableMipmap),
    BooleanKey("Graphics", "DisableSpecular", &Settings::DisableSpecular),
    BooleanKey("Graphics", "EnableScreenDump", &Settings::EnableScreenDump),
    BooleanKey("Graphics", "EnableDebugMode", &Settings::EnableDebugMode),
    BooleanKey("Graphics", "TextureCacheManagement", &Settings::TextureCacheManagement),
    BooleanKey("Graphics", "SortTransparentObjects", &Settings::SortTransparentObjects),
    BooleanKey("Window", "ChildWindowRendering", &Settings::ChildWindowRendering),
    BooleanKey("Window", "Borderless", &Settings::Borderless),
    BooleanKey("Window", "ClipCursor", &Settings::ClipCursor),
    BooleanKey("Window", "AlwaysHandleInput", &Settings::AlwaysHandleInput),
    BooleanKey("Game", "SkipOpening", &Settings::SkipOpening),
    BooleanKey("Game", "ApplyHotfix", &Settings::ApplyHotfix),
    BooleanKey("Game", "UnlockFramerate", &Settings::UnlockFramerate),
    BooleanKey("Game", "UnlockWidescreen", &Settings::UnlockWidescreen),
    BooleanKey("Game", "UnlockHighResolution", &Settings::UnlockHighResolution),
    BooleanKey("Game", "Debug", &Settings::Debug),
    BooleanKey("Game", "Rookie", &Settings::Rookie),
    PixelFormatKey("Graphics", "TextureVideoFormat", &Settings::TextureVideoFormat),
    PixelFormatKey("Graphics", "SpriteVideoFormat", &Settings::SpriteVideoFormat),
};

// The position of a name is the format's number, so 4 is "_16_RGB565". Entry 0 doubles as the text
// for numbers out of range.
const char* const pixelFormatNames[] = {
    "UNKNOWN_PF",   "_32_ARGB8888", "_32_RGB888",   "_24_RGB888",   "_16_RGB565",   "_16_RGB555",  "_16_ARGB1555",
    "_16_ARGB4444", "_8_RGB332",    "_8_ARGB2222",  "_32_ABGR8888", "_32_RGBA8888", "_32_BGRA8888", "_32_BGR888",
    "_24_BGR888",   "_16_BGR565",   "_16_BGR555",   "_16_ABGR1555", "_16_ABGR4444", "_DXT1",       "_DXT2",
    "_DXT3",        "_DXT4",        "_DXT5",        "_16_V8U8",     "_32_V16U16",   "_16_L6V5U5",  "_32_X8L8V8U8",
};
constexpr int pixelFormatCount = sizeof(pixelFormatNames) / sizeof(pixelFormatNames[0]);

// The folder slots and the leaf each default joins to the root.
const char* const folderLeaves[PlayerPathCount] = {
    nullptr, nullptr, nullptr, nullptr, "Plugins\\", "RenderEngines\\", "Managers\\", "BuildingBlocks\\",
    "Sounds\\", "Textures\\", "",
};

// The Win32 profile reader hands integers over in a buffer of 512
// characters and pixel-format names in one of 16.
constexpr size_t IntegerTextSize = 512;
// Leaves 15 characters and the terminator; the longest name above has 12.
constexpr size_t PixelFormatTextSize = 16;

// Takes "640" and "640 " but not "640x", an empty text or "3000000000", which is above INT_MAX.
// The value is left untouched on failure, which lets callers keep what they had.
bool ParseStrictInteger(const char* text, int& value)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
    // reject a good number.
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    // The cast matters because isspace is undefined for negative char values other than EOF.
    for (const char* rest = end; *rest; ++rest)
        if (!std::isspace(static_cast<unsigned char>(*rest)))
            return false;
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}

// The result is only good for comparing with another one from this function, as the clock's
// starting point depends on the platform.
bool FileWriteTime(const std::string& file, int64_t& time)
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(PlayerPaths::Native(file), error);
    if (error)
        return false;
    time = std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
    return true;
}

} // namespace

const char* PlayerPixelFormatName(int format)
{
    return format > 0 && format < pixelFormatCount ? pixelFormatNames[format] : pixelFormatNames[0];
}

int PlayerPixelFormatFromName(const char* name)
{
    if (!name)
        return 0;
    // Starts at 1 because the name of entry 0 ends up as 0 anyway, like any text that is not
    // recognised.
    for (int format = 1; format < pixelFormatCount; ++format)
        if (std::strcmp(name, pixelFormatNames[format]) == 0)
            return format;
    // The numbers are positions in pixelFormatNames. A short form is accepted on reading only:
    // "565" becomes 4 and is written back as "_16_RGB565".
    static const struct {
        const char* Name;
        int Format;
    } shortForms[] = {{"565", 4}, {"555", 5}, {"1555", 6}, {"4444", 7}};
    for (const auto& shortForm : shortForms)
        if (std::strcmp(name, shortForm.Name) == 0)
            return shortForm.Format;
    return 0;
}

bool ReadIniBoolean(const char* section, const char* key, const std::string& file, bool& value)
{
    // The default of -1 stands for a missing key, so a key that really holds -1 also counts as
    // absent. Any other number except 0 is true.
    const int number = OxPlatform::ReadProfileInt(section, key, -1, PlayerPaths::Native(file).c_str());
    if (number == -1)
        return false;
    value = number != 0;
    return true;
}

bool ReadIniInteger(const char* section, const char* key, const std::string& file, int& value)
{
    char text[IntegerTextSize];
    // A missing key and an empty one look the same here, and both leave the value alone.
    if (OxPlatform::ReadProfileString(section, key, "", text, sizeof(text), PlayerPaths::Native(file).c_str()) == 0)
        return false;
    return ParseStrictInteger(text, value);
}

bool ReadIniPixelFormat(const char* section, const char* key, const std::string& file, int& value)
{
    char text[PixelFormatTextSize];
    if (OxPlatform::ReadProfileString(section, key, "", text, sizeof(text), PlayerPaths::Native(file).c_str()) == 0)
        return false;
    // Unlike an integer, a text that is present but not recognised still succeeds and sets the
    // format to 0.
    value = PlayerPixelFormatFromName(text);
    return true;
}

bool WriteIniBoolean(const char* section, const char* key, bool value, const std::string& file)
{
    return OxPlatform::WriteProfileString(section, key, value ? "1" : "0", PlayerPaths::Native(file).c_str());
}

bool WriteIniInteger(const char* section, const char* key, int value, const std::string& file)
{
    return OxPlatform::WriteProfileString(section, key, std::to_string(value).c_str(),
                                          PlayerPaths::Native(file).c_str());
}

bool WriteIniPixelFormat(const char* section, const char* key, int value, const std::string& file)
{
    return OxPlatform::WriteProfileString(section, key, PlayerPixelFormatName(value),
                                          PlayerPaths::Native(file).c_str());
}

PlayerSettings::PlayerSettings()
{
    // The count used as an index means every slot, root first.
    ResetPath(PlayerPathCount);
}

// Neither this nor the other key functions check the number, which must lie between 0 and KeyCount
// - 1.
const PlayerSettings::Key& PlayerSettings::GetKey(int index)
{
    return keys[index];
}

int PlayerSettings::GetValue(int key) const
{
    const Key& entry = keys[key];
    return entry.Type == BooleanKey ? (this->*entry.Boolean ? 1 : 0) : this->*entry.Integer;
}

// A boolean is reduced to true or false, so setting 7 reads back as 1.
void PlayerSettings::SetValue(int key, int value)
{
    const Key& entry = keys[key];
    if (entry.Type == BooleanKey)
        this->*entry.Boolean = value != 0;
    else
        this->*entry.Integer = value;
}

// Besides being what is written, this text is what Save compares with the records to find out
// whether a value has changed.
std::string PlayerSettings::ValueText(int key) const
{
    switch (keys[key].Type) {
    case BooleanKey:
        return GetValue(key) ? "1" : "0";
    case PixelFormatKey:
        return PlayerPixelFormatName(GetValue(key));
    case IntegerKey:
    default:
        return std::to_string(GetValue(key));
    }
}

const char* PlayerSettings::GetPath(int index) const
{
    return index >= 0 && index < PlayerPathCount ? m_Paths[index].c_str() : nullptr;
}

void PlayerSettings::SetPath(int index, const char* text)
{
    if (index >= 0 && index < PlayerPathCount && text)
        m_Paths[index] = text;
}

// The last case looks up folderLeaves without a check, so the index must be a valid slot;
// ResetPath sees to that.
std::string PlayerSettings::DefaultPath(int index) const
{
    switch (index) {
    case PlayerPathConfig:
        return "Player.ini";
    case PlayerPathLog:
        return "Player.log";
    case PlayerPathComposition:
        return "base.olc";
    case PlayerPathRoot:
        // Run from the game's folder, or from a folder one level below it.
        return PlayerPaths::Exists("base.olc") ? ".\\" : "..\\";
    default:
        return PlayerPaths::Join(m_Paths[PlayerPathRoot], folderLeaves[index]);
    }
}

bool PlayerSettings::ResetPath(int index)
{
    if (index < 0 || index > PlayerPathCount)
        return false;
    if (index < PlayerPathCount) {
        m_Paths[index] = DefaultPath(index);
        return true;
    }
    // The folder defaults are joined to the root slot, so a later root would leave them under the
    // old one. Resetting the root slot alone does not move the folders.
    m_Paths[PlayerPathRoot] = DefaultPath(PlayerPathRoot);
    for (int slot = 0; slot < PlayerPathCount; ++slot)
        if (slot != PlayerPathRoot)
            m_Paths[slot] = DefaultPath(slot);
    return true;
}

// Picks the given path, else the configuration slot, else Player.ini in the program's folder, and
// makes it absolute. The slot takes over the result if no path was given or if the given one names
// the same file; saving to another file therefore leaves the slot as it was.
bool PlayerSettings::ResolveFile(const char* path, bool onlyWhenFileExists, std::string& resolved)
{
    const bool given = path && path[0];
    std::string file;
    if (given) {
        file = path;
    } else if (!m_Paths[PlayerPathConfig].empty()) {
        file = m_Paths[PlayerPathConfig];
    } else {
        const std::string programFolder = PlayerPaths::ProgramFolder();
        file = programFolder.empty() ? "Player.ini" : PlayerPaths::Join(programFolder, "Player.ini");
    }
    if (!PlayerPaths::MakeAbsolute(file, resolved))
        return false;
    bool setSlot = !given;
    if (given) {
        std::string slotFile;
        setSlot = PlayerPaths::MakeAbsolute(m_Paths[PlayerPathConfig], slotFile) &&
                  PlayerPaths::SamePath(slotFile, resolved);
    }
    // Load asks for an existing file, so a failed load does not alter the slot. Save does not, as
    // it may create the file.
    if (setSlot && (!onlyWhenFileExists || PlayerPaths::IsFile(resolved)))
        m_Paths[PlayerPathConfig] = resolved;
    return true;
}

bool PlayerSettings::ResolveConfigPath()
{
    std::string resolved;
    return ResolveFile("", false, resolved);
}

bool PlayerSettings::ReadKey(int key, const std::string& file, int& value) const
{
    const Key& entry = keys[key];
    switch (entry.Type) {
    case BooleanKey: {
        bool flag = false;
        if (!ReadIniBoolean(entry.Section, entry.Name, file, flag))
            return false;
        value = flag ? 1 : 0;
        return true;
    }
    case PixelFormatKey:
        return ReadIniPixelFormat(entry.Section, entry.Name, file, value);
    case IntegerKey:
    default:
        return ReadIniInteger(entry.Section, entry.Name, file, value);
    }
}

void PlayerSettings::RecordCurrentValues()
{
    for (int key = 0; key < KeyCount; ++key) {
        Records[key].Recorded = true;
        Records[key].Text = ValueText(key);
    }
}

void PlayerSettings::Load(const char* path)
{
    std::string file;
    // Leaves before anything is touched, so values, records and file time all survive a missing
    // file.
    if (!ResolveFile(path, true, file) || !PlayerPaths::IsFile(file))
        return;
    for (KeyRecord& record : Records)
        record = KeyRecord();
    // Taken before the keys are read. If another program writes in between, the time kept is the
    // older one and the next Save sees a difference and merges.
    HasFileTime = FileWriteTime(file, FileTime);
    if (!HasFileTime)
        FileTime = 0;
    LoadedPath = file;
    for (int key = 0; key < KeyCount; ++key) {
        int value = 0;
        // A key that is missing or not valid keeps its present value.
        if (ReadKey(key, file, value))
            SetValue(key, value);
    }
    // Runs after all keys are set and records missing keys too, with the value in use. If Width is
    // absent, "640" is recorded, and a Width that another program adds later is still taken over
    // by Save.
    RecordCurrentValues();
}

bool PlayerSettings::Save(const char* path)
{
    std::string file;
    if (!ResolveFile(path, false, file))
        return false;

    int64_t currentTime = 0;
    // Merging makes sense only for the file last loaded or saved, and only if its time has moved
    // since. The order counts: FileWriteTime fills currentTime just before it is compared. Any
    // other target is written without being read.
    if (HasFileTime && !LoadedPath.empty() && PlayerPaths::SamePath(LoadedPath, file) &&
        PlayerPaths::IsFile(file) && FileWriteTime(file, currentTime) && currentTime != FileTime) {
        for (int key = 0; key < KeyCount; ++key) {
            int fileValue = 0;
            if (!ReadKey(key, file, fileValue))
                continue;
            // The player changed this value since the record was made, so its own value wins. With
            // "640" recorded and 800 in the file, a current 640 becomes 800, while a current 1024
            // stays and replaces the 800.
            if (Records[key].Recorded && ValueText(key) != Records[key].Text)
                continue;
            SetValue(key, fileValue);
            // The record follows the adopted value, so the key does not look like a change by the
            // player if the write below fails and Save is called again.
            Records[key].Recorded = true;
            Records[key].Text = ValueText(key);
        }
    }

    // The keys are written in order, as one replacement of the file.
    std::string texts[KeyCount];
    OxPlatform::ProfileValue values[KeyCount];
    for (int key = 0; key < KeyCount; ++key) {
        // Each ProfileValue holds only a pointer into this string, so the array has to stay in
        // place, unchanged, until the write is done.
        texts[key] = ValueText(key);
        values[key] = OxPlatform::ProfileValue{keys[key].Section, keys[key].Name, texts[key].c_str()};
    }
    // On failure the records and file time are not renewed, so the player's changes still count as
    // changes at the next attempt.
    if (!OxPlatform::WriteProfileStrings(values, KeyCount, PlayerPaths::Native(file).c_str()))
        return false;
    RecordCurrentValues();
    // Read after the write, so that the player's own save is not taken for an outside edit next
    // time.
    HasFileTime = FileWriteTime(file, FileTime);
    if (!HasFileTime)
        FileTime = 0;
    LoadedPath = file;
    return true;
}

void PlayerSettings::ApplyCommandLine(CommandLineArgs& args, const std::string& startFolder)
{
    ApplyPathOptions(args, startFolder);
    ApplyOptions(args);
}
