// What a 3D entity shows: its meshes, boxes, visibility, frustum tests,
// drawing with the render callbacks, and ray intersection.
#include "ROX3dEntity.h"

#include <cmath>
#include <optional>

#include "NuGeometry.h"
#include "NuTimeProfiler.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "ROXCullPlanes.h"
#include "ROXMeshGeometry.h"
#include "ROXRenderContext.h"
#include "ROXSceneGraph.h"
#include "XString.h"

namespace {

constexpr uint32_t ExtentsRequested = ROX3dEntity::ExtentsRequested;
constexpr uint32_t WorldMatrixAlreadySent = ROX3dEntity::WorldMatrixAlreadySent;
// With left and top at this bound and right and bottom at its negative, the rectangle is inverted,
// so the first point taken in by a minimum and maximum replaces all four sides.
constexpr float EmptyExtentsBound = 100000000.0f;

// The rasterizer's answers of a box test.
constexpr int BoxOutside = 0;
// Any other answer counts as a box that crosses the frustum: the entity is in view, but its node
// is not marked as wholly inside.
constexpr int BoxInside = 2;

// The cast is unchecked, so the context must really be a ROXRenderContext. Null stays null, which
// is why callers test the result and not the argument.
ROXRenderContext* RenderEngineContext(OXRenderContext* renderContext)
{
    return static_cast<ROXRenderContext*>(renderContext);
}

// Flips whatever state is set instead of forcing one, so a second call restores the first. Draw
// relies on this by calling it once before and once after a mirrored entity.
void ToggleInverseWinding(OXRasterizerContext* rasterizerContext)
{
    if (!rasterizerContext)
        return;
    uint32_t value = 0;
    rasterizerContext->GetRenderState(NU_RS_INVERSEWINDING, &value);
    rasterizerContext->SetRenderState(NU_RS_INVERSEWINDING, value ? 0 : 1);
}

} // namespace

// Meshes.

OXMesh* ROX3dEntity::GetMesh(int index) const
{
    // An index out of range gives null, so GetMesh(0) on an empty list is a valid way to ask for
    // no mesh.
    return index >= 0 && index < m_Meshes.Size() ? dynamic_cast<OXMesh*>(m_Meshes[index]) : nullptr;
}

OXERROR ROX3dEntity::AddMesh(OXMesh* mesh)
{
    if (!mesh)
        return OXERR_INVALIDPARAMETER;
    m_Meshes.AddIfNotHere(mesh);
    return OX_OK;
}

OXERROR ROX3dEntity::RemoveMesh(OXMesh* mesh)
{
    if (!mesh)
        return OXERR_INVALIDPARAMETER;
    const int position = m_Meshes.GetPosition(mesh);
    if (position < 0)
        return OXERR_NOTFOUND;
    m_Meshes.RemoveAt(position);
    // The mesh has left the list by now, so GetMesh(0) yields the next one in line, or null when
    // none remains. The second argument is 0 because that mesh is already listed.
    if (mesh == m_CurrentMesh)
        SetCurrentMesh(GetMesh(0), 0);
    return OX_OK;
}

OXMesh* ROX3dEntity::SetCurrentMesh(OXMesh* mesh, int addToMeshes)
{
    OXMesh* previous = m_CurrentMesh;
    // Setting the same mesh again changes nothing: a user box stays in force, and the mesh is not
    // added to the list even when addToMeshes asks for it.
    if (mesh == previous)
        return previous;
    // A new mesh brings its own bounds, so a user box is dropped here. Setting null keeps the user
    // box, and the entity can still be tested and measured by it.
    if (mesh)
        SetBoundingBox(nullptr, 0);
    // Without clearing this, UpdateBox could return early and keep the box of the previous mesh.
    m_StateFlags &= ~OX_3DENTITY_STATE_BOXESUPTODATE;
    m_CurrentMesh = mesh;
    InvalidateNodeBox();
    if (addToMeshes && mesh)
        AddMesh(mesh);
    return previous;
}

// Boxes.

void ROX3dEntity::InvalidateNodeBox()
{
    if (!m_SceneGraphNode)
        return;
    m_SceneGraphNode->InvalidateBox(1);
    // Which box the frustum test takes may have changed too.
    m_SceneGraphNode->StaleSlot();
}

