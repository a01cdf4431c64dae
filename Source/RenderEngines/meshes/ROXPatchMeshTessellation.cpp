// The tessellation of a patch mesh into the triangles of its mesh part:
// patch vertices first, then the corner duplicates made where seams split
// a vertex, the side points of every edge, the interior points of every
// patch, then two triangles per grid cell of a quad and one or two per
// cell row of a triangle.
#include "ROXPatchMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDefines.h"
#include "OXMaterial.h"

namespace {

// Tessellate lowers the level until the mesh has at most this many vertices. Level 0 is the
// exception: it is accepted above this value, as long as the count stays within IndexableVertices.
constexpr int VertexLimit = 65000;
// Faces name their vertices with 16 bits.
constexpr int64_t IndexableVertices = 65536;
// A level above this gives more side points than the vertex limit.
constexpr int LargestUsefulLevel = VertexLimit + 1;
// Compared with a squared length, so it cuts off at a length of about 0.000345. A summed normal at
// or below that is left unscaled, which avoids dividing by a value near zero.
constexpr float SmallestSquaredLength = 1.1920929e-7f;
// With control points at one and two thirds of the way, a cubic curve between two points is a
// straight line traversed at even speed. Flat neighbourhoods therefore give straight, evenly
// divided sides.
constexpr float TangentFraction = 0.33333334f;

// The four cubic weights for one parameter value, kept so that one set can blend several rows of
// control points. They sum to 1; t = 0.5 gives 0.125, 0.375, 0.375, 0.125, and t = 0 gives exactly
// the first point.
struct Bernstein {
    float Weights[4];
    explicit Bernstein(float t)
    {
        const float s = 1.0f - t;
        Weights[0] = s * s * s;
        Weights[1] = 3.0f * t * s * s;
        Weights[2] = 3.0f * t * t * s;
        Weights[3] = t * t * t;
    }
    NuVector Curve(const NuVector& p0, const NuVector& p1, const NuVector& p2, const NuVector& p3) const
    {
        return p0 * Weights[0] + p1 * Weights[1] + p2 * Weights[2] + p3 * Weights[3];
    }
};

// The stride is in bytes and may exceed two floats when the data is interleaved. Nothing is
// checked here: the caller must pass a non-null buffer and a vertex index inside it.
void WriteUV(void* uvs, uint32_t stride, int vertex, float u, float v)
{
    float* target = reinterpret_cast<float*>(static_cast<uint8_t*>(uvs) + static_cast<size_t>(stride) * vertex);
    target[0] = u;
    target[1] = v;
}

// Copies the bytes of the vector, so the stride must be at least sizeof(NuVector) and the vertex
// must lie inside the buffer.
void WritePosition(void* positions, uint32_t stride, int vertex, const NuVector& position)
{
    std::memcpy(static_cast<uint8_t*>(positions) + static_cast<size_t>(stride) * vertex, &position,
                sizeof(NuVector));
}

} // namespace

// Control points

NuVector ROXPatchMesh::PatchVertex(int index) const
{
    // A bad index yields the origin instead of an error, so a patch with damaged corners can still
    // be evaluated.
    return index >= 0 && index < m_PatchVertexCount ? m_Positions[index] : NuVector(0.0f, 0.0f, 0.0f);
}

// Tangent vectors and patch interiors share this one array. The entries are used as absolute
// control point positions, not as offsets from a corner.
NuVector ROXPatchMesh::TangentVector(int index) const
{
    return index >= 0 && index < m_TangentVectorCount ? m_TangentVectors[index] : NuVector(0.0f, 0.0f, 0.0f);
}

// Writes to an index outside the array are dropped, so an edge or patch without a valid tangent
// slot passes through the computing methods unchanged.
void ROXPatchMesh::StoreTangentVector(int index, const NuVector& value)
{
    if (index >= 0 && index < m_TangentVectorCount)
        m_TangentVectors[index] = value;
}

// Raises each cubic side of a triangle to degree four, because EvaluateTriangle works on a quartic
// surface. The curve keeps its shape: a side with control points 0, 4, 8, 12 gets the inner points
// 3, 6, 9 between the same two corners.
void ROXPatchMesh::ComputeTrianglePatchAux(int patchIndex)
{
    if (patchIndex < 0 || patchIndex >= PatchCount())
        return;
    OXPatch& patch = m_Patches[patchIndex];
    // The nine points are allocated on first use and overwritten on later calls. If the allocation
    // fails the pointer stays null, and EvaluateTriangle then reads zero vectors.
    if (!patch.auxPoints) {
        patch.auxPoints = new (std::nothrow) NuVector[9];
        if (!patch.auxPoints)
            return;
    }
    for (int side = 0; side < 3; ++side) {
        const NuVector p = PatchVertex(patch.corners[side]);
        const NuVector w = PatchVertex(patch.corners[(side + 1) % 3]);
        const NuVector s1 = TangentVector(patch.tangents[2 * side]);
        const NuVector s2 = TangentVector(patch.tangents[2 * side + 1]);
        patch.auxPoints[3 * side] = p + (s1 - p) * 0.75f;
        patch.auxPoints[3 * side + 1] = s1 + (s2 - s1) * 0.5f;
        patch.auxPoints[3 * side + 2] = s2 + (w - s2) * 0.25f;
    }
}

