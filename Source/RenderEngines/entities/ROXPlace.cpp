/*
 * Links places through portals, saves and restores those links, and fits a box around the geometry
 * two places share. A link is a pair of object ids that is resolved through the context when
 * needed, and AddPortal and RemovePortal edit both places so that a link and its mirror stay in
 * step. The deletion callbacks drop ids whose objects are going or gone. The box search gathers
 * world-space vertices from both places, files one set in a grid and probes it with the other.
 */
#include "ROXPlace.h"

#include <new>

#include "NuGeometry.h"
#include "NuMatrix.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXMesh.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "ROXDependencyNames.h"
#include "ROXVertexGrid.h"
#include "XObjectArray.h"

namespace {

constexpr const char* DependencyNames[] = { "Portals" };
constexpr uint32_t PortalsDependency = 1;
constexpr int NewPlacePriority = 20000;

// Shared-geometry search: the union box is cut into cells of a 64th of its
// largest extent, at most 128 per axis, and vertices within half a cell of
// each other count as shared.
constexpr int GridResolution = 64;
constexpr int MaxCellsPerAxis = 128;
constexpr float SharedTolerance = 0.5f;
// The square of the tolerance above, 0.5 × 0.5. Both are in cell units, since points are divided
// by the cell size before they enter the grid.
constexpr float SharedMaxSquareDistance = 0.25f;
// Two points span only a line, so fewer than three shared vertices give no box.
constexpr int MinSharedVertices = 3;

// An id that no longer resolves yields null and counts as deleted, so callers can pass a lookup
// result straight in.
bool IsBeingDeleted(OXObject* object) { return !object || (object->GetObjectFlags() & OX_OBJECT_TOBEDELETED); }

// The division drops the fraction, and the two extra cells keep a point on the far edge inside: an
// extent of 10.5 with cells of 1 gives 12 cells, and the edge at 10.5 falls in the eleventh.
int CellsAlong(float extent, float cellSize)
{
    const int cells = static_cast<int>(extent / cellSize) + 2;
    return cells < 1 ? 1 : (cells > MaxCellsPerAxis ? MaxCellsPerAxis : cells);
}

bool InsideGrid(const NuVector& point, const int (&cells)[3])
{
    // Written as a negated comparison so that a NaN coordinate is turned away as well. The upper
    // bound is exclusive: with 12 cells, 12.0 is outside.
    for (int axis = 0; axis < 3; ++axis)
        if (!(point[axis] >= 0.0f) || point[axis] >= static_cast<float>(cells[axis]))
            return false;
    return true;
}

} // namespace

ROXPlace::ROXPlace(OXContext* context, const char* name) : OXRenderObject(context, name), ROX3dEntity(context, name)
{
    SetPriority(NewPlacePriority);
}

ROXPlace::~ROXPlace() = default;

// Without a scene-graph node the hierarchical box is the entity's own.
const NuBbox& ROXPlace::GetBoundingBox(int local)
{
    return GetSceneGraphNode() ? GetHierarchicalBox(local) : ROX3dEntity::GetBoundingBox(local);
}

// Camera and portals

OXCamera* ROXPlace::GetDefaultCamera()
{
    return m_DefaultCamera && m_Context ? OXCamera::Cast(m_Context->GetObjectA(m_DefaultCamera)) : nullptr;
}

void ROXPlace::SetDefaultCamera(OXCamera* camera) { m_DefaultCamera = camera ? camera->GetID() : 0; }

// Id 0 stands for none, so a link without a portal entity has 0 in its second half.
ROXPlace::Link ROXPlace::MakeLink(OXPlace* place, OX3dEntity* portal)
{
    return { place ? place->GetID() : 0, portal ? portal->GetID() : 0 };
}

int ROXPlace::FindLink(const Link& link) const
{
    for (int index = 0; index < m_Portals.Size(); ++index)
        if (m_Portals[index] == link)
            return index;
    return -1;
}

