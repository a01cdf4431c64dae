/*
 * Answers which 3D entity or 2D sprite lies under a screen point, and which ones a rectangle
 * touches. Point picks depend on m_PickList, to which AddExtents2D adds an entry for each entity
 * it is given, so entities must be recorded before a pick can find them. PickEntity casts a ray
 * through the sub-views first and turns to the main view only if they neither hit nor cover the
 * point. RectPick ignores that list and compares rectangles from the scene list and the two 2D
 * hierarchies. The public entry points subtract the context's PosX and PosY before they search.
 */
#include "ROXRenderContext.h"

#include <cmath>
#include <utility>

#include "NuIntersect.h"
#include "NuMatrix.h"
#include "NuRay.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "ROX2dEntity.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"

namespace {

constexpr uint32_t EntityPickable = 0x1;
// Opposite sense to EntityPickable: a set bit here excludes the 2D entity, while a set
// EntityPickable admits the 3D one.
constexpr uint32_t Entity2dNotPickable = 0x80;
constexpr float NoHitDistance = 1e30f;

// The frame of the two points depends on the builder: world space from SubViewSegment, the
// viewpoint's space from MainViewSegment. The referential passed to the ray test has to match,
// null for the first and the viewpoint for the second.
struct PickSegment {
    NuVector Start;
    NuVector End;
};

// A null filter accepts any entity. ignoreUnpickable waives the flag test but not the filter.
bool IsPickCandidate(const ROX3dEntity* entity, const ROX3dEntity* filter, int ignoreUnpickable)
{
    if (!entity || (filter && entity != filter))
        return false;
    return ignoreUnpickable || (entity->GetStateFlags() & EntityPickable);
}

// Runs the entity's ray test with a fresh description; a hit nearer than
// `best` replaces the result.
bool TakeNearerHit(ROX3dEntity* entity, const PickSegment& segment, ROX3dEntity* referential, int options,
                   float& best, ROXIntersectionDesc& found)
{
    ROXIntersectionDesc candidate;
    candidate.Object = entity;
    if (!entity->RayIntersection(&segment.Start, &segment.End, &candidate, referential, options))
        return false;
    // Strict comparison, so of two hits at equal distance the one found first stays; the negated
    // form also rejects a NaN distance.
    if (!(candidate.Distance < best))
        return false;
    best = candidate.Distance;
    found = candidate;
    found.Object = entity;
    return true;
}

// The world-space segment through a point of a sub-view, from the camera
// that drew it out to its far clip.
PickSegment SubViewSegment(const NuRect& view, ROXCamera& camera, const Nu2DVector& point)
{
    const NuMatrix& world = camera.GetWorldMatrix();
    // Scales pixels from the view's centre to slopes, with the field of view spanning the width.
    // For a 90 degree field and a view 200 wide, k is 1 / 100, so the right edge gives dx = 1, a
    // slope of 45 degrees. dy uses the same k, which keeps pixels square.
    const float k = std::tan(camera.GetFov() * 0.5f) / ((view.right - view.left) * 0.5f);
    const float dx = (point.x - (view.left + view.right) * 0.5f) * k;
    const float dy = (point.y - (view.top + view.bottom) * 0.5f) * k;
    // Rows 0, 1 and 2 serve as the camera's right, up and forward axes, and row 3 as its position.
    // dy is subtracted because screen y grows downwards.
    NuVector direction = world.GetRow(2) + dx * world.GetRow(0) - dy * world.GetRow(1);
    direction.Normalize();
    const NuVector origin = world.GetRow(3);
    return {origin, origin + direction * camera.GetFarClip()};
}

// Sub-views from the last drawn down. `hidden` tells that one of them
// cleared its background over the point without a hit, which hides the
// main view there.
ROX3dEntity* PickInSubViews(ROXRenderContext& renderContext, const Nu2DVector& point, ROXIntersectionDesc& found,
                            ROX3dEntity* filter, int ignoreUnpickable, bool& hidden)
{
    OXContext* context = renderContext.GetOXContext();
    for (int index = renderContext.m_SubViews.Size() - 1; index >= 0; --index) {
        const ROXSubViewEntry& subView = renderContext.m_SubViews[index];
        // A sub-view without width has no rays to cast (and would divide by zero).
        if (!(subView.Rect.right > subView.Rect.left) || !subView.Rect.IsInside(point.x, point.y))
            continue;
        // The sub-view stores an ID, not a pointer, so a camera that can no longer be found just
        // makes its sub-view be skipped.
        OXObject* object = context ? context->GetObjectA(subView.CameraId) : nullptr;
        if (!object || !OXIsChildClassOf(object, ROXCamera::m_ClassID))
            continue;
        ROXCamera& camera = *dynamic_cast<ROXCamera*>(object);
        const PickSegment segment = SubViewSegment(subView.Rect, camera, point);
        const NuRay ray = NuRay::FromPoints(segment.Start, segment.End);
        // Starting at the far clip instead of NoHitDistance drops hits at or beyond it.
        float best = camera.GetFarClip();
        ROX3dEntity* result = nullptr;
        for (const ROXPickListEntry& entry : renderContext.m_PickList) {
            // The entry's Rect plays no part here. The bounding box test screens out entities the
            // ray misses before their own ray test runs.
            if (IsPickCandidate(entry.Entity, filter, ignoreUnpickable) &&
                NuIntersect::RayBox(ray, entry.Entity->GetBoundingBox(0)) &&
                TakeNearerHit(entry.Entity, segment, nullptr, 1, best, found))
                result = entry.Entity;
        }
        if (result)
            return result;
        // A sub-view that keeps its background lets the search go on to those drawn before it, and
        // finally to the main view.
        if (subView.RenderFlags & ROX_RENDER_CLEARBACK) {
            hidden = true;
            return nullptr;
        }
    }
    return nullptr;
}

// The segment through a point of the main view, in the viewpoint's frame.
PickSegment MainViewSegment(const ROXRenderContext& renderContext, const Nu2DVector& point)
{
    const OXViewportData& viewport = renderContext.m_Viewport;
    const float viewWidth = static_cast<float>(viewport.ViewWidth);
    // Both are scaled by the width, so that the vertical range follows the aspect ratio.
    const float f = 2.0f * (point.x - static_cast<float>(viewport.ViewX)) / viewWidth - 1.0f;
    // In an 800 by 600 viewport at the origin, the top right corner gives f = 1 and g = 600 / 800
    // = 0.75, and the centre gives 0 for both. ViewY - point.y turns the axis so that g grows
    // upwards.
    const float g = (2.0f * (static_cast<float>(viewport.ViewY) - point.y) + static_cast<float>(viewport.ViewHeight)) /
                    viewWidth;
    const float nearPlane = renderContext.m_NearPlane;
    if (renderContext.m_Perspective) {
        // Half the width of the near plane, which turns f and g into a point on that plane; the
        // segment starts at the eye.
        const float scale = nearPlane * std::tan(renderContext.m_Fov * 0.5f);
        return {NuVector(0.0f, 0.0f, 0.0f), NuVector(f * scale, g * scale, nearPlane)};
    }
    // Without perspective the segment runs parallel to the z axis, and zoom narrows the range: a
    // zoom of 2 maps the right edge, f = 1, to x = 0.5.
    const float zoom = renderContext.m_Zoom;
    return {NuVector(f / zoom, g / zoom, 0.0f), NuVector(f / zoom, g / zoom, nearPlane)};
}

ROX3dEntity* PickInMainView(ROXRenderContext& renderContext, const Nu2DVector& point, ROXIntersectionDesc& found,
                            ROX3dEntity* filter, int ignoreUnpickable)
{
    const PickSegment segment = MainViewSegment(renderContext, point);
    ROX3dEntity* viewpoint = renderContext.m_SceneList ? renderContext.m_SceneList->m_Viewpoint : nullptr;
    float best = NoHitDistance;
    ROX3dEntity* result = nullptr;
    for (const ROXPickListEntry& entry : renderContext.m_PickList) {
        // The recorded rectangle is the cheap first test here, in the same context-relative
        // coordinates as the point.
        if (!IsPickCandidate(entry.Entity, filter, ignoreUnpickable) || !entry.Rect.IsInside(point.x, point.y))
            continue;
        if (TakeNearerHit(entry.Entity, segment, viewpoint, 0, best, found))
            result = entry.Entity;
    }
    return result;
}

// The next entity of `root`'s subtree in depth-first pre-order; null
// starts and ends the walk.
ROX2dEntity* NextInHierarchy(ROX2dEntity* root, ROX2dEntity* current) { return root->HierarchyParser(current); }

// The topmost entity under the point in one root's tree, by the rectangles
// the last frame clipped.
ROX2dEntity* Pick2dEntityTree(ROX2dEntity* root, const Nu2DVector& point, int ignoreUnpickable)
{
    return root ? root->Pick2dEntityTree(point, ignoreUnpickable) : nullptr;
}

// The edges are half open: for a search from 10 to 20, a candidate starting at 20 does not
// overlap, but one ending at 10 does. A search of zero width still finds a candidate that spans
// it.
bool Overlaps(const NuRect& candidate, const NuRect& search)
{
    return candidate.left < search.right && candidate.right >= search.left && candidate.top < search.bottom &&
           candidate.bottom >= search.top;
}

// Shared edges count as inside on all four sides. Both rectangles must be ordered, left to right
// and top to bottom.
bool LiesInside(const NuRect& candidate, const NuRect& search)
{
    return search.left <= candidate.left && candidate.right <= search.right && search.top <= candidate.top &&
           candidate.bottom <= search.bottom;
}

// Full containment is required on top of the overlap, not instead of it. Pushing to the front
// means later finds precede earlier ones in the result.
void TakeIfInside(OXObject* candidate, const NuRect& candidateRect, const NuRect& search, int fullyInside,
                  XObjectPointerArray& result)
{
    if (Overlaps(candidateRect, search) && (!fullyInside || LiesInside(candidateRect, search)))
        result.PushFront(candidate);
}

void RectPick2dHierarchy(ROX2dEntity* root, const NuRect& search, int fullyInside, XObjectPointerArray& result)
{
    if (!root)
        return;
    for (ROX2dEntity* entity = NextInHierarchy(root, nullptr); entity; entity = NextInHierarchy(root, entity)) {
        // Skips this entity alone; the walk still goes on to its children.
        if (entity->IsInterfaceObj() || (entity->GetFlags() & Entity2dNotPickable))
            continue;
        TakeIfInside(entity, entity->GetRect(), search, fullyInside, result);
    }
}

} // namespace

