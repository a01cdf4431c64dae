// The 3D entity's object animations and skin, with the skin's part of the
// entity's chunk, copy and dependencies.
#include "ROX3dEntity.h"

#include <algorithm>
#include <new>
#include <vector>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXMesh.h"
#include "OXObjectAnimation.h"
#include "OXStateChunk.h"
#include "ROXObjectAnimation.h"
#include "ROXSceneGraph.h"
#include "ROXSkin.h"

namespace {

// Marks the optional normals section. SaveSkin and LoadSkin must agree on it, or saved normals are
// not found again.
constexpr uint32_t SkinNormalsIdentifier = 0x1000;
// Chunks older than this carry padding words in the skin section.
constexpr int SkinLayoutVersion = 6;
// What one bone and one vertex take at least in a chunk, in 32-bit words:
// its id, flags and matrix; its bone count and position.
constexpr int WordsPerBone = 1 + 1 + 16;
// Four words at least, so 400 remaining words can hold no more than 100 vertices.
constexpr int WordsPerVertex = 1 + 3;
constexpr int WordsPerNormal = 3;

ROXSkin* SkinImplementation(OXSkin* skin) { return static_cast<ROXSkin*>(skin); }

int RemainingWords(OXStateChunk* chunk)
{
    const int position = chunk->GetCurrentPos();
    // The size is in bytes and the position in words: 400 bytes at position 30 leave 100 - 30 = 70
    // words. A negative position gives 0, so any positive count is then refused.
    return position < 0 ? 0 : chunk->GetDataSize() / 4 - position;
}

OXObject* ObjectOf(OX3dEntity* entity) { return entity; }

// Anything that is not a 3D entity yields null, so a wrong object in a chunk or a remap becomes an
// empty bone.
OX3dEntity* EntityOf(OXObject* object)
{
    return OXIsChildClassOf(object, OXCID_3DENTITY) ? dynamic_cast<OX3dEntity*>(object) : nullptr;
}

} // namespace

// Object animations.

void ROX3dEntity::AddObjectAnimation(OXObjectAnimation* animation)
{
    if (!animation)
        return;
    // The array is made with the first animation. If the allocation fails, the animation is
    // silently not added.
    if (!m_ObjectAnimations)
        m_ObjectAnimations = new (std::nothrow) XObjectPointerArray;
    if (m_ObjectAnimations)
        m_ObjectAnimations->PushBack(animation);
}

void ROX3dEntity::RemoveObjectAnimation(OXObjectAnimation* animation)
{
    if (!m_ObjectAnimations || !animation)
        return;
    const int position = m_ObjectAnimations->GetPosition(animation);
    if (position >= 0)
        m_ObjectAnimations->RemoveAt(position);
}

OXObjectAnimation* ROX3dEntity::GetObjectAnimation(int index) const
{
    if (!m_ObjectAnimations || index < 0 || index >= m_ObjectAnimations->Size())
        return nullptr;
    return dynamic_cast<OXObjectAnimation*>((*m_ObjectAnimations)[index]);
}

void ROX3dEntity::PassScaleToObjectAnimations()
{
    if (!m_ObjectAnimations || m_ObjectAnimations->Size() == 0)
        return;
    NuVector scale;
    GetScale(&scale, 1);
    // Entries that are not a ROXObjectAnimation are passed over.
    for (OXObject* object : *m_ObjectAnimations)
        if (auto* animation = dynamic_cast<ROXObjectAnimation*>(object))
            animation->EnsureScaleController(scale);
}

// Skin.

OXSkin* ROX3dEntity::CreateSkin()
{
    // The entity owns its skin, so the old one is deleted before its pointer is overwritten. The
    // result is null if the allocation fails.
    DestroySkin();
    m_Skin = new (std::nothrow) ROXSkin;
    InvalidateNodeBox();
    return m_Skin;
}

int ROX3dEntity::DestroySkin()
{
    delete SkinImplementation(m_Skin);
    // Cleared so that no later call reaches the deleted skin. Deleting null is harmless, so
    // calling this twice is too.
    m_Skin = nullptr;
    return 1;
}

