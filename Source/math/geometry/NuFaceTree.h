#pragma once
// A bounding-volume hierarchy over the triangles of an indexed mesh, in the
// mesh's own space: binned surface-area splits, nodes flattened depth first
// (a node's left child follows it). A query gives a box test and a face
// visitor; the tree only rejects faces whose corner box the test rejects,
// so a caller that runs its own per-face test on what comes back gets the
// same faces a walk over all faces would accept.
//
// Faces naming a vertex at or past the vertex count are left out; faces
// with a coordinate that is not finite are "loose": every query visits them.
// The tree holds no pointer into the mesh: it describes the positions it
// was built from, and the owner drops it when they change.
#include <xmmintrin.h>

#include <cstdint>
#include <vector>

#include "NuVector.h"

class NuFaceTree
{
public:
    struct Node
    {
        NuVector Min;
        // Leaf: the first of its faces in the face order; inner node: the
        // index of its right child.
        uint32_t Start = 0;
        NuVector Max;
        // Faces of a leaf, 0 for an inner node.
        uint32_t Count = 0;
    };
    static_assert(sizeof(Node) == 32);

    // Four children's boxes side by side, one axis end per row, for tests
    // that take four boxes at once. A child is a leaf (Count faces, in the
    // block Start / 4) or, with Count 0, the index of a wide node.
    struct alignas(64) WideNode
    {
        float MinX[4], MinY[4], MinZ[4];
        float MaxX[4], MaxY[4], MaxZ[4];
        uint32_t Start[4];
        uint8_t Count[4]; // at most LeafSize
        // One bit per child present, and per child that is a leaf.
        uint32_t Present = 0;
        uint8_t Leaves = 0;
    };
    static_assert(sizeof(WideNode) == 128, "two cache lines a node");

    static constexpr int LeafSize = 4;
    // Deep enough for any tree Build makes (median splits past a depth).
    static constexpr int MaxDepth = 96;

    // With the face normals (one per face) the tree also lists the faces
    // whose stored normal is not the normal of their corners (stale or
    // degenerate): tests that cross a face's stored plane cannot bound such
    // a face's hits by its corners.
    void Build(const void* positions, uint32_t stride, int vertexCount, const uint16_t* indices, int faceCount,
               const void* normals = nullptr, uint32_t normalStride = 0);
    void Clear();

    bool IsEmpty() const { return m_Nodes.empty() && m_Loose.empty(); }
    const std::vector<Node>& Nodes() const { return m_Nodes; }
    const std::vector<int>& LooseFaces() const { return m_Loose; }
    // Ascending; empty without normals.
    const std::vector<int>& UnsteadyNormals() const { return m_Unsteady; }
    // How far (on any axis) a stored-plane hit of a steady face may lie
    // outside its corners' box, from the small disagreement of normals left
    // steady.
    float NormalSlack() const { return m_NormalSlack; }
    // The smallest face index under each node, for searches in face order.
    const std::vector<int>& SmallestFaces() const { return m_Smallest; }
    // The box of every face in the tree, or an empty box (Min above Max).
    NuVector RootMin() const { return m_Nodes.empty() ? NuVector(1.0f, 1.0f, 1.0f) : m_Nodes[0].Min; }
    NuVector RootMax() const { return m_Nodes.empty() ? NuVector(0.0f, 0.0f, 0.0f) : m_Nodes[0].Max; }

    // Calls visit(face) for the loose faces, then for each face of every
    // leaf whose node boxes all pass boxTest(min, max); stops when visit
    // returns true. Faces come in no particular order.
    template <class BoxTest, class Visit>
    void Query(BoxTest&& boxTest, Visit&& visit) const
    {
        for (int face : m_Loose)
            if (visit(face))
                return;
        if (m_Nodes.empty())
            return;
        uint32_t stack[MaxDepth];
        int depth = 0;
        uint32_t node = 0;
        for (;;) {
            const Node& current = m_Nodes[node];
            if (boxTest(current.Min, current.Max)) {
                if (current.Count == 0) {
                    // The right child lies far off: fetched while the left subtree is walked.
                    _mm_prefetch(reinterpret_cast<const char*>(&m_Nodes[current.Start]), _MM_HINT_T0);
                    stack[depth++] = current.Start;
                    ++node;
                    continue;
                }
                for (uint32_t slot = current.Start; slot < current.Start + current.Count; ++slot)
                    if (visit(m_Faces[slot]))
                        return;
            }
            if (depth == 0)
                return;
            node = stack[--depth];
        }
    }

