/*
 * Edits a mesh in place: it rebuilds normals, moves vertices, changes how faces share them, and
 * swaps or drops material groups. Vertex records, colours, weights and channel coordinates run in
 * parallel by vertex index, while faces, lines and skins refer to vertices by that index. An edit
 * that renumbers vertices therefore builds a table from old index to new, with -1 for a vertex
 * that is gone, and passes it on to the line indices and, after compaction, to the skins. Edits
 * end by raising the geometry revision or by calling FacesChanged or EditableVerticesMoved where
 * derived data is affected.
 */
#include "ROXMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXMaterialGroup.h"
#include "OXSkin.h"
#include "ROXMeshNormals.h"
#include "ROXProgressiveMesh.h"

namespace {

constexpr OX_CLASSID PatchMeshClassId = 53;
// Compared with a squared length, so vectors shorter than about 0.000345 count as tiny.
constexpr float NormalizeThreshold = 1.1920929e-7f;
// Indices 0 to 65535 fit in uint16_t, which makes 65536 vertices the most that faces can name.
constexpr int MaxVertexCount = 65536;

// One Newton-Raphson step on the reciprocal square root; tiny vectors stay as they are.
void NormalizeInPlace(NuVector& vector)
{
    const float squared = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
    if (squared <= NormalizeThreshold)
        return;
    const float estimate = 1.0f / std::sqrt(squared);
    // The step refines the estimate: for squared = 4 the estimate is 0.5 and the factor 1.5 - 0.5
    // * 4 * 0.25 = 1, so an exact estimate is left unchanged.
    vector = vector * (estimate * (1.5f - 0.5f * squared * estimate * estimate));
}

} // namespace

// Normals

void ROXMesh::ComputeFaceNormals()
{
    ++m_GeometryRevision;
    ComputeMeshFaceNormals(m_Faces.Begin(), m_FaceIndices.Begin(), m_Faces.Size(), m_Vertices.Begin(),
                           m_Vertices.Size());
}

void ROXMesh::ComputeVertexNormals()
{
    ++m_GeometryRevision;
    const int vertexCount = m_Vertices.Size();
    const MeshNormalSumBuffer buffer(vertexCount);
    OXMeshNormalSum* sums = buffer.Sums();
    // The sums have to be filled for the whole mesh before the next call, which turns them into
    // the vertex normals.
    ComputeMeshFaceNormalsAndSums(m_Faces.Begin(), m_FaceIndices.Begin(), m_Faces.Size(), m_Vertices.Begin(),
                                  vertexCount, sums);
    NormalizeMeshNormalSums(sums, m_Vertices.Begin(), vertexCount);
}

void ROXMesh::BuildFaceNormals()
{
    if (m_Faces.Size() && m_Vertices.Size())
        ComputeFaceNormals();
}

// The flags are set even when there are no faces or vertices and nothing was computed.
void ROXMesh::BuildNormals()
{
    if (m_Faces.Size() && m_Vertices.Size())
        ComputeVertexNormals();
    m_Flags |= OX_MESH_NORMALS_BUILT | OX_MESH_NORMALS_DIRTY;
}

// Vertex transforms

void ROXMesh::TranslateVertices(const NuVector* offset)
{
    const int count = GetEditableVertexCount();
    if (!offset || count <= 0 || !m_Vertices.Size())
        return;
    // The editable count need not match the array, so the loop stops at the smaller of the two.
    for (int index = 0; index < count && index < m_Vertices.Size(); ++index)
        m_Vertices[index].Position += *offset;
    EditableVerticesMoved(1, 0);
}

// Scales about the pivot, or about the origin when pivot is null. With pivot x = 1 and scale x =
// 3, a vertex at x = 2 goes to (2 - 1) * 3 + 1 = 4. A null scale leaves the mesh untouched.
void ROXMesh::ScaleVertices(const NuVector* scale, const NuVector* pivot)
{
    const int count = GetEditableVertexCount();
    if (!scale || count <= 0 || !m_Vertices.Size())
        return;
    const NuVector origin = pivot ? *pivot : NuVector(0.0f, 0.0f, 0.0f);
    // Patch meshes keep their stored normals here and pass a different first argument to the
    // notification below.
    const bool scaleNormals = GetClassID() != PatchMeshClassId;
    for (int index = 0; index < count && index < m_Vertices.Size(); ++index) {
        OXMeshVertex& vertex = m_Vertices[index];
        const NuVector p = vertex.Position - origin;
        vertex.Position = NuVector(p.x * scale->x, p.y * scale->y, p.z * scale->z) + origin;
        if (scaleNormals) {
            vertex.Normal =
                NuVector(vertex.Normal.x * scale->x, vertex.Normal.y * scale->y, vertex.Normal.z * scale->z);
            NormalizeInPlace(vertex.Normal);
        }
    }
    if (scaleNormals)
        EditableVerticesMoved(0, 1);
    else
        EditableVerticesMoved(1, 1);
}

