/*
 * Declares the device that keeps Direct3D 9 state on the CPU and brings OpenGL up to date lazily.
 * Calls from the application land in m_State and the binding members, and two kinds of marks
 * record what is stale: bits in m_Dirty for OpenGL's own state, and version numbers for groups of
 * shader uniforms. A draw then works through the private helpers, starting from PrepareDraw.
 * Objects made by the device hold on to it through the small public section for registration, the
 * current context and the scratch framebuffers.
 */
#pragma once
// IDirect3DDevice9 over an OpenGL 4.5 compatibility context.
//
// Conventions that make OpenGL draw as Direct3D does: the back buffer and
// every render target are framebuffer objects rendered with
// glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE), so their first row in
// memory is the top row and texture coordinates need no flip; matrices are
// uploaded as Direct3D lays them out (row vectors); Direct3D's culling
// directions, first-vertex flat shading and pixel centres on whole
// coordinates are kept. Present flips and scales the back buffer into the
// window (or the child window's region of it).
#include "NuD3D9AdapterProfile.h"
#include "NuD3D9TestHooks.h"
#include "NuGL.h"
#include "NuGLContext.h"
#include "NuGLDeviceState.h"
#include "NuGLFixedFunction.h"

#include <memory>
#include <unordered_map>
#include <vector>

// The class holds these only as pointers or takes them by reference, so their headers are needed
// just where members are used.
class NuGLObject;
class NuGLSurface;
class NuGLStateBlock;
class NuGLTextureStorage;
class NuGLVertexBuffer;
class NuGLIndexBuffer;
class NuGLVertexDeclaration;
struct NuGLStateChange;

// Constructor and destructor are private: a device comes from Create and goes when Release brings
// the count to zero.
class NuGLDevice final : public IDirect3DDevice9, public NuD3D9LossControl
{
public:
    // Null with the failure in result.
    static NuGLDevice* Create(IDirect3D9* direct3D, const NuD3D9AdapterProfile& adapter, HWND focusWindow,
                              DWORD behaviorFlags, D3DPRESENT_PARAMETERS& parameters, HRESULT& result);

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

    // These two drive the loss state by hand. While it is not None, Clear and the draws succeed
    // without effect and Present reports a lost device.
    void SimulateDeviceLoss() override;
    void AllowDeviceReset() override;
    size_t FixedFunctionProgramCount() const override { return m_Programs.Count(); }

    // For the objects of this device.
    bool MakeCurrent();
    // The list holds plain pointers without references, so an object has to unregister before its
    // memory goes.
    void Register(NuGLObject* object);
    void Unregister(NuGLObject* object);
    const NuD3D9AdapterProfile& Adapter() const { return m_Adapter; }
    // The contents last only until the next user attaches something; Present uses number 0 as its
    // blit source.
    GLuint ScratchFramebuffer(int which);
    // A texture's name is going: no stage may count it as bound any more.
    void ForgetTextureName(GLuint name);
    // Re-applies the state a state block recorded.
    HRESULT ApplyStateChange(const NuGLStateChange& change);
    void CaptureStateChange(NuGLStateChange& change) const;

private:
    // A set bit means that OpenGL may be behind m_State. The helper that applies a group clears
    // its bit, so code that changes OpenGL state directly has to raise the matching bit
    // afterwards.
    enum DirtyBits : uint32_t {
        // The program must be looked up again, because something that enters the shader key has
        // changed.
        DirtyKey = 1u << 0,
        // Covers the colour write mask as well as blending.
        DirtyBlend = 1u << 1,
        DirtyDepth = 1u << 2,
        DirtyStencil = 1u << 3,
        // Covers culling, multisampling, fill mode and depth bias.
        DirtyRaster = 1u << 4,
        DirtyClipEnable = 1u << 5,
        DirtyViewport = 1u << 6,
        DirtyTextures = 1u << 7,
        DirtySamplers = 1u << 8,
        // Covers the index buffer too, since OpenGL keeps that binding in the vertex array.
        DirtyStreams = 1u << 9,
        DirtyFramebuffer = 1u << 10,
        // Also sets bits that have no name; that is harmless because m_Dirty is tested against
        // named bits.
        DirtyAll = 0xFFFFFFFFu
    };
    // Lost refuses Reset, Resettable permits it, and a Reset that succeeds returns to None.
    enum class Loss { None, Lost, Resettable };

    NuGLDevice(IDirect3D9* direct3D, const NuD3D9AdapterProfile& adapter, HWND focusWindow, DWORD behaviorFlags,
               std::unique_ptr<NuGLContext> context);
    ~NuGLDevice() override;

