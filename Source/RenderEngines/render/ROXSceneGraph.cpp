#include "ROXSceneGraph.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <typeinfo>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "NuTimeProfiler.h"
#include "OXClassRegistry.h"
#include "OXMesh.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerEnums.h"
#include "ROX3dEntity.h"
#include "ROX3dObject.h"
#include "ROXCharacter.h"
#include "ROXCullPlanes.h"
#include "ROXCurve.h"
#include "ROXPlace.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"
#include "ROXSprite3D.h"

namespace {

int g_PlaneRejection = 1;

// Slots built in an older epoch are stale. The epoch moves on when what a
// rejection leaves as extents changes (the rasterizer's box kernel).
uint32_t g_SlotEpoch = 1;
NuRect g_SlotOutsideExtents;
int g_SlotOutsideExtentsKnown = 0;
int g_LastSlotRejections = 0;
int g_LastBlockRejections = 0;
int g_LastPlaneSkips = 0;
int g_PlainLeafRoute = 1;
int g_LastPlainLeaves = 0;
int g_InViewLeafRoute = 1;
int g_LastInViewLeaves = 0;
// The number the next summary box is kept under.
uint32_t g_SummaryNumber = 0;

// The viewports extents were widened to, numbered for the slots' state.
constexpr int ViewportNumbers = 8;
OXViewportData g_Viewports[ViewportNumbers];
int g_ViewportCount = 0;

// The four integers of the rectangle, one compare of sixteen bytes.
int SameViewport(const OXViewportData& first, const OXViewportData& second)
{
#if defined(__SSE2__)
    static_assert(offsetof(OXViewportData, ViewHeight) == 12, "the rectangle is the first sixteen bytes");
    const __m128i equal = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&first)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(&second)));
    return _mm_movemask_epi8(equal) == 0xFFFF;
#else
    return first.ViewX == second.ViewX && first.ViewY == second.ViewY && first.ViewWidth == second.ViewWidth &&
           first.ViewHeight == second.ViewHeight;
#endif
}

int SameRect(const NuRect& first, const NuRect& second)
{
    return std::memcmp(&first, &second, sizeof(NuRect)) == 0;
}

// The classes whose rejection a slot may repeat: their test, matrix and
// flags are the 3D entity's own.
int MaySlot(ROX3dEntity* entity)
{
    const OX_CLASSID id = entity->GetClassID();
    return id == ROX3dEntity::m_ClassID || id == ROX3dObject::m_ClassID;
}

constexpr int PrefetchDistance = 8;

// A leaf's walk reads only the node's first line.
void PrefetchNode(const OXSceneCullNode* node) { __builtin_prefetch(node); }

int IsCharacter(ROX3dEntity* entity) { return OXIsChildClassOf(entity, ROXCharacter::m_ClassID); }

NuBbox UnionOf(const NuBbox& first, const NuBbox& second)
{
    NuBbox result;
    result.Min = Minimize(first.Min, second.Min);
    result.Max = Maximize(first.Max, second.Max);
    return result;
}

} // namespace

// What one opaque walk carries from node to node.
// (RenderContext, RasterizerContext, RenderFlags, Stopwatch and OwnTime are
// what a plain leaf's test and drawing take.)
struct OXSceneCullNode::Walk : ROX3dEntity::WalkDraw {
    OXSceneCullNode* Root = nullptr;
    uint32_t ContextMask = 0;

    // Leaves rejected by planes do not send their world matrices: the last
    // one owed is sent before anything else meets the rasterizer, which so
    // holds what the entity-by-entity tests would have left in it.
    const NuMatrix* PendingWorld = nullptr;
    int PlaneRejection = 0;
    int PlanesBuilt = 0;
    uint32_t PlanesStamp = 0;
    OXCullPlanes Planes;
    NuRect OutsideExtents;
    // Slots are used and kept only where every leaf may take the planes.
    int UseSlots = 0;
    uint32_t SlotEpochBits = 0;
    // The leaf the planes rejected last, with what its slot keeps.
    OXSceneCullNode* Rejected = nullptr;
    ROX3dEntity::PlaneRejection RejectedSlot;
    int SlotRejections = 0;
    int BlockRejections = 0;
    int PlaneSkips = 0;
    int PlainLeaves = 0;
    int InViewLeaves = 0;
    // The leaf whose slot shows the planes would not reject its box: they
    // are not tried on it. The leaf the planes found beyond none, with its
    // box.
    OXSceneCullNode* SkipPlanes = nullptr;
    OXSceneCullNode* InView = nullptr;
    OXCullPlanes::WorldBox InViewBox;
    // The leaf the planes were tried on and did not reject, beyond some
    // plane (or without a box): its box is not at hand.
    OXSceneCullNode* Walked = nullptr;

    void SendPendingWorld()
    {
        if (!PendingWorld)
            return;
        RenderContext->SetWorldTransformationMatrix(*PendingWorld);
        PendingWorld = nullptr;
    }

    // Rebuilt whenever the view or the projection changed, as a place's
    // clip rectangle or a render callback may do within the walk.
    const OXCullPlanes& CurrentPlanes()
    {
        if (!PlanesBuilt || PlanesStamp != RasterizerContext->m_ViewProjectionStamp) {
            Planes.Build(RasterizerContext->m_ViewMatrix, RasterizerContext->m_ProjectionMatrix);
            PlanesStamp = RasterizerContext->m_ViewProjectionStamp;
            PlanesBuilt = 1;
        }
        return Planes;
    }

    // sent: the entity's own test has just sent its world matrix. Where the
    // rasterizer still holds it and drawing would send it again unchanged
    // (no sprite batch flushed first), it is not sent twice.
    void DrawEntity(ROX3dEntity* entity, int sent = 0)
    {
        SendPendingWorld();
        OwnTime += Stopwatch.Current();
        uint32_t flags = RenderFlags;
        if (sent && MaySlot(entity) && (entity->GetStateFlags() & OX_3DENTITY_STATE_FRUSTUMTESTED) &&
            !(RenderContext->m_InTransparentPass && RenderContext->m_Sprite3DBatches.Size() > 0) && RasterizerContext &&
            OXSameMatrixBits(RasterizerContext->m_WorldMatrix, entity->ROX3dEntity::GetWorldMatrix()))
            flags |= ROX3dEntity::WorldMatrixAlreadySent;
        entity->Render(RenderContext, flags);
        Stopwatch.Reset();
    }
};

OXSceneCullNode::OXSceneCullNode(ROX3dEntity* entity) : m_Entity(entity)
{
    m_HierarchicalBox.Max = NuVector(-1e6f, -1e6f, -1e6f);
    m_HierarchicalBox.Min = NuVector(1e6f, 1e6f, 1e6f);
}

OXSceneCullNode::~OXSceneCullNode()
{
    for (OXSceneCullNode* child : m_Children) {
        child->m_Parent = nullptr;
        child->m_Index = 0;
    }
    m_Children.Clear();
}

uint32_t OXSceneCullNode::EntityMask() const { return m_Entity ? m_Entity->GetRenderContextMask() : 0; }

int OXSceneCullNode::IsDrawable() const
{
    if (!m_SubtreeMask)
        return 0;
    const uint32_t state = m_Entity ? m_Entity->GetStateFlags() : 0;
    if (state & OX_3DENTITY_STATE_VISIBLE)
        return 1;
    return !(state & OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN) && m_DrawableCount > 0 ? 1 : 0;
}

void OXSceneCullNode::AddNode(OXSceneCullNode* child)
{
    if (!child)
        return;
    child->m_Index = m_Children.Size();
    child->m_Parent = this;
    m_Children.PushBack(child);
    StaleSlotAt(child->m_Index, 0);
    child->InvalidateBox(1);

    // A new child only adds bits to the subtree, unless the own mask lost
    // some: the children need not all be read again for every node the
    // root takes.
    const uint32_t own = EntityMask();
    const bool gainsOnly = (own & m_OwnMask) == m_OwnMask;
    m_OwnMask = own;
    StaleSlot();
    if (gainsOnly)
        PropagateSubtreeMask(m_SubtreeMask | own | child->m_SubtreeMask);
    else
        UpdateSubtreeMasks();
    child->CheckSort(1);

    if (m_HighestDescendantPriority < child->m_Priority ||
        m_HighestDescendantPriority < child->m_HighestDescendantPriority)
        UpdateHighestDescendantPriorities();
}

void OXSceneCullNode::RemoveNode(OXSceneCullNode* child)
{
    if (!child)
        return;
    int position = child->m_Index;
    if (position < 0 || position >= m_Children.Size() || m_Children[position] != child)
        position = m_Children.GetPosition(child);
    if (position < 0)
        return;

    child->m_Parent = nullptr;
    if (position < m_DrawableCount) {
        --m_DrawableCount;
        StaleSlot();
    }
    ShiftSlotsDown(position);
    m_Children.RemoveAt(position);
    for (int index = position; index < m_Children.Size(); ++index)
        m_Children[index]->m_Index = index;

    UpdateHighestDescendantPriorities();
    InvalidateBox(1);
    m_OwnMask = EntityMask();
    StaleSlot();
    UpdateSubtreeMasks();
}

void OXSceneCullNode::StaleSlotsFrom(int index)
{
    for (size_t block = static_cast<size_t>(std::max(index, 0)) / SlotLanes; block < m_Slots.size(); ++block) {
        for (uint32_t& state : m_Slots[block].State)
            state = 0;
        m_SummaryNumbers[block] = 0;
        m_SlotSummaries[block].Written = ~0u;
    }
    // (The leaves' part is read only where the state says it holds.)
}

// The children after position move down one place: so do their slots.
void OXSceneCullNode::ShiftSlotsDown(int position)
{
    const size_t lanes = m_Slots.size() * SlotLanes;
    if (position < 0 || static_cast<size_t>(position) >= lanes)
        return;
    for (size_t index = static_cast<size_t>(position); index + 1 < lanes; ++index) {
        SlotBlock& to = m_Slots[index / SlotLanes];
        const SlotBlock& from = m_Slots[(index + 1) / SlotLanes];
        const size_t t = index % SlotLanes;
        const size_t f = (index + 1) % SlotLanes;
        for (int axis = 0; axis < 3; ++axis) {
            to.Centre[axis][t] = from.Centre[axis][f];
            to.Half[axis][t] = from.Half[axis][f];
            to.Bound[axis][t] = from.Bound[axis][f];
        }
        to.OwnMask[t] = from.OwnMask[f];
        to.SubtreeMask[t] = from.SubtreeMask[f];
        to.State[t] = from.State[f];
        m_SlotLeaves[index] = m_SlotLeaves[index + 1];
        m_SlotMeshes[index] = m_SlotMeshes[index + 1];
    }
    m_Slots.back().State[SlotLanes - 1] = 0;
    for (size_t block = static_cast<size_t>(position) / SlotLanes; block < m_SlotSummaries.size(); ++block) {
        m_SummaryNumbers[block] = 0;
        m_SlotSummaries[block].Written = ~0u;
    }
}