// Derives the interior control points from corners and tangents, so it must run again after either
// changes, and before the patch is evaluated. Values previously stored in the interior slots are
// overwritten.
void ROXPatchMesh::ComputePatchInteriors(int patchIndex)
{
    if (patchIndex < 0 || patchIndex >= PatchCount())
        return;
    const OXPatch& patch = m_Patches[patchIndex];
    auto v = [&](int corner) { return PatchVertex(patch.corners[corner]); };
    auto t = [&](int tangent) { return TangentVector(patch.tangents[tangent]); };
    if (patch.type == OX_PATCH_TRIANGLE) {
        ComputeTrianglePatchAux(patchIndex);
        // Each interior point completes a parallelogram from a corner, the first tangent of the
        // side leaving it and the last tangent of the side arriving there. With the corner at
        // (0,0) and tangents at (1,0) and (0,1), the result is (1,1).
        StoreTangentVector(patch.interiors[0], t(0) + t(5) - v(0));
        StoreTangentVector(patch.interiors[1], t(2) + t(1) - v(1));
        StoreTangentVector(patch.interiors[2], t(4) + t(3) - v(2));
    } else if (patch.type == OX_PATCH_QUAD) {
        StoreTangentVector(patch.interiors[0], t(0) + t(7) - v(0));
        StoreTangentVector(patch.interiors[1], t(2) + t(1) - v(1));
        StoreTangentVector(patch.interiors[2], t(4) + t(3) - v(2));
        StoreTangentVector(patch.interiors[3], t(6) + t(5) - v(3));
    }
}

// Blends four rows of control points along u, then the four results along v. Corners 0, 1, 2, 3
// lie at (u,v) = (0,0), (1,0), (1,1), (0,1).
NuVector ROXPatchMesh::EvaluateQuad(const OXPatch& patch, float u, float v) const
{
    auto V = [&](int corner) { return PatchVertex(patch.corners[corner]); };
    auto T = [&](int tangent) { return TangentVector(patch.tangents[tangent]); };
    auto I = [&](int interior) { return TangentVector(patch.interiors[interior]); };
    const Bernstein alongU(u);
    const NuVector row0 = alongU.Curve(V(0), T(0), T(1), V(1));
    // Sides 2 and 3 run against u and v, so their tangents appear in reverse: side 3 supplies T(7)
    // before T(6) as v grows, and side 2 supplies T(5) before T(4) as u grows.
    const NuVector row1 = alongU.Curve(T(7), I(0), I(1), T(2));
    const NuVector row2 = alongU.Curve(T(6), I(3), I(2), T(3));
    const NuVector row3 = alongU.Curve(V(3), T(5), T(4), V(2));
    return Bernstein(v).Curve(row0, row1, row2, row3);
}

// A quartic triangle in barycentric weights, where a, b and c belong to corners 0, 1 and 2 and
// must sum to 1. ComputeTrianglePatchAux has to have run for the current tangents. With c = 0 just
// the points of side 0 remain, weighted 1, 4, 6, 4, 1 sixteenths at its middle, so the border
// depends on that side's own control points alone.
NuVector ROXPatchMesh::EvaluateTriangle(const OXPatch& patch, float a, float b, float c) const
{
    auto V = [&](int corner) { return PatchVertex(patch.corners[corner]); };
    auto I = [&](int interior) { return TangentVector(patch.interiors[interior]); };
    const NuVector zero(0.0f, 0.0f, 0.0f);
    auto A = [&](int index) { return patch.auxPoints ? patch.auxPoints[index] : zero; };
    const float a2 = a * a, b2 = b * b, c2 = c * c;
    return V(0) * (a2 * a2) + V(1) * (b2 * b2) + V(2) * (c2 * c2) + A(0) * (4.0f * a2 * a * b) +
           A(1) * (6.0f * a2 * b2) + A(2) * (4.0f * a * b2 * b) + A(3) * (4.0f * b2 * b * c) +
           A(4) * (6.0f * b2 * c2) + A(5) * (4.0f * b * c2 * c) + A(6) * (4.0f * a * c2 * c) +
           A(7) * (6.0f * a2 * c2) + A(8) * (4.0f * a2 * a * c) + I(0) * (12.0f * a2 * b * c) +
           I(1) * (12.0f * a * b2 * c) + I(2) * (12.0f * a * b * c2);
}

// Topology

int ROXPatchMesh::PatchCornerCount(const OXPatch& patch) const { return std::clamp(patch.type, 0, 4); }

// Gives the first matching corner, or -1 if the patch does not use the vertex. PatchUV accepts
// that -1 and answers null, so IsUVContinuous can chain the two calls without a check between
// them.
int ROXPatchMesh::FindCorner(const OXPatch& patch, int vertex) const
{
    const int corners = PatchCornerCount(patch);
    for (int corner = 0; corner < corners; ++corner)
        if (patch.corners[corner] == vertex)
            return corner;
    return -1;
}

// Null covers a bad patch, a bad corner and a bad coordinate index alike; callers skip the write
// or treat the edge as a seam. The corner limit is 3 for triangles too, since each record holds
// four slots.
const Nu2DVector* ROXPatchMesh::PatchUV(const OXPatchChannel& record, int patchIndex, int corner) const
{
    if (patchIndex < 0 || patchIndex >= static_cast<int>(record.uvPatches.size()) || corner < 0 || corner > 3)
        return nullptr;
    const int index = record.uvPatches[patchIndex].indices[corner];
    return index >= 0 && index < static_cast<int>(record.uvs.size()) ? &record.uvs[index] : nullptr;
}

