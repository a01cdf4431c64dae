// Occluder hulls of composition meshes: positions and faces come from the
// input as they would from a file, the face normals from the input or made
// from the positions, then the shadow planes from a viewpoint of the input.
// Every index the hull keeps stays in range and, from finite data, every
// plane is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzBytes.h"
#include "OccluderHull.h"

namespace {

constexpr int MaximumVertices = 64;
constexpr int MaximumFaces = 96;

// Copies the bits instead of converting the number, so NaN, infinities and denormals can all come
// from the input.
float NextFloat(FuzzBytes& bytes)
{
    const int32_t word = bytes.NextInt();
    float value = 0.0f;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Separate statements fix the order x, y, z. As arguments of one call, the reads could happen in
// any order and the same input could mean different vectors on different compilers.
NuVector NextVector(FuzzBytes& bytes)
{
    const float x = NextFloat(bytes);
    const float y = NextFloat(bytes);
    const float z = NextFloat(bytes);
    return NuVector(x, y, z);
}

bool IsFinite(const NuVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Far enough from overflow that every product of the planes stays finite.
bool IsBounded(const NuVector& v)
{
    return IsFinite(v) && std::fabs(v.x) < 1e6f && std::fabs(v.y) < 1e6f && std::fabs(v.z) < 1e6f;
}

// Aborts on an index outside the hull's own arrays. A face's edge index may also be -1, while
// vertex indices must name an existing vertex.
void CheckIndices(const OccluderHull& hull)
{
    const int vertices = hull.Vertices().Size();
    const int edges = hull.Edges().Size();
    for (const OccluderHullFace& face : hull.Faces()) {
        for (int32_t vertex : face.VertexIndices)
            if (vertex < 0 || vertex >= vertices)
                std::abort();
        for (int32_t edge : face.EdgeIndices)
            if (edge < -1 || edge >= edges)
                std::abort();
    }
    for (const OccluderHullEdge& edge : hull.Edges())
        if (edge.First < 0 || edge.First >= vertices || edge.Second < 0 || edge.Second >= vertices)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes bytes(data, size);
    // The remainder by 65 allows 0 to 64 vertices, so an empty mesh is tried too: a byte of 200
    // gives 5.
    const int vertexCount = bytes.Next() % (MaximumVertices + 1);
    std::vector<NuVector> positions;
    // Stays true only while the input's numbers are tame enough to demand finite planes. It
    // relaxes only that last check; index and counter checks apply to every input.
    bool bounded = true;
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        positions.push_back(NextVector(bytes));
        bounded = bounded && IsBounded(positions.back());
    }
    const int faceCount = bytes.Next() % (MaximumFaces + 1);
    const bool givenNormals = bytes.Next() & 1;
    std::vector<uint16_t> faces;
    std::vector<NuVector> normals;
    for (int face = 0; face < faceCount; ++face) {
        // Corners are kept as read, even beyond vertexCount, so Build also meets faces that name
        // vertices which do not exist.
        uint16_t corners[3];
        for (uint16_t& corner : corners)
            corner = static_cast<uint16_t>(bytes.Next() | (bytes.Next() << 8));
        faces.insert(faces.end(), corners, corners + 3);
        NuVector normal;
        if (givenNormals) {
            // Corners are tested before positions is indexed; a face that fails keeps the default
            // normal. Otherwise the normal is the cross product of the two sides leaving the first
            // corner: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
            normal = NextVector(bytes);
        } else if (corners[0] < vertexCount && corners[1] < vertexCount && corners[2] < vertexCount) {
            normal = NuVector::Cross(positions[corners[1]] - positions[corners[0]],
                                     positions[corners[2]] - positions[corners[0]]);
            normal.Normalize();
        }
        // Normals need only be finite, not below the 1e6 limit set for positions.
        bounded = bounded && IsFinite(normal);
        normals.push_back(normal);
    }

    OccluderMeshGeometry geometry;
    // geometry holds plain pointers into the vectors, so they must not grow or go away before
    // Build has run. The strides equal the element size because the vectors are tightly packed.
    geometry.Positions = reinterpret_cast<const uint8_t*>(positions.data());
    geometry.PositionStride = sizeof(NuVector);
    geometry.VertexCount = vertexCount;
    geometry.FaceIndices = faces.data();
    geometry.FaceCount = faceCount;
    geometry.FaceNormals = reinterpret_cast<const uint8_t*>(normals.data());
    geometry.FaceNormalStride = sizeof(NuVector);
    OccluderHull hull;
    hull.Build(geometry);
    // Checked before any planes are computed, so a bad index is caught at Build rather than later.
    CheckIndices(hull);

    OccluderViewpoint viewpoint;
    viewpoint.Position = NextVector(bytes);
    viewpoint.Direction = NextVector(bytes);
    viewpoint.Direction.Normalize();
    NuMatrix world;
    world.SetPosition(NextVector(bytes));
    // The direction is tested after Normalize, so a vector that does not normalize to finite
    // numbers also lifts the demand for finite planes.
    bounded = bounded && IsBounded(viewpoint.Position) && IsFinite(viewpoint.Direction) && IsBounded(world.GetPosition());
    NuMatrix inverse;
    Nu3DInverseMatrix(inverse, world);
    XArray<NuVector> points;
    XArray<NuPlane> planes;
    // The second pass reuses the hull and points as the first left them, to show state carried
    // over between calls. planes is emptied so that each pass checks only its own.
    for (int pass = 0; pass < 2; ++pass) {
        planes.Resize(0);
        hull.ComputeShadowPlanes(world, inverse, viewpoint, points, planes);
        // Unless the hull is flat, every edge counter must be back at zero after each call, ready
        // for the next.
        for (const OccluderHullEdge& edge : hull.Edges())
            if (!hull.IsFlat() && edge.Counter != 0)
                std::abort();
        for (const NuPlane& plane : planes)
            if (bounded && (!IsFinite(plane.Normal) || !std::isfinite(plane.D)))
                std::abort();
    }
    return 0;
}
