/*
 * Sets up and tears down a render context, holds its options and settings, and passes state calls
 * on to the rasterizer context. The constructor creates the scene list and takes a context mask
 * from the render manager; the destructor gives both back once the rasterizer context is gone.
 * Option setters only change stored values, which a later draw reads, while the pass-through calls
 * act on the device at once. Before objects are deleted, CheckPreDeletion removes the pointers to
 * them that the context and its scene list hold.
 */
#include "ROXRenderContext.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXMaterial.h"
#include "ROXRenderManager.h"
#include "ROXTexture.h"

namespace {

constexpr uint32_t ObjectToBeDeleted = 0x10;
constexpr int PickListReserve = 500;
// Render options whose low 16 bits are 0 stand for the current ones.
constexpr uint32_t RenderOptionMask = 0xFFFF;

} // namespace

ROXRenderContext::ROXRenderContext(OXContext* context) : OXRenderContext(context)
{
    m_PickList.Reserve(PickListReserve);
    // A stand-by frustum at the origin with unit axes, until the first 3D draw builds one from the
    // viewpoint.
    m_ViewFrustum = NuFrustum(NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f), NuVector(0.0f, 1.0f, 0.0f),
                              NuVector(0.0f, 0.0f, 1.0f), 1.0f, 1.0f, 1.0f, 2.0f);
    m_ProjectionMatrix.SetIdentity();
    m_RenderManager = context ? static_cast<ROXRenderManager*>(context->GetRenderManager()) : nullptr;
    // Created before the early return, so a context without a render manager has a scene list too.
    m_SceneList = new OXSceneRenderList(this, context);
    // A null context also gives a null manager and leaves here, so the console call below has a
    // context to work with.
    if (!m_RenderManager)
        return;
    m_RenderContextMask = m_RenderManager->TakeRenderContextMask();
    // Zero means no bit was free. The context is built all the same and the shortage is only
    // reported.
    if (!m_RenderContextMask)
        context->OutputToConsole("Error: no more render context mask available", 1);
}

ROXRenderContext::~ROXRenderContext()
{
    m_DeviceChange = 1;
    // The manager and the rasterizer drop their pointers to the rasterizer context before the
    // driver destroys it; afterwards those pointers would dangle.
    if (m_RasterizerContext) {
        if (m_RenderManager)
            m_RenderManager->ForgetRasterizerContext(this);
        OXRasterizer* rasterizer = m_RasterizerContext->GetRasterizer();
        if (rasterizer && rasterizer->m_FullscreenContext == m_RasterizerContext)
            rasterizer->m_FullscreenContext = nullptr;
        m_Driver->DestroyContext(m_RasterizerContext);
        m_RasterizerContext = nullptr;
        m_Driver = nullptr;
    }
    m_PickList.Clear();
    // While the OX context goes away its objects are already gone: the
    // attached objects are forgotten without being touched.
    m_SceneList->Clear(m_Context && (m_Context->IsInClearAll() || m_Context->IsBeingDestroyed()));
    ClearCallbacks();
    delete m_DrawPrimitiveBuffers;
    m_DrawPrimitiveBuffers = nullptr;
    // Destroying the viewpoint and background material notifies this
    // context, which must not see a half-destroyed list then.
    OXSceneRenderList* sceneList = m_SceneList;
    m_SceneList = nullptr;
    delete sceneList;
    // The mask goes back last, when the scene list no longer exists.
    if (m_RenderManager)
        m_RenderManager->ReleaseRenderContextMask(m_RenderContextMask);
}

// Object slots.

void ROXRenderContext::CheckPreDeletion()
{
    OXRenderContext::CheckPreDeletion();
    // The destructor nulls m_SceneList before deleting it, so a call that arrives during that
    // deletion ends here.
    if (!m_SceneList)
        return;
    // The entry stays and only its entity becomes null, which keeps the list's length and order.
    // Readers of the pick list therefore have to test the entity.
    for (ROXPickListEntry& entry : m_PickList)
        if (entry.Entity && (entry.Entity->GetObjectFlags() & ObjectToBeDeleted))
            entry.Entity = nullptr;
    m_SceneList->m_Lights.Check();
    m_SceneList->m_Cameras.Check();
    m_SceneList->m_3dEntities.Check();
    // The 2D array holds plain pointers too; a deleted entity must not stay.
    XArray<ROX2dEntity*>& entities2d = m_SceneList->m_2dEntities;
    // Runs from the back, so a removal shifts only entries already checked. For an empty array the
    // condition 0 > 0 fails at once and nothing is read.
    for (int index = entities2d.Size(); index-- > 0;)
        if (entities2d[index]->GetObjectFlags() & ObjectToBeDeleted)
            entities2d.RemoveAt(index);
    ROXCamera* camera = m_SceneList->m_AttachedCamera;
    if (camera && (camera->GetObjectFlags() & ObjectToBeDeleted))
        m_SceneList->m_AttachedCamera = nullptr;
}