// Compares the coordinates of both patches at the two ends of the edge, in record 0 alone and with
// exact equality. Values count, not indices, so two separate entries holding (0.5, 1) match. With
// no records at all the answer is false, which makes every edge between two patches a seam.
bool ROXPatchMesh::IsUVContinuous(const OXPatchEdge& edge) const
{
    const int patchCount = PatchCount();
    if (edge.firstPatch < 0 || edge.firstPatch >= patchCount || edge.secondPatch < 0 ||
        edge.secondPatch >= patchCount || m_Channels.empty())
        return false;
    const OXPatch& first = m_Patches[edge.firstPatch];
    const OXPatch& second = m_Patches[edge.secondPatch];
    const OXPatchChannel& record = m_Channels[0];
    for (int end : {static_cast<int>(edge.start), static_cast<int>(edge.end)}) {
        const Nu2DVector* a = PatchUV(record, edge.firstPatch, FindCorner(first, end));
        const Nu2DVector* b = PatchUV(record, edge.secondPatch, FindCorner(second, end));
        if (!a || !b || a->x != b->x || a->y != b->y)
            return false;
    }
    return true;
}

// Marks an edge smooth when both its patches exist, share a smoothing group bit and agree in their
// coordinates. Groups 3 and 2 share a bit, groups 1 and 2 do not. Border edges stay 0. The result
// has one entry per edge and is indexed by edge number without further checks elsewhere.
void ROXPatchMesh::ClassifyEdges()
{
    m_SmoothEdges.assign(m_Edges.size(), 0);
    for (size_t index = 0; index < m_Edges.size(); ++index) {
        const OXPatchEdge& edge = m_Edges[index];
        if (edge.secondPatch < 0 || edge.secondPatch >= PatchCount() || edge.firstPatch < 0 ||
            edge.firstPatch >= PatchCount())
            continue;
        const uint32_t shared =
            m_Patches[edge.firstPatch].smoothingGroups & m_Patches[edge.secondPatch].smoothingGroups;
        m_SmoothEdges[index] = shared && IsUVContinuous(edge) ? 1 : 0;
    }
}

// A patch vertex stays one mesh vertex over every fan of patches that
// smooth edges connect around it; each further fan gets a duplicate.
void ROXPatchMesh::ShareCorners()
{
    const int patchCount = PatchCount();
    // Four slots per patch, for triangles as well, so a corner is found at patch * 4 + corner. The
    // value -1 marks slots not yet assigned and is replaced at the end.
    m_CornerTable.assign(static_cast<size_t>(patchCount) * 4, -1);
    m_Duplicates.clear();
    struct Incidence {
        int32_t Patch;
        int32_t Corner;
        int32_t Group;
    };
    // Lists for each patch vertex the patch corners that use it, so that the search below looks at
    // the patches around one vertex instead of the whole mesh.
    std::vector<std::vector<Incidence>> incidences(static_cast<size_t>(m_PatchVertexCount));
    for (int patch = 0; patch < patchCount; ++patch) {
        const int corners = PatchCornerCount(m_Patches[patch]);
        for (int corner = 0; corner < corners; ++corner) {
            const int vertex = m_Patches[patch].corners[corner];
            if (vertex >= 0 && vertex < m_PatchVertexCount)
                incidences[vertex].push_back({patch, corner, -1});
        }
    }
    std::vector<int> members;
    for (int vertex = 0; vertex < m_PatchVertexCount; ++vertex) {
        std::vector<Incidence>& list = incidences[vertex];
        int groupCount = 0;
        // Each corner still without a group starts a new fan. The first fan keeps the patch
        // vertex's own number; later ones are numbered after the patch vertices. With 10 patch
        // vertices and no duplicates yet, a vertex with three fans becomes mesh vertices 10 and 11
        // besides its own.
        for (size_t seed = 0; seed < list.size(); ++seed) {
            if (list[seed].Group >= 0)
                continue;
            const int group = groupCount++;
            const int meshVertex = group == 0 ? vertex : m_PatchVertexCount + static_cast<int>(m_Duplicates.size());
            if (group > 0)
                m_Duplicates.push_back(vertex);
            list[seed].Group = group;
            members.assign(1, static_cast<int>(seed));
            // The list grows while it is walked, spreading from patch to patch until no smooth
            // edge leads to a new one. The loop goes by index because push_back can invalidate
            // iterators.
            for (size_t member = 0; member < members.size(); ++member) {
                const int patch = list[members[member]].Patch;
                const OXPatch& patchData = m_Patches[patch];
                const int sides = PatchCornerCount(patchData);
                for (int side = 0; side < sides; ++side) {
                    const int edgeIndex = patchData.edges[side];
                    if (edgeIndex < 0 || edgeIndex >= EdgeCount() || !m_SmoothEdges[edgeIndex])
                        continue;
                    const OXPatchEdge& edge = m_Edges[edgeIndex];
                    // Patches count as connected at this vertex through edges that end here. A
                    // smooth edge elsewhere on the patch says nothing about the seam at this
                    // corner.
                    if (edge.start != vertex && edge.end != vertex)
                        continue;
                    const int other = edge.firstPatch == patch ? edge.secondPatch : edge.firstPatch;
                    for (size_t candidate = 0; candidate < list.size(); ++candidate)
                        if (list[candidate].Group < 0 && list[candidate].Patch == other) {
                            list[candidate].Group = group;
                            members.push_back(static_cast<int>(candidate));
                        }
                }
            }
            for (int member : members)
                m_CornerTable[static_cast<size_t>(list[member].Patch) * 4 + list[member].Corner] = meshVertex;
        }
    }
    // What is left at -1 is the unused fourth slot of a triangle or a corner whose index is out of
    // range. It takes the raw corner value, so the table can hold invalid indices;
    // WritePatchPoints and WriteFaces check the range before using an entry.
    for (int patch = 0; patch < patchCount; ++patch)
        for (int corner = 0; corner < 4; ++corner) {
            int32_t& entry = m_CornerTable[static_cast<size_t>(patch) * 4 + corner];
            if (entry == -1)
                entry = m_Patches[patch].corners[corner];
        }
}