// Removes at most one entry and does nothing when the link is not there.
void ROXPlace::RemoveFirstLink(const Link& link)
{
    const int index = FindLink(link);
    if (index >= 0)
        m_Portals.RemoveAt(index);
}

void ROXPlace::AddPortal(OXPlace* place, OX3dEntity* portal)
{
    // A place is never linked to itself, and a null place is ignored.
    if (!place || place == static_cast<OXPlace*>(this))
        return;
    if (portal && !(portal->GetEntityFlags() & OX_3DENTITY_PORTAL))
        return;
    const Link link = MakeLink(place, portal);
    // A link to the place without a portal entity already covers any entity, so nothing more
    // specific is added after it. The reverse does not hold: a link through an entity does not
    // stop a later one without.
    if (FindLink({ link.Place, 0 }) >= 0 || FindLink(link) >= 0)
        return;
    m_Portals.PushBack(link);
    ROXPlace* other = Cast(place);
    const Link back = MakeLink(this, portal);
    // The mirror is added only when the other place lacks exactly that link, so calling this from
    // either side does not double it.
    if (other && other->FindLink(back) < 0)
        other->m_Portals.PushBack(back);
}

// The portal flag is not tested here, so a link can still be removed after its entity lost the
// flag. A null portal removes only the link stored without an entity, not the links through
// entities.
void ROXPlace::RemovePortal(OXPlace* place, OX3dEntity* portal)
{
    if (!place || place == static_cast<OXPlace*>(this))
        return;
    RemoveFirstLink(MakeLink(place, portal));
    if (ROXPlace* other = Cast(place))
        other->RemoveFirstLink(MakeLink(this, portal));
}

// On a bad index the caller's portal pointer is left unwritten, so it should be set beforehand.
// With a valid index it is set to null when the link has no entity.
OXPlace* ROXPlace::GetPortal(int index, OX3dEntity** portal)
{
    if (index < 0 || index >= m_Portals.Size() || !m_Context)
        return nullptr;
    const Link& link = m_Portals[index];
    if (portal)
        *portal = link.Portal ? OX3dEntity::Cast(m_Context->GetObjectA(link.Portal)) : nullptr;
    return OXPlace::Cast(m_Context->GetObjectA(link.Place));
}

// Shared geometry

// The world-space vertices of the current meshes of everything the place holds.
void ROXPlace::GatherWorldVertices(XArray<NuVector>& vertices)
{
    // Passing null starts the walk, and passing the last entity moves it on until null comes back.
    for (OX3dEntity* entity = HierarchyParser(nullptr); entity; entity = HierarchyParser(entity)) {
        OXMesh* mesh = entity->GetCurrentMesh();
        if (!mesh)
            continue;
        uint32_t stride = 0;
        const uint8_t* points = static_cast<const uint8_t*>(mesh->GetEditableVertices(&stride));
        int count = mesh->GetEditableVertexCount();
        // The editable vertices are preferred; a mesh that gives none falls back to its position
        // data, with stride and count replaced together.
        if (!points || stride == 0 || count < 1) {
            stride = 0;
            points = static_cast<const uint8_t*>(mesh->GetPositionsPtr(&stride));
            count = mesh->GetVertexCount();
        }
        if (!points || stride == 0 || count < 1)
            continue;
        const NuMatrix& world = entity->GetWorldMatrix();
        for (int index = 0; index < count; ++index) {
            // The stride is in bytes and may exceed the size of a vector, so the address is worked
            // out on bytes.
            const NuVector& local = *reinterpret_cast<const NuVector*>(points + static_cast<size_t>(index) * stride);
            // Rows 0 to 2 are the entity's axes and row 3 its translation: with unit axes and a
            // translation of (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
            vertices.PushBack(local.x * world.GetRow(0) + local.y * world.GetRow(1) + local.z * world.GetRow(2) +
                              world.GetRow(3));
        }
    }
}