// The walk would take the same box from the entity: the same matrix, the
// same box, the same sums.
void OXSceneCullNode::TakeSlotBox(int index, const ROX3dEntity* entity, const NuMatrix& world, const NuBbox& box)
{
    const size_t blockIndex = static_cast<size_t>(index) / SlotLanes;
    if (index < 0 || blockIndex >= m_Slots.size())
        return;
    SlotBlock& block = m_Slots[blockIndex];
    const int lane = index % SlotLanes;
    const uint32_t state = block.State[lane];
    if ((state >> SlotEpochShift) != g_SlotEpoch || !(state & (SlotRejected | SlotInView)) || (state & SlotMesh) ||
        m_SlotLeaves[static_cast<size_t>(index)].Entity != entity)
        return;
    // A box the walk would find refused drops the slot there.
    if (!OXCullPlanes::WorldBoxToLane(world, box, block.Centre, block.Half, block.Bound, lane))
        return;
    block.State[lane] = state | SlotBoxCurrent;
    SlotSummary& summary = m_SlotSummaries[blockIndex];
    m_SummaryNumbers[blockIndex] = 0;
    summary.Written |= 1u << lane;
    summary.Pushed |= 1u << lane;
}

int OXSceneCullNode::SlotOfThisEpochHas(uint32_t bit) const
{
    if (!m_Parent)
        return 0;
    const size_t block = static_cast<size_t>(m_Index) / SlotLanes;
    if (m_Index < 0 || block >= m_Parent->m_Slots.size())
        return 0;
    const uint32_t state = m_Parent->m_Slots[block].State[m_Index % SlotLanes];
    return (state >> SlotEpochShift) == g_SlotEpoch && (state & bit) ? 1 : 0;
}

int OXSceneCullNode::IsSlotBoxCurrent() const { return SlotOfThisEpochHas(SlotBoxCurrent); }

int OXSceneCullNode::IsSlotCurrent() const { return SlotOfThisEpochHas(SlotRejected); }

// From this node upward while the subtree masks change; each changed node
// may have crossed its parent's drawable count.
void OXSceneCullNode::UpdateSubtreeMasks()
{
    uint32_t mask = m_OwnMask;
    for (OXSceneCullNode* child : m_Children)
        mask |= child->m_SubtreeMask;
    PropagateSubtreeMask(mask);
}

void OXSceneCullNode::PropagateSubtreeMask(uint32_t mask)
{
    for (OXSceneCullNode* node = this; node;) {
        const uint32_t previous = node->m_SubtreeMask;
        if (mask == previous)
            return;
        node->SetSubtreeMask(mask);
        OXSceneCullNode* parent = node->m_Parent;
        if (!parent)
            return;
        node->CheckSort(1);
        // A child that only gained bits adds them to its parent's OR; one
        // that lost some makes the parent read all its children again. The
        // root has every entity as a child, so this keeps attaching linear.
        if ((mask & previous) == previous) {
            mask |= parent->m_SubtreeMask;
        } else {
            mask = parent->m_OwnMask;
            for (OXSceneCullNode* child : parent->m_Children)
                mask |= child->m_SubtreeMask;
        }
        node = parent;
    }
}

int OXSceneCullNode::HighestChildPriority() const
{
    int highest = 0;
    for (const OXSceneCullNode* child : m_Children)
        highest = std::max({highest, static_cast<int>(child->m_Priority),
                            static_cast<int>(child->m_HighestDescendantPriority)});
    return highest;
}

void OXSceneCullNode::UpdateHighestDescendantPriorities()
{
    for (OXSceneCullNode* node = this; node; node = node->m_Parent) {
        const int highest = node->HighestChildPriority();
        if (highest == node->m_HighestDescendantPriority)
            return;
        node->m_HighestDescendantPriority = static_cast<int16_t>(highest);
        node->m_Flags |= ChildrenToSort;
    }
}

void OXSceneCullNode::SetPriority(int priority, int force)
{
    const int stored = std::clamp(priority, -PriorityOffset, PriorityOffset) + PriorityOffset;
    if (stored == m_Priority)
        return;
    const int previous = m_Priority;
    m_Priority = static_cast<int16_t>(stored);
    if (!m_Parent)
        return;
    m_Parent->m_Flags |= ChildrenToSort;
    if (force || stored > m_Parent->m_HighestDescendantPriority || previous == m_Parent->m_HighestDescendantPriority)
        m_Parent->UpdateHighestDescendantPriorities();
}

void OXSceneCullNode::SetRenderContextMask(uint32_t mask, int force)
{
    if (mask == m_OwnMask && !force)
        return;
    m_OwnMask = mask;
    StaleSlot();
    UpdateSubtreeMasks();
}

void OXSceneCullNode::SwapChildren(int first, int second)
{
    std::swap(m_Children[first], m_Children[second]);
    StaleSlotAt(first, 0);
    StaleSlotAt(second, 0);
    m_Children[first]->m_Index = first;
    m_Children[second]->m_Index = second;
}

void OXSceneCullNode::CheckSort(int recurse)
{
    OXSceneCullNode* parent = m_Parent;
    if (!parent || parent->m_Children.IsEmpty())
        return;
    const int index = m_Index;
    if (index < 0 || index >= parent->m_Children.Size() || parent->m_Children[index] != this)
        return;
    int& drawableCount = parent->m_DrawableCount;
    // The parent's count decides whether its parent walks it as a leaf.
    parent->StaleSlot();

    if (!IsDrawable()) {
        if (index >= drawableCount)
            return;
        if (index < drawableCount - 1)
            parent->SwapChildren(index, drawableCount - 1);
        --drawableCount;
    } else {
        if (index < drawableCount)
            return;
        if (parent->m_Children.Size() == 1) {
            drawableCount = 1;
        } else {
            if (drawableCount < index)
                parent->SwapChildren(index, drawableCount);
            ++drawableCount;
        }
    }

    if (recurse && parent->m_Parent)
        parent->CheckSort(1);
    parent->m_Flags |= ChildrenToSort;
}

void OXSceneCullNode::SortChildren()
{
    m_Flags &= ~ChildrenToSort;
    // Each pass bubbles the highest key of the unsorted part to its front.
    for (int front = 0; front < m_DrawableCount - 1; ++front) {
        int exchanged = 0;
        for (int index = m_DrawableCount - 1; index > front; --index) {
            if (m_Children[index - 1]->GetSortKey() < m_Children[index]->GetSortKey()) {
                SwapChildren(index - 1, index);
                exchanged = 1;
            }
        }
        if (!exchanged)
            return;
    }
}

uint32_t OXSceneCullNode::RebuildDrawOrder()
{
    StaleSlot();
    StaleSlotsFrom(0);
    m_SubtreeMask = m_OwnMask;
    const int count = m_Children.Size();
    if (count == 1) {
        OXSceneCullNode* child = m_Children[0];
        m_SubtreeMask |= child->RebuildDrawOrder();
        m_DrawableCount = child->IsDrawable();
        return m_SubtreeMask;
    }
    if (count == 0)
        return m_SubtreeMask;

    m_Flags |= ChildrenToSort;
    XArray<OXSceneCullNode*> order;
    order.Resize(count);
    int front = 0;
    int back = count - 1;
    for (OXSceneCullNode* child : m_Children) {
        m_SubtreeMask |= child->RebuildDrawOrder();
        const int position = child->IsDrawable() ? front++ : back--;
        order[position] = child;
        child->m_Index = position;
    }
    m_Children.Swap(order);
    m_DrawableCount = front;
    return m_SubtreeMask;
}

int OXSceneCullNode::ComputeHierarchicalBox()
{
    if (m_Flags & HierarchicalBoxCached)
        return (m_Flags & HierarchicalBoxValid) ? 1 : 0;
    m_Flags |= HierarchicalBoxCached;
    m_Flags &= ~HierarchicalBoxValid;

    int valid = 0;
    NuBbox box;
    if (m_Entity) {
        m_Entity->UpdateBox(1);
        if (m_Entity->GetStateFlags() & OX_3DENTITY_STATE_HASBOX) {
            box = m_Entity->GetOwnWorldBox();
            valid = 1;
        }
    }
    for (OXSceneCullNode* child : m_Children) {
        if (!child->ComputeHierarchicalBox())
            continue;
        box = valid ? UnionOf(box, child->m_HierarchicalBox) : child->m_HierarchicalBox;
        valid = 1;
    }
    // Without any valid box the last stored one stays for the frustum test.
    if (valid) {
        m_HierarchicalBox = box;
        m_Flags |= HierarchicalBoxValid;
    }
    return valid;
}

void OXSceneCullNode::InvalidateBox(int hierarchy)
{
    m_Flags &= ~(HierarchicalBoxValid | HierarchicalBoxCached);
    StaleSlotBox();
    if (!hierarchy)
        return;
    for (OXSceneCullNode* ancestor = m_Parent; ancestor && (ancestor->m_Flags & HierarchicalBoxCached);
         ancestor = ancestor->m_Parent)
        ancestor->m_Flags &= ~(HierarchicalBoxValid | HierarchicalBoxCached);
}

void OXSceneCullNode::SetHierarchyOutsideFrustum()
{
    m_Flags = (m_Flags & ~AllInsideFrustum) | AllOutsideFrustum;
    StaleSlot();
    for (int index = 0; index < m_DrawableCount && index < m_Children.Size(); ++index)
        m_Children[index]->SetHierarchyOutsideFrustum();
}