// Has two separate uses: with an entity the rectangle becomes a pick entry and leaves the extents
// alone, without one it widens m_ObjectsExtents. Those extents start inverted, at 1e6 and -1e6, so
// the first rectangle sets all four sides: a left of 10 is below 1e6 and a right of 50 is above
// -1e6.
void ROXRenderContext::AddExtents2D(NuRect* rect, ROX3dEntity* entity)
{
    if (!rect)
        return;
    if (entity) {
        AddPickEntry(*rect, entity);
        return;
    }
    if (rect->left < m_ObjectsExtents.left)
        m_ObjectsExtents.left = rect->left;
    if (rect->top < m_ObjectsExtents.top)
        m_ObjectsExtents.top = rect->top;
    if (rect->right > m_ObjectsExtents.right)
        m_ObjectsExtents.right = rect->right;
    if (rect->bottom > m_ObjectsExtents.bottom)
        m_ObjectsExtents.bottom = rect->bottom;
}

ROX3dEntity* ROXRenderContext::Pick(OXPOINT point, OXPickResult* result, int ignoreUnpickable)
{
    return Pick(static_cast<float>(point.x), static_cast<float>(point.y), result, ignoreUnpickable);
}

ROX3dEntity* ROXRenderContext::Pick(float x, float y, OXPickResult* result, int ignoreUnpickable)
{
    const Nu2DVector point(x - static_cast<float>(m_CurrentSettings.PosX),
                           y - static_cast<float>(m_CurrentSettings.PosY));
    // Keeps its defaults when nothing is hit, so a miss still overwrites the caller's result, with
    // Distance 0 and FaceIndex -1.
    ROXIntersectionDesc description;
    ROX3dEntity* entity = PickEntity(point, &description, nullptr, ignoreUnpickable);
    if (result) {
        // The sprite is searched for only when a result is wanted. It is reported beside the 3D
        // entity and does not change the return value. Root 0 comes first, and the background
        // root, 1, is tried only if that finds nothing.
        ROX2dEntity* sprite = Pick2dEntityTree(Get2dRoot(0), point, ignoreUnpickable);
        if (!sprite)
            sprite = Pick2dEntityTree(Get2dRoot(1), point, ignoreUnpickable);
        result->IntersectionPoint = description.IntersectionPoint;
        result->IntersectionNormal = description.IntersectionNormal;
        result->TexU = description.TexU;
        result->TexV = description.TexV;
        result->Distance = description.Distance;
        result->FaceIndex = description.FaceIndex;
        result->Sprite = sprite ? sprite->GetID() : 0;
    }
    return entity;
}

