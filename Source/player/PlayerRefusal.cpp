/*
 * Turns a refused load into plain-English reason text, which Line then wraps into the finished
 * sentence. FromTheSearch tries a name in the given folders in turn and hands the first hit to
 * FromTheFile, which asks the file system about the path and then inspects the first header bytes.
 * FromDamage words a fault already noted by the reader, and FromMissingPlugins looks up the
 * plug-in GUIDs a file lists in a constant table, so that it can give names instead of numbers. No
 * state is kept between calls, so the functions can be called in any order.
 */
#include "PlayerRefusal.h"

#include "OXFile.h"
#include "OXFileFormat.h"
#include "PlayerPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace PlayerRefusal {

namespace {

// The plug-ins of this system, so that a file that needs one which is not
// installed can name it. Libraries whose info has a null GUID cannot be
// told apart and are not listed.
struct KnownPlugin {
    // An OX_PLUGIN_ value that also has an entry in categoryNames, because KnownText uses it as an
    // index without a check.
    int Category;
    uint32_t D1;
    uint32_t D2;
    const char* Library;
    const char* Name; // null for a building-block library: its library names it
};

// One library can have several rows, one for each plug-in in it: Collisions has two managers and a
// building-block row, each found by its own category and GUID.
const KnownPlugin knownPlugins[] = {
    {OX_PLUGIN_BITMAPREADER, 0x614A243F, 0x437B3343, "PictureReader", "Windows Bitmap"},
    {OX_PLUGIN_BITMAPREADER, 0xBCA97223, 0x48578BCA, "PictureReader", "Truevision Targa"},
    {OX_PLUGIN_BITMAPREADER, 0x585C7216, 0x33302657, "PictureReader", "ZSoft PCX"},
    {OX_PLUGIN_SOUNDREADER, 0x61ABC44F, 0xE1233343, "WaveReader", "Wav Sound Files"},
    {OX_PLUGIN_MODELREADER, 0x6B013E56, 0x64BA597E, "LumivoreLoader", "Lumivore Composition"},
    {OX_PLUGIN_MODELREADER, 0x6117625E, 0x247C3CF2, "LumivoreLoader", "Lumivore Object"},
    {OX_PLUGIN_MODELREADER, 0x54CB32FD, 0x17E8715D, "LumivoreLoader", "Lumivore Behaviors Graph/Script"},
    {OX_PLUGIN_MODELREADER, 0x28371AAB, 0x6F1A4498, "LumivoreLoader", "Lumivore Player"},
    {OX_PLUGIN_MANAGER, 0xF787C904, 0x00000000, "DInputManager", "DirectX Keyboard/Mouse/Joystick Manager"},
    {OX_PLUGIN_MANAGER, 0x77135393, 0x225C679A, "DSoundManager", "DirectX Sound Manager"},
    {OX_PLUGIN_MANAGER, 0x4C8F620E, 0x64521F0A, "ParameterOps", "Parameters Operations"},
    {OX_PLUGIN_MANAGER, 0x38244712, 0x00000000, "Collisions", "Collision Manager"},
    {OX_PLUGIN_MANAGER, 0x420936F9, 0x00000000, "Collisions", "Floor Manager"},
    {OX_PLUGIN_MANAGER, 0x7F004791, 0x00000000, "Grids", "Grids/PathFinding Manager"},
    {OX_PLUGIN_MANAGER, 0x2AF20FE2, 0x3C0570A7, "TransformBlocks", "Portals Manager"},
    {OX_PLUGIN_MANAGER, 0x314F3F83, 0x006F0E30, "MeshDeformBlocks", "Level Of Detail Manager"},
    {OX_PLUGIN_MANAGER, 0x6BED328B, 0x141F5148, "PhysicsBlocks", "Physics Manager"},
    {OX_PLUGIN_MANAGER, 0x64FB5810, 0x73262D3B, "Interface", "Textured Font Manager"},
    {OX_PLUGIN_MANAGER, 0x60632E28, 0x7D3B3C7D, "BF_Toolbox_RT", "BF Time-Manager"},
    {OX_PLUGIN_MANAGER, 0x47510373, 0x711473D7, "BF_Toolbox_RT", "BF Debug-Manager"},
    {OX_PLUGIN_MANAGER, 0x6B7D4793, 0x423C6AD4, "BF_Toolbox_RT", "BF DXManager"},
    {OX_PLUGIN_MANAGER, 0x1DD91197, 0x01F703F3, "BF_ParticleSystems_RT", "Particle Systems Manager"},
    {OX_PLUGIN_MANAGER, 0x30833801, 0x6DEE620D, "BF_InterfaceManager_RT", "Brightfold - Interface Manager"},
    {OX_PLUGIN_MANAGER, 0x4DB6188E, 0x287E1410, "BF_DatabaseManager_RT", "Manages databases"},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x6F1369C8, 0x0F561B89, "Logics", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x3C936933, 0x6A5B71C9, "TransformBlocks", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x68CA037D, 0x6BEF5E1A, "MeshDeformBlocks", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x7EE30A69, 0x6C475C56, "Collisions", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x2D854713, 0x52771D50, "Grids", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x02FA687D, 0x22814521, "PhysicsBlocks", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x1A357E90, 0x30F82648, "Visuals", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x4C47773A, 0x108369AE, "Materials", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x44700134, 0x553862C0, "Interface", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x12D94EBA, 0x47057415, "Cameras", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x3CEC69EC, 0x194E1B23, "Lights", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x45567F5B, 0x74CD0CC3, "EnvironmentBlocks", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x63E37796, 0x586F0B92, "Sounds", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x344366E3, 0x35F23B0A, "Controllers", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x5BC80700, 0x24183459, "Narratives", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x32DE5087, 0x0CA56355, "Characters", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x42C66D45, 0x4D7C47F6, "AddonBlocks1", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x64DB589F, 0x00330BCE, "BF_Toolbox_RT", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x5E7B2D90, 0x40CC0AB4, "BF_ParticleSystems_RT", nullptr},
    {OX_PLUGIN_BUILDINGBLOCKS, 0x1B5171D8, 0x41B60E5F, "BF_InterfaceManager_RT", nullptr},
    {OX_PLUGIN_RENDERENGINE, 0x0AABCF63, 0x00000000, "OX2_3D", "Default Render Engine"},
    {OX_PLUGIN_MOVIEREADER, 0x67541BFE, 0x75E510C0, "VideoReader", "AVI Movie Reader"},
};

