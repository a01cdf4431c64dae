#pragma once
// The render engine's skin. Bones are remembered by object id and looked up
// when needed, so a destroyed bone entity is simply skipped. The influence
// table is a cache derived from the vertex records: any change of the bone
// or vertex-record count drops it and the next computation rebuilds it.
#include "NuBbox.h"
#include "NuMatrix.h"
#include "NuVector.h"
#include "OXDefines.h"
#include "OXSkin.h"

#include <cstdint>
#include <vector>

class OXContext;

class ROXSkinBoneData final : public OXSkinBoneData
{
public:
    void SetBone(OX3dEntity* bone) override;
    // Null once the bone entity is destroyed.
    OX3dEntity* GetBone() override;
    void SetInitialInverseMatrix(const NuMatrix& matrix) override { m_InitialInverseMatrix = matrix; }
    ~ROXSkinBoneData() override = default;

    const NuMatrix& GetInitialInverseMatrix() const { return m_InitialInverseMatrix; }
    const NuMatrix& GetCurrentTransform() const { return m_CurrentTransform; }
    void SetCurrentTransform(const NuMatrix& transform) { m_CurrentTransform = transform; }
    OX_ID GetBoneID() const { return m_BoneID; }

private:
    OX_ID m_BoneID = 0;
    OXContext* m_Context = nullptr;
    NuMatrix m_InitialInverseMatrix;
    NuMatrix m_CurrentTransform;
};

class ROXSkinVertexData final : public OXSkinVertexData
{
public:
    ROXSkinVertexData() = default;
    ROXSkinVertexData(const ROXSkinVertexData&) = default;
    ROXSkinVertexData& operator=(const ROXSkinVertexData&) = default;
    ROXSkinVertexData(ROXSkinVertexData&&) = default;
    ROXSkinVertexData& operator=(ROXSkinVertexData&&) = default;
    ~ROXSkinVertexData() = default;

    void SetBoneCount(int count) override;
    int GetBoneCount() override { return static_cast<int>(m_BoneIndices.size()); }
    // Out-of-range influence indices answer -1 (bone) or 0 (weight) and are
    // not written.
    int GetBoneIndex(int index) override;
    void SetBoneIndex(int index, int bone) override;
    float GetWeight(int index) override;
    void SetWeight(int index, float weight) override;
    NuVector* GetInitialPosition() override { return &m_InitialPosition; }
    void SetInitialPosition(const NuVector* position) override;

private:
    bool IsInfluence(int index) const { return index >= 0 && index < static_cast<int>(m_BoneIndices.size()); }

    std::vector<int> m_BoneIndices;
    std::vector<float> m_Weights;
    NuVector m_InitialPosition;
};

// One influence of a vertex. A vertex's influences are kept by bone, in
// record order within one bone: the order in which the blend adds them.
struct OXSkinInfluence {
    uint32_t Bone;
    float Weight;
};

// A bone's transform as the blend reads it: three rows, then the
// translation, each padded to four floats.
struct OXSkinBoneRows {
    float Row[4][4];
};

class ROXSkin final : public OXSkin
{
public:
    ROXSkin() = default;
    ROXSkin(const ROXSkin&) = default;
    ROXSkin& operator=(const ROXSkin&) = default;
    ~ROXSkin() = default;

    void SetObjectInitMatrix(const NuMatrix& matrix) override;
    void SetBoneCount(int count) override;
    void SetVertexCount(int count) override;
    int GetBoneCount() override { return static_cast<int>(m_Bones.size()); }
    int GetVertexCount() override { return static_cast<int>(m_Vertices.size()); }
    void BuildBoneTransforms() override;
    bool ComputePoints(int count, void* positions, uint32_t positionStride, void* normals,
                       uint32_t normalStride) override;
    bool ComputePositions(int count, void* positions, uint32_t stride) override;
    OXSkinBoneData* GetBoneData(int index) override;
    OXSkinVertexData* GetVertexData(int index) override;
    void RemapVertices(const XArray<int>& permutation) override;
    void SetNormalCount(int count) override;
    int GetNormalCount() override { return static_cast<int>(m_Normals.size()); }
    void SetNormal(int index, const NuVector* normal) override;
    NuVector* GetNormal(int index) override;

    const NuMatrix& GetObjectInitMatrix() const { return m_ObjectInitMatrix; }
    const NuMatrix& GetInverseObjectMatrix() const { return m_InverseObjectMatrix; }
    // The owner sets the frame in which results are wanted before each update.
    void SetInverseObjectMatrix(const NuMatrix& matrix) { m_InverseObjectMatrix = matrix; }
    ROXSkinBoneData* GetBone(int index);
    ROXSkinVertexData* GetVertex(int index);
    // The bones' world positions, in the entity's frame when one is given.
    // The box starts inverted (Max -1e6, Min 1e6). 0 for a null box.
    int GetBoneBoundingBox(OX3dEntity* entity, NuBbox* box);
    // Normals take part only when there is one per vertex record.
    bool HasNormals() const { return !m_Normals.empty() && m_Normals.size() >= m_Vertices.size(); }
    bool HasInfluences() const { return !m_InfluenceStart.empty(); }

private:
    NuMatrix ComputeBoneTransform(ROXSkinBoneData& bone, OX3dEntity* entity) const;
    void BuildBoneInfluences();
    void DropInfluences()
    {
        m_Influences.clear();
        m_InfluenceStart.clear();
        m_RestPositions.clear();
        m_RestNormals.clear();
    }
    // Each bone's transform as rows, and whether it moves anything this time.
    bool PrepareBones(std::vector<OXSkinBoneRows>& rows, std::vector<uint8_t>& live);

    NuMatrix m_ObjectInitMatrix;
    NuMatrix m_InverseObjectMatrix;
    std::vector<ROXSkinBoneData> m_Bones;
    // Vertex j's influences are m_Influences[m_InfluenceStart[j]] up to
    // m_Influences[m_InfluenceStart[j + 1]]; empty when not built.
    std::vector<OXSkinInfluence> m_Influences;
    std::vector<uint32_t> m_InfluenceStart;
    // The records' positions and normals (when the skin has normals) as the table was built.
    std::vector<NuVector> m_RestPositions;
    std::vector<NuVector> m_RestNormals;
    // The bones some vertex names, and whether the table holds normals.
    std::vector<uint8_t> m_BoneNamed;
    bool m_InfluenceNormals = false;
    std::vector<OXSkinBoneRows> m_BoneRows;
    std::vector<uint8_t> m_BoneLive;
    std::vector<ROXSkinVertexData> m_Vertices;
    std::vector<NuVector> m_Normals;
};
