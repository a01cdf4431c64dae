/*
 * Implements a 2D sprite that lives in a tree, is clipped and drawn as a textured quad, can be
 * picked with a point, and is saved and loaded with its place in the tree. An entity hangs either
 * below another entity through m_Parent or directly below a foreground or background root through
 * m_Root, and its holder lists it in m_Children, sorted by Z order. Position and size are kept in
 * pixels in m_Rect and, for homogeneous entities, also as fractions of a reference rect. Render
 * goes from holder to children: UpdateClippedRects computes the clipped rects, Draw uses them, and
 * each child may clip against the result of its parent. Pick2dEntityTree later tests points
 * against those same clipped rects, so it relies on an earlier render pass.
 */
#include "ROX2dEntity.h"

#include <algorithm>
#include <new>

#include "NuColor.h"
#include "NuTimeProfiler.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXMaterial.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerEnums.h"
#include "OXScene.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"
#include "ROXDependencyNames.h"
#include "ROXMeshGeometry.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"

namespace {

// The order must match the bits below: index 0 belongs to 0x1 and index 1 to 0x2.
constexpr const char* DependencyNames[] = { "Material", "Children" };
constexpr uint32_t MaterialDependency = 0x1;
constexpr uint32_t ChildrenDependency = 0x2;

// Load compares the data version of the chunk with this value: 5 and above goes to
// LoadCurrentLayout, anything lower to LoadOlderLayout.
constexpr int16_t FirstPackedLayoutVersion = 5;
constexpr uint32_t MainIdentifier = 0x0010F000;
constexpr uint32_t MaterialIdentifier = 0x00200000;
constexpr uint32_t OlderFlagsIdentifier = 0x00004000;
constexpr uint32_t OlderPositionIdentifier = 0x00008000;
constexpr uint32_t OlderSizeIdentifier = 0x00002000;
constexpr uint32_t OlderSourceRectIdentifier = 0x00001000;
constexpr uint32_t OlderZOrderIdentifier = 0x00100000;

// These bits tell the loader which optional fields follow in the chunk. They describe the chunk
// and not the entity, so Save masks them out of m_Flags before setting them anew, and both loaders
// strip them.
constexpr uint32_t ChunkOnlyFlags = OX_2DENTITY_SAVEDSOURCERECT | OX_2DENTITY_SAVEDZORDER | OX_2DENTITY_SAVEDPARENT;
constexpr uint32_t SaveMaterialFlag = 0x00200000;
constexpr uint32_t SaveChildrenFlag = 0x00400000;

constexpr uint32_t CullNone = 1;
constexpr uint32_t CompareAlways = 8;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr uint32_t OutlineWhite = 0xFFFFFFFF;

void WriteRect(OXStateChunk* chunk, const NuRect& rect)
{
    chunk->WriteFloat(rect.left);
    chunk->WriteFloat(rect.top);
    chunk->WriteFloat(rect.right);
    chunk->WriteFloat(rect.bottom);
}

NuRect ReadRect(OXStateChunk* chunk)
{
    NuRect rect;
    rect.left = chunk->ReadFloat();
    rect.top = chunk->ReadFloat();
    rect.right = chunk->ReadFloat();
    rect.bottom = chunk->ReadFloat();
    return rect;
}

OXMaterial* AsMaterial(OXObject* object)
{
    // The class is checked before the static cast, so an object of another class read from a file
    // or returned by a remap becomes null instead of a wrongly typed pointer.
    return OXIsChildClassOf(object, OXCID_MATERIAL) ? static_cast<OXMaterial*>(object) : nullptr;
}

// Values beyond the int range (or NaN, from damaged data) stay as they are.
float PixelRound(float value)
{
    // The test is written as a negated range because comparisons with NaN are false, which sends
    // NaN down this path too. Converting such values to int would be undefined.
    if (!(value > -2.0e9f && value < 2.0e9f))
        return value;
    // Adding a half and truncating takes 10.4 to 10 and 10.5 to 11.
    return static_cast<float>(static_cast<int>(value + 0.5f));
}

// Whether `target` is `start` or one of its ancestors; a chain that loops
// (possible only in a damaged file before PostLoad) counts as containing it.
bool ChainContains(ROX2dEntity* start, ROX2dEntity* target)
{
    // Two pointers climb the parent links, `fast` by two steps a round and `slow` by one. On a
    // chain with an end `fast` runs off it and the answer is false; on a loop they must meet, so
    // the search cannot run forever.
    ROX2dEntity* slow = start;
    ROX2dEntity* fast = start;
    while (fast) {
        // The start itself is tested first, which is what stops an entity from becoming its own
        // parent.
        if (fast == target)
            return true;
        fast = fast->GetParent();
        if (!fast)
            return false;
        if (fast == target)
            return true;
        fast = fast->GetParent();
        slow = slow->GetParent();
        if (fast && fast == slow)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Lifetime

ROX2dEntity::~ROX2dEntity()
{
    // Plain unlinking: in a clear-all the neighbours may go in any order.
    Detach();
    // The children are not deleted with their holder. Their back pointers are cleared so that they
    // do not dangle, but only where they still point here, since a child may already hang
    // somewhere else.
    for (ROX2dEntity* child : m_Children) {
        if (child->m_Parent == this)
            child->m_Parent = nullptr;
        if (child->m_Root == this)
            child->m_Root = nullptr;
    }
    // The fractions are owned by this entity; the material and the linked entities are not, and
    // are left alone.
    delete m_HomogeneousRect;
}

// With the nothrow form a failed allocation returns null rather than throwing, so the caller has
// to check the result.
OXObject* ROX2dEntity::CreateInstance(OXContext* context) { return new (std::nothrow) ROX2dEntity(context); }

void ROX2dEntity::Register()
{
    // m_Material is a plain pointer without ownership, so the entity must hear of materials being
    // deleted; CheckPreDeletion then drops the pointer.
    OXClassNeedNotificationFrom(m_ClassID, OXCID_MATERIAL);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x181671E3, 0x1BDC1503));
    OXClassRegisterDefaultDependencies(m_ClassID, MaterialDependency | ChildrenDependency, OX_DEPENDENCIES_COPY);
    OXClassRegisterDefaultDependencies(m_ClassID, MaterialDependency | ChildrenDependency, OX_DEPENDENCIES_SAVE);
}

const char* ROX2dEntity::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROX2dEntity::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

ROX2dEntity* ROX2dEntity::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROX2dEntity>(object) : nullptr;
}

int ROX2dEntity::GetMemoryOccupation()
{
    // Counts the sizes of the fields themselves. The separately allocated homogeneous rect and the
    // storage behind the child array are not included, just the pointer and the array object.
    constexpr int OwnFields = 4 * static_cast<int>(sizeof(NuRect)) + static_cast<int>(sizeof(NuRect*)) +
                              static_cast<int>(sizeof(uint32_t)) + static_cast<int>(sizeof(ROX2dEntity*)) +
                              static_cast<int>(sizeof(OXMaterial*)) + static_cast<int>(sizeof(XArray<ROX2dEntity*>)) +
                              static_cast<int>(sizeof(int32_t));
    return ROXRenderObject::GetMemoryOccupation() + OwnFields;
}

