// The convex hull of a mesh's positions through the reentrant qhull, walked
// in qhull's own order: its vertices, its facets with their vertices in
// the three-dimensional facet order, and one edge per pair of neighbouring
// facets. qhull's messages are dropped: on a degenerate point set it writes
// millions of warnings.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "OccluderHull.h"
#include "XString.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

namespace {

constexpr int Dimension = 3;
// Premerged facets, precision warnings off, the result verified.
constexpr const char* HullCommand = "qhull Qs Pp C-0 W1e-6 E1.0e-8 Tv";
// Joggled retries run until the amount reaches this.
constexpr float JoggleLimit = 0.02f;
// Points closer than this part of the point set's size count as one.
constexpr double CoincidentFraction = 1e-6;
// The command's roundoff of 1e-8 holds for coordinates up to about this
// size; beyond it qhull's distances are rounding, and it can repartition
// a handful of points for minutes.
constexpr double LargestCoordinate = 1e6;
// The fewest points and faces of a hull with a volume.
constexpr int SmallestHull = 4;

std::FILE* QuietStream()
{
    static std::FILE* const stream = std::fopen("/dev/null", "w");
    return stream ? stream : stderr;
}

void FreeQhull(qhT* qh)
{
    qh_freeqhull(qh, !qh_ALL);
    int longMemory = 0;
    int totalLongMemory = 0;
    qh_memfreeshort(qh, &longMemory, &totalLongMemory);
}

int RunQhull(qhT* qh, std::vector<coordT>& coordinates, const char* command)
{
    std::vector<char> text(command, command + std::strlen(command) + 1);
    return qh_new_qhull(qh, Dimension, static_cast<int>(coordinates.size() / Dimension), coordinates.data(), False,
                        text.data(), nullptr, QuietStream());
}

struct CellHash
{
    size_t operator()(const std::array<int64_t, Dimension>& cell) const
    {
        return static_cast<size_t>(cell[0] * 73856093 ^ cell[1] * 19349663 ^ cell[2] * 83492791);
    }
};

// The positions qhull is given: finite ones, each but the first of a group
// that lies within a millionth of the set's size of another left out, or
// none when one lies beyond LargestCoordinate. Repeated and nearly
// coincident points (such as tiny numbers beside zero) make qhull
// repartition its points for minutes.
std::vector<coordT> DistinctPoints(const OccluderMeshGeometry& geometry)
{
    std::vector<NuVector> finite;
    for (int vertex = 0; vertex < geometry.VertexCount; ++vertex) {
        const NuVector position = geometry.Position(vertex);
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
            continue;
        if (std::fabs(position.x) > LargestCoordinate || std::fabs(position.y) > LargestCoordinate ||
            std::fabs(position.z) > LargestCoordinate)
            return {};
        finite.push_back(position);
    }
    double lowest[Dimension] = { HUGE_VAL, HUGE_VAL, HUGE_VAL };
    double highest[Dimension] = { -HUGE_VAL, -HUGE_VAL, -HUGE_VAL };
    for (const NuVector& position : finite)
        for (int axis = 0; axis < Dimension; ++axis) {
            lowest[axis] = std::min(lowest[axis], static_cast<double>(position[axis]));
            highest[axis] = std::max(highest[axis], static_cast<double>(position[axis]));
        }
    double size = 0.0;
    for (int axis = 0; axis < Dimension; ++axis)
        size = std::max(size, highest[axis] - lowest[axis]);
    const double cell = size > 0.0 ? size * CoincidentFraction : 1.0;
    std::unordered_set<std::array<int64_t, Dimension>, CellHash> taken;
    std::vector<coordT> coordinates;
    for (const NuVector& position : finite) {
        std::array<int64_t, Dimension> key{};
        for (int axis = 0; axis < Dimension; ++axis)
            key[axis] = static_cast<int64_t>(std::floor((position[axis] - lowest[axis]) / cell));
        if (taken.insert(key).second)
            coordinates.insert(coordinates.end(), { position.x, position.y, position.z });
    }
    return coordinates;
}

// A hull that encloses no volume, or whose planes are not numbers, is none.
bool IsSolid(qhT* qh)
{
    if (qh->num_vertices < SmallestHull || qh->num_facets < SmallestHull)
        return false;
    facetT* facet = nullptr;
    FORALLfacets {
        for (int axis = 0; axis < Dimension; ++axis)
            if (!std::isfinite(facet->normal[axis]))
                return false;
    }
    return true;
}

NuVector ToVector(const coordT* coordinates)
{
    return NuVector(static_cast<float>(coordinates[0]), static_cast<float>(coordinates[1]),
                    static_cast<float>(coordinates[2]));
}

} // namespace

