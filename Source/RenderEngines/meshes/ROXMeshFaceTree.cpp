// The mesh's face tree: built on demand from the current positions and
// faces, kept until the geometry revision, a count or an array moves.
#include "ROXMeshFaceTree.h"

#include "ROXMesh.h"

const NuFaceTree* ROXMesh::GetFaceTree()
{
    const ROXMeshFaceTree* record = GetFaceTreeRecord();
    return record ? &record->Tree : nullptr;
}

// Callers share one cached record, so a call after a geometry change can pay for a whole rebuild.
const ROXMeshFaceTree* ROXMesh::GetFaceTreeRecord()
{
    // An empty mesh gets null, which also keeps the [0] accesses below inside their arrays.
    if (m_Faces.Size() <= 0 || m_Vertices.Size() <= 0)
        return nullptr;
    ROXMeshFaceTree* record = m_FaceTree.get();
    // The arrays are compared by address only, so an edit in place must change m_GeometryRevision
    // or the old tree is returned.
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
    // Positions and normals are read from inside the vertex and face records, hence the two
    // strides.
    record->Tree.Build(&m_Vertices[0].Position, sizeof(OXMeshVertex), vertexCount, m_FaceIndices.Begin(), faceCount,
                       &m_Faces[0].Normal, sizeof(OXMeshFace));
    record->Revision = m_GeometryRevision;
    record->VertexCount = vertexCount;
    record->FaceCount = faceCount;
    record->Positions = m_Vertices.Begin();
    record->Indices = m_FaceIndices.Begin();
    return record;
}