    // The corners of a leaf's faces (at most four) as they were built from,
    // one coordinate of one corner per row, so that a leaf's faces are read
    // without going to the mesh and tests can take them in lanes. Lanes
    // past the leaf's count repeat its first face.
    struct alignas(16) LeafBlock
    {
        float X[3][4];
        float Y[3][4];
        float Z[3][4];
        int Face[4];
    };
    static_assert(sizeof(LeafBlock) == 160);

    // As Query, over the tree with four children a node: boxTest(node)
    // answers one bit per child box that passes; leaves of the same faces
    // as Query's, reached through fewer nodes. visit(face, corners) gets
    // the three corners of a face in a leaf (valid during the call), and
    // null for a loose face. Faces come in no particular order.
    template <class WideBoxTest, class Visit>
    void QueryWide(WideBoxTest&& boxTest, Visit&& visit) const
    {
        for (int face : m_Loose)
            if (visit(face, static_cast<const NuVector*>(nullptr)))
                return;
        QueryWideLeaves(boxTest, [&](const LeafBlock& block, uint32_t count) {
            for (uint32_t lane = 0; lane < count; ++lane) {
                NuVector corners[3];
                for (int corner = 0; corner < 3; ++corner)
                    corners[corner] = NuVector(block.X[corner][lane], block.Y[corner][lane], block.Z[corner][lane]);
                if (visit(block.Face[lane], static_cast<const NuVector*>(corners)))
                    return true;
            }
            return false;
        });
    }

    // As QueryWide, a leaf at a time and without the loose faces (the
    // caller takes LooseFaces() itself): visit(block, count) gets the
    // leaf's faces in the first count lanes of block; the walk stops when
    // it returns true.
    template <class WideBoxTest, class Visit>
    void QueryWideLeaves(WideBoxTest&& boxTest, Visit&& visit) const
    {
        WalkWide(
            boxTest,
            [&](uint32_t start, uint32_t) {
                const char* block = reinterpret_cast<const char*>(&m_Blocks[start / 4]);
                _mm_prefetch(block, _MM_HINT_T0);
                _mm_prefetch(block + 64, _MM_HINT_T0);
                _mm_prefetch(block + sizeof(LeafBlock) - 1, _MM_HINT_T0);
            },
            [&](uint32_t start, uint32_t count) { return visit(m_Blocks[start / 4], count); });
    }

    // The faces that pass faceTest(face) under the nodes whose boxes pass
    // boxTest(min, max); a node that inside(min, max) takes counts all its
    // faces at once, so inside must imply faceTest for every face in it.
    template <class BoxTest, class Inside, class FaceTest>
    size_t Count(BoxTest&& boxTest, Inside&& inside, FaceTest&& faceTest) const
    {
        if (m_Nodes.empty())
            return 0;
        size_t count = 0;
        uint32_t stack[MaxDepth];
        int depth = 0;
        uint32_t node = 0;
        for (;;) {
            const Node& current = m_Nodes[node];
            if (boxTest(current.Min, current.Max)) {
                if (inside(current.Min, current.Max)) {
                    count += m_Counts[node];
                } else if (current.Count == 0) {
                    stack[depth++] = current.Start;
                    ++node;
                    continue;
                } else {
                    for (uint32_t slot = current.Start; slot < current.Start + current.Count; ++slot)
                        count += faceTest(m_Faces[slot]) ? 1 : 0;
                }
            }
            if (depth == 0)
                return count;
            node = stack[--depth];
        }
    }