// Gives 0 without touching the box when the other place is unsuitable, either side has no
// vertices, or too few vertices coincide; otherwise the result is that of the box fitting.
int ROXPlace::ComputeBestFitBBox(OXPlace* other, NuMatrix* box)
{
    ROXPlace* otherPlace = Cast(other);
    if (!otherPlace || !box)
        return 0;
    XArray<NuVector> own;
    XArray<NuVector> theirs;
    GatherWorldVertices(own);
    otherPlace->GatherWorldVertices(theirs);
    if (own.Size() == 0 || theirs.Size() == 0)
        return 0;

    const NuBbox& first = GetHierarchicalBox(0);
    const NuBbox& second = otherPlace->GetHierarchicalBox(0);
    NuVector minimum;
    NuVector extents;
    float largest = 0.0f;
    // Joins the two world boxes, keeping the lower corner as grid origin and the longest side to
    // size the cells.
    for (int axis = 0; axis < 3; ++axis) {
        minimum[axis] = first.Min[axis] < second.Min[axis] ? first.Min[axis] : second.Min[axis];
        const float maximum = first.Max[axis] > second.Max[axis] ? first.Max[axis] : second.Max[axis];
        extents[axis] = maximum - minimum[axis];
        if (extents[axis] > largest)
            largest = extents[axis];
    }
    // A union box without any extent, such as a single point, cannot be cut into cells.
    if (!(largest > 0.0f))
        return 0;
    // A longest side of 126 gives cells of 2, so vertices up to 1 unit apart can match.
    float cellSize = largest / static_cast<float>(GridResolution - 1);
    // Dividing a tiny extent can underflow to 0, which would make the divisions below fail.
    if (!(cellSize > 0.0f))
        cellSize = 1.0f;
    const int cells[3] = { CellsAlong(extents.x, cellSize), CellsAlong(extents.y, cellSize),
                           CellsAlong(extents.z, cellSize) };

    ROXVertexGrid grid;
    grid.Resize(cells[0], cells[1], cells[2]);
    grid.SetTolerance(SharedTolerance);
    grid.SetMaxSquareDistance(SharedMaxSquareDistance);
    for (int index = 0; index < own.Size(); ++index) {
        // Shifted to the box corner and measured in cells. Each point carries its index, so a hit
        // leads back to the unscaled vertex in the own list.
        const NuVector point = (own[index] - minimum) / cellSize;
        if (InsideGrid(point, cells))
            grid.Add(point, index);
    }

    XArray<bool> matched;
    matched.Resize(own.Size());
    // The marks are cleared explicitly, so the search does not rely on what Resize leaves in new
    // elements.
    for (bool& mark : matched)
        mark = false;
    XArray<NuVector> shared;
    for (const NuVector& vertex : theirs) {
        const NuVector point = (vertex - minimum) / cellSize;
        if (!InsideGrid(point, cells))
            continue;
        const int nearest = grid.FindNearest(point);
        // Each own vertex counts once: if three of the other place's vertices sit on one corner,
        // the first takes it and the other two are dropped, with no search for a second-nearest
        // vertex.
        if (nearest < 0 || matched[nearest])
            continue;
        matched[nearest] = true;
        shared.PushBack(own[nearest]);
    }
    if (shared.Size() < MinSharedVertices)
        return 0;
    return NuComputeBestFitBBox(reinterpret_cast<const uint8_t*>(shared.Begin()), sizeof(NuVector), shared.Size(), *box,
                                0.0f);
}

// Persistence

void ROXPlace::PreSave(OXFile* file, uint32_t flags)
{
    ROX3dEntity::PreSave(file, flags);
    // The camera is saved along with the place, so the reference written by Save has an object in
    // the file to refer to.
    if (file)
        file->SaveObject(GetDefaultCamera(), flags);
}

