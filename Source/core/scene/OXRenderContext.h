/*
 * Gives callers one abstract interface for attaching objects, running a frame, issuing primitives
 * directly, changing rasterizer state and picking. The operations up to the stereo parameters are
 * pure, so only a derived class can be created; this base adds just the handling of the context's
 * player slot, done in its constructor and destructor. Most records are only forward-declared
 * here, which keeps the rasterizer headers out of code that merely holds a render context. Code
 * that fills an OXDrawPrimitiveData or reads an OXRenderStats must include the header that defines
 * it.
 */
#pragma once
// A render context draws a scene into one window. The render engine
// implements it; the operations keep their slot order, since building-block
// libraries call through them. The first render context made on a context
// becomes the context's player render context.
#include "Nu2DVector.h"
#include "NuImageDescEx.h"
#include "NuMatrix.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXObject.h"
#include "XArray.h"

#include <cstdint>

class OX2dEntity;
class OX3dEntity;
class OXCamera;
class OXMaterial;
class OXRasterizerContext;
class OXRenderContext;
class OXRenderObject;
class OXTexture;
class XObjectPointerArray;
struct NuBbox;
struct OXDrawPrimitiveData;
struct OXRenderStats;
struct OXTransformVertexData;
// An opaque declaration: naming the underlying type lets the enum be passed by value without its
// enumerators. The type must stay the same as in OXRasterizerEnums.h, or a source that includes
// both headers will not compile.
enum NU_PRIMITIVE_TYPE : int32_t;

using OXRenderContextCallback = void (*)(OXRenderContext* renderContext, void* argument);

// What a pick found besides the entity.
struct OXPickResult {
    NuVector IntersectionPoint;
    NuVector IntersectionNormal;
    float TexU = 0.0f;
    float TexV = 0.0f;
    float Distance = 0.0f;
    // Starts at -1 rather than 0, since 0 would name the first face.
    int32_t FaceIndex = -1;
    OX_ID Sprite = 0;
};

class OXRenderContext : public OXObject
{
public:
    // Hands this object to the context while only the base part exists. A pure operation called
    // through the player render context at that moment has no implementation to reach, so whatever
    // receives the pointer may store it but must not draw with it yet.
    OXRenderContext(OXContext* context, const char* name = nullptr);
    // No other render context is promoted when the player one goes. With A made first and B
    // second, A holds the slot; destroying A leaves it null although B lives on, and the next
    // render context constructed takes it.
    ~OXRenderContext() override;

