/*
 * Creates and destroys 3D entities, links them into a hierarchy and keeps their flags in step with
 * the render manager and the scene graph. AddChild, AddChildren, RemoveChild and SetReferential
 * all go through SetParent, which changes the parent and child links, the scene graph node's
 * place, the matrices and the reference place together. Visibility and priority changes go through
 * ModifyStateFlags, which passes them on to the object flags and the node. An entity can exist
 * without a scene graph node or a render manager, so both are tested before use.
 */
#include "ROX3dEntity.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXSceneCast.h"
#include "ROXDependencyNames.h"
#include "ROXRenderManager.h"
#include "ROXSceneGraph.h"

namespace {

constexpr const char* DependencyNames[] = { "Meshes", "Children", "Animation" };

// Boxes and extents that nothing has been merged into yet.
constexpr float EmptyBoxBound = 1000000.0f;
constexpr float EmptyExtentsBound = 100000000.0f;

// The hierarchy interface is a virtual base, from which static_cast cannot go down, hence
// dynamic_cast. An entity of another implementation gives null.
ROX3dEntity* Implementation(OX3dEntity* entity) { return entity ? dynamic_cast<ROX3dEntity*>(entity) : nullptr; }

} // namespace

// OXRenderObject is a virtual base, so the most derived class constructs it and the arguments
// ROXRenderObject would pass on are ignored. That is why it is named here as well.
ROX3dEntity::ROX3dEntity(OXContext* context, const char* name)
    : OXRenderObject(context, name), ROXRenderObject(context, name)
{
    // The bounds are inverted so that the first point merged replaces both: with x = 5,
    // min(1000000, 5) and max(-1000000, 5) both give 5.
    const NuBbox empty(NuVector(EmptyBoxBound), NuVector(-EmptyBoxBound));
    m_LocalBoundingBox = empty;
    m_WorldBoundingBox = empty;
    m_HierarchicalBox = empty;
    m_RenderExtents = NuRect(EmptyExtentsBound, EmptyExtentsBound, -EmptyExtentsBound, -EmptyExtentsBound);
    if (ROXRenderManager* renderManager = GetRenderEngineManager())
        m_SceneGraphNode = renderManager->CreateSceneGraphNode(this);
}

ROX3dEntity::~ROX3dEntity()
{
    DestroySkin();
    delete m_ObjectAnimations;
    m_ObjectAnimations = nullptr;
    delete m_LastFrameMatrix;
    m_LastFrameMatrix = nullptr;
    ROXRenderManager* renderManager = GetRenderEngineManager();
    // The context drops entities being deleted from these lists; one freed
    // any other way must not stay behind in them.
    if (renderManager && (m_StateFlags & OX_3DENTITY_STATE_MOVED))
        renderManager->RemoveMovedEntity(this);
    if (renderManager && (m_EntityFlags & OX_3DENTITY_KEEPSLASTFRAMEMATRIX))
        renderManager->RemoveLastFrameEntity(this);
    // Without a render manager there is no owner to hand the node back to, so the static routine
    // frees it.
    if (m_SceneGraphNode) {
        if (renderManager)
            renderManager->DeleteSceneGraphNode(m_SceneGraphNode);
        else
            ROXRenderManager::FreeSceneGraphNode(m_SceneGraphNode);
        m_SceneGraphNode = nullptr;
    }
    // Links are kept mutual, so whichever of two linked entities goes first
    // leaves the other without a dangling pointer.
    for (ROX3dEntity* child : m_Children)
        if (child && child->m_Parent == this)
            child->m_Parent = nullptr;
    // Taken out of the parent's list while m_Parent still points to it; otherwise the parent would
    // keep a pointer to freed memory.
    if (m_Parent)
        m_Parent->m_Children.Remove(this);
    m_Parent = nullptr;
}

ROXRenderManager* ROX3dEntity::GetRenderEngineManager() const
{
    return m_Context ? static_cast<ROXRenderManager*>(m_Context->GetRenderManager()) : nullptr;
}

// Flags.

