// The plug-in's one export, and the start and close functions it hands out.
#include "NuSharedLibrary.h"
#include "OXD3DXFunctions.h"
#include "OXDX9Rasterizer.h"
#include "OXRasterizerTypes.h"

namespace {

// The Direct3D-9-shaped layer stands for "d3d9.dll".
constexpr const char* Direct3DLibraryName = "NuD3D9.dll";

// Loads the Direct3D library as a probe and gives null when that fails, before a rasterizer is
// built. A rasterizer that does not start is deleted here.
OXRasterizer* StartDX9Rasterizer(void* mainWindow)
{
    void* probe = LoadRasterizerLibrary(Direct3DLibraryName, RasterizerLibraryFolders());
    if (!probe)
        return nullptr;
    OXDX9Rasterizer* rasterizer = new OXDX9Rasterizer;
    const int started = rasterizer->Start(mainWindow);
    if (!started) {
        delete rasterizer;
        rasterizer = nullptr;
    }
    // The probe is held until Start has finished, then released through the wrapper on success and
    // failure alike.
    NuSharedLibrary library;
    library.Attach(probe);
    library.ReleaseLibrary();
    return rasterizer;
}

// Close must run before the delete; null is ignored.
void CloseDX9Rasterizer(OXRasterizer* rasterizer)
{
    if (!rasterizer)
        return;
    rasterizer->Close();
    delete rasterizer;
}

} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by name.
extern "C" __attribute__((visibility("default"))) void OXRasterizerGetInfo(OXRasterizerInfo* info)
{
    if (!info)
        return;
    info->StartFunction = StartDX9Rasterizer;
    info->CloseFunction = CloseDX9Rasterizer;
    info->Description = "DirectX 9 Rasterizer";
}
