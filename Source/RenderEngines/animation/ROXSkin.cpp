// Linear blend skinning, computed bone by bone over cached influence lists.
#include "ROXSkin.h"

#include "OX3dEntity.h"
#include "OXContext.h"

#include <algorithm>
#include <cstring>

namespace {

// The row-vector product "first, then second".
NuMatrix ApplyThen(const NuMatrix& first, const NuMatrix& second)
{
    NuMatrix result;
    Nu3DMultiplyMatrix(result, second, first);
    return result;
}

NuVector* VectorAt(void* base, int index, uint32_t stride)
{
    return reinterpret_cast<NuVector*>(static_cast<uint8_t*>(base) + static_cast<size_t>(index) * stride);
}

// Adds each weighted point carried by the bone (as a point with the
// translation, or as a direction without) to the output of its vertex. The
// outputs are floats stride bytes apart, whatever record holds them.
void AccumulateBone(const NuMatrix& transform, const OXSkinWeightedPoint* points, const uint32_t* indices,
                    size_t count, uint32_t limit, uint8_t* output, uint32_t stride, bool translate)
{
    const float m00 = transform.Data[0][0], m01 = transform.Data[0][1], m02 = transform.Data[0][2];
    const float m10 = transform.Data[1][0], m11 = transform.Data[1][1], m12 = transform.Data[1][2];
    const float m20 = transform.Data[2][0], m21 = transform.Data[2][1], m22 = transform.Data[2][2];
    const float t0 = translate ? transform.Data[3][0] : 0.0f;
    const float t1 = translate ? transform.Data[3][1] : 0.0f;
    const float t2 = translate ? transform.Data[3][2] : 0.0f;
    for (size_t k = 0; k < count; ++k) {
        const uint32_t v = indices[k];
        if (v >= limit)
            continue;
        const OXSkinWeightedPoint& p = points[k];
        float* out = reinterpret_cast<float*>(output + static_cast<size_t>(v) * stride);
        out[0] += p.w * (p.x * m00 + p.y * m10 + p.z * m20 + t0);
        out[1] += p.w * (p.x * m01 + p.y * m11 + p.z * m21 + t1);
        out[2] += p.w * (p.x * m02 + p.y * m12 + p.z * m22 + t2);
    }
}

void StoreVector(NuVector* out, const NuVector& value) { std::memcpy(out, &value, sizeof(NuVector)); }

} // namespace

// Bone records.

void ROXSkinBoneData::SetBone(OX3dEntity* bone)
{
    if (!bone) {
        m_BoneID = 0;
        m_Context = nullptr;
        return;
    }
    OXObject* object = bone;
    m_BoneID = object->GetID();
    m_Context = object->GetOXContext();
}

OX3dEntity* ROXSkinBoneData::GetBone()
{
    if (!m_BoneID || !m_Context)
        return nullptr;
    return OX3dEntity::Cast(m_Context->GetObjectA(m_BoneID));
}

// Vertex records.

void ROXSkinVertexData::SetBoneCount(int count)
{
    if (count <= 0) {
        m_BoneIndices.clear();
        m_Weights.clear();
        return;
    }
    m_BoneIndices.resize(static_cast<size_t>(count), 0);
    m_Weights.resize(static_cast<size_t>(count), 0.0f);
}

int ROXSkinVertexData::GetBoneIndex(int index) { return IsInfluence(index) ? m_BoneIndices[index] : -1; }

void ROXSkinVertexData::SetBoneIndex(int index, int bone)
{
    if (IsInfluence(index))
        m_BoneIndices[index] = bone;
}

float ROXSkinVertexData::GetWeight(int index) { return IsInfluence(index) ? m_Weights[index] : 0.0f; }

void ROXSkinVertexData::SetWeight(int index, float weight)
{
    if (IsInfluence(index))
        m_Weights[index] = weight;
}

void ROXSkinVertexData::SetInitialPosition(const NuVector* position)
{
    if (position)
        m_InitialPosition = *position;
}

// The skin.

