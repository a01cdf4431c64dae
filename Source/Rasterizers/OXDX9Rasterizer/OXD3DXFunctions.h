#pragma once
// The D3DX 9 library and the seven functions looked up in it, shared by
// every rasterizer of the process. Loaded by the first rasterizer that
// starts, freed when the last reference is given back.
#include "NuD3DX9.h"

#include <atomic>
#include <string>
#include <vector>

struct OXD3DXFunctions {
    void* Library = nullptr;
    D3DXDeclaratorFromFVFFunction DeclaratorFromFVF = nullptr;
    D3DXFVFFromDeclaratorFunction FVFFromDeclarator = nullptr;
    D3DXAssembleShaderFunction AssembleShader = nullptr;
    D3DXDisassembleShaderFunction DisassembleShader = nullptr;
    D3DXLoadSurfaceFromSurfaceFunction LoadSurfaceFromSurface = nullptr;
    D3DXLoadSurfaceFromMemoryFunction LoadSurfaceFromMemory = nullptr;
    D3DXCreateTextureFromFileExAFunction CreateTextureFromFileExA = nullptr;
    std::atomic<int> References{0};

    // The library and all seven functions are there.
    bool IsLoaded() const;
    void ClearFunctions();
};

extern OXD3DXFunctions D3DXFunctions;

// Tries "d3dx9_43" down to "d3dx9_38", each in the folders in order by full
// path (an empty folder stands for the engine's search list and the
// loader's own rules); keeps the first library that resolves all seven
// names and frees the others. Nothing is done when D3DX is loaded already.
// True when it is loaded afterwards.
bool LoadD3DXFunctions(const std::vector<std::string>& folders);
// Takes a reference on the loaded library; false when none is loaded.
bool AddD3DXReference();
// Gives a reference back; the last one frees the library.
void ReleaseD3DXReference();

// Loads a library written "name.dll" from the first of the folders that
// has it, as LoadD3DXFunctions looks for it. Null when none has it.
void* LoadRasterizerLibrary(const char* name, const std::vector<std::string>& folders);
// The rasterizer's own folder, then the engine's (that of NuMath), then
// the search list: where the rasterizer finds its libraries.
std::vector<std::string> RasterizerLibraryFolders();