void ROXPatchMesh::RebuildTopologyCaches()
{
    // The order matters: ShareCorners reads the edge marks that ClassifyEdges fills.
    ClassifyEdges();
    ShareCorners();
}

// A seam between two patches needs two copies of its side points, so that each patch can keep its
// own texture coordinates. Smooth edges and border edges have one. The edge index must be valid
// and ClassifyEdges must have run for the current edges.
bool ROXPatchMesh::HasSecondBlock(int edge) const
{
    const OXPatchEdge& data = m_Edges[edge];
    return !m_SmoothEdges[edge] && data.secondPatch >= 0 && data.secondPatch < PatchCount();
}

// Layout

int64_t ROXPatchMesh::CountVertices(int level) const
{
    // Level 0 means one segment per side and no added points. A lone quad with four edges at level
    // 2 has n = 3: 4 corners, 4 * 2 side points and 2 * 2 interior points make 16, a 4 by 4 grid.
    // AssignBlocks must use the same terms, or the blocks would not fit the vertex count. 64 bits
    // are needed because the interior count grows with the square of n.
    const int64_t n = static_cast<int64_t>(level) + 1;
    int64_t count = m_PatchVertexCount + static_cast<int64_t>(m_Duplicates.size());
    for (int edge = 0; edge < EdgeCount(); ++edge)
        count += (n - 1) * (HasSecondBlock(edge) ? 2 : 1);
    for (const OXPatch& patch : m_Patches) {
        if (patch.type == OX_PATCH_QUAD && n >= 2)
            count += (n - 1) * (n - 1);
        else if (patch.type == OX_PATCH_TRIANGLE && n >= 3)
            count += (n - 1) * (n - 2) / 2;
    }
    return count;
}

// The highest level not above the current one whose vertices fit the limit,
// as lowering it one step at a time would find; level 0 whatever its count.
void ROXPatchMesh::FitLevelToVertexLimit()
{
    // Capping the level first keeps the counts within 64 bits for very large requests.
    int level = std::min(m_TessellationLevel, LargestUsefulLevel);
    if (CountVertices(level) > VertexLimit && level > 0) {
        int fits = 0;
        int exceeds = level;
        // A binary search works because the count does not fall as the level rises. `exceeds` is
        // known to be over the limit, while `fits` is either within it or 0. A lone quad has
        // (level + 2) squared vertices, so a request for 300 ends at 252: 254 squared is 64516,
        // 255 squared is 65025.
        while (exceeds - fits > 1) {
            const int middle = fits + (exceeds - fits) / 2;
            if (CountVertices(middle) > VertexLimit)
                exceeds = middle;
            else
                fits = middle;
        }
        level = fits;
    }
    // The lowered level replaces the requested one, so the next tessellation starts from the
    // reduced value.
    m_TessellationLevel = level;
}

// Hands out consecutive vertex ranges after the patch vertices and duplicates, in the order edges
// then patches; -1 means no range. For a lone quad with n = 3 the edges start at 4, 6, 8 and 10
// and the interior at 12, ending at 16, the total CountVertices gives. A change to a size here
// must be made there too.
void ROXPatchMesh::AssignBlocks(Layout& layout) const
{
    const int n = layout.Segments;
    int next = m_PatchVertexCount + static_cast<int>(m_Duplicates.size());
    layout.FirstBlocks.assign(m_Edges.size(), -1);
    layout.SecondBlocks.assign(m_Edges.size(), -1);
    if (n > 1)
        for (int edge = 0; edge < EdgeCount(); ++edge) {
            layout.FirstBlocks[edge] = next;
            next += n - 1;
            if (HasSecondBlock(edge)) {
                layout.SecondBlocks[edge] = next;
                next += n - 1;
            }
        }
    layout.InteriorBlocks.assign(m_Patches.size(), -1);
    for (size_t patch = 0; patch < m_Patches.size(); ++patch) {
        int size = 0;
        if (m_Patches[patch].type == OX_PATCH_QUAD && n >= 2)
            size = (n - 1) * (n - 1);
        else if (m_Patches[patch].type == OX_PATCH_TRIANGLE && n >= 3)
            size = (n - 1) * (n - 2) / 2;
        if (size > 0) {
            layout.InteriorBlocks[patch] = next;
            next += size;
        }
    }
}

// Mesh vertex of the point `stepsFromSideStart` steps (of 1/n) along side
// `side` of a patch, from the side's first corner.
int ROXPatchMesh::GridVertex(const Layout& layout, int patchIndex, int side, int stepsFromSideStart) const
{
    const OXPatch& patch = m_Patches[patchIndex];
    const int corners = patch.type == OX_PATCH_TRIANGLE ? 3 : 4;
    const int edgeIndex = patch.edges[side];
    if (edgeIndex < 0 || edgeIndex >= EdgeCount())
        return -1;
    const OXPatchEdge& edge = m_Edges[edgeIndex];
    const int n = layout.Segments;
    int steps = stepsFromSideStart;
    // Side points are stored from edge.start to edge.end, but a patch may run along the edge the
    // other way. With n = 4, step 1 of a reversed side is step 3 of the edge, the third slot of
    // the block.
    if (edge.start != patch.corners[side] && edge.start == patch.corners[(side + 1) % corners])
        steps = n - stepsFromSideStart;
    // At a seam the second patch reads its own copy. On a smooth edge there is no second block, so
    // both patches get the same vertices and the surface stays joined.
    const bool second = layout.SecondBlocks[edgeIndex] >= 0 && edge.secondPatch == patchIndex;
    const int block = second ? layout.SecondBlocks[edgeIndex] : layout.FirstBlocks[edgeIndex];
    // The step must lie between 1 and n - 1, since the block holds no corners. Both grid lookups
    // settle the corners before they call this.
    return block >= 0 ? block + steps - 1 : -1;
}

