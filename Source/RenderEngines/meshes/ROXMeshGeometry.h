#pragma once
// The geometry routines that work on a mesh's arrays. The first four are
// reached through process-wide pointers that InitMeshGeometryFunctions
// installs once at plug-in start (null before), so every caller shares the
// same code without virtual dispatch.
#include "NuVector.h"

#include <cstdint>

class OXMaterial;
class OXMesh;
struct NuMatrix;
struct OXMeshFace;
struct OXMeshVertex;
struct OXRayIntersectionDesc;

// Unit normal of each face (zero for a degenerate face); three indices per face.
using ROXBuildFaceNormalsFunction = void (*)(OXMeshFace* faces, const uint16_t* indices, int faceCount,
                                             OXMeshVertex* vertices, int vertexCount);
// Face normals, then each vertex's normal as the normalised sum of the
// normals of the faces naming it (zero for a vertex no face uses).
using ROXBuildVertexNormalsFunction = void (*)(OXMeshFace* faces, const uint16_t* indices, int faceCount,
                                               OXMeshVertex* vertices, int vertexCount);
// Normalises the Normal of count vertex records.
using ROXNormalizeVectorArrayFunction = void (*)(OXMeshVertex* vertices, int count);
// Number of faces the ray (segment 0) or segment (segment non-zero, from
// origin to origin + direction) meets, 0 for none. The record, when given,
// receives the nearest hit in the mesh's local space; its Entity is the
// caller's. entityWorld is the world matrix of the entity showing the mesh.
using ROXIntersectMeshSegmentFunction = int (*)(OXMesh* mesh, const NuVector* origin, const NuVector* direction,
                                                OXRayIntersectionDesc* description, int segment,
                                                const NuMatrix* entityWorld);

extern ROXBuildFaceNormalsFunction BuildFaceNormals;
extern ROXBuildVertexNormalsFunction BuildVertexNormals;
extern ROXIntersectMeshSegmentFunction IntersectMeshSegment;
extern ROXNormalizeVectorArrayFunction NormalizeVectorArray;

void InitMeshGeometryFunctions();

// IntersectMeshSegment by the walk over every face, without the mesh's face
// tree: the same answers, in time proportional to the faces.
int IntersectMeshSegmentByWalk(OXMesh* mesh, const NuVector* origin, const NuVector* direction,
                               OXRayIntersectionDesc* description, int segment, const NuMatrix* entityWorld);

// The mesh normalisation: one Newton-Raphson step on the reciprocal square
// root estimate; vectors of squared length up to 1.1920929e-7 stay as they are.
void NormalizeMeshNormal(NuVector& vector);

// 1 when the texel of the material's first texture at (u, v), placed by the
// material's address mode, reaches its alpha reference; 1 without a
// material, texture or reference.
int AlphaTestTexel(OXMaterial* material, float u, float v);