// Indexed directly by the OX_PLUGIN_ category values, so the order here must stay in step with
// them.
const char* const categoryNames[] = {"picture reader", "sound reader", "model reader", "manager",
                                     "building block", "render engine", "movie reader", "extension"};
constexpr int categoryCount = sizeof(categoryNames) / sizeof(categoryNames[0]);

// Unknown GUIDs are shown up to this many; the rest are counted.
constexpr int ShownUnknownGuids = 3;

// Category and both GUID words must all match. A null result makes the caller fall back to
// printing the raw GUID.
const KnownPlugin* FindKnown(int category, const OXGUID& guid)
{
    for (const KnownPlugin& plugin : knownPlugins)
        if (plugin.Category == category && plugin.D1 == guid.d1 && plugin.D2 == guid.d2)
            return &plugin;
    return nullptr;
}

std::string GuidText(const OXGUID& guid)
{
    // The text is at most 24 characters and a terminator: two words of ten characters each, two
    // braces, a comma and a space.
    char text[32];
    std::snprintf(text, sizeof(text), "{0x%08X, 0x%08X}", guid.d1, guid.d2);
    return text;
}

std::string KnownText(const KnownPlugin& plugin)
{
    // Gives "the building-block library Logics" for a row without a name, and otherwise, for
    // example, the manager "Floor Manager" followed by (library Collisions).
    if (!plugin.Name)
        return std::string("the building-block library ") + plugin.Library;
    return std::string("the ") + categoryNames[plugin.Category] + " \"" + plugin.Name + "\" (library " +
           plugin.Library + ")";
}

void Append(std::string& list, const std::string& item)
{
    if (!list.empty())
        list += ", ";
    list += item;
}

bool LooksLikeComposition(const unsigned char* bytes, size_t count)
{
    // The length is tested first, so a file shorter than the signature is refused without
    // comparing bytes that were never read.
    return count >= static_cast<size_t>(OXFileMagicCheckedLength) &&
           std::memcmp(bytes, OXFileMagic, OXFileMagicCheckedLength) == 0;
}

uint32_t LittleEndianWord(const unsigned char* bytes)
{
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. The bytes 01 02 00 00 give 0x201, or 513, whatever the byte order of the
    // machine.
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

} // namespace

// Adds the full stop itself, so the reasons built below start in lower case and end without one.
std::string Line(const std::string& file, const std::string& reason)
{
    return "Cannot play " + file + ": " + reason + ".";
}