void OXSceneCullNode::RenderHierarchy(ROXRenderContext* renderContext, uint32_t renderFlags)
{
    if (!renderContext)
        return;
    Walk walk;
    walk.RenderContext = renderContext;
    walk.RasterizerContext = renderContext->GetRasterizerContext();
    if (walk.RasterizerContext && typeid(*renderContext) == typeid(ROXRenderContext) &&
        walk.RasterizerContext->TakesOwnWorldBoxTest())
        walk.DirectRasterizer = walk.RasterizerContext;
    walk.Root = this;
    walk.RenderFlags = renderFlags;
    walk.ContextMask = renderContext->GetRenderContextMask();
    walk.PlaneRejection = g_PlaneRejection && walk.RasterizerContext;
    if (walk.PlaneRejection) {
        walk.OutsideExtents = ROX3dEntity::ExtentsOutsideInFront();
        if (g_SlotOutsideExtentsKnown && !SameRect(g_SlotOutsideExtents, walk.OutsideExtents))
            ++g_SlotEpoch;
        g_SlotOutsideExtents = walk.OutsideExtents;
        g_SlotOutsideExtentsKnown = 1;
        // With the world matrix already sent no leaf takes the planes.
        walk.UseSlots = !(renderFlags & ROX3dEntity::WorldMatrixAlreadySent);
        walk.SlotEpochBits = g_SlotEpoch << SlotEpochShift;
    }
    walk.Stopwatch.Reset();
    RenderNode(walk);
    walk.SendPendingWorld();
    g_LastSlotRejections = walk.SlotRejections;
    g_LastBlockRejections = walk.BlockRejections;
    g_LastPlaneSkips = walk.PlaneSkips;
    g_LastPlainLeaves = walk.PlainLeaves;
    g_LastInViewLeaves = walk.InViewLeaves;
    walk.OwnTime += walk.Stopwatch.Current();
    renderContext->GetStats().SceneTraversalTime += walk.OwnTime;
}

// Draws the entity now, or stamps and queues it for the transparent pass.
void OXSceneCullNode::DrawOrQueue(Walk& walk, int frustumTested, int sent)
{
    if (!m_Entity->IsToBeRenderedLast()) {
        walk.DrawEntity(m_Entity, sent);
        return;
    }
    if (!frustumTested && !m_Entity->IsInViewFrustum(walk.RenderContext, walk.RenderFlags))
        return;
    m_FrameStamp = walk.RenderContext->m_FrameCount;
    walk.Root->AddTransparent(this);
}

// The leaf at index was walked in full, not rejected by the planes: the
// slot keeps that. Where the planes found its box beyond none (tested 1)
// the slot takes that box; where the walk skipped them on the slot's word
// (0) the slot's box holds; where they found it beyond some plane (-1) the
// next walk takes the box from the leaf.
inline void OXSceneCullNode::KeepInView(Walk& walk, int index, int tested)
{
    // (index is a child's, never negative.)
    const size_t at = static_cast<size_t>(index);
    SlotBlock& block = m_Slots[at / SlotLanes];
    const size_t lane = at % SlotLanes;
    if (tested > 0) {
        const OXCullPlanes::WorldBox& box = walk.InViewBox;
        for (int axis = 0; axis < 3; ++axis) {
            block.Centre[axis][lane] = box.Centre[axis];
            block.Half[axis][lane] = box.Half[axis];
            block.Bound[axis][lane] = box.Bound[axis];
        }
    }
    block.State[lane] = walk.SlotEpochBits | SlotInView | (tested >= 0 ? SlotBoxCurrent : 0u);
    m_SlotLeaves[at].Entity = m_Children[index]->m_Entity;
    m_SummaryNumbers[at / SlotLanes] = 0;
}

// RenderPlainLeaf's end, past the planes: the entity's test, then its drawing or
// its place in the transparent queue.
inline void OXSceneCullNode::TestAndDrawPlainLeaf(Walk& walk)
{
    // The slot stays as ClearFrustumFlags left it unless a world matrix is
    // sent first.
    const OXSceneCullNode* staleNode = walk.PendingWorld ? nullptr : this;
    walk.SendPendingWorld();
    if (m_Entity->TestAndDrawForWalk(walk, staleNode) == 2) {
        m_FrameStamp = walk.RenderContext->m_FrameCount;
        walk.Root->AddTransparent(this);
    }
}

// RenderNode's leaf with the entity's calls that the class leaves as the
// 3D entity's own taken straight, DrawOrQueue and DrawEntity inline.
void OXSceneCullNode::RenderPlainLeaf(Walk& walk)
{
    ++walk.PlainLeaves;
    ClearFrustumFlags();
    ROX3dEntity* entity = m_Entity;
    if (!entity->ROX3dEntity::IsToBeRendered() || !(m_OwnMask & walk.ContextMask))
        return;
    if (walk.SkipPlanes == this && walk.PlaneRejection && (m_Flags & FrustumTestKnown))
        ++walk.PlaneSkips;
    else if (RejectByPlanes(walk))
        return;
    TestAndDrawPlainLeaf(walk);
}

void OXSceneCullNode::RenderNode(Walk& walk)
{
    ClearFrustumFlags();

    if (m_DrawableCount == 0) {
        if (!(m_Flags & EntityClassKnown) && m_Entity) {
            m_Flags |= EntityClassKnown;
            const std::type_info& type = typeid(*m_Entity);
            if (type == typeid(ROX3dEntity) || type == typeid(ROX3dObject))
                m_Flags |= PlainEntity;
        }
        if (!m_Entity || !m_Entity->IsToBeRendered() || !(m_OwnMask & walk.ContextMask))
            return;
        // RejectByPlanes' own first answer for a leaf whose slot skips the
        // planes, without the call.
        if (walk.SkipPlanes == this && walk.PlaneRejection && (m_Flags & FrustumTestKnown))
            ++walk.PlaneSkips;
        else if (RejectByPlanes(walk))
            return;
        walk.SendPendingWorld();
        if (!m_Entity->IsInViewFrustum(walk.RenderContext, walk.RenderFlags))
            return;
        DrawOrQueue(walk, 1, 1);
        return;
    }
    walk.SendPendingWorld();

    if (m_Flags & ChildrenToSort)
        SortChildren();

    int clipped = 0;
    if (m_Entity) {
        m_Entity->ModifyStateFlags(0, OX_3DENTITY_STATE_FRUSTUMTESTED);
        if (!m_Entity->IsInViewFrustumHierarchic(walk.RenderContext)) {
            if (IsCharacter(m_Entity) && walk.RasterizerContext) {
                NuBbox nearby = m_HierarchicalBox;
                nearby.Max = nearby.Max * 2.0f;
                nearby.Min = nearby.Min * 2.0f;
                if (walk.RasterizerContext->ComputeBoxVisibility(nearby, 1) != 0)
                    m_Entity->ModifyStateFlags(OX_3DENTITY_STATE_DRAWN, 0);
            }
            SetHierarchyOutsideFrustum();
            return;
        }
        clipped = ApplyPlaceClipRect(walk);
        if (IsCharacter(m_Entity))
            m_Entity->ModifyStateFlags(OX_3DENTITY_STATE_DRAWN, 0);
        if ((m_OwnMask & walk.ContextMask) && m_Entity->IsToBeRendered())
            DrawOrQueue(walk, IsAllInsideFrustum());
    }

    const int allInside = IsAllInsideFrustum();
    const int walked = std::min(m_DrawableCount, m_Children.Size());
    const int slotted = !allInside && walk.UseSlots;
    if (slotted && m_Slots.size() * SlotLanes < static_cast<size_t>(m_Children.Size())) {
        m_Slots.resize((static_cast<size_t>(m_Children.Size()) + SlotLanes - 1) / SlotLanes);
        m_SlotLeaves.resize(m_Slots.size() * SlotLanes);
        m_SlotMeshes.resize(m_Slots.size() * SlotLanes);
        m_SlotSummaries.resize(m_Slots.size());
        m_SummaryNumbers.resize(m_Slots.size());
        m_GroupSummaries.resize((m_Slots.size() + SlotLanes - 1) / SlotLanes);
    }
    // The last child rejected from a slot, whose world matrix is owed.
    int pendingSlot = -1;
    auto owePending = [&] {
        if (pendingSlot < 0)
            return;
        walk.PendingWorld = &m_SlotLeaves[static_cast<size_t>(pendingSlot)].Entity->ROX3dEntity::GetWorldMatrix();
        pendingSlot = -1;
    };
    // The lanes in view that may take the parent's own steps for plain leaves.
    const unsigned routeLanes = g_PlainLeafRoute && g_InViewLeafRoute ? ~0u : 0u;
    // Blocks of the current group answered by their summaries this walk.
    int summarised = 0;
    constexpr int GroupLeaves = SlotLanes * SlotLanes;
    for (int first = 0; first < walked; first += SlotLanes) {
        const int lanes = std::min(SlotLanes, walked - first);
        const size_t blockIndex = static_cast<size_t>(first) / SlotLanes;
        if (blockIndex % SlotLanes == 0) {
            summarised = 0;
            // Eight whole blocks rejected again by their group's box.
            if (slotted && first + GroupLeaves <= walked && GroupAnswers(walk, blockIndex / SlotLanes)) {
                pendingSlot = first + GroupLeaves - 1;
                walk.SlotRejections += GroupLeaves;
                walk.BlockRejections += GroupLeaves;
                first += GroupLeaves - SlotLanes;
                // Nor for the blocks a group answers: the four after it,
                // which RejectableLanes would have fetched, are fetched here.
                const size_t aheadEnd = std::min(blockIndex + SlotLanes + 4, m_Slots.size());
                for (size_t ahead = blockIndex + SlotLanes; ahead < aheadEnd; ++ahead) {
                    __builtin_prefetch(&m_Slots[ahead].OwnMask[0]);
                    __builtin_prefetch(&m_Slots[ahead].State[SlotLanes - 1]);
                }
                continue;
            }
        }
        // A whole block rejected again by its summary box.
        if (slotted && SummaryAnswers(walk, blockIndex, lanes)) {
            pendingSlot = first + lanes - 1;
            walk.SlotRejections += lanes;
            walk.BlockRejections += lanes;
            if (++summarised == SlotLanes)
                KeepGroupSummary(walk, blockIndex / SlotLanes);
            // RejectableLanes fetches the slots four blocks ahead, but is not
            // called for a block its summary answers: the lanes' words that
            // it reads first are fetched here instead.
            if (blockIndex + 4 < m_Slots.size()) {
                const SlotBlock& far = m_Slots[blockIndex + 4];
                __builtin_prefetch(&far.OwnMask[0]);
                __builtin_prefetch(&far.State[SlotLanes - 1]);
            }
            continue;
        }
        // Children rejected again as last time, which left on each all that
        // this rejection would: only the world matrix is owed.
        int meshLanes = 0;
        unsigned inView = 0;
        unsigned rejectable = slotted ? RejectableLanes(walk, first, lanes, &meshLanes, &inView) : 0;
        // A block rejected whole: only the last leaf's world matrix is owed.
        if (rejectable == (1u << lanes) - 1u) {
            pendingSlot = first + lanes - 1;
            walk.SlotRejections += lanes;
            continue;
        }
        uint32_t planesStamp = walk.RasterizerContext ? walk.RasterizerContext->m_ViewProjectionStamp : 0;
        OXViewportData viewport;
        if (slotted && walk.RasterizerContext)
            viewport = walk.RasterizerContext->m_ViewportData;
        const uint32_t epoch = g_SlotEpoch;
        // Only a child's own walk may resize the slots: their counts are
        // read again after each.
        // (The leaves' list has a lane for each slot of every block, as the
        // summaries have one for each block.)
        size_t slotBlocks = m_SlotLeaves.size() / SlotLanes;
        size_t summaryCount = slotBlocks;
        // Prefetch hints, read once for the block: the lanes of the blocks
        // one and two ahead whose slots will very likely reject their
        // leaves unread, and those of the next block showing leaves in view.
        const auto aheadLanes = [&](size_t ahead, uint32_t keep, uint32_t word) {
            if (!slotted || ahead >= slotBlocks)
                return 0u;
            const uint32_t* state = m_Slots[ahead].State;
#if defined(__SSE2__)
            const __m128i keepBits = _mm_set1_epi32(static_cast<int>(keep));
            const __m128i wordBits = _mm_set1_epi32(static_cast<int>(word));
            unsigned bits = 0;
            for (int quarter = 0; quarter < SlotLanes; quarter += 4) {
                const __m128i lanesOf = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + quarter));
                const __m128i equal = _mm_cmpeq_epi32(_mm_and_si128(lanesOf, keepBits), wordBits);
                bits |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(equal))) << quarter;
            }
