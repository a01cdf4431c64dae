#pragma once
// A Direct3D back end for tests of the code above the layer (the Direct3D 9
// rasterizer): every call on the Direct3D object, the device and its
// resources is recorded, queries are answered from adapter profiles by the
// layer's own rules, and results can be scripted. Nothing is drawn; state is
// kept so that every Get answers what was set, locks hand out memory, and
// Reset refuses while a default-pool resource lives, as on the OpenGL back
// end.
//
// Typical use:
//   NuD3D9AdapterProfile profile = RecordingDirect3D9::DefaultProfile();
//   profile.Caps.DevCaps |= D3DDEVCAPS_PUREDEVICE;        // shape the adapter
//   RecordingDirect3D9Scope scope({profile});             // Direct3DCreate9 now answers with it
//   ... start the rasterizer, create a context ...
//   RecordingDevice9* device = scope.LastDevice();
//   EXPECT_EQ(device->Log().Count("SetRenderState"), 2);
//   EXPECT_TRUE(device->Log().Calls().back().Is("Present"));
//   device->Log().QueueResult("Present", D3DERR_DEVICELOST);  // the next Present only
//   NuD3D9TestHooks::LoseDevice(device);                  // lost until AllowDeviceReset
//
// Shaders are created only when the adapter's caps give a shader version
// (VertexShaderVersion, PixelShaderVersion); otherwise creation answers
// D3DERR_NOTAVAILABLE, as on the OpenGL back end.
//
// Arguments are logged as integers in call order (Clear, StretchRect and
// UpdateSurface add the rectangles and the point they are given after the
// fixed arguments): numbers as they are,
// floats as their bits, objects of this back end by address, other
// pointers as 1 (given) or 0 (null).
#include "NuD3D9.h"
#include "NuD3D9TestHooks.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RecordedDeviceCall {
    std::string Method;
    std::vector<int64_t> Arguments;

    // The method, and the first arguments when given.
    bool Is(const char* method, std::initializer_list<int64_t> leading = {}) const;
    std::string Text() const;
};

class RecordingLog
{
public:
    const std::vector<RecordedDeviceCall>& Calls() const { return m_Calls; }
    size_t Count(const char* method) const;
    // Calls of the method whose first arguments are these.
    size_t Count(const char* method, std::initializer_list<int64_t> leading) const;
    void Clear() { m_Calls.clear(); }

    // Every later call of the method answers this (D3D_OK restores the default).
    void SetResult(const char* method, HRESULT result) { m_Results[method] = result; }
    // The next call of the method answers this, ahead of SetResult.
    void QueueResult(const char* method, HRESULT result) { m_Queued[method].push_back(result); }

    // For the back end: logs the call and gives the scripted answer, or the fallback.
    HRESULT Record(const char* method, std::initializer_list<int64_t> arguments, HRESULT fallback = D3D_OK);
    HRESULT Record(const char* method, std::vector<int64_t> arguments, HRESULT fallback = D3D_OK);

private:
    std::vector<RecordedDeviceCall> m_Calls;
    std::map<std::string, HRESULT> m_Results;
    std::map<std::string, std::deque<HRESULT>> m_Queued;
};

class RecordingDevice9;

class RecordingDirect3D9 final : public NuD3D9ProfileDirect3D
{
public:
    explicit RecordingDirect3D9(std::vector<NuD3D9AdapterProfile> adapters);

    // A profile like the OpenGL back end's on a headless display, without
    // asking OpenGL: hardware transform and lighting, no pure device.
    static NuD3D9AdapterProfile DefaultProfile();

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* presentParameters, IDirect3DDevice9** device) override;

    RecordingLog& Log() { return m_Log; }
    // Devices created so far, alive or not (alive ones only are valid).
    const std::vector<RecordingDevice9*>& Devices() const { return m_Devices; }
    void Forget(RecordingDevice9* device);

private:
    RecordingLog m_Log;
    std::vector<RecordingDevice9*> m_Devices;
};

// While it lives, Direct3DCreate9 answers with a RecordingDirect3D9 of these
// adapters (the hook is process-wide: one scope at a time).
class RecordingDirect3D9Scope
{
public:
    explicit RecordingDirect3D9Scope(std::vector<NuD3D9AdapterProfile> adapters = {RecordingDirect3D9::DefaultProfile()});
    ~RecordingDirect3D9Scope();
    RecordingDirect3D9Scope(const RecordingDirect3D9Scope&) = delete;
    RecordingDirect3D9Scope& operator=(const RecordingDirect3D9Scope&) = delete;