// The place keeps no 3D entity data: its children and their matrices say
// where it is.
OXStateChunk* ROXPlace::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXBeObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    if (flags & CameraIdentifier) {
        chunk->WriteIdentifier(CameraIdentifier);
        chunk->WriteObject(GetDefaultCamera());
    }
    if (file && (flags & ReservedObjectIdentifier)) {
        chunk->WriteIdentifier(ReservedObjectIdentifier);
        chunk->WriteObject(m_ReservedObject && m_Context ? m_Context->GetObjectA(m_ReservedObject) : nullptr);
    }
    if (m_Portals.Size() > 0 && (flags & PortalsIdentifier)) {
        chunk->WriteIdentifier(PortalsIdentifier);
        // The count covers all links, including those whose place no longer resolves. Such a place
        // is written as a null reference, keeping two references per link.
        chunk->WriteInt(m_Portals.Size());
        for (const Link& link : m_Portals) {
            chunk->WriteObject(m_Context ? m_Context->GetObjectA(link.Place) : nullptr);
            chunk->WriteObject(link.Portal && m_Context ? m_Context->GetObjectA(link.Portal) : nullptr);
        }
    }
    chunk->CloseChunk();
    return chunk;
}

OXERROR ROXPlace::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = OXBeObject::Load(chunk, file);
    if (error != OX_OK)
        return error;
    constexpr uint32_t visibleFlag = OX_3DENTITY_STATE_VISIBLE;
    constexpr uint32_t hiddenFlag = OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN;
    const uint32_t visible = IsVisible() ? visibleFlag : 0u;
    const uint32_t hidden = (GetObjectFlags() & OX_OBJECT_HIERARCHICALHIDE) ? hiddenFlag : 0u;
    // Each of the two flags lands in exactly one argument, to be set or cleared: a visible place
    // not hidden by its parent sets the first and clears the second.
    ModifyStateFlags(visible | hidden, (visibleFlag | hiddenFlag) & ~(visible | hidden));
    // A load without a file ends here and leaves children, camera and portals as they are.
    if (!file)
        return OX_OK;
    if (chunk->SeekIdentifier(OlderChildrenIdentifier))
        LoadOlderChildren(chunk);
    if (chunk->SeekIdentifier(CameraIdentifier))
        m_DefaultCamera = chunk->ReadObjectID();
    if (chunk->SeekIdentifier(ReservedObjectIdentifier))
        m_ReservedObject = chunk->ReadObjectID();
    // A negative size means that there is no portal section.
    const int portalsSize = chunk->SeekIdentifierAndReturnSize(PortalsIdentifier);
    if (portalsSize >= 0)
        LoadPortals(chunk, portalsSize);
    return OX_OK;
}

// Older files list the place's entities; those not yet in the place and
// not under another listed entity become its children where they stand.
void ROXPlace::LoadOlderChildren(OXStateChunk* chunk)
{
    XObjectArray objects;
    objects.Load(chunk);
    for (int index = 0; index < objects.Size(); ++index) {
        OX3dEntity* entity = OX3dEntity::Cast(objects.GetObjectA(m_Context, index));
        if (!entity || entity == static_cast<OX3dEntity*>(this))
            continue;
        if (entity->GetReferencePlace() == static_cast<OXPlace*>(this))
            continue;
        OX3dEntity* parent = entity->GetParent();
        // An entity whose parent is also listed comes along with that parent; adding it directly
        // would pull it out of its hierarchy.
        if (parent && objects.FindObject(parent))
            continue;
        AddChild(entity, 1);
    }
}

// The count is bounded by what the section holds, and a reference that is
// not a place (or a portal that is not a 3D entity) is not taken as one.
void ROXPlace::LoadPortals(OXStateChunk* chunk, int sectionSize)
{
    int count = chunk->ReadInt();
    // Four bytes per value, one value for the count and two per link: a section of 28 bytes holds
    // 7 values and so at most 3 links. A negative count reads none.
    const int available = (sectionSize / 4 - 1) / 2;
    if (count > available)
        count = available;
    for (int index = 0; index < count; ++index) {
        // Both references are read before the place is tested, so a skipped link does not shift
        // the reads of the next one.
        OXPlace* place = OXPlace::Cast(chunk->ReadObject(m_Context));
        OX3dEntity* portal = OX3dEntity::Cast(chunk->ReadObject(m_Context));
        if (place)
            m_Portals.PushBack(MakeLink(place, portal));
    }
}

