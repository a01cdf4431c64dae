#pragma once
// The scene cull graph shared by all render contexts: one node per 3D entity
// attached to any context, mirroring the entity hierarchy. Each node keeps
// the render-context masks of its subtree, a cached hierarchical box and its
// children partitioned so that those worth drawing come first, sorted by
// render priority. The render manager embeds the root, which also holds the
// transparent queue of the draw pass.
//
// Each node also keeps, eight children to a block, what the culling walk
// needs to reject a leaf again without reading it: the leaf's box in world
// space, its masks and a state word saying whether the box is current and
// whether the leaf still holds exactly what its last rejection left (its
// frustum-tested flag, its node's outside mark, its extents). Every change
// of those, of the leaf's box, matrix, visibility or masks, and every move of
// a child within its parent clears that state, so a stale slot is rebuilt
// from the leaf, never trusted.
#include "NuBbox.h"
#include "ROXCullPlanes.h"
#include "XArray.h"

#include <cstdint>
#include <vector>

class OXMesh;
class ROX3dEntity;
class ROXRenderContext;
class OXSceneCullNode;

struct OXTransparentEntry {
    OXSceneCullNode* Node = nullptr;
    float NearestDepth = 0.0f;
    float FarthestDepth = 0.0f;
};

// A node starts a cache line, so that what the walk reads of a leaf lies in
// one.
class alignas(64) OXSceneCullNode
{
public:
    // Node flags.
    static constexpr uint32_t AllInsideFrustum = 0x1;
    static constexpr uint32_t AllOutsideFrustum = 0x2;
    static constexpr uint32_t HierarchicalBoxValid = 0x4;
    static constexpr uint32_t HierarchicalBoxCached = 0x8;
    static constexpr uint32_t ChildrenToSort = 0x10;
    static constexpr uint32_t InTransparentQueue = 0x20;
    // Whether the entity's class keeps the box frustum test of 3D entities
    // (found on the first walk that meets it).
    static constexpr uint32_t FrustumTestKnown = 0x40;
    static constexpr uint32_t OwnFrustumTest = 0x80;
    // Whether the entity's class is exactly the 3D entity or the 3D object,
    // whose leaves take the walk's own route (found on the first walk that
    // meets it as a leaf).
    static constexpr uint32_t EntityClassKnown = 0x100;
    static constexpr uint32_t PlainEntity = 0x200;

    // Priorities are stored offset by this, so that 0..20000 covers -10000..10000.
    static constexpr int PriorityOffset = 10000;

    explicit OXSceneCullNode(ROX3dEntity* entity = nullptr);
    ~OXSceneCullNode();
    OXSceneCullNode(const OXSceneCullNode&) = delete;
    OXSceneCullNode& operator=(const OXSceneCullNode&) = delete;

    // Called on the parent.
    void AddNode(OXSceneCullNode* child);
    void RemoveNode(OXSceneCullNode* child);

    void SetPriority(int priority, int force);
    void SetRenderContextMask(uint32_t mask, int force);
    void CheckSort(int recurse);
    void SortChildren();
    uint32_t RebuildDrawOrder();

    int ComputeHierarchicalBox();
    void InvalidateBox(int hierarchy);

    int IsAllInsideFrustum() const { return (m_Flags & AllInsideFrustum) ? 1 : 0; }
    int IsAllOutsideFrustum() const { return (m_Flags & AllOutsideFrustum) ? 1 : 0; }
    void SetAllInsideFrustum()
    {
        m_Flags |= AllInsideFrustum;
        StaleSlot();
    }
    void SetAllOutsideFrustum()
    {
        m_Flags |= AllOutsideFrustum;
        StaleSlot();
    }
    void ClearFrustumFlags()
    {
        m_Flags &= ~(AllInsideFrustum | AllOutsideFrustum);
        StaleSlot();
    }
    void SetHierarchyOutsideFrustum();
    // The same flags for a leaf whose own frustum test has just made its
    // slot stale, which nothing but the walk builds again: the flag alone.
    void SetTestedLeafInsideFrustum() { m_Flags |= AllInsideFrustum; }
    void SetTestedLeafOutsideFrustum() { m_Flags |= AllOutsideFrustum; }

