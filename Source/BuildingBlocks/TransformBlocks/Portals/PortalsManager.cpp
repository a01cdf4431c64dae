// The portal manager's life cycle and its pre-render pass: occlusion
// culling first, then the portal traversal from the cameras.
#include "PortalsManager.h"

#include <cmath>
#include <cstring>

#include "NuBbox.h"
#include "NuGeometry.h"
#include "NuIntersect.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXAttributeManager.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXMesh.h"
#include "OXParameterOut.h"
#include "OXPlace.h"
#include "OXRenderContext.h"
#include "OXScene.h"
#include "OXSceneParameterTypes.h"
#include "TransformBlocksPlugin.h"
#include "XObjectPointerArray.h"
#include "XString.h"

namespace {

// The type survives the attribute manager's clearing of types.
constexpr OX_ATTRIBUT_FLAGS OccluderAttributeFlags = 0x20;
constexpr int HullCacheBuckets = 16;
// Outputs and inputs of the "Portal Management" block the manager uses.
constexpr int CurrentPlacesOutput = 0;
constexpr int RenderedPlacesOutput = 1;
constexpr int RenderedTransPlaceOutput = 2;
constexpr int TransPlaceInput = 2;
// Boxes this close count as touching when portals are generated.
constexpr float TouchingTolerance = 0.1f;

// Screen rectangles are fractions of the view. Each walk starts with this one, and every portal
// passed can only narrow it.
const NuRect WholeView(0.0f, 0.0f, 1.0f, 1.0f);

// The parameter's buffer holds a pointer to the collection, not the collection itself. The type
// and size are checked before that pointer is copied out; a missing parameter, another type or a
// short buffer gives null, which callers take as "no list to fill".
XObjectArray* CollectionOf(OXParameterOut* parameter)
{
    if (!parameter || parameter->GetGUID() != OXTYPE_COLLECTION ||
        parameter->GetDataSize() < static_cast<int>(sizeof(XObjectArray*)))
        return nullptr;
    const void* value = parameter->GetWriteDataPtr();
    if (!value)
        return nullptr;
    XObjectArray* collection = nullptr;
    std::memcpy(&collection, value, sizeof(collection));
    return collection;
}

// The comparison is strict on one side only. With a clip from 0 to 1, a box starting at 1 is out,
// while one ending at 0 still counts as seen.
bool Meets(const NuRect& seen, const NuRect& clip)
{
    return seen.left < clip.right && clip.left <= seen.right && seen.top < clip.bottom && clip.top <= seen.bottom;
}

// The screen rectangle of a box carried to clip space by the matrix; false
// when the box is wholly outside one clip plane.
bool ProjectBox(const NuMatrix& toClip, const NuBbox& box, NuRect& seen)
{
    NUCLIP_FLAGS any = NUCLIP_FLAGS(0);
    NUCLIP_FLAGS all = NUCLIP_FLAGS(0);
    return NuTransformBox2D(toClip, box, &WholeView, &seen, any, all) != 0;
}

// Boxes touch unless some axis separates them by more than the tolerance: one ending at 5.0 and
// one starting at 5.05 touch, one starting at 5.2 does not.
bool Touch(const NuBbox& a, const NuBbox& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (b.Min[axis] > a.Max[axis] + TouchingTolerance || a.Min[axis] > b.Max[axis] + TouchingTolerance)
            return false;
    return true;
}

// Looks only at the links stored in the given place, so the order of the arguments matters to
// callers. The null says that the portal entity is not wanted.
bool LinksTo(OXPlace& place, OXPlace* other)
{
    for (int link = 0; link < place.GetPortalCount(); ++link)
        if (place.GetPortal(link, nullptr) == other)
            return true;
    return false;
}

// Its own flag, whatever its parents: a script's hide is what counts.
bool IsShownByItself(OXObject& object) { return (object.GetObjectFlags() & OX_OBJECT_VISIBLE) != 0; }

} // namespace

PortalsManager::PortalsManager(OXContext* context)
    : OXBaseManager(context, PORTALS_MANAGER_GUID, "Portals Manager"), m_HullCache(HullCacheBuckets)
{
    context->RegisterNewManager(this);
}

// The cache owns its hulls through plain pointers, so they have to be deleted by hand.
PortalsManager::~PortalsManager() { ClearHullCache(); }