void ROX3dEntity::SetEntityFlags(uint32_t flags)
{
    const uint32_t previous = m_EntityFlags;
    m_EntityFlags = flags;
    const uint32_t keeps = OX_3DENTITY_KEEPSLASTFRAMEMATRIX;
    // Only a change of the keeps bit touches the manager's list, so setting the same flags twice
    // neither registers the entity twice nor drops its matrix. The entity leaves the list before
    // the matrix is freed. Turning the bit on only registers it; no matrix is allocated here.
    if ((previous & keeps) && !(flags & keeps)) {
        if (ROXRenderManager* renderManager = GetRenderEngineManager())
            renderManager->RemoveLastFrameEntity(this);
        delete m_LastFrameMatrix;
        m_LastFrameMatrix = nullptr;
    } else if (!(previous & keeps) && (flags & keeps)) {
        if (ROXRenderManager* renderManager = GetRenderEngineManager())
            renderManager->AddLastFrameEntity(this);
    }
}

void ROX3dEntity::SetPickable(int on)
{
    m_StateFlags = on ? (m_StateFlags | OX_3DENTITY_STATE_PICKABLE) : (m_StateFlags & ~OX_3DENTITY_STATE_PICKABLE);
}

void ROX3dEntity::SetRenderChannels(int on)
{
    m_StateFlags =
        on ? (m_StateFlags | OX_3DENTITY_STATE_RENDERCHANNELS) : (m_StateFlags & ~OX_3DENTITY_STATE_RENDERCHANNELS);
}

void ROX3dEntity::SetRenderLast(int on)
{
    m_StateFlags = on ? (m_StateFlags | OX_3DENTITY_STATE_RENDERLAST) : (m_StateFlags & ~OX_3DENTITY_STATE_RENDERLAST);
}

void ROX3dEntity::ExcludeFromAnimation(int exclude)
{
    // The keeps bit passes through unchanged, so this call leaves the last-frame list and matrix
    // alone.
    SetEntityFlags(exclude ? (m_EntityFlags | OX_3DENTITY_EXCLUDEDFROMANIMATION)
                           : (m_EntityFlags & ~OX_3DENTITY_EXCLUDEDFROMANIMATION));
}

// Without a node both this and IsAllOutsideFrustum answer 0, so a 0 from one does not imply a 1
// from the other.
int ROX3dEntity::IsAllInsideFrustum() const { return m_SceneGraphNode ? m_SceneGraphNode->IsAllInsideFrustum() : 0; }

int ROX3dEntity::IsAllOutsideFrustum() const { return m_SceneGraphNode ? m_SceneGraphNode->IsAllOutsideFrustum() : 0; }

void ROX3dEntity::SetStateFlags(uint32_t flags)
{
    const uint32_t previous = m_StateFlags;
    // Passes only the bits that differ, so unchanged ones trigger no side effects. From 0110 to
    // 0011, add is 0001 and remove is 0100, and ModifyStateFlags gives 0001 | (0110 & ~0100) =
    // 0011.
    ModifyStateFlags(flags & ~previous, previous & ~flags);
}

uint32_t ROX3dEntity::ModifyStateFlags(uint32_t add, uint32_t remove)
{
    // A bit present in both masks ends up set, because add is applied last. The object flags and
    // the priority below follow the same order, remove before add, so that they agree with this
    // result.
    m_StateFlags = add | (m_StateFlags & ~remove);
    if (m_SceneGraphNode)
        m_SceneGraphNode->StaleSlot();
    // Counts the bits asked for, not those that really changed: adding a bit already set still
    // runs the matching steps below.
    const uint32_t touched = add | remove;
    if (touched & (OX_3DENTITY_STATE_VISIBLE | OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN)) {
        if (remove & OX_3DENTITY_STATE_VISIBLE)
            ModifyObjectFlags(0, OX_OBJECT_VISIBLE);
        if (add & OX_3DENTITY_STATE_VISIBLE)
            ModifyObjectFlags(OX_OBJECT_VISIBLE, 0);
        if (remove & OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN)
            ModifyObjectFlags(0, OX_OBJECT_HIERARCHICALHIDE);
        if (add & OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN)
            ModifyObjectFlags(OX_OBJECT_HIERARCHICALHIDE, 0);
        if (m_SceneGraphNode)
            m_SceneGraphNode->CheckSort(1);
    }
    if ((touched & (OX_3DENTITY_STATE_RENDERLAST | OX_3DENTITY_STATE_RENDERFIRST)) && m_SceneGraphNode) {
        if (remove & OX_3DENTITY_STATE_RENDERFIRST)
            m_SceneGraphNode->SetPriority(0, 0);
        if (add & OX_3DENTITY_STATE_RENDERFIRST)
            m_SceneGraphNode->SetPriority(OXSceneCullNode::PriorityOffset, 0);
    }
    return m_StateFlags;
}