// Moves the current mesh's vertices to where the bones now put them. Returns 0 when there is no
// skin or mesh, when the skin has too few vertices, or when the computation fails.
int ROX3dEntity::UpdateSkin()
{
    ROXSkin* skin = SkinImplementation(m_Skin);
    if (!skin)
        return 0;
    // With this flag the skin is placed by the object matrix stored at binding, and not by where
    // the entity stands now.
    if (m_EntityFlags & OX_3DENTITY_SKINOWNMATRIX) {
        NuMatrix inverse;
        Nu3DInverseMatrix(inverse, skin->GetObjectInitMatrix());
        skin->SetInverseObjectMatrix(inverse);
    } else {
        skin->SetInverseObjectMatrix(GetInverseWorldMatrix());
    }
    OXMesh* mesh = m_CurrentMesh;
    if (!mesh)
        return 0;
    mesh->SetFlags(mesh->GetFlags() | OX_MESH_DEFORMED);
    int count = mesh->GetEditableVertexCount();
    if (mesh->IsProgressive() && mesh->IsProgressiveMorphEnabled()) {
        // The skin may hold more records than the mesh has vertices: the
        // mesh's arrays end at its own count.
        count = std::min(skin->GetVertexCount(), mesh->GetVertexCount());
        mesh->ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    }
    // Stops before ComputePoints would run past the skin's records. A progressive mesh always
    // passes, as its count was already limited to the skin's.
    if (skin->GetVertexCount() < count)
        return 0;
    InvalidateNodeBox();
    uint32_t stride = 0;
    void* positions = mesh->GetEditableVertices(&stride);
    // A skin with normals computes them along with the positions; otherwise only positions are
    // written. The mesh is told which of the two happened.
    if (skin->GetNormalCount()) {
        uint32_t normalStride = 0;
        void* normals = mesh->GetNormalsPtr(&normalStride);
        if (!skin->ComputePoints(count, positions, stride, normals, normalStride))
            return 0;
        mesh->EditableVerticesMoved(0, 1);
        return 1;
    }
    if (!skin->ComputePositions(count, positions, stride))
        return 0;
    mesh->EditableVerticesMoved(1, 0);
    return 1;
}

// Only ever widens the local box: a mesh reaching x = 1 with bones reaching x = 3 ends at 3.
// UpdateBox reloads the mesh's box before each call, so the growth does not pile up.
void ROX3dEntity::MergeSkinBox()
{
    ROXSkin* skin = SkinImplementation(m_Skin);
    if (!skin)
        return;
    NuBbox bones;
    if (!skin->GetBoneBoundingBox(this, &bones))
        return;
    m_LocalBoundingBox.Max = Maximize(m_LocalBoundingBox.Max, bones.Max);
    m_LocalBoundingBox.Min = Minimize(m_LocalBoundingBox.Min, bones.Min);
}