#else
            unsigned bits = 0;
            for (int slot = 0; slot < SlotLanes; ++slot)
                bits |= static_cast<unsigned>((state[slot] & keep) == word) << slot;
#endif
            return bits;
        };
        const uint32_t rejectedWord = walk.SlotEpochBits | SlotRejected;
        const unsigned answersNext = aheadLanes(blockIndex + 1, SlotIdentity, rejectedWord);
        const unsigned answersAfter = aheadLanes(blockIndex + 2, SlotIdentity, rejectedWord);
        const unsigned inViewNext =
            inView && lanes == SlotLanes
                ? aheadLanes(blockIndex + 1, SlotIdentity | SlotInView, walk.SlotEpochBits | SlotInView)
                : 0u;
        // Leaves their slots showed rejected, which the planes no longer
        // reject alike (a turning view moves the sides they lie beyond):
        // their nodes and entities were not fetched ahead, and are walked
        // in full now, so all are fetched at once rather than one by one,
        // with the world matrix owed before the first leaf walked (sent
        // unless the planes reject that leaf).
        if (slotted && blockIndex < slotBlocks) {
            const unsigned used = (1u << lanes) - 1u;
            const int firstWalked = __builtin_ctz(~rejectable & used);
            const int owed = firstWalked > 0 ? first + firstWalked - 1 : pendingSlot;
            if (owed >= 0) {
                const NuMatrix& world = m_SlotLeaves[static_cast<size_t>(owed)].Entity->ROX3dEntity::GetWorldMatrix();
                __builtin_prefetch(&world);
                __builtin_prefetch(&world.Data[3][3]);
            }
            const unsigned walkedLanes = ~(rejectable | inView) & used;
            if (walkedLanes)
                for (unsigned bits = walkedLanes & aheadLanes(blockIndex, SlotIdentity, rejectedWord); bits;
                     bits &= bits - 1u) {
                    const size_t at = static_cast<size_t>(first + __builtin_ctz(bits));
                    PrefetchNode(m_Children.Begin()[at]);
                    if (const ROX3dEntity* entity = m_SlotLeaves[at].Entity)
                        entity->PrefetchForCulling();
                }
        }
        for (int lane = 0; lane < lanes; ++lane) {
            const int index = first + lane;
            if ((rejectable >> lane) & 1u) {
                pendingSlot = index;
                ++walk.SlotRejections;
                continue;
            }
            owePending();
            // Most children of a wide node are leaves touched once: their
            // nodes and entities are fetched some children ahead, unless a
            // slot will very likely answer for them.
            static_assert(PrefetchDistance == SlotLanes, "the hints are read a block ahead");
            const int limit = std::min(walked, m_Children.Size());
            OXSceneCullNode* const* nodes = m_Children.Begin();
            if (index + PrefetchDistance * 2 < limit && !((answersAfter >> lane) & 1u))
                PrefetchNode(nodes[index + PrefetchDistance * 2]);
            if (index + PrefetchDistance < limit && !((answersNext >> lane) & 1u))
                if (const ROX3dEntity* ahead = nodes[index + PrefetchDistance]->m_Entity)
                    ahead->PrefetchForCulling();
            // Drawing reads the callbacks of the entity, and their entry,
            // each behind a pointer: where the block shows leaves in view,
            // those of the leaves two and one ahead that their slots show
            // in view are fetched, their entities having arrived by now.
            // (Within the block the lanes in view are known already; a
            // child's drawing may have taken children away.)
            if (inView) {
                const unsigned aheadInView = ((inView | inViewNext << SlotLanes) >> lane) & 6u;
                // (The list lies across two lines more often than not, and
                // drawing reads both its ends.)
                if ((aheadInView & 4u) && index + 2 < limit)
                    if (const ROX3dEntity* ahead = nodes[index + 2]->m_Entity)
                        if (const OXRenderCallbackList* callbacks = ahead->GetCallbacks()) {
                            __builtin_prefetch(callbacks);
                            __builtin_prefetch(reinterpret_cast<const char*>(callbacks + 1) - 1);
                        }
                if ((aheadInView & 2u) && index + 1 < limit)
                    if (const ROX3dEntity* ahead = nodes[index + 1]->m_Entity)
                        if (const OXRenderCallbackList* callbacks = ahead->GetCallbacks())
                            if (callbacks->m_Callback)
                                __builtin_prefetch(callbacks->m_Callback);
            }
            OXSceneCullNode* child = m_Children[index];
            if (!(child->m_SubtreeMask & walk.ContextMask))
                continue;
            if (allInside) {
                child->RenderUnculled(walk);
                continue;
            }
            // (Rejected, InView and Walked are null here: only a leaf walked
            // with slots sets them, and its parent resets them below.)
            constexpr uint32_t skippable = PlainEntity | FrustumTestKnown;
            if ((((inView & routeLanes) >> lane) & 1u) &&
                __builtin_expect((child->m_Flags & skippable) == skippable && child->m_DrawableCount == 0, 1)) {
                // A plain leaf its slot shows in view (so slotted): the
                // general steps below, with what they leave known. The
                // planes are skipped, so Rejected, InView and Walked stay
                // null, and SkipPlanes is read by the leaf alone.
                ++walk.InViewLeaves;
                if (blockIndex < summaryCount)
                    m_SlotSummaries[blockIndex].Written = 0;
                ++walk.PlainLeaves;
                child->ClearFrustumFlags();
                if (child->m_Entity->ROX3dEntity::IsToBeRendered() && (child->m_OwnMask & walk.ContextMask)) {
                    ++walk.PlaneSkips;
                    child->TestAndDrawPlainLeaf(walk);
                }
                slotBlocks = m_SlotLeaves.size() / SlotLanes;
                summaryCount = slotBlocks;
                if (blockIndex < slotBlocks && m_Children.Size() > index && m_Children[index] == child)
                    KeepInView(walk, index, 0);
            } else {
                const int skipped = (inView >> lane) & 1u;
                walk.SkipPlanes = skipped ? child : nullptr;
                if (slotted && blockIndex < summaryCount)
                    m_SlotSummaries[blockIndex].Written = 0;
                if ((child->m_Flags & PlainEntity) && child->m_DrawableCount == 0 && g_PlainLeafRoute)
                    child->RenderPlainLeaf(walk);
                else
                    child->RenderNode(walk);
                walk.SkipPlanes = nullptr;
                if (!slotted)
                    continue;
                slotBlocks = m_SlotLeaves.size() / SlotLanes;
                summaryCount = slotBlocks;
                // A leaf walked in full keeps its slot whatever its own test
                // found: the next walk tries the planes on it only where they
                // would reject it.
                if (walk.Rejected == child)
                    KeepRejection(walk, index);
                else if (blockIndex < slotBlocks && m_Children.Size() > index && m_Children[index] == child &&
                         (walk.InView == child || skipped || walk.Walked == child))
                    KeepInView(walk, index, walk.InView == child ? 1 : skipped ? 0 : -1);
                walk.Rejected = nullptr;
                walk.InView = nullptr;
                walk.Walked = nullptr;
            }
            // Its drawing may have changed the rest of the block (a mesh is
            // not heard from), or turned the view: the rest is tested again.
            const unsigned later = ~((2u << lane) - 1u);
            if (lane + 1 < lanes && ((rejectable | inView) & later)) {
                OXRasterizerContext* rasterizer = walk.RasterizerContext;
                const int changed = meshLanes || blockIndex >= summaryCount ||
                                    (m_SlotSummaries[blockIndex].Written & later) || epoch != g_SlotEpoch ||
                                    rasterizer->m_ViewProjectionStamp != planesStamp ||
                                    !SameViewport(rasterizer->m_ViewportData, viewport);
                if (changed) {
                    rejectable = RejectableLanes(walk, first, lanes, &meshLanes, &inView) & later;
                    inView &= later;
                    planesStamp = rasterizer->m_ViewProjectionStamp;
                    viewport = rasterizer->m_ViewportData;
                }
            }
        }
    }
    owePending();

    if (clipped)
        RestoreClipRect(walk);
}

void OXSceneCullNode::SetPlaneRejection(int on) { g_PlaneRejection = on ? 1 : 0; }

int OXSceneCullNode::GetLastSlotRejections() { return g_LastSlotRejections; }

int OXSceneCullNode::GetLastBlockRejections() { return g_LastBlockRejections; }

