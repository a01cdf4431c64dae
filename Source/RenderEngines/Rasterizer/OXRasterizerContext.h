#pragma once
// One per render context: device state, matrices, lights, the render-state
// cache and the tables of device objects, with the drawing operations. The
// base class draws nothing; it is the null rasterizer's context and gives
// every derived context its bookkeeping. Virtual operations keep their slot
// order, since plug-ins are built separately.
#include "NuBbox.h"
#include "NuImageDescEx.h"
#include "NuMatrix.h"
#include "NuRect.h"
#include "OXIndexBufferDesc.h"
#include "OXPixelShaderDesc.h"
#include "OXRasterizerTypes.h"
#include "OXSpriteDesc.h"
#include "OXTextureDesc.h"
#include "OXVertexBufferDesc.h"
#include "OXVertexShaderDesc.h"
#include "XArray.h"

#include <cstdint>

class OXRasterizer;
class OXRasterizerDriver;

class OXRasterizerContext
{
public:
    static constexpr int LightCount = 128;
    static constexpr int RenderStateCount = 256;
    static constexpr int StageCount = 8;

    explicit OXRasterizerContext(OXRasterizerDriver* driver = nullptr);
    virtual ~OXRasterizerContext();
    OXRasterizerContext(const OXRasterizerContext&) = delete;
    OXRasterizerContext& operator=(const OXRasterizerContext&) = delete;