// Takes the local box from the first source that applies: the user's box, a point when there is no
// mesh, or the mesh's bounds grown by the skin's bones. The world box is then derived from it. The
// argument is ignored.
void ROX3dEntity::UpdateBox(int)
{
    if (m_StateFlags & OX_3DENTITY_STATE_USERBOX) {
        m_StateFlags |= OX_3DENTITY_STATE_HASBOX;
        // Nothing is cached for a user box: its world box is derived again on each call, so it
        // follows the world matrix.
        TransformBoxAABB(m_WorldBoundingBox, m_LocalBoundingBox, m_WorldMatrix);
        return;
    }
    if (!m_CurrentMesh) {
        const NuVector position = m_WorldMatrix.GetPosition();
        // Without a mesh the world box shrinks to the entity's position. HASBOX is cleared below
        // so that GetRadius can tell such a point from a real box and return 0.
        m_WorldBoundingBox = NuBbox(position, position);
        m_LocalBoundingBox = NuBbox(NuVector(), NuVector());
        m_StateFlags &= ~OX_3DENTITY_STATE_HASBOX;
        return;
    }
    // Both flags are needed: the entity's says its boxes were computed, the mesh's says its bounds
    // have not changed since. The world matrix is not compared here, so whatever moves the entity
    // has to clear BOXESUPTODATE, or the old world box stays.
    if ((m_StateFlags & OX_3DENTITY_STATE_BOXESUPTODATE) && (m_CurrentMesh->GetFlags() & OX_MESH_BOUNDS_VALID))
        return;
    m_StateFlags |= OX_3DENTITY_STATE_HASBOX;
    const NuBbox* meshBox = m_CurrentMesh->GetLocalBox();
    m_LocalBoundingBox = meshBox ? *meshBox : NuBbox(NuVector(), NuVector());
    // Must come before the transform, or the world box would miss the parts that the bones carry
    // outside the mesh's bounds.
    MergeSkinBox();
    TransformBoxAABB(m_WorldBoundingBox, m_LocalBoundingBox, m_WorldMatrix);
    m_StateFlags |= OX_3DENTITY_STATE_BOXESUPTODATE;
}

// The reference points into the entity, so a later update changes what the caller sees. Copy the
// box to keep it.
const NuBbox& ROX3dEntity::GetBoundingBox(int local)
{
    UpdateBox(1);
    return local ? m_LocalBoundingBox : m_WorldBoundingBox;
}

// Null hands the box back to the mesh. Otherwise the given box is stored in its own space and the
// other one derived from it, and USERBOX makes both outrank the mesh's bounds until a null box or
// a new mesh clears it.
int ROX3dEntity::SetBoundingBox(const NuBbox* box, int local)
{
    if (!box) {
        m_StateFlags &= ~(OX_3DENTITY_STATE_BOXESUPTODATE | OX_3DENTITY_STATE_USERBOX);
        InvalidateNodeBox();
        return 1;
    }
    if (local) {
        m_LocalBoundingBox = *box;
        TransformBoxAABB(m_WorldBoundingBox, m_LocalBoundingBox, m_WorldMatrix);
    } else {
        m_WorldBoundingBox = *box;
        // The local box is the one that lasts: the next UpdateBox derives the world box from it
        // again, replacing the one given here.
        TransformBoxAABB(m_LocalBoundingBox, m_WorldBoundingBox, GetInverseWorldMatrix());
    }
    InvalidateNodeBox();
    m_StateFlags |= OX_3DENTITY_STATE_HASBOX | OX_3DENTITY_STATE_USERBOX;
    return 1;
}

// Without a scene graph node there are no children to gather, so the entity's own box stands in.
const NuBbox& ROX3dEntity::GetHierarchicalBox(int local)
{
    if (!m_SceneGraphNode)
        return GetBoundingBox(local);
    m_SceneGraphNode->ComputeHierarchicalBox();
    if (!local)
        return m_SceneGraphNode->GetHierarchicalBox();
    // The node holds its box in world space. The local form goes into a member because the method
    // returns a reference, which must outlive the call.
    TransformBoxAABB(m_HierarchicalBox, m_SceneGraphNode->GetHierarchicalBox(), GetInverseWorldMatrix());
    return m_HierarchicalBox;
}

// Returns 1 only when a mesh supplied the centre. Without one the position is still written, as
// the entity's own, but the result is 0.
int ROX3dEntity::GetBaryCenter(NuVector* position)
{
    if (!position)
        return 0;
    if (!m_CurrentMesh) {
        *position = m_WorldMatrix.GetPosition();
        return 0;
    }
    NuVector center;
    m_CurrentMesh->GetBaryCenter(&center);
    *position = NuMultiplyVector(m_WorldMatrix, center);
    return 1;
}