// The mask names the callbacks this manager takes part in; a further override needs its bit here
// as well.
uint32_t PortalsManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_PostClearAll | OXMANAGER_FUNC_OnOXInit | OXMANAGER_FUNC_OnOXPause |
           OXMANAGER_FUNC_OnOXReset | OXMANAGER_FUNC_PostLoad | OXMANAGER_FUNC_OnPreRender |
           OXMANAGER_FUNC_OnSequenceToBeDeleted;
}

// The type number stored here is the key for every occluder lookup, so this has to run before
// PostLoad or a culling pass.
void PortalsManager::RegisterOccluderAttribute()
{
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    m_OccluderAttribute =
        attributes->RegisterNewAttributeType(OccluderAttributeName, OXTYPE_MESH, OXCID_3DENTITY, OccluderAttributeFlags);
    attributes->SetAttributeCategory(m_OccluderAttribute, OccluderCategory);
}

// Only drops the IDs and shows nothing again. OnOXReset therefore lets OnOXPause show the
// TransPlace group first, while its ID is still known.
void PortalsManager::ForgetObjects()
{
    m_Hidden.Clear();
    m_DebugCameras = 0;
    m_DrivingBehavior = 0;
    m_TransPlaceGroup = 0;
}

OXERROR PortalsManager::OnOXInit()
{
    RegisterOccluderAttribute();
    ForgetObjects();
    ClearHullCache();
    return OX_OK;
}

// Everything the manager knew of is gone with the objects.
OXERROR PortalsManager::PostClearAll() { return OnOXInit(); }

// Builds the hulls while loading, so the culling pass finds them in the cache instead of running
// qhull in the middle of a frame.
OXERROR PortalsManager::PostLoad()
{
    const XObjectPointerArray occluders = m_Context->GetAttributeManager()->GetGlobalAttributeListPtr(m_OccluderAttribute);
    for (OXObject* occluder : occluders)
        if (occluder)
            GetOccluderHull(occluder);
    return OX_OK;
}

// The last pass left unseen places and TransPlace objects hidden; this brings them back. The
// places are collected afresh because the list may date from an earlier frame, and the group is
// found by its ID because its pointer is cleared at the end of each pass.
OXERROR PortalsManager::OnOXPause()
{
    if (!m_Active)
        return OX_OK;
    CollectPortalPlaces();
    ShowPortalPlaces(OX_SHOW);
    ShowTransPlaceObjects(OXGroup::Cast(OXGetObject(m_TransPlaceGroup)), OX_SHOW);
    return OX_OK;
}

OXERROR PortalsManager::OnOXReset()
{
    // Has to come first: it does nothing once m_Active is 0, and it needs the group ID that
    // ForgetObjects clears.
    OnOXPause();
    m_Active = 0;
    m_TraversalDepth = 0;
    ForgetObjects();
    return OX_OK;
}

// A mesh being deleted may leave its address to a new one.
OXERROR PortalsManager::SequenceToBeDeleted(OX_ID*, int)
{
    // The meshes are gathered first and removed afterwards, because removing entries would disturb
    // the iteration over the table.
    XArray<OXMesh*> doomed;
    for (auto it = m_HullCache.Begin(); it != m_HullCache.End(); ++it)
        if (it.GetKey()->IsToBeDeleted())
            doomed.PushBack(it.GetKey());
    for (OXMesh* mesh : doomed) {
        // The hull goes before its entry, which holds the pointer to it.
        delete *m_HullCache.FindPtr(mesh);
        m_HullCache.Remove(mesh);
    }
    return OX_OK;
}

void PortalsManager::ClearHullCache()
{
    for (OccluderHull* hull : m_HullCache)
        delete hull;
    m_HullCache.Clear();
}

