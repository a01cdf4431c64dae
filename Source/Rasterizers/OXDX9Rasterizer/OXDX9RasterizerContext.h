#pragma once
// A rasterizer context over a Direct3D 9 device: creation on a window,
// presentation and recovery from a lost device, the render-state cache,
// transforms and lights, textures with their stages and samplers, render
// targets, sprites, shaders, buffers and drawing, and screen copies.
// Operations answer 1 for success and 0 for failure; Direct3D results are
// tested, never passed on.
#include "NuD3D9.h"
#include "OXRasterizerContext.h"
#include "XHashTable.h"

#include <cstdint>

class OXDX9IndexBufferDesc;
class OXDX9Rasterizer;
class OXDX9RasterizerDriver;
class OXDX9TextureDesc;
class OXDX9VertexBufferDesc;
struct OXDX9StageBlend;

// What GetDriverData hands out: the device in the seventh slot.
struct OXDX9DriverData {
    static constexpr int DeviceSlot = 6;
    void* Slots[8];
    uint32_t Version;
};

// The argument record of LoadTextureFromFile.
struct OXTextureFileLoadDesc {
    uint32_t PixelFormat; // NU_PIXELFORMAT
    uint32_t MipLevelCount;
    uint32_t ColorKey; // ARGB
    uint32_t Dynamic;
};
static_assert(sizeof(OXTextureFileLoadDesc) == 16);

class OXDX9RasterizerContext : public OXRasterizerContext
{
public:
    static constexpr int StageCount = 8;
    static constexpr int FilterValueCount = 8;
    static constexpr int BlendModeCount = 10;
    static constexpr int TargetDepthSurfaceCount = 256;
    static constexpr int StreamCount = 8;

    explicit OXDX9RasterizerContext(OXDX9RasterizerDriver* driver);
    ~OXDX9RasterizerContext() override;

