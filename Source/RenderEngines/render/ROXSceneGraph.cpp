#include "ROXSceneGraph.h"

#include <algorithm>

#include "NuTimeProfiler.h"
#include "OXClassRegistry.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerEnums.h"
#include "ROX3dEntity.h"
#include "ROXCharacter.h"
#include "ROXCullPlanes.h"
#include "ROXCurve.h"
#include "ROXPlace.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"
#include "ROXSprite3D.h"

namespace {

int g_PlaneRejection = 1;

constexpr int PrefetchDistance = 8;

void PrefetchNode(const OXSceneCullNode* node)
{
    __builtin_prefetch(node);
    __builtin_prefetch(reinterpret_cast<const char*>(node) + 64);
}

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
struct OXSceneCullNode::Walk {
    ROXRenderContext* RenderContext = nullptr;
    OXRasterizerContext* RasterizerContext = nullptr;
    OXSceneCullNode* Root = nullptr;
    uint32_t RenderFlags = 0;
    uint32_t ContextMask = 0;
    NuTimeProfiler Stopwatch;
    float OwnTime = 0.0f;

    // Leaves rejected by planes do not send their world matrices: the last
    // one owed is sent before anything else meets the rasterizer, which so
    // holds what the entity-by-entity tests would have left in it.
    const NuMatrix* PendingWorld = nullptr;
    int PlaneRejection = 0;
    int PlanesBuilt = 0;
    uint32_t PlanesStamp = 0;
    OXCullPlanes Planes;
    NuRect OutsideExtents;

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

    void DrawEntity(ROX3dEntity* entity)
    {
        SendPendingWorld();
        OwnTime += Stopwatch.Current();
        entity->Render(RenderContext, RenderFlags);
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
    child->InvalidateBox(1);

    // A new child only adds bits to the subtree, unless the own mask lost
    // some: the children need not all be read again for every node the
    // root takes.
    const uint32_t own = EntityMask();
    const bool gainsOnly = (own & m_OwnMask) == m_OwnMask;
    m_OwnMask = own;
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
    if (position < m_DrawableCount)
        --m_DrawableCount;
    m_Children.RemoveAt(position);
    for (int index = position; index < m_Children.Size(); ++index)
        m_Children[index]->m_Index = index;

    UpdateHighestDescendantPriorities();
    InvalidateBox(1);
    m_OwnMask = EntityMask();
    UpdateSubtreeMasks();
}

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
        node->m_SubtreeMask = mask;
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
    UpdateSubtreeMasks();
}

void OXSceneCullNode::SwapChildren(int first, int second)
{
    std::swap(m_Children[first], m_Children[second]);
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
    if (!hierarchy)
        return;
    for (OXSceneCullNode* ancestor = m_Parent; ancestor && (ancestor->m_Flags & HierarchicalBoxCached);
         ancestor = ancestor->m_Parent)
        ancestor->m_Flags &= ~(HierarchicalBoxValid | HierarchicalBoxCached);
}

void OXSceneCullNode::SetHierarchyOutsideFrustum()
{
    m_Flags = (m_Flags & ~AllInsideFrustum) | AllOutsideFrustum;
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
    walk.Root = this;
    walk.RenderFlags = renderFlags;
    walk.ContextMask = renderContext->GetRenderContextMask();
    walk.PlaneRejection = g_PlaneRejection && walk.RasterizerContext;
    if (walk.PlaneRejection)
        walk.OutsideExtents = ROX3dEntity::ExtentsOutsideInFront();
    walk.Stopwatch.Reset();
    RenderNode(walk);
    walk.SendPendingWorld();
    walk.OwnTime += walk.Stopwatch.Current();
    renderContext->GetStats().SceneTraversalTime += walk.OwnTime;
}

// Draws the entity now, or stamps and queues it for the transparent pass.
void OXSceneCullNode::DrawOrQueue(Walk& walk, int frustumTested)
{
    if (!m_Entity->IsToBeRenderedLast()) {
        walk.DrawEntity(m_Entity);
        return;
    }
    if (!frustumTested && !m_Entity->IsInViewFrustum(walk.RenderContext, walk.RenderFlags))
        return;
    m_FrameStamp = walk.RenderContext->m_FrameCount;
    walk.Root->AddTransparent(this);
}

void OXSceneCullNode::RenderNode(Walk& walk)
{
    ClearFrustumFlags();

    if (m_DrawableCount == 0) {
        if (!m_Entity || !m_Entity->IsToBeRendered() || !(m_OwnMask & walk.ContextMask))
            return;
        if (RejectByPlanes(walk))
            return;
        walk.SendPendingWorld();
        if (!m_Entity->IsInViewFrustum(walk.RenderContext, walk.RenderFlags))
            return;
        DrawOrQueue(walk, 1);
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
    for (int index = 0; index < walked; ++index) {
        // Most children of a wide node are leaves touched once: their nodes
        // and entities are fetched some children ahead.
        if (index + PrefetchDistance * 2 < walked)
            PrefetchNode(m_Children[index + PrefetchDistance * 2]);
        if (index + PrefetchDistance < walked)
            if (const ROX3dEntity* ahead = m_Children[index + PrefetchDistance]->m_Entity)
                ahead->PrefetchForCulling();
        OXSceneCullNode* child = m_Children[index];
        if (!(child->m_SubtreeMask & walk.ContextMask))
            continue;
        if (allInside)
            child->RenderUnculled(walk);
        else
            child->RenderNode(walk);
    }

    if (clipped)
        RestoreClipRect(walk);
}

void OXSceneCullNode::SetPlaneRejection(int on) { g_PlaneRejection = on ? 1 : 0; }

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
    if ((m_Flags & OwnFrustumTest) ||
        !m_Entity->RejectOutsideFrustum(walk.CurrentPlanes(), walk.RenderFlags, walk.OutsideExtents,
                                       walk.RasterizerContext->m_ViewportData))
        return 0;
    SetAllOutsideFrustum();
    walk.PendingWorld = &m_Entity->GetWorldMatrix();
    return 1;
}

void OXSceneCullNode::RenderUnculled(Walk& walk)
{
    walk.SendPendingWorld();
    m_Flags = (m_Flags | AllInsideFrustum) & ~AllOutsideFrustum;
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
