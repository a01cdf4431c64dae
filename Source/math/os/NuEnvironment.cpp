/*
 * Keeps the library search list and wraps the platform's environment and module calls. The list is
 * shared by the whole process and is read and changed only under its lock.
 */
#include "NuEnvironment.h"

#include <cstring>

#include "NuMutex.h"
#include "OxEnvironment.h"
#include "OxLibraryLoader.h"

namespace {

struct SearchFolders
{
    NuMutex Lock;
    std::vector<std::string> Folders;
};

// Built on first use, so that static initializers elsewhere may already add folders.
SearchFolders& LibrarySearchFolders()
{
    static SearchFolders folders;
    return folders;
}

constexpr uint64_t LongestEnvironmentValue = 65535;

} // namespace

void NuAddLibrarySearchPath(const char* folder)
{
    if (!folder || !folder[0])
        return;
    SearchFolders& search = LibrarySearchFolders();
    search.Lock.EnterMutex();
    // Repeated folders are not removed. Adding A and then B gives "B;A;" as the search path.
    search.Folders.insert(search.Folders.begin(), std::string(folder));
    search.Lock.LeaveMutex();
}

std::vector<std::string> NuGetLibrarySearchFolders()
{
    SearchFolders& search = LibrarySearchFolders();
    search.Lock.EnterMutex();
    // Copied under the lock, so callers can walk the result without holding it.
    std::vector<std::string> folders = search.Folders;
    search.Lock.LeaveMutex();
    return folders;
}

std::string NuGetLibrarySearchPath()
{
    std::string path;
    for (const std::string& folder : NuGetLibrarySearchFolders()) {
        path += folder;
        path += ';';
    }
    return path;
}

int NuGetEnvironmentVariable(const char* name, XString& value)
{
    std::string text;
    // A value longer than 65534 characters is treated like a missing one, not cut.
    if (!name || !OxPlatform::GetEnvironmentVariable(name, &text) || text.empty() ||
        text.size() > LongestEnvironmentValue - 1) {
        value = "";
        return 0;
    }
    value = XString(text.c_str(), static_cast<int>(text.size()));
    return 1;
}

int NuSetEnvironmentVariable(const char* name, const char* value)
{
    return OxPlatform::SetEnvironmentVariable(name, value) ? 1 : 0;
}

uint64_t NuGetModuleFileName(void* module, char* buffer, uint64_t size)
{
    if (!buffer || size == 0)
        return 0;
    if (size > 0xFFFFFFFFull)
        size = 0xFFFFFFFFull;
    const std::string name = OxPlatform::ModuleFileName(module);
    if (name.empty()) {
        buffer[0] = 0;
        return 0;
    }
    // The terminating zero needs room too. "/a/bcd" with size 5 stores "/a/b" and returns 5; with
    // size 7 it fits and returns 6, so a result equal to the size means a cut name.
    if (name.size() + 1 > size) {
        std::memcpy(buffer, name.data(), static_cast<size_t>(size - 1));
        buffer[size - 1] = 0;
        return size;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return name.size();
}

void* NuGetModuleHandle(const char* name) { return OxPlatform::FindLoadedModule(name); }

void* NuGetModuleHandleFromAddress(const void* address) { return OxPlatform::ModuleFromAddress(address); }

NU_OSINFO NuGetOs() { return NU_OS_UNKNOWN; }
