/*
 * Turns a mesh's triangles into groups by working on a private copy of the face indices, leaving
 * the mesh itself unchanged. The constructor rewrites that copy so that coinciding corners share
 * an index, then derives the neighbour table from it; GroupFaces reads the table and can be called
 * again with another threshold, replacing the earlier groups. Positions and normals are read from
 * the mesh throughout, so it must outlive this object and keep its geometry until grouping is
 * done.
 */
#include "LightmapFaceGrouping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "NuBbox.h"
#include "OXMesh.h"

namespace {

constexpr float WeldTolerance = 1.1920929e-7f;
constexpr int GridCells = 10;
// The box spans just under ten cells, so every position falls in one.
constexpr float GridSpan = 9.9999f;
// About 8 degrees between unit normals.
constexpr float CurvedCosine = 0.99f;

// Cell is the position scaled into grid units, not a whole cell number; the exact comparison in
// Near needs the fraction.
struct WeldEntry
{
    NuVector Cell;
    int Vertex;
};

// Buckets of welded positions; lookups visit only the cells within the
// tolerance of the position asked.
class VertexWeldGrid
{
public:
    // The first entry within the tolerance on every axis, or -1.
    int Find(const NuVector& cell) const
    {
        // A position close to a cell border may have its match in the next cell, so the range is
        // widened by the tolerance: a coordinate of 1.0 searches cells 0 and 1.
        int low[3];
        int high[3];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = Clamp(static_cast<int>(std::floor(cell[axis] - WeldTolerance)));
            high[axis] = Clamp(static_cast<int>(std::floor(cell[axis] + WeldTolerance)));
        }
        for (int z = low[2]; z <= high[2]; ++z)
            for (int y = low[1]; y <= high[1]; ++y)
                for (int x = low[0]; x <= high[0]; ++x)
                    for (const WeldEntry& entry : m_Cells[Index(x, y, z)])
                        if (Near(entry.Cell, cell))
                            return entry.Vertex;
        return -1;
    }

    void Add(const NuVector& cell, int vertex)
    {
        const int x = Clamp(static_cast<int>(std::floor(cell.x)));
        const int y = Clamp(static_cast<int>(std::floor(cell.y)));
        const int z = Clamp(static_cast<int>(std::floor(cell.z)));
        m_Cells[Index(x, y, z)].push_back({ cell, vertex });
    }

private:
    // Find and Add both clamp, so positions beyond the grid are stored and sought in the same
    // border cells.
    static int Clamp(int coordinate) { return std::clamp(coordinate, 0, GridCells - 1); }
    static int Index(int x, int y, int z) { return z * GridCells * GridCells + y * GridCells + x; }
    static bool Near(const NuVector& a, const NuVector& b)
    {
        return std::fabs(a.x - b.x) <= WeldTolerance && std::fabs(a.y - b.y) <= WeldTolerance &&
               std::fabs(a.z - b.z) <= WeldTolerance;
    }

    std::array<std::vector<WeldEntry>, GridCells * GridCells * GridCells> m_Cells;
};

} // namespace

// Welding must come first, because adjacency recognises a shared edge by equal indices. A mesh
// that gives no face indices ends up with no faces and no groups.
LightmapFaceGrouping::LightmapFaceGrouping(OXMesh& mesh) : m_Mesh(mesh)
{
    const int faceCount = std::max(mesh.GetFaceCount(), 0);
    if (const uint16_t* indices = mesh.GetFaceIndices())
        m_Faces.assign(indices, indices + static_cast<size_t>(faceCount) * 3);
    WeldVertices();
    BuildAdjacency();
}

void LightmapFaceGrouping::WeldVertices()
{
    NuVector minimum;
    NuVector factor(1.0f, 1.0f, 1.0f);
    if (const NuBbox* box = m_Mesh.GetLocalBox()) {
        minimum = box->Min;
        for (int axis = 0; axis < 3; ++axis) {
            const float extent = box->Max[axis] - box->Min[axis];
            // Each axis is stretched to fill the grid: an extent of 2 gives a factor of about 5.
            // The tolerance therefore applies in grid units and grows with the mesh, about
            // 0.0000012 for an extent of 100. A flat axis keeps a factor of 1, which avoids
            // dividing by nearly zero.
            factor[axis] = extent > WeldTolerance ? GridSpan / extent : 1.0f;
        }
    }
    const int vertexCount = m_Mesh.GetVertexCount();
    // The thousand buckets go on the heap to spare the stack.
    auto grid = std::make_unique<VertexWeldGrid>();
    for (uint16_t& corner : m_Faces) {
        if (corner >= vertexCount)
            continue;
        NuVector position;
        m_Mesh.GetVertexPosition(corner, &position);
        NuVector cell;
        for (int axis = 0; axis < 3; ++axis)
            cell[axis] = (position[axis] - minimum[axis]) * factor[axis];
        // A vertex met again finds its own entry and keeps its index. If vertex 3 lies on vertex
        // 1, faces (0, 1, 2) and (3, 2, 4) become (0, 1, 2) and (1, 2, 4), which now share an
        // edge.
        const int found = grid->Find(cell);
        if (found >= 0)
            corner = static_cast<uint16_t>(found);
        else
            grid->Add(cell, corner);
    }
}

