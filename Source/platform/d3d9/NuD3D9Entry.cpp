// Direct3DCreate9 and the test hooks.
#include "NuD3D9.h"
#include "NuD3D9TestHooks.h"
#include "NuGLDirect3D9.h"

#include <mutex>

namespace {

// Guards both factoryOverride and the list behind ProfileOverride.
std::mutex hooksMutex;
NuD3D9TestHooks::Direct3DFactory factoryOverride = nullptr;

std::vector<NuD3D9AdapterProfile>& ProfileOverride()
{
    static std::vector<NuD3D9AdapterProfile> adapters;
    return adapters;
}

} // namespace

// A factory set by a test comes first and sees the SDK version unchecked. It runs with hooksMutex
// held, so it must not call the two setters below, which would lock it again.
IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    std::vector<NuD3D9AdapterProfile> adapters;
    {
        std::lock_guard<std::mutex> lock(hooksMutex);
        if (factoryOverride)
            return factoryOverride(sdkVersion);
        // Copied so that the lock is released before the machine's adapters are looked up.
        adapters = ProfileOverride();
    }
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    // An empty override means none was set, so the machine's own adapters are used.
    if (adapters.empty())
        adapters = NuGLDirect3D9::MachineAdapters();
    if (adapters.empty())
        return nullptr;
    return new NuGLDirect3D9(std::move(adapters));
}

namespace NuD3D9TestHooks {

void SetDirect3DFactory(Direct3DFactory factory)
{
    std::lock_guard<std::mutex> lock(hooksMutex);
    factoryOverride = factory;
}

// Affects later Direct3DCreate9 calls only; passing an empty list returns to the machine's
// adapters.
void SetAdapterProfiles(const std::vector<NuD3D9AdapterProfile>& adapters)
{
    std::lock_guard<std::mutex> lock(hooksMutex);
    ProfileOverride() = adapters;
}

std::vector<NuD3D9AdapterProfile> MachineAdapterProfiles()
{
    return NuGLDirect3D9::MachineAdapters();
}

// The cast yields null for a null device or one without NuD3D9LossControl, and both give false.
bool LoseDevice(IDirect3DDevice9* device)
{
    auto* control = dynamic_cast<NuD3D9LossControl*>(device);
    if (!control)
        return false;
    control->SimulateDeviceLoss();
    return true;
}

bool AllowDeviceReset(IDirect3DDevice9* device)
{
    auto* control = dynamic_cast<NuD3D9LossControl*>(device);
    if (!control)
        return false;
    control->AllowDeviceReset();
    return true;
}

size_t FixedFunctionProgramCount(IDirect3DDevice9* device)
{
    const auto* control = dynamic_cast<const NuD3D9LossControl*>(device);
    return control ? control->FixedFunctionProgramCount() : 0;
}

} // namespace NuD3D9TestHooks
