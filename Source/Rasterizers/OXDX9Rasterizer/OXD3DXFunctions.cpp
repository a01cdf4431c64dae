/*
 * Finds a D3DX 9 library at run time and keeps its functions in one global table, D3DXFunctions.
 * LoadD3DXFunctions fills the table, trying each version in the given folders, and users then pair
 * AddD3DXReference with ReleaseD3DXReference. The last release empties the table and unloads the
 * library, after which it can be loaded again.
 */
#include "OXD3DXFunctions.h"

#include "NuEnvironment.h"
#include "NuSharedLibrary.h"

#include <cstdio>

OXD3DXFunctions D3DXFunctions;

namespace {

constexpr int NewestD3DXVersion = 43;
constexpr int OldestD3DXVersion = 38;

// The slash stays on the result so that a file name can be appended directly. Any failure,
// including a path that fills the buffer, gives an empty string.
std::string FolderOfModule(const void* address)
{
    void* module = NuGetModuleHandleFromAddress(address);
    if (!module)
        return {};
    char path[4096] = {};
    const uint64_t length = NuGetModuleFileName(module, path, sizeof(path));
    if (length == 0 || length >= sizeof(path))
        return {};
    std::string folder(path, static_cast<size_t>(length));
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

template <class Function>
bool Resolve(NuSharedLibrary& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.GetFunctionPtr(name));
    return function != nullptr;
}

bool ResolveAll(NuSharedLibrary& library, OXD3DXFunctions& functions)
{
    // Every name is looked up, in this order, whatever an earlier one gave.
    bool all = Resolve(library, "D3DXDeclaratorFromFVF", functions.DeclaratorFromFVF);
    all &= Resolve(library, "D3DXFVFFromDeclarator", functions.FVFFromDeclarator);
    all &= Resolve(library, "D3DXAssembleShader", functions.AssembleShader);
    all &= Resolve(library, "D3DXDisassembleShader", functions.DisassembleShader);
    all &= Resolve(library, "D3DXLoadSurfaceFromSurface", functions.LoadSurfaceFromSurface);
    all &= Resolve(library, "D3DXLoadSurfaceFromMemory", functions.LoadSurfaceFromMemory);
    all &= Resolve(library, "D3DXCreateTextureFromFileExA", functions.CreateTextureFromFileExA);
    return all;
}

} // namespace

bool OXD3DXFunctions::IsLoaded() const
{
    return Library && DeclaratorFromFVF && FVFFromDeclarator && AssembleShader && DisassembleShader &&
           LoadSurfaceFromSurface && LoadSurfaceFromMemory && CreateTextureFromFileExA;
}

void OXD3DXFunctions::ClearFunctions()
{
    DeclaratorFromFVF = nullptr;
    FVFFromDeclarator = nullptr;
    AssembleShader = nullptr;
    DisassembleShader = nullptr;
    LoadSurfaceFromSurface = nullptr;
    LoadSurfaceFromMemory = nullptr;
    CreateTextureFromFileExA = nullptr;
}

// Folder order decides which copy wins, and an empty folder leaves the bare name.
void* LoadRasterizerLibrary(const char* name, const std::vector<std::string>& folders)
{
    for (const std::string& folder : folders) {
        NuSharedLibrary library;
        // A bare name goes through the engine's search list; under the
        // sanitizers the loader would not search NuMath's own run path.
        if (void* module = library.Load((folder + name).c_str()))
            return module;
    }
    return nullptr;
}

// The folder of the module holding this code comes first, then that of the module holding
// NuGetModuleHandleFromAddress, and last the empty entry for a bare name.
std::vector<std::string> RasterizerLibraryFolders()
{
    return {FolderOfModule(reinterpret_cast<const void*>(&RasterizerLibraryFolders)),
            FolderOfModule(reinterpret_cast<const void*>(&NuGetModuleHandleFromAddress)), std::string()};
}

// Takes no reference itself; a caller that keeps using the table adds one with AddD3DXReference.
bool LoadD3DXFunctions(const std::vector<std::string>& folders)
{
    if (D3DXFunctions.IsLoaded())
        return true;
    // Runs from 43 down to 38. A version that loads but lacks one of the functions is dropped, and
    // the next older one is tried.
    for (int version = NewestD3DXVersion; version >= OldestD3DXVersion; --version) {
        char name[32];
        std::snprintf(name, sizeof(name), "d3dx9_%d.dll", version);
        void* module = LoadRasterizerLibrary(name, folders);
        if (!module)
            continue;
        NuSharedLibrary library;
        library.Attach(module);
        if (ResolveAll(library, D3DXFunctions)) {
            // Set only once every function is resolved, so IsLoaded stays false during a partial
            // fill.
            D3DXFunctions.Library = module;
            return true;
        }
        // ResolveAll may have filled some pointers, and they must not outlive the library they
        // point into.
        D3DXFunctions.ClearFunctions();
        library.ReleaseLibrary();
    }
    return false;
}

bool AddD3DXReference()
{
    if (!D3DXFunctions.IsLoaded())
        return false;
    D3DXFunctions.References.fetch_add(1);
    return true;
}

void ReleaseD3DXReference()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (D3DXFunctions.References.fetch_sub(1) != 1)
        return;
    // The pointers are cleared before the unload, so IsLoaded already answers false while the
    // library goes away.
    D3DXFunctions.ClearFunctions();
    NuSharedLibrary library;
    library.Attach(D3DXFunctions.Library);
    library.ReleaseLibrary();
    D3DXFunctions.Library = nullptr;
}
