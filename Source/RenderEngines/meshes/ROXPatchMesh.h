/*
 * Declares a mesh that keeps curved patches as its source data and derives its triangles from
 * them. Setters change the source and lower a flag or raise m_TopologyChanged; Tessellate, run on
 * loading or before a render, brings the triangles up to date. Vertices and tangent vectors share
 * one array, and edges, patches and channel records each have their own. Materials are held as
 * object ids, and each patch's aux points belong to the mesh.
 */
#pragma once
// The render engine's patch mesh. Its mesh part holds the triangles of the
// tessellation, rebuilt from a pre-render callback that the mesh installs on
// itself whenever the tessellated flag is clear. The corner sharing and seam
// analysis is kept until the topology changes.
#include "OXPatchMesh.h"
#include "ROXMesh.h"

#include <cstdint>
#include <vector>

// One texture channel: record 0 is the mesh's own coordinates, record k + 1
// feeds material channel k.
struct OXPatchChannel {
    // Indexed by patch.
    std::vector<OXUVPatch> uvPatches;
    // Not indexed by patch: a uv patch holds four indices, one a corner, so corners and patches
    // can share coordinates.
    std::vector<Nu2DVector> uvs;
    // Object id of the material of the mesh channel the record feeds.
    uint32_t material = 0;
    // Kept, copied and saved with the record; read by nothing.
    uint32_t values[3] = {0, 0, 0};
};

// OXPatchMesh is inherited virtually, so getting from a base pointer to this class takes a dynamic
// cast, as in TessellateBeforeRender.
class ROXPatchMesh : public ROXMesh, public virtual OXPatchMesh
{
public:
    explicit ROXPatchMesh(OXContext* context, const char* name = nullptr);
    ~ROXPatchMesh() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override;
    OXStateChunk* Save(OXFile* file, uint32_t flags) override;
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override;
    int GetMemoryOccupation() override;
    OXERROR Copy(OXObject& source, OXDependenciesContext& context) override;
    // Replaces points and flags only, and keeps the point array when the counts match.
    OXERROR LoadVertices(OXStateChunk* chunk) override;

    // Patch mesh operations, in interface order.
    int ReservedOperation1() override { return ReservedOperationResult; }
    // Both do nothing and return the same fixed result.
    int ReservedOperation2() override { return ReservedOperationResult; }
    void SetTessellationLevel(int level) override;
    int GetTessellationLevel() override { return m_TessellationLevel; }
    // Load calls this directly; after other edits the pre-render callback does.
    void Tessellate() override;
    void ClearTessellation() override;
    void ClearPatches() override;
    void ComputeTrianglePatchAux(int patch) override;
    void ComputePatchInteriors(int patch) override;
    uint32_t GetPatchFlags() override { return m_PatchFlags; }
    // Replaces all flags at once. To change a single one, start from GetPatchFlags, or the others
    // are lost.
    void SetPatchFlags(uint32_t flags) override { m_PatchFlags = flags; }
    void SetVertexVectorCounts(int vertices, int tangents) override;
    int GetPatchVertexCount() override { return m_PatchVertexCount; }
    void SetPatchVertex(int index, const NuVector* position) override;
    void GetPatchVertex(int index, NuVector* position) override;
    // Points straight into the mesh. Writing through it doesn't clear the tessellated flag as
    // SetPatchVertex does, and SetVertexVectorCounts or a load may invalidate it.
    NuVector* GetPatchVertices() override { return m_Positions.empty() ? nullptr : m_Positions.data(); }
    int GetTangentVectorCount() override { return m_TangentVectorCount; }
    void SetTangentVector(int index, const NuVector* vector) override;
    void GetTangentVector(int index, NuVector* vector) override;
    // Null when there are no tangent vectors. Otherwise it points into the same array as the
    // vertices and becomes invalid along with them.
    NuVector* GetTangentVectors() override { return m_TangentVectors; }
    void SetEdgeCount(int count) override;
    int GetEdgeCount() override { return static_cast<int>(m_Edges.size()); }
    void SetEdge(int index, const OXPatchEdge* edge) override;
    void GetEdge(int index, OXPatchEdge* edge) override;
    OXPatchEdge* GetEdges() override { return m_Edges.empty() ? nullptr : m_Edges.data(); }
    // Keeps the patches below the new count and frees the aux points of those cut off.
    void SetPatchCount(int count) override;
    int GetPatchCount() override { return static_cast<int>(m_Patches.size()); }
    // Copies everything but the aux points, which remain the caller's; the mesh's old ones for
    // this patch are freed.
    void SetPatch(int index, const OXPatch* patch) override;
    void GetPatch(int index, OXPatch* patch) override;
    uint32_t GetPatchSmoothingGroup(int index) override;
    void SetPatchSmoothingGroup(int index, uint32_t groups) override;
    OXMaterial* GetPatchMaterial(int index) override;
    void SetPatchMaterial(int index, OXMaterial* material) override;
    OXPatch* GetPatches() override { return m_Patches.empty() ? nullptr : m_Patches.data(); }
    // Channel -1, the default, means the mesh's own coordinates. Default arguments follow the
    // static type of the call, so they must match those in the interface.
    void SetUVPatchCount(int count, int channel = -1) override;
    int GetUVPatchCount(int channel = -1) override;
    void SetUVPatch(int index, const OXUVPatch* uvPatch, int channel = -1) override;
    void GetUVPatch(int index, OXUVPatch* uvPatch, int channel = -1) override;
    OXUVPatch* GetUVPatches(int channel = -1) override;
    void SetUVCount(int count, int channel = -1) override;
    int GetUVCount(int channel = -1) override;
    void SetUV(int index, float u, float v, int channel = -1) override;
    void GetUV(int index, float* u, float* v, int channel = -1) override;
    Nu2DVector* GetUVs(int channel = -1) override;

