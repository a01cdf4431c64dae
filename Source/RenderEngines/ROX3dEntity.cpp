/*
 * Ties a 3D entity to its scene graph node. Attaching to a render context creates or relinks the
 * node, changes of state and matrix are passed on to it, and the destructor gives it up. The world
 * box is a cache guarded by StateWorldBoxValid: SetWorldMatrix clears the bit, and UpdateBox
 * rebuilds the box when a frustum test needs it. The frustum tests answer 1 when they lack the
 * data to decide.
 */
#include "ROX3dEntity.h"

#include <new>

#include "NuRect.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXRasterizerContext.h"
#include "ROXDependencyNames.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"
#include "ROXSceneGraph.h"

namespace {

constexpr const char* DependencyNames[] = {"Meshes", "Children", "Animation"};

} // namespace

ROX3dEntity::ROX3dEntity(OXContext* context, const char* name)
    : OXRenderObject(context, name), ROXRenderObject(context, name)
{
}

ROX3dEntity::~ROX3dEntity()
{
    // Without a context or a render manager, the static FreeSceneGraphNode takes over, so the node
    // is still disposed of during a late teardown.
    if (m_SceneGraphNode) {
        ROXRenderManager* renderManager =
            m_Context ? static_cast<ROXRenderManager*>(m_Context->GetRenderManager()) : nullptr;
        if (renderManager)
            renderManager->DeleteSceneGraphNode(m_SceneGraphNode);
        else
            ROXRenderManager::FreeSceneGraphNode(m_SceneGraphNode);
        m_SceneGraphNode = nullptr;
    }
    delete m_LastFrameMatrix;
}

uint32_t ROX3dEntity::ModifyStateFlags(uint32_t add, uint32_t remove)
{
    const uint32_t previous = m_StateFlags;
    // Removal is applied after addition, so a bit passed in both ends up clear: flags 0x2 with add
    // 0x4 and remove 0x4 stay 0x2.
    m_StateFlags = (m_StateFlags | add) & ~remove;
    if (!m_SceneGraphNode)
        return m_StateFlags;
    // Only bits that flipped reach the node. Going from 0x2 to 0x100002 gives 0x100000, which sets
    // the priority to 10000 and leaves CheckSort alone.
    const uint32_t changed = previous ^ m_StateFlags;
    if (changed & (StateVisible | StateHierarchicallyHidden))
        m_SceneGraphNode->CheckSort(1);
    if (changed & StateRenderLast)
        m_SceneGraphNode->SetPriority((m_StateFlags & StateRenderLast) ? 10000 : 0, 0);
    return m_StateFlags;
}

void ROX3dEntity::AddToRenderContext(ROXRenderContext* renderContext)
{
    // The base call runs first, so that the node receives m_RenderContextMask as that call leaves
    // it.
    ROXRenderObject::AddToRenderContext(renderContext);
    UpdateSceneGraphNode(renderContext, 1);
}

void ROX3dEntity::RemoveFromRenderContext(ROXRenderContext* renderContext)
{
    ROXRenderObject::RemoveFromRenderContext(renderContext);
    // Passing 0 keeps a missing node from being created just to be detached. An existing node is
    // kept and only receives the new mask.
    UpdateSceneGraphNode(renderContext, 0);
}

// Clear-all resets the graph wholesale, so nodes are left alone meanwhile.
void ROX3dEntity::UpdateSceneGraphNode(ROXRenderContext* renderContext, int create)
{
    if (!renderContext || !m_Context || m_Context->IsInClearAll())
        return;
    if (create) {
        // A node that a clear-all cut loose is linked again, so that every
        // attached entity stays reachable from the root.
        ROXRenderManager* renderManager = static_cast<ROXRenderManager*>(m_Context->GetRenderManager());
        // With a manager present, the second branch is reached only when the node exists, so
        // GetParent is not called on null.
        if (renderManager && !m_SceneGraphNode)
            m_SceneGraphNode = renderManager->CreateSceneGraphNode(this);
        else if (renderManager && !m_SceneGraphNode->GetParent())
            renderManager->GetSceneGraphRoot()->AddNode(m_SceneGraphNode);
    }
    if (!m_SceneGraphNode)
        return;
    if (renderContext->m_DeferSceneGraphUpdate)
        m_SceneGraphNode->SetOwnMask(m_RenderContextMask);
    else
        m_SceneGraphNode->SetRenderContextMask(m_RenderContextMask, 0);
}

