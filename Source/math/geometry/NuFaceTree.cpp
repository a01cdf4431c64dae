/*
 * Turns an indexed triangle mesh into a binary box tree and a four-way copy of it. Build boxes
 * each usable face, Split orders those boxes into m_Nodes and m_Faces, and Widen then gathers the
 * binary nodes into m_Wide while listing the leaves, from which Build fills the corner blocks. The
 * steps must run in that order, since each reads what the one before wrote. A last backward pass
 * sums up the faces under each binary node. When normals are given, a separate pass over the mesh
 * finds the faces whose stored normal disagrees with their corners.
 */
#include "NuFaceTree.h"

#include <algorithm>
#include <cmath>

namespace {

// Sixteen bins give fifteen candidate planes on each axis.
constexpr int BinCount = 16;
// Past this depth nodes split at the median, which bounds the depth.
constexpr int SurfaceAreaDepth = 48;
// A stored normal this close (on every axis) to the corners' own normal
// leaves a hit within the slack of the corners' box: where the stored plane
// meets a line inside the face's projection, it lies off the true plane by
// at most the normals' difference times the face's size, over the dominant
// normal component (at least 1/sqrt(3)).
constexpr float SteadyNormalTolerance = 1e-5f;
// Comes to 1.2e-4 per unit of face size, so a largest face extent of 50 gives a slack of 0.006.
constexpr float SlackPerSize = 12.0f * SteadyNormalTolerance;

// Starts inside out, so the first Grow replaces both ends. Growing by a box that is still empty
// changes nothing, which lets the sweeps in Split pass over empty bins.
struct Bounds
{
    NuVector Min{ INFINITY, INFINITY, INFINITY };
    NuVector Max{ -INFINITY, -INFINITY, -INFINITY };

    // Only finite boxes are grown by, so plain comparisons serve.
    void Grow(const NuVector& low, const NuVector& high)
    {
        for (int axis = 0; axis < 3; ++axis) {
            Min[axis] = low[axis] < Min[axis] ? low[axis] : Min[axis];
            Max[axis] = high[axis] > Max[axis] ? high[axis] : Max[axis];
        }
    }
    float HalfArea() const
    {
        if (!(Min.x <= Max.x))
            return 0.0f;
        const NuVector size = Max - Min;
        // The factor of two is left out because areas are only compared with each other.
        return size.x * size.y + size.y * size.z + size.z * size.x;
    }
};

// A range of items, Start up to but not including End, still to become a node. Parent is -1 for
// the root and for left children, which need no link because they directly follow their parent.
struct Task
{
    size_t Start;
    size_t End;
    int Depth;
    // The inner node whose right child this is, or -1.
    int64_t Parent;
};

} // namespace

void NuFaceTree::Clear()
{
    m_Nodes.clear();
    m_Wide.clear();
    m_Blocks.clear();
    m_Faces.clear();
    m_Loose.clear();
    m_Smallest.clear();
    m_Counts.clear();
    m_Unsteady.clear();
    m_NormalSlack = 0.0f;
}