    // The texture channel records; record 0 always exists.
    int GetTextureChannelRecordCount() const { return static_cast<int>(m_Channels.size()); }
    // Takes a record number, not a channel: record 0 is channel -1 and record 3 is channel 2. Null
    // when out of range.
    const OXPatchChannel* GetTextureChannelRecord(int record) const
    {
        return record >= 0 && record < static_cast<int>(m_Channels.size()) ? &m_Channels[record] : nullptr;
    }
    // Nonzero while the sharing and seam caches are out of date.
    int IsTopologyChanged() const { return m_TopologyChanged; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Patch Mesh"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXPatchMesh* Cast(OXObject* object);

    // Save compares this with GetClassID to tell whether a derived class will go on writing to the
    // chunk.
    static inline OX_CLASSID m_ClassID = 53;

private:
    static constexpr int ReservedOperationResult = -7;

    // Where the tessellation puts a patch's points among the mesh vertices.
    struct Layout {
        int Segments = 1;
        int VertexCount = 0;
        int FaceCount = 0;
        std::vector<int32_t> FirstBlocks;
        std::vector<int32_t> SecondBlocks;
        std::vector<int32_t> InteriorBlocks;
    };

    // Static, so that it can be registered as a plain callback; the constructor adds it and the
    // destructor removes it.
    static void TessellateBeforeRender(OXRenderContext* renderContext, OX3dEntity* entity, OXMesh* mesh,
                                       void* argument);

    // Gives the record of channel + 1, or null, which the callers take as nothing to do.
    OXPatchChannel* ChannelRecord(int channel);
    void ReleaseAuxPoints();
    void ReleasePatchData();
    void ReadPatchData(OXStateChunk* chunk);
    void ReadOlderPatchData(OXStateChunk* chunk);
    // Sets the point array, both counts and the tangent pointer together.
    bool ReadPositions(OXStateChunk* chunk, int tangentCount);
    void WritePatchData(OXStateChunk* chunk);

    // Tessellation steps.
    void RebuildTopologyCaches();
    void ClassifyEdges();
    void ShareCorners();
    int64_t CountVertices(int level) const;
    void FitLevelToVertexLimit();
    void ComputeAutoTangents();
    void MatchMaterialChannels();
    bool WriteVertexPositions(Layout& layout);
    void AssignBlocks(Layout& layout) const;
    void WriteSidePoints(const Layout& layout);
    void WritePatchPoints(const Layout& layout);
    void WriteFaces(const Layout& layout);

    // Const forms of the counts, needed by the const steps below because the interface's getters
    // aren't const.
    int PatchCount() const { return static_cast<int>(m_Patches.size()); }
    int EdgeCount() const { return static_cast<int>(m_Edges.size()); }
    bool IsUVContinuous(const OXPatchEdge& edge) const;
    bool HasSecondBlock(int edge) const;
    int PatchCornerCount(const OXPatch& patch) const;
    int FindCorner(const OXPatch& patch, int vertex) const;
    int GridVertex(const Layout& layout, int patchIndex, int side, int stepsFromSideStart) const;
    int QuadGridVertex(const Layout& layout, int patchIndex, int i, int j) const;
    int TriangleGridVertex(const Layout& layout, int patchIndex, int k, int r) const;
    NuVector PatchVertex(int index) const;
    NuVector TangentVector(int index) const;
    void StoreTangentVector(int index, const NuVector& value);
    NuVector EvaluateQuad(const OXPatch& patch, float u, float v) const;
    NuVector EvaluateTriangle(const OXPatch& patch, float a, float b, float c) const;
    const Nu2DVector* PatchUV(const OXPatchChannel& record, int patchIndex, int corner) const;
    void* ChannelUVs(int record, uint32_t* stride);

    // The vertices, followed directly by the tangent vectors, so one buffer write saves both. Its
    // size is the sum of the two counts.
    std::vector<NuVector> m_Positions;
    // Refers to entry m_PatchVertexCount of m_Positions, or is null without tangent vectors. It
    // owns nothing and must be set again whenever that array is replaced or resized.
    NuVector* m_TangentVectors = nullptr;
    int32_t m_PatchVertexCount = 0;
    int32_t m_TangentVectorCount = 0;
    std::vector<OXPatchEdge> m_Edges;
    // Each patch's auxPoints is an array owned by the mesh, so it must be deleted before a patch
    // is overwritten or dropped.
    std::vector<OXPatch> m_Patches;
    std::vector<OXPatchChannel> m_Channels;
    uint32_t m_PatchFlags = OX_PATCHMESH_COMPUTENORMALS;
    int32_t m_TessellationLevel = 0;
    // Starts at 1 so that the first tessellation builds the caches.
    int32_t m_TopologyChanged = 1;
    // The console heard that the patches do not fit 16-bit indices, since
    // the topology last changed.
    bool m_VertexLimitReported = false;
    // Both are derived from the patches and are released with them.
    std::vector<int32_t> m_CornerTable;
    std::vector<int32_t> m_Duplicates;
    // One mark per edge: 1 smooth, 0 seam.
    std::vector<uint8_t> m_SmoothEdges;
};
