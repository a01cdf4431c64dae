#pragma once
// The four geometry routines meshes and 3D entities call through global
// pointers, installed by InitMeshGeometryFunctions. Faces are three 16-bit
// vertex indices each.
#include "NuVector.h"

#include <cstdint>

// One unit normal per face.
using ROXBuildFaceNormalsFunction = void (*)(NuVector* faceNormals, const NuVector* positions,
                                             const uint16_t* faces, int faceCount);
// Face normals, then each vertex's normal as the unit sum of the normals of
// the faces that use it.
using ROXBuildVertexNormalsFunction = void (*)(NuVector* vertexNormals, NuVector* faceNormals,
                                               const NuVector* positions, int vertexCount, const uint16_t* faces,
                                               int faceCount);
// 1 when the segment meets a face: the nearest hit's point, distance along
// the segment (0 to 1) and face index.
using ROXIntersectMeshSegmentFunction = int (*)(const NuVector& start, const NuVector& end,
                                                const NuVector* positions, const uint16_t* faces, int faceCount,
                                                NuVector& hit, float& distance, int& faceIndex);
// Normalises count vectors lying stride bytes apart.
using ROXNormalizeVectorArrayFunction = void (*)(void* vectors, int count, int stride);

extern ROXBuildFaceNormalsFunction BuildFaceNormals;
extern ROXBuildVertexNormalsFunction BuildVertexNormals;
extern ROXIntersectMeshSegmentFunction IntersectMeshSegment;
extern ROXNormalizeVectorArrayFunction NormalizeVectorArray;

void InitMeshGeometryFunctions();