float ROX3dEntity::GetRadius()
{
    if (m_CurrentMesh) {
        // The root of the longest squared axis: rounding keeps the order of
        // roots, so one root gives the longest axis's length.
        const float longest = std::sqrt(std::fmax(
            m_WorldMatrix.GetRow(0).SquareMagnitude(),
            std::fmax(m_WorldMatrix.GetRow(1).SquareMagnitude(), m_WorldMatrix.GetRow(2).SquareMagnitude())));
        // The mesh's radius is in its own space, so it is scaled by the longest matrix axis, which
        // covers an uneven scale. Axes of length 1, 2 and 3 give squares 1, 4 and 9, the root of 9
        // is 3, and a radius of 2 becomes 6.
        return m_CurrentMesh->GetRadius() * longest;
    }
    UpdateBox(1);
    if (!(m_StateFlags & OX_3DENTITY_STATE_HASBOX))
        return 0.0f;
    const NuVector size = m_WorldBoundingBox.GetSize();
    // Half the longest side, not half the diagonal: a box of 2 by 4 by 6 gives 3.
    return 0.5f * std::fmax(size.x, std::fmax(size.y, size.z));
}

// Visibility.

void ROX3dEntity::Show(OX_OBJECT_SHOWOPTION show)
{
    OXObject::Show(show);
    // Cleared first in every case, so that showing the entity, or hiding it alone, also ends an
    // earlier hierarchical hide.
    m_StateFlags &= ~OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN;
    if (show & OX_SHOW) {
        m_StateFlags |= OX_3DENTITY_STATE_VISIBLE;
    } else {
        m_StateFlags &= ~OX_3DENTITY_STATE_VISIBLE;
        if (show & OX_HIERARCHICALHIDE)
            m_StateFlags |= OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN;
    }
    if (m_SceneGraphNode) {
        // The node keeps answers that depend on visibility, so it has to hear of the change after
        // the flags are final.
        m_SceneGraphNode->StaleSlot();
        m_SceneGraphNode->CheckSort(1);
    }
}

// Looks only at ancestors, up to the root. The entity's own hierarchical hide does not count here;
// IsVisible covers that case by testing the object's visible flag first.
int ROX3dEntity::IsHiddenByParent()
{
    for (ROX3dEntity* ancestor = m_Parent; ancestor; ancestor = ancestor->m_Parent)
        if (ancestor->m_StateFlags & OX_3DENTITY_STATE_HIERARCHICALLYHIDDEN)
            return 1;
    return 0;
}

int ROX3dEntity::IsVisible() { return (GetObjectFlags() & OX_OBJECT_VISIBLE) && !IsHiddenByParent() ? 1 : 0; }

[[gnu::always_inline]] inline int ROX3dEntity::RendersLast()
{
    // RENDERFIRST outranks RENDERLAST, and both outrank the mesh's transparency. With neither flag
    // set and no mesh, the entity is drawn in the ordinary order.
    if (m_StateFlags & OX_3DENTITY_STATE_RENDERFIRST)
        return 0;
    if (m_StateFlags & OX_3DENTITY_STATE_RENDERLAST)
        return 1;
    return m_CurrentMesh ? (m_CurrentMesh->IsTransparent() ? 1 : 0) : 0;
}

int ROX3dEntity::IsToBeRenderedLast() { return RendersLast(); }

void ROX3dEntity::SetZOrder(int z)
{
    if (m_SceneGraphNode)
        m_SceneGraphNode->SetPriority(z, 0);
}

int ROX3dEntity::GetZOrder()
{
    // The node's priority includes PriorityOffset, which is taken off here. Without a node
    // SetZOrder stores nothing, and the order reads as 0.
    return m_SceneGraphNode ? m_SceneGraphNode->GetPriority() - OXSceneCullNode::PriorityOffset : 0;
}

// Frustum tests.