int OXSceneCullNode::GetLastPlaneSkips() { return g_LastPlaneSkips; }

void OXSceneCullNode::SetPlainLeafRoute(int on) { g_PlainLeafRoute = on ? 1 : 0; }

int OXSceneCullNode::GetLastPlainLeaves() { return g_LastPlainLeaves; }

void OXSceneCullNode::SetInViewLeafRoute(int on) { g_InViewLeafRoute = on ? 1 : 0; }

int OXSceneCullNode::GetLastInViewLeaves() { return g_LastInViewLeaves; }

// The number of the rasterizer's current viewport, or -1 once all are taken.
int OXSceneCullNode::ViewportNumber(const Walk& walk)
{
    const OXViewportData& viewport = walk.RasterizerContext->m_ViewportData;
    for (int number = 0; number < g_ViewportCount; ++number)
        if (SameViewport(g_Viewports[number], viewport))
            return number;
    if (g_ViewportCount == ViewportNumbers)
        return -1;
    g_Viewports[g_ViewportCount] = viewport;
    return g_ViewportCount++;
}

// A leaf whose box planes show surely outside, with the flags its own test
// would leave; classes with their own test always run it.
int OXSceneCullNode::RejectByPlanes(Walk& walk)
{
    if (!walk.PlaneRejection)
        return 0;
    if (!(m_Flags & FrustumTestKnown)) {
        m_Flags |= FrustumTestKnown;
        if (OXIsChildClassOf(m_Entity, ROXSprite3D::m_ClassID) || OXIsChildClassOf(m_Entity, ROXCurve::m_ClassID))
            m_Flags |= OwnFrustumTest;
    }
    if (walk.SkipPlanes == this) {
        ++walk.PlaneSkips;
        return 0;
    }
    ROX3dEntity::PlaneRejection slot;
    if ((m_Flags & OwnFrustumTest) ||
        !m_Entity->RejectOutsideFrustum(walk.CurrentPlanes(), walk.RenderFlags, walk.OutsideExtents,
                                        walk.RasterizerContext->m_ViewportData, &slot)) {
        if (walk.UseSlots && !(m_Flags & OwnFrustumTest)) {
            if (slot.InView) {
                walk.InView = this;
                walk.InViewBox = slot.Box;
            } else {
                walk.Walked = this;
            }
        }
        return 0;
    }
    SetAllOutsideFrustum();
    walk.PendingWorld = &m_Entity->GetWorldMatrix();
    if (walk.UseSlots && slot.Repeatable && MaySlot(m_Entity)) {
        walk.Rejected = this;
        walk.RejectedSlot = slot;
    }
    return 1;
}

// The leaf at index was just rejected by planes: its slot keeps the box and
// what the rejection left.
void OXSceneCullNode::KeepRejection(Walk& walk, int index)
{
    SlotBlock& block = m_Slots[static_cast<size_t>(index) / SlotLanes];
    const int lane = index % SlotLanes;
    const OXSceneCullNode* child = m_Children[index];
    const ROX3dEntity::PlaneRejection& rejection = walk.RejectedSlot;
    for (int axis = 0; axis < 3; ++axis) {
        block.Centre[axis][lane] = rejection.Box.Centre[axis];
        block.Half[axis][lane] = rejection.Box.Half[axis];
        block.Bound[axis][lane] = rejection.Box.Bound[axis];
    }
    block.OwnMask[lane] = child->m_OwnMask;
    block.SubtreeMask[lane] = child->m_SubtreeMask;
    m_SlotLeaves[index].Entity = child->m_Entity;
    uint32_t state = walk.SlotEpochBits | SlotBoxCurrent | SlotRejected;
    if (rejection.Mesh) {
        SlotMeshCheck& check = m_SlotMeshes[index];
        check.Mesh = rejection.Mesh;
        check.MeshBox = rejection.MeshBox;
        check.NeedsShown = rejection.NeedsShown;
        check.BoxFromMesh = rejection.BoxFromMesh;
        state |= SlotMesh;
    }
    if (rejection.ExtentsWritten) {
        // The extents are those of a box outside, widened to the viewport's
        // edge on the sides the code names, which need the viewport's number.
        const unsigned widened = rejection.Widened;
        const int viewport = widened ? ViewportNumber(walk) : 0;
        if (viewport >= 0)
            state |= SlotExtentsLeft | (widened << SlotWidenedShift) |
                     (static_cast<uint32_t>(viewport) << SlotViewportShift);
    }
    block.State[lane] = state;
    m_SummaryNumbers[static_cast<size_t>(index) / SlotLanes] = 0;
}

namespace {

// One axis of a box around others that reach from low to high along it,
// with bounds up to bound: room far above the few roundings of the
// extents, and a bound at least each member's. False where it is not finite.
bool EncloseAxis(OXCullPlanes::WorldBox& box, int axis, float low, float high, float bound)
{
    const float centre = (low + high) * 0.5f;
    const float half = (high - low) * 0.5f;
    const float room = (std::fabs(centre) + half) * 0x1p-16f;
    box.Centre[axis] = centre;
    box.Half[axis] = half + room;
    box.Bound[axis] = std::fmax(bound, std::fabs(centre) + half + 2.0f * room);
    return std::isfinite(box.Centre[axis]) && std::isfinite(box.Half[axis]) && std::isfinite(box.Bound[axis]);
}

} // namespace

namespace {

#if defined(__SSE2__)
// EncloseAxis on the three axes side by side, from their lows, highs and
// bounds (x, y, z), the sum of every value read so far in sum.
[[gnu::always_inline]] inline bool EncloseAxes(__m128 lows, __m128 highs, __m128 bounds, __m128 sum,
                                               OXCullPlanes::WorldBox& box)
{
    const __m128 absolute = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 centre = _mm_mul_ps(_mm_add_ps(lows, highs), _mm_set1_ps(0.5f));
    const __m128 half = _mm_mul_ps(_mm_sub_ps(highs, lows), _mm_set1_ps(0.5f));
    const __m128 reach = _mm_add_ps(_mm_and_ps(centre, absolute), half);
    const __m128 room = _mm_mul_ps(reach, _mm_set1_ps(0x1p-16f));
    const __m128 grown = _mm_add_ps(half, room);
    const __m128 bound = _mm_max_ps(_mm_add_ps(reach, _mm_mul_ps(_mm_set1_ps(2.0f), room)), bounds);
    sum = _mm_add_ps(sum, _mm_add_ps(centre, _mm_add_ps(grown, bound)));
    if (_mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(sum, sum), _mm_setzero_ps())) != 0xF)
        return false;
    alignas(16) float values[12];
    _mm_store_ps(values, centre);
    _mm_store_ps(values + 4, grown);
    _mm_store_ps(values + 8, bound);
    for (int axis = 0; axis < 3; ++axis) {
        box.Centre[axis] = values[axis];
        box.Half[axis] = values[4 + axis];
        box.Bound[axis] = values[8 + axis];
    }
    return true;
}

// Lanes 0, 1 and 2 of three vectors (x, y, z and z again).
[[gnu::always_inline]] inline __m128 Axes(const __m128 (&v)[3])
{
    return _mm_movelh_ps(_mm_unpacklo_ps(v[0], v[1]), v[2]);
}
#endif

#if defined(OX_CULL_WIDE_LANES)
// The lowest and highest of eight, in all four lanes.
[[gnu::target("avx"), gnu::always_inline]] inline __m128 LowestOfEight(__m256 v)
{
    __m128 m = _mm_min_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_min_ps(m, _mm_shuffle_ps(m, m, 0x4E));
    return _mm_min_ps(m, _mm_shuffle_ps(m, m, 0xB1));
}

[[gnu::target("avx"), gnu::always_inline]] inline __m128 HighestOfEight(__m256 v)
{
    __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, 0x4E));
    return _mm_max_ps(m, _mm_shuffle_ps(m, m, 0xB1));
}

// EncloseLanes with eight lanes a vector.
[[gnu::target("avx")]] bool EncloseLanesWide(const float (&centres)[3][8], const float (&halves)[3][8],
                                             const float (&bounds)[3][8], OXCullPlanes::WorldBox& box)
{
    __m256 sum = _mm256_setzero_ps();
    __m128 low[3];
    __m128 high[3];
    __m128 most[3];
#pragma GCC unroll 3
    for (int axis = 0; axis < 3; ++axis) {
        const __m256 c = _mm256_load_ps(centres[axis]);
        const __m256 h = _mm256_load_ps(halves[axis]);
        const __m256 b = _mm256_load_ps(bounds[axis]);
        sum = _mm256_add_ps(sum, _mm256_add_ps(_mm256_add_ps(c, h), b));
        low[axis] = LowestOfEight(_mm256_sub_ps(c, h));
        high[axis] = HighestOfEight(_mm256_add_ps(c, h));
        most[axis] = HighestOfEight(b);
    }
    const __m128 folded = _mm_add_ps(_mm256_castps256_ps128(sum), _mm256_extractf128_ps(sum, 1));
    return EncloseAxes(Axes(low), Axes(high), Axes(most), folded, box);
}
#endif

} // namespace

