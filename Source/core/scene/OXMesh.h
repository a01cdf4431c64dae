#pragma once
// The geometry that 3D entities show: vertices (position, normal, texture
// coordinates, colours), faces with a material and a channel mask each,
// lines, material channels drawn over the faces, optional vertex weights and
// progressive data. The render engine implements it; building blocks and
// other plug-ins reach a mesh only through these operations, whose order is
// fixed.
//
// Strided accessors answer a pointer to the first element and write the
// distance between elements in bytes: 32 for positions, normals and main
// texture coordinates (one interleaved vertex record), 8 for colours and
// channel coordinates, 16 for face normals. Out-of-range indices are ignored
// or answered with neutral values unless an operation says it does not check.
#include "OXBeObject.h"
#include "NuVector.h"

#include <cstdint>

class OX3dEntity;
class OXMaterial;
class OXMesh;
class OXRenderContext;
class NuFaceTree;
class OXStateChunk;
struct NuBbox;

// The mesh flag word. Bits not listed are unused and cleared by Load.
enum OX_MESH_FLAGS : uint32_t {
    // BaryCenter, Radius and LocalBox are current.
    OX_MESH_BOUNDS_VALID = 0x1,
    OX_MESH_SHOWN = 0x2,
    // Material groups and their render data are current.
    OX_MESH_GROUPS_VALID = 0x4,
    OX_MESH_DRAW_CHANNELS = 0x8,
    // Some face material is alpha-transparent; valid while TRANSPARENCY_KNOWN.
    OX_MESH_TRANSPARENT_FACES = 0x10,
    // Vertex colours are used as they are, without lighting.
    OX_MESH_UNLIT = 0x80,
    OX_MESH_WRAP_U = 0x100,
    OX_MESH_WRAP_V = 0x200,
    OX_MESH_FORCE_TRANSPARENT = 0x1000,
    OX_MESH_TRANSPARENCY_KNOWN = 0x2000,
    // Changed since the last draw; the draw clears all four.
    OX_MESH_UVS_DIRTY = 0x4000,
    OX_MESH_NORMALS_DIRTY = 0x8000,
    OX_MESH_COLORS_DIRTY = 0x10000,
    OX_MESH_POSITIONS_DIRTY = 0x20000,
    // The vertices are deformed from outside (skin, morph); no mesh operation reads it.
    OX_MESH_DEFORMED = 0x40000,
    // The vertex normals come from BuildNormals, so Save does not store them.
    OX_MESH_NORMALS_BUILT = 0x80000,
    OX_MESH_ONE_UV_SAVED = 0x100000,
    OX_MESH_NO_POSITIONS_SAVED = 0x200000,
    OX_MESH_BUILD_STRIPS = 0x400000,
    // The render-data build put every face in one group.
    OX_MESH_SINGLE_GROUP = 0x800000,
    // The next progressive update rebuilds the rendered part's normals.
    OX_MESH_PROGRESSIVE_NORMALS = 0x1000000,
};

// The flag word of a material channel.
enum OX_CHANNEL_FLAGS : uint32_t {
    OX_CHANNEL_ACTIVE = 0x1,
    // The channel has no coordinates of its own and uses the main ones.
    OX_CHANNEL_SHARED_UVS = 0x800000,
    OX_CHANNEL_UNLIT = 0x1000000,
    // Draw marks, set during a draw.
    OX_CHANNEL_IN_STAGE = 0x2000000,
    OX_CHANNEL_STAGE_LIMIT = 0x8000000,
};

// Whole-mesh callback; any result is ignored.
using OXMeshRenderCallback = void (*)(OXRenderContext* renderContext, OX3dEntity* entity, OXMesh* mesh,
                                      void* argument);
// Material-group callback; the material is null for the default group.
using OXMeshGroupRenderCallback = void (*)(OXRenderContext* renderContext, OX3dEntity* entity, OXMesh* mesh,
                                           OXMaterial* material, void* argument);

// What a ray or segment test against a mesh found. Entity is written by the
// caller, never by the mesh routines.
struct OXRayIntersectionDesc {
    OXObject* Entity = nullptr;
    // In the mesh's local space.
    NuVector Point;
    // The face's vertex normals weighted by the hit's barycentric coefficients.
    NuVector Normal;
    float U = 0.0f;
    float V = 0.0f;
    // The hit lies at origin + Distance × direction.
    float Distance = 0.0f;
    int32_t Face = 0;
};

class OXMesh : public OXBeObject
{
public:
    explicit OXMesh(OXContext* context, const char* name = nullptr) : OXBeObject(context, name) {}

