// The objects attached to a render context, its camera and viewpoint, and
// its fog and ambient-light settings.
#include "ROXRenderContext.h"

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXRasterizerContext.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXLight.h"
#include "ROXMaterial.h"
#include "ROXRenderManager.h"
#include "ROXTargetCamera.h"
#include "ROXTargetLight.h"
#include "ROXSceneGraph.h"

namespace {

// Given to the two objects the scene list creates for itself, the background material and the
// viewpoint, and not to anything attached from outside.
constexpr uint32_t EngineObjectFlags = OX_OBJECT_INTERFACEOBJ | OX_OBJECT_PRIVATE | OX_OBJECT_NOTTOBESAVED;
// Entity flag of a camera that fills the whole window whatever its ratio.
constexpr uint32_t CameraFillsWindow = 0x2000;

uint32_t PackComponent(float value)
{
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint32_t>(clamped * 255.0f);
}

// Creates an object through the context and hands back both the pointer and its id. With no
// context, or when creation fails, the pointer is null and the id 0, which the getters below read
// as "no object".
template <class T>
T* CreateEngineObject(OXContext* context, OX_CLASSID classId, const char* name, OX_ID& id)
{
    T* object = context ? dynamic_cast<T*>(context->CreateObject(classId, name)) : nullptr;
    id = object ? object->GetID() : 0;
    if (object)
        object->ModifyObjectFlags(EngineObjectFlags, 0);
    return object;
}

} // namespace

// The scene list.

OXSceneRenderList::OXSceneRenderList(ROXRenderContext* renderContext, OXContext* context)
    : m_RenderContext(renderContext), m_Context(context)
{
    // The id is kept beside the pointer because the context can destroy the material on its own;
    // only the id can then tell whether the pointer still holds.
    m_BackgroundMaterial =
        CreateEngineObject<ROXMaterial>(context, ROXMaterial::m_ClassID, "Background Material", m_BackgroundMaterialId);
    if (m_BackgroundMaterial) {
        const NuColor black(0.0f, 0.0f, 0.0f, 1.0f);
        OXMaterial& material = *m_BackgroundMaterial;
        material.SetDiffuse(black);
        material.SetAmbient(black);
        material.SetSpecular(black);
        material.SetEmissive(black);
    }
    // The viewpoint goes straight into the 3D list without passing through AddObject, so
    // IsObjectUsed reports it as used until the list is cleared.
    m_Viewpoint = CreateEngineObject<ROX3dEntity>(context, ROX3dEntity::m_ClassID, nullptr, m_ViewpointId);
    if (m_Viewpoint)
        m_3dEntities.PushBack(m_Viewpoint);
}

// While the context is clearing everything, it disposes of its objects itself, so both are left to
// it. Otherwise this list owns the two objects and destroys whichever still exists.
OXSceneRenderList::~OXSceneRenderList()
{
    if (!m_Context || m_Context->IsInClearAll())
        return;
    // Checked by id: the context may have destroyed either object already.
    if (GetBackgroundMaterial())
        m_Context->DestroyObject(m_BackgroundMaterialId);
    if (GetViewpoint())
        m_Context->DestroyObject(m_ViewpointId);
}

// Returns null once the entity is gone, so callers must test the result each time rather than keep
// it.
ROX3dEntity* OXSceneRenderList::GetViewpoint() const
{
    // Through the id only: converting a destroyed entity's pointer to its
    // virtual base would read its freed vtable.
    OXObject* object = m_Context && m_ViewpointId ? m_Context->GetObjectA(m_ViewpointId) : nullptr;
    return object ? dynamic_cast<ROX3dEntity*>(object) : nullptr;
}

ROXMaterial* OXSceneRenderList::GetBackgroundMaterial() const
{
    // The stored pointer is returned only while its id still leads to that same object; an id of 0
    // or a failed lookup gives null.
    return m_Context && m_BackgroundMaterialId &&
                   m_Context->GetObjectA(m_BackgroundMaterialId) == m_BackgroundMaterial
               ? m_BackgroundMaterial
               : nullptr;
}