OXERROR ROXRenderContext::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXRenderContext::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    context.GetClassDependencies(m_ClassID);
    // The scene's objects are prepared only in this mode; in the others the context prepares no
    // more than the base class and its class dependencies ask for.
    if (context.IsInMode(OX_DEPENDENCIES_UNSETMODE) && m_SceneList) {
        // Background root first, then the foreground one; a missing root is skipped.
        for (int background : {1, 0})
            if (ROX2dEntity* root = Get2dRoot(background))
                context.PrepareObject(root);
        m_SceneList->m_3dEntities.Prepare(context);
        m_SceneList->m_Cameras.Prepare(context);
        m_SceneList->m_Lights.Prepare(context);
        if (ROXMaterial* material = m_SceneList->GetBackgroundMaterial())
            context.PrepareObject(material);
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXRenderContext::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = OXRenderContext::Copy(source, context);
    if (error != OX_OK)
        return error;
    ROXRenderContext* other = Cast(&source);
    // A source of another class is not an error: the base part has been copied and the rest stays
    // as it was.
    if (!other)
        return OX_OK;
    // Only settings are copied. The rasterizer context, scene list, draw buffers and mask belong
    // to one context, whose destructor releases them, so sharing them would release them twice.
    m_Fullscreen = other->m_Fullscreen;
    m_DriverIndex = other->m_DriverIndex;
    m_RenderOptions = other->m_RenderOptions;
    m_CurrentSettings = other->m_CurrentSettings;
    m_SavedWindowRect = other->m_SavedWindowRect;
    return OX_OK;
}

int ROXRenderContext::GetMemoryOccupation()
{
    // An estimate, not a measurement: a fixed 1,168 bytes on top of the base class, then 8 for
    // each listed object. Ten entities, one camera and two lights add 104.
    int size = OXRenderContext::GetMemoryOccupation() + 8 * 146;
    if (m_SceneList)
        size += 8 * (m_SceneList->m_3dEntities.Size() + m_SceneList->m_Cameras.Size() + m_SceneList->m_Lights.Size());
    if (m_DrawPrimitiveBuffers)
        size += 2 * (88 * m_DrawPrimitiveBuffers->VertexCapacity + 184 + m_DrawPrimitiveBuffers->IndexCapacity);
    return size;
}

// Render options.

void ROXRenderContext::SetClearBackground(int clear)
{
    // Exactly one of the two masks is nonzero, so the other options keep their values.
    // SetClearZBuffer works the same way.
    ChangeCurrentRenderOptions(clear ? ROX_RENDER_CLEARBACK : 0, clear ? 0 : ROX_RENDER_CLEARBACK);
}

int ROXRenderContext::GetClearBackground() { return (m_RenderOptions & ROX_RENDER_CLEARBACK) ? 1 : 0; }

void ROXRenderContext::SetClearZBuffer(int clear)
{
    ChangeCurrentRenderOptions(clear ? ROX_RENDER_CLEARZ : 0, clear ? 0 : ROX_RENDER_CLEARZ);
}

int ROXRenderContext::GetClearZBuffer() { return (m_RenderOptions & ROX_RENDER_CLEARZ) ? 1 : 0; }

void ROXRenderContext::GetGlobalRenderMode(int* shading, int* texture, int* wireframe)
{
    if (shading)
        *shading = m_GlobalRenderMode[0];
    if (texture)
        *texture = m_GlobalRenderMode[1];
    if (wireframe)
        *wireframe = m_GlobalRenderMode[2];
}

// Stored only: the shading value takes effect when ApplyRenderOptions reads it on the next draw.
void ROXRenderContext::SetGlobalRenderMode(int shading, int texture, int wireframe)
{
    m_GlobalRenderMode[0] = shading;
    m_GlobalRenderMode[1] = texture;
    m_GlobalRenderMode[2] = wireframe;
}

void ROXRenderContext::SetCurrentRenderOptions(uint32_t options) { m_RenderOptions = options; }

uint32_t ROXRenderContext::GetCurrentRenderOptions() { return m_RenderOptions; }

void ROXRenderContext::ChangeCurrentRenderOptions(uint32_t add, uint32_t remove)
{
    // A bit named in both masks ends up cleared, because removal comes second: options 1 with 6
    // added and 4 removed give 3.
    m_RenderOptions = (m_RenderOptions | add) & ~remove;
}