// ---------------------------------------------------------------------------
// Hierarchy

void ROX2dEntity::RootsOf(ROX2dEntity*& foreground, ROX2dEntity*& background)
{
    // Both results are cleared first, so without a player render context the callers see null for
    // each root and can still compare against them.
    foreground = background = nullptr;
    ROXRenderContext* renderContext = ROXRenderContext::Cast(m_Context ? m_Context->GetPlayerRenderContext() : nullptr);
    if (!renderContext)
        return;
    foreground = renderContext->Get2dRoot(0);
    background = renderContext->Get2dRoot(1);
}

bool ROX2dEntity::IsA2dRoot()
{
    // A child whose m_Root points here proves that this entity serves as a root, even when the
    // render manager cannot be asked. An empty root is recognised by the comparison with the
    // manager's two roots below.
    for (ROX2dEntity* child : m_Children)
        if (child->m_Root == this)
            return true;
    auto* renderManager = static_cast<ROXRenderManager*>(m_Context ? m_Context->GetRenderManager() : nullptr);
    return renderManager && (renderManager->Get2dRootFore() == this || renderManager->Get2dRootBack() == this);
}

void ROX2dEntity::Detach()
{
    // At most one of m_Parent and m_Root is set, and it names the holder whose child list contains
    // this entity. List and pointer have to change together, so unlinking belongs here.
    if (m_Parent)
        m_Parent->m_Children.Remove(this);
    else if (m_Root)
        m_Root->m_Children.Remove(this);
    m_Parent = nullptr;
    m_Root = nullptr;
}

void ROX2dEntity::AttachTo(ROX2dEntity* holder, bool asRoot)
{
    // The entity must already be detached, or it would end up in two child lists. Afterwards
    // exactly one of the two links is set: m_Root below a root, m_Parent below an ordinary entity.
    holder->m_Children.PushBack(this);
    holder->SortChildren();
    m_Parent = asRoot ? nullptr : holder;
    m_Root = asRoot ? holder : nullptr;
}

void ROX2dEntity::SortChildren()
{
    // The sort has to be stable: entities with equal Z order keep their order of insertion, so a
    // newly attached one is drawn after, and so above, its equals. Picking walks the same list
    // backwards.
    std::stable_sort(m_Children.Begin(), m_Children.End(),
                     [](const ROX2dEntity* a, const ROX2dEntity* b) { return a->m_ZOrder < b->m_ZOrder; });
}

// A null parent is valid and moves the entity below one of the roots. An interface that is not a
// ROX2dEntity is refused with 0 before anything changes.
int ROX2dEntity::SetParent(OX2dEntity* parentInterface)
{
    ROX2dEntity* parent = nullptr;
    if (parentInterface) {
        parent = dynamic_cast<ROX2dEntity*>(parentInterface);
        if (!parent)
            return 0;
    }
    return AttachToParent(parent);
}

// Common path for linking an entity at run time: it refuses cycles, takes the entity out of its
// old holder, chooses a root when no parent is given, and links it again. It returns 0 only when
// the new parent is this entity or one of its descendants.
int ROX2dEntity::AttachToParent(ROX2dEntity* parent)
{
    // This must come before Detach, so that a refused call leaves the tree as it was.
    if (parent && ChainContains(parent, this))
        return 0;
    ROX2dEntity* foreground = nullptr;
    ROX2dEntity* background = nullptr;
    RootsOf(foreground, background);
    Detach();
    // Detach removes the entity just from the holder its own pointers name. Clearing both root
    // lists as well keeps it from being listed twice if a root holds it without such a link.
    if (foreground)
        foreground->m_Children.Remove(this);
    if (background)
        background->m_Children.Remove(this);
    // Without a parent the background flag picks the root, so callers that change the flag have to
    // do so before coming here.
    if (!parent)
        parent = IsBackground() ? background : foreground;
    // There is no root without a player render context. The entity then stays detached, and the
    // call still counts as done.
    if (!parent)
        return 1;
    // A root is recorded in m_Root and leaves m_Parent null. GetReferenceRect, IsHiddenByParent
    // and Save all read a null m_Parent as top level.
    if (parent == foreground || parent == background) {
        AttachTo(parent, true);
        return 1;
    }
    AttachTo(parent, false);
    SetFlag(OX_2DENTITY_BACKGROUND, parent->IsBackground());
    return 1;
}

ROX2dEntity* ROX2dEntity::GetChild(int index)
{
    return index >= 0 && index < m_Children.Size() ? m_Children[index] : nullptr;
}

// Walks the tree below this entity depth first: pass null to start, then the previous result,
// until null comes back. With children A and B, and A1 below A, the calls give A, A1, B and null.
// The tree should not be relinked between calls, as the position is found again from the links.
ROX2dEntity* ROX2dEntity::HierarchyParser(OX2dEntity* currentInterface)
{
    if (!currentInterface)
        return GetChild(0);
    ROX2dEntity* current = dynamic_cast<ROX2dEntity*>(currentInterface);
    if (!current)
        return nullptr;
    // Children come before siblings, so an entity is always returned ahead of its own subtree.
    if (current->m_Children.Size() > 0)
        return current->m_Children[0];
    // From a leaf the search climbs until some level has a next sibling. Reaching this entity
    // means that the subtree is finished, and its own siblings are not visited.
    while (current && current != this) {
        ROX2dEntity* holder = current->m_Parent ? current->m_Parent : current->m_Root;
        if (!holder)
            return nullptr;
        const int count = holder->m_Children.Size();
        // The bound leaves out the last child, which has no next sibling; the climb then goes on
        // from the holder.
        for (int index = 0; index + 1 < count; ++index)
            if (holder->m_Children[index] == current)
                return holder->m_Children[index + 1];
        current = holder;
    }
    return nullptr;
}

void ROX2dEntity::SetZOrder(int z)
{
    m_ZOrder = z;
    // The list lives in the holder, so a new Z order has no effect on drawing or picking until the
    // holder sorts again. A detached entity just stores the value.
    if (ROX2dEntity* holder = m_Parent ? m_Parent : m_Root)
        holder->SortChildren();
}

int ROX2dEntity::IsHiddenByParent()
{
    // Looks at ancestors and not at the entity's own visibility. It follows m_Parent, so the
    // visibility of a root plays no part.
    for (ROX2dEntity* ancestor = m_Parent; ancestor; ancestor = ancestor->m_Parent)
        if (!ancestor->IsVisible())
            return 1;
    return 0;
}

void ROX2dEntity::MarkSubtreeBackground(int background)
{
    SetFlag(OX_2DENTITY_BACKGROUND, background);
    for (ROX2dEntity* child : m_Children)
        child->MarkSubtreeBackground(background);
}