// Maps a grid position to its mesh vertex, with i running from corner 0 to corner 1 and j from
// corner 0 to corner 3. Corners are tested first because they belong to two sides and are not part
// of any side block.
int ROXPatchMesh::QuadGridVertex(const Layout& layout, int patchIndex, int i, int j) const
{
    const int n = layout.Segments;
    const int32_t* corners = &m_CornerTable[static_cast<size_t>(patchIndex) * 4];
    if (j == 0 && i == 0)
        return corners[0];
    if (j == 0 && i == n)
        return corners[1];
    if (j == n && i == n)
        return corners[2];
    if (j == n && i == 0)
        return corners[3];
    if (j == 0)
        return GridVertex(layout, patchIndex, 0, i);
    if (i == n)
        return GridVertex(layout, patchIndex, 1, j);
    // Sides 2 and 3 run from corner 2 to 3 and from 3 to 0, against i and j, so the step is
    // counted from the far end.
    if (j == n)
        return GridVertex(layout, patchIndex, 2, n - i);
    if (i == 0)
        return GridVertex(layout, patchIndex, 3, n - j);
    const int block = layout.InteriorBlocks[patchIndex];
    // Interior points lie row by row with i running fastest, the order WritePatchPoints writes
    // them in. With n = 4 the point (2, 3) is at block + 2 * 3 + 1.
    return block >= 0 ? block + (j - 1) * (n - 1) + (i - 1) : -1;
}

// k counts steps toward corner 1 and r toward corner 2; the remaining n - k - r steps belong to
// corner 0. A point is on side 1 when that remainder is zero.
int ROXPatchMesh::TriangleGridVertex(const Layout& layout, int patchIndex, int k, int r) const
{
    const int n = layout.Segments;
    const int32_t* corners = &m_CornerTable[static_cast<size_t>(patchIndex) * 4];
    if (k == 0 && r == 0)
        return corners[0];
    if (k == n && r == 0)
        return corners[1];
    if (k == 0 && r == n)
        return corners[2];
    if (r == 0)
        return GridVertex(layout, patchIndex, 0, k);
    if (k + r == n)
        return GridVertex(layout, patchIndex, 1, r);
    if (k == 0)
        return GridVertex(layout, patchIndex, 2, n - r);
    const int block = layout.InteriorBlocks[patchIndex];
    if (block < 0)
        return -1;
    const int s = n - k - r;
    // Interior row r holds n - 1 - r points, so the rows before it are summed. With n = 5, k = 1
    // and r = 2, row 1 takes 3 places and s = 2, which gives block + 4. WritePatchPoints must keep
    // the same order, r outside and the corner 0 steps inside.
    int rowStart = 0;
    for (int row = 1; row <= r - 1; ++row)
        rowStart += n - 1 - row;
    return block + rowStart + (s - 1);
}

// Tessellation steps

void ROXPatchMesh::ComputeAutoTangents()
{
    // The cross products are summed without being normalized, so larger patches pull the vertex
    // normal more strongly. A quad adds the normals of its two triangles on either side of the
    // diagonal from corner 0 to corner 2.
    std::vector<NuVector> normals(static_cast<size_t>(m_PatchVertexCount), NuVector(0.0f, 0.0f, 0.0f));
    auto accumulate = [&](int vertex, const NuVector& normal) {
        if (vertex >= 0 && vertex < m_PatchVertexCount)
            normals[vertex] += normal;
    };
    for (const OXPatch& patch : m_Patches) {
        const NuVector v0 = PatchVertex(patch.corners[0]);
        const NuVector v1 = PatchVertex(patch.corners[1]);
        const NuVector v2 = PatchVertex(patch.corners[2]);
        if (patch.type == OX_PATCH_TRIANGLE) {
            const NuVector normal = CrossProduct(v1 - v0, v2 - v0);
            for (int corner = 0; corner < 3; ++corner)
                accumulate(patch.corners[corner], normal);
        } else if (patch.type == OX_PATCH_QUAD) {
            const NuVector v3 = PatchVertex(patch.corners[3]);
            const NuVector normal = CrossProduct(v1 - v0, v2 - v0) + CrossProduct(v2 - v0, v3 - v0);
            for (int corner = 0; corner < 4; ++corner)
                accumulate(patch.corners[corner], normal);
        }
    }
    for (NuVector& normal : normals) {
        const float squared = DotProduct(normal, normal);
        if (squared > SmallestSquaredLength)
            normal = normal * (1.0f / std::sqrt(squared));
    }
    const NuVector zero(0.0f, 0.0f, 0.0f);
    auto normalOf = [&](int vertex) {
        return vertex >= 0 && vertex < m_PatchVertexCount ? normals[vertex] : zero;
    };
    for (const OXPatchEdge& edge : m_Edges) {
        const NuVector start = PatchVertex(edge.start);
        const NuVector end = PatchVertex(edge.end);
        const NuVector d = end - start;
        const NuVector n1 = normalOf(edge.start);
        const NuVector n2 = normalOf(edge.end);
        // Removing the part of the edge direction along the normal lays the tangent in the surface
        // plane at that end. With d = (3,0,3) and normal (0,0,1), the control point sits at start
        // + (1,0,0). Where the normal is zero, the tangent simply follows the edge.
        StoreTangentVector(edge.startTangent, start + (d - n1 * DotProduct(n1, d)) * TangentFraction);
        StoreTangentVector(edge.endTangent, end - (d - n2 * DotProduct(n2, d)) * TangentFraction);
    }
    // The interiors are built from the tangents just stored, so this has to follow the edge loop.
    for (int patch = 0; patch < PatchCount(); ++patch)
        ComputePatchInteriors(patch);
}