// Hierarchy.

OX3dEntity* ROX3dEntity::GetChild(int index) const
{
    return index >= 0 && index < m_Children.Size() ? m_Children[index] : nullptr;
}

OX3dEntity* ROX3dEntity::GetParent() const { return m_Parent; }

// Returns 1 when the entity ends up under the requested parent, also when it was there already,
// and 0 when the request is refused. All refusals come before the first change, so a refused call
// leaves both hierarchies as they were.
int ROX3dEntity::SetParent(OX3dEntity* parentInterface, int keepWorld)
{
    ROX3dEntity* parent = Implementation(parentInterface);
    if (parentInterface && !parent)
        return 0;
    if (parent == this)
        return 0;
    if (parent == m_Parent)
        return 1;
    if (parent && OXIsChildClassOf(this, OXCID_PLACE) && OXIsChildClassOf(parent, OXCID_PLACE))
        return 0;
    // Refuses a parent that lies below this entity, which would close a loop and make every upward
    // walk endless. The parent itself was compared above, so the walk starts one level higher.
    for (ROX3dEntity* ancestor = parent ? parent->m_Parent : nullptr; ancestor; ancestor = ancestor->m_Parent)
        if (ancestor == this)
            return 0;

    // Both entities' local matrices are read or rewritten below, and a new
    // parent's moves must patch its child from now on.
    FreshLocalMatrix();
    // This also clears m_LocalFollowsWorld. Were it still set on this entity, the next read of the
    // local matrix would copy the world matrix over the relative one computed below.
    if (parent)
        parent->FreshLocalMatrix();
    if (m_Parent)
        m_Parent->m_Children.Remove(this);
    if (m_SceneGraphNode && m_SceneGraphNode->GetParent())
        m_SceneGraphNode->GetParent()->RemoveNode(m_SceneGraphNode);

    m_Parent = parent;
    if (parent) {
        parent->m_Children.PushBack(this);
        if (m_SceneGraphNode && parent->m_SceneGraphNode)
            parent->m_SceneGraphNode->AddNode(m_SceneGraphNode);
    } else if (m_SceneGraphNode && !(GetObjectFlags() & OX_OBJECT_TOBEDELETED)) {
        // An entity without a parent hangs its node directly under the scene graph root. One being
        // deleted is left out, so its node does not re-enter the graph.
        if (ROXRenderManager* renderManager = GetRenderEngineManager())
            renderManager->GetSceneGraphRoot()->AddNode(m_SceneGraphNode);
    }

    // Without keepWorld the local matrix stays and the world matrix follows the new parent; with
    // it, the local one is recomputed. For an unrotated, unscaled parent at x = 10 and an entity
    // at world x = 15, keepWorld gives a local x of 5.
    if (!keepWorld)
        UpdateWorldMatrix(0, 1);
    else if (parent)
        Nu3DMultiplyMatrix(m_LocalMatrix, parent->GetInverseWorldMatrix(), m_WorldMatrix);
    else
        m_LocalMatrix = m_WorldMatrix;

    // A parent that is a place becomes the reference place itself; any other parent hands on its
    // own, and no parent means 0.
    OX_ID place = 0;
    if (parent)
        place = OXIsChildClassOf(parent, OXCID_PLACE) ? parent->GetID() : parent->m_ReferencePlace;
    if (place != m_ReferencePlace)
        SetReferencePlaceRecursively(place);
    return 1;
}

void ROX3dEntity::SetReferencePlaceRecursively(OX_ID place)
{
    m_ReferencePlace = place;
    for (ROX3dEntity* child : m_Children)
        if (child)
            child->SetReferencePlaceRecursively(place);
}

int ROX3dEntity::AddChild(OX3dEntity* child, int keepWorld) { return child ? child->SetParent(this, keepWorld) : 0; }

