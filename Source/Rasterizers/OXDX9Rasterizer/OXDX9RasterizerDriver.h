#pragma once
// One Direct3D 9 adapter as a driver of the framework: its description,
// modes, texture formats and capabilities, and the format choices that its
// contexts and textures make.
#include "NuD3D9.h"
#include "OXRasterizerDriver.h"
#include "XArray.h"

#include <cstdint>

class OXDX9Rasterizer;
class OXTextureDesc;

class OXDX9RasterizerDriver : public OXRasterizerDriver
{
public:
    explicit OXDX9RasterizerDriver(OXDX9Rasterizer* rasterizer);
    ~OXDX9RasterizerDriver() override;

    OXRasterizerContext* CreateContext() override;

    // 1 when the adapter is usable; the lists stay untouched otherwise.
    int InitializeCaps(int adapter, D3DDEVTYPE deviceType);

    // Format choices; each gives a Direct3D format or 0 for none.
    D3DFORMAT FindDisplayFormat(int wantedBits, int windowed);
    D3DFORMAT FindDepthFormat(D3DFORMAT adapterFormat, int depthBits, int stencilBits);
    int IsFormatSupported(D3DFORMAT adapterFormat, D3DFORMAT format);
    int IsDepthFormatCompatible(D3DFORMAT adapterFormat, D3DFORMAT depthFormat);
    int CheckTextureFormat(D3DFORMAT format, D3DFORMAT adapterFormat, DWORD usage);
    D3DFORMAT FindNearestTextureFormat(const OXTextureDesc* desc, D3DFORMAT adapterFormat, DWORD usage);

    OXDX9Rasterizer* GetDX9Rasterizer() const { return m_Rasterizer; }
    IDirect3D9* Direct3D() const;

    int32_t m_Initialised = 0;
    uint32_t m_Adapter = 0;
    D3DDEVTYPE m_DeviceType = D3DDEVTYPE_HAL;
    D3DCAPS9 m_Caps{};
    D3DADAPTER_IDENTIFIER9 m_Identifier{};
    XArray<D3DFORMAT> m_DisplayFormats;
    int32_t m_HasTnL = 0;

private:
    void AddDisplayModes(const D3DDISPLAYMODE& desktop);
    void AddDisplayMode(const D3DDISPLAYMODE& mode);
    void AddTextureFormats();
    void FillCapabilities(int adapter);
    void FillDescription(int adapter);
    int CheckFormat(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format);
    int CheckType(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, int windowed);
    int AcceptsDepthFormat(D3DFORMAT adapterFormat, D3DFORMAT depthFormat);
    void FillDefaultTextureFormats(D3DFORMAT adapterFormat, DWORD usage);

    OXDX9Rasterizer* m_Rasterizer = nullptr;
};
