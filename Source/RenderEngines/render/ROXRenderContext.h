#pragma once
// A render context: a window (or a part of it) drawn through one rasterizer
// context of one driver. It owns one bit of the render manager's pool of
// render-context masks while it lives.
//
// The operations are implemented in several files:
//   ROXRenderContext.cpp        construction, object slots, options, pass-through
//   ROXRenderContextWindow.cpp  creation, window, size, driver, full screen, projection
//   ROXRenderContextScene.cpp   attached objects, camera, fog and ambient (OXSceneRenderList)
//   ROXRenderContextRender.cpp  frame cycle, callbacks, statistics, immediate drawing
//   ROXDrawList.cpp             OXSceneRenderList::Draw, 3D-sprite batches
//   ROXSceneGraph.cpp           DeferSceneGraphUpdate
//   ROXRenderContextPick.cpp    picking
#include "Nu2DVector.h"
#include "NuBbox.h"
#include "NuFrustum.h"
#include "NuImageDescEx.h"
#include "NuMatrix.h"
#include "NuMemory.h"
#include "NuRect.h"
#include "NuTimeProfiler.h"
#include "NuVector.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXMaterial.h"
#include "OXRenderStats.h"
#include "XArray.h"
#include "XObjectPointerArray.h"
#include "XString.h"

#include <cstdint>

class OXRasterizerContext;
class OXRasterizerDriver;
class ROX2dEntity;
class ROX3dEntity;
class ROXCamera;
class ROXMaterial;
class ROXRenderContext;
class ROXRenderManager;
class ROXRenderObject;
class ROXSprite3D;
class ROXTexture;

// Render options of a render context ("Render Options" flags).
constexpr uint32_t ROX_RENDER_BACKGROUNDSPRITES = 0x1;
constexpr uint32_t ROX_RENDER_FOREGROUNDSPRITES = 0x2;
constexpr uint32_t ROX_RENDER_USECAMERARATIO = 0x8;
constexpr uint32_t ROX_RENDER_CLEARZ = 0x10;
constexpr uint32_t ROX_RENDER_CLEARBACK = 0x20;
constexpr uint32_t ROX_RENDER_CLEARSTENCIL = 0x40;
constexpr uint32_t ROX_RENDER_BUFFERSWAPPING = 0x80;
constexpr uint32_t ROX_RENDER_CLEARVIEWPORT = 0x100;
constexpr uint32_t ROX_RENDER_WAITVBL = 0x200;
constexpr uint32_t ROX_RENDER_DISABLE3D = 0x400;
constexpr uint32_t ROX_RENDER_SUBVIEWRENDER = 0x800;
constexpr uint32_t ROX_RENDER_2DONLY = 0x1000;
constexpr uint32_t ROX_RENDER_MAINRENDERCONTEXT = 0x10000;
constexpr uint32_t ROX_RENDER_DEFAULTSETTINGS = 0xFF;

// Resize flags.
constexpr uint32_t ROX_RESIZE_NOMOVE = 0x1;
constexpr uint32_t ROX_RESIZE_NOSIZE = 0x2;


struct OXRenderContextSettings {
    int32_t PosX = 0;
    int32_t PosY = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Bpp = 0;
    int32_t ZBpp = 0;
    int32_t StencilBpp = 0;
};
static_assert(sizeof(OXRenderContextSettings) == 28);

struct OXRenderCallbackEntry {
    void* Function = nullptr;
    void* Argument = nullptr;
    int32_t Temporary = 0;
};

// Pre and post callbacks of a render context, render object or mesh, plus
// one main callback allocated on first use.
class OXRenderCallbackList
{
public:
    OXRenderCallbackList() = default;
    ~OXRenderCallbackList() { delete m_Callback; }
    OXRenderCallbackList(const OXRenderCallbackList&) = delete;
    OXRenderCallbackList& operator=(const OXRenderCallbackList&) = delete;