void ROXMesh::ScaleVertices3f(float x, float y, float z, const NuVector* pivot)
{
    const NuVector scale(x, y, z);
    ScaleVertices(&scale, pivot);
}

void ROXMesh::RotateVertices(const NuVector* axis, float angle)
{
    const int count = GetEditableVertexCount();
    if (!axis || count <= 0 || !m_Vertices.Size())
        return;
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, *axis, angle);
    for (int index = 0; index < count && index < m_Vertices.Size(); ++index) {
        const NuVector p = m_Vertices[index].Position;
        // The position is a row vector multiplied by the matrix: p.x weights row 0, p.y row 1 and
        // p.z row 2. Only the upper 3x3 part is read, so the turn is about the origin.
        m_Vertices[index].Position =
            NuVector(p.x * rotation.Data[0][0] + p.y * rotation.Data[1][0] + p.z * rotation.Data[2][0],
                     p.x * rotation.Data[0][1] + p.y * rotation.Data[1][1] + p.z * rotation.Data[2][1],
                     p.x * rotation.Data[0][2] + p.y * rotation.Data[1][2] + p.z * rotation.Data[2][2]);
    }
    EditableVerticesMoved(1, 0);
}

// Topology

void ROXMesh::UnshareVertices()
{
    // Vertex indices are 16-bit: a corner past 65,535 could not be named.
    const int indexCount = m_FaceIndices.Size();
    if (indexCount > MaxVertexCount)
        return;
    // The old records are copied first because the loop writes over the same arrays while later
    // corners still need the original values.
    XArray<OXMeshVertex> oldVertices = m_Vertices;
    XArray<OXMeshVertexColor> oldColors = m_VertexColors;
    XArray<float> oldWeights;
    if (m_VertexWeights)
        oldWeights = *m_VertexWeights;
    SetVertexCount(indexCount);
    const int oldCount = oldVertices.Size();
    // A line follows the first copy of each of its vertices; one whose vertex has no copy goes.
    XArray<int32_t> firstCopy;
    firstCopy.Resize(oldCount);
    for (int32_t& copy : firstCopy)
        copy = -1;
    for (int index = 0; index < indexCount; ++index) {
        const int source = m_FaceIndices[index];
        if (source < oldCount && firstCopy[source] < 0)
            firstCopy[source] = index;
        // A corner naming a vertex that does not exist gets a fresh vertex.
        if (source < oldCount) {
            m_Vertices[index] = oldVertices[source];
            m_VertexColors[index] = oldColors[source];
            if (m_VertexWeights && source < oldWeights.Size())
                (*m_VertexWeights)[index] = oldWeights[source];
        }
        m_FaceIndices[index] = static_cast<uint16_t>(index);
    }
    RemapLines(firstCopy);
    FacesChanged();
}

// Rewrites line ends through a table indexed by old vertex number, and drops a line if either end
// maps to -1 or lies beyond the table. Kept lines are packed forward in the same array, which
// works because kept never passes line.
void ROXMesh::RemapLines(const XArray<int32_t>& table)
{
    int kept = 0;
    const int lineCount = GetLineCount();
    for (int line = 0; line < lineCount; ++line) {
        const int a = m_LineIndices[2 * line];
        const int b = m_LineIndices[2 * line + 1];
        const int newA = a < table.Size() ? table[a] : -1;
        const int newB = b < table.Size() ? table[b] : -1;
        if (newA < 0 || newB < 0)
            continue;
        m_LineIndices[2 * kept] = static_cast<uint16_t>(newA);
        m_LineIndices[2 * kept + 1] = static_cast<uint16_t>(newB);
        ++kept;
    }
    m_LineIndices.Resize(2 * kept);
}

void ROXMesh::RemoveUnusedVertices()
{
    XArray<int32_t> table;
    CompactUsedVertices(table);
}