// The box KeepSummary keeps around a block's eight lanes, four lanes and
// then the three axes at a time: the same sums, but that where zeros of
// both signs meet either may be taken (which no plane test tells apart).
// False where a lane's box is not finite (a kept summary's lanes were all
// rejected, so never are) or the box is not.
bool OXSceneCullNode::EncloseLanes(Walk& walk, const SlotBlock& block, OXCullPlanes::WorldBox& box)
{
#if defined(OX_CULL_WIDE_LANES)
    if (walk.CurrentPlanes().Wide)
        return EncloseLanesWide(block.Centre, block.Half, block.Bound, box);
#else
    (void)walk;
#endif
#if defined(__SSE2__)
    const auto lowest = [](__m128 v) {
        v = _mm_min_ps(v, _mm_shuffle_ps(v, v, 0x4E));
        return _mm_min_ps(v, _mm_shuffle_ps(v, v, 0xB1));
    };
    const auto highest = [](__m128 v) {
        v = _mm_max_ps(v, _mm_shuffle_ps(v, v, 0x4E));
        return _mm_max_ps(v, _mm_shuffle_ps(v, v, 0xB1));
    };
    // A sum of the values is finite only where all are (or reports one
    // too large that is not, which only costs the box). Each lowest and
    // highest comes out in all four lanes.
    __m128 sum = _mm_setzero_ps();
    __m128 low[3];
    __m128 high[3];
    __m128 most[3];
#pragma GCC unroll 3
    for (int axis = 0; axis < 3; ++axis) {
        const __m128 c0 = _mm_load_ps(&block.Centre[axis][0]), c1 = _mm_load_ps(&block.Centre[axis][4]);
        const __m128 h0 = _mm_load_ps(&block.Half[axis][0]), h1 = _mm_load_ps(&block.Half[axis][4]);
        const __m128 b0 = _mm_load_ps(&block.Bound[axis][0]), b1 = _mm_load_ps(&block.Bound[axis][4]);
        // (min and max keep their second operand where the first is NaN, so
        // every lane's values are summed, not only the lowest and highest.)
        sum = _mm_add_ps(sum, _mm_add_ps(_mm_add_ps(c0, c1), _mm_add_ps(_mm_add_ps(h0, h1), _mm_add_ps(b0, b1))));
        low[axis] = lowest(_mm_min_ps(_mm_sub_ps(c0, h0), _mm_sub_ps(c1, h1)));
        high[axis] = highest(_mm_max_ps(_mm_add_ps(c0, h0), _mm_add_ps(c1, h1)));
        most[axis] = highest(_mm_max_ps(b0, b1));
    }
    return EncloseAxes(Axes(low), Axes(high), Axes(most), sum, box);
#else
    (void)block;
    (void)box;
    return false;
#endif
}

// A block whose eight lanes were all just kept alike keeps one box around
// them. The box holds each lane's box with room for its own rounding, and
// its bound is each lane's at least: where it lies surely beyond (or
// within) a plane, so does every lane, by as wide a margin as the lane's
// own test asks.
void OXSceneCullNode::KeepSummary(Walk& walk, size_t blockIndex)
{
    const SlotBlock& block = m_Slots[blockIndex];
    SlotSummary& summary = m_SlotSummaries[blockIndex];
    const uint32_t state = block.State[0];
    if (state & SlotMesh)
        return;
    for (int lane = 1; lane < SlotLanes; ++lane)
        if (block.State[lane] != state)
            return;
    OXCullPlanes::WorldBox box;
    for (int axis = 0; axis < 3; ++axis) {
        float low = block.Centre[axis][0] - block.Half[axis][0];
        float high = block.Centre[axis][0] + block.Half[axis][0];
        float bound = block.Bound[axis][0];
        // (Every lane kept is finite: no plane rejects a NaN or infinite box.)
        for (int lane = 1; lane < SlotLanes; ++lane) {
            const float laneLow = block.Centre[axis][lane] - block.Half[axis][lane];
            const float laneHigh = block.Centre[axis][lane] + block.Half[axis][lane];
            low = laneLow < low ? laneLow : low;
            high = laneHigh > high ? laneHigh : high;
            bound = block.Bound[axis][lane] > bound ? block.Bound[axis][lane] : bound;
        }
        if (!EncloseAxis(box, axis, low, high, bound))
            return;
    }
    summary.Box = box;
    summary.State = state;
    summary.ContextMask = walk.ContextMask;
    if (++g_SummaryNumber == 0)
        g_SummaryNumber = 1;
    m_SummaryNumbers[blockIndex] = g_SummaryNumber;
}

// The eight blocks of a group were all just rejected by their summaries:
// where those were kept alike, the group keeps one box around them, made
// as a block's summary is made around its lanes.
void OXSceneCullNode::KeepGroupSummary(Walk& walk, size_t group)
{
    if ((group + 1) * SlotLanes > m_SlotSummaries.size() || group >= m_GroupSummaries.size())
        return;
    const SlotSummary* members = &m_SlotSummaries[group * SlotLanes];
    const uint32_t* numbers = &m_SummaryNumbers[group * SlotLanes];
    GroupSummary& summary = m_GroupSummaries[group];
    for (int member = 0; member < SlotLanes; ++member)
        if (!numbers[member] || members[member].State != members[0].State ||
            members[member].ContextMask != walk.ContextMask)
            return;
    OXCullPlanes::WorldBox box;
    for (int axis = 0; axis < 3; ++axis) {
        float low = members[0].Box.Centre[axis] - members[0].Box.Half[axis];
        float high = members[0].Box.Centre[axis] + members[0].Box.Half[axis];
        float bound = members[0].Box.Bound[axis];
        for (int member = 1; member < SlotLanes; ++member) {
            const OXCullPlanes::WorldBox& one = members[member].Box;
            const float memberLow = one.Centre[axis] - one.Half[axis];
            const float memberHigh = one.Centre[axis] + one.Half[axis];
            low = memberLow < low ? memberLow : low;
            high = memberHigh > high ? memberHigh : high;
            bound = one.Bound[axis] > bound ? one.Bound[axis] : bound;
        }
        if (!EncloseAxis(box, axis, low, high, bound))
            return;
    }
    summary.Box = box;
    summary.State = members[0].State;
    summary.ContextMask = walk.ContextMask;
    for (int member = 0; member < SlotLanes; ++member)
        summary.Numbers[member] = numbers[member];
    summary.Valid = 1;
}

// Whether a group's box rejects all its 64 leaves again: only while every
// block's summary is the one the box was made around.
int OXSceneCullNode::GroupAnswers(Walk& walk, size_t group)
{
    if (group >= m_GroupSummaries.size() || (group + 1) * SlotLanes > m_SlotSummaries.size())
        return 0;
    const GroupSummary& summary = m_GroupSummaries[group];
    if (!summary.Valid)
        return 0;
    const uint32_t* numbers = &m_SummaryNumbers[group * SlotLanes];
    for (int member = 0; member < SlotLanes; ++member)
        if (numbers[member] != summary.Numbers[member])
            return 0;
    return SummaryRejects(walk, summary.Box, summary.State, summary.ContextMask);
}

// Whether a block's summary rejects all its count lanes again, each with
// what its own slot would keep.
int OXSceneCullNode::SummaryAnswers(Walk& walk, size_t blockIndex, int count)
{
    if (count != SlotLanes || blockIndex >= m_SlotSummaries.size() || !m_SummaryNumbers[blockIndex])
        return 0;
    const SlotSummary& summary = m_SlotSummaries[blockIndex];
    return SummaryRejects(walk, summary.Box, summary.State, summary.ContextMask);
}

int OXSceneCullNode::SummaryRejects(Walk& walk, const OXCullPlanes::WorldBox& box, uint32_t state,
                                    uint32_t contextMask)
{
    const int extentsRequested = (walk.RenderFlags & ROX3dEntity::ExtentsRequested) != 0;
    if (contextMask != walk.ContextMask || (state & SlotIdentity) != (walk.SlotEpochBits | SlotRejected) ||
        (extentsRequested && !(state & SlotExtentsLeft)))
        return 0;
    const OXCullPlanes::Sides sides = walk.CurrentPlanes().TestAcross(box);
    if (!sides.Outside)
        return 0;
    if (!extentsRequested)
        return 1;
    const unsigned held = (state >> SlotWidenedShift) & 0xFu;
    if (sides.Inside & OXCullPlanes::Near)
        return held == 0 ? 1 : 0;
    constexpr unsigned sideBits = OXCullPlanes::Left | OXCullPlanes::Right | OXCullPlanes::Top | OXCullPlanes::Bottom;
    if (!(sides.Outside & OXCullPlanes::Near) || ((sides.Outside | sides.Inside) & sideBits) != sideBits)
        return 0;
    if ((sides.Outside & sideBits) != held)
        return 0;
    if (!held)
        return 1;
    const int viewport = ViewportNumber(walk);
    return viewport >= 0 && ((state >> SlotViewportShift) & 0x7u) == static_cast<unsigned>(viewport) ? 1 : 0;
}

// Whether the leaf's mesh still draws it (where callbacks do not) and
// still holds the box tested, as the leaf's own test would find.
int OXSceneCullNode::MeshStillAnswers(const SlotMeshCheck& check)
{
    OXMesh* mesh = check.Mesh;
    const uint32_t flags = mesh->GetFlags();
    if (check.NeedsShown && !(flags & OX_MESH_SHOWN))
        return 0;
    if (!check.BoxFromMesh)
        return 1;
    if (mesh->GetVertexCount() == 0 || !(flags & OX_MESH_BOUNDS_VALID))
        return 0;
    const NuBbox* box = mesh->GetLocalBox();
    return box && std::memcmp(box, &check.MeshBox, sizeof(NuBbox)) == 0 ? 1 : 0;
}

// Of count slots from first (one block), those whose leaf the planes
// surely reject again with nothing to write on it. A slot whose leaf only
// moved has its box taken anew from the leaf first.
unsigned OXSceneCullNode::RejectableLanes(Walk& walk, int first, int count, int* meshLanes, unsigned* inView)
{
    if (inView)
        *inView = 0;
    // A child's drawing may have reset this node's children.
    const size_t blockIndex = static_cast<size_t>(first) / SlotLanes;
    if (blockIndex >= m_Slots.size())
        return 0;
    SlotBlock& block = m_Slots[blockIndex];
    const int extentsRequested = (walk.RenderFlags & ROX3dEntity::ExtentsRequested) != 0;
    // (A summary kept has just been tried, and did not answer.)
    const int summaryKept = m_SummaryNumbers[blockIndex] != 0;
    // Blocks ahead are fetched; so are the leaves that moved there, which
    // are read for their box.
    if (blockIndex + 4 < m_Slots.size()) {
        const char* far = reinterpret_cast<const char*>(&m_Slots[blockIndex + 4]);
#pragma GCC unroll 8
        for (size_t line = 0; line < sizeof(SlotBlock); line += 64)
            __builtin_prefetch(far + line);
        // Its leaves, which a walk past a rejected lane owes or reads.
        __builtin_prefetch(&m_SlotLeaves[(blockIndex + 4) * SlotLanes]);
        __builtin_prefetch(&m_SlotLeaves[(blockIndex + 4) * SlotLanes + SlotLanes - 1]);
    }
    if (blockIndex + 2 < m_Slots.size()) {
        const SlotBlock& next = m_Slots[blockIndex + 2];
#if defined(__SSE2__)
        const __m128i rejectedKeep = _mm_set1_epi32(static_cast<int>(SlotIdentity | SlotBoxCurrent));
        const __m128i rejectedStale = _mm_set1_epi32(static_cast<int>(walk.SlotEpochBits | SlotRejected));
        const __m128i inViewKeep = _mm_set1_epi32(static_cast<int>(SlotIdentity | SlotInView | SlotBoxCurrent));
        const __m128i inViewStale = _mm_set1_epi32(static_cast<int>(walk.SlotEpochBits | SlotInView));
        unsigned pulled = 0;
        for (int quarter = 0; quarter < SlotLanes; quarter += 4) {
            const __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&next.State[quarter]));
            const __m128i either = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(state, rejectedKeep), rejectedStale),
                                                _mm_cmpeq_epi32(_mm_and_si128(state, inViewKeep), inViewStale));
            pulled |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(either))) << quarter;
        }
        for (; pulled; pulled &= pulled - 1u)
            m_SlotLeaves[(blockIndex + 2) * SlotLanes + static_cast<size_t>(__builtin_ctz(pulled))]
                .Entity->PrefetchForSlot();