void ROX2dEntity::SetBackground(int background)
{
    // An entity with a parent belongs to its parent's layer and cannot change alone. The argument
    // is reduced to 0 or 1 so that any nonzero value compares equal to a set flag.
    if (m_Parent || (background ? 1 : 0) == IsBackground())
        return;
    ROX2dEntity* foreground = nullptr;
    ROX2dEntity* backgroundRoot = nullptr;
    RootsOf(foreground, backgroundRoot);
    // The flags are changed before the move because AttachToParent falls back on IsBackground when
    // the root passed to it is null.
    MarkSubtreeBackground(background ? 1 : 0);
    AttachToParent(background ? backgroundRoot : foreground);
}

// ---------------------------------------------------------------------------
// Flags and homogeneous coordinates

void ROX2dEntity::SetFlags(OX_2DENTITY_FLAGS flags)
{
    m_Flags = flags;
    // Goes through the setter so that m_HomogeneousRect is created or freed together with its
    // flag; other methods choose between fractions and pixels by that pointer.
    SetHomogeneousCoordinates(HasFlag(OX_2DENTITY_HOMOGENEOUS));
}

// The removal is applied last, so a bit given in both arguments ends up cleared.
void ROX2dEntity::ModifyFlags(OX_2DENTITY_FLAGS add, OX_2DENTITY_FLAGS remove) { SetFlags((m_Flags | add) & ~remove); }

void ROX2dEntity::SetHomogeneousCoordinates(int homogeneous)
{
    // An existing rect is kept, so setting the flags of an entity that is already homogeneous does
    // not lose its fractions.
    if (homogeneous) {
        m_Flags |= OX_2DENTITY_HOMOGENEOUS;
        if (!m_HomogeneousRect)
            m_HomogeneousRect = new NuRect();
        return;
    }
    // The changed mark asks for the fractions to be recomputed, which has no meaning once they are
    // gone, so it is cleared along with the mode.
    m_Flags &= ~(OX_2DENTITY_HOMOGENEOUS | OX_2DENTITY_RECTCHANGED);
    delete m_HomogeneousRect;
    m_HomogeneousRect = nullptr;
}

NuRect ROX2dEntity::GetReferenceRect()
{
    // Gives the rect that fractions refer to. Below a parent it is the parent's pixel rect; at top
    // level it is the size of the view or window.
    if (m_Parent)
        return m_Parent->m_Rect;
    OXRenderContext* renderContext = m_Context ? m_Context->GetPlayerRenderContext() : nullptr;
    if (!renderContext)
        return NuRect();
    NuRect area;
    if (IsViewportRelative())
        renderContext->GetViewRect(&area);
    else
        renderContext->GetWindowRect(&area);
    // The area is moved to the origin because m_Rect of a viewport relative entity does not
    // contain the view's offset; UpdateClippedRects adds that later.
    return NuRect(0.0f, 0.0f, area.GetWidth(), area.GetHeight());
}

NuRect ROX2dEntity::RectFromHomogeneous(const NuRect& homogeneous, const NuRect& reference) const
{
    const float width = reference.GetWidth();
    const float height = reference.GetHeight();
    NuRect rect;
    // With a reference from 100 to 300, fractions 0.25 and 0.75 give a left edge of 100 + 200 *
    // 0.25 = 150 and a right edge of 150 + 200 * 0.5 = 250.
    rect.left = reference.left + width * homogeneous.left;
    rect.top = reference.top + height * homogeneous.top;
    rect.right = rect.left + width * (homogeneous.right - homogeneous.left);
    rect.bottom = rect.top + height * (homogeneous.bottom - homogeneous.top);
    return rect;
}

// A reference without width (or height) has no fractions to give: the
// current ones are kept for that direction.
NuRect ROX2dEntity::HomogeneousFromRect(const NuRect& rect, const NuRect& reference) const
{
    NuRect homogeneous = m_HomogeneousRect ? *m_HomogeneousRect : NuRect();
    const float width = reference.GetWidth();
    const float height = reference.GetHeight();
    if (width != 0.0f) {
        // The inverse of RectFromHomogeneous: pixels 150 to 250 in a reference from 100 to 300
        // give 50 / 200 = 0.25 and 0.25 + 100 / 200 = 0.75.
        homogeneous.left = (rect.left - reference.left) / width;
        homogeneous.right = homogeneous.left + (rect.right - rect.left) / width;
    }
    if (height != 0.0f) {
        homogeneous.top = (rect.top - reference.top) / height;
        homogeneous.bottom = homogeneous.top + (rect.bottom - rect.top) / height;
    }
    return homogeneous;
}

// ---------------------------------------------------------------------------
// Position, size and rects

int ROX2dEntity::GetPosition(Nu2DVector& position, int homogeneous, OX2dEntity* reference)
{
    if (homogeneous) {
        // Fractions exist only in homogeneous mode. Otherwise -1 is returned and the caller's
        // vector is left unchanged.
        if (!IsHomogeneous() || !m_HomogeneousRect)
            return -1;
        position = Nu2DVector(m_HomogeneousRect->left, m_HomogeneousRect->top);
        return 0;
    }
    position = Nu2DVector(m_Rect.left, m_Rect.top);
    // With a reference the result is the offset from its top left corner: an entity at 150 and a
    // reference at 100 give 50. SetPosition adds the same corner back.
    if (reference) {
        NuRect referenceRect;
        reference->GetRect(referenceRect);
        position.x -= referenceRect.left;
        position.y -= referenceRect.top;
    }
    return 0;
}

void ROX2dEntity::SetPosition(const Nu2DVector& position, int homogeneous, int keepChildren, OX2dEntity* reference)
{
    if (homogeneous) {
        if (!IsHomogeneous() || !m_HomogeneousRect)
            return;
        NuRect moved = *m_HomogeneousRect;
        // Translating by the difference moves the corner to the wanted fraction and keeps width
        // and height.
        moved.Translate(position.x - moved.left, position.y - moved.top);
        SetHomogeneousRect(moved, keepChildren);
        return;
    }
    // Marks the pixel rect as the newer value. UpdateClippedRects then derives the fractions from
    // it, where it would otherwise overwrite m_Rect from the fractions.
    if (IsHomogeneous())
        m_Flags |= OX_2DENTITY_RECTCHANGED;
    Nu2DVector target = position;
    if (reference) {
        NuRect referenceRect;
        reference->GetRect(referenceRect);
        target.x += referenceRect.left;
        target.y += referenceRect.top;
    }
    NuRect moved = m_Rect;
    moved.Translate(target.x - moved.left, target.y - moved.top);
    SetRect(moved, keepChildren);
}