// IsInViewFrustum on the engine's render context; staleNode, where not
// null, is a node whose slot its caller has just made stale.
[[gnu::always_inline]] inline int ROX3dEntity::FrustumTest(ROXRenderContext* renderContext, uint32_t flags,
                                                           const OXSceneCullNode* staleNode,
                                                           const OXRasterizerContext* directRasterizer, int* worldSent)
{
    // With no rasterizer nothing can be tested, so the entity counts as in view. FRUSTUMTESTED and
    // the extents stay as they were.
    OXRasterizerContext* rasterizerContext = renderContext->GetRasterizerContext();
    if (!rasterizerContext)
        return 1;
    NuRect* extents = nullptr;
    if (flags & ExtentsRequested) {
        m_RenderExtents = NuRect(EmptyExtentsBound, EmptyExtentsBound, -EmptyExtentsBound, -EmptyExtentsBound);
        extents = &m_RenderExtents;
    }
    // ModifyStateFlags(OX_3DENTITY_STATE_FRUSTUMTESTED, 0) without the call
    // (the flag asks nothing more of it); the node's parent hears that what
    // a rejection left is gone.
    m_StateFlags |= OX_3DENTITY_STATE_FRUSTUMTESTED;
    if (m_SceneGraphNode && m_SceneGraphNode != staleNode)
        m_SceneGraphNode->StaleSlot();
    // When the caller has already sent a world matrix, the box is tested against that one, even if
    // it differs from m_WorldMatrix.
    const int sendWorld = !(flags & WorldMatrixAlreadySent);
    // boxOf gives the box to test once the world matrix is sent; the direct
    // context takes both in one call (the box asks nothing of it).
    const auto sendAndTest = [&](const auto& boxOf) {
        // worldSent is set only on this route. It tells TestAndDrawForWalk that the rasterizer now
        // holds this entity's matrix, so Draw need not send it again.
        if (sendWorld && rasterizerContext == directRasterizer) {
            if (worldSent)
                *worldSent = 1;
            return rasterizerContext->SendWorldAndComputeBoxVisibility(m_WorldMatrix, boxOf(), extents);
        }
        if (sendWorld)
            renderContext->SetWorldTransformationMatrix(m_WorldMatrix);
        // The 0 marks a box in local space, to be carried through the world matrix.
        // IsInViewFrustumHierarchic passes 1 for a box already in world space.
        return rasterizerContext->ComputeBoxVisibility(boxOf(), 0, extents);
    };
    int visibility = BoxOutside;
    const uint32_t userBox = OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX;
    // Compares with both bits, since a plain nonzero test would also accept HASBOX alone, which
    // UpdateBox sets for mesh boxes too.
    if ((m_StateFlags & userBox) == userBox) {
        visibility = sendAndTest([&]() -> const NuBbox& { return m_LocalBoundingBox; });
    } else if (m_CurrentMesh) {
        // An empty mesh is out of view, but the node is not marked as outside. FRUSTUMTESTED is
        // already set at this point.
        if (m_CurrentMesh->GetVertexCount() == 0)
            return 0;
        if (!(m_CurrentMesh->GetFlags() & OX_MESH_BOUNDS_VALID)) {
            // The mesh's bounds have changed since the boxes were computed, so the entity's and
            // the node's boxes must be rebuilt on their next use.
            m_StateFlags &= ~OX_3DENTITY_STATE_BOXESUPTODATE;
            InvalidateNodeBox();
        }
        visibility = sendAndTest([&]() -> const NuBbox& {
            // A skinned mesh is tested with the entity's box, because MergeSkinBox has widened it
            // by the bones and the mesh's own box lacks that.
            const NuBbox* meshBox = m_Skin ? &m_LocalBoundingBox : m_CurrentMesh->GetLocalBox();
            return meshBox ? *meshBox : m_LocalBoundingBox;
        });
    } else {
        // With neither box nor mesh the entity is tested as a single point: its local origin,
        // which the world matrix carries to the entity's position. The matrix is sent whatever the
        // flags say.
        renderContext->SetWorldTransformationMatrix(m_WorldMatrix);
        float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float projected[4] = {};
        float screen[4] = {};
        uint32_t clipFlags = 0;
        OXTransformVertexData data;
        data.InVertices = origin;
        data.InStride = static_cast<int32_t>(sizeof(origin));
        data.OutVertices = projected;
        data.ScreenVertices = screen;
        data.ClipFlags = &clipFlags;
        rasterizerContext->TransformVertices(1, &data);
        if (extents) {
            // The point becomes a rectangle one pixel wide and high, so that it can be picked. A
            // screen position of 100, 50 turns the empty bounds into left 100, top 50, right 101
            // and bottom 51.
            m_RenderExtents.left = std::fmin(m_RenderExtents.left, screen[0]);
            m_RenderExtents.top = std::fmin(m_RenderExtents.top, screen[1]);
            m_RenderExtents.right = std::fmax(m_RenderExtents.right, screen[0] + 1.0f);
            m_RenderExtents.bottom = std::fmax(m_RenderExtents.bottom, screen[1] + 1.0f);
        }
        // A point cannot cross the frustum: no clip flag means inside, and any flag means outside.
        visibility = clipFlags ? BoxOutside : BoxInside;
    }
    // The node's slot was made stale above.
    if (visibility == BoxOutside) {
        if (m_SceneGraphNode)
            m_SceneGraphNode->SetTestedLeafOutsideFrustum();
        return 0;
    }
    // A box that crosses the frustum marks the node neither way, so nothing is concluded from it
    // for later tests.
    if (visibility == BoxInside && m_SceneGraphNode)
        m_SceneGraphNode->SetTestedLeafInsideFrustum();
    return 1;
}

int ROX3dEntity::IsInViewFrustum(OXRenderContext* renderContextInterface, uint32_t flags)
{
    ROXRenderContext* renderContext = RenderEngineContext(renderContextInterface);
    // A null context answers out of view, unlike a context without a rasterizer, for which
    // FrustumTest answers in view.
    if (!renderContext)
        return 0;
    return FrustumTest(renderContext, flags, nullptr);
}

