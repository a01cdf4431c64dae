/*
 * Computes normals and segment hits for indexed triangles in plain loops over arrays the caller
 * owns and sizes. Callers reach the routines through four global pointers, which are null until
 * InitMeshGeometryFunctions sets them, so that has to run first. One helper derives the face
 * normal for both the normal builders and the segment test, so they agree on winding.
 */
#include "ROXMeshGeometry.h"

#include "NuIntersect.h"
#include "NuRay.h"

#include <cstring>

ROXBuildFaceNormalsFunction BuildFaceNormals = nullptr;
ROXBuildVertexNormalsFunction BuildVertexNormals = nullptr;
ROXIntersectMeshSegmentFunction IntersectMeshSegment = nullptr;
ROXNormalizeVectorArrayFunction NormalizeVectorArray = nullptr;

namespace {

// Winding sets the sign: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), and swapping the last two
// gives (0,0,-1).
NuVector FaceNormal(const NuVector* positions, const uint16_t* face)
{
    const NuVector& a = positions[face[0]];
    return Normalize(CrossProduct(positions[face[1]] - a, positions[face[2]] - a));
}

// No vertex count is passed, so positions must reach every index found in faces.
void ComputeFaceNormals(NuVector* faceNormals, const NuVector* positions, const uint16_t* faces, int faceCount)
{
    for (int face = 0; face < faceCount; ++face)
        faceNormals[face] = FaceNormal(positions, faces + 3 * face);
}

void ComputeVertexNormals(NuVector* vertexNormals, NuVector* faceNormals, const NuVector* positions, int vertexCount,
                          const uint16_t* faces, int faceCount)
{
    ComputeFaceNormals(faceNormals, positions, faces, faceCount);
    // Cleared first because the next loop adds to whatever is there.
    for (int vertex = 0; vertex < vertexCount; ++vertex)
        vertexNormals[vertex] = NuVector(0.0f, 0.0f, 0.0f);
    // Each face adds its unit normal, not one scaled by area, so a small face weighs as much as a
    // large one.
    for (int face = 0; face < faceCount; ++face)
        for (int corner = 0; corner < 3; ++corner) {
            const int vertex = faces[3 * face + corner];
            // vertexCount bounds the writes to vertexNormals; a corner at or past it adds nothing.
            if (vertex < vertexCount)
                vertexNormals[vertex] += faceNormals[face];
        }
    for (int vertex = 0; vertex < vertexCount; ++vertex)
        vertexNormals[vertex].Normalize();
}

// Tests every face, and leaves hit, distance and faceIndex untouched when it returns 0.
int IntersectSegmentWithFaces(const NuVector& start, const NuVector& end, const NuVector* positions,
                              const uint16_t* faces, int faceCount, NuVector& hit, float& distance, int& faceIndex)
{
    const NuRay segment = NuRay::FromPoints(start, end);
    int found = 0;
    for (int face = 0; face < faceCount; ++face) {
        const uint16_t* corners = faces + 3 * face;
        NuVector faceHit;
        float faceDistance = 0.0f;
        if (!NuIntersect::SegmentFace(segment, positions[corners[0]], positions[corners[1]], positions[corners[2]],
                                      FaceNormal(positions, corners), faceHit, faceDistance))
            continue;
        // The first hit is taken whatever distance held on entry. After that only a strictly
        // nearer one wins: distances 0.6, 0.3, 0.3 on faces 0, 1, 2 give face 1.
        if (!found || faceDistance < distance) {
            hit = faceHit;
            distance = faceDistance;
            faceIndex = face;
            found = 1;
        }
    }
    return found;
}

void NormalizeStridedVectors(void* vectors, int count, int stride)
{
    uint8_t* bytes = static_cast<uint8_t*>(vectors);
    for (int index = 0; index < count; ++index, bytes += stride) {
        NuVector vector;
        // Copied out and back because the vector may lie unaligned inside a larger record. With a
        // stride of 32 the vectors start at bytes 0, 32 and 64, and the bytes between them are not
        // touched.
        std::memcpy(&vector, bytes, sizeof(NuVector));
        vector.Normalize();
        std::memcpy(bytes, &vector, sizeof(NuVector));
    }
}

} // namespace

void InitMeshGeometryFunctions()
{
    BuildFaceNormals = ComputeFaceNormals;
    BuildVertexNormals = ComputeVertexNormals;
    IntersectMeshSegment = IntersectSegmentWithFaces;
    NormalizeVectorArray = NormalizeStridedVectors;
}
