#pragma once
// The render engine's mesh: flat arrays of vertices, colours, faces, lines
// and material channels, plus the render data built from them on demand
// (material groups, their index lists and private vertices) and the vertex
// and index buffers a static mesh ends up in. Derived data sits behind a
// flag bit that a change clears and the next reader rebuilds.
#include "NuBbox.h"
#include "NuVector.h"
#include "OXMesh.h"
#include "OXMeshTextureCoordinate.h"
#include "OXMeshVertex.h"
#include "OXMeshVertexColor.h"
#include "XArray.h"

#include <cstdint>
#include <memory>

class OXRasterizerContext;
class OXRenderCallbackList;
class ROXRenderContext;
class ROXRenderManager;
struct Nu2DVector;
struct OXDrawPrimitiveData;
struct OXMaterialGroup;
struct OXProgressiveMeshData;
struct OXVertexArray;
struct ROXMeshFaceTree;

struct OXMeshFace {
    // Unit face normal; zero until built or for a degenerate face.
    NuVector Normal;
    // Index into the material groups; 0 is the default group.
    uint16_t MaterialIndex = 0;
    // Bit i: material channel i is drawn over the face.
    uint16_t ChannelMask = 0xFFFF;
};
static_assert(sizeof(OXMeshFace) == 16);

struct OXMeshChannel {
    // Owned, one pair per vertex; null when the channel uses the main coordinates.
    XArray<OXMeshTextureCoordinate>* UVs = nullptr;
    OXMaterial* Material = nullptr;
    uint32_t SourceBlend = 1;
    uint32_t DestBlend = 3;
    uint32_t Flags = OX_CHANNEL_ACTIVE;
    // Owned, three vertex indices per face of the channel; null when every face has it.
    XArray<uint16_t>* FaceList = nullptr;
};

class ROXMesh : public virtual OXMesh
{
public:
    explicit ROXMesh(OXContext* context, const char* name = nullptr);
    ~ROXMesh() override;
    ROXMesh(const ROXMesh&) = delete;
    ROXMesh& operator=(const ROXMesh&) = delete;

    // Object operations.
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void Show(OX_OBJECT_SHOWOPTION show = OX_SHOW) override;
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    void CheckPreDeletion() override;
    int GetMemoryOccupation() override;
    int IsObjectUsed(OXObject* object, OX_CLASSID classId) override;
    OXERROR PrepareDependencies(OXDependenciesContext& context) override;
    OXERROR RemapDependencies(OXDependenciesContext& context) override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    void AddToScene(OXScene* scene, int dependencies = 1) override;
    void RemoveFromScene(OXScene* scene, int dependencies = 1) override;

