/*
 * Loads, finds and frees shared libraries under names written for Windows, using a module's base
 * address as its handle. Loading turns the loader's handle into that base and keeps one reference
 * for the caller. Functions that need the loader's handle again get it from OpenModule, which adds
 * a reference they must give back. Finding a module by name or address adds none. The executable
 * counts as a module too, but FreeLibrary leaves it alone.
 */
#include "OxLibraryLoader.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OxPlatform {

namespace {

bool IsFile(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Falls back to the path as given when it cannot be resolved.
std::string AbsolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

bool EndsWithDll(const std::string& name)
{
    return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0;
}

// The name must have at least four characters, which EndsWithDll has checked; a shorter one would
// wrap the subtraction.
std::string WithSharedSuffix(const std::string& name)
{
    return name.substr(0, name.size() - 4) + ".so";
}

// The names a library written "Name.dll" may have here: as written, with
// the platform suffix, and with the "lib" prefix of ordinary libraries.
std::vector<std::string> CandidateNames(const std::string& name)
{
    // "Sound.dll" gives "Sound.dll", "Sound.so" and "libSound.so", tried in that order.
    // "bin/Sound.dll" gets no "lib" form, as the prefix would land before the folder.
    std::vector<std::string> candidates{name};
    if (!EndsWithDll(name))
        return candidates;
    const std::string shared = WithSharedSuffix(name);
    candidates.push_back(shared);
    if (shared.find('/') == std::string::npos)
        candidates.push_back("lib" + shared);
    return candidates;
}

// The dynamic section lies inside the module's mapping, so dladdr on its address yields the base.
// The map's l_addr would not do: it is a load offset, zero for a program linked at a fixed
// address.
void* ModuleBase(void* loaderHandle)
{
    link_map* map = nullptr;
    if (dlinfo(loaderHandle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    Dl_info info;
    if (!dladdr(map->l_ld, &info))
        return nullptr;
    return info.dli_fbase;
}

// The loader's own handle for a module, with one reference more that the
// caller gives back with dlclose.
void* OpenModule(void* module)
{
    if (!module)
        return nullptr;
    if (module == ExecutableModule())
        return dlopen(nullptr, RTLD_LAZY);
    Dl_info info;
    // Only an exact base passes; an address from the middle of a module is refused.
    if (!dladdr(module, &info) || info.dli_fbase != module || !info.dli_fname)
        return nullptr;
    // RTLD_NOLOAD gives a handle only to a library still in memory and does not load it anew.
    return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
}

void* OpenFile(const std::string& path)
{
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    void* module = ModuleBase(handle);
    if (!module) {
        // Without a base the caller would have nothing to free the library by, so the reference is
        // given back here.
        dlclose(handle);
        return nullptr;
    }
    return module;
}

// A name with '/' means that one file or nothing. A bare name is looked for in each folder in
// order, and the first folder holding it decides, even when the load then fails. Only when no
// folder has it does the name go to the loader's own search.
void* LoadExactName(const std::string& name, const std::vector<std::string>& searchFolders)
{
    if (name.find('/') != std::string::npos)
        return IsFile(name) ? OpenFile(AbsolutePath(name)) : nullptr;
    for (const std::string& folder : searchFolders) {
        if (folder.empty())
            continue;
        std::string candidate = folder;
        if (candidate.back() != '/')
            candidate += '/';
        candidate += name;
        if (IsFile(candidate))
            return OpenFile(AbsolutePath(candidate));
    }
    return OpenFile(name);
}

struct ModuleSearch {
    const char* name;
    size_t nameLength;
    void* module;
};

// A wanted name without a folder is compared with the last part of the path, so "Sound.so" matches
// "/opt/game/sound.so". One with a folder must match the whole path.
bool NameMatches(const char* fileName, const char* wanted, size_t wantedLength)
{
    const char* slash = strrchr(fileName, '/');
    const char* base = slash ? slash + 1 : fileName;
    const bool wantedHasFolder = memchr(wanted, '/', wantedLength) != nullptr;
    const char* compared = wantedHasFolder ? fileName : base;
    // Module names compare without regard to case, as on Windows.
    return strlen(compared) == wantedLength && strncasecmp(compared, wanted, wantedLength) == 0;
}

// Called for each loaded module; a nonzero result ends the walk, so the first match wins. Entries
// without a name are skipped.
int VisitModule(dl_phdr_info* info, size_t, void* data)
{
    ModuleSearch* search = static_cast<ModuleSearch*>(data);
    if (!info->dlpi_name || !info->dlpi_name[0] || info->dlpi_phnum == 0)
        return 0;
    if (!NameMatches(info->dlpi_name, search->name, search->nameLength))
        return 0;
    for (int index = 0; index < info->dlpi_phnum; ++index) {
        const ElfW(Phdr)& header = info->dlpi_phdr[index];
        if (header.p_type == PT_LOAD) {
            Dl_info found;
            // An address in the first loadable segment goes through dladdr, so the result is the
            // same kind of base that ModuleBase returns and can be compared with it.
            const void* address = reinterpret_cast<const void*>(info->dlpi_addr + header.p_vaddr);
            if (dladdr(address, &found)) {
                search->module = found.dli_fbase;
                return 1;
            }
        }
    }
    return 0;
}

void* FindByName(const std::string& name)
{
    ModuleSearch search{name.c_str(), name.size(), nullptr};
    dl_iterate_phdr(VisitModule, &search);
    return search.module;
}

} // namespace

void* LoadLibrary(const char* name, const std::vector<std::string>& searchFolders)
{
    if (!name || !name[0])
        return nullptr;
    // Each candidate goes through all the folders and the loader's search before the next is
    // tried, so the name as written has priority.
    for (const std::string& candidate : CandidateNames(name))
        if (void* module = LoadExactName(candidate, searchFolders))
            return module;
    return nullptr;
}

void FreeLibrary(void* module)
{
    if (!module || module == ExecutableModule())
        return;
    void* handle = OpenModule(module);
    if (!handle)
        return;
    // Two references go back: the one OpenModule just added and the one LoadLibrary left with the
    // caller.
    dlclose(handle);
    dlclose(handle);
}

void* GetProcAddress(void* module, const char* name)
{
    if (!module || !name)
        return nullptr;
    void* handle = OpenModule(module);
    if (!handle)
        return nullptr;
    void* address = dlsym(handle, name);
    // Gives back only OpenModule's reference. The address stays good as long as the module is kept
    // loaded by another one.
    dlclose(handle);
    return address;
}

void* ExecutableModule()
{
    // Worked out once, at the first call. The base remains valid after the dlclose because the
    // program itself is not unloaded.
    static void* const module = [] {
        void* handle = dlopen(nullptr, RTLD_LAZY);
        void* base = handle ? ModuleBase(handle) : nullptr;
        if (handle)
            dlclose(handle);
        return base;
    }();
    return module;
}

void* ModuleFromAddress(const void* address)
{
    Dl_info info;
    if (!address || !dladdr(address, &info))
        return nullptr;
    return info.dli_fbase;
}

void* FindLoadedModule(const char* name)
{
    if (!name)
        return ExecutableModule();
    if (!name[0])
        return nullptr;
    const std::vector<std::string> candidates = CandidateNames(name);
    for (const std::string& candidate : candidates)
        if (void* module = FindByName(candidate))
            return module;
    // The program's own map carries no name.
    const std::string program = ModuleFileName(nullptr);
    // Only the name as written is compared with the program's path, not its ".so" forms.
    if (!program.empty() &&
        NameMatches(program.c_str(), candidates.front().c_str(), candidates.front().size()))
        return ExecutableModule();
    return nullptr;
}

std::string ModuleFileName(void* module)
{
    if (!module || module == ExecutableModule()) {
        char buffer[PATH_MAX];
        // readlink adds no terminating zero, so the string is built from the returned length.
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (length <= 0)
            return std::string();
        return std::string(buffer, static_cast<size_t>(length));
    }
    Dl_info info;
    // An address that is not a module's base gets an empty name, the same answer as a failed
    // lookup.
    if (!dladdr(module, &info) || info.dli_fbase != module || !info.dli_fname || !info.dli_fname[0])
        return std::string();
    return AbsolutePath(info.dli_fname);
}

} // namespace OxPlatform