// Record 0 holds the mesh's own coordinates and each later record belongs to one material channel,
// so three records call for two channels. Surplus channels are removed from the end, and both
// loops stop when a call does not change the count, as they would otherwise run forever.
void ROXPatchMesh::MatchMaterialChannels()
{
    const int target = std::max(static_cast<int>(m_Channels.size()) - 1, 0);
    while (GetChannelCount() > target) {
        const int count = GetChannelCount();
        RemoveChannel(count - 1);
        if (GetChannelCount() >= count)
            return;
    }
    while (GetChannelCount() < target) {
        const int count = GetChannelCount();
        // The channel about to be added has index `count`, and its record is one further on
        // because record 0 has no channel. The loop condition keeps this index inside m_Channels.
        const uint32_t id = m_Channels[count + 1].material;
        OXObject* object = id && m_Context ? m_Context->GetObjectA(id) : nullptr;
        OXMaterial* material = OXIsChildClassOf(object, OXCID_MATERIAL) ? dynamic_cast<OXMaterial*>(object) : nullptr;
        // Without a usable material the remaining channels are not added. ChannelUVs then returns
        // null for their records, and the writers skip those coordinates.
        if (!material)
            return;
        AddChannel(material, 0);
        if (GetChannelCount() <= count)
            return;
    }
}

// Shifts a record number to a channel number: record 0 asks for channel -1, record 1 for channel
// 0. A record without a channel gives null and leaves the stride untouched, so callers must test
// the pointer before using it.
void* ROXPatchMesh::ChannelUVs(int record, uint32_t* stride)
{
    if (record > GetChannelCount())
        return nullptr;
    return GetTextureCoordinatesPtr(stride, record - 1);
}

// Sets the vertex and face counts before any pointer is fetched, since resizing can move the
// buffers. False means the positions are missing or too few; Tessellate then stops before anything
// else is written.
bool ROXPatchMesh::WriteVertexPositions(Layout& layout)
{
    SetVertexCount(layout.VertexCount);
    SetFaceCount(layout.FaceCount);
    uint32_t stride = 0;
    void* positions = GetPositionsPtr(&stride);
    if (!positions || GetVertexCount() < layout.VertexCount)
        return false;
    for (int vertex = 0; vertex < m_PatchVertexCount; ++vertex)
        WritePosition(positions, stride, vertex, m_Positions[vertex]);
    // A duplicate differs from its source in texture coordinates and faces but has the same
    // position, so no gap opens at the seam. Its place matches the number ShareCorners gave it.
    for (size_t duplicate = 0; duplicate < m_Duplicates.size(); ++duplicate) {
        const int source = m_Duplicates[duplicate];
        WritePosition(positions, stride, m_PatchVertexCount + static_cast<int>(duplicate),
                      PatchVertex(source >= 0 && source < m_PatchVertexCount ? source : 0));
    }
    return true;
}

