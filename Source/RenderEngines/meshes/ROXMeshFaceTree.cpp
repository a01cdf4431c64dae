// The mesh's face tree: built on demand from the current positions and
// faces, kept until the geometry revision, a count or an array moves.
#include "ROXMeshFaceTree.h"

#include <cmath>

#include "ROXMesh.h"

namespace {

// A stored normal this close (on every axis) to the corners' own normal
// leaves a hit within NormalSlack of the corners' box.
constexpr float SteadyNormalTolerance = 1e-5f;

// Where the stored plane meets a line inside the face's projection, it lies
// off the true plane by at most the normals' difference times the face's
// size, over the dominant normal component (at least 1/sqrt(3)).
constexpr float SlackPerSize = 4.0f * SteadyNormalTolerance;

} // namespace

const NuFaceTree* ROXMesh::GetFaceTree()
{
    const ROXMeshFaceTree* record = GetFaceTreeRecord();
    return record ? &record->Tree : nullptr;
}

const ROXMeshFaceTree* ROXMesh::GetFaceTreeRecord()
{
    if (m_Faces.Size() <= 0 || m_Vertices.Size() <= 0)
        return nullptr;
    ROXMeshFaceTree* record = m_FaceTree.get();
    if (record && record->Revision == m_GeometryRevision && record->VertexCount == m_Vertices.Size() &&
        record->FaceCount == m_Faces.Size() && record->Positions == m_Vertices.Begin() &&
        record->Indices == m_FaceIndices.Begin())
        return record;
    if (!record) {
        m_FaceTree = std::make_unique<ROXMeshFaceTree>();
        record = m_FaceTree.get();
    }
    const int vertexCount = m_Vertices.Size();
    const int faceCount = m_Faces.Size();
    record->Tree.Build(&m_Vertices[0].Position, sizeof(OXMeshVertex), vertexCount, m_FaceIndices.Begin(), faceCount);
    record->UnsteadyNormals.clear();
    float largestSize = 0.0f;
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t* corners = &m_FaceIndices[3 * face];
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
            continue;
        const NuVector& p0 = m_Vertices[corners[0]].Position;
        const NuVector& p1 = m_Vertices[corners[1]].Position;
        const NuVector& p2 = m_Vertices[corners[2]].Position;
        const NuVector n = CrossProduct(p1 - p0, p2 - p0);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const NuVector& stored = m_Faces[face].Normal;
        bool steady = length > 0.0f && std::isfinite(length);
        if (steady) {
            const NuVector unit = n * (1.0f / length);
            for (int axis = 0; axis < 3; ++axis)
                steady = steady && std::fabs(unit[axis] - stored[axis]) <= SteadyNormalTolerance;
        }
        if (!steady) {
            record->UnsteadyNormals.push_back(face);
            continue;
        }
        for (int axis = 0; axis < 3; ++axis) {
            const float size = std::fmax(std::fabs(p1[axis] - p0[axis]),
                                         std::fmax(std::fabs(p2[axis] - p0[axis]), std::fabs(p2[axis] - p1[axis])));
            largestSize = std::fmax(largestSize, size);
        }
    }
    record->NormalSlack = SlackPerSize * 3.0f * largestSize;
    record->Revision = m_GeometryRevision;
    record->VertexCount = vertexCount;
    record->FaceCount = faceCount;
    record->Positions = m_Vertices.Begin();
    record->Indices = m_FaceIndices.Begin();
    return record;
}