// Expects a point already relative to the context. The description is written only on a hit, so
// the caller's values survive a miss.
ROX3dEntity* ROXRenderContext::PickEntity(const Nu2DVector& point, ROXIntersectionDesc* description,
                                          ROX3dEntity* filter, int ignoreUnpickable)
{
    if (m_PickList.Size() == 0)
        return nullptr;
    const float viewX = static_cast<float>(m_Viewport.ViewX);
    const float viewY = static_cast<float>(m_Viewport.ViewY);
    // Points exactly on the right or bottom border still count as inside the viewport.
    if (point.x < viewX || point.y < viewY || point.x > viewX + static_cast<float>(m_Viewport.ViewWidth) ||
        point.y > viewY + static_cast<float>(m_Viewport.ViewHeight))
        return nullptr;

    ROXIntersectionDesc found;
    bool hidden = false;
    ROX3dEntity* entity = PickInSubViews(*this, point, found, filter, ignoreUnpickable, hidden);
    if (!entity && !hidden)
        entity = PickInMainView(*this, point, found, filter, ignoreUnpickable);
    if (entity && description)
        *description = found;
    return entity;
}

// Takes the same coordinates as Pick but always respects the not-pickable flag, and prefers the
// foreground root to the background one.
ROX2dEntity* ROXRenderContext::Pick2D(const Nu2DVector& point)
{
    const Nu2DVector relative(point.x - static_cast<float>(m_CurrentSettings.PosX),
                              point.y - static_cast<float>(m_CurrentSettings.PosY));
    if (ROX2dEntity* entity = Pick2dEntityTree(Get2dRoot(0), relative, 0))
        return entity;
    return Pick2dEntityTree(Get2dRoot(1), relative, 0);
}