    // Mesh operations, in interface order.
    int IsTransparent() override;
    void SetTransparent(int transparent) override;
    void SetWrapMode(int mode) override;
    int GetWrapMode() override;
    void SetLitMode(int lit) override;
    int GetLitMode() override;
    uint32_t GetFlags() override { return m_Flags; }
    void SetFlags(uint32_t flags) override;
    void* GetEditableVertices(uint32_t* stride) override;
    int GetEditableVertexCount() override;
    void EditableVerticesMoved(int rebuildNormals = 1, int rebuildFaceNormals = 1) override;
    void* GetEditableUVs(uint32_t* stride, int channel = -1) override;
    int GetEditableUVCount() override;
    void EditableUVsMoved() override;
    int GetVertexCount() override { return m_Vertices.Size(); }
    int SetVertexCount(int count) override;
    void SetVertexColor(int index, uint32_t color) override;
    void SetVertexSpecularColor(int index, uint32_t color) override;
    void SetVertexNormal(int index, const NuVector* normal) override;
    void SetVertexPosition(int index, const NuVector* position) override;
    void SetVertexTextureCoordinates(int index, float u, float v, int channel = -1) override;
    void* GetColorsPtr(uint32_t* stride) override;
    void* GetSpecularColorsPtr(uint32_t* stride) override;
    void* GetNormalsPtr(uint32_t* stride) override;
    void* GetPositionsPtr(uint32_t* stride) override;
    void* GetTextureCoordinatesPtr(uint32_t* stride, int channel = -1) override;
    uint32_t GetVertexColor(int index) override;
    uint32_t GetVertexSpecularColor(int index) override;
    void GetVertexNormal(int index, NuVector* normal) override;
    void GetVertexPosition(int index, NuVector* position) override;
    void GetVertexTextureCoordinates(int index, float* u, float* v, int channel = -1) override;
    void TranslateVertices(const NuVector* offset) override;
    void ScaleVertices(const NuVector* scale, const NuVector* pivot = nullptr) override;
    void ScaleVertices3f(float x, float y, float z, const NuVector* pivot = nullptr) override;
    void RotateVertices(const NuVector* axis, float angle) override;
    void PositionsChanged() override;
    void UVsChanged() override;
    void NormalsChanged() override;
    void ColorsChanged() override;
    int GetFaceCount() override { return m_Faces.Size(); }
    int SetFaceCount(int count) override;
    uint16_t* GetFaceIndices() override { return m_FaceIndices.Begin(); }
    void GetFaceVertexIndex(int face, int* a, int* b, int* c) override;
    OXMaterial* GetFaceMaterial(int face) override;
    const NuVector* GetFaceNormal(int face) override;
    uint16_t GetFaceChannelMask(int face) override
    {
        return face >= 0 && face < m_Faces.Size() ? m_Faces[face].ChannelMask : 0;
    }
    NuVector* GetFaceVertex(int face, int corner) override;
    void* GetFaceNormalsPtr(uint32_t* stride) override;
    void SetFaceVertexIndex(int face, int a, int b, int c) override;
    void SetFacesMaterial(const int* faces, int count, OXMaterial* material) override;
    void SetFaceMaterial(int face, OXMaterial* material) override;
    void SetFaceChannelMask(int face, uint16_t mask) override;
    void ReplaceMaterial(OXMaterial* oldMaterial, OXMaterial* newMaterial) override;
    uint16_t ChangeFaceChannelMask(int face, uint16_t add, uint16_t remove) override;
    void SetAllFacesMaterial(OXMaterial* material) override;
    void UnshareVertices() override;
    int SetLineCount(int count) override;
    int GetLineCount() override { return m_LineIndices.Size() / 2; }
    uint16_t* GetLineIndices() override { return m_LineIndices.Begin(); }
    void SetLine(int line, int a, int b) override;
    void GetLine(int line, int* a, int* b) override;
    void MakeLineStrip(int firstLine, int count, int firstVertex) override;
    void ClearGeometry(int keepVertices = 0) override;
    void ReverseFaceWinding() override;
    void RemoveUnusedVertices() override;
    void FacesChanged() override;
    float GetRadius() override;
    const NuBbox* GetLocalBox() override;
    void GetBaryCenter(NuVector* center) override;
    int GetChannelCount() override { return m_Channels.Size(); }
    int AddChannel(OXMaterial* material, int copyUVs = 1) override;
    int RemoveChannelByMaterial(OXMaterial* material) override;
    void RemoveChannel(int index) override;
    int FindChannel(OXMaterial* material) override;
    void SetChannelActive(int index, int active) override;
    int IsChannelActive(int index) override;
    void SetAllChannelsActive(int active) override;
    void SetChannelLit(int index, int lit) override;
    int IsChannelLit(int index) override;
    uint32_t GetChannelFlags(int index) override;
    void SetChannelFlags(int index, uint32_t flags) override;
    OXMaterial* GetChannelMaterial(int index) override;
    uint32_t GetChannelSourceBlend(int index) override;
    uint32_t GetChannelDestBlend(int index) override;
    void SetChannelMaterial(int index, OXMaterial* material) override;
    void SetChannelSourceBlend(int index, uint32_t blend) override;
    void SetChannelDestBlend(int index, uint32_t blend) override;
    void BuildNormals() override;
    void BuildFaceNormals() override;
    int Render(OXRenderContext* renderContext, OX3dEntity* entity) override;
    int AddPreRenderCallback(OXMeshRenderCallback function, void* argument, int temporary = 0) override;
    int RemovePreRenderCallback(OXMeshRenderCallback function, void* argument) override;
    int AddPostRenderCallback(OXMeshRenderCallback function, void* argument, int temporary = 0) override;
    int RemovePostRenderCallback(OXMeshRenderCallback function, void* argument) override;
    void SetRenderCallback(OXMeshRenderCallback function, void* argument) override;
    void RemoveRenderCallback() override;
    int RemoveAllCallbacks() override;
    int GetMaterialCount() override;
    OXMaterial* GetMaterial(int index) override;
    int GetVertexWeightsCount() override { return m_VertexWeights ? m_VertexWeights->Size() : 0; }
    void SetVertexWeightsCount(int count) override;
    float* GetVertexWeightsPtr() override { return m_VertexWeights ? m_VertexWeights->Begin() : nullptr; }
    float GetVertexWeight(int index) override
    {
        return m_VertexWeights && index >= 0 && index < m_VertexWeights->Size() ? (*m_VertexWeights)[index] : 0.0f;
    }
    void SetVertexWeight(int index, float weight) override;
    OXERROR LoadVertices(OXStateChunk* chunk) override;
    void SetRenderedVertexCount(int count) override;
    int GetRenderedVertexCount() override;
    OXERROR BuildProgressiveMesh() override;
    void DestroyProgressiveMesh() override;
    int IsProgressive() override { return m_Progressive != nullptr; }
    void EnableProgressiveMorph(int enable) override;
    int IsProgressiveMorphEnabled() override;
    void SetProgressiveMorphStep(int step) override;
    int GetProgressiveMorphStep() override;
    int AddMaterialGroupPreRenderCallback(OXMeshGroupRenderCallback function, void* argument,
                                          int temporary = 0) override;
    int RemoveMaterialGroupPreRenderCallback(OXMeshGroupRenderCallback function, void* argument) override;
    int AddMaterialGroupPostRenderCallback(OXMeshGroupRenderCallback function, void* argument,
                                           int temporary = 0) override;
    int RemoveMaterialGroupPostRenderCallback(OXMeshGroupRenderCallback function, void* argument) override;
    int RemoveChannelByMaterial2(OXMaterial* material) override { return RemoveChannelByMaterial(material); }
    const NuFaceTree* GetFaceTree() override;
    // The hierarchy with what the ray tests need beside it; null without faces.
    const ROXMeshFaceTree* GetFaceTreeRecord();