// Drops faces with a zero normal, then vertices that no face uses, and leaves the old-to-new
// mapping in table. The stored normals are read as they are, so they must be current before the
// call. Lines don't keep a vertex alive: a line whose end is unused goes with it.
void ROXMesh::CompactUsedVertices(XArray<int32_t>& table)
{
    int faceCount = m_Faces.Size();
    const int originalFaceCount = faceCount;
    for (int face = 0; face < faceCount;) {
        const NuVector& n = m_Faces[face].Normal;
        if (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f) {
            ++face;
            continue;
        }
        --faceCount;
        // The last face fills the gap, and face isn't advanced, so the face just moved in is
        // tested next. Face order is not preserved.
        if (face != faceCount) {
            m_Faces[face] = m_Faces[faceCount];
            for (int corner = 0; corner < 3; ++corner)
                m_FaceIndices[3 * face + corner] = m_FaceIndices[3 * faceCount + corner];
        }
    }
    if (faceCount != originalFaceCount)
        SetFaceCount(faceCount);

    const int vertexCount = m_Vertices.Size();
    table.Resize(vertexCount);
    for (int index = 0; index < vertexCount; ++index)
        table[index] = -1;
    for (int index = 0; index < m_FaceIndices.Size(); ++index)
        if (m_FaceIndices[index] < vertexCount)
            table[m_FaceIndices[index]] = 0;
    // table: -1 unused, 0 used; then the compaction writes the new indices.
    XArray<uint8_t> used;
    used.Resize(vertexCount);
    for (int index = 0; index < vertexCount; ++index) {
        used[index] = table[index] == 0 ? 1 : 0;
        table[index] = -1;
    }
    int remaining = vertexCount;
    // Fills each gap from the end with the highest used vertex. With five vertices of which 0, 3
    // and 4 are used, 4 moves to 1 and 3 to 2, leaving three vertices and the table {0,-1,-1,2,1}.
    // The table is indexed by old number, so the entry of a filled gap stays -1.
    for (int low = 0; low < remaining; ++low) {
        if (used[low]) {
            table[low] = low;
            continue;
        }
        int high = remaining - 1;
        while (high > low && !used[high])
            --high;
        if (high > low) {
            MoveVertex(high, low);
            used[low] = 1;
            used[high] = 0;
            table[high] = low;
            remaining = high;
        } else {
            // Nothing used is left from low upwards, so the mesh ends here and the loop stops.
            remaining = low;
        }
    }
    const bool verticesRemoved = remaining != vertexCount;
    if (verticesRemoved) {
        m_Vertices.Resize(remaining);
        m_VertexColors.Resize(remaining);
        TrimPerVertexArrays(remaining);
        m_Flags &= ~OX_MESH_BOUNDS_VALID;
        ++m_GeometryRevision;
        for (int index = 0; index < m_FaceIndices.Size(); ++index) {
            const int source = m_FaceIndices[index];
            // A corner that named a vertex outside the old range falls back to vertex 0.
            m_FaceIndices[index] =
                static_cast<uint16_t>(source < vertexCount && table[source] >= 0 ? table[source] : 0);
        }
    }
    // With no vertex removed the table maps each index to itself, so lines and skins need no
    // change.
    if (verticesRemoved) {
        RemapLines(table);
        RemapSkins(table);
    }
    if (verticesRemoved || faceCount != originalFaceCount)
        FacesChanged();
}

// Everything kept per vertex moves with it: its records, its weight and its
// own coordinates in every channel.
void ROXMesh::MoveVertex(int from, int to)
{
    m_Vertices[to] = m_Vertices[from];
    m_VertexColors[to] = m_VertexColors[from];
    // Compaction moves vertices only downwards, so testing from also covers to.
    if (m_VertexWeights && from < m_VertexWeights->Size())
        (*m_VertexWeights)[to] = (*m_VertexWeights)[from];
    for (OXMeshChannel& channel : m_Channels)
        if (channel.UVs && from < channel.UVs->Size())
            (*channel.UVs)[to] = (*channel.UVs)[from];
}

// Only shortens: an array already at or below count keeps its size.
void ROXMesh::TrimPerVertexArrays(int count)
{
    if (m_VertexWeights && m_VertexWeights->Size() > count)
        m_VertexWeights->Resize(count);
    for (OXMeshChannel& channel : m_Channels)
        if (channel.UVs && channel.UVs->Size() > count)
            channel.UVs->Resize(count);
}