// Deletion

void ROXPlace::CheckPreDeletion()
{
    ROX3dEntity::CheckPreDeletion();
    if (!m_Context)
        return;
    // Goes from the end because removing an entry moves the later ones down, and a forward loop
    // would skip the one after it.
    for (int index = m_Portals.Size() - 1; index >= 0; --index) {
        const Link& link = m_Portals[index];
        if (IsBeingDeleted(m_Context->GetObjectA(link.Place)) ||
            (link.Portal && IsBeingDeleted(m_Context->GetObjectA(link.Portal))))
            m_Portals.RemoveAt(index);
    }
}

void ROXPlace::CheckPostDeletion()
{
    ROX3dEntity::CheckPostDeletion();
    if (!m_Context)
        return;
    // By now deleted objects no longer resolve, so a failed lookup is the sign to clear the id.
    if (m_ReservedObject && !m_Context->GetObjectA(m_ReservedObject))
        m_ReservedObject = 0;
    if (m_DefaultCamera && !m_Context->GetObjectA(m_DefaultCamera))
        m_DefaultCamera = 0;
}

int ROXPlace::GetMemoryOccupation()
{
    constexpr int OwnFields = static_cast<int>(2 * sizeof(OX_ID) + sizeof(NuRect) + 2 * sizeof(void*));
    return ROX3dEntity::GetMemoryOccupation() + OwnFields + m_Portals.Size() * static_cast<int>(sizeof(OXPortalLink));
}

int ROXPlace::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    // Links hold only places and 3D entities, so the list is searched only for such classes; other
    // questions go straight to the base.
    if (object && OXIsChildClassOf(classId, ROX3dEntity::m_ClassID)) {
        const OX_ID id = object->GetID();
        for (const Link& link : m_Portals)
            if (link.Place == id || (link.Portal && link.Portal == id))
                return 1;
    }
    return ROX3dEntity::IsObjectUsed(object, classId);
}

OXERROR ROXPlace::Copy(OXObject& source, OXDependenciesContext& context)
{
    ROX3dEntity::Copy(source, context);
    ROXPlace* place = Cast(&source);
    if (!place)
        return OX_OK;
    m_ReservedObject = place->m_ReservedObject;
    m_DefaultCamera = place->m_DefaultCamera;
    // Links are copied only on request and replace the present list. The neighbours' lists are not
    // touched, so they gain no mirror links to the copy.
    if (place != this && (context.GetClassDependencies(m_ClassID) & PortalsDependency))
        m_Portals = place->m_Portals;
    return OX_OK;
}

void ROXPlace::AddToScene(OXScene* scene, int dependencies)
{
    if (scene)
        ROX3dEntity::AddToScene(scene, dependencies);
}

void ROXPlace::RemoveFromScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    ROX3dEntity::RemoveFromScene(scene, dependencies);
    // Children are taken out after the place itself. The loop walks by index and so needs the
    // child list to stay unchanged while scenes are updated.
    for (int index = 0; index < GetChildrenCount(); ++index)
        if (OX3dEntity* child = GetChild(index))
            child->RemoveFromScene(scene, dependencies);
}

// Registration

OXObject* ROXPlace::CreateInstance(OXContext* context) { return new (std::nothrow) ROXPlace(context); }

void ROXPlace::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassNeedNotificationFrom(m_ClassID, 21);
    OXClassNeedNotificationFrom(m_ClassID, 34);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x249530ED, 0x4C0865F3));
}

const char* ROXPlace::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXPlace::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

ROXPlace* ROXPlace::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXPlace>(object) : nullptr;
}