// Files an object by class. Every 3D entity goes into the 3D list, and a camera or light into its
// own list as well; a 2D entity goes into the 2D list, and other classes are ignored. There is no
// check for duplicates here: ROXRenderContext::AddObject turns away objects that are already
// attached.
void OXSceneRenderList::AddObject(ROXRenderObject* object)
{
    if (OXIsChildClassOf(object, ROX3dEntity::m_ClassID)) {
        m_3dEntities.PushBack(object);
        if (OXIsChildClassOf(object, ROXCamera::m_ClassID))
            m_Cameras.PushBack(object);
        else if (OXIsChildClassOf(object, ROXLight::m_ClassID))
            m_Lights.PushBack(object);
        return;
    }
    if (!OXIsChildClassOf(object, ROX2dEntity::m_ClassID))
        return;
    ROX2dEntity* entity = static_cast<ROX2dEntity*>(object);
    m_2dEntities.PushBack(entity);
    // A 2D entity without a parent is hung under the background or foreground root, which is where
    // Compute2dRootObjects finds it. One that already has a parent keeps its place in the
    // hierarchy.
    if (!entity->GetParent())
        entity->SetParent(m_RenderContext->Get2dRoot(entity->IsBackground()));
}

void OXSceneRenderList::RemoveObject(ROXRenderObject* object)
{
    if (OXIsChildClassOf(object, ROX3dEntity::m_ClassID)) {
        m_3dEntities.Remove(object);
        // The result of Remove tells whether the object was listed as a camera, so the light list
        // is searched only when it was not.
        if (m_Cameras.Remove(object)) {
            // Cleared so that later updates do not read a camera that has left the context.
            if (m_AttachedCamera == object)
                m_AttachedCamera = nullptr;
        } else {
            m_Lights.Remove(object);
        }
        return;
    }
    if (!OXIsChildClassOf(object, ROX2dEntity::m_ClassID))
        return;
    ROX2dEntity* entity = static_cast<ROX2dEntity*>(object);
    m_2dEntities.Remove(entity);
    entity->LeaveRoot();
}

void OXSceneRenderList::Clear(int clearAll)
{
    // On a full clear the entities are on their way out with the context, so they are not called
    // and the lists are simply emptied. Otherwise each one is first told that it no longer belongs
    // to this render context.
    if (!clearAll) {
        for (ROX2dEntity* entity : m_2dEntities)
            entity->RemoveFromRenderContext(m_RenderContext);
        for (OXObject* entity : m_3dEntities)
            dynamic_cast<ROX3dEntity*>(entity)->RemoveFromRenderContext(m_RenderContext);
    }
    m_2dEntities.Clear();
    m_3dEntities.Clear();
    m_Cameras.Clear();
    m_Lights.Clear();
    m_AttachedCamera = nullptr;
}

// Fits the largest rectangle of the camera's ratio into the window and centres it, leaving bars on
// two sides. A nonzero updateProjection asks for a new projection even if the viewport stays where
// it was; with 0, one is made only when the viewport moves.
void OXSceneRenderList::UpdateViewportAspect(int updateProjection, uint32_t options)
{
    ROXRenderContext& context = *m_RenderContext;
    // PrepareCameras passes options it has already resolved, so resolving them a second time must
    // not change them.
    options = context.ResolveRenderOptions(options);
    int ratioWidth = 4;
    int ratioHeight = 3;
    if (m_AttachedCamera)
        m_AttachedCamera->GetAspectRatio(ratioWidth, ratioHeight);
    // Both terms are used as divisors below, so neither may be zero.
    ratioWidth = ratioWidth < 1 ? 1 : ratioWidth;
    ratioHeight = ratioHeight < 1 ? 1 : ratioHeight;

    if (options & ROX_RENDER_USECAMERARATIO) {
        const int width = context.GetWidth() < 1 ? 1 : context.GetWidth();
        const int height = context.GetHeight() < 1 ? 1 : context.GetHeight();
        // Starts from a copy so that only the position and size change.
        OXViewportData viewport = context.m_Viewport;
        // Compares the two ratios by cross-multiplying, in 64 bits so the products cannot
        // overflow. For 4:3 in a 1920x1080 window, 5760 >= 4320 means the window is the wider one:
        // the height stays 1080, the width becomes 1440 and ViewX 240. In a 600x800 window, 1800 <
        // 3200, so the width stays 600, the height becomes 450 and ViewY 175.
        if (static_cast<int64_t>(width) * ratioHeight >= static_cast<int64_t>(height) * ratioWidth) {
            viewport.ViewHeight = height;
            viewport.ViewWidth = ratioWidth * height / ratioHeight;
        } else {
            viewport.ViewWidth = width;
            viewport.ViewHeight = ratioHeight * width / ratioWidth;
        }
        viewport.ViewX = (width - viewport.ViewWidth) / 2;
        viewport.ViewY = (height - viewport.ViewHeight) / 2;
        // With no camera, or with one that fills the window, the fitted rectangle is dropped and
        // the current viewport stays.
        if (m_AttachedCamera && !(m_AttachedCamera->GetEntityFlags() & CameraFillsWindow)) {
            const OXViewportData& current = context.m_Viewport;
            const bool moved = current.ViewX != viewport.ViewX || current.ViewY != viewport.ViewY ||
                               current.ViewWidth != viewport.ViewWidth || current.ViewHeight != viewport.ViewHeight;
            if (moved)
                context.m_Viewport = viewport;
            // A camera attached in place of another of the same ratio keeps
            // the viewport but brings its own lens.
            if (moved || updateProjection)
                context.UpdateProjection(1);
            return;
        }
    }
    if (updateProjection)
        context.UpdateProjection(1);
}