int ROX2dEntity::GetSize(Nu2DVector& size, int homogeneous)
{
    if (homogeneous) {
        if (!IsHomogeneous() || !m_HomogeneousRect)
            return -1;
        size = Nu2DVector(m_HomogeneousRect->GetWidth(), m_HomogeneousRect->GetHeight());
        return 0;
    }
    size = Nu2DVector(m_Rect.GetWidth(), m_Rect.GetHeight());
    return 0;
}

void ROX2dEntity::SetSize(const Nu2DVector& size, int homogeneous, int keepChildren)
{
    if (homogeneous) {
        if (!IsHomogeneous() || !m_HomogeneousRect)
            return;
        NuRect resized = *m_HomogeneousRect;
        // Resizing holds the top left corner and moves the right and bottom edges; the pixel
        // branch below does the same.
        resized.right = resized.left + size.x;
        resized.bottom = resized.top + size.y;
        SetHomogeneousRect(resized, keepChildren);
        return;
    }
    if (IsHomogeneous())
        m_Flags |= OX_2DENTITY_RECTCHANGED;
    NuRect resized = m_Rect;
    resized.right = resized.left + size.x;
    resized.bottom = resized.top + size.y;
    SetRect(resized, keepChildren);
}

int ROX2dEntity::SetHomogeneousRect(const NuRect& rect, int keepChildren)
{
    if (!IsHomogeneous() || !m_HomogeneousRect)
        return -1;
    *m_HomogeneousRect = rect;
    // SetRect turns these pixels back into fractions. That gives the same values for a reference
    // with extent, and HomogeneousFromRect keeps the ones just stored when the reference has none.
    SetRect(RectFromHomogeneous(rect, GetReferenceRect()), keepChildren);
    return 0;
}

int ROX2dEntity::GetHomogeneousRect(NuRect& rect)
{
    if (!IsHomogeneous() || !m_HomogeneousRect)
        return -1;
    rect = *m_HomogeneousRect;
    return 0;
}

void ROX2dEntity::GetRects(NuRect& source, NuRect& rect)
{
    source = m_SourceRect;
    rect = m_Rect;
}

void ROX2dEntity::SetRects(const NuRect& source, const NuRect& rect)
{
    // Plain assignment: neither the children nor the fractions follow, unlike with SetRect.
    m_SourceRect = source;
    m_Rect = rect;
}

namespace {

// One direction of a child that follows its parent's rect from `oldLow`..
// `oldHigh` to `newLow`..`newHigh`.
void FollowEdges(float& low, float& high, float oldLow, float oldHigh, float newLow, float newHigh, bool stickLow,
                 bool stickHigh)
{
    // Take a child from 10 to 30 while its parent grows from 0..100 to 0..200. Sticking low leaves
    // 10 to 30, sticking high gives 110 to 130, and sticking to both stretches it to 10 to 130.
    // With neither, the centre stays at 0.2 of the parent, so the child goes to 30 to 50. Only the
    // double stick changes the size.
    const float size = high - low;
    if (stickLow) {
        // The new edge waits in a local because `low` and `high` are both read and written here,
        // and `size` must come from the old pair.
        const float newLowEdge = low - oldLow + newLow;
        high = stickHigh ? newHigh - (oldHigh - high) : newLowEdge + size;
        low = newLowEdge;
    } else if (stickHigh) {
        high = newHigh - (oldHigh - high);
        low = high - size;
    } else if (oldHigh - oldLow != 0.0f) {
        const float place = ((low + high) / 2.0f - oldLow) / (oldHigh - oldLow);
        low = place * (newHigh - newLow) + newLow - size / 2.0f;
        high = low + size;
    } else {
        // A parent without extent gives no relative place: keep the offset.
        low = low - oldLow + newLow;
        high = low + size;
    }
}

} // namespace

void ROX2dEntity::ChildRectFollows(ROX2dEntity* child, const NuRect& oldRect, const NuRect& newRect)
{
    NuRect rect = child->m_Rect;
    if (child->IsHomogeneous() && child->m_HomogeneousRect) {
        rect = child->RectFromHomogeneous(*child->m_HomogeneousRect, child->GetReferenceRect());
    } else {
        // The two directions are independent, so a child may stick to the left edge and still keep
        // its relative height in the parent.
        const uint32_t flags = child->m_Flags;
        FollowEdges(rect.left, rect.right, oldRect.left, oldRect.right, newRect.left, newRect.right,
                    flags & OX_2DENTITY_STICKLEFT, flags & OX_2DENTITY_STICKRIGHT);
        FollowEdges(rect.top, rect.bottom, oldRect.top, oldRect.bottom, newRect.top, newRect.bottom,
                    flags & OX_2DENTITY_STICKTOP, flags & OX_2DENTITY_STICKBOTTOM);
    }
    // Passing 0 for keepChildren lets the change run on to the grandchildren, each level following
    // its own parent's old and new rect.
    child->SetRect(rect, 0);
}

void ROX2dEntity::SetRect(const NuRect& rect, int keepChildren)
{
    // Keeps the fractions in step with the pixel rect, since rendering derives m_Rect from them
    // again.
    if (IsHomogeneous() && m_HomogeneousRect)
        *m_HomogeneousRect = HomogeneousFromRect(rect, GetReferenceRect());
    // A nonzero keepChildren leaves the children at their present pixel rects; otherwise each is
    // moved with the change from the old rect to the new one.
    if (!keepChildren) {
        const NuRect oldRect = m_Rect;
        for (int index = 0; index < m_Children.Size(); ++index)
            ChildRectFollows(m_Children[index], oldRect, rect);
    }
    m_Rect = rect;
}

// ---------------------------------------------------------------------------
// Rendering

NuRect ROX2dEntity::SourceExtent() { return NuRect(0.0f, 0.0f, 1.0f, 1.0f); }

