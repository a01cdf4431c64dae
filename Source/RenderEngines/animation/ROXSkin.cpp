// Linear blend skinning, vertex by vertex over a cached influence table.
#include "ROXSkin.h"

#include "OX3dEntity.h"
#include "OXContext.h"

#include <algorithm>
#include <cstring>

#include <xmmintrin.h>

namespace {

// The row-vector product "first, then second".
NuMatrix ApplyThen(const NuMatrix& first, const NuMatrix& second)
{
    NuMatrix result;
    // The library call takes its operands in swapped order, so first and second change places
    // here. Swapping them back would reverse every chain built with this helper.
    Nu3DMultiplyMatrix(result, second, first);
    return result;
}

NuVector* VectorAt(void* base, int index, uint32_t stride)
{
    // The index is widened before the multiplication, so a large index times the stride doesn't
    // wrap at 32 bits. Index 3 with stride 32 gives base + 96.
    return reinterpret_cast<NuVector*>(static_cast<uint8_t*>(base) + static_cast<size_t>(index) * stride);
}

// Whether count records of 12 bytes, stride bytes apart from each base, are
// all apart from one another: then each output is written once, and the
// order the blend takes them in shows in no value.
bool RecordsApart(const uint8_t* positions, uint32_t positionStride, const uint8_t* normals, uint32_t normalStride,
                  int count)
{
    constexpr uint32_t Size = sizeof(NuVector);
    // With one record the strides are never used, so any stride passes. Only the single position
    // and single normal must not overlap.
    if (count <= 1)
        return positions + Size <= normals || normals + Size <= positions || !normals;
    // A stride under 12 makes neighbouring positions overlap. Stride 0, for example, puts them all
    // in one place.
    if (positionStride < Size)
        return false;
    if (!normals)
        return true;
    if (normalStride < Size)
        return false;
    // The end is that of the last record, not of its stride. Ten records at stride 32 span 9 * 32
    // + 12 = 300 bytes, so a block starting right after them still counts as apart.
    const uint8_t* positionEnd = positions + static_cast<size_t>(count - 1) * positionStride + Size;
    const uint8_t* normalEnd = normals + static_cast<size_t>(count - 1) * normalStride + Size;
    if (positionEnd <= normals || normalEnd <= positions)
        return true;
    // Ranges that cross with different strides are not examined further. Answering false only
    // sends the caller to the slower bone-by-bone path.
    if (positionStride != normalStride)
        return false;
    // Interleaved in one record: the two lie apart within every stride.
    const size_t apart = static_cast<size_t>(positions < normals ? normals - positions : positions - normals);
    // Position at 0 and normal at 12 with stride 32 give offset 12: 12 bytes fit before the normal
    // and 20 after it, so they are apart. With stride 20 only 8 remain, so the normal would run
    // into the next position.
    const size_t offset = apart % positionStride;
    return offset >= Size && positionStride - offset >= Size;
}

float* FloatsAt(void* base, int index, uint32_t stride)
{
    // Callers only pass this pointer to memcpy, so the address need not be aligned for a float.
    return reinterpret_cast<float*>(static_cast<uint8_t*>(base) + static_cast<size_t>(index) * stride);
}

// One vertex's sums over the influence table, each term and each addition
// as the bone-by-bone form makes them.
struct VertexBlend {
    // These pointers borrow the skin's vectors, so a VertexBlend must not outlive a rebuild or
    // drop of the table.
    const OXSkinInfluence* Influences;
    // Holds one entry more than there are vertices, which makes Starts[vertex + 1] valid for the
    // last one.
    const uint32_t* Starts;
    const NuVector* Positions;
    // Read only by Blend<true>. It may point to an empty array when the table was built without
    // normals.
    const NuVector* Normals;
    const OXSkinBoneRows* Rows;
    // One byte per bone. Where it is 0, the bone's Rows entry was not refreshed and must not be
    // read.
    const uint8_t* Live;