    // Transparency, wrapping, lighting and the flag word.
    virtual int IsTransparent() = 0;
    virtual void SetTransparent(int transparent) = 0;
    virtual void SetWrapMode(int mode) = 0;
    virtual int GetWrapMode() = 0;
    virtual void SetLitMode(int lit) = 0;
    virtual int GetLitMode() = 0;
    virtual uint32_t GetFlags() = 0;
    virtual void SetFlags(uint32_t flags) = 0;

    // The vertices a deformer may edit: all of them, or the rendered part of
    // a progressive mesh.
    virtual void* GetEditableVertices(uint32_t* stride) = 0;
    virtual int GetEditableVertexCount() = 0;
    virtual void EditableVerticesMoved(int rebuildNormals = 1, int rebuildFaceNormals = 1) = 0;
    virtual void* GetEditableUVs(uint32_t* stride, int channel = -1) = 0;
    virtual int GetEditableUVCount() = 0;
    virtual void EditableUVsMoved() = 0;

    // Vertices.
    virtual int GetVertexCount() = 0;
    virtual int SetVertexCount(int count) = 0;
    virtual void SetVertexColor(int index, uint32_t color) = 0;
    virtual void SetVertexSpecularColor(int index, uint32_t color) = 0;
    virtual void SetVertexNormal(int index, const NuVector* normal) = 0;
    virtual void SetVertexPosition(int index, const NuVector* position) = 0;
    // channel -1: the main coordinates.
    virtual void SetVertexTextureCoordinates(int index, float u, float v, int channel = -1) = 0;
    virtual void* GetColorsPtr(uint32_t* stride) = 0;
    virtual void* GetSpecularColorsPtr(uint32_t* stride) = 0;
    virtual void* GetNormalsPtr(uint32_t* stride) = 0;
    virtual void* GetPositionsPtr(uint32_t* stride) = 0;
    virtual void* GetTextureCoordinatesPtr(uint32_t* stride, int channel = -1) = 0;
    virtual uint32_t GetVertexColor(int index) = 0;
    virtual uint32_t GetVertexSpecularColor(int index) = 0;
    virtual void GetVertexNormal(int index, NuVector* normal) = 0;
    virtual void GetVertexPosition(int index, NuVector* position) = 0;
    virtual void GetVertexTextureCoordinates(int index, float* u, float* v, int channel = -1) = 0;
    virtual void TranslateVertices(const NuVector* offset) = 0;
    // A null pivot scales about the origin.
    virtual void ScaleVertices(const NuVector* scale, const NuVector* pivot = nullptr) = 0;
    virtual void ScaleVertices3f(float x, float y, float z, const NuVector* pivot = nullptr) = 0;
    virtual void RotateVertices(const NuVector* axis, float angle) = 0;

    // Change notifications.
    virtual void PositionsChanged() = 0;
    virtual void UVsChanged() = 0;
    virtual void NormalsChanged() = 0;
    virtual void ColorsChanged() = 0;

    // Faces.
    virtual int GetFaceCount() = 0;
    virtual int SetFaceCount(int count) = 0;
    virtual uint16_t* GetFaceIndices() = 0;
    virtual void GetFaceVertexIndex(int face, int* a, int* b, int* c) = 0;
    virtual OXMaterial* GetFaceMaterial(int face) = 0;
    virtual const NuVector* GetFaceNormal(int face) = 0;
    // No range check.
    virtual uint16_t GetFaceChannelMask(int face) = 0;
    // No range check.
    virtual NuVector* GetFaceVertex(int face, int corner) = 0;
    virtual void* GetFaceNormalsPtr(uint32_t* stride) = 0;
    virtual void SetFaceVertexIndex(int face, int a, int b, int c) = 0;
    virtual void SetFacesMaterial(const int* faces, int count, OXMaterial* material) = 0;
    virtual void SetFaceMaterial(int face, OXMaterial* material) = 0;
    virtual void SetFaceChannelMask(int face, uint16_t mask) = 0;
    virtual void ReplaceMaterial(OXMaterial* oldMaterial, OXMaterial* newMaterial) = 0;
    virtual uint16_t ChangeFaceChannelMask(int face, uint16_t add, uint16_t remove) = 0;
    virtual void SetAllFacesMaterial(OXMaterial* material) = 0;
    // Every face corner gets its own vertex.
    virtual void UnshareVertices() = 0;

    // Lines, two vertex indices each.
    virtual int SetLineCount(int count) = 0;
    virtual int GetLineCount() = 0;
    virtual uint16_t* GetLineIndices() = 0;
    virtual void SetLine(int line, int a, int b) = 0;
    virtual void GetLine(int line, int* a, int* b) = 0;
    virtual void MakeLineStrip(int firstLine, int count, int firstVertex) = 0;

    // Whole-geometry operations.
    virtual void ClearGeometry(int keepVertices = 0) = 0;
    virtual void ReverseFaceWinding() = 0;
    virtual void RemoveUnusedVertices() = 0;
    virtual void FacesChanged() = 0;