// A mesh given in the occluder attribute wins over the entity's current mesh, so a simple shape
// can stand for a detailed object. The hull is stored by mesh: entities sharing a mesh share the
// hull, and it is not rebuilt on later calls. The cache keeps ownership, so callers must not
// delete the result; null means there is no mesh at all.
OccluderHull* PortalsManager::GetOccluderHull(OXObject* object)
{
    OXMesh* mesh = nullptr;
    if (OXBeObject* carrier = OXBeObject::Cast(object))
        if (OXParameterOut* shape = carrier->GetAttributeParameter(m_OccluderAttribute))
            mesh = OXMesh::Cast(shape->GetValueObject(1));
    if (!mesh)
        if (OX3dEntity* entity = OX3dEntity::Cast(object))
            mesh = entity->GetCurrentMesh();
    if (!mesh)
        return nullptr;
    if (OccluderHull** cached = m_HullCache.FindPtr(mesh))
        return *cached;
    // Kept even when empty, so a mesh qhull cannot hull is tried once.
    auto* hull = new OccluderHull;
    hull->Build(*mesh);
    m_HullCache.Insert(mesh, hull);
    return hull;
}

// Switching off shows the places here because OnPreRender returns early while inactive and would
// leave them as the last walk had them.
void PortalsManager::SetActive(int active)
{
    m_Active = active;
    if (active)
        return;
    CollectPortalPlaces();
    for (OXPlace* place : m_PortalPlaces)
        place->Show(OX_SHOW);
}

// Objects are remembered by ID, with 0 for none, and looked up at each use, so no pointer is held
// from one frame to the next.
void PortalsManager::SetDebugCameras(OXGroup* group) { m_DebugCameras = group ? group->GetID() : 0; }

void PortalsManager::SetDrivingBehavior(OXBehavior* behavior) { m_DrivingBehavior = behavior ? behavior->GetID() : 0; }

OXGroup* PortalsManager::DebugCameras() { return OXGroup::Cast(OXGetObject(m_DebugCameras)); }

OXBehavior* PortalsManager::DrivingBehavior() { return OXBehavior::Cast(OXGetObject(m_DrivingBehavior)); }

// Takes only places with at least one link. A place without any is not in the list, so the pass
// does not hide it.
void PortalsManager::CollectPortalPlaces()
{
    m_PortalPlaces.Resize(0);
    const int count = m_Context->GetObjectsCountByClassID(OXCID_PLACE);
    const OX_ID* ids = m_Context->GetObjectsListByClassID(OXCID_PLACE);
    for (int index = 0; ids && index < count; ++index) {
        OXPlace* place = OXPlace::Cast(m_Context->GetObjectA(ids[index]));
        if (place && place->GetPortalCount() != 0)
            m_PortalPlaces.PushBack(place);
    }
}

