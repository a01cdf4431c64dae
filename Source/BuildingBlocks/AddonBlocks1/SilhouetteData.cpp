/*
 * Finds the outline of a mesh as a light sees it and extrudes it into shadow volume quads.
 * BuildSilhouetteData welds vertices by position and records which face lies across each edge;
 * UpdateSilhouetteFacings marks faces as lit or unlit; BuildSilhouetteQuads walks the lit faces
 * and emits a quad where the neighbour is unlit or absent. The three share one SilhouetteData
 * record and must run in that order. The builder extrudes from its own light position, so that has
 * to be the one the facings were computed for.
 */
#include "SilhouetteData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "OXMesh.h"
#include "XHashTable.h"

namespace {

// Positions weld when equal in value. The bits of each coordinate are mixed
// (0 and -0 alike): a sum of the coordinates would put a mesh of small
// extent into a handful of buckets.
struct PositionHash
{
    static uint32_t Bits(float value)
    {
        // PositionEqual finds -0 and 0 equal, so both must hash alike or the table could miss the
        // match; adding +0 turns -0 into +0 and changes no other number.
        const float positiveZero = value + 0.0f;
        uint32_t bits = 0;
        std::memcpy(&bits, &positiveZero, sizeof(bits));
        return bits;
    }
    uint32_t operator()(const NuVector& position) const
    {
        uint32_t hash = Bits(position.x) * 0x9E3779B1u;
        hash = (hash ^ (hash >> 15) ^ Bits(position.y)) * 0x85EBCA77u;
        hash = (hash ^ (hash >> 13) ^ Bits(position.z)) * 0xC2B2AE3Du;
        return hash ^ (hash >> 16);
    }
};

struct PositionEqual
{
    // A NaN coordinate equals nothing, itself included, so a vertex that has one is never welded.
    bool operator()(const NuVector& a, const NuVector& b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

// An edge by its welded vertices, the smaller in the high word.
struct EdgeHash
{
    uint32_t operator()(uint64_t key) const
    {
        const uint32_t hash = (static_cast<uint32_t>(key >> 32) * 0x9E3779B1u) ^ static_cast<uint32_t>(key);
        return (hash ^ (hash >> 16)) * 0x85EBCA6Bu;
    }
};

struct EdgeFaces
{
    int First = 0;
    int Second = NoNeighbourFace;
};

using PositionTable = XHashTable<int, NuVector, PositionHash, PositionEqual>;
using EdgeTable = XHashTable<EdgeFaces, uint64_t, EdgeHash>;

uint64_t EdgeKey(int a, int b)
{
    // Two faces may run along their shared edge in opposite directions; ordering the ends gives
    // both one key, so (7, 3) and (3, 7) both yield 0x0000000300000007.
    const auto smaller = static_cast<uint32_t>(std::min(a, b));
    const auto larger = static_cast<uint32_t>(std::max(a, b));
    return static_cast<uint64_t>(smaller) << 32 | larger;
}

NuVector PositionAt(const uint8_t* positions, uint32_t stride, int vertex)
{
    NuVector position;
    std::memcpy(&position, positions + static_cast<size_t>(vertex) * stride, sizeof(position));
    return position;
}

NuVector NeverEqualPosition()
{
    // All bits set is a NaN in IEEE floats and differs from every value, so the first comparison
    // in UpdateSilhouetteFacings counts as a move.
    const uint32_t allBits = 0xFFFFFFFFu;
    float never = 0.0f;
    std::memcpy(&never, &allBits, sizeof(never));
    return NuVector(never, never, never);
}

// Maps each vertex to the first one at the same position: if vertices 0, 4 and 6 coincide, entries
// 4 and 6 both hold 0.
std::vector<int> WeldedVertices(const uint8_t* positions, uint32_t stride, int vertexCount)
{
    std::vector<int> weld(static_cast<size_t>(vertexCount));
    PositionTable first(vertexCount + 1);
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        const NuVector position = PositionAt(positions, stride, vertex);
        auto [entry, added] = first.TestInsert(position, vertex);
        weld[vertex] = added ? vertex : *entry;
    }
    return weld;
}

bool FaceCorners(const uint16_t* faceIndices, int face, int vertexCount, int corners[3])
{
    // On false, corners is only partly checked and must not be used.
    for (int corner = 0; corner < 3; ++corner) {
        corners[corner] = faceIndices[face * 3 + corner];
        if (corners[corner] >= vertexCount)
            return false;
    }
    return true;
}

// Face numbers a 16-bit neighbour cannot hold count as no neighbour.
uint16_t NeighbourOf(int face)
{
    return face >= 0 && face < NoNeighbourFace ? static_cast<uint16_t>(face) : NoNeighbourFace;
}

} // namespace

int BuildSilhouetteData(SilhouetteData& record, OXMesh& mesh)
{
    if ((mesh.GetFlags() & DeferredSilhouetteFlag) && record.BuildDeferrals < 1) {
        ++record.BuildDeferrals;
        return 0;
    }
    record.Flags = 0;
    record.LastLightPosition = NeverEqualPosition();
    record.VertexCount = mesh.GetVertexCount();
    uint32_t stride = 0;
    const auto* positions = static_cast<const uint8_t*>(mesh.GetPositionsPtr(&stride));
    if (!positions)
        return 0;
    const int vertexCount = std::max(record.VertexCount, 0);
    const std::vector<int> weld = WeldedVertices(positions, stride, vertexCount);

    const uint16_t* faceIndices = mesh.GetFaceIndices();
    record.FaceCount = faceIndices ? std::max(mesh.GetFaceCount(), 0) : 0;
    EdgeTable edges(3 * record.FaceCount + 1);
    std::vector<uint64_t> faceEdges(static_cast<size_t>(record.FaceCount) * 3, 0);
    for (int face = 0; face < record.FaceCount; ++face) {
        int corners[3];
        // A face with a bad index enters no edge, so it is nobody's neighbour. The second pass
        // skips it too and never looks up its zero keys.
        if (!FaceCorners(faceIndices, face, vertexCount, corners))
            continue;
        for (int edge = 0; edge < 3; ++edge) {
            const uint64_t key = EdgeKey(weld[corners[edge]], weld[corners[(edge + 1) % 3]]);
            faceEdges[static_cast<size_t>(face) * 3 + edge] = key;
            auto [entry, added] = edges.TestInsert(key, EdgeFaces{ face, NoNeighbourFace });
            // A third face on the same edge replaces Second: with faces 2, 5 and 9, face 2 gets
            // neighbour 9, while 5 and 9 both get 2.
            if (!added)
                entry->Second = face;
        }
    }

    // This takes a second pass because Second is settled only once all faces have entered their
    // edges.
    record.Faces.assign(static_cast<size_t>(record.FaceCount), SilhouetteFace());
    for (int face = 0; face < record.FaceCount; ++face) {
        int corners[3];
        if (!FaceCorners(faceIndices, face, vertexCount, corners))
            continue;
        SilhouetteFace& entry = record.Faces[face];
        for (int edge = 0; edge < 3; ++edge) {
            const EdgeFaces* faces = edges.FindPtr(faceEdges[static_cast<size_t>(face) * 3 + edge]);
            if (faces)
                entry.Neighbours[edge] = NeighbourOf(faces->First == face ? faces->Second : faces->First);
        }
    }
    return 1;
}

void UpdateSilhouetteFacings(SilhouetteData& record, OXMesh& mesh, const NuVector& localLight)
{
    const bool moved = localLight.x != record.LastLightPosition.x || localLight.y != record.LastLightPosition.y ||
                       localLight.z != record.LastLightPosition.z;
    if (!moved && !(record.Flags & SilhouetteData::DirtyFlag))
        return;
    record.LastLightPosition = localLight;
    record.Flags &= ~SilhouetteData::DirtyFlag;
    uint32_t stride = 0;
    uint32_t normalStride = 0;
    const auto* positions = static_cast<const uint8_t*>(mesh.GetPositionsPtr(&stride));
    const auto* normals = static_cast<const uint8_t*>(mesh.GetFaceNormalsPtr(&normalStride));
    const uint16_t* faceIndices = mesh.GetFaceIndices();
    if (!positions || !faceIndices)
        return;
    const int vertexCount = mesh.GetVertexCount();
    const int faceCount = std::min({ record.FaceCount, mesh.GetFaceCount(), static_cast<int>(record.Faces.size()) });
    for (int face = 0; face < faceCount; ++face) {
        int corners[3];
        if (!FaceCorners(faceIndices, face, vertexCount, corners))
            continue;
        const NuVector first = PositionAt(positions, stride, corners[0]);
        NuVector normal;
        if (normals) {
            std::memcpy(&normal, normals + static_cast<size_t>(face) * normalStride, sizeof(normal));
        } else {
            // The length does not matter, since only the sign of the dot product is used.
            normal = CrossProduct(PositionAt(positions, stride, corners[1]) - first,
                                  PositionAt(positions, stride, corners[2]) - first);
        }
        // Negative means the light is on the side the normal points to: light (0, 0, 10), corner
        // (0, 0, 0) and normal (0, 0, 1) give -10, so FacingLight. A light in the face's plane
        // gives 0 and counts as FacingAway.
        record.Faces[face].Facing = DotProduct(first - localLight, normal) < 0.0f ? FacingLight : FacingAway;
    }
}

int ShadowVolumeBuilder::BuildSilhouetteQuads(SilhouetteData& record, VolumeBatchTarget& target)
{
    uint32_t stride = 0;
    const auto* positions = static_cast<const uint8_t*>(m_Mesh.GetPositionsPtr(&stride));
    const uint16_t* faceIndices = m_Mesh.GetFaceIndices();
    const int vertexCount = std::max(m_Mesh.GetVertexCount(), 0);
    const int faceCount = std::min({ record.FaceCount, m_Mesh.GetFaceCount(), static_cast<int>(record.Faces.size()) });
    if (!positions || !faceIndices || faceCount <= 0)
        return 0;
    record.Remap.assign(static_cast<size_t>(vertexCount), -1);
    const int vertexRoom = std::min(VolumeBatchVertices, 2 * vertexCount);
    // Three edges of six indices make 18 per face; the product is 64-bit so that a large face
    // count cannot overflow it.
    const int indexRoom = static_cast<int>(std::min<int64_t>(VolumeBatchIndices, int64_t{ 18 } * faceCount));

    VolumeBatch batch;
    bool open = false;
    // The vertices of the open batch, to forget their remap when it closes.
    std::vector<int32_t>& batchSources = record.BatchSources;
    batchSources.clear();
    int quads = 0;
    const auto close = [&] {
        if (open && batch.IndexCount > 0)
            target.Close(batch);
        // Slots restart at 0 in the next batch, so stale entries would point at the wrong
        // vertices. Undoing just the vertices used spares clearing the whole table.
        for (int32_t source : batchSources)
            record.Remap[source] = -1;
        batchSources.clear();
        open = false;
    };
    const auto emit = [&](int source) {
        if (record.Remap[source] >= 0)
            return record.Remap[source];
        const int slot = batch.VertexCount;
        const NuVector near = PositionAt(positions, stride, source);
        // With the light at (0, 10, 0), a vertex at (0, 8, 0) and factor 5, the offset is 5 * (0,
        // -2, 0) and the far copy lands at (0, -2, 0).
        const NuVector far = near + (near - m_Light) * m_RangeFactor;
        std::memcpy(batch.Positions + static_cast<size_t>(slot) * batch.PositionStride, &near, sizeof(near));
        std::memcpy(batch.Positions + static_cast<size_t>(slot + 1) * batch.PositionStride, &far, sizeof(far));
        batch.VertexCount += 2;
        record.Remap[source] = slot;
        batchSources.push_back(source);
        return slot;
    };

    for (int face = 0; face < faceCount; ++face) {
        const SilhouetteFace& entry = record.Faces[face];
        if (entry.Facing != FacingLight)
            continue;
        int corners[3];
        if (!FaceCorners(faceIndices, face, vertexCount, corners))
            continue;
        for (int edge = 0; edge < 3; ++edge) {
            const uint16_t neighbour = entry.Neighbours[edge];
            // An edge between two lit faces lies inside the outline. One without a neighbour, or
            // whose neighbour number is past the current count, is treated as outline.
            if (neighbour != NoNeighbourFace && neighbour < faceCount && record.Faces[neighbour].Facing != FacingAway)
                continue;
            // Allows for two new vertex pairs even when an end is already in the batch. A mesh of
            // 3 vertices has room for 6, so after one edge (4 used) the next opens a new batch.
            if (open && (batch.VertexCount + 4 > vertexRoom || batch.IndexCount + 6 > indexRoom))
                close();
            if (!open) {
                batch = VolumeBatch();
                if (!target.Open(vertexRoom, indexRoom, batch) || !batch.Positions || !batch.Indices)
                    return quads;
                open = true;
            }
            const int a = emit(corners[edge]);
            const int b = emit(corners[(edge + 1) % 3]);
            uint16_t* indices = batch.Indices + batch.IndexCount;
            // A vertex takes two slots, near then far. With a = 0 and b = 2 the triangles are 0 1
            // 2 and 2 1 3, wound the same way, so both halves of the quad count alike in the
            // stencil.
            indices[0] = static_cast<uint16_t>(a);
            indices[1] = static_cast<uint16_t>(a + 1);
            indices[2] = static_cast<uint16_t>(b);
            indices[3] = static_cast<uint16_t>(b);
            indices[4] = static_cast<uint16_t>(a + 1);
            indices[5] = static_cast<uint16_t>(b + 1);
            batch.IndexCount += 6;
            ++quads;
        }
    }
    close();
    return quads;
}