    // What the parent keeps of this node no longer holds: all of it, or only
    // the world box (the entity moved).
    void StaleSlot()
    {
        if (m_Parent)
            m_Parent->StaleSlotAt(m_Index, 0);
    }
    void StaleSlotBox()
    {
        if (m_Parent)
            m_Parent->StaleSlotAt(m_Index, ~SlotBoxCurrent);
    }
    // The entity's world matrix is final after a move, and box is the box
    // of its own its frustum test takes: where the parent keeps the leaf in
    // a slot (rejected or in view, not resting on a mesh), the slot takes
    // the world box now, while matrix and box are at hand, and the walk
    // need not read the entity for it.
    void PushSlotBox(const NuMatrix& world, const NuBbox& box)
    {
        if (m_Parent)
            m_Parent->TakeSlotBox(m_Index, m_Entity, world, box);
    }
    // For tests: whether the parent would reject this leaf without reading it.
    int IsSlotCurrent() const;
    // For tests: whether the parent keeps the leaf's world box as current.
    int IsSlotBoxCurrent() const;

    // The opaque pass, on the root; the walk's own time, outside the
    // entities' drawing, is added to the context's traversal time.
    void RenderHierarchy(ROXRenderContext* renderContext, uint32_t renderFlags);
    // Leaves rejected by world-space planes before their own test (on by
    // default); off, every leaf runs its entity's test, as the reference the
    // tests compare with.
    static void SetPlaneRejection(int on);
    // Leaves the last walk rejected from their parent's slots alone.
    static int GetLastSlotRejections();
    // Of those, the leaves rejected with their whole block by one box; and
    // the leaves the last walk did not try the planes on, their slots
    // showing the planes would not reject them.
    static int GetLastBlockRejections();
    static int GetLastPlaneSkips();
    // Leaves of entities whose class is exactly the 3D entity or the 3D
    // object taken by the walk's own route, with their calls fused (on by
    // default); off, each calls its entity's functions, as the reference
    // the tests compare with. The leaves the last walk so took.
    static void SetPlainLeafRoute(int on);
    static int GetLastPlainLeaves();
    // Of those, the leaves whose slots showed them in view, taken by the
    // parent's own steps for them (on by default); off, they take the
    // route's general steps. The leaves the last walk so took.
    static void SetInViewLeafRoute(int on);
    static int GetLastInViewLeaves();
    // Called on the root at clear-all.
    void ResetRoot();

    // Transparent queue, on the root. RenderTransparents is the draw list's
    // transparent pass and is defined with it (ROXDrawList.cpp).
    void AddTransparent(OXSceneCullNode* node);
    void RenderTransparents(ROXRenderContext* renderContext, uint32_t renderFlags);
    void RemoveDeletedTransparents();
    int GetTransparentCount() const { return m_TransparentQueue.Size(); }
    OXTransparentEntry* GetTransparentEntry(int index)
    {
        return index >= 0 && index < m_TransparentQueue.Size() ? &m_TransparentQueue[index] : nullptr;
    }
    // Drops a node about to be freed from the queue.
    void RemoveTransparent(OXSceneCullNode* node);

    // A child worth walking: something in its subtree is attached, and it is
    // visible itself or leads to drawable children without being
    // hierarchically hidden.
    int IsDrawable() const;
    // Own priority in the high half, highest descendant priority in the low.
    uint32_t GetSortKey() const
    {
        return (static_cast<uint32_t>(static_cast<uint16_t>(m_Priority)) << 16) |
               static_cast<uint16_t>(m_HighestDescendantPriority);
    }