#else
        for (int lane = 0; lane < SlotLanes; ++lane)
            if ((next.State[lane] & (SlotIdentity | SlotBoxCurrent)) == (walk.SlotEpochBits | SlotRejected) ||
                (next.State[lane] & (SlotIdentity | SlotInView | SlotBoxCurrent)) == (walk.SlotEpochBits | SlotInView))
                m_SlotLeaves[(blockIndex + 2) * SlotLanes + lane].Entity->PrefetchForSlot();
#endif
    }
    // A block whose eight lanes were all rejected alike (one state word, no
    // mesh) and all hold their boxes is tried by the box below before its
    // lanes are looked at one by one: the lanes would all be candidates,
    // none stale and none in view, so the box tried is the one tried below.
    bool boxTried = false;
#if defined(__SSE2__)
    if (count == SlotLanes && !summaryKept) {
        const uint32_t state = block.State[0];
        const uint32_t extentsBit = extentsRequested ? SlotExtentsLeft : 0u;
        const uint32_t word = walk.SlotEpochBits | SlotRejected | SlotBoxCurrent | extentsBit;
        if ((state & (SlotIdentity | SlotBoxCurrent | SlotMesh | extentsBit)) == word) {
            const __m128i stateWord = _mm_set1_epi32(static_cast<int>(state));
            const __m128i context = _mm_set1_epi32(static_cast<int>(walk.ContextMask));
            const __m128i none = _mm_setzero_si128();
            const auto load = [](const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
            // Every lane the same word, and both masks meeting the context.
            const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(load(&block.State[0]), stateWord),
                                               _mm_cmpeq_epi32(load(&block.State[4]), stateWord));
            const __m128i missed = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(load(&block.OwnMask[0]), context), none),
                             _mm_cmpeq_epi32(_mm_and_si128(load(&block.OwnMask[4]), context), none)),
                _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(load(&block.SubtreeMask[0]), context), none),
                             _mm_cmpeq_epi32(_mm_and_si128(load(&block.SubtreeMask[4]), context), none)));
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(missed, same))) == 0xF) {
                boxTried = true;
                OXCullPlanes::WorldBox box;
                if (EncloseLanes(walk, block, box) && SummaryRejects(walk, box, state, walk.ContextMask)) {
                    SlotSummary& summary = m_SlotSummaries[blockIndex];
                    // Boxes are summed up only once they held from one walk
                    // to the next.
                    const bool moved = summary.Pushed != 0;
                    summary.Pushed = 0;
                    if (!moved)
                        KeepSummary(walk, blockIndex);
                    return 0xFFu;
                }
            }
        }
    }
#endif
    unsigned candidates = 0;
    unsigned stale = 0;
    unsigned seen = 0;
    unsigned seenMoved = 0;
    constexpr uint32_t seenBits = SlotInView | SlotBoxCurrent;
#if defined(__SSE2__)
    // The lane tests below, four lanes at a time.
    {
        const unsigned used = count >= SlotLanes ? 0xFFu : (1u << count) - 1u;
        const __m128i none = _mm_setzero_si128();
        const __m128i context = _mm_set1_epi32(static_cast<int>(walk.ContextMask));
        const __m128i seenMask = _mm_set1_epi32(static_cast<int>(SlotIdentity | seenBits));
        const __m128i seenWord = _mm_set1_epi32(static_cast<int>(walk.SlotEpochBits | seenBits));
        const __m128i movedWord = _mm_set1_epi32(static_cast<int>(walk.SlotEpochBits | SlotInView));
        const __m128i identity = _mm_set1_epi32(static_cast<int>(SlotIdentity));
        const __m128i rejectedWord = _mm_set1_epi32(static_cast<int>(walk.SlotEpochBits | SlotRejected));
        const __m128i extentsBit = _mm_set1_epi32(extentsRequested ? static_cast<int>(SlotExtentsLeft) : 0);
        const __m128i meshBit = _mm_set1_epi32(static_cast<int>(SlotMesh));
        const __m128i currentBit = _mm_set1_epi32(static_cast<int>(SlotBoxCurrent));
        const auto bitsOf = [](__m128i lanes) {
            return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lanes)));
        };
        unsigned fits = 0;
        unsigned mesh = 0;
        unsigned current = 0;
        for (int quarter = 0; quarter < SlotLanes; quarter += 4) {
            const __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&block.State[quarter]));
            const __m128i own = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&block.OwnMask[quarter]));
            const __m128i subtree = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&block.SubtreeMask[quarter]));
            const __m128i seenPart = _mm_and_si128(state, seenMask);
            seen |= bitsOf(_mm_cmpeq_epi32(seenPart, seenWord)) << quarter;
            seenMoved |= bitsOf(_mm_cmpeq_epi32(seenPart, movedWord)) << quarter;
            // A lane fits with the same identity, both masks meeting the
            // context and, where extents are asked for, extents left.
            const __m128i missed = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(own, context), none),
                                                _mm_cmpeq_epi32(_mm_and_si128(subtree, context), none));
            const __m128i identical = _mm_cmpeq_epi32(_mm_and_si128(state, identity), rejectedWord);
            const __m128i extentsKept = _mm_cmpeq_epi32(_mm_and_si128(state, extentsBit), extentsBit);
            fits |= bitsOf(_mm_and_si128(_mm_andnot_si128(missed, identical), extentsKept)) << quarter;
            mesh |= (~bitsOf(_mm_cmpeq_epi32(_mm_and_si128(state, meshBit), none)) & 0xFu) << quarter;
            current |= (~bitsOf(_mm_cmpeq_epi32(_mm_and_si128(state, currentBit), none)) & 0xFu) << quarter;
        }
        seen &= used;
        seenMoved &= used;
        fits &= used;
        mesh &= used;
        if (meshLanes && mesh)
            *meshLanes = 1;
        for (unsigned lanes = fits & mesh; lanes; lanes &= lanes - 1u) {
            const int lane = __builtin_ctz(lanes);
            if (!MeshStillAnswers(m_SlotMeshes[blockIndex * SlotLanes + static_cast<size_t>(lane)]))
                fits &= ~(1u << lane);
        }
        candidates = fits;
        stale = fits & ~current;
    }
#else
    for (int lane = 0; lane < count; ++lane) {
        const uint32_t state = block.State[lane];
        seen |= static_cast<unsigned>((state & (SlotIdentity | seenBits)) == (walk.SlotEpochBits | seenBits)) << lane;
        seenMoved |= static_cast<unsigned>((state & (SlotIdentity | seenBits)) == (walk.SlotEpochBits | SlotInView))
                     << lane;
        const int fits = (state & SlotIdentity) == (walk.SlotEpochBits | SlotRejected) &&
                         (block.OwnMask[lane] & walk.ContextMask) && (block.SubtreeMask[lane] & walk.ContextMask) &&
                         (!extentsRequested || (state & SlotExtentsLeft));
        if (meshLanes && (state & SlotMesh))
            *meshLanes = 1;
        if (fits && (state & SlotMesh) && !MeshStillAnswers(m_SlotMeshes[blockIndex * SlotLanes + lane]))
            continue;
        candidates |= static_cast<unsigned>(fits) << lane;
        stale |= static_cast<unsigned>(fits && !(state & SlotBoxCurrent)) << lane;
    }
#endif
    if (!inView) {
        seen = 0;
        seenMoved = 0;
    }
    // Boxes are summed up only once they held from one walk to the next.
    const int moved = (stale | seenMoved | m_SlotSummaries[blockIndex].Pushed) != 0;
    m_SlotSummaries[blockIndex].Pushed = 0;
    if (moved) {
        // The leaves that moved: their boxes are taken anew from them, four
        // side by side.
        const NuMatrix* worlds[SlotLanes];
        const NuBbox* boxes[SlotLanes];
        unsigned fresh = 0;
        m_SummaryNumbers[blockIndex] = 0;
        for (unsigned lanes = stale | seenMoved; lanes;) {
            const int lane = __builtin_ctz(lanes);
            lanes &= lanes - 1u;
            ROX3dEntity* entity = m_SlotLeaves[blockIndex * SlotLanes + static_cast<size_t>(lane)].Entity;
            const NuBbox* box = entity->GetFrustumTestBox();
            if (!box || !OXCullPlanes::TakesBox(*box)) {
                block.State[lane] = 0;
                candidates &= ~(1u << lane);
                seenMoved &= ~(1u << lane);
                continue;
            }
            worlds[lane] = &entity->ROX3dEntity::GetWorldMatrix();
            boxes[lane] = box;
            fresh |= 1u << lane;
        }
        // (Boxes pushed at the move leave none to take.)
        if (fresh)
            for (int quarter = 0; quarter < SlotLanes; quarter += 4)
                OXCullPlanes::WorldBoxesOfFour(worlds + quarter, boxes + quarter, (fresh >> quarter) & 0xFu,
                                               block.Centre, block.Half, block.Bound, quarter);
        for (unsigned lanes = fresh; lanes; lanes &= lanes - 1u)
            block.State[__builtin_ctz(lanes)] |= SlotBoxCurrent;
    }
    seen |= seenMoved;
    if (!candidates && !seen)
        return 0;
    // Eight lanes that would all be rejected alike (one state word, no
    // mesh, none walked in full) are tried first by one box around them, as
    // a kept summary is, where none was kept to try: every lane of a block
    // the box rejects is rejected, with what its own slot keeps.
    if (candidates == 0xFFu && count == SlotLanes && !seen && !summaryKept && !boxTried) {
        const uint32_t state = block.State[0];
#if defined(__SSE2__)
        const __m128i word = _mm_set1_epi32(static_cast<int>(state));
        const __m128i same =
            _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&block.State[0])), word),
                          _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&block.State[4])), word));
        const int alike = !(state & SlotMesh) && _mm_movemask_ps(_mm_castsi128_ps(same)) == 0xF;
