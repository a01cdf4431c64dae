#pragma once
// What tests may change in the layer, and nothing else uses.
//
// - SetDirect3DFactory: Direct3DCreate9 answers through the factory (a
//   recording back end, say) instead of OpenGL; null restores OpenGL.
// - SetAdapterProfiles: the OpenGL back end describes these adapters
//   instead of the machine's (a profile with D3DDEVCAPS_PUREDEVICE, say);
//   an empty list restores the machine's.
// - LoseDevice, AllowDeviceReset: the only way a device is lost here.
//   After LoseDevice, Present and TestCooperativeLevel answer
//   D3DERR_DEVICELOST and drawing is ignored; after AllowDeviceReset,
//   TestCooperativeLevel answers D3DERR_DEVICENOTRESET and Reset brings the
//   device back.
#include "NuD3D9AdapterProfile.h"

#include <cstddef>
#include <vector>

// Implemented by every device that the hooks can lose.
class [[gnu::visibility("default")]] NuD3D9LossControl
{
public:
    virtual void SimulateDeviceLoss() = 0;
    virtual void AllowDeviceReset() = 0;
    // Programs the fixed-function pipeline has generated so far.
    virtual size_t FixedFunctionProgramCount() const = 0;

protected:
    ~NuD3D9LossControl() = default;
};

namespace NuD3D9TestHooks {

using Direct3DFactory = IDirect3D9* (*)(UINT sdkVersion);

[[gnu::visibility("default")]] void SetDirect3DFactory(Direct3DFactory factory);
[[gnu::visibility("default")]] void SetAdapterProfiles(const std::vector<NuD3D9AdapterProfile>& adapters);
// The machine's adapters as the OpenGL back end describes them.
[[gnu::visibility("default")]] std::vector<NuD3D9AdapterProfile> MachineAdapterProfiles();
// False for a device that no hook can lose.
[[gnu::visibility("default")]] bool LoseDevice(IDirect3DDevice9* device);
[[gnu::visibility("default")]] bool AllowDeviceReset(IDirect3DDevice9* device);
// 0 for a device of another back end.
[[gnu::visibility("default")]] size_t FixedFunctionProgramCount(IDirect3DDevice9* device);

} // namespace NuD3D9TestHooks