// Brings m_Rect up to date, places it in the window and cuts it to the allowed bounds, cutting the
// source rect in proportion. Returns 1 when something is left to draw. A parent must be updated
// before its children, because they read its m_ClippedRect; Render keeps that order.
int ROX2dEntity::UpdateClippedRects(ROXRenderContext* renderContext)
{
    const NuRect source = IsUsingSourceRect() ? m_SourceRect : SourceExtent();
    // The results are reset first, so an entity that turns out to lie outside does not keep the
    // rects of an earlier frame.
    m_ClippedRect = NuRect();
    m_ClippedSourceRect = NuRect();
    if (!renderContext)
        return 0;

    const OXViewportData& view = renderContext->m_Viewport;
    // Bounds are in window pixels: the whole window, or the camera's viewport, and then narrowed
    // by the clipped rect of the parent when the entity asks for it.
    NuRect bounds(0.0f, 0.0f, static_cast<float>(renderContext->m_CurrentSettings.Width),
                  static_cast<float>(renderContext->m_CurrentSettings.Height));
    if (IsClipToCamera())
        bounds =
            NuRect(static_cast<float>(view.ViewX), static_cast<float>(view.ViewY),
                   static_cast<float>(view.ViewX + view.ViewWidth), static_cast<float>(view.ViewY + view.ViewHeight));
    if (IsClipToParent() && m_Parent)
        bounds = bounds.Clip(m_Parent->m_ClippedRect);

    if (IsHomogeneous() && m_HomogeneousRect) {
        // Decides which form leads. After a change in pixels the fractions are recomputed once and
        // the mark is cleared; in later passes the fractions lead, so the entity follows a resized
        // window or parent.
        if (m_Flags & OX_2DENTITY_RECTCHANGED) {
            m_Flags &= ~OX_2DENTITY_RECTCHANGED;
            *m_HomogeneousRect = HomogeneousFromRect(m_Rect, GetReferenceRect());
        } else {
            m_Rect = RectFromHomogeneous(*m_HomogeneousRect, GetReferenceRect());
        }
    }
    const NuRect& drawn = m_Rect;
    float left = drawn.left;
    float top = drawn.top;
    // A rect with its edges reversed is treated as having no extent, so `right` is never below
    // `left` in the tests that follow.
    float right = std::max(drawn.left, drawn.right);
    float bottom = std::max(drawn.top, drawn.bottom);
    const float width = drawn.right - drawn.left;
    const float height = drawn.bottom - drawn.top;
    // The view offset goes into the local edges and not into m_Rect, which must stay relative to
    // the view or it would shift further with every frame.
    if (IsViewportRelative()) {
        left += static_cast<float>(view.ViewX);
        right += static_cast<float>(view.ViewX);
        top += static_cast<float>(view.ViewY);
        bottom += static_cast<float>(view.ViewY);
    }
    // The comparisons are strict, so a rect that just touches the bounds still counts as visible.
    if (right < bounds.left || left > bounds.right || bottom < bounds.top || top > bounds.bottom)
        return 0;

    const float sourceWidth = source.right - source.left;
    const float sourceHeight = source.bottom - source.top;
    // Maps a window position to the matching source coordinate. For a sprite from 100 to 300 with
    // source 0 to 1, a cut at 200 gives 0 + 100 * 1 / 200 = 0.5, so the picture is cropped and not
    // squeezed. The width test avoids a division by zero.
    auto mapX = [&](float x) { return source.left + (width > 0.0f ? (x - left) * sourceWidth / width : 0.0f); };
    auto mapY = [&](float y) { return source.top + (height > 0.0f ? (y - top) * sourceHeight / height : 0.0f); };
    NuRect clipped(left, top, right, bottom);
    NuRect clippedSource = source;
    if (left < bounds.left) {
        clipped.left = bounds.left;
        clippedSource.left = mapX(bounds.left);
    }
    if (right > bounds.right) {
        clipped.right = bounds.right;
        clippedSource.right = mapX(bounds.right);
    }
    if (top < bounds.top) {
        clipped.top = bounds.top;
        clippedSource.top = mapY(bounds.top);
    }
    if (bottom > bounds.bottom) {
        clipped.bottom = bounds.bottom;
        clippedSource.bottom = mapY(bounds.bottom);
    }
    m_ClippedRect = clipped;
    m_ClippedSourceRect = clippedSource;
    return 1;
}

void ROX2dEntity::RunRenderCallbacks(ROXRenderContext* renderContext, bool post)
{
    if (!m_Callbacks)
        return;
    NuTimeProfiler stopwatch;
    // A callback may change the lists or remove the callback container, so the container, the list
    // and its size are looked up again in each round.
    for (int index = 0; m_Callbacks; ++index) {
        XArray<OXRenderCallbackEntry>& list = post ? m_Callbacks->m_PostCallbacks : m_Callbacks->m_PreCallbacks;
        if (index >= list.Size())
            break;
        // The entry is copied so that it stays valid while its function runs, even if that
        // function changes the list.
        const OXRenderCallbackEntry entry = list[index];
        // The vertex shader is reset before each callback, so one that sets a shader does not pass
        // it on to the next.
        if (renderContext->m_RasterizerContext)
            renderContext->m_RasterizerContext->SetVertexShader(0);
        reinterpret_cast<OXRenderCallback>(entry.Function)(renderContext, this, entry.Argument);
    }
    renderContext->m_Stats.SpriteCallbacksTime += stopwatch.Current();
}

bool ROX2dEntity::IsInCurrentScene()
{
    OXScene* scene = m_Context ? m_Context->GetCurrentScene() : nullptr;
    return scene && IsInScene(scene);
}

int ROX2dEntity::Render(OXRenderContext* renderContextInterface)
{
    ROXRenderContext* renderContext = ROXRenderContext::Cast(renderContextInterface);
    // The hierarchical hide flag ends the walk for the whole subtree, unlike plain invisibility,
    // which still lets the children have their turn.
    if (!renderContext || (GetObjectFlags() & OX_OBJECT_HIERARCHICALHIDE))
        return 0;
    // Interface objects are drawn without belonging to the current scene; other entities must be
    // in it.
    const bool drawn = IsVisible() && (IsInterfaceObj() || IsInCurrentScene());
    int visible = 0;
    if (drawn) {
        // The rects are computed before the callbacks, which can therefore read them. The
        // callbacks run even when nothing of the entity is visible; Draw does not.
        visible = UpdateClippedRects(renderContext);
        RunRenderCallbacks(renderContext, false);
        if (visible)
            Draw(renderContext);
    } else {
        if (m_Children.Size() == 0)
            return 0;
        // An entity that is not drawn itself still needs current rects, because its children may
        // clip to them.
        visible = UpdateClippedRects(renderContext);
    }
    for (int index = 0; index < m_Children.Size(); ++index) {
        ROX2dEntity* child = m_Children[index];
        // A child that clips to a parent outside the bounds has nothing to show and is skipped
        // with its subtree. Other children may lie elsewhere and are still rendered.
        if (visible || !child->IsClipToParent())
            child->Render(renderContext);
    }
    // The post callbacks come after the children, so what they draw lies above the whole subtree.
    if (drawn)
        RunRenderCallbacks(renderContext, true);
    return 0;
}

