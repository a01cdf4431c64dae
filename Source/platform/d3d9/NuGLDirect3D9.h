#pragma once
// IDirect3D9 of the OpenGL back end: answers from the adapter profiles,
// creates OpenGL devices.
#include "NuD3D9AdapterProfile.h"

class NuGLDirect3D9 final : public NuD3D9ProfileDirect3D
{
public:
    using NuD3D9ProfileDirect3D::NuD3D9ProfileDirect3D;

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentParameters, IDirect3DDevice9** device) override;

    // The machine's adapters: one per display, described through a probe
    // context. Empty when no OpenGL 4.5 context can be made.
    static const std::vector<NuD3D9AdapterProfile>& MachineAdapters();
};