// Returns 0 for out of view, 1 for an entity to draw now and 2 for one that belongs among those
// drawn last.
int ROX3dEntity::TestInViewForWalk(ROXRenderContext* renderContext, uint32_t flags, const OXSceneCullNode* staleNode)
{
    if (!FrustumTest(renderContext, flags, staleNode))
        return 0;
    return RendersLast() ? 2 : 1;
}

// Must pick the same box as FrustumTest. If the two drift apart, RejectOutsideFrustum judges a box
// the full test would not use. Null means the choice cannot be made here and the full test is
// needed.
const NuBbox* ROX3dEntity::GetFrustumTestBox()
{
    const uint32_t userBox = OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX;
    if ((m_StateFlags & userBox) == userBox)
        return &m_LocalBoundingBox;
    // A mesh without vertices or with stale bounds takes IsInViewFrustum's own way.
    if (!m_CurrentMesh || m_CurrentMesh->GetVertexCount() == 0 || !(m_CurrentMesh->GetFlags() & OX_MESH_BOUNDS_VALID))
        return nullptr;
    if (m_Skin)
        return &m_LocalBoundingBox;
    const NuBbox* meshBox = m_CurrentMesh->GetLocalBox();
    return meshBox ? meshBox : &m_LocalBoundingBox;
}

NuRect ROX3dEntity::ExtentsOutsideInFront()
{
    // The kernels differ in what they leave for a box outside; an empty box
    // takes the same way.
    NuRect extents(EmptyExtentsBound, EmptyExtentsBound, -EmptyExtentsBound, -EmptyExtentsBound);
    const NuRect screen(0.0f, 0.0f, 1.0f, 1.0f);
    NuBbox empty;
    // Min lies above Max on each axis, which is what makes the box empty.
    empty.Min = NuVector(1.0f, 1.0f, 1.0f);
    empty.Max = NuVector(-1.0f, -1.0f, -1.0f);
    NUCLIP_FLAGS orFlags = static_cast<NUCLIP_FLAGS>(0);
    NUCLIP_FLAGS andFlags = static_cast<NUCLIP_FLAGS>(0);
    NuTransformBox2D(NuMatrix::Identity(), empty, &screen, &extents, orFlags, andFlags);
    return extents;
}

// Tries to settle the frustum test from the cull planes alone, without the rasterizer. A result of
// 1 means surely outside; 0 means only that nothing was settled, so the full test is still needed.
// When a rejection record is passed, it receives what the answer rested on.
int ROX3dEntity::RejectOutsideFrustum(const OXCullPlanes& planes, uint32_t flags, const NuRect& outsideExtents,
                                      const OXViewportData& viewport, PlaneRejection* rejection)
{
    // With the world matrix already sent the test uses that one, not ours.
    if (flags & WorldMatrixAlreadySent)
        return 0;
    const NuBbox* box = GetFrustumTestBox();
    if (!box)
        return 0;
    OXCullPlanes::WorldBox worldBox;
    if (!OXCullPlanes::WorldBoxAcross(m_WorldMatrix, *box, worldBox))
        return 0;
    const OXCullPlanes::Sides sides = planes.TestWorld(worldBox);
    if (!sides.Outside) {
        if (rejection) {
            rejection->Box = worldBox;
            // No plane has the whole box outside. The result is still 0, and InView carries the
            // finding. The other paths leave InView as it came, so the caller has to initialise
            // it.
            rejection->InView = 1;
        }
        return 0;
    }
    NuRect extents;
    // Done before any member is changed, so that giving up here leaves the entity and its node
    // untouched for the full test.
    if ((flags & ExtentsRequested) && !ExtentsOfRejection(sides, outsideExtents, viewport, extents))
        return 0;
    if (flags & ExtentsRequested)
        m_RenderExtents = extents;
    // Leaves the same trace as a rejection in FrustumTest, except that the node's own outside mark
    // is not set here.
    m_StateFlags |= OX_3DENTITY_STATE_FRUSTUMTESTED;
    if (m_SceneGraphNode)
        m_SceneGraphNode->StaleSlot();
    if (rejection) {
        // Without callbacks the mesh decides whether it is drawn; without a
        // box of its own the mesh's box is tested (a skin's box is the
        // entity's, grown by bones: not repeated).
        const uint32_t userBox = OX_3DENTITY_STATE_USERBOX | OX_3DENTITY_STATE_HASBOX;
        const int ownBox = (m_StateFlags & userBox) == userBox;
        rejection->NeedsShown = m_Callbacks ? 0 : 1;
        rejection->BoxFromMesh = ownBox ? 0 : 1;
        rejection->Repeatable =
            m_CurrentMesh ? (ownBox || (!m_Skin && box != &m_LocalBoundingBox)) : (ownBox && m_Callbacks);
        // The mesh is recorded only if the answer depends on it, through its shown state or its
        // box. MeshBox keeps a copy of the box, so that a later change of the mesh's bounds can be
        // noticed.
        rejection->Mesh = rejection->NeedsShown || rejection->BoxFromMesh ? m_CurrentMesh : nullptr;
        if (rejection->BoxFromMesh)
            rejection->MeshBox = *box;
        rejection->Box = worldBox;
        rejection->ExtentsWritten = (flags & ExtentsRequested) ? 1 : 0;
        constexpr unsigned sideBits =
            OXCullPlanes::Left | OXCullPlanes::Right | OXCullPlanes::Top | OXCullPlanes::Bottom;
        // Names the sides whose extents ExtentsOfRejection widened. A box wholly before the near
        // plane widens none. One behind it and beyond the left plane gives Left alone.
        rejection->Widened = (sides.Inside & OXCullPlanes::Near) ? 0 : sides.Outside & sideBits;
    }
    return 1;
}

