#pragma once
// The shape an occluder hides with, in the space of its mesh: the convex
// hull of the mesh's vertex positions, or the outline of a flat mesh; and
// the planes that bound the region hidden behind it as seen from a
// viewpoint. The hull is built once per mesh and kept by the portal manager.
#include <cstdint>

#include "NuMatrix.h"
#include "NuPlane.h"
#include "NuVector.h"
#include "XArray.h"
#include "XClassArray.h"

class OX3dEntity;
class OXMesh;

struct OccluderHullFace
{
    // In the order qhull's three-dimensional facet query returns them.
    XArray<int32_t> VertexIndices;
    // One slot per vertex for a hull face, none for a flat outline's face;
    // -1 while a slot has no edge.
    XArray<int32_t> EdgeIndices;
    // Outward, of unit length.
    NuVector Normal;

    int VertexCount() const { return VertexIndices.Size(); }
    int EdgeCount() const { return EdgeIndices.Size(); }
};

struct OccluderHullEdge
{
    int32_t First = 0;
    int32_t Second = 0;
    // Points out of the hull at this edge.
    NuVector Direction;
    // A hull's scratch count of front-facing faces, 0 between two plane
    // computations; for a flat outline the number of triangles using the edge.
    int32_t Counter = 0;
};

// Where the occluder is seen from, in world space.
struct OccluderViewpoint
{
    NuVector Position;
    // Of unit length.
    NuVector Direction;
};

// A mesh's geometry as the hull reads it: strided positions (three floats
// at the start of each record) and face normals, three 16-bit vertex
// indices per face.
struct OccluderMeshGeometry
{
    const uint8_t* Positions = nullptr;
    uint32_t PositionStride = 0;
    int VertexCount = 0;
    const uint16_t* FaceIndices = nullptr;
    int FaceCount = 0;
    const uint8_t* FaceNormals = nullptr;
    uint32_t FaceNormalStride = 0;

    static OccluderMeshGeometry Of(OXMesh& mesh);
    NuVector Position(int vertex) const;
    NuVector FaceNormal(int face) const;
};

class OccluderHull
{
public:
    // Fills the hull from an empty one; it stays empty when qhull fails,
    // or when a position is not finite.
    void Build(OXMesh& mesh);
    void Build(const OccluderMeshGeometry& geometry);
    void BuildFlat(const OccluderMeshGeometry& geometry, int vertexCount);

    // Clears the point list and appends to the plane list the planes whose
    // negative sides together make the region hidden behind the hull.
    // Nothing is appended when the hull has no edges, or when the viewpoint
    // sees no face of it from outside.
    void ComputeShadowPlanes(OX3dEntity& occluder, const OccluderViewpoint& viewpoint, XArray<NuVector>& points,
                             XArray<NuPlane>& planes);
    void ComputeShadowPlanes(const NuMatrix& world, const NuMatrix& inverseWorld, const OccluderViewpoint& viewpoint,
                             XArray<NuVector>& points, XArray<NuPlane>& planes);

    const XClassArray<OccluderHullFace>& Faces() const { return m_Faces; }
    const XArray<NuVector>& Vertices() const { return m_Vertices; }
    const XArray<OccluderHullEdge>& Edges() const { return m_Edges; }
    int IsFlat() const { return m_Flat; }
    bool IsEmpty() const { return m_Faces.Size() == 0 && m_Vertices.Size() == 0 && m_Edges.Size() == 0; }

private:
    void Clear();
    bool BuildWithQhull(const OccluderMeshGeometry& geometry);
    bool FrontNormal(const NuVector& localViewpoint, NuVector& normal);
    void FillMissingEdgeSlots(int face, int firstSlot, XArray<int32_t>& faceEdges);
    bool HasEdge(const XArray<int32_t>& edges, int first, int second) const;
    int AddEdge(int first, int second, const NuVector& direction);

    XClassArray<OccluderHullFace> m_Faces;
    XArray<NuVector> m_Vertices;
    XArray<OccluderHullEdge> m_Edges;
    int32_t m_Flat = 0;
    // Scratch of the plane computation: the vertices of the faces seen.
    XArray<int32_t> m_FrontVertices;
};

// 1 when the positions lie in one plane within an absolute 2^-23 of the
// plane through the first three, else 0; two points or fewer are flat.
int IsPlanarPointSet(const uint8_t* positions, uint32_t stride, int count);