bool OccluderHull::BuildWithQhull(const OccluderMeshGeometry& geometry)
{
    std::vector<coordT> coordinates = DistinctPoints(geometry);
    if (coordinates.size() < SmallestHull * Dimension)
        return false;

    qhT state;
    qhT* qh = &state;
    qh_zero(qh, QuietStream());
    int exitCode = RunQhull(qh, coordinates, HullCommand);
    float joggle = 1e-12f;
    while (exitCode != 0) {
        joggle = (joggle + 1e-12f) * 1.2f;
        if (joggle >= JoggleLimit) {
            FreeQhull(qh);
            return false;
        }
        XString command;
        command.Format("qhull Qs QJ%G C-0 Pp W1e-6 E1.0e-8", static_cast<double>(joggle));
        qh_freeqhull(qh, !qh_ALL);
        exitCode = RunQhull(qh, coordinates, command.CStr());
    }
    if (!IsSolid(qh)) {
        FreeQhull(qh);
        return false;
    }

    std::vector<int> vertexIndex(qh->vertex_id, -1);
    vertexT* vertex = nullptr;
    vertexT** vertexp = nullptr;
    FORALLvertices {
        vertexIndex[vertex->id] = m_Vertices.Size();
        m_Vertices.PushBack(ToVector(vertex->point));
    }

    std::vector<int> faceIndex(qh->facet_id, -1);
    facetT* facet = nullptr;
    FORALLfacets {
        faceIndex[facet->id] = m_Faces.Size();
        OccluderHullFace face;
        face.Normal = ToVector(facet->normal);
        setT* ordered = qh_facet3vertex(qh, facet);
        FOREACHvertex_(ordered) face.VertexIndices.PushBack(vertexIndex[vertex->id]);
        qh_settempfree(qh, &ordered);
        face.EdgeIndices.Resize(face.VertexCount());
        for (int32_t& slot : face.EdgeIndices)
            slot = -1;
        m_Faces.PushBack(face);
    }

    // Each pair of neighbours registers its edge once, in the slot of each
    // face that matches the other's place in its neighbour set.
    facetT* neighbor = nullptr;
    facetT** neighborp = nullptr;
    FORALLfacets {
        const int index = faceIndex[facet->id];
        XArray<int32_t> faceEdges;
        int slot = 0;
        FOREACHneighbor_(facet)
        {
            OccluderHullFace& face = m_Faces[index];
            if (slot >= face.EdgeCount())
                break;
            if (face.EdgeIndices[slot] == -1) {
                const int other = faceIndex[neighbor->id];
                int first = -1;
                int second = -1;
                for (int32_t shared : face.VertexIndices)
                    if (other >= 0 && m_Faces[other].VertexIndices.IsHere(shared)) {
                        if (first < 0)
                            first = shared;
                        else
                            second = shared;
                    }
                if (first < 0)
                    first = face.VertexIndices[0];
                if (second < 0)
                    second = first;
                // Out of the hull between both faces: the plane through an
                // edge and a viewpoint that sees one face only is told
                // apart from its opposite by it, also at sharp edges.
                NuVector direction = face.Normal;
                if (other >= 0)
                    direction = face.Normal + m_Faces[other].Normal;
                direction.Normalize();
                const int edge = AddEdge(first, second, direction);
                face.EdgeIndices[slot] = edge;
                const int back = qh_setindex(neighbor->neighbors, facet);
                if (other >= 0 && back >= 0 && back < m_Faces[other].EdgeCount())
                    m_Faces[other].EdgeIndices[back] = edge;
            }
            faceEdges.PushBack(face.EdgeIndices[slot]);
            ++slot;
        }
        if (slot < m_Faces[index].EdgeCount())
            FillMissingEdgeSlots(index, slot, faceEdges);
    }
    FreeQhull(qh);
    return true;
}