void ROXMesh::RemapSkins(const XArray<int32_t>& table)
{
    if (!m_Context)
        return;
    const XObjectPointerArray& entities = m_Context->GetObjectListByType(OXCID_3DENTITY, 1);
    for (OXObject* object : entities) {
        OX3dEntity* entity = OX3dEntity::Cast(object);
        // Skins belong to entities rather than to the mesh, so each entity currently showing this
        // mesh is looked up through the context.
        if (entity && entity->GetCurrentMesh() == static_cast<OXMesh*>(this))
            if (OXSkin* skin = entity->GetSkin())
                skin->RemapVertices(table);
    }
}

// Swaps the second and third corners, so (0,1,2) becomes (0,2,1) and the first corner stays in
// place.
void ROXMesh::ReverseFaceWinding()
{
    for (int face = 0; face < m_Faces.Size(); ++face) {
        const uint16_t second = m_FaceIndices[3 * face + 1];
        m_FaceIndices[3 * face + 1] = m_FaceIndices[3 * face + 2];
        m_FaceIndices[3 * face + 2] = second;
    }
    FacesChanged();
    EditableVerticesMoved(1, 1);
}

// Materials

void ROXMesh::RemoveMaterialGroup(int index)
{
    if (index <= 0 || index >= m_MaterialGroups.Size())
        return;
    // Owed list entries refer to the group by pointer, so they are purged before the group is
    // deleted.
    if (m_Progressive) {
        std::vector<OXOwedListOrder>& owed = m_Progressive->OwedOrder.Lists;
        const OXMaterialGroup* removed = m_MaterialGroups[index];
        owed.erase(std::remove_if(owed.begin(), owed.end(),
                                  [removed](const OXOwedListOrder& list) { return list.Group == removed; }),
                   owed.end());
    }
    delete m_MaterialGroups[index];
    m_MaterialGroups.RemoveAt(index);
    for (OXMeshFace& face : m_Faces)
        if (face.MaterialIndex > index)
            --face.MaterialIndex;
}

// Acts on the first group that holds oldMaterial. A group above 0 takes the new material directly,
// or, when that is null, hands its faces to group 0 and is removed. If the match is group 0, that
// group stays as it is and its faces move to a group for newMaterial.
void ROXMesh::ReplaceMaterial(OXMaterial* oldMaterial, OXMaterial* newMaterial)
{
    if (oldMaterial == newMaterial)
        return;
    int found = -1;
    for (int index = 0; index < m_MaterialGroups.Size() && found < 0; ++index)
        if (m_MaterialGroups[index]->Material == oldMaterial)
            found = index;
    if (found < 0)
        return;
    if (found > 0 && newMaterial) {
        // Face indices stay valid because only the group's material pointer changes.
        m_MaterialGroups[found]->Material = newMaterial;
        return;
    }
    if (found > 0) {
        for (OXMeshFace& face : m_Faces)
            if (face.MaterialIndex == found)
                face.MaterialIndex = 0;
        RemoveMaterialGroup(found);
        FacesChanged();
        return;
    }
    const uint16_t target = static_cast<uint16_t>(FindOrAddMaterialGroup(newMaterial));
    for (OXMeshFace& face : m_Faces)
        if (face.MaterialIndex == 0)
            face.MaterialIndex = target;
    FacesChanged();
}

// Lines, faces, channels and material groups go in either case; keepVertices spares the vertices,
// their colours and their weights.
void ROXMesh::ClearGeometry(int keepVertices)
{
    m_Faces.Clear();
    m_FaceIndices.Clear();
    m_LineIndices.Clear();
    // The default group stays, so that no material takes its place; the
    // groups are rebuilt on their next use.
    OXMaterial* defaultMaterial = m_MaterialGroups.Size() ? m_MaterialGroups[0]->Material : nullptr;
    DestroyMaterialGroups();
    m_MaterialGroups.PushBack(new OXMaterialGroup(defaultMaterial));
    m_Flags &= ~OX_MESH_GROUPS_VALID;
    RemoveAllChannels();
    if (!keepVertices) {
        m_Vertices.Clear();
        m_VertexColors.Clear();
        delete m_VertexWeights;
        m_VertexWeights = nullptr;
    }
}
