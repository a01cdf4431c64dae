/*
 * Turns Windows-style paths into native ones and checks single file names. ToNative only rewrites
 * text, while Resolve also asks the file system and repairs letter case one component at a time,
 * from the front, because each folder must be known before its entries can be listed.
 * IsSafeLeafName looks at the text alone.
 */
#include "NuDataPath.h"

#include <cstring>
#include <vector>

#include "OxFolders.h"

namespace {

bool IsAsciiLetter(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

// The second character is read only after a letter, so an empty string is not read past its end.
bool HasDrivePrefix(const char* path) { return IsAsciiLetter(path[0]) && path[1] == ':'; }

// Only A to Z are folded; other bytes, such as those of accented letters, must match exactly.
char LowerAscii(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

bool EqualIgnoringCase(const std::string& left, const std::string& right)
{
    if (left.size() != right.size())
        return false;
    for (size_t index = 0; index < left.size(); ++index)
        if (LowerAscii(left[index]) != LowerAscii(right[index]))
            return false;
    return true;
}

// Empty components are kept, so joining with '/' restores the path: "/a/b" gives "", "a", "b", and
// "a/" gives "a", "".
std::vector<std::string> SplitComponents(const std::string& path)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const size_t stop = end == std::string::npos ? path.size() : end;
        components.push_back(path.substr(start, stop - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return components;
}

// The entry of 'folder' that matches 'component' without regard to case;
// the component itself when none does.
std::string MatchInFolder(const std::string& folder, const std::string& component)
{
    std::vector<std::string> names;
    if (!OxPlatform::ListFolder(folder.empty() ? "." : folder.c_str(), &names))
        return component;
    for (const std::string& name : names)
        if (EqualIgnoringCase(name, component))
            return name;
    return component;
}

} // namespace

std::string NuDataPath::ToNative(const char* path)
{
    if (!path)
        return std::string();
    std::string native = HasDrivePrefix(path) ? path + 2 : path;
    for (char& character : native)
        if (character == '\\')
            character = '/';
    return native;
}

std::string NuDataPath::Resolve(const char* path)
{
    const std::string native = ToNative(path);
    if (native.empty() || OxPlatform::PathExists(native.c_str()))
        return native;
    const std::vector<std::string> components = SplitComponents(native);
    std::string resolved;
    bool searching = true;
    for (size_t index = 0; index < components.size(); ++index) {
        const std::string& component = components[index];
        std::string taken = component;
        if (searching && !component.empty() && component != "." && component != "..") {
            // resolved is empty or ends in '/', so appending the component gives a full path.
            const std::string candidate = resolved + component;
            if (!OxPlatform::PathExists(candidate.c_str())) {
                // With data/tex.PNG on disk, "Data/Tex.png" first finds "data" in the current
                // folder, then "tex.PNG" in "data/". If several entries differ only in case, the
                // first one listed wins.
                taken = MatchInFolder(resolved, component);
                // Nothing below a missing folder can exist.
                searching = taken != component;
            }
        }
        resolved += taken;
        if (index + 1 < components.size())
            resolved += '/';
    }
    return resolved;
}

bool NuDataPath::IsSafeLeafName(const char* name)
{
    if (!name || !name[0] || std::strcmp(name, ".") == 0)
        return false;
    // Two dots are refused anywhere in the name, so "a..b" fails too.
    if (std::strstr(name, "..") || std::strchr(name, '/') || std::strchr(name, '\\'))
        return false;
    return !HasDrivePrefix(name);
}
