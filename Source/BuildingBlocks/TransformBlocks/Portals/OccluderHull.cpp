// The hull's geometry, the flat outline and the shadow planes; the convex
// hull itself comes from qhull in OccluderHullQhull.cpp.
#include "OccluderHull.h"

#include <cmath>
#include <cstring>

#include "OX3dEntity.h"
#include "OXMesh.h"
#include "XHashTable.h"

namespace {

NuVector ReadVector(const uint8_t* records, uint32_t stride, int index)
{
    float value[3];
    std::memcpy(value, records + static_cast<size_t>(index) * stride, sizeof(value));
    return NuVector(value[0], value[1], value[2]);
}

bool IsFinite(const NuVector& vector)
{
    return std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
}

// v / |v|, or v unchanged when it is too short to name a direction.
NuVector Unit(NuVector vector)
{
    vector.Normalize();
    return vector;
}

} // namespace

OccluderMeshGeometry OccluderMeshGeometry::Of(OXMesh& mesh)
{
    OccluderMeshGeometry geometry;
    geometry.Positions = static_cast<const uint8_t*>(mesh.GetPositionsPtr(&geometry.PositionStride));
    geometry.VertexCount = geometry.Positions ? mesh.GetVertexCount() : 0;
    geometry.FaceIndices = mesh.GetFaceIndices();
    geometry.FaceNormals = static_cast<const uint8_t*>(mesh.GetFaceNormalsPtr(&geometry.FaceNormalStride));
    geometry.FaceCount = geometry.FaceIndices && geometry.FaceNormals ? mesh.GetFaceCount() : 0;
    return geometry;
}

NuVector OccluderMeshGeometry::Position(int vertex) const { return ReadVector(Positions, PositionStride, vertex); }

NuVector OccluderMeshGeometry::FaceNormal(int face) const { return ReadVector(FaceNormals, FaceNormalStride, face); }

int IsPlanarPointSet(const uint8_t* positions, uint32_t stride, int count)
{
    if (count <= 2 || !positions)
        return 1;
    const NuVector origin = ReadVector(positions, stride, 0);
    NuVector normal =
        NuVector::Cross(ReadVector(positions, stride, 1) - origin, ReadVector(positions, stride, 2) - origin);
    if (normal.SquareMagnitude() <= NuEpsilon)
        normal = NuVector(0.0f, 0.0f, 1.0f);
    else
        normal.Normalize();
    const float distance = origin.Dot(normal);
    for (int index = 3; index < count; ++index)
        if (std::fabs(ReadVector(positions, stride, index).Dot(normal) - distance) > NuEpsilon)
            return 0;
    return 1;
}

void OccluderHull::Clear()
{
    m_Faces.Clear();
    m_Vertices.Clear();
    m_Edges.Clear();
    m_Flat = 0;
}

void OccluderHull::Build(OXMesh& mesh) { Build(OccluderMeshGeometry::Of(mesh)); }

void OccluderHull::Build(const OccluderMeshGeometry& geometry)
{
    Clear();
    const int count = geometry.Positions ? geometry.VertexCount : 0;
    // A non-finite position would reach qhull and every plane made from it.
    for (int vertex = 0; vertex < count; ++vertex)
        if (!IsFinite(geometry.Position(vertex)))
            return;
    if (IsPlanarPointSet(geometry.Positions, geometry.PositionStride, count)) {
        BuildFlat(geometry, count);
        return;
    }
    if (!BuildWithQhull(geometry))
        Clear();
}