// Fills the side blocks from edge.start to edge.end, the direction GridVertex assumes. Each block
// is evaluated on the patch that owns it: the first patch for the first block, the second patch
// for a seam's copy.
void ROXPatchMesh::WriteSidePoints(const Layout& layout)
{
    const int n = layout.Segments;
    if (n < 2)
        return;
    uint32_t stride = 0;
    void* positions = GetPositionsPtr(&stride);
    const float step = 1.0f / static_cast<float>(n);
    const int recordCount = static_cast<int>(m_Channels.size());
    for (int edgeIndex = 0; edgeIndex < EdgeCount(); ++edgeIndex) {
        const OXPatchEdge& edge = m_Edges[edgeIndex];
        for (int side = 0; side < 2; ++side) {
            const int patchIndex = side == 0 ? edge.firstPatch : edge.secondPatch;
            const int block = side == 0 ? layout.FirstBlocks[edgeIndex] : layout.SecondBlocks[edgeIndex];
            if (patchIndex < 0 || patchIndex >= PatchCount() || block < 0)
                continue;
            const OXPatch& patch = m_Patches[patchIndex];
            const int a = FindCorner(patch, edge.start);
            const int b = FindCorner(patch, edge.end);
            if (a < 0 || b < 0)
                continue;
            // The (u,v) position of each quad corner. Blending between two neighbouring corners
            // walks along the border between them: from corner 1 to corner 2 at t = 0.25 it gives
            // (1, 0.25).
            static constexpr float QuadParameters[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
            for (int k = 1; k < n; ++k) {
                const float t = static_cast<float>(k) * step;
                NuVector position;
                if (patch.type == OX_PATCH_TRIANGLE) {
                    // The third corner keeps weight 0, which holds the point on the side. From
                    // corner 2 to corner 0 at t = 0.25 the weights are 0.25, 0, 0.75.
                    float weights[3] = {0.0f, 0.0f, 0.0f};
                    weights[a] += 1.0f - t;
                    weights[b] += t;
                    position = EvaluateTriangle(patch, weights[0], weights[1], weights[2]);
                } else if (patch.type == OX_PATCH_QUAD) {
                    position = EvaluateQuad(patch, (1.0f - t) * QuadParameters[a][0] + t * QuadParameters[b][0],
                                            (1.0f - t) * QuadParameters[a][1] + t * QuadParameters[b][1]);
                } else {
                    // Patches of other types are not curved: the side is a straight line.
                    position = PatchVertex(edge.start) * (1.0f - t) + PatchVertex(edge.end) * t;
                }
                const int vertex = block + k - 1;
                WritePosition(positions, stride, vertex, position);
                // Coordinates are blended linearly between the two corners of the owning patch,
                // even where the side itself is curved.
                for (int record = 0; record < recordCount; ++record) {
                    uint32_t uvStride = 0;
                    void* uvs = ChannelUVs(record, &uvStride);
                    const Nu2DVector* uvA = PatchUV(m_Channels[record], patchIndex, a);
                    const Nu2DVector* uvB = PatchUV(m_Channels[record], patchIndex, b);
                    if (uvs && uvA && uvB)
                        WriteUV(uvs, uvStride, vertex, uvA->x + t * (uvB->x - uvA->x), uvA->y + t * (uvB->y - uvA->y));
                }
            }
        }
    }
}

void ROXPatchMesh::WritePatchPoints(const Layout& layout)
{
    const int n = layout.Segments;
    uint32_t stride = 0;
    void* positions = GetPositionsPtr(&stride);
    const int vertexCount = GetVertexCount();
    const int recordCount = static_cast<int>(m_Channels.size());
    // The pointers are fetched once for all patches, which relies on the vertex and channel counts
    // not changing while this method runs.
    std::vector<void*> channelUVs(recordCount);
    std::vector<uint32_t> channelStrides(recordCount);
    for (int record = 0; record < recordCount; ++record)
        channelUVs[record] = ChannelUVs(record, &channelStrides[record]);
    const float step = 1.0f / static_cast<float>(n);

    for (int patchIndex = 0; patchIndex < PatchCount(); ++patchIndex) {
        const OXPatch& patch = m_Patches[patchIndex];
        const int corners = PatchCornerCount(patch);
        for (int corner = 0; corner < corners; ++corner) {
            // Patches in one fan share this vertex, so each writes its coordinates here and the
            // last one stays. The range check is needed because the table can hold raw corner
            // values.
            const int vertex = m_CornerTable[static_cast<size_t>(patchIndex) * 4 + corner];
            if (vertex < 0 || vertex >= vertexCount)
                continue;
            for (int record = 0; record < recordCount; ++record)
                if (const Nu2DVector* uv = PatchUV(m_Channels[record], patchIndex, corner); uv && channelUVs[record])
                    WriteUV(channelUVs[record], channelStrides[record], vertex, uv->x, uv->y);
        }
        int next = layout.InteriorBlocks[patchIndex];
        if (next < 0)
            continue;
        if (patch.type == OX_PATCH_QUAD && n >= 2) {
            // Fills the interior in the order QuadGridVertex reads it back, with i running
            // fastest.
            for (int j = 1; j < n; ++j)
                for (int i = 1; i < n; ++i, ++next) {
                    const float u = static_cast<float>(i) * step;
                    const float v = static_cast<float>(j) * step;
                    WritePosition(positions, stride, next, EvaluateQuad(patch, u, v));
                    for (int record = 0; record < recordCount; ++record) {
                        const OXPatchChannel& channel = m_Channels[record];
                        const Nu2DVector* uv0 = PatchUV(channel, patchIndex, 0);
                        const Nu2DVector* uv1 = PatchUV(channel, patchIndex, 1);
                        const Nu2DVector* uv2 = PatchUV(channel, patchIndex, 2);
                        const Nu2DVector* uv3 = PatchUV(channel, patchIndex, 3);
                        if (!channelUVs[record] || !uv0 || !uv1 || !uv2 || !uv3)
                            continue;
                        // Bilinear weights of the four corners, which sum to 1. At u = 0.25 and v
                        // = 0.5 they are 0.375, 0.125, 0.125 and 0.375.
                        const float w0 = (1.0f - v) * (1.0f - u), w1 = (1.0f - v) * u, w2 = v * u, w3 = v * (1.0f - u);
                        WriteUV(channelUVs[record], channelStrides[record], next,
                                w0 * uv0->x + w1 * uv1->x + w2 * uv2->x + w3 * uv3->x,
                                w0 * uv0->y + w1 * uv1->y + w2 * uv2->y + w3 * uv3->y);
                    }
                }
        } else if (patch.type == OX_PATCH_TRIANGLE) {
            // Row r lies r steps toward corner 2, and w counts steps toward corner 0, matching
            // TriangleGridVertex. For n = 5 the rows hold 3, 2 and 1 points; below n = 3 there are
            // none.
            for (int r = 1; r <= n - 2; ++r) {
                const float c = static_cast<float>(r) * step;
                for (int w = 1; w <= n - 1 - r; ++w) {
                    const float a = static_cast<float>(w) * step;
                    // The weight left for corner 1 equals (n - w - r) / n. As w ends at n - 1 - r,
                    // it is at least 1 / n apart from rounding: n = 4 with w = 1 and r = 1 gives
                    // 0.5.
                    const float b = 1.0f - a - c;
                    if (!(b > 0.0f))
                        continue;
                    WritePosition(positions, stride, next, EvaluateTriangle(patch, a, b, c));
                    for (int record = 0; record < recordCount; ++record) {
                        const OXPatchChannel& channel = m_Channels[record];
                        const Nu2DVector* uv0 = PatchUV(channel, patchIndex, 0);
                        const Nu2DVector* uv1 = PatchUV(channel, patchIndex, 1);
                        const Nu2DVector* uv2 = PatchUV(channel, patchIndex, 2);
                        if (channelUVs[record] && uv0 && uv1 && uv2)
                            WriteUV(channelUVs[record], channelStrides[record], next,
                                    a * uv0->x + b * uv1->x + c * uv2->x, a * uv0->y + b * uv1->y + c * uv2->y);
                    }
                    ++next;
                }
            }
        }
    }
}

// Emits the triangles patch by patch with one running face number. The number of emit calls per
// patch must match the face total in Tessellate, which sized the face array. Patches that are
// neither triangles nor quads emit nothing.
void ROXPatchMesh::WriteFaces(const Layout& layout)
{
    const int n = layout.Segments;
    const int vertexCount = GetVertexCount();
    // A grid point that cannot be resolved (damaged edges or corners) takes
    // vertex 0, so faces only ever name existing vertices.
    auto valid = [vertexCount](int vertex) { return vertex >= 0 && vertex < vertexCount ? vertex : 0; };
    int face = 0;
    for (int patchIndex = 0; patchIndex < PatchCount(); ++patchIndex) {
        const OXPatch& patch = m_Patches[patchIndex];
        OXMaterial* material = GetPatchMaterial(patchIndex);
        auto emit = [&](int a, int b, int c) {
            SetFaceVertexIndex(face, valid(a), valid(b), valid(c));
            SetFaceMaterial(face, material);
            ++face;
        };
        if (patch.type == OX_PATCH_QUAD) {
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    auto P = [&](int x, int y) { return QuadGridVertex(layout, patchIndex, x, y); };
                    // Both triangles of a cell share the diagonal from (i + 1, j) to (i, j + 1)
                    // and turn the same way, so they face the same side.
                    emit(P(i, j), P(i + 1, j), P(i, j + 1));
                    emit(P(i + 1, j), P(i + 1, j + 1), P(i, j + 1));
                }
        } else if (patch.type == OX_PATCH_TRIANGLE) {
            // Row r has n - r triangles pointing toward corner 2 and n - 1 - r turned the other
            // way between them. For n = 3 the rows give 5, 3 and 1 faces, n * n in total. The last
            // cell of a row touches side 1 and has no second triangle.
            for (int r = 0; r < n; ++r)
                for (int k = 0; k <= n - 1 - r; ++k) {
                    auto G = [&](int x, int y) { return TriangleGridVertex(layout, patchIndex, x, y); };
                    emit(G(k, r), G(k + 1, r), G(k, r + 1));
                    if (k + r <= n - 2)
                        emit(G(k + 1, r), G(k + 1, r + 1), G(k, r + 1));
                }
        }
    }
}