// Works out the extents the full test would have left for a rejected box. Returns 0 when the
// planes cannot tell, and the extents must then not be used.
int ROX3dEntity::ExtentsOfRejection(const OXCullPlanes::Sides& sides, const NuRect& outsideExtents,
                                    const OXViewportData& viewport, NuRect& extents)
{
    extents = outsideExtents;
    if (sides.Inside & OXCullPlanes::Near)
        return 1;
    // A corner behind the eye widens the extents to each side some corner
    // lies beyond: known here only when every corner is behind it and each
    // side is settled.
    constexpr unsigned sideBits = OXCullPlanes::Left | OXCullPlanes::Right | OXCullPlanes::Top | OXCullPlanes::Bottom;
    // A box that straddles the left plane sets Left in neither Outside nor Inside. The combined
    // bits then fall short of sideBits, and the case is left to the full test.
    if (!(sides.Outside & OXCullPlanes::Near) || ((sides.Outside | sides.Inside) & sideBits) != sideBits)
        return 0;
    // Each side the box lies beyond is moved to the viewport's edge. With ViewX 100 and ViewWidth
    // 640, Left sets left to 100 and Right sets right to 740.
    if (sides.Outside & OXCullPlanes::Left)
        extents.left = static_cast<float>(viewport.ViewX);
    if (sides.Outside & OXCullPlanes::Right)
        extents.right = static_cast<float>(viewport.ViewX + viewport.ViewWidth);
    if (sides.Outside & OXCullPlanes::Top)
        extents.top = static_cast<float>(viewport.ViewY);
    if (sides.Outside & OXCullPlanes::Bottom)
        extents.bottom = static_cast<float>(viewport.ViewY + viewport.ViewHeight);
    return 1;
}

void ROX3dEntity::RemoveAllCallbacks()
{
    ROXRenderObject::RemoveAllCallbacks();
    // Without callbacks whether it is drawn rests on its mesh.
    if (m_SceneGraphNode)
        m_SceneGraphNode->StaleSlot();
}

int ROX3dEntity::IsInViewFrustumHierarchic(OXRenderContext* renderContextInterface)
{
    ROXRenderContext* renderContext = RenderEngineContext(renderContextInterface);
    if (!renderContext)
        return 0;
    OXRasterizerContext* rasterizerContext = renderContext->GetRasterizerContext();
    if (!rasterizerContext || !m_SceneGraphNode)
        return 1;
    // Old marks go first, because a box that crosses the frustum sets none and would otherwise
    // leave the last answer standing.
    m_SceneGraphNode->ClearFrustumFlags();
    m_SceneGraphNode->ComputeHierarchicalBox();
    const int visibility = rasterizerContext->ComputeBoxVisibility(m_SceneGraphNode->GetHierarchicalBox(), 1);
    if (visibility == BoxOutside) {
        // The hierarchical box encloses the children as well, so one answer of wholly outside or
        // wholly inside holds for the whole subtree.
        m_SceneGraphNode->SetAllOutsideFrustum();
        return 0;
    }
    if (visibility == BoxInside)
        m_SceneGraphNode->SetAllInsideFrustum();
    return 1;
}

// Drawing.

void ROX3dEntity::ApplySkinTimed(ROXRenderContext* renderContext)
{
    // The time is added to the running total, so the statistic sums up all skins updated through
    // here.
    NuTimeProfiler profiler;
    UpdateSkin();
    renderContext->GetStats().SkinTime += profiler.Current();
}