void OccluderHull::BuildFlat(const OccluderMeshGeometry& geometry, int vertexCount)
{
    Clear();
    m_Flat = 1;
    const int faceCount = geometry.FaceIndices && geometry.FaceNormals ? geometry.FaceCount : 0;
    if (faceCount > 0 && !IsFinite(geometry.FaceNormal(0)))
        return;
    // Every triangle edge once, in the order first seen, counting the
    // triangles that share it; keyed by the vertex pair, smaller first.
    XArray<OccluderHullEdge> edges;
    XHashTable<int, uint32_t> edgeByPair;
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t* corners = geometry.FaceIndices + static_cast<size_t>(face) * 3;
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount)
            continue;
        const NuVector normal = geometry.FaceNormal(face);
        if (!IsFinite(normal))
            continue;
        for (int side = 0; side < 3; ++side) {
            const int from = corners[side];
            const int to = corners[(side + 1) % 3];
            const int first = from < to ? from : to;
            const int second = from < to ? to : from;
            const uint32_t pair = (static_cast<uint32_t>(first) << 16) | static_cast<uint32_t>(second);
            if (int* known = edgeByPair.FindPtr(pair)) {
                ++edges[*known].Counter;
                continue;
            }
            OccluderHullEdge edge;
            edge.First = first;
            edge.Second = second;
            edge.Direction = NuVector::Cross(geometry.Position(to) - geometry.Position(from), normal);
            edge.Counter = 1;
            edgeByPair.Insert(pair, edges.Size());
            edges.PushBack(edge);
        }
    }
    // The boundary, its vertices numbered in order of first use.
    XArray<int32_t> renumbered;
    renumbered.Resize(vertexCount);
    for (int32_t& index : renumbered)
        index = -1;
    auto vertexOf = [&](int meshVertex) {
        if (renumbered[meshVertex] < 0) {
            renumbered[meshVertex] = m_Vertices.Size();
            m_Vertices.PushBack(geometry.Position(meshVertex));
        }
        return renumbered[meshVertex];
    };
    for (OccluderHullEdge edge : edges) {
        if (edge.Counter != 1)
            continue;
        edge.First = vertexOf(edge.First);
        edge.Second = vertexOf(edge.Second);
        m_Edges.PushBack(edge);
    }
    OccluderHullFace outline;
    if (faceCount > 0)
        outline.Normal = geometry.FaceNormal(0);
    m_Faces.PushBack(outline);
}

int OccluderHull::AddEdge(int first, int second, const NuVector& direction)
{
    OccluderHullEdge edge;
    edge.First = first;
    edge.Second = second;
    edge.Direction = direction;
    m_Edges.PushBack(edge);
    return m_Edges.Size() - 1;
}

bool OccluderHull::HasEdge(const XArray<int32_t>& edges, int first, int second) const
{
    for (int32_t index : edges) {
        if (index < 0)
            continue;
        const OccluderHullEdge& edge = m_Edges[index];
        if ((edge.First == first && edge.Second == second) || (edge.First == second && edge.Second == first))
            return true;
    }
    return false;
}

// Slots left without a neighbour take the face's consecutive vertex pairs
// that no edge of the face covers yet, the closing pair last.
void OccluderHull::FillMissingEdgeSlots(int faceIndex, int firstSlot, XArray<int32_t>& faceEdges)
{
    OccluderHullFace& face = m_Faces[faceIndex];
    const int count = face.VertexCount();
    for (int slot = firstSlot; slot < face.EdgeCount(); ++slot) {
        int first = -1;
        int second = -1;
        for (int vertex = 0; vertex + 1 < count && first < 0; ++vertex)
            if (!HasEdge(faceEdges, face.VertexIndices[vertex], face.VertexIndices[vertex + 1])) {
                first = face.VertexIndices[vertex];
                second = face.VertexIndices[vertex + 1];
            }
        const bool closing = first < 0;
        if (closing && count > 0 && !HasEdge(faceEdges, face.VertexIndices[count - 1], face.VertexIndices[0])) {
            first = face.VertexIndices[count - 1];
            second = face.VertexIndices[0];
        }
        if (first >= 0) {
            face.EdgeIndices[slot] = AddEdge(first, second, face.Normal);
            faceEdges.PushBack(face.EdgeIndices[slot]);
        }
        if (closing)
            return;
    }
}

void OccluderHull::ComputeShadowPlanes(OX3dEntity& occluder, const OccluderViewpoint& viewpoint,
                                       XArray<NuVector>& points, XArray<NuPlane>& planes)
{
    ComputeShadowPlanes(occluder.GetWorldMatrix(), occluder.GetInverseWorldMatrix(), viewpoint, points, planes);
}