    bool InitializeContextState();
    bool CreateSwapSurfaces(const D3DPRESENT_PARAMETERS& parameters);
    void DestroySwapSurfaces();
    void ResetState();
    void EnterFullscreen(bool fullscreen);
    void ReleaseBindings();

    // Drawing.
    bool PrepareDraw();
    // Marks depth, stencil and raster state dirty, so it has to run before ApplyFixedStates.
    void BindFramebuffer();
    void BindProgram();
    // Needs a bound program, as it dereferences m_Program without a test.
    void UploadUniforms();
    void ApplyFixedStates();
    void ApplySamplers();
    bool BindVertexStreams(INT baseVertex);
    // The reference is to m_Layout, whose contents change when the FVF or declaration does.
    const NuGLVertexLayout& CurrentLayout();
    void MarkRenderTargetDrawn();

    // State changes through the recording state block, if any.
    bool Recording(const NuGLStateChange& change);
    void OnRenderStateChanged(DWORD state);
    void OnStageStateChanged(DWORD stage, DWORD type);
    void InvalidateViewport();
    NuGLSurface* RenderTargetSurface() const { return m_RenderTarget; }
    void SetBinding(NuGLObject*& slot, NuGLObject* object);

    // Starts at 1, the reference that Create hands to its caller.
    ULONG m_References = 1;
    // Counted by hand: the constructor adds a reference and the destructor releases it.
    IDirect3D9* m_Direct3D;
    // A copy, so the device does not depend on the profile passed to Create staying alive.
    NuD3D9AdapterProfile m_Adapter;
    HWND m_FocusWindow;
    DWORD m_BehaviorFlags;
    std::unique_ptr<NuGLContext> m_Context;
    // The completed parameters of the last successful Create or Reset.
    D3DPRESENT_PARAMETERS m_Parameters{};
    Loss m_Loss = Loss::None;
    bool m_InScene = false;
    bool m_PureDevice = false;
    // What was last asked of the window, so that a repeated request does nothing.
    bool m_Fullscreen = false;

    // Holds counted pointers to textures, streams, indices and declaration; ReleaseBindings gives
    // them back.
    NuGLDeviceState m_State{};
    NuGLStateBlock* m_RecordingBlock = nullptr;
    // The first two surfaces belong to the device. The other two are what is bound now and often
    // point to the same objects, in which case no reference is held for the binding.
    NuGLSurface* m_BackBuffer = nullptr;
    NuGLSurface* m_AutoDepthStencil = nullptr;
    NuGLSurface* m_RenderTarget = nullptr;
    NuGLSurface* m_DepthStencil = nullptr;
    std::vector<NuGLObject*> m_Objects;

    // OpenGL objects of the device.
    GLuint m_DrawFramebuffer = 0;
    GLuint m_ScratchFramebuffers[2] = {};
    GLuint m_VertexArray = 0;
    GLuint m_Samplers[NuGLStageCount] = {};
    uint32_t m_Dirty = DirtyAll;
    // One bit for each stage, read only when DirtySamplers is set; both are needed for a sampler
    // change to reach OpenGL.
    uint32_t m_DirtySamplerStages = 0xFF;
    // The current version of each uniform group. A program keeps the versions it last received, so
    // many programs can lag behind by different amounts without a shared dirty flag.
    uint64_t m_Versions[NuGLUniformGroupCount] = {};
    // Numbers come from one rising counter, so an old version is not mistaken for a new one.
    uint64_t m_NextVersion = 1;
    NuGLProgramCache m_Programs;
    // Points to an entry of m_Programs, or is null when the next draw has to look one up.
    NuGLProgram* m_Program = nullptr;
    NuGLVertexLayout m_Layout{};
    // Cleared on a change of FVF or declaration and on a state reset; CurrentLayout rebuilds
    // m_Layout then.
    bool m_LayoutValid = false;
    // A layout depends on nothing but its FVF code, so entries stay good across Reset.
    std::unordered_map<DWORD, NuGLVertexLayout> m_FVFLayouts;
    // The names OpenGL has bound, which may lag behind m_State.Textures until the next draw.
    GLuint m_BoundTextures[NuGLStageCount] = {};
    GLenum m_BoundTargets[NuGLStageCount] = {};
    // Bit n stands for attribute location n, as enabled in m_VertexArray.
    uint32_t m_EnabledAttributes = 0;
    INT m_BoundBaseVertex = 0;
};