// Attaching objects.

void ROXRenderContext::AddObject(OXRenderObject* renderObject)
{
    auto* object = dynamic_cast<ROXRenderObject*>(renderObject);
    // Objects of a foreign class and objects already attached are skipped, which keeps each object
    // to one entry in the scene lists.
    if (!object || object->IsInRenderContext(this))
        return;
    object->AddToRenderContext(this);
    m_SceneList->AddObject(object);
}

void ROXRenderContext::AddObjectWithHierarchy(OXRenderObject* object)
{
    // An object that is already attached is skipped here, but its children are still visited, so
    // calling this again picks up children added since.
    AddObject(object);
    // A child's own attachment may change the hierarchy: the count is read again at every step.
    if (OX3dEntity* entity = dynamic_cast<OX3dEntity*>(object))
        for (int index = 0; index < entity->GetChildrenCount(); ++index)
            AddObjectWithHierarchy(entity->GetChild(index));
}

// Undoes AddObject: the object forgets the context first, then the pick list and the scene lists
// let go of it.
void ROXRenderContext::RemoveObject(OXRenderObject* renderObject)
{
    auto* object = dynamic_cast<ROXRenderObject*>(renderObject);
    if (!object || !object->IsInRenderContext(this))
        return;
    object->RemoveFromRenderContext(this);
    if (OXIsChildClassOf(object, ROX3dEntity::m_ClassID)) {
        for (ROXPickListEntry& entry : m_PickList)
            if (entry.Entity == object) {
                // The entry is emptied rather than erased, so the other entries keep their
                // positions and readers must expect a null entity.
                entry.Entity = nullptr;
                break;
            }
    }
    m_SceneList->RemoveObject(object);
}

int ROXRenderContext::IsObjectAttached(OXRenderObject* object) { return object ? object->IsInRenderContext(this) : 0; }

// Collects the ids of the entities directly below the scene graph's root, passing over nodes that
// carry none. The array is shared with Compute2dRootObjects, so the next call to either overwrites
// the result.
XArray<OX_ID>* ROXRenderContext::Compute3dRootObjects()
{
    m_RootIds.Resize(0);
    if (!m_RenderManager)
        return &m_RootIds;
    OXSceneCullNode* root = m_RenderManager->GetSceneGraphRoot();
    for (int index = 0; index < root->GetChildrenCount(); ++index) {
        OXSceneCullNode* node = root->GetChild(index);
        if (ROX3dEntity* entity = node ? node->GetEntity() : nullptr)
            m_RootIds.PushBack(entity->GetID());
    }
    return &m_RootIds;
}

XArray<OX_ID>* ROXRenderContext::Compute2dRootObjects()
{
    m_RootIds.Resize(0);
    // Background children come before foreground ones in the result. A null child is entered as 0
    // here, where the 3D version leaves it out.
    for (int background : {1, 0}) {
        ROX2dEntity* root = Get2dRoot(background);
        for (int index = 0; root && index < root->GetChildrenCount(); ++index) {
            ROX2dEntity* child = root->GetChild(index);
            m_RootIds.PushBack(child ? child->GetID() : 0);
        }
    }
    return &m_RootIds;
}

// Returns null when there is no render manager, so callers have to allow for a missing root.
ROX2dEntity* ROXRenderContext::Get2dRoot(int background)
{
    if (!m_RenderManager)
        return nullptr;
    return background ? m_RenderManager->Get2dRootBack() : m_RenderManager->Get2dRootFore();
}