// Needs a skin to be present. The order of writing is the format: LoadSkin reads matrix, bone ids,
// bone matrices, vertices and normals in the same sequence.
void ROX3dEntity::SaveSkin(OXStateChunk* chunk)
{
    ROXSkin* skin = SkinImplementation(m_Skin);
    chunk->WriteMatrix(skin->GetObjectInitMatrix());
    const int boneCount = skin->GetBoneCount();
    chunk->StartObjectIDSequence(boneCount);
    for (int index = 0; index < boneCount; ++index) {
        ROXSkinBoneData* bone = skin->GetBone(index);
        // A missing bone is written as null and not left out, because vertices refer to bones by
        // index.
        chunk->WriteObjectSequence(bone ? ObjectOf(bone->GetBone()) : nullptr);
    }
    for (int index = 0; index < boneCount; ++index) {
        ROXSkinBoneData* bone = skin->GetBone(index);
        // Fills the flags word of each bone, which LoadSkin reads and drops.
        chunk->WriteDword(0);
        chunk->WriteMatrix(bone ? bone->GetInitialInverseMatrix() : NuMatrix());
    }
    const int vertexCount = skin->GetVertexCount();
    chunk->WriteInt(vertexCount);
    std::vector<int32_t> indices;
    std::vector<float> weights;
    for (int index = 0; index < vertexCount; ++index) {
        ROXSkinVertexData* vertex = skin->GetVertex(index);
        const int influences = vertex ? vertex->GetBoneCount() : 0;
        chunk->WriteInt(influences);
        // A missing vertex is written with no influences and a zero position, so the vertices
        // after it keep their index.
        chunk->WriteVector(vertex ? *vertex->GetInitialPosition() : NuVector());
        if (influences <= 0)
            continue;
        indices.resize(static_cast<size_t>(influences));
        weights.resize(static_cast<size_t>(influences));
        for (int k = 0; k < influences; ++k) {
            indices[static_cast<size_t>(k)] = vertex->GetBoneIndex(k);
            weights[static_cast<size_t>(k)] = vertex->GetWeight(k);
        }
        // All indices come first, then all weights, at 4 bytes each: 3 influences take 12 bytes
        // and 12 more.
        chunk->WriteBufferNoSize_LEndian(4 * influences, indices.data());
        chunk->WriteBufferNoSize_LEndian(4 * influences, weights.data());
    }
    // Normals are saved only when there is one for each vertex, which is the condition LoadSkin
    // checks.
    if (skin->GetNormalCount() > 0 && skin->GetNormalCount() == vertexCount) {
        chunk->WriteIdentifier(SkinNormalsIdentifier);
        chunk->WriteInt(vertexCount);
        for (int index = 0; index < vertexCount; ++index)
            chunk->WriteVector(skin->GetNormal(index));
    }
}

// Counts come from the file: each is checked against what the chunk still
// holds, and a count it cannot hold ends the skin there.
void ROX3dEntity::LoadSkin(OXStateChunk* chunk)
{
    ROXSkin* skin = SkinImplementation(m_Skin);
    if (!skin)
        return;
    const int olderLayout = chunk->GetDataVersion() < SkinLayoutVersion;
    if (olderLayout)
        chunk->Skip(1);
    NuMatrix objectInit;
    chunk->ReadMatrix(objectInit);
    skin->SetObjectInitMatrix(objectInit);

    const int boneCount = chunk->StartReadSequence();
    // Dividing the remainder avoids the overflow that multiplying a huge count could cause. With
    // 180 words left, at most 180 / 18 = 10 bones are accepted.
    if (boneCount < 0 || boneCount > RemainingWords(chunk) / WordsPerBone) {
        skin->SetBoneCount(0);
        skin->SetVertexCount(0);
        return;
    }
    skin->SetBoneCount(boneCount);
    // The ids of all bones precede the first matrix, hence two loops over the same bones.
    for (int index = 0; index < boneCount; ++index) {
        OX3dEntity* entity = EntityOf(chunk->ReadObject(m_Context));
        if (OXSkinBoneData* bone = skin->GetBoneData(index))
            bone->SetBone(entity);
    }
    for (int index = 0; index < boneCount; ++index) {
        // Read only to step over the flags word.
        chunk->ReadDword();
        if (olderLayout)
            chunk->Skip(1);
        NuMatrix initialInverse;
        chunk->ReadMatrix(initialInverse);
        if (OXSkinBoneData* bone = skin->GetBoneData(index))
            bone->SetInitialInverseMatrix(initialInverse);
    }

    const int vertexCount = chunk->ReadInt();
    if (vertexCount < 0 || vertexCount > RemainingWords(chunk) / WordsPerVertex) {
        skin->SetVertexCount(0);
        return;
    }
    skin->SetVertexCount(vertexCount);
    std::vector<int32_t> indices;
    std::vector<float> weights;
    for (int index = 0; index < vertexCount; ++index) {
        const int influences = chunk->ReadInt();
        // Each influence takes two words, an index and a weight, so 20 remaining words allow at
        // most 10.
        if (influences < 0 || influences > RemainingWords(chunk) / 2) {
            // Keeps the vertices read in full so far and drops the rest.
            skin->SetVertexCount(index);
            return;
        }
        OXSkinVertexData* vertex = skin->GetVertexData(index);
        if (vertex)
            vertex->SetBoneCount(influences);
        if (olderLayout)
            chunk->Skip(1);
        NuVector position;
        chunk->ReadVector(position);
        if (vertex)
            vertex->SetInitialPosition(&position);
        if (olderLayout)
            chunk->Skip(1);
        // Zeroed for each vertex, so that nothing from the previous one carries over.
        indices.assign(static_cast<size_t>(influences), 0);
        weights.assign(static_cast<size_t>(influences), 0.0f);
        if (influences > 0)
            chunk->ReadAndFillBuffer_LEndian(4 * influences, indices.data());
        if (olderLayout)
            chunk->Skip(1);
        if (influences > 0)
            chunk->ReadAndFillBuffer_LEndian(4 * influences, weights.data());
        // Checked only after the reads, because the chunk must advance past this vertex even if
        // there is nowhere to store it.
        if (!vertex)
            continue;
        for (int k = 0; k < influences; ++k) {
            vertex->SetBoneIndex(k, indices[static_cast<size_t>(k)]);
            vertex->SetWeight(k, weights[static_cast<size_t>(k)]);
        }
    }

    // The section is optional: without it the vertices stand as loaded and no normals are set.
    if (vertexCount > 0 && chunk->SeekIdentifier(SkinNormalsIdentifier)) {
        const int normalCount = chunk->ReadInt();
        // A count that does not match leaves the normals out before any are allocated, and the
        // skin stays usable without them.
        if (normalCount != vertexCount || normalCount > RemainingWords(chunk) / WordsPerNormal)
            return;
        skin->SetNormalCount(normalCount);
        for (int index = 0; index < normalCount; ++index) {
            NuVector normal;
            chunk->ReadVector(normal);
            skin->SetNormal(index, &normal);
        }
    }
}