    int AddPreCallback(void* function, void* argument, int temporary, ROXRenderManager* renderManager);
    int AddPostCallback(void* function, void* argument, int temporary, ROXRenderManager* renderManager);
    int RemovePreCallback(void* function, void* argument);
    int RemovePostCallback(void* function, void* argument);
    int SetCallback(void* function, void* argument);
    int RemoveCallback();
    void Clear();

    XArray<OXRenderCallbackEntry> m_PreCallbacks;
    XArray<OXRenderCallbackEntry> m_PostCallbacks;
    OXRenderCallbackEntry* m_Callback = nullptr;
};

// System-memory vertex arrays behind GetDrawPrimitiveStructure; every array
// is 16-byte aligned (NuNewAligned) and freed with NuDeleteAligned.
struct ROXDrawPrimitiveBuffers {
    static constexpr int TextureSetCount = 8;

    OXDrawPrimitiveData Data;
    int32_t VertexCapacity = 0;
    void* Positions = nullptr;
    void* Normals = nullptr;
    void* Diffuse = nullptr;
    void* Specular = nullptr;
    void* TextureCoordinates[TextureSetCount] = {};
    uint16_t* Indices = nullptr;
    int32_t IndexCapacity = 0;

    ROXDrawPrimitiveBuffers() = default;
    ~ROXDrawPrimitiveBuffers()
    {
        FreeVertices();
        FreeIndices();
    }
    ROXDrawPrimitiveBuffers(const ROXDrawPrimitiveBuffers&) = delete;
    ROXDrawPrimitiveBuffers& operator=(const ROXDrawPrimitiveBuffers&) = delete;

    void FreeVertices()
    {
        for (void** array : {&Positions, &Normals, &Diffuse, &Specular}) {
            NuDeleteAligned(*array);
            *array = nullptr;
        }
        for (void*& array : TextureCoordinates) {
            NuDeleteAligned(array);
            array = nullptr;
        }
        VertexCapacity = 0;
    }
    void FreeIndices()
    {
        NuDeleteAligned(Indices);
        Indices = nullptr;
        IndexCapacity = 0;
    }
};

struct ROXPickListEntry {
    NuRect Rect;
    ROX3dEntity* Entity = nullptr;
};

struct ROXSubViewEntry {
    NuRect Rect;
    uint32_t RenderFlags = 0;
    OX_ID CameraId = 0;
};

// What a 3D entity's ray test fills.
struct ROXIntersectionDesc {
    ROX3dEntity* Object = nullptr;
    NuVector IntersectionPoint;
    NuVector IntersectionNormal;
    float TexU = 0.0f;
    float TexV = 0.0f;
    float Distance = 0.0f;
    int32_t FaceIndex = -1;
};

// The objects attached to a render context, its viewpoint and camera, its
// background material and its fog and ambient settings.
class OXSceneRenderList
{
public:
    OXSceneRenderList(ROXRenderContext* renderContext, OXContext* context);
    ~OXSceneRenderList();
    OXSceneRenderList(const OXSceneRenderList&) = delete;
    OXSceneRenderList& operator=(const OXSceneRenderList&) = delete;

    void AddObject(ROXRenderObject* object);
    void RemoveObject(ROXRenderObject* object);
    // Empties every list; outside a clear-all the objects also lose the
    // context's mask bit.
    void Clear(int clearAll);
    void UpdateViewportAspect(int updateProjection, uint32_t options);

    // ROXDrawList.cpp.
    OXERROR Draw(uint32_t options);
    void ApplyRenderOptions(OXRasterizerContext* rasterizerContext);

    // Null once destroyed (a clear-all destroys both with every object).
    ROX3dEntity* GetViewpoint() const;
    ROXMaterial* GetBackgroundMaterial() const;