    // Render data.
    int BuildMaterialGroups() { return BuildMaterialGroups(nullptr); }
    void DestroyMaterialGroups();
    static void FreeGroupVertices(OXMaterialGroup* group);
    void BuildChannelFaceLists();
    int GetMaterialGroupCount() const { return m_MaterialGroups.Size(); }
    OXMaterialGroup* GetMaterialGroup(int index) const
    {
        if (m_Progressive)
            SettleGroupOrder();
        return index >= 0 && index < m_MaterialGroups.Size() ? m_MaterialGroups[index] : nullptr;
    }
    // A group's material, its lists left as they are.
    OXMaterial* GetMaterialGroupMaterial(int index) const;
    uint32_t GetChannelDirtyMask() const { return m_ChannelDirtyMask; }
    const OXMeshChannel* GetChannel(int index) const
    {
        return index >= 0 && index < m_Channels.Size() ? &m_Channels[index] : nullptr;
    }

    // Drawing.
    int Draw(OXRenderContext* renderContext, OX3dEntity* entity);
    int DrawMaterialGroup(OXRenderContext* renderContext, OXMaterialGroup* group, OX3dEntity* entity,
                          OXDrawPrimitiveData* data);
    int DrawChannels(OXRenderContext* renderContext, OX3dEntity* entity, OXDrawPrimitiveData* data, int fog);
    int FillVertexBuffer(OXRasterizerContext* rasterizerContext, OXDrawPrimitiveData* data);
    int BuildIndexBuffer(OXRasterizerContext* rasterizerContext);
    int GetUnchangedDrawCount() const { return m_UnchangedDrawCount; }
    int IsVertexBufferValid() const { return m_VertexBufferValid; }
    OXRenderCallbackList* GetRenderCallbacks() const { return m_RenderCallbacks; }
    OXRenderCallbackList* GetMaterialGroupCallbacks() const { return m_MaterialGroupCallbacks; }

    // Line picking in screen space: 1 when a line passes within 10 pixels of the point.
    int PickLines(const Nu2DVector* point, OXRayIntersectionDesc* description, OXRenderContext* renderContext,
                  OX3dEntity* entity);