    virtual void AddObject(OXRenderObject* object) = 0;
    virtual void AddObjectWithHierarchy(OXRenderObject* object) = 0;
    virtual void RemoveObject(OXRenderObject* object) = 0;
    virtual int IsObjectAttached(OXRenderObject* object) = 0;
    virtual XArray<OX_ID>* Compute3dRootObjects() = 0;
    virtual XArray<OX_ID>* Compute2dRootObjects() = 0;
    // The render manager's background root when background is non-zero, else its foreground root.
    virtual OX2dEntity* Get2dRoot(int background) = 0;
    virtual void DetachAll() = 0;
    virtual void UpdateFromAttachedCamera() = 0;
    // Default arguments are filled in at the call site from the static type, not by the override
    // that runs. Changing one here reaches a separately built caller only when that caller is
    // compiled again.
    virtual void PrepareCameras(uint32_t renderOptions = 0) = 0;
    virtual OXERROR Clear(uint32_t options = 0, uint32_t stencil = 0) = 0;
    virtual OXERROR DrawScene(uint32_t options = 0) = 0;
    virtual OXERROR BackToFront(uint32_t options = 0) = 0;
    virtual OXERROR Render(uint32_t options = 0) = 0;
    virtual int AddPreRenderCallback(OXRenderContextCallback function, void* argument, int temporary = 0) = 0;
    virtual int RemovePreRenderCallback(OXRenderContextCallback function, void* argument) = 0;
    virtual int AddPostRenderCallback(OXRenderContextCallback function, void* argument, int temporary = 0,
                                      int beforeTransparent = 0) = 0;
    virtual int RemovePostRenderCallback(OXRenderContextCallback function, void* argument) = 0;
    virtual int AddPostSpriteRenderCallback(OXRenderContextCallback function, void* argument, int temporary = 0) = 0;
    virtual int RemovePostSpriteRenderCallback(OXRenderContextCallback function, void* argument) = 0;
    virtual OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t flags, int vertexCount) = 0;
    // Indices are 16 bits wide, so one indexed draw can address vertices 0 to 65535 at most.
    virtual uint16_t* GetDrawPrimitiveIndices(int count) = 0;
    virtual void Transform(float* screen, NuVector* point, OX3dEntity* reference = nullptr) = 0;
    // The record carries both input and output, so the caller can read ResultClipFlags from it
    // afterwards. That field is an AND over the vertices: flags of 0x30 and 0x10 give 0x10, while
    // 0x20 and 0x10 give 0, so a bit survives only if every vertex has it.
    virtual void TransformVertices(int vertexCount, OXTransformVertexData* data, OX3dEntity* reference = nullptr) = 0;
    virtual OXERROR GoFullScreen(int width, int height, int bpp, int driverIndex, int refreshRate = 0) = 0;
    virtual OXERROR StopFullscreen() = 0;
    virtual int IsFullScreen() = 0;
    virtual int GetDriverIndex() = 0;
    virtual int ChangeDriver(int driverIndex) = 0;
    virtual void* GetWindowHandle() = 0;
    virtual void ScreenToClient(OXPOINT* point) = 0;
    virtual void ClientToScreen(OXPOINT* point) = 0;
    virtual OXERROR SetWindowRect(NuRect& rect, uint32_t flags = 0) = 0;
    virtual void GetWindowRect(NuRect* rect, int screenRelative = 0) = 0;
    virtual int GetHeight() = 0;
    virtual int GetWidth() = 0;
    virtual OXERROR Resize(int x = 0, int y = 0, int width = 0, int height = 0, uint32_t flags = 0) = 0;
    virtual void SetViewRect(NuRect& rect) = 0;
    virtual void GetViewRect(NuRect* rect) = 0;
    virtual NU_PIXELFORMAT GetPixelFormat(int* bpp = nullptr, int* zbpp = nullptr, int* stencilBpp = nullptr) = 0;
    virtual void SetState(int state, uint32_t value) = 0;
    virtual uint32_t GetState(int state) = 0;
    // Clamping comes before the stage. SetTexture(texture, 1) turns clamping on for stage 0;
    // binding to stage 1 without clamping takes SetTexture(texture, 0, 1).
    virtual void SetTexture(OXTexture* texture, int clamping = 0, int stage = 0) = 0;
    virtual void SetTextureStageState(int state, uint32_t value, int stage = 0) = 0;
    virtual OXRasterizerContext* GetRasterizerContext() = 0;
    virtual void SetClearBackground(int clear = 1) = 0;
    virtual int GetClearBackground() = 0;
    virtual void SetClearZBuffer(int clear = 1) = 0;
    virtual int GetClearZBuffer() = 0;
    virtual void GetGlobalRenderMode(int* shading, int* texture, int* wireframe) = 0;
    virtual void SetGlobalRenderMode(int shading, int texture, int wireframe) = 0;
    virtual void SetCurrentRenderOptions(uint32_t options) = 0;
    virtual uint32_t GetCurrentRenderOptions() = 0;
    virtual void ChangeCurrentRenderOptions(uint32_t add, uint32_t remove) = 0;
    virtual void SetObjectsExtents(NuRect& extents) = 0;
    virtual void GetObjectsExtents(NuRect* extents) = 0;
    virtual void SetAmbientLight(uint32_t color) = 0;
    virtual void SetAmbientLight(float red, float green, float blue) = 0;
    virtual uint32_t GetAmbientLight() = 0;
    virtual void SetFogMode(int mode) = 0;
    virtual void SetFogStart(float start) = 0;
    virtual void SetFogEnd(float end) = 0;
    virtual void SetFogDensity(float density) = 0;
    virtual void SetFogColor(uint32_t color) = 0;
    virtual int GetFogMode() = 0;
    virtual float GetFogStart() = 0;
    virtual float GetFogEnd() = 0;
    virtual float GetFogDensity() = 0;
    virtual uint32_t GetFogColor() = 0;
    virtual int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount,
                              OXDrawPrimitiveData* data) = 0;
    virtual void SetWorldTransformationMatrix(const NuMatrix& matrix) = 0;
    virtual void SetProjectionTransformationMatrix(const NuMatrix& matrix) = 0;
    virtual void SetViewTransformationMatrix(const NuMatrix& matrix) = 0;
    // The three matrix getters return references, not copies. A caller that means to put a matrix
    // back later must copy it before calling the setter, because the reference may then show the
    // new value.
    virtual const NuMatrix& GetWorldTransformationMatrix() = 0;
    virtual const NuMatrix& GetProjectionTransformationMatrix() = 0;
    virtual const NuMatrix& GetViewTransformationMatrix() = 0;
    virtual int SetUserClipPlane(uint32_t index, const float* plane) = 0;
    virtual int GetUserClipPlane(uint32_t index, float* plane) = 0;
    virtual OX3dEntity* Pick(OXPOINT point, OXPickResult* result = nullptr, int ignoreUnpickable = 0) = 0;
    virtual OX3dEntity* Pick(float x, float y, OXPickResult* result = nullptr, int ignoreUnpickable = 0) = 0;
    virtual int RectPick(NuRect& rect, XObjectPointerArray* result, int fullyInside = 1) = 0;
    virtual void AttachViewpointToCamera(OXCamera* camera) = 0;
    virtual void DetachViewpointFromCamera() = 0;
    virtual OXCamera* GetAttachedCamera() = 0;
    virtual OX3dEntity* GetViewpoint() = 0;
    virtual OXMaterial* GetBackgroundMaterial() = 0;
    virtual void GetBoundingBox(NuBbox* box) = 0;
    virtual void GetStats(OXRenderStats* stats) = 0;
    virtual void SetCurrentMaterial(OXMaterial* material, int lit = 1) = 0;
    virtual void SetValid() = 0;
    virtual int DumpToMemory(NuRect* rect, int bufferKind, NuImageDescEx* image) = 0;
    virtual int CopyToVideo(NuRect* rect, int bufferKind, NuImageDescEx* image) = 0;
    virtual int DumpToFile(const char* fileName, NuRect* rect, int bufferKind) = 0;
    virtual void* GetDriverData() = 0;
    virtual void StartRasterizerMode() = 0;
    virtual void StopRasterizerMode() = 0;
    virtual OX2dEntity* Pick2D(const Nu2DVector& point) = 0;
    virtual int SetRenderTarget(OXTexture* texture, int cubeFace = 0) = 0;
    virtual void DeferSceneGraphUpdate(int defer) = 0;
    virtual void SetTransparentMode(int transparent) = 0;
    virtual void AddDirtyRect(NuRect* rect) = 0;
    virtual void RestoreScreenBackup() = 0;
    virtual uint32_t GetUsedStencilBits() = 0;
    virtual void MarkStencilBitsUsed(uint32_t mask) = 0;
    virtual int GetFirstFreeStencilBit() = 0;
    virtual OXDrawPrimitiveData* LockCurrentVB(int vertexCount) = 0;
    virtual int ReleaseCurrentVB() = 0;
    virtual void SetTextureMatrix(const NuMatrix& matrix, int stage = 0) = 0;
    virtual void SetStereoParameters(float focalDistance, float eyeSeparation) = 0;
    virtual void GetStereoParameters(float* focalDistance, float* eyeSeparation) = 0;
    // What a texture stage was last given, for callers that put back what
    // they change: a stage state's value (0 when the stage never had that
    // state), and the stage's texture as a handle of the rasterizer's (0
    // none, -1 never set) that SetTextureHandle binds again. A context
    // without a rasterizer knows nothing.
    virtual int GetTextureStageState(int /*state*/, uint32_t* /*value*/, int /*stage*/ = 0) { return 0; }
    // This operation and its two neighbours have bodies, so an implementation that does not
    // override them still builds. The default GetTextureStageState returns 0 without writing the
    // value, so callers should initialise their variable first.
    virtual int GetTextureHandle(int /*stage*/ = 0) { return -1; }
    // Doing nothing fits the default handle of -1: where no texture was ever set, there is none to
    // put back.
    virtual void SetTextureHandle(int /*handle*/, int /*stage*/ = 0) {}

    // Returns null when the class test fails. A plain static_cast is enough after the test because
    // OXRenderContext derives from OXObject without virtual inheritance, unlike the scene
    // interfaces, which need OXSceneCast.
    static OXRenderContext* Cast(OXObject* object);
};