    // Bounding volumes, recomputed on demand.
    virtual float GetRadius() = 0;
    virtual const NuBbox* GetLocalBox() = 0;
    virtual void GetBaryCenter(NuVector* center) = 0;

    // Material channels.
    virtual int GetChannelCount() = 0;
    virtual int AddChannel(OXMaterial* material, int copyUVs = 1) = 0;
    virtual int RemoveChannelByMaterial(OXMaterial* material) = 0;
    virtual void RemoveChannel(int index) = 0;
    virtual int FindChannel(OXMaterial* material) = 0;
    virtual void SetChannelActive(int index, int active) = 0;
    virtual int IsChannelActive(int index) = 0;
    virtual void SetAllChannelsActive(int active) = 0;
    virtual void SetChannelLit(int index, int lit) = 0;
    virtual int IsChannelLit(int index) = 0;
    virtual uint32_t GetChannelFlags(int index) = 0;
    virtual void SetChannelFlags(int index, uint32_t flags) = 0;
    virtual OXMaterial* GetChannelMaterial(int index) = 0;
    virtual uint32_t GetChannelSourceBlend(int index) = 0;
    virtual uint32_t GetChannelDestBlend(int index) = 0;
    virtual void SetChannelMaterial(int index, OXMaterial* material) = 0;
    virtual void SetChannelSourceBlend(int index, uint32_t blend) = 0;
    virtual void SetChannelDestBlend(int index, uint32_t blend) = 0;

    // Normals.
    virtual void BuildNormals() = 0;
    virtual void BuildFaceNormals() = 0;

    // Drawing and its callbacks.
    virtual int Render(OXRenderContext* renderContext, OX3dEntity* entity) = 0;
    virtual int AddPreRenderCallback(OXMeshRenderCallback function, void* argument, int temporary = 0) = 0;
    virtual int RemovePreRenderCallback(OXMeshRenderCallback function, void* argument) = 0;
    virtual int AddPostRenderCallback(OXMeshRenderCallback function, void* argument, int temporary = 0) = 0;
    virtual int RemovePostRenderCallback(OXMeshRenderCallback function, void* argument) = 0;
    virtual void SetRenderCallback(OXMeshRenderCallback function, void* argument) = 0;
    virtual void RemoveRenderCallback() = 0;
    virtual int RemoveAllCallbacks() = 0;

    // The materials of the faces, without the default group.
    virtual int GetMaterialCount() = 0;
    virtual OXMaterial* GetMaterial(int index) = 0;

    // Vertex weights. The single-weight accessors do not check the index.
    virtual int GetVertexWeightsCount() = 0;
    virtual void SetVertexWeightsCount(int count) = 0;
    virtual float* GetVertexWeightsPtr() = 0;
    virtual float GetVertexWeight(int index) = 0;
    virtual void SetVertexWeight(int index, float weight) = 0;

    // Reads only the vertex section of a saved mesh.
    virtual OXERROR LoadVertices(OXStateChunk* chunk) = 0;

    // Progressive meshes.
    virtual void SetRenderedVertexCount(int count) = 0;
    virtual int GetRenderedVertexCount() = 0;
    virtual OXERROR BuildProgressiveMesh() = 0;
    virtual void DestroyProgressiveMesh() = 0;
    virtual int IsProgressive() = 0;
    virtual void EnableProgressiveMorph(int enable) = 0;
    virtual int IsProgressiveMorphEnabled() = 0;
    virtual void SetProgressiveMorphStep(int step) = 0;
    virtual int GetProgressiveMorphStep() = 0;

    // Material-group callbacks.
    virtual int AddMaterialGroupPreRenderCallback(OXMeshGroupRenderCallback function, void* argument,
                                                  int temporary = 0) = 0;
    virtual int RemoveMaterialGroupPreRenderCallback(OXMeshGroupRenderCallback function, void* argument) = 0;
    virtual int AddMaterialGroupPostRenderCallback(OXMeshGroupRenderCallback function, void* argument,
                                                   int temporary = 0) = 0;
    virtual int RemoveMaterialGroupPostRenderCallback(OXMeshGroupRenderCallback function, void* argument) = 0;

    virtual int RemoveChannelByMaterial2(OXMaterial* material) = 0;

    // Behind the interface's last slot: the bounding-volume hierarchy over
    // the faces in the mesh's space, built on the first call after the
    // positions, faces or face normals changed (writers through the raw
    // arrays say so by PositionsChanged or FacesChanged); null when the
    // mesh keeps none.
    virtual const NuFaceTree* GetFaceTree() { return nullptr; }

    static OXMesh* Cast(OXObject* object);
};