    // The framework's operations, in slot order.
    int Create(void* window, int x, int y, int width, int height, int bpp, int fullscreen, int refreshRate, int zbpp,
               int stencilBpp) override;
    int Resize(int x, int y, int width, int height, uint32_t flags) override;
    int Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, int rectCount, NuRect* rects) override;
    int BackToFront(int waitVerticalBlank) override;
    int BeginScene() override;
    int EndScene() override;
    int SetLight(uint32_t light, OXLightData* data) override;
    int EnableLight(uint32_t light, int enable) override;
    int SetMaterial(OXMaterialData* material) override;
    int SetViewport(OXViewportData* viewport) override;
    int SetTransformMatrix(int type, const NuMatrix& matrix) override;
    int SetRenderState(int state, uint32_t value) override;
    int GetRenderState(int state, uint32_t* value) override;
    int SetTexture(int texture, int stage) override;
    int SetTextureStageState(int stage, int state, uint32_t value) override;
    int SetVertexShader(int shader) override;
    int SetPixelShader(int shader) override;
    int SetVertexShaderConstant(int registerIndex, const void* data, int count) override;
    int SetPixelShaderConstant(int registerIndex, const void* data, int count) override;
    int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount, OXDrawPrimitiveData* data) override;
    int DrawPrimitiveVB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int startVertex, int vertexCount, uint16_t* indices,
                        int indexCount) override;
    int DrawPrimitiveVBIB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int indexBuffer, int minVertex, int vertexCount,
                          int startIndex, int indexCount) override;
    int CreateObject(int index, uint32_t objectType, void* desc) override;
    int LoadTexture(int texture, const NuImageDescEx& surface, int mipLevel = -1) override;
    int CopyToTexture(int texture, NuRect* source, NuRect* destination, int cubeFace) override;
    int SetTargetTexture(int texture, int width, int height, int cubeFace) override;
    int DrawSprite(int sprite, NuRect* source, NuRect* destination) override;
    void* LockVertexBuffer(int vertexBuffer, int startVertex, int vertexCount, uint32_t lockFlags) override;
    int UnlockVertexBuffer(int vertexBuffer) override;
    int CopyToMemory(NuRect* rect, int bufferKind, NuImageDescEx& image) override;
    int CopyFromMemory(NuRect* rect, int bufferKind, const NuImageDescEx& image) override;
    void* GetDriverData() override;
    void SetTransparentMode(int transparent) override;
    void AddDirtyRect(NuRect* rect) override;
    void RestoreScreenBackup() override;
    int SetUserClipPlane(uint32_t index, const float* plane) override;
    int GetUserClipPlane(uint32_t index, float* plane) override;
    int LoadCubeMapTexture(int texture, const NuImageDescEx& surface, int face, int mipLevel = -1) override;
    int SetDrawBuffer(int buffer) override;
    void* LockIndexBuffer(int indexBuffer, int startIndex, int indexCount, uint32_t lockFlags) override;
    int UnlockIndexBuffer(int indexBuffer) override;
    // After the framework's slots.
    virtual int LoadTextureFromFile(int texture, const char* fileName, const OXTextureFileLoadDesc* desc);

    // Device set-up and loss.
    void SelectMultisample();
    int UpdateSurfaceInfo();
    int SetInitialRenderStates();
    void FillDriverData();
    void OnDeviceLost();
    void ReleaseDefaultPoolResources();
    HRESULT ResetDevice();
    void ReleaseDevice();
    void ResetStateCaches();
    void ReleaseStateBlocks();

    // Objects.
    int CreateVertexBufferObject(int index, const OXVertexBufferDesc* desc);
    int CreateIndexBufferObject(int index, const OXIndexBufferDesc* desc);
    int CreateVertexShaderObject(int index, const OXVertexShaderDesc* desc);
    int CreatePixelShaderObject(int index, const OXPixelShaderDesc* desc);
    int CreateTextureObject(int index, const OXTextureDesc* desc);
    // The descriptor gives the sprite's size, format and flags.
    int CreateSpriteObject(int index, const OXTextureDesc* desc);

    // Textures.
    // Copies or converts the image into a locked level; 0 when the level's
    // format has no engine pixel format, the image no pixels, or a
    // compressed level would need a conversion.
    static int CopyImageToSurface(const D3DSURFACE_DESC& level, const D3DLOCKED_RECT& locked,
                                  const NuImageDescEx& image);
    // A depth-stencil surface of at least the size, kept by size class.
    IDirect3DSurface9* GetTargetDepthSurface(int width, int height);

    // Drawing.
    int DrawFromVertexBuffer(NU_PRIMITIVE_TYPE type, OXDX9VertexBufferDesc* buffer, int startVertex, int vertexCount,
                             const uint16_t* indices, int indexCount, uint32_t clipping);
    void SetupVertexStreams(IDirect3DVertexBuffer9* buffer, uint32_t format, UINT offset, UINT stride);
    int CreateVertexDeclarationFromFVF(uint32_t fvf, IDirect3DVertexDeclaration9** declaration);
    void ResetStreamCache();
    void ReleaseDynamicIndexBuffers();

    OXDX9RasterizerDriver* GetDX9Driver() const { return m_DX9Driver; }

    IDirect3DDevice9* m_Device = nullptr;
    D3DPRESENT_PARAMETERS m_PresentParams{};
    OXDX9DriverData m_DriverData{};
    int32_t m_SoftwareVertexProcessing = 0;
    OXDX9IndexBufferDesc* m_DynamicIndexBuffers[2] = {};
    int32_t m_TargetTexture = 0;
    IDirect3DSurface9* m_SavedRenderTarget = nullptr;
    IDirect3DSurface9* m_SavedDepthSurface = nullptr;
    int32_t m_Busy = 1;
    IDirect3DSurface9* m_ScreenBackup = nullptr;
    int32_t m_CurrentVertexShader = 0;
    uint32_t m_CurrentFVF = 0;
    IDirect3DVertexBuffer9* m_CurrentStream = nullptr;
    int32_t m_CurrentStride = 0;
    int32_t m_CurrentPixelShader = 0;
    IDirect3DStateBlock9* m_MinFilterBlocks[FilterValueCount][StageCount] = {};
    IDirect3DStateBlock9* m_MagFilterBlocks[FilterValueCount][StageCount] = {};
    IDirect3DStateBlock9* m_BlendBlocks[BlendModeCount][StageCount] = {};
    IDirect3DSurface9* m_TargetDepthSurfaces[TargetDepthSurfaceCount] = {};
    XHashTable<IDirect3DVertexDeclaration9*, uint32_t> m_VertexDeclarations{16};
    OXDX9Rasterizer* m_Rasterizer = nullptr;
    // One bit per transform whose last matrix sent was the identity: world
    // 0x1, view 0x2, projection 0x4, texture stage n 0x8 << n.
    uint32_t m_TransformIdentityMask = 0;

private:
    void ReadWindowPlacement(void* window, OXRECT& rectangle);
    void FillPresentParameters(void* window, int width, int height, int fullscreen, int refreshRate,
                               D3DFORMAT backBufferFormat);
    DWORD BehaviorFlags() const;
    void ClearDirtyRects();
    void ResetRenderStateCache();
    void RecordStateBlocks();
    int SetFilterStates(DWORD stage, int state, uint32_t value);
    int SetStageOperations(DWORD stage, const OXDX9StageBlend& operations);
    int SetStageBlend(DWORD stage, uint32_t value);
    // Null textures on the device's stages (those that hold one only).
    void UnbindTextureStages(bool boundOnly);
    DWORD StageCountOfDevice() const;
    // The texture of an index when it has a descriptor with a Direct3D texture.
    OXDX9TextureDesc* TextureOf(int index) const;
    // A face below 0 uploads into a 2D texture.
    int UploadTexture(int index, const NuImageDescEx& image, int face, int mipLevel);
    // Flags, image description, pitch and mipmap count of the descriptor's texture.
    int FillTextureDesc(OXDX9TextureDesc& desc, uint32_t flags);
    void ReleaseDeclarations();
    void UnbindTextureTargets();
    template <class Desc, class Base>
    int CreateShaderObject(XArray<Base*>& table, int index, const Base* desc);
    template <class Desc>
    void* LockDynamic(Desc& desc, uint32_t count, uint32_t elementSize, uint32_t& start);
    OXDX9IndexBufferDesc* DynamicIndexBuffer(int indexCount, uint32_t clipping);

    OXDX9RasterizerDriver* m_DX9Driver = nullptr;
};