    ROX3dEntity* GetEntity() const { return m_Entity; }
    OXSceneCullNode* GetParent() const { return m_Parent; }
    int GetChildrenCount() const { return m_Children.Size(); }
    OXSceneCullNode* GetChild(int index) const
    {
        return index >= 0 && index < m_Children.Size() ? m_Children[index] : nullptr;
    }
    int GetDrawableCount() const { return m_DrawableCount; }
    int GetIndex() const { return m_Index; }
    uint32_t GetFlags() const { return m_Flags; }
    void ModifyFlags(uint32_t add, uint32_t remove)
    {
        m_Flags = (m_Flags | add) & ~remove;
        StaleSlot();
    }
    int GetFrameStamp() const { return m_FrameStamp; }
    void SetFrameStamp(int frame) { m_FrameStamp = frame; }
    const NuBbox& GetHierarchicalBox() const { return m_HierarchicalBox; }
    // Stored values, offset by PriorityOffset.
    int GetPriority() const { return m_Priority; }
    int GetHighestDescendantPriority() const { return m_HighestDescendantPriority; }
    uint32_t GetOwnMask() const { return m_OwnMask; }
    // Deferred updates store the mask alone; RebuildDrawOrder catches up.
    void SetOwnMask(uint32_t mask)
    {
        m_OwnMask = mask;
        StaleSlot();
    }
    uint32_t GetSubtreeMask() const { return m_SubtreeMask; }

private:
    struct Walk;

    // Whether this leaf's slot in its parent was set in this epoch with bit.
    int SlotOfThisEpochHas(uint32_t bit) const;

    // Slot state bits; the rest of the word is the epoch it was built in.
    static constexpr uint32_t SlotBoxCurrent = 0x1;
    static constexpr uint32_t SlotRejected = 0x2;
    // The leaf's extents are those the state names: those of a box
    // outside, widened to the viewport's edge on the sides (left, right,
    // top, bottom) of the four bits at SlotWidenedShift, the viewport being
    // the one numbered at SlotViewportShift.
    static constexpr uint32_t SlotExtentsLeft = 0x4;
    static constexpr int SlotWidenedShift = 4;
    static constexpr int SlotViewportShift = 8;
    // Whether the leaf is drawn or which box it tests rests on its mesh,
    // which is checked against what the slot keeps of it.
    static constexpr uint32_t SlotMesh = 0x800;
    // Walked in full, not rejected by the planes: while its box holds
    // (SlotBoxCurrent), the walk skips the planes for it wherever they
    // would not reject it (a hint only, the leaf's own test decides).
    static constexpr uint32_t SlotInView = 0x1000;
    static constexpr int SlotEpochShift = 13;
    // The bits a slot must hold to be taken at all (bar its box).
    static constexpr uint32_t SlotIdentity = ~0u << SlotEpochShift | SlotRejected;
    static constexpr int SlotLanes = 8;

    // What the plane test reads of eight children.
    struct alignas(64) SlotBlock {
        float Centre[3][SlotLanes] = {};
        float Half[3][SlotLanes] = {};
        float Bound[3][SlotLanes] = {};
        uint32_t OwnMask[SlotLanes] = {};
        uint32_t SubtreeMask[SlotLanes] = {};
        uint32_t State[SlotLanes] = {};
    };
    // What is read of a child only where its box is taken anew, and of the
    // last one rejected.
    struct SlotLeaf {
        ROX3dEntity* Entity = nullptr;
    };
    // What a slot keeps of its leaf's mesh, where the state says SlotMesh.
    struct SlotMeshCheck {
        OXMesh* Mesh = nullptr;
        NuBbox MeshBox;
        int32_t NeedsShown = 0;
        int32_t BoxFromMesh = 0;
    };
    static int MeshStillAnswers(const SlotMeshCheck& check);
    // One box around a whole block whose eight leaves were all rejected
    // again alike (one state word, no mesh to check): while no lane of the
    // block changes, the block is rejected by one test of this box. (One
    // line each: a block the walk meets reads its summary whole.)
    struct alignas(64) SlotSummary {
        OXCullPlanes::WorldBox Box;
        uint32_t State = 0;
        uint32_t ContextMask = 0;
        // (The number the box was kept under is in m_SummaryNumbers.)
        // Lanes written since the walk last cleared this, which then knows
        // whether a child's drawing changed the rest of the block.
        uint32_t Written = 0;
        // Lanes whose boxes were pushed since the walk last met the block:
        // their boxes did not hold from one walk to the next.
        uint32_t Pushed = 0;
    };
    int SummaryAnswers(Walk& walk, size_t blockIndex, int count);
    void KeepSummary(Walk& walk, size_t blockIndex);
    static bool EncloseLanes(Walk& walk, const SlotBlock& block, OXCullPlanes::WorldBox& box);
    // The same one level up: one box around eight blocks whose summaries
    // were kept alike and all answered one walk. While those summaries
    // hold (their numbers unchanged), the 64 leaves are rejected by one
    // test of this box.
    struct GroupSummary {
        OXCullPlanes::WorldBox Box;
        uint32_t State = 0;
        uint32_t ContextMask = 0;
        uint32_t Numbers[SlotLanes] = {};
        uint32_t Valid = 0;
    };
    int GroupAnswers(Walk& walk, size_t group);
    void KeepGroupSummary(Walk& walk, size_t group);
    // Whether a box around kept slots, all with the state word state,
    // rejects them all again, each with what its own slot would keep.
    static int SummaryRejects(Walk& walk, const OXCullPlanes::WorldBox& box, uint32_t state, uint32_t contextMask);