// The finds come back through the array, which is not emptied first; the return value is 0 in
// every case.
int ROXRenderContext::RectPick(NuRect& rect, XObjectPointerArray* result, int fullyInside)
{
    if (!result)
        return 0;
    // Works on a copy, so the caller's rectangle is neither moved nor reordered.
    NuRect search = rect;
    search.Translate(-static_cast<float>(m_CurrentSettings.PosX), -static_cast<float>(m_CurrentSettings.PosY));
    // A rectangle dragged from right to left arrives reversed, say from 300 to 100, and the
    // overlap tests would then fail, so the sides are put in order.
    if (search.left > search.right)
        std::swap(search.left, search.right);
    if (search.top > search.bottom)
        std::swap(search.top, search.bottom);

    if (m_SceneList) {
        for (OXObject* object : m_SceneList->m_3dEntities) {
            // Hidden and interface objects are left out, but EntityPickable is not consulted, so
            // entities that Pick passes over can appear here.
            if (!object || object->IsInterfaceObj() || !object->IsVisible())
                continue;
            NuRect extents;
            dynamic_cast<ROX3dEntity*>(object)->GetRenderExtents(extents);
            TakeIfInside(object, extents, search, fullyInside, *result);
        }
    }
    // The background goes before the foreground because each find is pushed to the front:
    // foreground sprites end up first, then background ones, then 3D entities.
    RectPick2dHierarchy(Get2dRoot(1), search, fullyInside, *result);
    RectPick2dHierarchy(Get2dRoot(0), search, fullyInside, *result);
    return 0;
}