    // The objects Direct3DCreate9 made during the scope (the scope holds a reference on each).
    const std::vector<RecordingDirect3D9*>& Objects() const { return m_Objects; }
    RecordingDirect3D9* Last() const { return m_Objects.empty() ? nullptr : m_Objects.back(); }
    RecordingDevice9* LastDevice() const;

    static IDirect3D9* Create(UINT sdkVersion);

private:
    std::vector<NuD3D9AdapterProfile> m_Adapters;
    std::vector<RecordingDirect3D9*> m_Objects;
};

// The device; its own log records its calls and those of its resources.
class RecordingDevice9 final : public IDirect3DDevice9, public NuD3D9LossControl
{
public:
    RecordingDevice9(RecordingDirect3D9* direct3D, const NuD3D9AdapterProfile& adapter, DWORD behaviorFlags,
                     const D3DPRESENT_PARAMETERS& parameters);

    RecordingLog& Log() { return m_Log; }
    const D3DPRESENT_PARAMETERS& Parameters() const { return m_Parameters; }
    DWORD BehaviorFlags() const { return m_BehaviorFlags; }
    bool InScene() const { return m_InScene; }
    // Resources alive now, and how many of them a Reset would refuse.
    size_t LiveResourceCount() const { return m_Live.size(); }
    size_t DefaultPoolResourceCount() const;

    // The state as set.
    DWORD RenderState(DWORD state) const;
    DWORD StageState(DWORD stage, DWORD type) const;
    DWORD SamplerState(DWORD sampler, DWORD type) const;
    IDirect3DBaseTexture9* Texture(DWORD stage) const;
    DWORD FVF() const { return m_FVF; }

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** direct3D) override;
    HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
    HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* presentParameters) override;
    HRESULT Present(const RECT* sourceRect, const RECT* destinationRect, HWND destinationWindow,
                    const void* dirtyRegion) override;
    HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                          IDirect3DSurface9** surface) override;
    HRESULT GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** texture, HANDLE* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               HANDLE* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD multisampleQuality, BOOL discard, IDirect3DSurface9** surface,
                                      HANDLE* sharedHandle) override;
    HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
    HRESULT UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                          const POINT* destinationPoint) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
    HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                        const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter) override;
    HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) override;
    HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* depthStencil) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** depthStencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(IDirect3DStateBlock9** stateBlock) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT vertexCount,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                    IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;
    HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
    HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override;
    HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
    HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override;

    void SimulateDeviceLoss() override { m_Loss = 1; }
    void AllowDeviceReset() override
    {
        if (m_Loss == 1)
            m_Loss = 2;
    }
    size_t FixedFunctionProgramCount() const override { return 0; }

    // For the resources of this device.
    void Track(IDirect3DUnknown9* resource, D3DPOOL pool);
    void Untrack(IDirect3DUnknown9* resource);
    bool Recording() const { return m_RecordingBlock; }

protected:
    ~RecordingDevice9() override;

private:
    void CreateSwapSurfaces();
    void DropSwapSurfaces();
    void Rebind(IDirect3DUnknown9*& slot, IDirect3DUnknown9* object);

    ULONG m_References = 1;
    RecordingDirect3D9* m_Direct3D;
    NuD3D9AdapterProfile m_Adapter;
    DWORD m_BehaviorFlags;
    D3DPRESENT_PARAMETERS m_Parameters;
    RecordingLog m_Log;
    int m_Loss = 0; // 1 lost, 2 resettable
    bool m_InScene = false;
    bool m_RecordingBlock = false;
    std::map<DWORD, DWORD> m_RenderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> m_StageStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> m_SamplerStates;
    std::map<DWORD, D3DMATRIX> m_Transforms;
    std::map<DWORD, D3DLIGHT9> m_Lights;
    std::map<DWORD, BOOL> m_LightEnabled;
    std::map<DWORD, std::vector<float>> m_ClipPlanes;
    D3DVIEWPORT9 m_Viewport{};
    D3DMATERIAL9 m_Material{};
    DWORD m_FVF = 0;
    IDirect3DUnknown9* m_Textures[16] = {};
    IDirect3DUnknown9* m_Streams[16] = {};
    UINT m_StreamOffsets[16] = {};
    UINT m_StreamStrides[16] = {};
    IDirect3DUnknown9* m_Indices = nullptr;
    IDirect3DUnknown9* m_Declaration = nullptr;
    IDirect3DUnknown9* m_RenderTarget = nullptr;
    IDirect3DUnknown9* m_DepthStencil = nullptr;
    IDirect3DSurface9* m_BackBuffer = nullptr;
    IDirect3DSurface9* m_AutoDepthStencil = nullptr;
    std::map<IDirect3DUnknown9*, D3DPOOL> m_Live;
};