void ROX3dEntity::UpdateBox(int world)
{
    // Without a valid local box there is nothing to transform, so callers have to check
    // StateWorldBoxValid afterwards.
    if (!world || !(m_StateFlags & StateBoxValid))
        return;
    TransformBoxAABB(m_WorldBoundingBox, m_LocalBoundingBox, m_WorldMatrix);
    m_StateFlags |= StateWorldBoxValid;
}

int ROX3dEntity::IsToBeRenderedLast()
{
    // StateRenderLast wins over StateTransparent: 0x10000 alone gives 1, but 0x110000 gives 0.
    // ModifyStateFlags expresses that flag through the node's priority instead.
    if (m_StateFlags & StateRenderLast)
        return 0;
    return (m_StateFlags & StateTransparent) ? 1 : 0;
}

int ROX3dEntity::IsInViewFrustum(ROXRenderContext* renderContext, uint32_t)
{
    // Set ahead of the early returns, so the bit records that the test was asked for, not how it
    // ended.
    m_StateFlags |= StateViewTested;
    OXRasterizerContext* rasterizerContext = renderContext ? renderContext->GetRasterizerContext() : nullptr;
    if (!rasterizerContext)
        return 1;
    UpdateBox(1);
    if (!(m_StateFlags & StateWorldBoxValid))
        return 1;
    return rasterizerContext->ComputeBoxVisibility(m_WorldBoundingBox, 1) != 0 ? 1 : 0;
}

int ROX3dEntity::IsInViewFrustumHierarchic(ROXRenderContext* renderContext)
{
    OXRasterizerContext* rasterizerContext = renderContext ? renderContext->GetRasterizerContext() : nullptr;
    if (!rasterizerContext || !m_SceneGraphNode)
        return 1;
    // The hierarchical box may be outdated since SetWorldMatrix, so it is brought up to date
    // before it is read.
    m_SceneGraphNode->ComputeHierarchicalBox();
    const int visibility = rasterizerContext->ComputeBoxVisibility(m_SceneGraphNode->GetHierarchicalBox(), 1);
    // Result 0 marks the node as all outside and 2 as all inside. Other results mark nothing, and
    // the entity still counts as visible.
    if (visibility == 0) {
        m_SceneGraphNode->SetAllOutsideFrustum();
        return 0;
    }
    if (visibility == 2)
        m_SceneGraphNode->SetAllInsideFrustum();
    return 1;
}

int ROX3dEntity::Render(ROXRenderContext*, uint32_t) { return 1; }

void ROX3dEntity::SetWorldMatrix(const NuMatrix& matrix)
{
    m_WorldMatrix = matrix;
    // The old values stay in m_WorldBoundingBox until UpdateBox runs, so GetBoundingBox(0) is
    // current only while this bit is set.
    m_StateFlags &= ~StateWorldBoxValid;
    if (m_SceneGraphNode)
        m_SceneGraphNode->InvalidateBox(1);
}

void ROX3dEntity::StoreLastFrameMatrix()
{
    // Allocated on first use and then reused, so entities that store no matrix pay only for a
    // pointer. The destructor frees it.
    if (!m_LastFrameMatrix)
        m_LastFrameMatrix = new NuMatrix;
    *m_LastFrameMatrix = m_WorldMatrix;
}

int ROX3dEntity::RayIntersection(const NuVector*, const NuVector*, ROXIntersectionDesc*, ROX3dEntity*, int) { return 0; }

void ROX3dEntity::GetRenderExtents(NuRect& extents) { extents = NuRect(); }

OXObject* ROX3dEntity::CreateInstance(OXContext* context) { return new (std::nothrow) ROX3dEntity(context); }

void ROX3dEntity::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 15);
    // The literal 33 is this class's own ID, so it has to follow m_ClassID if that changes.
    OXClassNeedNotificationFrom(m_ClassID, 32);
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5B8A05D5, 0x31EA28D4));
    OXClassRegisterDefaultDependencies(m_ClassID, 6, OX_DEPENDENCIES_COPY);
    OXClassRegisterDefaultDependencies(m_ClassID, 4, OX_DEPENDENCIES_DELETE);
    OXClassRegisterDefaultDependencies(m_ClassID, 7, OX_DEPENDENCIES_SAVE);
}

const char* ROX3dEntity::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROX3dEntity::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }

ROX3dEntity* ROX3dEntity::Cast(OXObject* object)
{
    // The hierarchy has virtual bases, and static_cast cannot go down through one, hence
    // dynamic_cast after the class ID check.
    return OXIsChildClassOf(object, m_ClassID) ? dynamic_cast<ROX3dEntity*>(object) : nullptr;
}
