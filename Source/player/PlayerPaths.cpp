/*
 * Joins, splits, compares and looks up paths whose separators may be of either kind. Joining and
 * comparing work on the text alone, while questions to the disk first pass the path through the
 * native conversion. Relative paths are completed from the current folder at the time of the call,
 * so results change once the program moves to its own folder. Failures come back as false or an
 * empty string.
 */
#include "PlayerPaths.h"

#include "NuDataPath.h"
#include "NuEnvironment.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace PlayerPaths {

namespace {

bool IsSeparator(char character)
{
    return character == '\\' || character == '/';
}

char LowerAscii(char character)
{
    // Bytes outside A to Z pass unchanged, so the result does not depend on the locale and
    // multi-byte characters stay whole.
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

} // namespace

std::string Join(const std::string& first, const std::string& second)
{
    if (first.empty())
        return second;
    std::string joined = first;
    // Just one separator is dropped, so "Data/" and "Maps" give "Data\Maps", while a doubled one
    // keeps its first half.
    if (IsSeparator(joined.back()))
        joined.pop_back();
    joined += '\\';
    joined += second;
    return joined;
}

bool IsAbsolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return true;
    const char first = path.empty() ? 0 : path[0];
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    // Two characters are enough, and what follows the colon is not looked at. A path with a single
    // leading '\' is not absolute.
    return letter && path.size() >= 2 && path[1] == ':';
}

bool JoinToCurrentFolder(const std::string& path, std::string& absolute)
{
    if (IsAbsolute(path)) {
        absolute = path;
        return true;
    }
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // The output is left untouched on failure, which the display form relies on.
    if (error || current.empty())
        return false;
    absolute = Join(current.string(), path);
    return true;
}

bool MakeAbsolute(const std::string& path, std::string& absolute)
{
    std::string result;
    if (!JoinToCurrentFolder(path, result))
        return false;
    if (!result.empty() && IsSeparator(result.back()))
        result.pop_back();
    absolute = result;
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    // The added 1 keeps the separator: "/opt/game/player" gives "/opt/game/".
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string ProgramPath()
{
    std::vector<char> buffer(512);
    for (;;) {
        const uint64_t length = NuGetModuleFileName(nullptr, buffer.data(), buffer.size());
        if (length == 0)
            return std::string();
        // A length equal to the buffer's size may mean a path cut short, so only a smaller one is
        // accepted. A path of 600 characters fails with 512 and fits after doubling to 1024.
        if (length < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramFolder()
{
    return FolderOf(ProgramPath());
}

std::string FromStartFolder(const std::string& path, const std::string& startFolder)
{
    // An unknown start folder leaves the path alone, as there is nothing to look it up in.
    if (path.empty() || startFolder.empty() || IsAbsolute(path))
        return path;
    std::string candidate = startFolder;
    if (!IsSeparator(candidate.back()))
        candidate += '/';
    candidate += path;
    // Only an existing file is bound to the start folder. A folder, or a file still to be created,
    // stays relative and is later taken from the current folder.
    return IsFile(candidate) ? ForDisplay(candidate) : path;
}

std::string CurrentFolder()
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

std::string ForDisplay(const std::string& path)
{
    if (path.empty())
        return path;
    std::string absolute = path;
    // The result can be ignored: if the current folder cannot be read, the path stays as given and
    // is still tidied below.
    JoinToCurrentFolder(path, absolute);
    const std::string native = Native(absolute);
    const bool folder = IsSeparator(native.back());
    // Works on the text only, so the path need not exist and links are not followed.
    std::string shown = std::filesystem::path(native).lexically_normal().generic_string();
    // A folder keeps its one trailing separator, which lexical normal form
    // may leave or drop.
    while (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    // The root already is its separator, so adding another would make it "//".
    if (folder && shown != "/")
        shown += '/';
    return shown.empty() ? native : shown;
}

std::string Native(const std::string& path)
{
    return NuDataPath::Resolve(path.c_str());
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // The error code keeps the file system call from throwing; a path that cannot be examined
    // counts as absent.
    return !path.empty() && std::filesystem::exists(Native(path), error);
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(Native(path), error);
}

bool IsFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(Native(path), error);
}

bool SamePath(const std::string& first, const std::string& second)
{
    // Each character is matched with the one at the same place, so lengths must agree. "Data\Maps"
    // equals "data/maps", but "Data/" differs from "Data", and ".." is not resolved.
    if (first.size() != second.size())
        return false;
    for (size_t index = 0; index < first.size(); ++index) {
        if (IsSeparator(first[index]) && IsSeparator(second[index]))
            continue;
        if (LowerAscii(first[index]) != LowerAscii(second[index]))
            return false;
    }
    return true;
}

} // namespace PlayerPaths