// The sum of the normals of the faces the viewpoint sees, each of their
// edges counted once per such face and their vertices listed; a flat
// outline's normal turned towards the viewpoint, with all its vertices.
// False when no face is seen: the viewpoint is inside.
bool OccluderHull::FrontNormal(const NuVector& localViewpoint, NuVector& normal)
{
    m_FrontVertices.Resize(0);
    if (m_Flat) {
        normal = m_Faces.Size() > 0 ? m_Faces[0].Normal : NuVector();
        if (m_Vertices.Size() > 0 && (m_Vertices[0] - localViewpoint).Dot(normal) > 0.0f)
            normal = -normal;
        for (int vertex = 0; vertex < m_Vertices.Size(); ++vertex)
            m_FrontVertices.PushBack(vertex);
        return true;
    }
    normal = NuVector();
    for (const OccluderHullFace& face : m_Faces) {
        if (face.VertexCount() == 0)
            continue;
        NuVector centroid;
        for (int32_t vertex : face.VertexIndices)
            centroid += m_Vertices[vertex];
        centroid *= 1.0f / static_cast<float>(face.VertexCount());
        if ((centroid - localViewpoint).Dot(face.Normal) > NuEpsilon)
            continue;
        normal += face.Normal;
        for (int32_t edge : face.EdgeIndices)
            if (edge >= 0)
                ++m_Edges[edge].Counter;
        for (int32_t vertex : face.VertexIndices)
            m_FrontVertices.PushBack(vertex);
    }
    return m_FrontVertices.Size() > 0;
}

void OccluderHull::ComputeShadowPlanes(const NuMatrix& world, const NuMatrix& inverseWorld,
                                       const OccluderViewpoint& viewpoint, XArray<NuVector>& points,
                                       XArray<NuPlane>& planes)
{
    points.Resize(0);
    if (m_Edges.Size() == 0)
        return;
    const NuVector& eye = viewpoint.Position;
    NuVector front;
    if (!FrontNormal(eye * inverseWorld, front))
        return;
    const int firstPlane = planes.Size();
    // Side planes through the viewpoint and each silhouette edge: the edge
    // of one seen face and one unseen face, or any edge of a flat outline.
    for (OccluderHullEdge& edge : m_Edges) {
        if (edge.Counter == 1) {
            const NuVector a = m_Vertices[edge.First] * world;
            const NuVector b = m_Vertices[edge.Second] * world;
            points.PushBack(a);
            points.PushBack(b);
            NuVector normal = NuVector::Cross(a - eye, b - eye);
            if (normal.SquareMagnitude() <= NuEpsilon)
                normal = NuVector(0.0f, 0.0f, 1.0f);
            else
                normal.Normalize();
            float distance = -normal.Dot(eye);
            if (normal.Dot(NuRotateVector(world, edge.Direction)) < 0.0f) {
                normal = -normal;
                distance = -distance;
            }
            planes.PushBack(NuPlane(normal, distance));
        }
        if (!m_Flat)
            edge.Counter = 0;
    }
    if (planes.Size() == firstPlane)
        return;
    NuVector back = NuRotateVector(world, front);
    const float length = back.Magnitude();
    if (!(length > NuEpsilon)) {
        // Front normals that cancel give no direction: no plane set at all.
        planes.Resize(firstPlane);
        return;
    }
    back = Unit(back * (1.0f / length));
    // The back plane faces the viewer and lies beyond every point of the
    // faces it sees, so a point behind it and inside the side planes has
    // the hull between it and the viewer. (Through the silhouette point
    // farthest along the view direction it could cut through those faces
    // when the occluder is seen off the view axis.)
    float nearest = 0.0f;
    for (int index = 0; index < m_FrontVertices.Size(); ++index) {
        const float height = back.Dot(m_Vertices[m_FrontVertices[index]] * world);
        if (index == 0 || height < nearest)
            nearest = height;
    }
    planes.PushBack(NuPlane(back, -nearest));
}