// Does nothing while the tessellated flag is set, so a change to the patches shows up only after
// that flag is cleared. Without edges, patches, vertices or tangent vectors it leaves the mesh as
// it is.
void ROXPatchMesh::Tessellate()
{
    if ((m_PatchFlags & OX_PATCHMESH_TESSELLATED) || m_Edges.empty() || m_Patches.empty() ||
        m_PatchVertexCount == 0 || m_TangentVectorCount == 0)
        return;
    m_UnchangedDrawCount = 0;
    // This must come before the level is fitted, because the counts depend on the duplicates and
    // edge marks rebuilt here. A topology change also allows the vertex limit message to appear
    // again.
    if (m_TopologyChanged) {
        RebuildTopologyCaches();
        m_TopologyChanged = 0;
        m_VertexLimitReported = false;
    }
    FitLevelToVertexLimit();
    const int64_t vertexCount = CountVertices(m_TessellationLevel);
    // At level 0 the count can lie above 65000 and still be usable: 65300 vertices are
    // tessellated, 65600 are not. The message is printed once per topology change, since the
    // tessellated flag stays clear and later calls reach this point again.
    if (vertexCount > IndexableVertices) {
        if (!m_VertexLimitReported && m_Context) {
            const char* name = GetName();
            m_Context->OutputToConsoleEx("%s : Patch mesh of %lld vertices at level 0: more than 65536, not tessellated",
                                         name ? name : "", static_cast<long long>(vertexCount));
        }
        m_VertexLimitReported = true;
        return;
    }

    Layout layout;
    layout.Segments = m_TessellationLevel + 1;
    layout.VertexCount = static_cast<int>(vertexCount);
    const int64_t n = layout.Segments;
    int64_t faces = 0;
    // A quad has two faces per grid cell and a triangle n * n in all, so n = 3 gives 18 and 9. The
    // sum is kept in 64 bits and capped to fit the int in the layout.
    for (const OXPatch& patch : m_Patches)
        faces += patch.type == OX_PATCH_QUAD ? 2 * n * n : (patch.type == OX_PATCH_TRIANGLE ? n * n : 0);
    layout.FaceCount = static_cast<int>(std::min<int64_t>(faces, 0x7FFFFFFF));

    // Automatic tangents overwrite the stored ones, so they must be in place before the interiors
    // and the surface points are computed.
    if (m_PatchFlags & OX_PATCHMESH_AUTOTANGENTS)
        ComputeAutoTangents();
    MatchMaterialChannels();
    if (!WriteVertexPositions(layout))
        return;
    AssignBlocks(layout);
    // Needed even without automatic tangents, as this refreshes the interior and auxiliary points
    // that the evaluation below reads.
    for (int patch = 0; patch < PatchCount(); ++patch)
        ComputePatchInteriors(patch);
    WriteSidePoints(layout);
    WritePatchPoints(layout);
    WriteFaces(layout);
    if (m_PatchFlags & OX_PATCHMESH_COMPUTENORMALS)
        BuildNormals();
    // The flags are set once everything is written, so each early return above leaves the mesh
    // marked as not tessellated and a later call tries again.
    m_PatchFlags |= OX_PATCHMESH_TESSELLATED | OX_PATCHMESH_MATERIALSSET;
    PositionsChanged();
}