namespace {

// A viewport over the whole window for the time of one draw.
class WholeWindowViewport
{
public:
    // An inactive object stores a null context, which turns the destructor into a no-op as well.
    WholeWindowViewport(ROXRenderContext* renderContext, bool active)
        : m_RenderContext(active ? renderContext : nullptr)
    {
        if (!m_RenderContext)
            return;
        // Starting from a copy keeps the other viewport fields. The context's m_Viewport itself is
        // not changed, which is how the destructor can find the values to put back.
        OXViewportData whole = renderContext->m_Viewport;
        whole.ViewX = 0;
        whole.ViewY = 0;
        whole.ViewWidth = renderContext->m_CurrentSettings.Width;
        whole.ViewHeight = renderContext->m_CurrentSettings.Height;
        renderContext->m_RasterizerContext->SetViewport(&whole);
    }
    ~WholeWindowViewport()
    {
        if (!m_RenderContext)
            return;
        OXViewportData view = m_RenderContext->m_Viewport;
        m_RenderContext->m_RasterizerContext->SetViewport(&view);
    }
    // A copy would restore the viewport a second time, possibly in the middle of another draw.
    WholeWindowViewport(const WholeWindowViewport&) = delete;
    WholeWindowViewport& operator=(const WholeWindowViewport&) = delete;

private:
    ROXRenderContext* m_RenderContext;
};

void SetQuadCorners(OXDrawPrimitiveData& data, const NuRect& rect, bool round)
{
    const float left = round ? PixelRound(rect.left) : rect.left;
    const float top = round ? PixelRound(rect.top) : rect.top;
    const float right = round ? PixelRound(rect.right) : rect.right;
    const float bottom = round ? PixelRound(rect.bottom) : rect.bottom;
    // The corners run around the rect from the top left, as the triangle fan needs.
    // SetQuadTextureCoordinates uses the same order, and the index loop in DrawOutline depends on
    // it.
    const float corners[4][2] = { { left, top }, { right, top }, { right, bottom }, { left, bottom } };
    auto* positions = static_cast<uint8_t*>(data.PositionPtr);
    for (int vertex = 0; vertex < 4; ++vertex) {
        // Vertices are reached through the stride in bytes, because the buffer may interleave
        // positions with other vertex data.
        auto* position = reinterpret_cast<float*>(positions + vertex * data.PositionStride);
        position[0] = corners[vertex][0];
        position[1] = corners[vertex][1];
        position[2] = 0.0f;
        position[3] = 1.0f;
    }
}

void SetQuadColor(OXDrawPrimitiveData& data, uint32_t color)
{
    auto* colors = static_cast<uint8_t*>(data.ColorPtr);
    // The pointer is part of the loop condition, so a buffer without colours is simply left alone.
    for (int vertex = 0; colors && vertex < 4; ++vertex)
        *reinterpret_cast<uint32_t*>(colors + vertex * data.ColorStride) = color;
}

void SetQuadTextureCoordinates(OXDrawPrimitiveData& data, const NuRect& source)
{
    const float corners[4][2] = { { source.left, source.top },
                                  { source.right, source.top },
                                  { source.right, source.bottom },
                                  { source.left, source.bottom } };
    auto* coordinates = static_cast<uint8_t*>(data.TexCoordPtr);
    for (int vertex = 0; coordinates && vertex < 4; ++vertex) {
        auto* uv = reinterpret_cast<float*>(coordinates + vertex * data.TexCoordStride);
        uv[0] = corners[vertex][0];
        uv[1] = corners[vertex][1];
    }
}

} // namespace

int ROX2dEntity::Draw(OXRenderContext* renderContextInterface)
{
    ROXRenderContext* renderContext = ROXRenderContext::Cast(renderContextInterface);
    if (!renderContext || !renderContext->m_RasterizerContext)
        return OXERR_NORASTERIZERCONTEXT;
    // An entity without a material has no look of its own: it is invisible while playing and shown
    // as an outline otherwise, so that it can still be found and selected.
    if (!m_Material) {
        if (m_Context && m_Context->IsPlaying())
            return 0;
        DrawOutline(renderContext);
        return 1;
    }
    // The clipped rect is in window pixels and may reach beyond the camera's view, so the viewport
    // is widened unless the entity clips to the camera. The object needs a name: a temporary would
    // restore the viewport before the quad is drawn.
    const WholeWindowViewport viewport(renderContext, !IsClipToCamera());
    // The material comes first so that the states set below override whatever it chooses.
    m_Material->SetAsCurrent(renderContext);
    renderContext->SetState(NU_RS_CULLMODE, CullNone);
    renderContext->SetState(NU_RS_FOGENABLE, 0);
    // A background sprite is drawn whatever the depth buffer holds and leaves no depth behind, so
    // geometry drawn later can cover it.
    if (IsBackground()) {
        renderContext->SetState(NU_RS_ZFUNC, CompareAlways);
        renderContext->SetState(NU_RS_ZWRITEENABLE, 0);
    }
    OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(OX_DP_COLOR | OX_DP_TEXTURE0, 4);
    int result = 0;
    if (data && data->PositionPtr) {
        SetQuadCorners(*data, m_ClippedRect, true);
        SetQuadColor(*data, m_Material->GetDiffuse().ToARGB());
        SetQuadTextureCoordinates(*data, m_Material->GetTexture(0) ? m_ClippedSourceRect : NuRect());
        result = renderContext->DrawPrimitive(NU_TRIANGLEFAN, nullptr, 4, data);
    }
    // Fog was switched off for the sprite and is set again from the context's fog mode, so that
    // later drawing is not affected.
    renderContext->SetState(NU_RS_FOGENABLE, renderContext->GetFogMode() != 0 ? 1 : 0);
    return result;
}