void LightmapFaceGrouping::BuildAdjacency()
{
    const int faceCount = FaceCount();
    const int vertexCount = m_Mesh.GetVertexCount();
    // Faces by vertex in ascending order; walked from the back they run
    // from the highest face down.
    std::vector<std::vector<uint16_t>> facesOfVertex(static_cast<size_t>(std::max(vertexCount, 0)));
    for (int face = 0; face < faceCount; ++face)
        for (int corner = 0; corner < 3; ++corner) {
            const uint16_t vertex = m_Faces[face * 3 + corner];
            if (vertex < vertexCount)
                facesOfVertex[vertex].push_back(static_cast<uint16_t>(face));
        }
    const auto uses = [this](int face, uint16_t vertex) {
        return m_Faces[face * 3] == vertex || m_Faces[face * 3 + 1] == vertex || m_Faces[face * 3 + 2] == vertex;
    };
    m_Adjacency.assign(m_Faces.size(), NoNeighbourFace);
    for (int face = 0; face < faceCount; ++face)
        for (int edge = 0; edge < 3; ++edge) {
            const uint16_t first = m_Faces[face * 3 + edge];
            const uint16_t second = m_Faces[face * 3 + (edge + 1) % 3];
            if (first >= vertexCount)
                continue;
            const std::vector<uint16_t>& candidates = facesOfVertex[first];
            // Winding is ignored, and the relation need not be mutual: when faces 0, 1 and 2 share
            // an edge, 0 and 1 both point to 2, while 2 points to 1.
            for (auto other = candidates.rbegin(); other != candidates.rend(); ++other)
                if (*other != face && uses(*other, second)) {
                    m_Adjacency[face * 3 + edge] = *other;
                    break;
                }
        }
}

// Comparing with the joining face rather than the root lets a group bend gradually: with a
// threshold of 0.9, three faces 20 degrees apart in a row can all join, although the ends differ
// by 40. Groups never merge; if faces 0 and 1 both touch only face 5, it goes to 0, and 1 starts
// its own group.
void LightmapFaceGrouping::GroupFaces(float thresholdCosine)
{
    const int faceCount = FaceCount();
    constexpr int NoGroup = -1;
    std::vector<int> groupOf(static_cast<size_t>(faceCount), NoGroup);
    std::vector<std::vector<int32_t>> members(static_cast<size_t>(faceCount));
    for (int face = 0; face < faceCount; ++face) {
        if (groupOf[face] == NoGroup) {
            // A group is numbered by its root face, which is how the second loop recognises roots.
            groupOf[face] = face;
            members[face].push_back(face);
        }
        const NuVector normal = *m_Mesh.GetFaceNormal(face);
        for (int edge = 0; edge < 3; ++edge) {
            const uint16_t neighbour = m_Adjacency[face * 3 + edge];
            // The marker must be tested first, since it would index past the end of groupOf.
            if (neighbour == NoNeighbourFace || groupOf[neighbour] != NoGroup)
                continue;
            if (m_Mesh.GetFaceNormal(neighbour)->Dot(normal) > thresholdCosine) {
                groupOf[neighbour] = groupOf[face];
                members[groupOf[face]].push_back(neighbour);
            }
        }
    }
    m_Groups.clear();
    // Shared by all the groups without being cleared: each group stamps with its own root index,
    // so a vertex on the border of two groups is listed in both, once each.
    std::vector<int> memberStamp(static_cast<size_t>(std::max(m_Mesh.GetVertexCount(), 0)), -1);
    for (int face = 0; face < faceCount; ++face) {
        if (groupOf[face] != face)
            continue;
        LightmapFaceGroup& group = m_Groups.emplace_back();
        group.Faces = std::move(members[face]);
        group.RootNormal = *m_Mesh.GetFaceNormal(face);
        DescribeGroup(group, memberStamp, face);
    }
}

void LightmapFaceGrouping::DescribeGroup(LightmapFaceGroup& group, std::vector<int>& memberStamp, int stamp)
{
    const int vertexCount = static_cast<int>(memberStamp.size());
    for (const int32_t face : group.Faces) {
        for (int corner = 0; corner < 3; ++corner) {
            const NuVector& position = *m_Mesh.GetFaceVertex(face, corner);
            for (int axis = 0; axis < 3; ++axis) {
                group.Max[axis] = std::max(group.Max[axis], position[axis]);
                group.Min[axis] = std::min(group.Min[axis], position[axis]);
            }
        }
        std::array<uint16_t, 3> welded = { m_Faces[face * 3], m_Faces[face * 3 + 1], m_Faces[face * 3 + 2] };
        std::sort(welded.begin(), welded.end());
        for (const uint16_t vertex : welded)
            if (vertex < vertexCount && memberStamp[vertex] != stamp) {
                memberStamp[vertex] = stamp;
                group.Vertices.push_back(vertex);
            }
        // One stray normal settles the matter, so only the normal test is skipped for the
        // remaining faces; the box and vertex list above still need them.
        if (group.Curved)
            continue;
        int own[3];
        // The mesh's own indices are used here, because a welded index may lead to the normal of a
        // vertex on the other side of a seam.
        m_Mesh.GetFaceVertexIndex(face, &own[0], &own[1], &own[2]);
        for (const int vertex : own) {
            NuVector normal;
            m_Mesh.GetVertexNormal(vertex, &normal);
            if (normal.Dot(group.RootNormal) < CurvedCosine) {
                group.Curved = 1;
                break;
            }
        }
    }
}