    // Four lanes hold x, y, z and a spare: each lane takes the scalar
    // form's products and sums in its order, so the bits are the same.
    template <bool WithNormals>
    void Blend(size_t vertex, float position[3], float normal[3]) const
    {
        const NuVector& p = Positions[vertex];
        const __m128 px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
        const __m128 nx = _mm_set1_ps(WithNormals ? Normals[vertex].x : 0.0f);
        const __m128 ny = _mm_set1_ps(WithNormals ? Normals[vertex].y : 0.0f);
        const __m128 nz = _mm_set1_ps(WithNormals ? Normals[vertex].z : 0.0f);
        __m128 positionSum = _mm_setzero_ps(), normalSum = _mm_setzero_ps();
        for (uint32_t k = Starts[vertex], end = Starts[vertex + 1]; k < end; ++k) {
            const OXSkinInfluence& influence = Influences[k];
            // The weight of a skipped bone is not shared out among the others. With weights 0.6
            // and 0.4 and the second bone gone, the sum is 0.6 times the first bone's result.
            if (!Live[influence.Bone])
                continue;
            const float(&m)[4][4] = Rows[influence.Bone].Row;
            const __m128 row0 = _mm_loadu_ps(m[0]), row1 = _mm_loadu_ps(m[1]), row2 = _mm_loadu_ps(m[2]);
            const __m128 w = _mm_set1_ps(influence.Weight);
            // The grouping x, then y, then z matches the scalar lambda in ComputePoints.
            // Regrouping the additions would change the rounding, and the two paths would differ
            // in their last bits.
            __m128 moved = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, row0), _mm_mul_ps(py, row1)), _mm_mul_ps(pz, row2));
            // Row 3 is the translation. It is added before the weight is applied, so each bone
            // contributes its translation in proportion to its weight.
            moved = _mm_add_ps(moved, _mm_loadu_ps(m[3]));
            positionSum = _mm_add_ps(positionSum, _mm_mul_ps(w, moved));
            if (WithNormals) {
                // The zero translation is added as a point's is: it turns -0 into +0.
                __m128 turned =
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, row0), _mm_mul_ps(ny, row1)), _mm_mul_ps(nz, row2));
                turned = _mm_add_ps(turned, _mm_setzero_ps());
                normalSum = _mm_add_ps(normalSum, _mm_mul_ps(w, turned));
            }
        }
        // _mm_store_ps needs 16-byte alignment and writes four floats. The detour through this
        // array keeps the spare lane out of the caller's three-float arrays.
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, positionSum);
        std::memcpy(position, lanes, 3 * sizeof(float));
        _mm_store_ps(lanes, normalSum);
        std::memcpy(normal, lanes, 3 * sizeof(float));
    }
};

// Copies exactly one vector's bytes, so other fields within the stride are untouched and the
// target needs no alignment.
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
    // SetBone sets or clears both fields together, so a record without a bone ends here before any
    // lookup.
    if (!m_BoneID || !m_Context)
        return nullptr;
    return OX3dEntity::Cast(m_Context->GetObjectA(m_BoneID));
}

// Vertex records.

void ROXSkinVertexData::SetBoneCount(int count)
{
    // A negative count is handled like 0. Cast to size_t it would become a huge size.
    if (count <= 0) {
        m_BoneIndices.clear();
        m_Weights.clear();
        return;
    }
    // Both arrays must keep the same length, because IsInfluence checks only m_BoneIndices. New
    // entries name bone 0 with weight 0: they add nothing to a sum, but they still mark bone 0 as
    // named when the table is built.
    m_BoneIndices.resize(static_cast<size_t>(count), 0);
    m_Weights.resize(static_cast<size_t>(count), 0.0f);
}

int ROXSkinVertexData::GetBoneIndex(int index) { return IsInfluence(index) ? m_BoneIndices[index] : -1; }

void ROXSkinVertexData::SetBoneIndex(int index, int bone)
{
    // Only the influence index is checked. A bone number outside the skin's range is stored as
    // given and left out when the table is built.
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
    // This overwrites whatever SetInverseObjectMatrix stored, so a caller that wants another
    // result frame must set it after this call.
    Nu3DInverseMatrix(m_InverseObjectMatrix, matrix);
}