uint32_t ROXRenderContext::ResolveRenderOptions(uint32_t options) const
{
    // The test covers the low 16 bits but the choice is for the whole value: 0x10000 yields the
    // current options, without its own high bit.
    return (options & RenderOptionMask) ? options : m_RenderOptions;
}

void ROXRenderContext::SetObjectsExtents(NuRect& extents) { m_ObjectsExtents = extents; }

void ROXRenderContext::GetObjectsExtents(NuRect* extents)
{
    if (extents)
        *extents = m_ObjectsExtents;
}

// Rasterizer pass-through. Each one answers 0 or a zeroed value when the
// rasterizer context is missing (before creation, after a failed driver
// fallback), instead of dereferencing it.

void ROXRenderContext::SetState(int state, uint32_t value)
{
    if (m_RasterizerContext)
        m_RasterizerContext->SetRenderState(state, value);
}

uint32_t ROXRenderContext::GetState(int state)
{
    // Preset, so the result is defined even if the rasterizer context writes nothing.
    uint32_t value = 0;
    if (m_RasterizerContext)
        m_RasterizerContext->GetRenderState(state, &value);
    return value;
}

void ROXRenderContext::SetTexture(OXTexture* textureInterface, int clamping, int stage)
{
    auto* texture = static_cast<ROXTexture*>(textureInterface);
    if (!m_RasterizerContext)
        return;
    // A texture binds itself and applies the clamping. For null, handle 0 goes to the stage and
    // the clamping argument has no effect.
    if (texture)
        texture->SetAsCurrent(this, clamping, stage);
    else
        m_RasterizerContext->SetTexture(0, stage);
}

void ROXRenderContext::SetCurrentMaterial(OXMaterial* materialInterface, int lit)
{
    auto* material = static_cast<ROXMaterial*>(materialInterface);
    if (!m_RasterizerContext)
        return;
    // Null changes only the texture of stage 0; the other states of the previous material remain
    // in force.
    if (material)
        static_cast<OXMaterial*>(material)->SetAsCurrent(this, lit, 0);
    else
        m_RasterizerContext->SetTexture(0, 0);
}

void ROXRenderContext::SetTextureStageState(int state, uint32_t value, int stage)
{
    // The argument order differs: the stage comes last here and first in the rasterizer context.
    if (m_RasterizerContext)
        m_RasterizerContext->SetTextureStageState(stage, state, value);
}

int ROXRenderContext::GetTextureStageState(int state, uint32_t* value, int stage)
{
    // Without a rasterizer context the 0 returned is the only sign of failure, as *value is not
    // written.
    return m_RasterizerContext ? m_RasterizerContext->GetTextureStageState(stage, state, value) : 0;
}

int ROXRenderContext::GetTextureHandle(int stage)
{
    // The -1 for a missing context can be handed back to SetTextureHandle, which ignores negative
    // handles.
    return m_RasterizerContext ? m_RasterizerContext->GetStageTexture(stage) : -1;
}

void ROXRenderContext::SetTextureHandle(int handle, int stage)
{
    if (m_RasterizerContext && handle >= 0)
        m_RasterizerContext->SetTexture(handle, stage);
}

void ROXRenderContext::SetWorldTransformationMatrix(const NuMatrix& matrix)
{
    if (m_RasterizerContext)
        m_RasterizerContext->SetTransformMatrix(OX_MATRIX_WORLD, matrix);
}

void ROXRenderContext::SetViewTransformationMatrix(const NuMatrix& matrix)
{
    if (m_RasterizerContext)
        m_RasterizerContext->SetTransformMatrix(OX_MATRIX_VIEW, matrix);
}

void ROXRenderContext::SetProjectionTransformationMatrix(const NuMatrix& matrix)
{
    if (m_RasterizerContext)
        m_RasterizerContext->SetTransformMatrix(OX_MATRIX_PROJECTION, matrix);
}

void ROXRenderContext::SetTextureMatrix(const NuMatrix& matrix, int stage)
{
    // The stage is an offset from OX_MATRIX_TEXTURE0, so the caller has to keep it within the
    // range of texture matrices.
    if (m_RasterizerContext)
        m_RasterizerContext->SetTransformMatrix(OX_MATRIX_TEXTURE0 + stage, matrix);
}

const NuMatrix& ROXRenderContext::GetWorldTransformationMatrix()
{
    // The reference points into the rasterizer context, so it must not be kept beyond that
    // context's life.
    return m_RasterizerContext ? m_RasterizerContext->m_WorldMatrix : ZeroMatrix();
}