void NuFaceTree::Build(const void* positions, uint32_t stride, int vertexCount, const uint16_t* indices,
                       int faceCount, const void* normals, uint32_t normalStride)
{
    Clear();
    // Clear has already run, so unusable input leaves an empty tree rather than the previous one.
    if (!positions || !indices || faceCount <= 0 || vertexCount <= 0)
        return;
    const auto* base = static_cast<const uint8_t*>(positions);
    if (normals)
        FindUnsteadyNormals(base, stride, vertexCount, indices, faceCount, static_cast<const uint8_t*>(normals),
                            normalStride);
    auto position = [&](int vertex) {
        // The stride is in bytes, and the index is widened first so that the product is not
        // computed in int.
        return *reinterpret_cast<const NuVector*>(base + static_cast<size_t>(vertex) * stride);
    };
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(faceCount));
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t* corners = indices + 3 * static_cast<size_t>(face);
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
            continue;
        const NuVector p0 = position(corners[0]);
        const NuVector p1 = position(corners[1]);
        const NuVector p2 = position(corners[2]);
        bool finite = true;
        for (int axis = 0; axis < 3; ++axis)
            finite = finite && std::isfinite(p0[axis]) && std::isfinite(p1[axis]) && std::isfinite(p2[axis]);
        // A coordinate that is not finite would spoil every box above the face and the bin numbers
        // in Split, so the face stays out of the tree.
        if (!finite) {
            m_Loose.push_back(face);
            continue;
        }
        Item item;
        item.Face = face;
        for (int axis = 0; axis < 3; ++axis) {
            item.Min[axis] = std::min(p0[axis], std::min(p1[axis], p2[axis]));
            item.Max[axis] = std::max(p0[axis], std::max(p1[axis], p2[axis]));
            // Halving before adding keeps large coordinates from overflowing: 3e38 + 3e38 is past
            // the float range, while 1.5e38 + 1.5e38 is not.
            item.Centre[axis] = 0.5f * item.Min[axis] + 0.5f * item.Max[axis];
        }
        items.push_back(item);
    }
    if (items.empty())
        return;
    Split(items);
    m_Wide.reserve(m_Nodes.size() / 3 + 1);
    std::vector<uint32_t> leaves;
    // Starting at the root makes it wide node 0, where WalkWide begins.
    Widen(0, leaves);
    const size_t blockCount = leaves.size() / 2;
    m_Blocks.resize(blockCount);
    for (size_t block = 0; block < blockCount; ++block) {
        // Widen appends two entries a leaf, so block 2 reads entries 4 and 5. The leaf's Start in
        // its wide node was set to twice the list's size before that, here 8, and the queries find
        // the block again as Start / 4.
        const uint32_t firstSlot = leaves[2 * block];
        const uint32_t count = leaves[2 * block + 1];
        LeafBlock& lanes = m_Blocks[block];
        for (uint32_t lane = 0; lane < 4; ++lane) {
            const int face = m_Faces[firstSlot + (lane < count ? lane : 0)];
            const uint16_t* corners = indices + 3 * static_cast<size_t>(face);
            for (int corner = 0; corner < 3; ++corner) {
                const NuVector p = position(corners[corner]);
                lanes.X[corner][lane] = p.x;
                lanes.Y[corner][lane] = p.y;
                lanes.Z[corner][lane] = p.z;
            }
            lanes.Face[lane] = face;
        }
    }
    // Children follow their parent, so a backward pass sees them first.
    m_Smallest.assign(m_Nodes.size(), 0);
    m_Counts.assign(m_Nodes.size(), 0);
    // The test comes before the decrement, so the unsigned index runs from the last node down to 0
    // without wrapping.
    for (size_t node = m_Nodes.size(); node-- > 0;) {
        const Node& current = m_Nodes[node];
        if (current.Count) {
            int smallest = m_Faces[current.Start];
            for (uint32_t slot = current.Start + 1; slot < current.Start + current.Count; ++slot)
                smallest = std::min(smallest, m_Faces[slot]);
            m_Smallest[node] = smallest;
            m_Counts[node] = current.Count;
        } else {
            m_Smallest[node] = std::min(m_Smallest[node + 1], m_Smallest[current.Start]);
            m_Counts[node] = m_Counts[node + 1] + m_Counts[current.Start];
        }
    }
}