// The clip rectangle is emptied along with the change of visibility: TraversePlace reads zero
// width or height as "not entered yet" and starts a new rectangle instead of growing last frame's.
void PortalsManager::ShowPortalPlaces(int option)
{
    for (OXPlace* place : m_PortalPlaces) {
        place->Show(static_cast<OX_OBJECT_SHOWOPTION>(option));
        place->GetClipRect()->Set(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void PortalsManager::ShowTransPlaceObjects(OXGroup* group, int option)
{
    for (int index = 0; group && index < group->GetObjectCount(); ++index)
        if (OXBeObject* object = group->GetObjectA(index))
            object->Show(static_cast<OX_OBJECT_SHOWOPTION>(option));
}

// Starts by undoing the last frame's occlusion hiding. Candidates are taken from shown objects
// only, and the list of hidden ones is emptied next, so an object not shown here would stay hidden
// for good.
OXERROR PortalsManager::OnPreRender(OXRenderContext* renderContext)
{
    for (OX_ID id : m_Hidden)
        if (OXObject* object = OXGetObject(id))
            object->Show(OX_SHOW);
    // Occlusion culling does not depend on the portal switch or on the context playing, so it
    // stands before that test.
    CullOccludedObjects(renderContext);
    if (!m_Active || !m_Context->IsPlaying())
        return OX_OK;

    // Sets m_TransPlace, which the hiding below needs. The portal part works by hiding all linked
    // places and TransPlace objects and then showing what the walk reaches.
    ReadDrivingBehavior();
    CollectPortalPlaces();
    ShowPortalPlaces(OX_HIERARCHICALHIDE);
    ShowTransPlaceObjects(m_TransPlace, OX_HIERARCHICALHIDE);
    m_Stack.Resize(0);
    if (OXGroup* cameras = DebugCameras()) {
        // Only cameras have the near plane and projection to look through.
        for (int index = 0; index < cameras->GetObjectCount(); ++index)
            if (OXCamera* camera = OXCamera::Cast(cameras->GetObjectA(index)))
                TraverseFromCamera(*camera);
    } else if (OXRenderContext* player = m_Context->GetPlayerRenderContext()) {
        if (OXCamera* camera = player->GetAttachedCamera())
            TraverseFromCamera(*camera);
    }
    // These pointers are good for this pass only; the lists and the group belong to others and may
    // be gone by the next frame.
    m_RenderedPlaces = nullptr;
    m_RenderedTransPlace = nullptr;
    m_TransPlace = nullptr;
    return OX_OK;
}

// The block's outputs are the lists this pass fills; its TransPlace group
// is used only when it holds 3D entities alone.
void PortalsManager::ReadDrivingBehavior()
{
    m_RenderedPlaces = nullptr;
    m_RenderedTransPlace = nullptr;
    m_TransPlace = nullptr;
    m_TransPlaceGroup = 0;
    OXBehavior* behavior = DrivingBehavior();
    if (!behavior)
        return;
    // Emptied once per pass and not per camera, so the places of several debug cameras add up in
    // one list.
    if (XObjectArray* current = CollectionOf(behavior->GetOutputParameter(CurrentPlacesOutput)))
        current->Resize(0);
    if ((m_RenderedPlaces = CollectionOf(behavior->GetOutputParameter(RenderedPlacesOutput))))
        m_RenderedPlaces->Resize(0);
    if ((m_RenderedTransPlace = CollectionOf(behavior->GetOutputParameter(RenderedTransPlaceOutput))))
        m_RenderedTransPlace->Resize(0);
    OXGroup* group = OXGroup::Cast(behavior->GetInputParameterObject(TransPlaceInput));
    if (!group)
        return;
    // A single unfit member rejects the whole group: m_TransPlace stays null and the ID 0, so none
    // of its objects is hidden or shown by the walk.
    for (int index = 0; index < group->GetObjectCount(); ++index)
        if (!OXIsChildClassOf(group->GetObjectA(index), OXCID_3DENTITY)) {
            m_Context->OutputToConsoleEx(
                "The TransPlace Group passed to the building block \"Portal Management\" contain invalid objects");
            return;
        }
    m_TransPlace = group;
    m_TransPlaceGroup = group->GetID();
}

// Finds the places that hold the viewpoint and walks the portal graph from each. The matrix and
// the visits set up here are state that the recursive methods read, so they belong to one camera
// at a time.
void PortalsManager::TraverseFromCamera(OXCamera& camera)
{
    // The viewpoint is the middle of the near plane, not the camera's own position. With a near
    // distance of 1 it lies one unit ahead, so a camera about to pass a portal already counts as
    // being in the next place.
    const NuVector nearPoint(0.0f, 0.0f, camera.GetNearClip());
    NuVector eye;
    camera.Transform(&eye, &nearPoint, nullptr);
    NuMatrix projection;
    camera.ComputeProjectionMatrix(projection);
    // Points map to p·V·P: the view first, then the projection.
    NuMultiplyMatrix4x4(m_ViewProjection, projection, camera.GetInverseWorldMatrix());
    // Earlier rectangles were measured in another camera's view and would wrongly cut this walk
    // short.
    m_Visits.clear();

    OXBehavior* behavior = DrivingBehavior();
    XObjectArray* current = behavior ? CollectionOf(behavior->GetOutputParameter(CurrentPlacesOutput)) : nullptr;
    bool inside = false;
    // Overlapping boxes can hold the viewpoint together, so the loop goes on after a hit and
    // starts a walk from each such place.
    for (OXPlace* place : m_PortalPlaces) {
        if (!place->GetHierarchicalBox(0).IsInside(eye))
            continue;
        inside = true;
        if (current)
            current->PushBack(place->GetID());
        TraversePlace(0, *place, WholeView);
    }
    if (!inside) {
        // Outside every place nothing can be left out.
        for (OXPlace* place : m_PortalPlaces) {
            place->Show(OX_SHOW);
            if (m_RenderedPlaces)
                m_RenderedPlaces->PushBack(place->GetID());
        }
        for (int index = 0; m_TransPlace && index < m_TransPlace->GetObjectCount(); ++index)
            if (OXBeObject* object = m_TransPlace->GetObjectA(index)) {
                object->Show(OX_SHOW);
                if (m_RenderedTransPlace)
                    m_RenderedTransPlace->PushBack(object->GetID());
            }
    }
    if (!behavior)
        return;
    // The lists were filled through their pointers, behind the parameters' backs, so the change
    // has to be announced.
    for (int output : { CurrentPlacesOutput, RenderedPlacesOutput })
        if (OXParameterOut* parameter = behavior->GetOutputParameter(output))
            parameter->DataChanged();
}

// A place entered again through a rectangle inside one it was entered
// through before, with no less depth left, can show nothing more: every
// portal, object and place seen through the smaller rectangle was seen
// through the larger. Without this the walk would follow every path
// through the graph, which open links, never clipped, make exponential.
// Without a depth limit the depth left does not count.
bool PortalsManager::WasSeenThrough(OXPlace& place, int depth, const NuRect& clip)
{
    // The index operator makes an empty list on a first visit. An entry at depth 2 does not cover
    // a later one at depth 1, which can reach one place further; one through 0 to 1 covers a later
    // one through 0.2 to 0.6 if it was no deeper.
    std::vector<PlaceVisit>& visits = m_Visits[&place];
    for (const PlaceVisit& visit : visits)
        if ((m_TraversalDepth == 0 || visit.Depth <= depth) && visit.Clip.left <= clip.left && visit.Clip.top <= clip.top &&
            clip.right <= visit.Clip.right && clip.bottom <= visit.Clip.bottom)
            return true;
    visits.push_back({ clip, depth });
    return false;
}

// Shows a place, then recurses through each link with the rectangle that is left of the view. The
// stack holds the path walked so far and stops cycles; it is tested first, so a place met again on
// its own path records no visit.
void PortalsManager::TraversePlace(int depth, OXPlace& place, const NuRect& clip)
{
    if (m_Stack.IsHere(&place) || WasSeenThrough(place, depth, clip))
        return;
    // Read before the push, while the top is still the place the walk came from.
    OXPlace* from = m_Stack.Size() > 0 ? m_Stack[m_Stack.Size() - 1] : nullptr;
    m_Stack.PushBack(&place);
    // With debug cameras the rectangles stay empty, as ShowPortalPlaces left them.
    if (!DebugCameras()) {
        NuRect& placeClip = *place.GetClipRect();
        if (placeClip.left == placeClip.right || placeClip.top == placeClip.bottom)
            placeClip = clip;
        else
            placeClip = NuRect(std::fmin(placeClip.left, clip.left), std::fmin(placeClip.top, clip.top),
                               std::fmax(placeClip.right, clip.right), std::fmax(placeClip.bottom, clip.bottom));
    }
    place.Show(OX_SHOW);
    if (m_RenderedPlaces)
        m_RenderedPlaces->AddIfNotHere(place.GetID());
    ShowTransPlaceObjectsSeenIn(place, clip);
    // The limit counts places along a path, the first included: 1 shows only the starting place, 2
    // its neighbours too, and 0 sets no limit.
    if (m_TraversalDepth == 0 || depth + 1 != m_TraversalDepth) {
        // The count is read again after each link.
        for (int link = 0; link < place.GetPortalCount(); ++link) {
            OX3dEntity* portal = nullptr;
            OXPlace* next = place.GetPortal(link, &portal);
            // The stack would turn the previous place away as well; testing here spares projecting
            // the portal.
            if (!next || next == from)
                continue;
            // A link without a portal entity is open and passes the rectangle on unchanged. One
            // with an entity is closed while that entity is inactive in the scene or out of view.
            NuRect seen = clip;
            if (portal && (!portal->IsActiveInCurrentScene() || !SeenThroughPortal(*portal, clip, seen)))
                continue;
            TraversePlace(depth + 1, *next, seen);
        }
    }
    // Taken off again so that another path may enter the place through a different rectangle.
    m_Stack.PopBack();
}

void PortalsManager::ShowTransPlaceObjectsSeenIn(OXPlace& place, const NuRect& clip)
{
    for (int index = 0; m_TransPlace && index < m_TransPlace->GetObjectCount(); ++index) {
        OX3dEntity* object = OX3dEntity::Cast(m_TransPlace->GetObjectA(index));
        // The group was hidden at the start of the pass, so a visible object counts as already
        // shown, which keeps it from being listed again for the next place.
        if (!object || object->IsVisible())
            continue;
        const NuBbox box = object->GetHierarchicalBox(0);
        NuRect seen;
        // The order matters: Meets reads the rectangle that ProjectBox fills. An object needs both
        // to overlap the place's box and to appear within the rectangle the place is seen through.
        if (!NuIntersect::AABBAABB(box, place.GetHierarchicalBox(0)) || !ProjectBox(m_ViewProjection, box, seen) ||
            !Meets(seen, clip))
            continue;
        object->Show(OX_SHOW);
        if (m_RenderedTransPlace)
            m_RenderedTransPlace->PushBack(object->GetID());
    }
}

// A portal without a mesh is the cube from (-1, -1, -1) to (1, 1, 1) of
// its own frame, as the generated portals are fitted.
bool PortalsManager::SeenThroughPortal(OX3dEntity& portal, const NuRect& clip, NuRect& seen)
{
    const NuBbox box = portal.GetCurrentMesh() ? portal.GetBoundingBox(1) : NuBbox(1.0f);
    NuMatrix toClip;
    // The box is in the portal's own frame, so its world matrix goes in front of the view and
    // projection.
    NuMultiplyMatrix4x4(toClip, m_ViewProjection, portal.GetWorldMatrix());
    NuRect screen;
    if (!ProjectBox(toClip, box, screen) || !Meets(screen, clip))
        return false;
    // Only the common part is passed on: a clip from 0 to 0.5 and a portal from 0.3 to 0.8 leave
    // 0.3 to 0.5.
    seen = screen.Clip(clip);
    return true;
}

// Tests every candidate against the shadow volume of each occluder and hides those wholly inside
// one. What it hides is noted by ID for OnPreRender to show again in the next frame. Shadows are
// not combined: an object covered only by two occluders together stays shown.
void PortalsManager::CullOccludedObjects(OXRenderContext* renderContext)
{
    m_Hidden.Resize(0);
    const XObjectPointerArray& occluders = m_Context->GetAttributeManager()->GetAttributeListPtr(m_OccluderAttribute);
    OXCamera* camera = renderContext ? renderContext->GetAttachedCamera() : nullptr;
    if (occluders.Size() == 0 || !camera)
        return;
    OccluderViewpoint viewpoint;
    camera->GetPosition(&viewpoint.Position, nullptr);
    // Row 2 is the camera's forward axis in the world; it is normalized because the matrix may
    // carry a scale.
    viewpoint.Direction = camera->GetWorldMatrix().GetRow(2);
    viewpoint.Direction.Normalize();
    CollectCandidates();
    for (OXObject* object : occluders) {
        OX3dEntity* occluder = OX3dEntity::Cast(object);
        if (!occluder || occluder->IsAllOutsideFrustum())
            continue;
        m_Planes.Resize(0);
        if (OccluderHull* hull = GetOccluderHull(occluder))
            hull->ComputeShadowPlanes(*occluder, viewpoint, m_Points, m_Planes);
        // This test is needed: with no planes IsHiddenBehind finds nothing that speaks against
        // hiding and returns true, which would hide every candidate.
        if (m_Planes.Size() == 0)
            continue;
        for (Candidate& candidate : m_Candidates) {
            // An object must not be hidden by its own shadow. The Hidden mark keeps an ID from
            // entering the list twice; it does not stop a hidden object from serving as an
            // occluder in a later round.
            if (candidate.Hidden || candidate.Entity == occluder || !IsHiddenBehind(candidate, m_Planes))
                continue;
            candidate.Entity->Show(OX_HIDE);
            candidate.Hidden = true;
            m_Hidden.PushBack(candidate.Entity->GetID());
        }
    }
}

// The 3D objects shown in the view frustum, with their bounding spheres,
// once for all the occluders of a pass. Hiding only what is shown never
// re-shows what a script hid.
void PortalsManager::CollectCandidates()
{
    m_Candidates.Resize(0);
    const int count = m_Context->GetObjectsCountByClassID(OXCID_3DOBJECT);
    const OX_ID* ids = m_Context->GetObjectsListByClassID(OXCID_3DOBJECT);
    for (int index = 0; ids && index < count; ++index) {
        OX3dEntity* entity = OX3dEntity::Cast(m_Context->GetObjectA(ids[index]));
        if (!entity || !IsShownByItself(*entity) || entity->IsAllOutsideFrustum())
            continue;
        Candidate candidate;
        candidate.Entity = entity;
        entity->GetBaryCenter(&candidate.Centre);
        candidate.Radius = entity->GetRadius();
        m_Candidates.PushBack(candidate);
    }
}

// The bounding sphere decides most candidates; one that straddles a plane
// gets the box test.
bool PortalsManager::IsHiddenBehind(const Candidate& candidate, const XArray<NuPlane>& planes)
{
    bool straddles = false;
    for (const NuPlane& plane : planes) {
        // Negative distances lie inside the shadow. For a radius of 2, a centre at -3 is wholly
        // inside this plane, one at -1 straddles it, and one at 0.5 is outside, which settles the
        // matter since all planes must agree.
        const float distance = plane.Classify(candidate.Centre);
        if (distance > -candidate.Radius) {
            if (distance > 0.0f)
                return false;
            straddles = true;
        }
    }
    if (!straddles)
        return true;
    const NuBbox& box = candidate.Entity->GetBoundingBox(1);
    // Without a valid box the closer test cannot be made, so the object stays shown.
    if (!box.IsValid())
        return false;
    const NuMatrix& world = candidate.Entity->GetWorldMatrix();
    const NuVector half = box.GetHalfSize();
    const NuVector boxCentre = box.GetCenter() * world;
    // The box's half edges turned into world space, scale included, so the test follows the
    // object's rotation instead of using a larger upright box.
    const NuVector axes[3] = { world.GetRow(0) * half.x, world.GetRow(1) * half.y, world.GetRow(2) * half.z };
    for (const NuPlane& plane : planes) {
        // How far the box reaches along the plane's normal. Half edges of 1, 2 and 3 on the world
        // axes against a normal along x give 1, so a centre at -1.5 is hidden, while one at -1
        // only touches the plane and counts as seen.
        const float extent = std::fabs(plane.Normal.Dot(axes[0])) + std::fabs(plane.Normal.Dot(axes[1])) +
                             std::fabs(plane.Normal.Dot(axes[2]));
        if (plane.Classify(boxCentre) >= -extent)
            return false;
    }
    return true;
}

// Links touching places with new portal entities. The loops meet each pair in both orders: for
// unlinked A and B, the round with A first creates the link from A to B, and the round with B
// first finds it in A and moves on.
void PortalsManager::GeneratePortals()
{
    OXLevel* level = m_Context->GetCurrentLevel();
    OXScene* scene = m_Context->GetCurrentScene();
    const int count = m_Context->GetObjectsCountByClassID(OXCID_PLACE);
    const OX_ID* ids = m_Context->GetObjectsListByClassID(OXCID_PLACE);
    // The places are copied out before any object is created, so the loops do not lean on the
    // context's ID list while it may change.
    XArray<OXPlace*> places;
    for (int index = 0; ids && index < count; ++index)
        if (OXPlace* place = OXPlace::Cast(m_Context->GetObjectA(ids[index])))
            places.PushBack(place);
    for (OXPlace* first : places)
        for (OXPlace* second : places) {
            if (first == second)
                continue;
            const NuBbox firstBox = first->GetHierarchicalBox(0);
            const NuBbox secondBox = second->GetHierarchicalBox(0);
            if (!Touch(firstBox, secondBox) || LinksTo(*second, first))
                continue;
            NuMatrix fitted;
            fitted.Clear();
            // A pair whose boxes touch but give no fit is left unlinked.
            if (!first->ComputeBestFitBBox(second, &fitted))
                continue;
            XString name("Portal ");
            name << first->GetName() << "-" << second->GetName();
            OX3dEntity* portal = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, name.CStr(), OX_CREATE_NOCHECK));
            if (!portal)
                continue;
            portal->SetEntityFlags(portal->GetEntityFlags() | OX_3DENTITY_PORTAL);
            // The new entity is given no mesh, so SeenThroughPortal takes it as the cube from -1
            // to 1, and this matrix alone gives the opening its place and size.
            portal->SetWorldMatrix(fitted, 0);
            first->AddPortal(second, portal);
            if (level)
                level->AddObject(portal);
            if (scene) {
                scene->AddObjectToScene(portal, 1);
                // TraversePlace passes over portals that are not active in the current scene, so
                // without this the new link would stay closed.
                scene->Activate(portal, 1);
            }
        }
}