void ROXRenderContext::DetachAll()
{
    m_PickList.Resize(0);
    // Puts each cached render state back to its default and drops its valid and locked marks, so
    // nothing set for the old scene carries over.
    if (m_RasterizerContext)
        for (OXRenderStateEntry& entry : m_RasterizerContext->m_StateCache) {
            entry.Value = entry.Default;
            entry.Valid = 0;
            entry.Locked = 0;
        }
    const int clearAll = m_Context && m_Context->IsInClearAll();
    // The 2D roots belong to the render manager, so their children are cut loose only if the
    // manager no longer lists this context. The loop keeps taking child 0 and relies on
    // SetParent(nullptr) to shorten the child list; otherwise it would not end.
    if (!clearAll && m_RenderManager) {
        bool listed = false;
        for (int index = 0; index < m_RenderManager->GetRenderContextCount() && !listed; ++index)
            listed = m_RenderManager->GetRenderContext(index) == this;
        if (!listed)
            for (int background : {1, 0})
                if (ROX2dEntity* root = Get2dRoot(background))
                    while (root->GetChildrenCount())
                        root->GetChild(0)->SetParent(nullptr);
    }
    m_SceneList->Clear(clearAll);
}

int ROXRenderContext::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // Without a scene list only the base class can answer. With one, its lists are searched first
    // and the base class is asked last.
    if (!m_SceneList)
        return OXRenderContext::IsObjectUsed(object, classId);
    if (OXIsChildClassOf(object, ROXLight::m_ClassID) && m_SceneList->m_Lights.IsHere(object))
        return 1;
    if (OXIsChildClassOf(object, ROXCamera::m_ClassID) && m_SceneList->m_Cameras.IsHere(object))
        return 1;
    if (OXIsChildClassOf(object, ROX3dEntity::m_ClassID) && m_SceneList->m_3dEntities.IsHere(object))
        return 1;
    return OXRenderContext::IsObjectUsed(object, classId);
}

// Camera and viewpoint.

void ROXRenderContext::AttachViewpointToCamera(OXCamera* cameraInterface)
{
    auto* camera = dynamic_cast<ROXCamera*>(cameraInterface);
    if (!camera)
        return;
    // Clearing the flag makes the next PrepareCameras read this camera's lens and rebuild the
    // projection.
    camera->ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    // The context's own lens is saved only when no camera is attached yet. Going from camera A to
    // camera B therefore keeps the settings from before A, and those are what detaching restores.
    if (!m_SceneList->m_AttachedCamera)
        m_FreeLens = FreeLens{ m_Viewport, m_Perspective, m_Fov, m_Zoom, m_NearPlane, m_FarPlane };
    m_SceneList->m_AttachedCamera = camera;
    if (ROX3dEntity* viewpoint = m_SceneList->GetViewpoint())
        viewpoint->SetWorldMatrix(camera->GetWorldMatrix());
    // UpdateViewportAspect never sets the viewport for such a camera, so the full window is set
    // here.
    if (camera->GetEntityFlags() & CameraFillsWindow) {
        m_Viewport.ViewX = 0;
        m_Viewport.ViewY = 0;
        m_Viewport.ViewWidth = m_CurrentSettings.Width;
        m_Viewport.ViewHeight = m_CurrentSettings.Height;
    }
}

void ROXRenderContext::DetachViewpointFromCamera()
{
    // With no camera attached there is no current saved lens, and copying m_FreeLens back would
    // overwrite live settings.
    if (!m_SceneList->m_AttachedCamera)
        return;
    m_SceneList->m_AttachedCamera = nullptr;
    m_Viewport = m_FreeLens.Viewport;
    m_Perspective = m_FreeLens.Perspective;
    m_Fov = m_FreeLens.Fov;
    m_Zoom = m_FreeLens.Zoom;
    m_NearPlane = m_FreeLens.NearPlane;
    m_FarPlane = m_FreeLens.FarPlane;
    // The lens values have just changed, so the projection built from the camera no longer matches
    // them. The viewpoint's matrix is not restored: it stays where the camera left it.
    m_ProjectionValid = 0;
}

ROXCamera* ROXRenderContext::GetAttachedCamera() { return m_SceneList->m_AttachedCamera; }

ROX3dEntity* ROXRenderContext::GetViewpoint() { return m_SceneList->GetViewpoint(); }

ROXMaterial* ROXRenderContext::GetBackgroundMaterial() { return m_SceneList->GetBackgroundMaterial(); }

void ROXRenderContext::ReadCameraProjection(ROXCamera& camera)
{
    // Type 1 counts as perspective and any other value as orthographic. Only the values are copied
    // here; rebuilding the projection is up to the caller.
    m_Perspective = camera.GetProjectionType() == 1 ? 1 : 0;
    m_Zoom = camera.GetOrthographicZoom();
    m_Fov = camera.GetFov();
    m_NearPlane = camera.GetNearClip();
    m_FarPlane = camera.GetFarClip();
}