void ROXSkin::SetBoneCount(int count)
{
    // The table stores bone numbers checked against the old count, so it has to go before the
    // count changes.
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
    // Existing records survive growth. Added ones have no influences, so they come out as zero
    // vectors whenever a bone contributes.
    m_Vertices.resize(static_cast<size_t>(count));
}

ROXSkinBoneData* ROXSkin::GetBone(int index)
{
    // The pointer goes into a vector, so a later SetBoneCount may leave it dangling.
    return index >= 0 && index < GetBoneCount() ? &m_Bones[static_cast<size_t>(index)] : nullptr;
}

ROXSkinVertexData* ROXSkin::GetVertex(int index)
{
    return index >= 0 && index < GetVertexCount() ? &m_Vertices[static_cast<size_t>(index)] : nullptr;
}

OXSkinBoneData* ROXSkin::GetBoneData(int index) { return GetBone(index); }

OXSkinVertexData* ROXSkin::GetVertexData(int index) { return GetVertex(index); }

// The influence table is not dropped here. It keeps the normals it copied when it was built.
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
    // The chain is built from its last step to its first. A vertex goes through the object's
    // initial matrix, the bone's initial inverse, the bone's current world matrix and the inverse
    // object matrix. With translations of +10, -12, +15 and -10, x = 3 becomes 13, 1, 16 and
    // finally 6.
    NuMatrix transform = ApplyThen(entity->GetWorldMatrix(), m_InverseObjectMatrix);
    transform = ApplyThen(bone.GetInitialInverseMatrix(), transform);
    transform = ApplyThen(m_ObjectInitMatrix, transform);
    bone.SetCurrentTransform(transform);
    return transform;
}

void ROXSkin::BuildBoneTransforms()
{
    // Covers bones no vertex names, which PrepareBones skips. A bone without an entity keeps its
    // last transform.
    for (ROXSkinBoneData& bone : m_Bones)
        if (OX3dEntity* entity = bone.GetBone())
            ComputeBoneTransform(bone, entity);
}

void ROXSkin::BuildBoneInfluences()
{
    // Dropping first means the early return for a skin without bones leaves the table empty, and
    // HasInfluences then answers false.
    DropInfluences();
    const int boneCount = GetBoneCount();
    if (boneCount <= 0)
        return;
    const bool withNormals = HasNormals();
    m_InfluenceNormals = withNormals;
    m_BoneNamed.assign(static_cast<size_t>(boneCount), 0);
    size_t total = 0;
    // An upper bound for the reserve, since influences with an invalid bone are counted here but
    // skipped below.
    for (ROXSkinVertexData& vertex : m_Vertices)
        total += static_cast<size_t>(vertex.GetBoneCount());
    m_Influences.reserve(total);
    // The extra entry closes the last vertex's range. It also keeps the vector non-empty, which is
    // how HasInfluences knows the table was built.
    m_InfluenceStart.resize(m_Vertices.size() + 1);
    m_RestPositions.resize(m_Vertices.size());
    if (withNormals)
        m_RestNormals.assign(m_Normals.begin(), m_Normals.begin() + static_cast<std::ptrdiff_t>(m_Vertices.size()));
    for (size_t j = 0; j < m_Vertices.size(); ++j) {
        m_InfluenceStart[j] = static_cast<uint32_t>(m_Influences.size());
        ROXSkinVertexData& vertex = m_Vertices[j];
        // A copy, so a record edited later affects results only after the table is dropped and
        // rebuilt.
        m_RestPositions[j] = *vertex.GetInitialPosition();
        const size_t first = m_Influences.size();
        for (int k = 0; k < vertex.GetBoneCount(); ++k) {
            const int bone = vertex.GetBoneIndex(k);
            if (bone < 0 || bone >= boneCount)
                continue;
            m_BoneNamed[static_cast<size_t>(bone)] = 1;
            m_Influences.push_back({static_cast<uint32_t>(bone), vertex.GetWeight(k)});
        }
        // Records (2, 0.5), (0, 0.3), (2, 0.2) become (0, 0.3), (2, 0.5), (2, 0.2). Float sums
        // depend on order, and the bone-by-bone path adds by rising bone number, so an unstable or
        // missing sort would let the two paths disagree.
        std::stable_sort(m_Influences.begin() + static_cast<std::ptrdiff_t>(first), m_Influences.end(),
                         [](const OXSkinInfluence& a, const OXSkinInfluence& b) { return a.Bone < b.Bone; });
    }
    m_InfluenceStart[m_Vertices.size()] = static_cast<uint32_t>(m_Influences.size());
}