void ROXSkin::SetObjectInitMatrix(const NuMatrix& matrix)
{
    m_ObjectInitMatrix = matrix;
    Nu3DInverseMatrix(m_InverseObjectMatrix, matrix);
}

void ROXSkin::SetBoneCount(int count)
{
    DropInfluences();
    if (count <= 0) {
        m_Bones.clear();
        return;
    }
    m_Bones.resize(static_cast<size_t>(count));
}

void ROXSkin::SetVertexCount(int count)
{
    DropInfluences();
    if (count <= 0) {
        m_Vertices.clear();
        return;
    }
    m_Vertices.resize(static_cast<size_t>(count));
}

ROXSkinBoneData* ROXSkin::GetBone(int index)
{
    return index >= 0 && index < GetBoneCount() ? &m_Bones[static_cast<size_t>(index)] : nullptr;
}

ROXSkinVertexData* ROXSkin::GetVertex(int index)
{
    return index >= 0 && index < GetVertexCount() ? &m_Vertices[static_cast<size_t>(index)] : nullptr;
}

OXSkinBoneData* ROXSkin::GetBoneData(int index) { return GetBone(index); }

OXSkinVertexData* ROXSkin::GetVertexData(int index) { return GetVertex(index); }

void ROXSkin::SetNormalCount(int count) { m_Normals.resize(count > 0 ? static_cast<size_t>(count) : 0); }

void ROXSkin::SetNormal(int index, const NuVector* normal)
{
    if (normal && index >= 0 && index < GetNormalCount())
        m_Normals[static_cast<size_t>(index)] = *normal;
}

NuVector* ROXSkin::GetNormal(int index)
{
    return index >= 0 && index < GetNormalCount() ? &m_Normals[static_cast<size_t>(index)] : nullptr;
}

NuMatrix ROXSkin::ComputeBoneTransform(ROXSkinBoneData& bone, OX3dEntity* entity) const
{
    NuMatrix transform = ApplyThen(entity->GetWorldMatrix(), m_InverseObjectMatrix);
    transform = ApplyThen(bone.GetInitialInverseMatrix(), transform);
    transform = ApplyThen(m_ObjectInitMatrix, transform);
    bone.SetCurrentTransform(transform);
    return transform;
}

void ROXSkin::BuildBoneTransforms()
{
    for (ROXSkinBoneData& bone : m_Bones)
        if (OX3dEntity* entity = bone.GetBone())
            ComputeBoneTransform(bone, entity);
}

void ROXSkin::BuildBoneInfluences()
{
    const int boneCount = GetBoneCount();
    const bool withNormals = HasNormals();
    m_Influences.assign(static_cast<size_t>(boneCount), OXSkinBoneInfluences());

    std::vector<size_t> counts(static_cast<size_t>(boneCount), 0);
    for (ROXSkinVertexData& vertex : m_Vertices)
        for (int k = 0; k < vertex.GetBoneCount(); ++k) {
            const int bone = vertex.GetBoneIndex(k);
            if (bone >= 0 && bone < boneCount)
                ++counts[static_cast<size_t>(bone)];
        }
    for (int b = 0; b < boneCount; ++b) {
        OXSkinBoneInfluences& list = m_Influences[static_cast<size_t>(b)];
        list.Positions.reserve(counts[static_cast<size_t>(b)]);
        list.Indices.reserve(counts[static_cast<size_t>(b)]);
        if (withNormals)
            list.Normals.reserve(counts[static_cast<size_t>(b)]);
    }

    for (size_t j = 0; j < m_Vertices.size(); ++j) {
        ROXSkinVertexData& vertex = m_Vertices[j];
        const NuVector& position = *vertex.GetInitialPosition();
        for (int k = 0; k < vertex.GetBoneCount(); ++k) {
            const int bone = vertex.GetBoneIndex(k);
            if (bone < 0 || bone >= boneCount)
                continue;
            const float weight = vertex.GetWeight(k);
            OXSkinBoneInfluences& list = m_Influences[static_cast<size_t>(bone)];
            list.Positions.push_back({position.x, position.y, position.z, weight});
            if (withNormals) {
                const NuVector& normal = m_Normals[j];
                list.Normals.push_back({normal.x, normal.y, normal.z, weight});
            }
            list.Indices.push_back(static_cast<uint32_t>(j));
        }
    }
}