// Copies the camera's placement and lens at once, whatever its up-to-date flag says, and leaves
// that flag alone.
void ROXRenderContext::UpdateFromAttachedCamera()
{
    ROXCamera* camera = m_SceneList->m_AttachedCamera;
    ROX3dEntity* viewpoint = m_SceneList->GetViewpoint();
    if (!camera || !viewpoint)
        return;
    viewpoint->SetWorldMatrix(camera->GetWorldMatrix());
    ReadCameraProjection(*camera);
    m_SceneList->UpdateViewportAspect(0, m_RenderOptions);
}

void ROXRenderContext::PrepareCameras(uint32_t renderOptions)
{
    renderOptions = ResolveRenderOptions(renderOptions);
    // Target cameras and lights look at the origin of their target's frame;
    // a point light has no direction to turn.
    const NuVector origin(0.0f, 0.0f, 0.0f);
    // Targets are aimed before the viewpoint is placed, because the attached camera may itself be
    // a target camera and its matrix has to be final when it is copied.
    for (OXObject* object : m_SceneList->m_Cameras)
        if (ROXTargetCamera* targetCamera = ROXTargetCamera::Cast(object))
            if (OX3dEntity* target = targetCamera->GetTarget())
                targetCamera->LookAt(&origin, target, 0);
    for (OXObject* object : m_SceneList->m_Lights)
        if (ROXTargetLight* targetLight = ROXTargetLight::Cast(object))
            if (targetLight->GetType() != OX_LIGHTPOINT)
                if (OX3dEntity* target = targetLight->GetTarget())
                    targetLight->LookAt(&origin, target, 0);
    ROXCamera* camera = m_SceneList->m_AttachedCamera;
    ROX3dEntity* viewpoint = m_SceneList->GetViewpoint();
    if (camera && viewpoint) {
        // The placement is copied on every call, while the lens is read only if the camera's flag
        // says it has changed.
        viewpoint->SetWorldMatrix(camera->GetWorldMatrix());
        if (!(camera->GetObjectFlags() & OX_OBJECT_UPTODATE)) {
            ReadCameraProjection(*camera);
            // Both branches rebuild the projection: the 1 passed here forces it even when the
            // fitted viewport has not moved.
            if (renderOptions & ROX_RENDER_USECAMERARATIO)
                m_SceneList->UpdateViewportAspect(1, renderOptions);
            else
                UpdateProjection(1);
            // Set only after the new lens is in use, so later calls skip this work until the flag
            // is cleared again.
            camera->ModifyObjectFlags(OX_OBJECT_UPTODATE, 0);
        }
        return;
    }
    // No camera supplies a lens here, so the context's own values stand and no rebuild is forced.
    UpdateProjection(0);
}

// Fog and ambient light.

void ROXRenderContext::SetAmbientLight(uint32_t color) { m_SceneList->m_AmbientLightColor = color; }

// Packs the colour as ARGB with alpha always full: (1.0, 0.5, 0.0) becomes 0xFFFF7F00. The other
// overload stores its value untouched, alpha included.
void ROXRenderContext::SetAmbientLight(float red, float green, float blue)
{
    m_SceneList->m_AmbientLightColor =
        0xFF000000u | PackComponent(red) << 16 | PackComponent(green) << 8 | PackComponent(blue);
}

uint32_t ROXRenderContext::GetAmbientLight() { return m_SceneList->m_AmbientLightColor; }

// The fog setters only store their values in the scene list, with no range check and no comparison
// of start against end.
void ROXRenderContext::SetFogMode(int mode) { m_SceneList->m_FogMode = mode; }
void ROXRenderContext::SetFogStart(float start) { m_SceneList->m_FogStart = start; }
void ROXRenderContext::SetFogEnd(float end) { m_SceneList->m_FogEnd = end; }
void ROXRenderContext::SetFogDensity(float density) { m_SceneList->m_FogDensity = density; }
void ROXRenderContext::SetFogColor(uint32_t color) { m_SceneList->m_FogColor = color; }
int ROXRenderContext::GetFogMode() { return m_SceneList->m_FogMode; }
float ROXRenderContext::GetFogStart() { return m_SceneList->m_FogStart; }
float ROXRenderContext::GetFogEnd() { return m_SceneList->m_FogEnd; }
float ROXRenderContext::GetFogDensity() { return m_SceneList->m_FogDensity; }
uint32_t ROXRenderContext::GetFogColor() { return m_SceneList->m_FogColor; }
