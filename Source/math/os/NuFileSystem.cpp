/*
 * Carries out folder operations by checking the argument, translating the path through NuDataPath
 * and handing the native form to OxPlatform. NuMakePath differs: it only joins text and touches no
 * disk. Failure comes back as 0, or as an empty string from NuGetTempPath, and null paths are
 * refused before translation. The code keeps no state of its own.
 */
#include "NuFileSystem.h"

#include <cstring>
#include <string>

#include "NuDataPath.h"
#include "OxFolders.h"
#include "OxShellFileOperation.h"

namespace {

constexpr size_t MaximumPath = 260;
constexpr size_t TempPathBuffer = 512;

bool WrittenForWindows(const char* folder)
{
    // An empty folder fails the letter test on its terminator, so the character after it is not
    // read.
    const bool driveLetter =
        ((folder[0] >= 'a' && folder[0] <= 'z') || (folder[0] >= 'A' && folder[0] <= 'Z')) && folder[1] == ':';
    return driveLetter || std::strchr(folder, '\\');
}

// The walk for folders starts after the root of an absolute path (the
// drive prefix is gone by now), so every level of "/a/b/c" is made.
size_t FirstFolderEnd(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

bool MakeFolderIfMissing(const std::string& folder)
{
    if (OxPlatform::GetPathKind(folder.c_str()) == OxPlatform::PathKind::Missing)
        OxPlatform::MakeDirectory(folder.c_str());
    // The kind is asked again rather than trusting the creation's result, so a folder that
    // something else made in the meantime counts as success, and a file of that name as failure.
    return OxPlatform::GetPathKind(folder.c_str()) == OxPlatform::PathKind::Folder;
}

} // namespace

int NuMakePath(char* dst, const char* folder, const char* file)
{
    if (!dst || !folder || !file)
        return 0;
    const size_t folderLength = std::strlen(folder);
    if (folderLength >= MaximumPath)
        return 0;
    const char last = folderLength ? folder[folderLength - 1] : 0;
    const bool separator = folderLength && last != '\\' && last != '/';
    const size_t fileLength = std::strlen(file);
    // For "C:\data" and "a.txt" this is 7 + 1 + 5 = 13. The largest total let through is 259,
    // which leaves the last of the 260 bytes for the terminator.
    const size_t total = folderLength + (separator ? 1 : 0) + fileLength;
    if (total >= MaximumPath)
        return 0;
    // memmove allows dst to be the folder buffer itself, so a name can be appended in place.
    std::memmove(dst, folder, folderLength);
    size_t position = folderLength;
    if (separator)
        dst[position++] = WrittenForWindows(folder) ? '\\' : '/';
    std::memmove(dst + position, file, fileLength);
    dst[total] = 0;
    return 1;
}

int NuCreateFileTree(const char* path)
{
    if (!path || std::strlen(path) <= 2)
        return 0;
    const std::string native = NuDataPath::Resolve(path);
    // For "/a/b/c.txt" the walk starts at 1, makes "/a" at index 2 and "/a/b" at index 4, and ends
    // without touching "c.txt". Parents come first, as each level needs the one above it.
    for (size_t index = FirstFolderEnd(native); index < native.size(); ++index) {
        if (native[index] != '/')
            continue;
        if (!MakeFolderIfMissing(native.substr(0, index)))
            return 0;
    }
    return 1;
}

int NuMakeDirectory(const char* path)
{
    if (!path || !path[0])
        return 0;
    return OxPlatform::MakeDirectory(NuDataPath::Resolve(path).c_str()) ? 1 : 0;
}

int NuRemoveDirectory(const char* path)
{
    if (!path || !path[0])
        return 0;
    return OxPlatform::RemoveDirectory(NuDataPath::Resolve(path).c_str()) ? 1 : 0;
}

int NuDeleteDirectory(const char* path)
{
    if (!path || !path[0])
        return 0;
    // Taken as written (no case-insensitive lookup): a deletion must not
    // reach a different folder that only matches without regard to case.
    return OxPlatform::DeleteTree(NuDataPath::ToNative(path).c_str()) ? 1 : 0;
}

int NuGetCurrentDirectory(char* buffer)
{
    if (!buffer)
        return 0;
    std::string folder;
    if (!OxPlatform::GetCurrentDirectory(&folder) || folder.size() >= MaximumPath)
        return 0;
    // The size is at most 259 here, so the copy with its terminator fits the caller's 260 bytes.
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return 1;
}

int NuSetCurrentDirectory(const char* path)
{
    if (!path || !path[0])
        return 0;
    return OxPlatform::SetCurrentDirectory(NuDataPath::Resolve(path).c_str()) ? 1 : 0;
}

XString NuGetTempPath()
{
    const std::string folder = OxPlatform::TemporaryFolder();
    if (folder.size() >= TempPathBuffer)
        return XString();
    return XString(folder.c_str(), static_cast<int>(folder.size()));
}

int NuTestDiskSpace(const char* folder, uint64_t bytes)
{
    if (!folder || !folder[0])
        return 0;
    uint64_t available = 0;
    if (!OxPlatform::GetAvailableBytes(NuDataPath::Resolve(folder).c_str(), &available))
        return 0;
    return available >= bytes ? 1 : 0;
}