    ROXRenderContext* m_RenderContext = nullptr;
    OXContext* m_Context = nullptr;
    ROXMaterial* m_BackgroundMaterial = nullptr;
    ROX3dEntity* m_Viewpoint = nullptr;
    ROXCamera* m_AttachedCamera = nullptr;
    XObjectPointerArray m_3dEntities;
    XObjectPointerArray m_Cameras;
    XObjectPointerArray m_Lights;
    int32_t m_FogMode = 0;
    float m_FogStart = 1.0f;
    float m_FogEnd = 100.0f;
    float m_FogDensity = 1.0f;
    uint32_t m_FogColor = 0;
    uint32_t m_AmbientLightColor = 0xFF0F0F0Fu;
    int32_t m_LightsSetCount = 0;
    XArray<ROX2dEntity*> m_2dEntities;

private:
    OX_ID m_BackgroundMaterialId = 0;
    OX_ID m_ViewpointId = 0;
};

class ROXRenderContext : public OXRenderContext
{
public:
    static constexpr int PhaseProfilerCount = 9;

    explicit ROXRenderContext(OXContext* context);
    ~ROXRenderContext() override;

    // OXObject slots.
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void CheckPreDeletion() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    int GetMemoryOccupation() override;

    // ROXRenderContextScene.cpp: attached objects, 2D roots, camera, fog, ambient.
    void AddObject(OXRenderObject* object) override;
    void AddObjectWithHierarchy(OXRenderObject* object) override;
    void RemoveObject(OXRenderObject* object) override;
    int IsObjectAttached(OXRenderObject* object) override;
    XArray<OX_ID>* Compute3dRootObjects() override;
    XArray<OX_ID>* Compute2dRootObjects() override;
    ROX2dEntity* Get2dRoot(int background) override;
    void DetachAll() override;
    void UpdateFromAttachedCamera() override;
    void PrepareCameras(uint32_t renderOptions = 0) override;
    void AttachViewpointToCamera(OXCamera* camera) override;
    void DetachViewpointFromCamera() override;
    ROXCamera* GetAttachedCamera() override;
    ROX3dEntity* GetViewpoint() override;
    ROXMaterial* GetBackgroundMaterial() override;
    void SetAmbientLight(uint32_t color) override;
    void SetAmbientLight(float red, float green, float blue) override;
    uint32_t GetAmbientLight() override;
    void SetFogMode(int mode) override;
    void SetFogStart(float start) override;
    void SetFogEnd(float end) override;
    void SetFogDensity(float density) override;
    void SetFogColor(uint32_t color) override;
    int GetFogMode() override;
    float GetFogStart() override;
    float GetFogEnd() override;
    float GetFogDensity() override;
    uint32_t GetFogColor() override;
    // Takes the camera's projection type, zoom, field of view and clip planes.
    void ReadCameraProjection(ROXCamera& camera);