const NuMatrix& ROXRenderContext::GetViewTransformationMatrix()
{
    return m_RasterizerContext ? m_RasterizerContext->m_ViewMatrix : ZeroMatrix();
}

const NuMatrix& ROXRenderContext::GetProjectionTransformationMatrix()
{
    return m_RasterizerContext ? m_RasterizerContext->m_ProjectionMatrix : ZeroMatrix();
}

const NuMatrix& ROXRenderContext::ZeroMatrix()
{
    // Static because callers receive a reference; it is built once, on the first call.
    static const NuMatrix zero = [] {
        NuMatrix matrix;
        matrix.Clear();
        return matrix;
    }();
    return zero;
}

int ROXRenderContext::SetUserClipPlane(uint32_t index, const float* plane)
{
    return m_RasterizerContext ? m_RasterizerContext->SetUserClipPlane(index, plane) : 0;
}

int ROXRenderContext::GetUserClipPlane(uint32_t index, float* plane)
{
    return m_RasterizerContext ? m_RasterizerContext->GetUserClipPlane(index, plane) : 0;
}

int ROXRenderContext::DumpToMemory(NuRect* rect, int bufferKind, NuImageDescEx* image)
{
    if (!m_RasterizerContext)
        return 0;
    // Lets a caller pass no descriptor and still get the return value of CopyToMemory.
    NuImageDescEx unused;
    return m_RasterizerContext->CopyToMemory(rect, bufferKind, image ? *image : unused);
}

int ROXRenderContext::CopyToVideo(NuRect* rect, int bufferKind, NuImageDescEx* image)
{
    // Here the image is the source of the copy, so unlike DumpToMemory it cannot be left out.
    if (!m_RasterizerContext || !image)
        return 0;
    return m_RasterizerContext->CopyFromMemory(rect, bufferKind, *image);
}

void* ROXRenderContext::GetDriverData()
{
    // Answered only for drivers of family 0; for others the caller gets null.
    if (!m_RasterizerContext || !m_Driver || m_Driver->m_2DCaps.Family != 0)
        return nullptr;
    return m_RasterizerContext->GetDriverData();
}

void ROXRenderContext::StartRasterizerMode()
{
    // The first argument alone tells the two calls apart: 1 starts and 0 stops.
    if (m_RasterizerContext)
        m_RasterizerContext->ReservedOperation47(1, 0, 0);
}

void ROXRenderContext::StopRasterizerMode()
{
    if (m_RasterizerContext)
        m_RasterizerContext->ReservedOperation47(0, 0, 0);
}

void ROXRenderContext::SetTransparentMode(int transparent)
{
    // Stored even without a rasterizer context, so the setting is not lost.
    m_TransparentMode = transparent;
    if (m_RasterizerContext)
        m_RasterizerContext->SetTransparentMode(transparent);
}

void ROXRenderContext::AddDirtyRect(NuRect* rect)
{
    if (m_RasterizerContext)
        m_RasterizerContext->AddDirtyRect(rect);
}

void ROXRenderContext::RestoreScreenBackup()
{
    if (m_RasterizerContext)
        m_RasterizerContext->RestoreScreenBackup();
}

// Stencil bits and stereo.

int ROXRenderContext::GetFirstFreeStencilBit()
{
    // The bit is found but not reserved: with used bits 1011 in binary the answer is 2, and it
    // stays 2 until m_UsedStencilBits changes. With all 32 taken the result is -1.
    for (int bit = 0; bit < 32; ++bit)
        if (!(m_UsedStencilBits & (1u << bit)))
            return bit;
    return -1;
}

void ROXRenderContext::SetStereoParameters(float focalDistance, float eyeSeparation)
{
    m_FocalDistance = focalDistance;
    m_EyeSeparation = eyeSeparation;
}

void ROXRenderContext::GetStereoParameters(float* focalDistance, float* eyeSeparation)
{
    if (focalDistance)
        *focalDistance = m_FocalDistance;
    if (eyeSeparation)
        *eyeSeparation = m_EyeSeparation;
}

// Class registration.

OXObject* ROXRenderContext::CreateInstance(OXContext* context) { return new (std::nothrow) ROXRenderContext(context); }

void ROXRenderContext::Register() { OXClassNeedNotificationFrom(m_ClassID, 47); }

const char* ROXRenderContext::GetDependencies(int, int) { return nullptr; }

int ROXRenderContext::GetDependenciesCount(int) { return 0; }

ROXRenderContext* ROXRenderContext::Cast(OXObject* object)
{
    // The class check comes before the static_cast, which verifies nothing itself. Copy relies on
    // the null to recognise a source of another class.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<ROXRenderContext*>(object) : nullptr;
}