void ROX3dEntity::RunRenderCallbacks(ROXRenderContext* renderContext, int post)
{
    if (!m_Callbacks || (post ? m_Callbacks->m_PostCallbacks : m_Callbacks->m_PreCallbacks).IsEmpty())
        return;
    if (OXRasterizerContext* rasterizerContext = renderContext->GetRasterizerContext())
        rasterizerContext->SetVertexShader(0);
    NuTimeProfiler profiler;
    // A callback may add or remove callbacks, or all of them: the record and
    // the list length are read anew before each call.
    for (int index = 0; m_Callbacks; ++index) {
        XArray<OXRenderCallbackEntry>& list = post ? m_Callbacks->m_PostCallbacks : m_Callbacks->m_PreCallbacks;
        if (index >= list.Size())
            break;
        // Copied, because the callback may change the list and leave a reference into it dangling.
        const OXRenderCallbackEntry entry = list[index];
        reinterpret_cast<OXRenderCallback>(entry.Function)(renderContext, this, entry.Argument);
    }
    renderContext->GetStats().ObjectsCallbacksTime += profiler.Current();
}

void ROX3dEntity::DrawCurrentMesh(ROXRenderContext* renderContext)
{
    // A mesh that is not shown is skipped here only: the entity's callbacks still run around it in
    // Draw.
    if (!m_CurrentMesh || !(m_CurrentMesh->GetFlags() & OX_MESH_SHOWN))
        return;
    renderContext->m_CurrentEntity = this;
    m_CurrentMesh->Render(renderContext, this);
    // Reset to null, not to an earlier value, so m_CurrentEntity is meaningful only while the mesh
    // renders.
    renderContext->m_CurrentEntity = nullptr;
}

void ROX3dEntity::AppendDebugLine(ROXRenderContext* renderContext, int drawn, float milliseconds)
{
    XString& text = renderContext->m_DebugText;
    text << (GetName() ? GetName() : "");
    if (IsToBeRenderedLast())
        text << " (as transparent Object)";
    text << " : " << (drawn ? "Drawn" : "Not drawn") << milliseconds << " ms \n";
    // Counts down by one for each line and presents the picture on reaching 0, so that drawing can
    // be followed step by step. A count of 3 presents after the third entity.
    if (--renderContext->m_DebugStepCount == 0)
        renderContext->BackToFront(0);
}

// Returns 0 only when there is nothing to draw with: no context, or neither mesh nor callbacks. An
// entity found out of view still returns 1.
[[gnu::always_inline]] inline int ROX3dEntity::Draw(ROXRenderContext* renderContext, uint32_t flags)
{
    if (!renderContext || (!m_CurrentMesh && !m_Callbacks))
        return 0;
    // Only the debug line reads the time: the clock is not read otherwise.
    std::optional<NuTimeProfiler> profiler;
    if (renderContext->m_DebugModeFlags & 1)
        profiler.emplace();
    // (FlushSprite3DBatches' own test, without the call.)
    if (renderContext->m_InTransparentPass && renderContext->m_Sprite3DBatches.Size() > 0)
        renderContext->FlushSprite3DBatches();
    const int debugMode = (renderContext->m_DebugModeFlags & 1) != 0;
    // The sprite flush lies between the two reads of the debug flag. Checking again ensures that
    // the profiler exists wherever debugMode is set and Current is called on it.
    if (debugMode && !profiler)
        profiler.emplace();
    // An entity already tested needs only its matrix sent. Otherwise IsInViewFrustum does both,
    // and also fills the extents that are passed on for picking below.
    if (m_StateFlags & OX_3DENTITY_STATE_FRUSTUMTESTED) {
        if (!(flags & WorldMatrixAlreadySent))
            renderContext->SetWorldTransformationMatrix(m_WorldMatrix);
    } else if (!IsInViewFrustum(renderContext, flags)) {
        if (debugMode)
            AppendDebugLine(renderContext, 0, profiler->Current());
        return 1;
    }
    // Read once, so that a callback changing the flag cannot leave the winding flipped for the
    // entities after this one.
    const int mirrored = (m_StateFlags & OX_3DENTITY_STATE_INVERSEWINDING) != 0;
    if (mirrored)
        ToggleInverseWinding(renderContext->GetRasterizerContext());

    // A progressive mesh is deformed after the pre-render callbacks, which
    // may change how many of its vertices are drawn.
    int skinPending = m_Skin && m_CurrentMesh;
    if (skinPending && !m_CurrentMesh->IsProgressive()) {
        ApplySkinTimed(renderContext);
        skinPending = 0;
    }
    // Most entities have no callbacks before or after: no call for them.
    if (m_Callbacks && !m_Callbacks->m_PreCallbacks.IsEmpty())
        RunRenderCallbacks(renderContext, 0);
    // Tested again, since the pre-render callbacks may have removed the skin or the mesh.
    if (skinPending && m_Skin && m_CurrentMesh)
        ApplySkinTimed(renderContext);
    if (m_Callbacks && m_Callbacks->m_Callback) {
        // This callback takes the place of the mesh's own drawing. Its entry is copied first,
        // because the callback may replace or remove itself while it runs.
        const OXRenderCallbackEntry entry = *m_Callbacks->m_Callback;
        reinterpret_cast<OXRenderCallback>(entry.Function)(renderContext, this, entry.Argument);
    } else {
        DrawCurrentMesh(renderContext);
    }
    if (m_Callbacks && !m_Callbacks->m_PostCallbacks.IsEmpty())
        RunRenderCallbacks(renderContext, 1);

    if (mirrored)
        ToggleInverseWinding(renderContext->GetRasterizerContext());
    if (flags & ExtentsRequested)
        renderContext->AddPickEntry(m_RenderExtents, this);
    if (debugMode)
        AppendDebugLine(renderContext, 1, profiler->Current());
    return 1;
}