bool ROXSkin::ComputePoints(int count, void* positions, uint32_t positionStride, void* normals,
                            uint32_t normalStride)
{
    if (!positions || m_Vertices.empty() || count <= 0)
        return false;
    if (m_Influences.empty())
        BuildBoneInfluences();

    const bool blendNormals = normals && HasNormals();
    for (int v = 0; v < count; ++v) {
        StoreVector(VectorAt(positions, v, positionStride), NuVector());
        if (blendNormals)
            StoreVector(VectorAt(normals, v, normalStride), NuVector());
    }

    bool contributed = false;
    const uint32_t limit = static_cast<uint32_t>(count);
    for (size_t b = 0; b < m_Bones.size() && b < m_Influences.size(); ++b) {
        const OXSkinBoneInfluences& list = m_Influences[b];
        if (list.Indices.empty())
            continue;
        OX3dEntity* entity = m_Bones[b].GetBone();
        if (!entity)
            continue;
        contributed = true;
        const NuMatrix transform = ComputeBoneTransform(m_Bones[b], entity);
        AccumulateBone(transform, list.Positions.data(), list.Indices.data(), list.Indices.size(), limit,
                       static_cast<uint8_t*>(positions), positionStride, true);
        if (blendNormals && list.Normals.size() == list.Indices.size())
            AccumulateBone(transform, list.Normals.data(), list.Indices.data(), list.Indices.size(), limit,
                           static_cast<uint8_t*>(normals), normalStride, false);
    }

    if (!contributed) {
        const int kept = std::min(count, GetVertexCount());
        for (int v = 0; v < kept; ++v)
            StoreVector(VectorAt(positions, v, positionStride), *m_Vertices[static_cast<size_t>(v)].GetInitialPosition());
    }
    return true;
}

bool ROXSkin::ComputePositions(int count, void* positions, uint32_t stride)
{
    return ComputePoints(count, positions, stride, nullptr, 0);
}

void ROXSkin::RemapVertices(const XArray<int>& permutation)
{
    if (permutation.Size() != GetVertexCount())
        return;
    DropInfluences();

    int kept = 0;
    for (int i = 0; i < permutation.Size(); ++i)
        if (permutation[i] >= 0)
            ++kept;

    const bool withNormals = HasNormals();
    std::vector<ROXSkinVertexData> vertices(static_cast<size_t>(kept));
    std::vector<NuVector> normals(withNormals ? static_cast<size_t>(kept) : 0);
    for (int i = 0; i < permutation.Size(); ++i) {
        const int target = permutation[i];
        if (target < 0 || target >= kept)
            continue;
        vertices[static_cast<size_t>(target)] = std::move(m_Vertices[static_cast<size_t>(i)]);
        if (withNormals)
            normals[static_cast<size_t>(target)] = m_Normals[static_cast<size_t>(i)];
    }
    m_Vertices = std::move(vertices);
    if (withNormals)
        m_Normals = std::move(normals);
    BuildBoneInfluences();
}

int ROXSkin::GetBoneBoundingBox(OX3dEntity* entity, NuBbox* box)
{
    if (!box)
        return 0;
    box->Max = NuVector(-1e6f, -1e6f, -1e6f);
    box->Min = NuVector(1e6f, 1e6f, 1e6f);
    for (ROXSkinBoneData& bone : m_Bones) {
        OX3dEntity* boneEntity = bone.GetBone();
        if (!boneEntity)
            continue;
        NuVector position = boneEntity->GetWorldMatrix().GetPosition();
        if (entity)
            position = NuMultiplyVector(entity->GetInverseWorldMatrix(), position);
        box->Max = NuVector(std::max(box->Max.x, position.x), std::max(box->Max.y, position.y),
                            std::max(box->Max.z, position.z));
        box->Min = NuVector(std::min(box->Min.x, position.x), std::min(box->Min.y, position.y),
                            std::min(box->Min.z, position.z));
    }
    return 1;
}