// The source must be another entity, since this one's skin is deleted before the source's is read.
// Each entity gets its own skin object, because each deletes its own.
void ROX3dEntity::CopySkin(const ROX3dEntity& source)
{
    DestroySkin();
    if (source.m_Skin)
        m_Skin = new (std::nothrow) ROXSkin(*SkinImplementation(source.m_Skin));
    InvalidateNodeBox();
}

// Announces the bones to the context, so that they take part in the operation along with the
// entity.
void ROX3dEntity::PrepareSkinBones(OXDependenciesContext& context)
{
    ROXSkin* skin = SkinImplementation(m_Skin);
    for (int index = 0; skin && index < skin->GetBoneCount(); ++index)
        if (ROXSkinBoneData* bone = skin->GetBone(index))
            if (OX3dEntity* entity = bone->GetBone())
                context.PrepareObject(entity);
}

void ROX3dEntity::RemapSkinBones(OXDependenciesContext& context)
{
    ROXSkin* skin = SkinImplementation(m_Skin);
    for (int index = 0; skin && index < skin->GetBoneCount(); ++index) {
        ROXSkinBoneData* bone = skin->GetBone(index);
        OX3dEntity* entity = bone ? bone->GetBone() : nullptr;
        if (!entity)
            continue;
        OX3dEntity* remapped = EntityOf(context.Remap(entity));
        // Set even when null, so that a bone without a counterpart does not go on pointing at the
        // old entity.
        bone->SetBone(remapped);
        if (!remapped || !remapped->GetParent())
            continue;
        // Bones can hang below one another, so the parent is remapped as well. Otherwise the new
        // bone would stay under the old hierarchy.
        if (OX3dEntity* parent = EntityOf(context.Remap(remapped->GetParent())))
            remapped->SetParent(parent, 1);
    }
}

// Reads the flags of the bones' entities, so it must run while those marked for deletion still
// exist. The bone's record stays in place, which keeps the vertices' bone indices valid.
void ROX3dEntity::ForgetDeletedSkinBones()
{
    ROXSkin* skin = SkinImplementation(m_Skin);
    for (int index = 0; skin && index < skin->GetBoneCount(); ++index) {
        ROXSkinBoneData* bone = skin->GetBone(index);
        OX3dEntity* entity = bone ? bone->GetBone() : nullptr;
        if (entity && (entity->GetObjectFlags() & OX_OBJECT_TOBEDELETED))
            bone->SetBone(nullptr);
    }
}
