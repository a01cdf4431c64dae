#pragma once
// What an adapter offers, and the answers of IDirect3D9's queries drawn
// from it. The OpenGL back end builds one profile per display; tests build
// their own and hand them to NuD3D9ProfileDirect3D (or to the hooks), so
// both back ends answer every query by the same rules.
#include "NuD3D9Interfaces.h"

#include <vector>

struct [[gnu::visibility("default")]] NuD3D9AdapterProfile {
    D3DCAPS9 Caps{};
    D3DADAPTER_IDENTIFIER9 Identifier{};
    D3DDISPLAYMODE DesktopMode{};
    // Display modes, listed for every display format alike.
    std::vector<D3DDISPLAYMODE> Modes;
    std::vector<D3DFORMAT> DisplayFormats;
    std::vector<D3DFORMAT> BackBufferFormats;
    // Formats of textures, cube textures and plain surfaces of usage 0.
    std::vector<D3DFORMAT> TextureFormats;
    // Formats of render-target surfaces and textures.
    std::vector<D3DFORMAT> RenderTargetFormats;
    std::vector<D3DFORMAT> DepthFormats;
    // Multisample types (sample counts 2 to 16) offered, each with one quality level.
    std::vector<UINT> SampleCounts;
    HMONITOR Monitor = nullptr;
    MONITORINFOEXA MonitorInfo{};

    // The profile of the OpenGL back end as this machine gives it: the
    // display of that number and the renderer of a probe context.
    static NuD3D9AdapterProfile Describe(UINT display, const char* renderer, UINT maxTextureSize,
                                         UINT maxAnisotropy, const std::vector<UINT>& sampleCounts);

    UINT ModeCount(D3DFORMAT format) const;
    HRESULT EnumMode(D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) const;
    HRESULT CheckDeviceType(D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) const;
    HRESULT CheckDeviceFormat(D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) const;
    HRESULT CheckDeviceMultiSampleType(D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) const;
    HRESULT CheckDepthStencilMatch(D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) const;
    // Checks the creation flags and fills the defaults of the present
    // parameters (size of the window's client area, the desktop format, one
    // back buffer) as device creation and Reset take them.
    HRESULT CompletePresentParameters(HWND focusWindow, D3DPRESENT_PARAMETERS& parameters) const;
    HRESULT CheckBehaviorFlags(DWORD behaviorFlags) const;

    bool OffersTextureFormat(D3DFORMAT format) const;
    bool OffersRenderTargetFormat(D3DFORMAT format) const;
    bool OffersDepthFormat(D3DFORMAT format) const;
};

// IDirect3D9 answering from a list of profiles, one per adapter; a back end
// adds device creation.
class [[gnu::visibility("default")]] NuD3D9ProfileDirect3D : public IDirect3D9
{
public:
    explicit NuD3D9ProfileDirect3D(std::vector<NuD3D9AdapterProfile> adapters);

    ULONG AddRef() override;
    ULONG Release() override;
    UINT GetAdapterCount() override;
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override;
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override;
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HMONITOR GetAdapterMonitor(UINT adapter) override;

    const NuD3D9AdapterProfile* Adapter(UINT adapter) const;

protected:
    ~NuD3D9ProfileDirect3D() override;

private:
    std::vector<NuD3D9AdapterProfile> m_Adapters;
    ULONG m_References = 1;
};

// The monitor record of a handle that an adapter gave out; the rasterizer
// reads its device name and size. FALSE for an unknown handle or a size
// other than 40 or 72.
extern "C" [[gnu::visibility("default")]] BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFOEXA* info);