    // Calls visit(face) for each face of a leaf.
    template <class Visit>
    void LeafFaces(const Node& leaf, Visit&& visit) const
    {
        for (uint32_t slot = leaf.Start; slot < leaf.Start + leaf.Count; ++slot)
            visit(m_Faces[slot]);
    }

private:
    // The wide walk: fetch(start, count) is told of each passing leaf at
    // once, visitLeaf(start, count) a while later, so that its faces have
    // loaded; the walk stops when visitLeaf returns true. A leaf's block is
    // start / 4.
    template <class WideBoxTest, class Fetch, class VisitLeaf>
    void WalkWide(WideBoxTest& boxTest, Fetch&& fetch, VisitLeaf&& visitLeaf) const
    {
        if (m_Wide.empty())
            return;
        // Passing leaves wait in a short queue while their faces load.
        struct Leaf
        {
            uint32_t Start;
            uint32_t Count;
        };
        constexpr uint32_t Waiting = 4;
        Leaf waiting[Waiting];
        uint32_t first = 0;
        uint32_t queued = 0;
        const auto visitFirst = [&waiting, &first, &queued, &visitLeaf]() {
            const Leaf leaf = waiting[first];
            first = (first + 1) % Waiting;
            --queued;
            return visitLeaf(leaf.Start, leaf.Count);
        };
        // Nodes are taken in the order their boxes passed, so each loads
        // while the ones before it are tested. Children of a node from the
        // ring go back to it while there is room; else they go to the stack,
        // whose nodes are walked depth first before the ring's next, which
        // bounds the memory.
        constexpr uint32_t Ring = 64;
        uint32_t ring[Ring];
        uint32_t ringFirst = 0;
        uint32_t ringCount = 1;
        ring[0] = 0;
        uint32_t stack[3 * MaxDepth + 1];
        int depth = 0;
        for (;;) {
            uint32_t node = 0;
            bool deep = depth > 0;
            if (deep) {
                node = stack[--depth];
            } else if (ringCount) {
                node = ring[ringFirst];
                ringFirst = (ringFirst + 1) % Ring;
                --ringCount;
            } else {
                break;
            }
            const WideNode& current = m_Wide[node];
            const unsigned passing = static_cast<unsigned>(boxTest(current)) & current.Present;
            unsigned inner = passing & ~static_cast<unsigned>(current.Leaves);
            unsigned leaves = passing & current.Leaves;
            for (; inner; inner &= inner - 1) {
                const uint32_t child = current.Start[__builtin_ctz(inner)];
                const char* next = reinterpret_cast<const char*>(&m_Wide[child]);
                _mm_prefetch(next, _MM_HINT_T0);
                _mm_prefetch(next + 64, _MM_HINT_T0);
                if (!deep && ringCount < Ring)
                    ring[(ringFirst + ringCount++) % Ring] = child;
                else
                    stack[depth++] = child;
            }
            for (; leaves; leaves &= leaves - 1) {
                const int child = __builtin_ctz(leaves);
                fetch(current.Start[child], static_cast<uint32_t>(current.Count[child]));
                if (queued == Waiting && visitFirst())
                    return;
                waiting[(first + queued++) % Waiting] = Leaf{ current.Start[child], current.Count[child] };
            }
        }
        while (queued)
            if (visitFirst())
                return;
    }

    struct Item
    {
        NuVector Min;
        NuVector Max;
        NuVector Centre;
        int Face;
    };

    void Split(std::vector<Item>& items);
    // leaves gets the first slot and the count in m_Faces of each leaf.
    uint32_t Widen(uint32_t node, std::vector<uint32_t>& leaves);

    std::vector<Node> m_Nodes;
    std::vector<WideNode> m_Wide;
    // One a leaf of the wide tree.
    std::vector<LeafBlock> m_Blocks;
    std::vector<int> m_Faces;
    std::vector<int> m_Loose;
    std::vector<int> m_Smallest;
    // The faces under each node.
    std::vector<uint32_t> m_Counts;
    std::vector<int> m_Unsteady;
    float m_NormalSlack = 0.0f;

    void FindUnsteadyNormals(const uint8_t* positions, uint32_t stride, int vertexCount, const uint16_t* indices,
                             int faceCount, const uint8_t* normals, uint32_t normalStride);
};