std::string FromTheFile(const std::string& path)
{
    const std::string native = PlayerPaths::Native(path);
    std::error_code error;
    // Follows symbolic links, so a link to a regular file is judged by its target. The tests run
    // from the file system inward: kind of file, readability, size, signature, then version.
    const std::filesystem::file_status status = std::filesystem::status(native, error);
    if (error || !std::filesystem::exists(status))
        return "no such file";
    if (std::filesystem::is_directory(status))
        return "it is a folder, not a composition file";
    if (!std::filesystem::is_regular_file(status))
        return "it is not a regular file";
    // Cleared so that an older error cannot be reported for this open; if fopen fails without
    // setting errno, the text for EIO is used.
    errno = 0;
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (!file)
        return std::string("it cannot be read: ") + std::strerror(errno ? errno : EIO);
    // A file shorter than the header is not refused for that alone. The count of bytes read
    // decides which of the fields below may be looked at.
    unsigned char header[OXFileHeaderPart0Size] = {};
    const size_t count = std::fread(header, 1, sizeof(header), file);
    std::fclose(file);
    if (count == 0)
        return "the file is empty";
    if (!LooksLikeComposition(header, count))
        return "it is not a composition (it does not begin with a composition's signature)";
    constexpr size_t VersionAt = offsetof(OXFileHeaderPart0, FileVersion);
    constexpr size_t ReservedAt = offsetof(OXFileHeaderPart0, Reserved);
    // The version is only judged when the whole reserved word was read and is zero. Any other
    // header passes here with an empty result and is left to the file reader.
    if (count >= ReservedAt + 4 && LittleEndianWord(header + ReservedAt) == 0) {
        const uint32_t version = LittleEndianWord(header + VersionAt);
        // A version equal to the newest readable one passes; only a greater one is refused.
        if (version > OXFileNewestVersionRead) {
            char text[128];
            std::snprintf(text, sizeof(text), "it is of file version %u, and this player reads versions up to %u",
                          version, OXFileNewestVersionRead);
            return text;
        }
    }
    return std::string();
}

std::string FromTheSearch(const std::string& name, const std::vector<std::string>& folders)
{
    // An absolute name does not depend on the folders, so they are not consulted.
    if (PlayerPaths::IsAbsolute(name))
        return FromTheFile(name);
    std::string searched;
    for (const std::string& folder : folders) {
        // An empty folder would turn the candidate into "/" plus the name, which is a path at the
        // root of the file system.
        if (folder.empty())
            continue;
        const std::string candidate = PlayerPaths::ForDisplay(folder + "/" + name);
        // The first folder that holds the name ends the search, even when a later one holds it
        // too. The path is added in brackets because the user gave only a name.
        if (PlayerPaths::Exists(candidate))
            return FromTheFile(candidate) + " (" + candidate + ")";
        const std::string shown = PlayerPaths::ForDisplay(folder + "/");
        // A folder that is given twice is listed once.
        if (searched.find(shown) == std::string::npos)
            Append(searched, shown);
    }
    return "no such file in " + (searched.empty() ? std::string("the data paths") : searched);
}

std::string FromDamage(const OXFileDamage& damage)
{
    std::string text = "the file is damaged: " + std::string(damage.Part.CStr());
    // A negative offset means that the place is not known, and the text then goes without one.
    // With the part "header", offset 64, no inflation and the detail "bad size", the result is
    // "the file is damaged: header, byte 64: bad size".
    if (damage.Offset >= 0) {
        char place[64];
        std::snprintf(place, sizeof(place), damage.Inflated ? ", byte %lld once inflated" : ", byte %lld",
                      static_cast<long long>(damage.Offset));
        text += place;
    }
    if (damage.What.Length() > 0)
        text += std::string(": ") + damage.What.CStr();
    return text;
}

std::string FromMissingPlugins(XClassArray<OXFilePluginDependencies>& dependencies)
{
    std::string named;
    std::string unknown;
    int unknownCount = 0;
    for (OXFilePluginDependencies& list : dependencies) {
        for (int index = 0; index < list.m_Guids.Size(); ++index) {
            // A set bit marks a plug-in that is present; only those with a clear bit are reported.
            if (list.ValidityMask.IsSet(index))
                continue;
            const OXGUID& guid = list.m_Guids[index];
            if (const KnownPlugin* known = FindKnown(list.m_PluginCategory, guid)) {
                const std::string text = KnownText(*known);
                // Several lists or GUIDs can lead to the same text, which is then given once.
                // Unknown GUIDs are not compared with each other, so each one counts.
                if (named.find(text) == std::string::npos)
                    Append(named, text);
                continue;
            }
            ++unknownCount;
            // Counting goes on past the limit so that the remainder can be stated: five unknown
            // GUIDs give three entries and "and 2 more".
            if (unknownCount <= ShownUnknownGuids) {
                // This category comes from the dependency list and not from the table above, so it
                // is range-checked before it is used as an index.
                const int category = list.m_PluginCategory;
                Append(unknown, std::string(category >= 0 && category < categoryCount ? categoryNames[category]
                                                                                       : "plug-in") +
                                    " " + GuidText(guid));
            }
        }
    }
    if (unknownCount > ShownUnknownGuids)
        unknown += " and " + std::to_string(unknownCount - ShownUnknownGuids) + " more";
    std::string text = "it needs plug-ins that are not installed: ";
    if (!named.empty())
        text += named;
    // The joining "; also " is needed only when known plug-ins were named before it.
    if (!unknown.empty())
        text += (named.empty() ? "" : "; also ") + unknown;
    return text;
}

} // namespace PlayerRefusal