int ROX3dEntity::Render(OXRenderContext* renderContextInterface, uint32_t flags)
{
    return Draw(RenderEngineContext(renderContextInterface), flags);
}

int ROX3dEntity::RenderForWalk(ROXRenderContext* renderContext, uint32_t flags) { return Draw(renderContext, flags); }

// Returns 0 when out of view, 1 when drawn and 2 when the entity is left for the later pass, in
// which case nothing has been drawn yet.
int ROX3dEntity::TestAndDrawForWalk(WalkDraw& walk, const OXSceneCullNode* staleNode)
{
    ROXRenderContext* renderContext = walk.RenderContext;
    uint32_t flags = walk.RenderFlags;
    // Says whether the test itself sent the matrix; failing that, the matrices are compared below.
    // Waiting sprites rule the shortcut out, because Draw flushes them first and that may put
    // another matrix in place.
    int worldSent = 0;
    if (!FrustumTest(renderContext, flags, staleNode, walk.DirectRasterizer, &worldSent))
        return 0;
    if (RendersLast())
        return 2;
    // Time up to here is booked before Draw, and the stopwatch restarts after it, so OwnTime
    // excludes the drawing.
    walk.OwnTime += walk.Stopwatch.Current();
    // The direct context holds the matrix the test has just sent it, bit for
    // bit: nothing since has met the rasterizer.
    if ((m_StateFlags & OX_3DENTITY_STATE_FRUSTUMTESTED) &&
        !(renderContext->m_InTransparentPass && renderContext->m_Sprite3DBatches.Size() > 0) &&
        walk.RasterizerContext &&
        (worldSent || OXSameMatrixBits(walk.RasterizerContext->m_WorldMatrix, m_WorldMatrix)))
        flags |= WorldMatrixAlreadySent;
    Draw(renderContext, flags);
    walk.Stopwatch.Reset();
    return 1;
}

// Picking.

int ROX3dEntity::RayIntersection(const NuVector* start, const NuVector* end, OXRayIntersectionDesc* description,
                                 OX3dEntity* referential, int options)
{
    if (!m_CurrentMesh || !start || !end)
        return 0;
    NuVector localStart = *start;
    NuVector localEnd = *end;
    // Points given relative to this entity are already in its local space and need no transform.
    if (referential != static_cast<OX3dEntity*>(this)) {
        InverseTransform(&localStart, start, referential);
        InverseTransform(&localEnd, end, referential);
    }
    // Not normalised: its length is that of the local segment, so the hit's distance comes back as
    // a fraction of it.
    const NuVector direction = localEnd - localStart;
    if (description)
        description->Entity = referential;
    // The mesh module installs the segment test at plug-in start.
    if (!IntersectMeshSegment)
        return 0;
    const int hits = IntersectMeshSegment(m_CurrentMesh, &localStart, &direction, description, options, &m_WorldMatrix);
    if (hits && description) {
        description->Entity = this;
        // Turns the fraction into a length in the space the caller's points were given in. A hit
        // at 0.25 of a segment 8 long gives a distance of 2.
        description->Distance *= (*end - *start).Magnitude();
    }
    return hits;
}

int ROX3dEntity::RayIntersection(const NuVector* start, const NuVector* end, ROXIntersectionDesc* description,
                                 ROX3dEntity* referential, int options)
{
    OXRayIntersectionDesc found;
    // The type of found selects the other overload, so this is no recursion. Without a description
    // null is passed on, and only the hit count is asked for.
    const int hits = RayIntersection(start, end, description ? &found : nullptr, referential, options);
    // On a miss the caller's description is left untouched.
    if (hits && description) {
        description->Object = this;
        description->IntersectionPoint = found.Point;
        description->IntersectionNormal = found.Normal;
        description->TexU = found.U;
        description->TexV = found.V;
        description->Distance = found.Distance;
        description->FaceIndex = found.Face;
    }
    return hits;
}