int ROX3dEntity::AddChildren(const XObjectPointerArray& objects, int keepWorld)
{
    // The mark keeps sub-hierarchies of the array intact: an entity whose
    // parent is in the array stays under it.
    for (OXObject* object : objects)
        if (object)
            object->ModifyObjectFlags(OX_OBJECT_TEMPMARK, 0);
    int result = 0;
    for (OXObject* object : objects) {
        ROX3dEntity* entity = OXIsChildClassOf(object, m_ClassID) ? dynamic_cast<ROX3dEntity*>(object) : nullptr;
        if (!entity)
            continue;
        // Only the direct parent is looked at. For an array of A, A's child B and an unrelated C,
        // A and C are attached here while B stays under A.
        if (entity->m_Parent && (entity->m_Parent->GetObjectFlags() & OX_OBJECT_TEMPMARK))
            continue;
        result |= entity->SetParent(this, keepWorld);
    }
    // The marks must go before returning, or a later call would take these objects for members of
    // its own array.
    for (OXObject* object : objects)
        if (object)
            object->ModifyObjectFlags(0, OX_OBJECT_TEMPMARK);
    return result;
}

int ROX3dEntity::RemoveChild(OX3dEntity* child) { return child ? child->SetParent(nullptr, 1) : 0; }

// Compares shape only, through child counts at each level; names, classes and matrices play no
// part.
int ROX3dEntity::HasSameHierarchy(OX3dEntity* other, int sameOrder)
{
    if (!other)
        return 0;
    const int count = GetChildrenCount();
    if (other->GetChildrenCount() != count)
        return 0;
    for (int index = 0; index < count; ++index) {
        OX3dEntity* child = GetChild(index);
        if (sameOrder) {
            if (!child->HasSameHierarchy(other->GetChild(index), 1))
                return 0;
            continue;
        }
        int found = 0;
        for (int candidate = 0; candidate < count && !found; ++candidate)
            found = child->HasSameHierarchy(other->GetChild(candidate), 0);
        if (!found)
            return 0;
    }
    return 1;
}

// Steps depth first through the subtree, parents before children, starting from null and ending
// with null. With children A and B, and A1 under A, successive calls give A, A1, B, then null.
OX3dEntity* ROX3dEntity::HierarchyParser(OX3dEntity* currentInterface)
{
    if (!currentInterface)
        return GetChild(0);
    ROX3dEntity* current = Implementation(currentInterface);
    if (!current)
        return nullptr;
    if (current->m_Children.Size() > 0)
        return current->m_Children[0];
    // No children, so climb until some ancestor has a next sibling. From A1, A has no further
    // child, so current becomes A and its sibling B is returned; from B the climb reaches this
    // entity and stops.
    for (ROX3dEntity* parent = current->m_Parent; parent; parent = parent->m_Parent) {
        const int position = parent->m_Children.GetPosition(current);
        if (position >= 0 && position + 1 < parent->m_Children.Size())
            return parent->m_Children[position + 1];
        if (parent == this)
            return nullptr;
        current = parent;
    }
    return nullptr;
}

void ROX3dEntity::SetReferential(OX3dEntity* referential)
{
    // Copied by value, because the calls below may rewrite the member while the original placement
    // is still needed.
    const NuMatrix world = m_WorldMatrix;
    SetParent(referential, 1);
    if (referential) {
        NuMatrix local;
        Nu3DMultiplyMatrix(local, referential->GetInverseWorldMatrix(), world);
        SetLocalMatrix(local, 1);
    } else {
        SetLocalMatrix(world, 1);
    }
}

// Registration.

OXObject* ROX3dEntity::CreateInstance(OXContext* context) { return new (std::nothrow) ROX3dEntity(context); }

void ROX3dEntity::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 15);
    OXClassNeedNotificationFrom(m_ClassID, 32);
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5B8A05D5, 0x31EA28D4));
    OXClassRegisterDefaultDependencies(m_ClassID, 6, OX_DEPENDENCIES_COPY);
    OXClassRegisterDefaultDependencies(m_ClassID, 4, OX_DEPENDENCIES_DELETE);
    OXClassRegisterDefaultDependencies(m_ClassID, 7, OX_DEPENDENCIES_SAVE);
}

// The name depends on the index alone; the mode matters only to the count.
const char* ROX3dEntity::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROX3dEntity::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

ROX3dEntity* ROX3dEntity::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROX3dEntity>(object) : nullptr;
}
