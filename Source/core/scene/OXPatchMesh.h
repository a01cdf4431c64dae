#pragma once
// A mesh whose surface is given by cubic Bezier patches, quadrilateral and
// triangular: patch vertices (the corners), tangent vectors (the side and
// interior control points), edges telling which patches share a side, and
// per-corner texture coordinates for each texture channel. Its triangles
// are the tessellation of the patches, rebuilt lazily after a change.
//
// Texture channel -1 is the mesh's own coordinates, channel c >= 0 feeds the
// mesh's material channel c. Index arguments are checked: an index out of
// range or a null pointer makes a setter do nothing and a getter answer 0,
// null or leave its output alone.
#include "Nu2DVector.h"
#include "NuVector.h"
#include "OXMesh.h"

#include <cstdint>

enum OX_PATCH_TYPE : int32_t {
    OX_PATCH_TRIANGLE = 3,
    OX_PATCH_QUAD = 4,
};

enum OX_PATCHMESH_FLAGS : uint32_t {
    // The triangles are up to date.
    OX_PATCHMESH_TESSELLATED = 0x1,
    // The tessellation ends with BuildNormals.
    OX_PATCHMESH_COMPUTENORMALS = 0x2,
    OX_PATCHMESH_MATERIALSSET = 0x4,
    // The side tangents are derived from the patch vertices before each tessellation.
    OX_PATCHMESH_AUTOTANGENTS = 0x8,
};

struct OXPatch {
    // OX_PATCH_TRIANGLE or OX_PATCH_QUAD; other types are kept, never tessellated.
    int32_t type = 0;
    // Two patches sharing an edge are smoothed together when their sets share a bit.
    uint32_t smoothingGroups = 0xFFFFFFFF;
    // Patch vertex indices, in order around the patch (a triangle uses three).
    int16_t corners[4] = {0, 0, 0, 0};
    // Two per side: side s runs from corner s to corner s + 1; entry 2s is
    // the control point next to corner s, 2s + 1 the one next to corner s + 1.
    int16_t tangents[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // Tangent vector indices of the interior control points, one per corner.
    int16_t interiors[4] = {0, 0, 0, 0};
    // The edge of each side.
    int16_t edges[4] = {0, 0, 0, 0};
    // Object id of the patch's material; 0 for none.
    uint32_t material = 0;
    // Nine quartic side points of a triangle patch, owned by the mesh.
    NuVector* auxPoints = nullptr;
};

struct OXPatchEdge {
    int16_t start = 0;
    int16_t startTangent = 0;
    int16_t endTangent = 0;
    int16_t end = 0;
    // Patch indices; -1 for none.
    int16_t firstPatch = -1;
    int16_t secondPatch = -1;
};
static_assert(sizeof(OXPatchEdge) == 12);

// The texture coordinates of one patch in one channel: an index into the
// channel's UVs per corner (-1 or out of range: none).
struct OXUVPatch {
    int16_t indices[4] = {-1, -1, -1, -1};
};
static_assert(sizeof(OXUVPatch) == 8);

class OXPatchMesh : public virtual OXMesh
{
public:
    static constexpr OX_CLASSID ClassID = 53;

    virtual int ReservedOperation1() = 0;
    virtual int ReservedOperation2() = 0;

    // Tessellation. The level is the number of extra points per patch side.
    virtual void SetTessellationLevel(int level) = 0;
    virtual int GetTessellationLevel() = 0;
    virtual void Tessellate() = 0;
    virtual void ClearTessellation() = 0;
    virtual void ClearPatches() = 0;
    virtual void ComputeTrianglePatchAux(int patch) = 0;
    virtual void ComputePatchInteriors(int patch) = 0;
    virtual uint32_t GetPatchFlags() = 0;
    virtual void SetPatchFlags(uint32_t flags) = 0;

    // Patch vertices and tangent vectors share one block, vertices first.
    virtual void SetVertexVectorCounts(int vertices, int tangents) = 0;
    virtual int GetPatchVertexCount() = 0;
    virtual void SetPatchVertex(int index, const NuVector* position) = 0;
    virtual void GetPatchVertex(int index, NuVector* position) = 0;
    virtual NuVector* GetPatchVertices() = 0;
    virtual int GetTangentVectorCount() = 0;
    virtual void SetTangentVector(int index, const NuVector* vector) = 0;
    virtual void GetTangentVector(int index, NuVector* vector) = 0;
    virtual NuVector* GetTangentVectors() = 0;

    // Edges.
    virtual void SetEdgeCount(int count) = 0;
    virtual int GetEdgeCount() = 0;
    virtual void SetEdge(int index, const OXPatchEdge* edge) = 0;
    virtual void GetEdge(int index, OXPatchEdge* edge) = 0;
    virtual OXPatchEdge* GetEdges() = 0;

    // Patches. A copy handed out never carries the auxiliary points.
    virtual void SetPatchCount(int count) = 0;
    virtual int GetPatchCount() = 0;
    virtual void SetPatch(int index, const OXPatch* patch) = 0;
    virtual void GetPatch(int index, OXPatch* patch) = 0;
    virtual uint32_t GetPatchSmoothingGroup(int index) = 0;
    virtual void SetPatchSmoothingGroup(int index, uint32_t groups) = 0;
    virtual OXMaterial* GetPatchMaterial(int index) = 0;
    virtual void SetPatchMaterial(int index, OXMaterial* material) = 0;
    virtual OXPatch* GetPatches() = 0;

    // Texture channels.
    virtual void SetUVPatchCount(int count, int channel = -1) = 0;
    virtual int GetUVPatchCount(int channel = -1) = 0;
    virtual void SetUVPatch(int index, const OXUVPatch* uvPatch, int channel = -1) = 0;
    virtual void GetUVPatch(int index, OXUVPatch* uvPatch, int channel = -1) = 0;
    virtual OXUVPatch* GetUVPatches(int channel = -1) = 0;
    virtual void SetUVCount(int count, int channel = -1) = 0;
    virtual int GetUVCount(int channel = -1) = 0;
    virtual void SetUV(int index, float u, float v, int channel = -1) = 0;
    virtual void GetUV(int index, float* u, float* v, int channel = -1) = 0;
    virtual Nu2DVector* GetUVs(int channel = -1) = 0;

    static OXPatchMesh* Cast(OXObject* object);
};
