/*
 * Every override here ignores its arguments and answers with a fixed value: OX_OK for an OXERROR,
 * null for a pointer, 0 for a number. Nothing set is remembered, so a getter does not give back
 * what its setter was passed. Test contexts such as RecordingRenderContext and
 * StateRecordingRenderContext derive from this class and override just the calls they watch, and
 * the rest stay inert. A caller that needs buffers, sizes or states to be real needs such a
 * derived class.
 */
#pragma once
// A render context that does nothing, for tests of the core that only need
// one to exist.
#include "OXRenderContext.h"

// If OXRenderContext gains a pure virtual method, an override belongs here; without one, neither
// this class nor a derived class that lacks it can be created.
class StubRenderContext : public OXRenderContext
{
public:
    using OXRenderContext::OXRenderContext;

    void AddObject(OXRenderObject*) override {}
    void AddObjectWithHierarchy(OXRenderObject*) override {}
    void RemoveObject(OXRenderObject*) override {}
    int IsObjectAttached(OXRenderObject*) override { return 0; }
    // Null, not an empty array, so a caller must check before it walks the roots.
    XArray<OX_ID>* Compute3dRootObjects() override { return nullptr; }
    XArray<OX_ID>* Compute2dRootObjects() override { return nullptr; }
    OX2dEntity* Get2dRoot(int) override { return nullptr; }
    void DetachAll() override {}
    void UpdateFromAttachedCamera() override {}
    void PrepareCameras(uint32_t) override {}
    // Clearing, drawing and presenting report success without doing anything, so code that stops
    // at an error carries on as after a good frame. No callback is run by them either.
    OXERROR Clear(uint32_t, uint32_t) override { return OX_OK; }
    OXERROR DrawScene(uint32_t) override { return OX_OK; }
    OXERROR BackToFront(uint32_t) override { return OX_OK; }
    OXERROR Render(uint32_t) override { return OX_OK; }
    // The callback is not kept and will not be called; the 0 tells the caller that nothing was
    // added. A test that needs post-render callbacks to run uses RecordingRenderContext, which
    // stores them.
    int AddPreRenderCallback(OXRenderContextCallback, void*, int) override { return 0; }
    int RemovePreRenderCallback(OXRenderContextCallback, void*) override { return 0; }
    int AddPostRenderCallback(OXRenderContextCallback, void*, int, int) override { return 0; }
    int RemovePostRenderCallback(OXRenderContextCallback, void*) override { return 0; }
    int AddPostSpriteRenderCallback(OXRenderContextCallback, void*, int) override { return 0; }
    int RemovePostSpriteRenderCallback(OXRenderContextCallback, void*) override { return 0; }
    // With no buffers to fill, code that draws has to handle null here or be tested on a context
    // that overrides this together with GetDrawPrimitiveIndices and DrawPrimitive.
    OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t, int) override { return nullptr; }
    uint16_t* GetDrawPrimitiveIndices(int) override { return nullptr; }
    // The output vector is not written, so it keeps whatever the caller had in it.
    void Transform(float*, NuVector*, OX3dEntity*) override {}
    void TransformVertices(int, OXTransformVertexData*, OX3dEntity*) override {}
    OXERROR GoFullScreen(int, int, int, int, int) override { return OX_OK; }
    OXERROR StopFullscreen() override { return OX_OK; }
    int IsFullScreen() override { return 0; }
    int GetDriverIndex() override { return 0; }
    int ChangeDriver(int) override { return 0; }
    void* GetWindowHandle() override { return nullptr; }
    void ScreenToClient(OXPOINT*) override {}
    void ClientToScreen(OXPOINT*) override {}
    // Reports success, yet the sizes below stay 0: code that resizes and then reads the size back
    // gets 0 by 0.
    OXERROR SetWindowRect(NuRect&, uint32_t) override { return OX_OK; }
    // The rectangle is left as it came. The same goes for the other getters here that answer
    // through a pointer, such as GetViewRect, GetObjectsExtents, GetBoundingBox and GetStats, so
    // callers should initialize what they pass.
    void GetWindowRect(NuRect*, int) override {}
    // Code that divides by the width or height, as for an aspect ratio, needs a derived context
    // with a real size.
    int GetHeight() override { return 0; }
    int GetWidth() override { return 0; }
    OXERROR Resize(int, int, int, int, uint32_t) override { return OX_OK; }
    void SetViewRect(NuRect&) override {}
    void GetViewRect(NuRect*) override {}
    // Returns the enum's zero value and leaves the three integers unwritten.
    NU_PIXELFORMAT GetPixelFormat(int*, int*, int*) override { return NU_PIXELFORMAT{}; }
    void SetState(int, uint32_t) override {}
    uint32_t GetState(int) override { return 0; }
    void SetTexture(OXTexture*, int, int) override {}
    void SetTextureStageState(int, uint32_t, int) override {}
    OXRasterizerContext* GetRasterizerContext() override { return nullptr; }
    void SetClearBackground(int) override {}
    int GetClearBackground() override { return 0; }
    void SetClearZBuffer(int) override {}
    int GetClearZBuffer() override { return 0; }
    void GetGlobalRenderMode(int*, int*, int*) override {}
    void SetGlobalRenderMode(int, int, int) override {}
    void SetCurrentRenderOptions(uint32_t) override {}
    uint32_t GetCurrentRenderOptions() override { return 0; }
    void ChangeCurrentRenderOptions(uint32_t, uint32_t) override {}
    void SetObjectsExtents(NuRect&) override {}
    void GetObjectsExtents(NuRect*) override {}
    void SetAmbientLight(uint32_t) override {}
    void SetAmbientLight(float, float, float) override {}
    uint32_t GetAmbientLight() override { return 0; }
    void SetFogMode(int) override {}
    void SetFogStart(float) override {}
    void SetFogEnd(float) override {}
    void SetFogDensity(float) override {}
    void SetFogColor(uint32_t) override {}
    int GetFogMode() override { return 0; }
    float GetFogStart() override { return 0; }
    float GetFogEnd() override { return 0; }
    float GetFogDensity() override { return 0; }
    uint32_t GetFogColor() override { return 0; }
    // 0 here, where the recording contexts return 1: a caller that checks the result sees the draw
    // as not done.
    int DrawPrimitive(NU_PRIMITIVE_TYPE, uint16_t*, int, OXDrawPrimitiveData*) override { return 0; }
    void SetWorldTransformationMatrix(const NuMatrix&) override {}
    void SetProjectionTransformationMatrix(const NuMatrix&) override {}
    void SetViewTransformationMatrix(const NuMatrix&) override {}
    // The three getters return references, so they need an object that outlives the call. All
    // share m_Matrix, which no setter changes; a derived class that stores matrices must override
    // the getters as well as the setters.
    const NuMatrix& GetWorldTransformationMatrix() override { return m_Matrix; }
    const NuMatrix& GetProjectionTransformationMatrix() override { return m_Matrix; }
    const NuMatrix& GetViewTransformationMatrix() override { return m_Matrix; }
    int SetUserClipPlane(uint32_t, const float*) override { return 0; }
    int GetUserClipPlane(uint32_t, float*) override { return 0; }
    // Nothing is ever hit, and the result structure is not filled in, so only the null return can
    // be relied on.
    OX3dEntity* Pick(OXPOINT, OXPickResult*, int) override { return nullptr; }
    OX3dEntity* Pick(float, float, OXPickResult*, int) override { return nullptr; }
    int RectPick(NuRect&, XObjectPointerArray*, int) override { return 0; }
    void AttachViewpointToCamera(OXCamera*) override {}
    void DetachViewpointFromCamera() override {}
    OXCamera* GetAttachedCamera() override { return nullptr; }
    OX3dEntity* GetViewpoint() override { return nullptr; }
    OXMaterial* GetBackgroundMaterial() override { return nullptr; }
    void GetBoundingBox(NuBbox*) override {}
    void GetStats(OXRenderStats*) override {}
    void SetCurrentMaterial(OXMaterial*, int) override {}
    void SetValid() override {}
    int DumpToMemory(NuRect*, int, NuImageDescEx*) override { return 0; }
    int CopyToVideo(NuRect*, int, NuImageDescEx*) override { return 0; }
    int DumpToFile(const char*, NuRect*, int) override { return 0; }
    void* GetDriverData() override { return nullptr; }
    void StartRasterizerMode() override {}
    void StopRasterizerMode() override {}
    OX2dEntity* Pick2D(const Nu2DVector&) override { return nullptr; }
    int SetRenderTarget(OXTexture*, int) override { return 0; }
    void DeferSceneGraphUpdate(int) override {}
    void SetTransparentMode(int) override {}
    void AddDirtyRect(NuRect*) override {}
    void RestoreScreenBackup() override {}
    // Marking bits does not change this answer, and the first free bit stays 0 however many are
    // marked.
    uint32_t GetUsedStencilBits() override { return 0; }
    void MarkStencilBitsUsed(uint32_t) override {}
    int GetFirstFreeStencilBit() override { return 0; }
    // Null as with GetDrawPrimitiveStructure: there is no vertex buffer to write into.
    OXDrawPrimitiveData* LockCurrentVB(int) override { return nullptr; }
    int ReleaseCurrentVB() override { return 0; }
    void SetTextureMatrix(const NuMatrix&, int) override {}
    void SetStereoParameters(float, float) override {}
    void GetStereoParameters(float*, float*) override {}

private:
    // Exists to give the matrix getters something to refer to, and keeps the value its constructor
    // gave it.
    NuMatrix m_Matrix;
};