// Works from an explicit stack of ranges instead of recursion. Each task popped adds exactly one
// node, and items is reordered in place, so that a node's faces stay contiguous.
void NuFaceTree::Split(std::vector<Item>& items)
{
    m_Nodes.reserve(2 * items.size() / LeafSize + 1);
    m_Faces.reserve(items.size());
    std::vector<Task> tasks{ Task{ 0, items.size(), 0, -1 } };
    while (!tasks.empty()) {
        const Task task = tasks.back();
        tasks.pop_back();
        const uint32_t index = static_cast<uint32_t>(m_Nodes.size());
        // A right child's index is known only once the whole left subtree has been written, so the
        // parent's Start is filled in here.
        if (task.Parent >= 0)
            m_Nodes[static_cast<size_t>(task.Parent)].Start = index;
        Bounds bounds;
        Bounds centres;
        for (size_t item = task.Start; item < task.End; ++item) {
            bounds.Grow(items[item].Min, items[item].Max);
            centres.Grow(items[item].Centre, items[item].Centre);
        }
        Node node;
        node.Min = bounds.Min;
        node.Max = bounds.Max;
        const size_t count = task.End - task.Start;
        // Ranges are never empty, because Build passes at least one item and both sides of a split
        // get some. A Count of 0 can therefore mark inner nodes.
        if (count <= static_cast<size_t>(LeafSize)) {
            node.Start = static_cast<uint32_t>(m_Faces.size());
            node.Count = static_cast<uint32_t>(count);
            for (size_t item = task.Start; item < task.End; ++item)
                m_Faces.push_back(items[item].Face);
            m_Nodes.push_back(node);
            continue;
        }

        // The cheapest plane between bins of the centres, on any axis.
        int bestAxis = -1;
        int bestBin = 0;
        float bestCost = INFINITY;
        // Below this depth the range is halved each time. At most 29 halvings bring any int face
        // count down to a leaf, so the depth stays at or under 77, within the MaxDepth stacks of
        // the queries.
        if (task.Depth < SurfaceAreaDepth)
            for (int axis = 0; axis < 3; ++axis) {
                const float low = centres.Min[axis];
                const float extent = centres.Max[axis] - low;
                // Centres that coincide on this axis cannot be separated along it, and the scale
                // would divide by zero.
                if (!(extent > 0.0f))
                    continue;
                const float scale = static_cast<float>(BinCount) / extent;
                Bounds binBounds[BinCount];
                size_t binCounts[BinCount] = {};
                for (size_t item = task.Start; item < task.End; ++item) {
                    // With low 2 and extent 8 the scale is 2: a centre at 5 falls in bin 6, and
                    // one at 10 computes 16 and is held to bin 15.
                    const int bin =
                        std::min(BinCount - 1, static_cast<int>((items[item].Centre[axis] - low) * scale));
                    binBounds[bin].Grow(items[item].Min, items[item].Max);
                    ++binCounts[bin];
                }
                // Entry b is the cost of bins b to 15 taken together, so the left sweep below can
                // price each plane in one step.
                float rightCosts[BinCount] = {};
                Bounds right;
                size_t rightCount = 0;
                for (int bin = BinCount - 1; bin > 0; --bin) {
                    right.Grow(binBounds[bin].Min, binBounds[bin].Max);
                    rightCount += binCounts[bin];
                    rightCosts[bin] = right.HalfArea() * static_cast<float>(rightCount);
                }
                Bounds left;
                size_t leftCount = 0;
                for (int bin = 0; bin < BinCount - 1; ++bin) {
                    left.Grow(binBounds[bin].Min, binBounds[bin].Max);
                    leftCount += binCounts[bin];
                    // A plane with all faces on one side would not shrink the range.
                    if (leftCount == 0 || leftCount == count)
                        continue;
                    // Half area times face count, summed over both sides: 3 with 2 faces and 5
                    // with 4 faces cost 26. It is not weighed against keeping a leaf, since a
                    // range above LeafSize has to split.
                    const float cost = left.HalfArea() * static_cast<float>(leftCount) + rightCosts[bin + 1];
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestAxis = axis;
                        bestBin = bin;
                    }
                }
            }

        Item* first = items.data() + task.Start;
        Item* last = items.data() + task.End;
        Item* middle = nullptr;
        if (bestAxis >= 0) {
            const float low = centres.Min[bestAxis];
            const float scale = static_cast<float>(BinCount) / (centres.Max[bestAxis] - low);
            // Must compute the bin just as the counting loop did, or faces would land on another
            // side than the one priced. The chosen bin itself belongs to the left.
            middle = std::partition(first, last, [&](const Item& item) {
                return std::min(BinCount - 1, static_cast<int>((item.Centre[bestAxis] - low) * scale)) <= bestBin;
            });
        }
        if (!middle || middle == first || middle == last) {
            // All centres in one place (or too deep): halves along the
            // widest axis of the centres.
            int axis = 0;
            const NuVector extent = centres.Max - centres.Min;
            if (extent.y > extent[axis])
                axis = 1;
            if (extent.z > extent[axis])
                axis = 2;
            // The count is at least 5 here, so neither half is empty: 5 splits into 2 and 3.
            // Breaking ties by face index gives a strict order even when all centres coincide.
            middle = first + count / 2;
            std::nth_element(first, middle, last, [axis](const Item& a, const Item& b) {
                return a.Centre[axis] < b.Centre[axis] || (a.Centre[axis] == b.Centre[axis] && a.Face < b.Face);
            });
        }
        m_Nodes.push_back(node);
        const size_t split = static_cast<size_t>(middle - items.data());
        // The left range is pushed last and so popped next, which puts the left child at index +
        // 1.
        tasks.push_back(Task{ split, task.End, task.Depth + 1, static_cast<int64_t>(index) });
        tasks.push_back(Task{ task.Start, split, task.Depth + 1, -1 });
    }
}