    // Progressive meshes.
    void UpdateProgressiveMesh();
    static void ProgressiveUpdateCallback(OXRenderContext* renderContext, OX3dEntity* entity, OXMesh* mesh,
                                          void* argument);
    OXProgressiveMeshData* GetProgressiveData() const { return m_Progressive; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Mesh"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXMesh* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 32;

protected:
    void UpdateBoundingVolumes();
    // With labels (one per vertex, a permutation that keeps 0 at 0), a group
    // of every vertex takes its vertex-cache order from the list under those
    // numbers: the same order, made faster where neighbours' labels lie
    // near each other.
    // With orderOwed (a progressive build), the cache order is left owed.
    int BuildMaterialGroups(const XArray<int32_t>* cacheLabels, bool orderOwed = false);
    void OrderGroupIndices(const XArray<int32_t>* cacheLabels, bool orderOwed);
    // Makes the cache order the build owes the groups' lists, if any; every
    // reader of the lists calls it first. Dropped by whatever replaces them.
    void SettleGroupOrder() const;
    void DropOwedGroupOrder();
    void RemapSkins(const XArray<int32_t>& table);
    void MoveVertex(int from, int to);
    void ForgetIndexBufferStarts();
    // Weights and channel coordinates of vertices past `count` go with them.
    void TrimPerVertexArrays(int count);
    // RemoveUnusedVertices, giving the new index of every old vertex (-1 for
    // one removed).
    void CompactUsedVertices(XArray<int32_t>& table);
    void RemapMorphKeys(const XArray<int32_t>& compaction, int originalCount, const XArray<int32_t>& finalIndex);
    // Lines through an old-to-new vertex table; a line with an end mapped to -1 is dropped.
    void RemapLines(const XArray<int32_t>& table);
    void ApplyVertexOrder(const XArray<int32_t>& finalIndex);
    bool IsCollapseMapValid() const;
    int FaceLifetime(int face) const;
    // Lifetimes from the collapser's levels where it gives them (see
    // OrderEdgeCollapses), walked where not.
    void SortFacesByLifetime(const XArray<int32_t>& faceLevels);
    int FindOrAddMaterialGroup(OXMaterial* material);
    void RemoveMaterialGroup(int index);
    void RemoveAllChannels();
    void FreeChannel(OXMeshChannel& channel);
    void ResizeVertexArrays(int count);
    void ComputeFaceNormals();
    void ComputeVertexNormals();
    ROXRenderManager* GetRenderManager() const;
    OXRenderCallbackList* RenderCallbacksCreated();
    OXRenderCallbackList* MaterialGroupCallbacksCreated();
    void FreeProgressiveData();
    int SaveFlagsForVertices();
    int ReadVertexSection(OXStateChunk* chunk, uint32_t* saveFlags);
    // Both note whether the chunk held data that does not fit the mesh.
    void LoadOlderGeometry(OXStateChunk* chunk, bool& damaged);
    void LoadChannels(OXStateChunk* chunk, bool& damaged);
    void LoadWeightsAndMasks(OXStateChunk* chunk, bool& damaged);
    void LoadProgressive(OXStateChunk* chunk);

    uint32_t m_Flags = OX_MESH_SHOWN | OX_MESH_DRAW_CHANNELS;
    NuVector m_BaryCenter;
    float m_Radius = 0.0f;
    NuBbox m_LocalBox;
    XArray<OXMeshFace> m_Faces;
    XArray<uint16_t> m_FaceIndices;
    XArray<uint16_t> m_LineIndices;
    XArray<OXMeshVertex> m_Vertices;
    XArray<float>* m_VertexWeights = nullptr;
    XArray<OXMeshVertexColor> m_VertexColors;
    uint32_t m_DrawFlags = 0;
    uint32_t m_ChannelDirtyMask = 0;
    XArray<OXMeshChannel> m_Channels;
    XArray<uint32_t> m_DrawStages;
    XArray<OXMaterialGroup*> m_MaterialGroups;
    int32_t m_UnchangedDrawCount = 0;
    int32_t m_VertexBufferValid = 0;
    uint32_t m_VertexBufferIndex = 0;
    uint32_t m_IndexBufferIndex = 0;
    OXProgressiveMeshData* m_Progressive = nullptr;
    OXRenderCallbackList* m_RenderCallbacks = nullptr;
    OXRenderCallbackList* m_MaterialGroupCallbacks = nullptr;
    // Counts the changes of positions, faces and face normals; the face
    // tree was built at one of them.
    uint32_t m_GeometryRevision = 0;
    std::unique_ptr<ROXMeshFaceTree> m_FaceTree;
};

// Refreshes a material group's private vertices from the mesh: everything
// with force, else only what the mesh's dirty bits name.
void UpdateGroupVertices(OXVertexArray& vertices, ROXMesh* mesh, int force);