    virtual int Create(void* window, int x, int y, int width, int height, int bpp, int fullscreen, int refreshRate,
                       int zbpp, int stencilBpp);
    virtual int Resize(int x, int y, int width, int height, uint32_t flags);
    virtual int Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, int rectCount, NuRect* rects);
    virtual int BackToFront(int waitVerticalBlank);
    virtual int BeginScene();
    virtual int EndScene();
    virtual int SetLight(uint32_t light, OXLightData* data);
    virtual int EnableLight(uint32_t light, int enable);
    virtual int SetMaterial(OXMaterialData* material);
    virtual int SetViewport(OXViewportData* viewport);
    virtual int SetTransformMatrix(int type, const NuMatrix& matrix);
    virtual int SetRenderState(int state, uint32_t value);
    virtual int GetRenderState(int state, uint32_t* value);
    virtual int ReservedOperation14() { return 0; }
    virtual int ReservedOperation15() { return 0; }
    virtual int ReservedOperation16() { return 0; }
    virtual int ReservedOperation17() { return 0; }
    virtual int SetTexture(int texture, int stage);
    virtual int SetTextureStageState(int stage, int state, uint32_t value);
    virtual int SetVertexShader(int shader);
    virtual int SetPixelShader(int shader);
    virtual int SetVertexShaderConstant(int registerIndex, const void* data, int count);
    virtual int SetPixelShaderConstant(int registerIndex, const void* data, int count);
    virtual int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount, OXDrawPrimitiveData* data);
    virtual int DrawPrimitiveVB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int startVertex, int vertexCount,
                                uint16_t* indices, int indexCount);
    virtual int DrawPrimitiveVBIB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int indexBuffer, int minVertex,
                                  int vertexCount, int startIndex, int indexCount);
    virtual int CreateObject(int index, uint32_t objectType, void* desc);
    virtual int DeleteObject(int index, uint32_t objectType);
    virtual int FlushObjects(uint32_t typeMask);
    virtual void UpdateObjectArrays(OXRasterizer* rasterizer);
    virtual int LoadTexture(int texture, const NuImageDescEx& surface, int mipLevel = -1);
    virtual OXTextureDesc* GetTextureData(int texture);
    virtual int CopyToTexture(int texture, NuRect* source, NuRect* destination, int cubeFace);
    virtual int SetTargetTexture(int texture, int width, int height, int cubeFace);
    virtual int LoadSprite(int sprite, const NuImageDescEx& surface);
    virtual OXSpriteDesc* GetSpriteData(int sprite);
    virtual int DrawSprite(int sprite, NuRect* source, NuRect* destination);
    virtual void* LockVertexBuffer(int vertexBuffer, int startVertex, int vertexCount, uint32_t lockFlags);
    virtual int UnlockVertexBuffer(int vertexBuffer);
    virtual OXVertexBufferDesc* GetVertexBufferData(int vertexBuffer);
    virtual int ReservedOperation41() { return 0; }
    virtual int CopyToMemory(NuRect* rect, int bufferKind, NuImageDescEx& image);
    virtual int CopyFromMemory(NuRect* rect, int bufferKind, const NuImageDescEx& image);
    virtual void* GetDriverData();
    virtual int TransformVertices(int vertexCount, OXTransformVertexData* data);
    virtual int ComputeBoxVisibility(const NuBbox& box, int worldSpace = 0, NuRect* extents = nullptr);
    virtual int ReservedOperation47(int, uint32_t, uint32_t) { return 0; }
    virtual void SetTransparentMode(int transparent);
    virtual void AddDirtyRect(NuRect* rect);
    virtual void RestoreScreenBackup();
    virtual int SetUserClipPlane(uint32_t index, const float* plane);
    virtual int GetUserClipPlane(uint32_t index, float* plane);
    virtual int InitDefaultRenderStates();
    virtual int LoadCubeMapTexture(int texture, const NuImageDescEx& surface, int face, int mipLevel = -1);
    virtual int SetDrawBuffer(int buffer);
    virtual void* LockIndexBuffer(int indexBuffer, int startIndex, int indexCount, uint32_t lockFlags);
    virtual int UnlockIndexBuffer(int indexBuffer);
    virtual OXIndexBufferDesc* GetIndexBufferData(int indexBuffer);

    // The shared dynamic vertex buffer of a format and clipping: its object
    // index (a slot below 256), 0 when the driver has no vertex buffers.
    int GetDynamicVertexBuffer(NU_VERTEX_FORMAT format, uint32_t vertexCount, uint32_t vertexSize, uint32_t clip);
    // Computes the derived matrices named by flags that are not yet valid.
    void UpdateMatrices(uint32_t flags);
    // The model-view matrix of a world matrix: Nu3DMultiplyMatrix(result,
    // view, world) to the bit, in fewer steps.
    static void ModelViewProduct(NuMatrix& result, const NuMatrix& view, const NuMatrix& world);
    // Whether this context's class is this one, which makes the two steps
    // below its own way.
    int TakesOwnWorldBoxTest() const;
    // SetTransformMatrix(OX_MATRIX_WORLD, world) then ComputeBoxVisibility(
    // box, 0, extents) as this class makes them, without the calls through
    // the class: for contexts whose TakesOwnWorldBoxTest holds.
    int SendWorldAndComputeBoxVisibility(const NuMatrix& world, const NuBbox& box, NuRect* extents);
    OXRasterizer* GetRasterizer() const;
    // What a texture stage was last given through SetTexture and
    // SetTextureStageState, for callers that put back what they change: a
    // stage state's value (0 when the stage never had that state since the
    // context began), and the stage's texture index (0 none, -1 never set).
    int GetTextureStageState(int stage, int state, uint32_t* value) const;
    int GetStageTexture(int stage) const;

    OXRasterizerDriver* m_Driver = nullptr;
    int32_t m_PosX = 0;
    int32_t m_PosY = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Bpp = 0;
    int32_t m_ZBpp = 0;
    int32_t m_StencilBpp = 0;
    NU_PIXELFORMAT m_PixelFormat = UNKNOWN_PF; // of the back buffer, when the rasterizer knows it
    int32_t m_RefreshRate = 0;
    int32_t m_Fullscreen = 0;
    int32_t m_Reserved = 0;
    void* m_Window = nullptr;
    int32_t m_SceneBegined = 0;
    uint32_t m_MatrixValid = 0; // OX_MATRIX_VALID_FLAGS
    // Counts changes of the view or the projection matrix.
    uint32_t m_ViewProjectionStamp = 0;
    NuMatrix m_WorldMatrix;
    NuMatrix m_ViewMatrix;
    NuMatrix m_ProjectionMatrix;
    NuMatrix m_ModelViewMatrix;
    NuMatrix m_ViewProjectionMatrix;
    NuMatrix m_TotalMatrix; // world-view-projection
    OXViewportData m_ViewportData;
    XArray<OXTextureDesc*> m_Textures;
    XArray<OXSpriteDesc*> m_Sprites;
    XArray<OXVertexBufferDesc*> m_VertexBuffers;
    XArray<OXIndexBufferDesc*> m_IndexBuffers;
    XArray<OXVertexShaderDesc*> m_VertexShaders;
    XArray<OXPixelShaderDesc*> m_PixelShaders;
    OXMaterialData m_CurrentMaterialData;
    OXLightData m_CurrentLightData[LightCount];
    int32_t m_InverseWinding = 0;
    int32_t m_TransparentMode = 0;
    int32_t m_DirtyWholeScreen = 0;
    XArray<NuRect> m_DirtyRects;
    int32_t m_DisableFilter = 0;
    int32_t m_DisableMipmap = 0;
    int32_t m_Antialias = 0;
    int32_t m_EnsureVertexShader = 0;
    int32_t m_EnableScreenDump = 0;
    OXRenderStateEntry m_StateCache[RenderStateCount];
    int32_t m_RedundantRenderStateChanges = 0;
    int32_t m_AppliedRenderStateChanges = 0;
    int32_t m_Reserved2 = 0;
    // Kept by the base class's SetTexture and SetTextureStageState, which
    // every derived context calls first.
    struct StageRecord {
        uint32_t States[NU_TSS_MAXSTATE] = {};
        uint64_t Known = 0;
        int32_t Texture = -1;
    };
    StageRecord m_StageRecords[StageCount];

private:
    template <class Desc>
    static void GrowTable(XArray<Desc*>& table, int size);
    template <class Desc>
    static int DeleteTableEntry(XArray<Desc*>& table, int index);
    template <class Desc>
    static void FlushTable(XArray<Desc*>& table);
    template <class Desc>
    static Desc* ValidEntry(const XArray<Desc*>& table, int index);
};