// The wide node over a binary node's subtree: the inner child of largest
// area gives way to its two children until four are gathered (a leaf root
// is the wide root's one child).
uint32_t NuFaceTree::Widen(uint32_t node, std::vector<uint32_t>& leaves)
{
    uint32_t children[4] = { node, 0, 0, 0 };
    int count = 1;
    auto halfArea = [&](uint32_t index) {
        const NuVector size = m_Nodes[index].Max - m_Nodes[index].Min;
        return size.x * size.y + size.y * size.z + size.z * size.x;
    };
    while (count < 4) {
        int widest = -1;
        for (int child = 0; child < count; ++child)
            if (m_Nodes[children[child]].Count == 0 && (widest < 0 || halfArea(children[child]) > halfArea(children[widest])))
                widest = child;
        if (widest < 0)
            break;
        const uint32_t opened = children[widest];
        // The left child takes the opened node's place and the right one is appended, so each
        // round adds one child.
        children[widest] = opened + 1;
        children[count++] = m_Nodes[opened].Start;
    }
    // The slot is claimed before recursing, so a wide node comes before those beneath it.
    const uint32_t index = static_cast<uint32_t>(m_Wide.size());
    m_Wide.emplace_back();
    for (int child = 0; child < count; ++child) {
        const Node& source = m_Nodes[children[child]];
        uint32_t start = 0;
        if (source.Count) {
            start = static_cast<uint32_t>(2 * leaves.size());
            leaves.insert(leaves.end(), { source.Start, source.Count });
        } else {
            start = Widen(children[child], leaves);
        }
        // Taken only after the recursion, which may grow m_Wide and move its elements.
        WideNode& wide = m_Wide[index];
        wide.MinX[child] = source.Min.x;
        wide.MinY[child] = source.Min.y;
        wide.MinZ[child] = source.Min.z;
        wide.MaxX[child] = source.Max.x;
        wide.MaxY[child] = source.Max.y;
        wide.MaxZ[child] = source.Max.z;
        wide.Start[child] = start;
        wide.Count[child] = static_cast<uint8_t>(source.Count);
        // WalkWide masks the box test's answer with these bits, so unused lanes are never
        // followed.
        wide.Present |= 1u << child;
        wide.Leaves |= static_cast<uint8_t>(source.Count ? 1u << child : 0u);
    }
    return index;
}

void NuFaceTree::FindUnsteadyNormals(const uint8_t* positions, uint32_t stride, int vertexCount,
                                     const uint16_t* indices, int faceCount, const uint8_t* normals,
                                     uint32_t normalStride)
{
    auto position = [&](int vertex) {
        return *reinterpret_cast<const NuVector*>(positions + static_cast<size_t>(vertex) * stride);
    };
    float largestSize = 0.0f;
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t* corners = indices + 3 * static_cast<size_t>(face);
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
            continue;
        const NuVector p0 = position(corners[0]);
        const NuVector p1 = position(corners[1]);
        const NuVector p2 = position(corners[2]);
        // The direction follows the corner order, so a stored normal pointing the opposite way
        // counts as unsteady.
        const NuVector n = CrossProduct(p1 - p0, p2 - p0);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const NuVector stored = *reinterpret_cast<const NuVector*>(normals + static_cast<size_t>(face) * normalStride);
        bool steady = length > 0.0f && std::isfinite(length);
        if (steady) {
            const NuVector unit = n * (1.0f / length);
            // A NaN in the stored normal fails the comparison and makes the face unsteady too.
            for (int axis = 0; axis < 3; ++axis)
                steady = steady && std::fabs(unit[axis] - stored[axis]) <= SteadyNormalTolerance;
        }
        if (!steady) {
            // Skips the size measurement below, since the slack covers steady faces only.
            m_Unsteady.push_back(face);
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            const float size = std::max(std::fabs(p1[axis] - p0[axis]),
                                        std::max(std::fabs(p2[axis] - p0[axis]), std::fabs(p2[axis] - p1[axis])));
            largestSize = std::max(largestSize, size);
        }
    }
    m_NormalSlack = SlackPerSize * largestSize;
}