#else
        int alike = !(state & SlotMesh);
        for (int lane = 1; lane < SlotLanes && alike; ++lane)
            alike = block.State[lane] == state;
#endif
        OXCullPlanes::WorldBox box;
        if (alike && EncloseLanes(walk, block, box) && SummaryRejects(walk, box, state, walk.ContextMask)) {
            if (!moved)
                KeepSummary(walk, blockIndex);
            return candidates;
        }
    }
    unsigned outside[6];
    unsigned inside[6];
    walk.CurrentPlanes().TestLanes(block.Centre, block.Half, block.Bound, outside, inside);
    const unsigned beyondAny = outside[0] | outside[1] | outside[2] | outside[3] | outside[4] | outside[5];
    // The extents a rejection would leave must be those the leaf holds:
    // in front of the eye those of a box outside, behind it those widened
    // to the viewport's edge on each side the box lies beyond (where every
    // side is settled; elsewhere only the rasterizer can tell).
    const unsigned front = inside[OXCullPlanes::NearIndex];
    unsigned behind = ~front & outside[OXCullPlanes::NearIndex];
    for (int plane = 0; plane < 4; ++plane)
        behind &= outside[plane] | inside[plane];
    // The leaves walked in full skip the planes where their own test of
    // them would not reject them either (as RejectOutsideFrustum decides).
    if (inView)
        *inView = seen & ~(extentsRequested ? beyondAny & (front | behind) : beyondAny);
    candidates &= beyondAny;
    if (!extentsRequested || !candidates) {
        if (candidates == 0xFFu && count == SlotLanes && !moved)
            KeepSummary(walk, blockIndex);
        return candidates;
    }
#if defined(__SSE2__)
    // Lane by lane as below, four lanes at a time: the sides each lane
    // would widen against those its state holds, and where any are held,
    // the viewport (numbered only then, as below).
    unsigned kept = candidates & (front | behind);
    {
        const __m128i nibble = _mm_set1_epi32(0xF);
        const __m128i three = _mm_set1_epi32(0x7);
        const __m128i none = _mm_setzero_si128();
        unsigned matching = 0;
        unsigned widening = 0;
        __m128i held[2];
        // Only the lanes kept are read below: a side no kept lane lies
        // beyond behind the eye adds nothing to theirs and is passed over.
        unsigned beyondKept[4];
        for (int plane = 0; plane < 4; ++plane)
            beyondKept[plane] = outside[plane] & behind & kept;
        for (int quarter = 0; quarter < SlotLanes; quarter += 4) {
            const __m128i bits = _mm_setr_epi32(1 << quarter, 2 << quarter, 4 << quarter, 8 << quarter);
            __m128i widened = none;
            for (int plane = 0; plane < 4; ++plane) {
                if (!((beyondKept[plane] >> quarter) & 0xFu))
                    continue;
                const __m128i beyond = _mm_set1_epi32(static_cast<int>(beyondKept[plane]));
                widened = _mm_or_si128(widened, _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(beyond, bits), bits),
                                                              _mm_set1_epi32(1 << plane)));
            }
            const __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&block.State[quarter]));
            const __m128i sides = _mm_and_si128(_mm_srli_epi32(state, SlotWidenedShift), nibble);
            matching |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(sides, widened))))
                        << quarter;
            widening |= (~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(widened, none)))) &
                         0xFu)
                        << quarter;
            held[quarter / 4] = _mm_and_si128(_mm_srli_epi32(state, SlotViewportShift), three);
        }
        kept &= matching;
        if (const unsigned viewed = kept & widening) {
            const int viewport = ViewportNumber(walk);
            unsigned same = 0;
            if (viewport >= 0)
                for (int quarter = 0; quarter < SlotLanes; quarter += 4)
                    same |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(
                                _mm_cmpeq_epi32(held[quarter / 4], _mm_set1_epi32(viewport)))))
                            << quarter;
            kept &= ~(viewed & ~same);
        }
    }
#else
    int viewport = -2;
    unsigned kept = 0;
    for (int lane = 0; lane < count; ++lane) {
        const unsigned bit = 1u << lane;
        if (!(candidates & bit) || !((front | behind) & bit))
            continue;
        unsigned widened = 0;
        if (behind & bit)
            for (int plane = 0; plane < 4; ++plane)
                widened |= ((outside[plane] >> lane) & 1u) << plane;
        const uint32_t state = block.State[lane];
        if (((state >> SlotWidenedShift) & 0xFu) != widened)
            continue;
        if (widened) {
            if (viewport == -2)
                viewport = ViewportNumber(walk);
            if (viewport < 0 || ((state >> SlotViewportShift) & 0x7u) != static_cast<unsigned>(viewport))
                continue;
        }
        kept |= bit;
    }
#endif
    if (kept == 0xFFu && count == SlotLanes && !moved)
        KeepSummary(walk, blockIndex);
    return kept;
}

void OXSceneCullNode::RenderUnculled(Walk& walk)
{
    walk.SendPendingWorld();
    m_Flags = (m_Flags | AllInsideFrustum) & ~AllOutsideFrustum;
    StaleSlot();
    if (m_Flags & ChildrenToSort)
        SortChildren();

    int clipped = 0;
    if (m_Entity) {
        clipped = ApplyPlaceClipRect(walk);
        if (IsCharacter(m_Entity))
            m_Entity->ModifyStateFlags(OX_3DENTITY_STATE_DRAWN, 0);
        if ((m_OwnMask & walk.ContextMask) && m_Entity->IsToBeRendered()) {
            m_Entity->ModifyStateFlags(0, OX_3DENTITY_STATE_FRUSTUMTESTED);
            DrawOrQueue(walk, 1);
        }
    }

    for (int index = 0; index < m_DrawableCount && index < m_Children.Size(); ++index) {
        OXSceneCullNode* child = m_Children[index];
        if (child->m_SubtreeMask & walk.ContextMask)
            child->RenderUnculled(walk);
    }

    if (clipped)
        RestoreClipRect(walk);
}

// A place restricts its subtree to its clip rectangle; the whole view, an
// empty or a degenerate rectangle restricts nothing.
int OXSceneCullNode::ApplyPlaceClipRect(Walk& walk)
{
    if (!OXIsChildClassOf(m_Entity, ROXPlace::m_ClassID))
        return 0;
    const NuRect clip = *static_cast<ROXPlace*>(m_Entity)->GetClipRect();
    if (clip.left == 0.0f && clip.top == 0.0f && clip.right == 0.0f && clip.bottom == 0.0f)
        return 0;
    if (clip.left == clip.right || clip.top == clip.bottom)
        return 0;
    if (clip.left == 0.0f && clip.top == 0.0f && clip.right == 1.0f && clip.bottom == 1.0f)
        return 0;
    const OXViewportData& viewport = walk.RenderContext->GetViewport();
    const float x = static_cast<float>(viewport.ViewX);
    const float y = static_cast<float>(viewport.ViewY);
    const float width = static_cast<float>(viewport.ViewWidth);
    const float height = static_cast<float>(viewport.ViewHeight);
    NuRect screen(x + width * clip.left, y + height * clip.top, x + width * clip.right, y + height * clip.bottom);
    walk.RenderContext->ApplyClipRect(&screen);
    return 1;
}

void OXSceneCullNode::RestoreClipRect(Walk& walk)
{
    walk.SendPendingWorld();
    if (!walk.RasterizerContext)
        return;
    ROXRenderContext* renderContext = walk.RenderContext;
    walk.RasterizerContext->SetViewport(&renderContext->m_Viewport);
    walk.RasterizerContext->SetTransformMatrix(OX_MATRIX_PROJECTION, renderContext->m_ProjectionMatrix);
}

void OXSceneCullNode::ResetRoot()
{
    for (OXTransparentEntry& entry : m_TransparentQueue)
        if (entry.Node)
            entry.Node->m_Flags &= ~InTransparentQueue;
    m_TransparentQueue.Clear();
    for (OXSceneCullNode* child : m_Children) {
        child->m_Flags &= ~InTransparentQueue;
        child->m_Parent = nullptr;
    }
    m_Children.Clear();
    m_Slots.clear();
    m_SlotLeaves.clear();
    m_SlotMeshes.clear();
    m_SlotSummaries.clear();
    m_SummaryNumbers.clear();
    m_GroupSummaries.clear();
    m_DrawableCount = 0;
    m_Flags = 0;
    m_Index = 0;
    m_OwnMask = 0;
    m_SubtreeMask = 0;
    m_Priority = PriorityOffset;
    m_HighestDescendantPriority = PriorityOffset;
}

void OXSceneCullNode::AddTransparent(OXSceneCullNode* node)
{
    if (!node || (node->m_Flags & InTransparentQueue))
        return;
    OXTransparentEntry entry;
    entry.Node = node;
    m_TransparentQueue.PushBack(entry);
    node->m_Flags |= InTransparentQueue;
}

void OXSceneCullNode::RemoveDeletedTransparents()
{
    for (int index = 0; index < m_TransparentQueue.Size();) {
        OXSceneCullNode* node = m_TransparentQueue[index].Node;
        if (node && node->m_Entity && !node->m_Entity->IsToBeDeleted()) {
            ++index;
            continue;
        }
        if (node)
            node->m_Flags &= ~InTransparentQueue;
        m_TransparentQueue.RemoveAt(index);
    }
}

void OXSceneCullNode::RemoveTransparent(OXSceneCullNode* node)
{
    if (!node || !(node->m_Flags & InTransparentQueue))
        return;
    for (int index = 0; index < m_TransparentQueue.Size(); ++index) {
        if (m_TransparentQueue[index].Node == node) {
            m_TransparentQueue.RemoveAt(index);
            break;
        }
    }
    node->m_Flags &= ~InTransparentQueue;
}

void ROXRenderContext::DeferSceneGraphUpdate(int defer)
{
    m_DeferSceneGraphUpdate = defer;
    if (!defer && m_RenderManager)
        m_RenderManager->GetSceneGraphRoot()->RebuildDrawOrder();
}