    // ROXRenderContextRender.cpp: frame cycle, callbacks, statistics, drawing.
    OXERROR Clear(uint32_t options = 0, uint32_t stencil = 0) override;
    OXERROR DrawScene(uint32_t options = 0) override;
    OXERROR BackToFront(uint32_t options = 0) override;
    OXERROR Render(uint32_t options = 0) override;
    int AddPreRenderCallback(OXRenderContextCallback function, void* argument, int temporary = 0) override;
    int RemovePreRenderCallback(OXRenderContextCallback function, void* argument) override;
    int AddPostRenderCallback(OXRenderContextCallback function, void* argument, int temporary = 0,
                              int beforeTransparent = 0) override;
    int RemovePostRenderCallback(OXRenderContextCallback function, void* argument) override;
    int AddPostSpriteRenderCallback(OXRenderContextCallback function, void* argument, int temporary = 0) override;
    int RemovePostSpriteRenderCallback(OXRenderContextCallback function, void* argument) override;
    OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t flags, int vertexCount) override;
    uint16_t* GetDrawPrimitiveIndices(int count) override;
    void Transform(float* screen, NuVector* point, OX3dEntity* reference = nullptr) override;
    void TransformVertices(int vertexCount, OXTransformVertexData* data, OX3dEntity* reference = nullptr) override;
    int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount, OXDrawPrimitiveData* data) override;
    void GetBoundingBox(NuBbox* box) override;
    void GetStats(OXRenderStats* stats) override;
    int DumpToFile(const char* fileName, NuRect* rect, int bufferKind) override;
    OXDrawPrimitiveData* LockCurrentVB(int vertexCount) override;
    int ReleaseCurrentVB() override;
    void DumpRenderStates();

    // ROXRenderContextWindow.cpp: creation, window, size, driver, full screen.
    OXERROR Create(void* window, int driverIndex, OXRECT* rect, int fullscreen, int bpp, int zbpp, int stencilBpp,
                   int refreshRate);
    OXERROR GoFullScreen(int width, int height, int bpp, int driverIndex, int refreshRate = 0) override;
    OXERROR StopFullscreen() override;
    int ChangeDriver(int driverIndex) override;
    void ScreenToClient(OXPOINT* point) override;
    void ClientToScreen(OXPOINT* point) override;
    OXERROR SetWindowRect(NuRect& rect, uint32_t flags = 0) override;
    void GetWindowRect(NuRect* rect, int screenRelative = 0) override;
    OXERROR Resize(int x = 0, int y = 0, int width = 0, int height = 0, uint32_t flags = 0) override;
    void SetViewRect(NuRect& rect) override;
    void GetViewRect(NuRect* rect) override;
    NU_PIXELFORMAT GetPixelFormat(int* bpp = nullptr, int* zbpp = nullptr, int* stencilBpp = nullptr) override;
    int SetRenderTarget(OXTexture* texture, int cubeFace = 0) override;
    void UpdateProjection(int force);
    void ApplyClipRect(NuRect* rect);
    void DestroyDevice();
    void ResetForClearAll();
    void ClearCallbacks();
    // The driver a creation on driverIndex uses (software when forced).
    int ResolveDriverIndex(int driverIndex);
    // Creates the windowed rasterizer context again from the windowed settings.
    OXERROR RecreateWindowed();

    // ROXRenderContext.cpp: options, rasterizer pass-through, stencil, stereo.
    void* GetWindowHandle() override { return m_Window; }
    int IsFullScreen() override { return m_Fullscreen; }
    int GetDriverIndex() override { return m_DriverIndex; }
    int GetHeight() override { return m_CurrentSettings.Height; }
    int GetWidth() override { return m_CurrentSettings.Width; }
    OXRasterizerContext* GetRasterizerContext() override { return m_RasterizerContext; }
    void SetState(int state, uint32_t value) override;
    uint32_t GetState(int state) override;
    void SetTexture(OXTexture* texture, int clamping = 0, int stage = 0) override;
    void SetTextureStageState(int state, uint32_t value, int stage = 0) override;
    void SetClearBackground(int clear = 1) override;
    int GetClearBackground() override;
    void SetClearZBuffer(int clear = 1) override;
    int GetClearZBuffer() override;
    void GetGlobalRenderMode(int* shading, int* texture, int* wireframe) override;
    void SetGlobalRenderMode(int shading, int texture, int wireframe) override;
    void SetCurrentRenderOptions(uint32_t options) override;
    uint32_t GetCurrentRenderOptions() override;
    void ChangeCurrentRenderOptions(uint32_t add, uint32_t remove) override;
    // Options whose low 16 bits are 0 stand for the current render options.
    uint32_t ResolveRenderOptions(uint32_t options) const;
    void SetObjectsExtents(NuRect& extents) override;
    void GetObjectsExtents(NuRect* extents) override;
    void SetWorldTransformationMatrix(const NuMatrix& matrix) override;
    void SetProjectionTransformationMatrix(const NuMatrix& matrix) override;
    void SetViewTransformationMatrix(const NuMatrix& matrix) override;
    const NuMatrix& GetWorldTransformationMatrix() override;
    const NuMatrix& GetProjectionTransformationMatrix() override;
    const NuMatrix& GetViewTransformationMatrix() override;
    // What the matrix getters answer without a rasterizer context.
    static const NuMatrix& ZeroMatrix();
    int SetUserClipPlane(uint32_t index, const float* plane) override;
    int GetUserClipPlane(uint32_t index, float* plane) override;
    void SetCurrentMaterial(OXMaterial* material, int lit = 1) override;
    void SetValid() override { m_Valid = 1; }
    int DumpToMemory(NuRect* rect, int bufferKind, NuImageDescEx* image) override;
    int CopyToVideo(NuRect* rect, int bufferKind, NuImageDescEx* image) override;
    void* GetDriverData() override;
    void StartRasterizerMode() override;
    void StopRasterizerMode() override;
    void SetTransparentMode(int transparent) override;
    void AddDirtyRect(NuRect* rect) override;
    void RestoreScreenBackup() override;
    uint32_t GetUsedStencilBits() override { return m_UsedStencilBits; }
    void MarkStencilBitsUsed(uint32_t mask) override { m_UsedStencilBits |= mask; }
    int GetFirstFreeStencilBit() override;
    void SetTextureMatrix(const NuMatrix& matrix, int stage = 0) override;
    void SetStereoParameters(float focalDistance, float eyeSeparation) override;
    void GetStereoParameters(float* focalDistance, float* eyeSeparation) override;
    int GetTextureStageState(int state, uint32_t* value, int stage = 0) override;
    int GetTextureHandle(int stage = 0) override;
    void SetTextureHandle(int handle, int stage = 0) override;
    uint32_t GetRenderContextMask() const { return m_RenderContextMask; }
    const OXViewportData& GetViewport() const { return m_Viewport; }
    OXRenderStats& GetStats() { return m_Stats; }

    // ROXSceneGraph.cpp.
    void DeferSceneGraphUpdate(int defer) override;

    // ROXDrawList.cpp: 3D-sprite batches.
    void AddSprite3DBatch(ROXSprite3D* sprite);
    void FlushSprite3DBatches();
    void DrawSprite3DBatches();

    // ROXRenderContextPick.cpp.
    ROX3dEntity* Pick(OXPOINT point, OXPickResult* result = nullptr, int ignoreUnpickable = 0) override;
    ROX3dEntity* Pick(float x, float y, OXPickResult* result = nullptr, int ignoreUnpickable = 0) override;
    int RectPick(NuRect& rect, XObjectPointerArray* result, int fullyInside = 1) override;
    ROX2dEntity* Pick2D(const Nu2DVector& point) override;
    void AddExtents2D(NuRect* rect, ROX3dEntity* entity);
    // AddExtents2D(&rect, entity) for an entity, inline: its pick entry.
    void AddPickEntry(const NuRect& rect, ROX3dEntity* entity) { m_PickList.PushBack(ROXPickListEntry{rect, entity}); }
    ROX3dEntity* PickEntity(const Nu2DVector& point, ROXIntersectionDesc* description, ROX3dEntity* filter,
                            int ignoreUnpickable);

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Render Context"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXRenderContext* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 12;

    // State shared by the files above; fields in their documented order.
    void* m_Window = nullptr;
    void* m_SavedParent = nullptr;
    OXRECT m_SavedWindowRect = {-1, 0, -1, 0};
    uint32_t m_RenderOptions = ROX_RENDER_DEFAULTSETTINGS;
    OXSceneRenderList* m_SceneList = nullptr;
    int32_t m_Fullscreen = 0;
    int32_t m_Valid = 0;
    int32_t m_Perspective = 1;
    int32_t m_ProjectionValid = 0;
    int32_t m_DeferSceneGraphUpdate = 0;
    int32_t m_TransparentMode = 0;
    int32_t m_DeviceChange = 0;
    OXRenderCallbackList m_CallbackLists[3];
    ROXRenderManager* m_RenderManager = nullptr;
    OXRasterizerContext* m_RasterizerContext = nullptr;
    OXRasterizerDriver* m_Driver = nullptr;
    int32_t m_DriverIndex = 0;
    int32_t m_GlobalRenderMode[3] = {2, 1, 0};
    NuFrustum m_ViewFrustum;
    float m_Fov = 0.785398f;
    float m_Zoom = 1.0f;
    float m_NearPlane = 1.0f;
    float m_FarPlane = 4000.0f;
    NuMatrix m_ProjectionMatrix;
    OXViewportData m_Viewport;
    OXRenderContextSettings m_CurrentSettings;
    OXRenderContextSettings m_WindowedSettings;
    NuRect m_ObjectsExtents{1e6f, 1e6f, -1e6f, -1e6f};
    int32_t m_FrameCount = 0;
    NuTimeProfiler m_FrameRateProfiler;
    float m_SmoothedFps = 0.0f;
    // Which measurement of the frame rate runs, the play state it measures,
    // whether it has a value yet, the frame count when it began, and the
    // last frame's stopwatch of the first second.
    enum FrameRateWindow { FrameRateUnstarted, FrameRateFirstSecond, FrameRateSeconds };
    FrameRateWindow m_FrameRateWindow = FrameRateUnstarted;
    bool m_FrameRatePlaying = false;
    bool m_FrameRateSeeded = false;
    int32_t m_FramesBeforeMeasure = 0;
    NuTimeProfiler m_FirstSecondProfiler;
    OXRenderStats m_Stats;
    NuTimeProfiler m_PhaseProfilers[PhaseProfilerCount];
    ROXTexture* m_RenderTarget = nullptr;
    int32_t m_RenderTargetCubeFace = 0;
    // The rasterizer draws into the back buffer and BackToFront copies it
    // into the target; 0 when it draws into the target itself.
    int32_t m_RenderTargetByCopy = 0;
    float m_FocalDistance = 100.0f;
    float m_EyeSeparation = 0.4f;
    uint32_t m_DebugModeFlags = 0;
    // The debug texts lie partly outside the viewport, where only a clear of
    // the whole frame reaches: the frame after the debug mode clears it even
    // when it keeps its background (behind a sky).
    bool m_ClearAfterDebugMode = false;
    int32_t m_DebugStepCount = 0;
    XString m_DebugText;
    XString m_RenderStatesText;
    int32_t m_InTransparentPass = 0;
    // The entity whose Render is drawing its mesh; a mesh drawn without one widens the extents itself.
    ROX3dEntity* m_CurrentEntity = nullptr;
    XArray<ROXMaterial*> m_Sprite3DBatches;
    uint32_t m_UsedStencilBits = 0;
    ROXDrawPrimitiveBuffers* m_DrawPrimitiveBuffers = nullptr;
    uint32_t m_RenderContextMask = 0;
    int32_t m_CurrentVertexBuffer = 0;
    int32_t m_StartVertex = -1;
    uint32_t m_VertexBufferLockFlags = 0;
    int32_t m_VertexBufferLockCount = 0;
    XArray<ROXPickListEntry> m_PickList;
    XArray<ROXSubViewEntry> m_SubViews;
    XArray<OX_ID> m_RootIds;
    ROXCamera* m_StereoPlaneCamera = nullptr;
    // The lens and viewport the viewpoint had before it followed a camera,
    // given back when it follows none again.
    struct FreeLens
    {
        OXViewportData Viewport;
        int32_t Perspective = 1;
        float Fov = 0.785398f;
        float Zoom = 1.0f;
        float NearPlane = 1.0f;
        float FarPlane = 4000.0f;
    };
    FreeLens m_FreeLens;
};