void ROX2dEntity::DrawOutline(ROXRenderContext* renderContext)
{
    renderContext->SetState(NU_RS_ALPHABLENDENABLE, 1);
    renderContext->SetState(NU_RS_ALPHATESTENABLE, 0);
    renderContext->SetState(NU_RS_SRCBLEND, BlendSourceAlpha);
    renderContext->SetState(NU_RS_DESTBLEND, BlendInverseSourceAlpha);
    renderContext->SetState(NU_RS_CULLMODE, CullNone);
    renderContext->SetState(NU_RS_ZWRITEENABLE, 0);
    renderContext->SetState(NU_RS_ZFUNC, CompareAlways);
    renderContext->SetState(NU_RS_FOGENABLE, 0);
    // Without a texture the quad and the lines show their vertex colours alone.
    renderContext->m_RasterizerContext->SetTexture(0, 0);

    if (OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(OX_DP_COLOR, 4)) {
        SetQuadCorners(*data, m_ClippedRect, false);
        SetQuadColor(*data, PackColorARGB(0.0f, 0.0f, 0.0f, 0.4f));
        renderContext->DrawPrimitive(NU_TRIANGLEFAN, nullptr, 4, data);
    }
    // The right and bottom edges are exclusive, so the lines are pulled in by one pixel: a rect
    // from 10 to 20 gets lines at 10 and 19, which stay inside it.
    NuRect edges = m_ClippedRect;
    edges.right -= 1.0f;
    edges.bottom -= 1.0f;
    OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(OX_DP_COLOR, 4);
    uint16_t* indices = renderContext->GetDrawPrimitiveIndices(5);
    if (data && indices) {
        SetQuadCorners(*data, edges, false);
        SetQuadColor(*data, OutlineWhite);
        // The first index is repeated to close the strip into a full frame of four lines.
        const uint16_t loop[5] = { 0, 1, 2, 3, 0 };
        std::copy(loop, loop + 5, indices);
        renderContext->DrawPrimitive(NU_LINESTRIP, indices, 5, data);
    }
    renderContext->SetState(NU_RS_FOGENABLE, renderContext->GetFogMode() != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Picking

ROX2dEntity* ROX2dEntity::Pick2dEntityTree(const Nu2DVector& point, int ignoreUnpickable)
{
    // Checked first because a hidden ancestor hides the whole subtree, which then need not be
    // searched.
    if (IsHiddenByParent())
        return nullptr;
    // Children are drawn after their parent and in ascending order, so going backwards and testing
    // them before the entity itself finds the topmost hit. An entity that cannot be picked still
    // lets its children be picked.
    for (int index = m_Children.Size() - 1; index >= 0; --index)
        if (ROX2dEntity* hit = m_Children[index]->Pick2dEntityTree(point, ignoreUnpickable))
            return hit;
    if ((!IsPickable() && !ignoreUnpickable) || !IsVisible() || IsInterfaceObj())
        return nullptr;
    // m_ClippedRect is in window coordinates, like the point, so this test comes before the point
    // is shifted into the view.
    if (!m_ClippedRect.IsInside(point.x, point.y))
        return nullptr;
    if (!m_Material)
        return this;
    float x = point.x;
    float y = point.y;
    OXRenderContext* renderContext = m_Context ? m_Context->GetPlayerRenderContext() : nullptr;
    // m_Rect has no view offset for such an entity, so the offset is taken off the point instead.
    if (IsViewportRelative() && renderContext) {
        NuRect view;
        renderContext->GetViewRect(&view);
        x -= view.left;
        y -= view.top;
    }
    const float width = m_Rect.GetWidth();
    const float height = m_Rect.GetHeight();
    // Turns the point into a share of the full, unclipped rect and then into a source coordinate.
    // For a rect from 100 to 300 and a source from 0 to 0.5, x = 150 gives u = 0.25 and s = 0.125.
    // A rect without extent uses 0.
    const float u = width != 0.0f ? (x - m_Rect.left) / width : 0.0f;
    const float v = height != 0.0f ? (y - m_Rect.top) / height : 0.0f;
    const float s = m_SourceRect.left + m_SourceRect.GetWidth() * u;
    const float t = m_SourceRect.top + m_SourceRect.GetHeight() * v;
    // When the texel test fails the result is null, so the caller goes on to the entities that lie
    // behind this one.
    return AlphaTestTexel(m_Material, s, t) ? this : nullptr;
}

// ---------------------------------------------------------------------------
// Deletion, copy and dependencies

void ROX2dEntity::PreDelete()
{
    ROXRenderObject::PreDelete();
    // The roots keep their children here; handing them on has no meaning when the holder is the
    // root itself.
    if (IsA2dRoot())
        return;
    // Finds the nearest ancestor that survives the deletion. If none does, the null result makes
    // AttachToParent place the children below a root.
    ROX2dEntity* ancestor = m_Parent;
    while (ancestor && ancestor->IsToBeDeleted())
        ancestor = ancestor->m_Parent;
    // The surviving children are collected first because AttachToParent removes each one from
    // m_Children, which must not change while it is being walked.
    XArray<ROX2dEntity*> children;
    for (ROX2dEntity* child : m_Children)
        if (!child->IsToBeDeleted())
            children.PushBack(child);
    for (ROX2dEntity* child : children)
        child->AttachToParent(ancestor);
    // Also from a parent that goes too: it may be destroyed after this entity.
    Detach();
}

void ROX2dEntity::CheckPreDeletion()
{
    ROXRenderObject::CheckPreDeletion();
    if (m_Material && m_Material->IsToBeDeleted())
        m_Material = nullptr;
}

OXERROR ROX2dEntity::Copy(OXObject& sourceObject, OXDependenciesContext& context)
{
    const OXERROR error = ROXRenderObject::Copy(sourceObject, context);
    if (error != OX_OK)
        return error;
    ROX2dEntity* source = Cast(&sourceObject);
    if (!source || source == this)
        return OX_OK;
    // The flags come first: they create or free the homogeneous rect that is filled further down,
    // and AttachToParent reads the background bit from them.
    SetFlags(source->m_Flags);
    m_SourceRect = source->m_SourceRect;
    m_ZOrder = source->m_ZOrder;
    // The rect is assigned directly and not through SetRect, so children this entity already has
    // are not moved.
    m_Rect = source->m_Rect;
    // The copy shares the material and the parent of the source. RemapDependencies later replaces
    // them when they were copied too.
    m_Material = source->m_Material;
    AttachToParent(source->m_Parent);
    if (source->m_HomogeneousRect) {
        if (!m_HomogeneousRect)
            m_HomogeneousRect = new NuRect();
        *m_HomogeneousRect = *source->m_HomogeneousRect;
    }
    return OX_OK;
}

void ROX2dEntity::PreSave(OXFile* file, uint32_t flags)
{
    ROXRenderObject::PreSave(file, flags);
    if (!file)
        return;
    // Material and children are written only when the save flags ask for them; otherwise this
    // entity leaves them out of the file.
    if ((flags & SaveMaterialFlag) && m_Material)
        file->SaveObject(m_Material, flags);
    if (flags & SaveChildrenFlag)
        for (ROX2dEntity* child : m_Children)
            file->SaveObject(child, flags);
}

OXERROR ROX2dEntity::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROXRenderObject::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    const uint32_t dependencies = context.GetClassDependencies(m_ClassID);
    if ((dependencies & MaterialDependency) && m_Material)
        context.PrepareObject(m_Material);
    if (dependencies & ChildrenDependency)
        for (int index = 0; index < m_Children.Size(); ++index)
            context.PrepareObject(m_Children[index]);
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROX2dEntity::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = ROXRenderObject::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    const uint32_t dependencies = context.GetClassDependencies(m_ClassID);
    // Replaces the pointer taken over from the source; a result that is not a material becomes
    // null.
    if ((dependencies & MaterialDependency) && m_Material)
        m_Material = AsMaterial(context.Remap(m_Material));
    // A copied child moves below the copied parent. If the remap gives no entity, it stays below
    // the parent it has, and top level entities are not touched.
    if ((dependencies & ChildrenDependency) && m_Parent)
        if (ROX2dEntity* parent = Cast(context.Remap(m_Parent)))
            AttachToParent(parent);
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Persistence

OXStateChunk* ROX2dEntity::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = ROXRenderObject::Save(file, flags);
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    // Without a chunk of its own the entity still returns what the base class saved.
    if (!chunk)
        return base;
    uint32_t word = m_Flags & ~ChunkOnlyFlags;
    // Fields that hold their default value are left out, and the bits set here tell the loader
    // which ones to expect. The link to a root is not stored either: the loader picks the root
    // from the background flag.
    if (m_SourceRect != NuRect())
        word |= OX_2DENTITY_SAVEDSOURCERECT;
    if (m_ZOrder != 0)
        word |= OX_2DENTITY_SAVEDZORDER;
    if (m_Parent)
        word |= OX_2DENTITY_SAVEDPARENT;
    chunk->WriteIdentifier(MainIdentifier);
    chunk->WriteDword(word);
    // Fractions and pixels share the same place in the chunk, and the homogeneous bit tells them
    // apart. The order of the writes from here on must match the reads in LoadCurrentLayout.
    WriteRect(chunk, (word & OX_2DENTITY_HOMOGENEOUS) && m_HomogeneousRect ? *m_HomogeneousRect : m_Rect);
    if (word & OX_2DENTITY_SAVEDSOURCERECT)
        WriteRect(chunk, m_SourceRect);
    if (word & OX_2DENTITY_SAVEDZORDER)
        chunk->WriteInt(m_ZOrder);
    if (word & OX_2DENTITY_SAVEDPARENT)
        chunk->WriteObject(m_Parent);
    // Read back by the plain class only; a derived class uses the identifier for its own data.
    if (m_Material && GetClassID() == m_ClassID) {
        chunk->WriteIdentifier(MaterialIdentifier);
        chunk->WriteObject(m_Material);
    }
    // Only the final class closes the chunk. For a derived class just the size is updated, because
    // it goes on writing its own data.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

void ROX2dEntity::LoadCurrentLayout(OXStateChunk* chunk, OXFile* file)
{
    if (chunk->SeekIdentifier(MainIdentifier)) {
        const uint32_t word = chunk->ReadDword();
        // Must come before the rect is read: it creates or frees m_HomogeneousRect, and that
        // pointer decides where the four values go.
        SetFlags(word & ~(ChunkOnlyFlags | OX_2DENTITY_RECTCHANGED));
        const NuRect rect = ReadRect(chunk);
        if (m_HomogeneousRect)
            *m_HomogeneousRect = rect;
        else
            m_Rect = rect;
        // A missing source rect means the full texture, 0 to 1, for the plain class, while a
        // derived class starts from an empty default.
        if (word & OX_2DENTITY_SAVEDSOURCERECT)
            m_SourceRect = ReadRect(chunk);
        else
            m_SourceRect = GetClassID() == m_ClassID ? NuRect(0.0f, 0.0f, 1.0f, 1.0f) : NuRect();
        // The Z order is set before the entity is attached, since attaching sorts the new holder's
        // children by it.
        m_ZOrder = (word & OX_2DENTITY_SAVEDZORDER) ? chunk->ReadInt() : 0;
        ROX2dEntity* parent = (word & OX_2DENTITY_SAVEDPARENT) ? Cast(chunk->ReadObject(m_Context)) : nullptr;
        if (parent == this)
            parent = nullptr;
        // A damaged file can name a descendant as parent. Linking it would close a loop that the
        // recursive methods never leave, so such an entity goes to a root instead.
        if (parent && ChainContains(parent, this))
            parent = nullptr;
        if (parent && file) {
            // Attached without the checks of SetParent; the children are
            // sorted once every object of the file is loaded.
            Detach();
            AttachTo(parent, false);
            // Tells PostLoad that the parent came from the file and that the linking still has to
            // be completed there.
            m_ParentLoaded = true;
        } else {
            AttachToParent(parent);
        }
    }
    // Cleared first, so loading over an existing entity does not keep its former material when the
    // chunk names none.
    m_Material = nullptr;
    if (GetClassID() == m_ClassID && chunk->SeekIdentifier(MaterialIdentifier))
        m_Material = AsMaterial(chunk->ReadObject(m_Context));
}

void ROX2dEntity::LoadOlderLayout(OXStateChunk* chunk)
{
    if (chunk->SeekIdentifier(OlderFlagsIdentifier)) {
        uint32_t flags = chunk->ReadDword();
        // Here a missing visible bit means hidden. It is handed to Show as the object's
        // visibility, and the bit itself is then set in the flags.
        if (!(flags & OX_2DENTITY_VISIBLEBIT)) {
            Show(OX_HIDE);
            flags |= OX_2DENTITY_VISIBLEBIT;
        }
        flags &= ~(OX_2DENTITY_RECTCHANGED | ChunkOnlyFlags);
        // Sticking to the left and top makes an entity from this layout keep its pixel distance to
        // the parent's top left corner when the parent changes.
        SetFlags(flags | OX_2DENTITY_STICKLEFT | OX_2DENTITY_STICKTOP);
    }
    // Chosen after SetFlags, which decides whether the fractions exist. The same choice fixes the
    // number format: floats for fractions, integers for pixels.
    NuRect& target = m_HomogeneousRect ? *m_HomogeneousRect : m_Rect;
    const bool floats = m_HomogeneousRect != nullptr;
    auto readValue = [&]() { return floats ? chunk->ReadFloat() : static_cast<float>(chunk->ReadInt()); };
    if (chunk->SeekIdentifier(OlderPositionIdentifier)) {
        const float left = readValue();
        const float top = readValue();
        // Moving by the difference keeps the size, so an absent size block leaves the old width
        // and height in place.
        target.Translate(left - target.left, top - target.top);
    }
    if (chunk->SeekIdentifier(OlderSizeIdentifier)) {
        const float width = readValue();
        const float height = readValue();
        target.right = target.left + width;
        target.bottom = target.top + height;
    }
    if (chunk->SeekIdentifier(OlderSourceRectIdentifier)) {
        m_SourceRect.right = static_cast<float>(chunk->ReadInt());
        m_SourceRect.left = static_cast<float>(chunk->ReadInt());
        m_SourceRect.top = static_cast<float>(chunk->ReadInt());
        m_SourceRect.bottom = static_cast<float>(chunk->ReadInt());
    }
    if (chunk->SeekIdentifier(OlderZOrderIdentifier))
        m_ZOrder = chunk->ReadInt();
}

OXERROR ROX2dEntity::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const OXERROR error = ROXRenderObject::Load(chunk, file);
    if (error != OX_OK)
        return error;
    if (chunk->GetDataVersion() >= FirstPackedLayoutVersion)
        LoadCurrentLayout(chunk, file);
    else
        LoadOlderLayout(chunk);
    // Waits until the layout is read, because the reference rect depends on the flags and on the
    // parent attached there.
    if (IsHomogeneous() && m_HomogeneousRect)
        m_Rect = RectFromHomogeneous(*m_HomogeneousRect, GetReferenceRect());
    return OX_OK;
}

void ROX2dEntity::PostLoad()
{
    if (m_ParentLoaded) {
        m_ParentLoaded = false;
        // The order among siblings is settled here, once the Z orders of the loaded entities are
        // known.
        if (m_Parent)
            m_Parent->SortChildren();
        auto* renderManager = static_cast<ROXRenderManager*>(m_Context ? m_Context->GetRenderManager() : nullptr);
        // An entity with a parent is rendered through that parent, so it is taken out of the
        // render contexts' own lists.
        for (int index = 0; renderManager && index < renderManager->GetRenderContextCount(); ++index)
            if (OXRenderContext* renderContext = renderManager->GetRenderContext(index))
                renderContext->RemoveObject(this);
    }
    ROXRenderObject::PostLoad();
}