bool ROXSkin::PrepareBones(std::vector<OXSkinBoneRows>& rows, std::vector<uint8_t>& live)
{
    // m_BoneNamed survives DropInfluences and may be longer than m_Bones, so the smaller size
    // bounds both.
    const size_t boneCount = std::min(m_Bones.size(), m_BoneNamed.size());
    rows.resize(boneCount);
    live.assign(boneCount, 0);
    bool contributed = false;
    for (size_t b = 0; b < boneCount; ++b) {
        if (!m_BoneNamed[b])
            continue;
        OX3dEntity* entity = m_Bones[b].GetBone();
        if (!entity)
            continue;
        // One named bone with an entity is enough. If none has one, ComputePoints falls back to
        // the initial positions.
        contributed = true;
        live[b] = 1;
        const NuMatrix transform = ComputeBoneTransform(m_Bones[b], entity);
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 3; ++column)
                rows[b].Row[row][column] = transform.Data[row][column];
            rows[b].Row[row][3] = 0.0f;
        }
    }
    return contributed;
}

bool ROXSkin::ComputePoints(int count, void* positions, uint32_t positionStride, void* normals,
                            uint32_t normalStride)
{
    // On this false return the output buffers have not been touched.
    if (!positions || m_Vertices.empty() || count <= 0)
        return false;
    if (!HasInfluences())
        BuildBoneInfluences();

    // Decides whether the normal buffer is written at all. withNormals below decides whether it
    // receives blended values or zeros.
    const bool blendNormals = normals && HasNormals();
    const bool contributed = PrepareBones(m_BoneRows, m_BoneLive);
    // The table may have been built before the skin had its normals. m_RestNormals is then empty,
    // and this test keeps the blend from reading it.
    const bool withNormals = blendNormals && m_InfluenceNormals;
    // Vertices past the records get zeros. With no table there are no start entries to read, so
    // the count is 0.
    const int recordCount = HasInfluences() ? std::min(count, GetVertexCount()) : 0;
    const OXSkinBoneRows* rows = m_BoneRows.data();
    const uint8_t* live = m_BoneLive.data();
    auto blend = [rows](const OXSkinInfluence& influence, const NuVector& restPosition, const NuVector& restNormal,
                        float* position, float* normal) {
        const float(*m)[4] = rows[influence.Bone].Row;
        const float w = influence.Weight;
        if (position) {
            const float p[3] = {restPosition.x, restPosition.y, restPosition.z};
            // Weight 0.5, x = 1, an identity rotation and a translation of 4 add 0.5 * (1 + 4) =
            // 2.5 to the sum.
            position[0] += w * (p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0]);
            position[1] += w * (p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1]);
            position[2] += w * (p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2]);
        }
        if (normal) {
            // The zero translation is added as a point's is: it turns -0 into +0.
            const float n[3] = {restNormal.x, restNormal.y, restNormal.z};
            normal[0] += w * (n[0] * m[0][0] + n[1] * m[1][0] + n[2] * m[2][0] + 0.0f);
            normal[1] += w * (n[0] * m[0][1] + n[1] * m[1][1] + n[2] * m[2][1] + 0.0f);
            normal[2] += w * (n[0] * m[0][2] + n[1] * m[1][2] + n[2] * m[2][2] + 0.0f);
        }
    };

    // A normal buffer that won't be written is passed as null, so its overlap with the positions
    // doesn't force the slow path.
    if (contributed && RecordsApart(static_cast<uint8_t*>(positions), positionStride,
                                    blendNormals ? static_cast<uint8_t*>(normals) : nullptr, normalStride, count)) {
        // Each vertex once, its influences in the table's order, positions
        // and normals in one pass.
        const VertexBlend blendOf{m_Influences.data(), m_InfluenceStart.data(), m_RestPositions.data(),
                                  m_RestNormals.data(), rows, live};
        for (int v = 0; v < count; ++v) {
            float position[3] = {0.0f, 0.0f, 0.0f};
            float normal[3] = {0.0f, 0.0f, 0.0f};
            if (v < recordCount) {
                if (withNormals)
                    blendOf.Blend<true>(static_cast<size_t>(v), position, normal);
                else
                    blendOf.Blend<false>(static_cast<size_t>(v), position, normal);
            }
            std::memcpy(FloatsAt(positions, v, positionStride), position, sizeof position);
            if (blendNormals)
                std::memcpy(FloatsAt(normals, v, normalStride), normal, sizeof normal);
        }
        return true;
    }

    // All outputs are cleared before any sum starts. Clearing inside the blend loops could wipe a
    // sum already begun in a record that shares bytes.
    for (int v = 0; v < count; ++v) {
        StoreVector(VectorAt(positions, v, positionStride), NuVector());
        if (blendNormals)
            StoreVector(VectorAt(normals, v, normalStride), NuVector());
    }
    // The initial positions are written without any transform. Normals, and positions past the
    // last record, keep the zeros from above.
    if (!contributed) {
        const int kept = std::min(count, GetVertexCount());
        for (int v = 0; v < kept; ++v)
            StoreVector(VectorAt(positions, v, positionStride), *m_Vertices[static_cast<size_t>(v)].GetInitialPosition());
        return true;
    }
    // Outputs that share bytes: bone by bone, positions before normals,
    // each sum read and written where it lies as it comes.
    for (size_t b = 0; b < m_BoneLive.size(); ++b) {
        if (!live[b])
            continue;
        for (bool normalPass : {false, true}) {
            if (normalPass && !withNormals)
                continue;
            for (int v = 0; v < recordCount; ++v) {
                const OXSkinInfluence* influence = m_Influences.data() + m_InfluenceStart[static_cast<size_t>(v)];
                const OXSkinInfluence* end = m_Influences.data() + m_InfluenceStart[static_cast<size_t>(v) + 1];
                for (; influence != end; ++influence) {
                    // A vertex may name one bone several times, so the scan goes on after a match
                    // and adds each entry.
                    if (influence->Bone != b)
                        continue;
                    float* out = normalPass ? FloatsAt(normals, v, normalStride) : FloatsAt(positions, v, positionStride);
                    float sum[3];
                    // The sum is reloaded for each influence because the previous write may have
                    // changed these bytes through an overlapping record.
                    std::memcpy(sum, out, sizeof sum);
                    blend(*influence, m_RestPositions[static_cast<size_t>(v)],
                          withNormals ? m_RestNormals[static_cast<size_t>(v)] : NuVector(), normalPass ? nullptr : sum,
                          normalPass ? sum : nullptr);
                    std::memcpy(out, sum, sizeof sum);
                }
            }
        }
    }
    return true;
}

bool ROXSkin::ComputePositions(int count, void* positions, uint32_t stride)
{
    return ComputePoints(count, positions, stride, nullptr, 0);
}

void ROXSkin::RemapVertices(const XArray<int>& permutation)
{
    // Entry i is the new index of old vertex i, and a negative entry drops it. {1, -1, 0} on A, B,
    // C leaves C, A. A permutation of the wrong size changes nothing.
    if (permutation.Size() != GetVertexCount())
        return;
    DropInfluences();

    int kept = 0;
    for (int i = 0; i < permutation.Size(); ++i)
        if (permutation[i] >= 0)
            ++kept;

    // Asked before m_Vertices is replaced, because HasNormals compares the two current sizes.
    const bool withNormals = HasNormals();
    std::vector<ROXSkinVertexData> vertices(static_cast<size_t>(kept));
    std::vector<NuVector> normals(withNormals ? static_cast<size_t>(kept) : 0);
    for (int i = 0; i < permutation.Size(); ++i) {
        const int target = permutation[i];
        // Targets must lie in 0 to kept - 1. If two entries share a target the later one wins, and
        // a slot nobody names stays a default record.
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
    // With no live bone the box stays inverted and the result is still 1, so a caller has to
    // compare Max with Min to notice.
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