    void StaleSlotAt(int index, uint32_t keep)
    {
        // The leaves' list has a lane for each slot of every block, and its
        // size is read without a division.
        // (A negative index converts to a size beyond every list.)
        const size_t at = static_cast<size_t>(index);
        if (at < m_SlotLeaves.size()) {
            const size_t block = at / SlotLanes;
            m_Slots[block].State[at % SlotLanes] &= keep;
            m_SummaryNumbers[block] = 0;
            m_SlotSummaries[block].Written |= 1u << (at % SlotLanes);
        }
    }
    void TakeSlotBox(int index, const ROX3dEntity* entity, const NuMatrix& world, const NuBbox& box);
    void StaleSlotsFrom(int index);
    void ShiftSlotsDown(int position);
    void SetSubtreeMask(uint32_t mask)
    {
        m_SubtreeMask = mask;
        StaleSlot();
    }
    unsigned RejectableLanes(Walk& walk, int first, int count, int* meshLanes = nullptr,
                             unsigned* inView = nullptr);
    void KeepInView(Walk& walk, int index, int tested);
    static int ViewportNumber(const Walk& walk);
    void KeepRejection(Walk& walk, int index);

    uint32_t EntityMask() const;
    void UpdateSubtreeMasks();
    // Stores the mask as this node's subtree mask and carries the change up.
    void PropagateSubtreeMask(uint32_t mask);
    void UpdateHighestDescendantPriorities();
    int HighestChildPriority() const;
    void SwapChildren(int first, int second);
    void RenderNode(Walk& walk);
    // RenderNode of a leaf whose entity is a PlainEntity.
    void RenderPlainLeaf(Walk& walk);
    void TestAndDrawPlainLeaf(Walk& walk);
    int RejectByPlanes(Walk& walk);
    void RenderUnculled(Walk& walk);
    void DrawOrQueue(Walk& walk, int frustumTested, int sent = 0);
    int ApplyPlaceClipRect(Walk& walk);
    void RestoreClipRect(Walk& walk);

    // What the walk reads and writes of every leaf it takes comes first,
    // within the node's first cache line.
    ROX3dEntity* m_Entity = nullptr;
    int32_t m_FrameStamp = 0;
    uint32_t m_Flags = 0;
    int32_t m_Index = 0;
    int16_t m_HighestDescendantPriority = PriorityOffset;
    int16_t m_Priority = PriorityOffset;
    uint32_t m_OwnMask = 0;
    uint32_t m_SubtreeMask = 0;
    OXSceneCullNode* m_Parent = nullptr;
    int32_t m_DrawableCount = 0;
    XArray<OXSceneCullNode*> m_Children;
    NuBbox m_HierarchicalBox;
    XArray<OXTransparentEntry> m_TransparentQueue;
    std::vector<SlotBlock> m_Slots;
    std::vector<SlotLeaf> m_SlotLeaves;
    std::vector<SlotMeshCheck> m_SlotMeshes;
    std::vector<SlotSummary> m_SlotSummaries;
    // The number each block's summary box was kept under (each kept box
    // takes a new one), 0 while there is none: apart from the summaries, so
    // that a group reads those of its eight blocks in one line, and a block
    // without a box reads no summary.
    std::vector<uint32_t> m_SummaryNumbers;
    std::vector<GroupSummary> m_GroupSummaries;
};
