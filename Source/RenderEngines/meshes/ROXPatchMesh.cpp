/*
 * Holds the control data of a patch mesh (points, tangent vectors, edges, patches and texture
 * channel records) and moves it to and from state chunks. Many setters only clear the tessellated
 * flag or mark the topology changed; a callback run before rendering then calls Tessellate, so a
 * series of edits costs one rebuild. Saving nests the base mesh's chunk and appends one patch
 * section. Loading clears the patches, reads the current or the older layout with counts bounded
 * by what the chunk holds, and tessellates at once. Copying is a save to memory followed by a
 * load.
 */
#include "ROXPatchMesh.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDefines.h"
#include "OXDependencies.h"
#include "OXFile.h"
#include "OXMaterial.h"
#include "OXSceneCast.h"
#include "OXStateChunk.h"

namespace {

// Identifiers of the sections in a chunk. Load looks for the current patch section first and then
// for the older one; the last two are optional additions to the older layout.
constexpr uint32_t PatchDataIdentifier = 0x08000000;
constexpr uint32_t OlderPatchDataIdentifier = 0x01000000;
constexpr uint32_t OlderSmoothingIdentifier = 0x02000000;
constexpr uint32_t OlderMaterialsIdentifier = 0x04000000;
// Save flags asking for the patch data when saving without a file.
constexpr uint32_t PatchSaveFlags = 0x0FF00000;
// Twenty 16-bit indices a patch: 4 corners, 8 tangents, 4 interiors and 4 edges, so 20 * 2 = 40
// bytes.
constexpr int PatchIndexBytes = 40;
// Loading uses only the first 17 words, the type and 16 indices, but the record size must cover
// all 22 or every later record would be read from the wrong place.
constexpr int OlderPatchWords = 22;
constexpr int EdgeWords = 6;
constexpr int UVPatchWords = 4;

// Turns a failed allocation into false. The vector then keeps its old size and contents, so a
// caller can simply return and leave the mesh as it was.
template <class Vector>
bool TryResize(Vector& vector, size_t count)
{
    try {
        vector.resize(count);
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return false;
}

// Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
template <class Vector>
void Release(Vector& vector)
{
    Vector().swap(vector);
}

// Counts capacity rather than size, because that is what the vector really holds in memory.
template <class Vector>
int CapacityBytes(const Vector& vector)
{
    return static_cast<int>(vector.capacity() * sizeof(typename Vector::value_type));
}

// The position counts 32-bit words and the data size counts bytes, hence the factor 4. Never below
// 0, so callers can divide and compare without a sign check.
int RemainingBytes(OXStateChunk* chunk) { return std::max(chunk->GetDataSize() - chunk->GetCurrentPos() * 4, 0); }

// Rounds up, since chunk data advances in whole words: 5 bytes take (5 + 3) / 4 = 2 words.
int WordsFor(int bytes) { return (bytes + 3) / 4; }

// A block stored as its byte size, its count and then the bytes. The
// storage is sized by the count, which must fit in what the chunk still
// holds; no more than the storage is read. A damaged block empties the
// storage and moves to the end of the chunk, so later reads report it.
template <class Vector>
void ReadSizedBlock(OXStateChunk* chunk, Vector& storage)
{
    const int bytes = chunk->ReadInt();
    const int count = chunk->ReadInt();
    // An empty block is just its two leading words, so nothing is skipped here.
    if (count <= 0) {
        Release(storage);
        return;
    }
    constexpr int elementSize = static_cast<int>(sizeof(typename Vector::value_type));
    const int remaining = RemainingBytes(chunk);
    // Dividing the remaining bytes, instead of multiplying the count, keeps a huge count from
    // overflowing. With 100 bytes left and 12-byte elements, at most 8 are accepted.
    if (bytes < 0 || bytes > remaining || count > remaining / elementSize ||
        !TryResize(storage, static_cast<size_t>(count))) {
        Release(storage);
        chunk->Skip(remaining / 4);
        return;
    }
    // The storage may have held older elements, and the block may carry fewer bytes than the count
    // needs; whatever the read doesn't reach must be default values.
    std::fill(storage.begin(), storage.end(), typename Vector::value_type());
    const int kept = std::min(bytes, count * elementSize);
    chunk->ReadAndFillBuffer_LEndian(kept, storage.data());
    // Steps over stored bytes that did not fit the storage, so the next read starts after the
    // block. For one 12-byte element stored with 20 bytes, 12 are read and 5 - 3 = 2 words
    // skipped.
    chunk->Skip(WordsFor(bytes) - WordsFor(kept));
}

// A sequence count read from the chunk, bounded by what the chunk can hold
// when each entry takes at least one word.
int ReadSequenceCount(OXStateChunk* chunk)
{
    // A negative count becomes 0, and a count larger than the words left is cut to them, which
    // bounds the loops and allocations of the callers.
    const int count = chunk->StartReadSequence();
    return std::clamp(count, 0, RemainingBytes(chunk) / 4);
}

} // namespace

// OXMesh is a virtual base, so this most derived constructor must initialize it itself. Channel
// record 0 is created here because the loaders and ClearPatches use it without a check.
ROXPatchMesh::ROXPatchMesh(OXContext* context, const char* name) : OXMesh(context, name), ROXMesh(context, name)
{
    m_Channels.resize(1);
    AddPreRenderCallback(TessellateBeforeRender, this, 0);
}

// The patches own their auxPoints as raw arrays, which the vector's destructor would not free. The
// callback is removed with the same function and argument it was added with, so that no render
// reaches a dead mesh.
ROXPatchMesh::~ROXPatchMesh()
{
    ReleasePatchData();
    RemovePreRenderCallback(TessellateBeforeRender, this);
}

OXObject* ROXPatchMesh::CreateInstance(OXContext* context) { return new (std::nothrow) ROXPatchMesh(context); }

void ROXPatchMesh::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, OXCID_MATERIAL);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x75FD45B5, 0x59E70E4B));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

const char* ROXPatchMesh::GetDependencies(int, int) { return nullptr; }

int ROXPatchMesh::GetDependenciesCount(int) { return 0; }

ROXPatchMesh* ROXPatchMesh::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROXPatchMesh>(object) : nullptr;
}

// Works on the mesh being rendered and ignores the registered argument. The cast has to be dynamic
// because OXPatchMesh is a virtual base, which static_cast cannot leave downwards.
void ROXPatchMesh::TessellateBeforeRender(OXRenderContext*, OX3dEntity*, OXMesh* mesh, void*)
{
    if (mesh && OXIsChildClassOf(mesh, m_ClassID))
        if (OXPatchMesh* patchMesh = dynamic_cast<OXPatchMesh*>(mesh))
            patchMesh->Tessellate();
}

// Data model

void ROXPatchMesh::ReleaseAuxPoints()
{
    // The pointers are set to null after the delete, so calling this again or resizing the patches
    // later frees nothing twice.
    for (OXPatch& patch : m_Patches) {
        delete[] patch.auxPoints;
        patch.auxPoints = nullptr;
    }
}

// m_TangentVectors points into m_Positions, so the pointer and both counts are reset together with
// the storage. The aux arrays must go before m_Patches, which holds the only pointers to them. The
// corner caches describe the old patches and are dropped too.
void ROXPatchMesh::ReleasePatchData()
{
    Release(m_Positions);
    m_TangentVectors = nullptr;
    m_PatchVertexCount = 0;
    m_TangentVectorCount = 0;
    ReleaseAuxPoints();
    Release(m_Patches);
    Release(m_CornerTable);
    Release(m_Duplicates);
}

// An unchanged level returns early and keeps the present triangles. Any other level only clears
// the tessellated flag and asks for new normals; the rebuild comes later. Patches and caches stay
// valid, since the level does not affect how patches are joined.
void ROXPatchMesh::SetTessellationLevel(int level)
{
    if (level == m_TessellationLevel)
        return;
    m_PatchFlags = (m_PatchFlags & ~OX_PATCHMESH_TESSELLATED) | OX_PATCHMESH_COMPUTENORMALS;
    // Negative levels are stored as 0.
    m_TessellationLevel = std::max(level, 0);
}

// Drops the triangles but keeps the patches, so a later Tessellate can rebuild everything from
// them. Both flags that vouch for the generated faces are cleared with them.
void ROXPatchMesh::ClearTessellation()
{
    SetVertexCount(0);
    SetFaceCount(0);
    FacesChanged();
    m_PatchFlags &= ~(OX_PATCHMESH_TESSELLATED | OX_PATCHMESH_MATERIALSSET);
    m_TopologyChanged = 1;
}

// Returns to the state of a mesh without patches, with one empty channel record left. The flags
// are overwritten as a whole, so callers that want their own, such as the loaders, must set them
// afterwards. The tessellation level is kept.
void ROXPatchMesh::ClearPatches()
{
    ReleasePatchData();
    m_Channels.resize(1);
    Release(m_Channels[0].uvPatches);
    Release(m_Channels[0].uvs);
    m_TopologyChanged = 1;
    m_PatchFlags = OX_PATCHMESH_COMPUTENORMALS;
}

// Makes one array with the vertices first and the tangent vectors behind them. With 9 vertices and
// 24 tangent vectors it has 33 entries and the tangents start at entry 9. Old points are not
// carried over, and pointers handed out earlier become invalid.
void ROXPatchMesh::SetVertexVectorCounts(int vertices, int tangents)
{
    vertices = std::max(vertices, 0);
    tangents = std::max(tangents, 0);
    Release(m_Positions);
    m_TangentVectors = nullptr;
    // Summed in 64 bits, because two large int counts could overflow. If the storage cannot be
    // had, both counts fall to 0 and the mesh is left without points.
    const int64_t total = static_cast<int64_t>(vertices) + tangents;
    if (total > 0 && !TryResize(m_Positions, static_cast<size_t>(total))) {
        vertices = 0;
        tangents = 0;
    }
    m_PatchVertexCount = vertices;
    m_TangentVectorCount = tangents;
    // Taken only after the resize, which may move the array; without tangent vectors the pointer
    // stays null.
    if (tangents > 0)
        m_TangentVectors = m_Positions.data() + vertices;
    m_TopologyChanged = 1;
}

void ROXPatchMesh::SetPatchVertex(int index, const NuVector* position)
{
    if (!position || index < 0 || index >= m_PatchVertexCount)
        return;
    m_Positions[index] = *position;
    // Moving a point needs new triangles but leaves the topology as it was, so the sharing caches
    // are kept.
    m_PatchFlags &= ~OX_PATCHMESH_TESSELLATED;
}

void ROXPatchMesh::GetPatchVertex(int index, NuVector* position)
{
    if (position && index >= 0 && index < m_PatchVertexCount)
        *position = m_Positions[index];
}

void ROXPatchMesh::SetTangentVector(int index, const NuVector* vector)
{
    if (!vector || index < 0 || index >= m_TangentVectorCount)
        return;
    m_TangentVectors[index] = *vector;
    m_PatchFlags &= ~OX_PATCHMESH_TESSELLATED;
}

void ROXPatchMesh::GetTangentVector(int index, NuVector* vector)
{
    if (vector && index >= 0 && index < m_TangentVectorCount)
        *vector = m_TangentVectors[index];
}

// A negative count or a failed allocation leaves the edges untouched. Edges below both the old and
// the new count keep their values.
void ROXPatchMesh::SetEdgeCount(int count)
{
    if (count < 0 || !TryResize(m_Edges, static_cast<size_t>(count)))
        return;
    m_TopologyChanged = 1;
}

void ROXPatchMesh::SetEdge(int index, const OXPatchEdge* edge)
{
    if (edge && index >= 0 && index < GetEdgeCount())
        m_Edges[index] = *edge;
}

void ROXPatchMesh::GetEdge(int index, OXPatchEdge* edge)
{
    if (edge && index >= 0 && index < GetEdgeCount())
        *edge = m_Edges[index];
}

void ROXPatchMesh::SetPatchCount(int count)
{
    if (count < 0)
        return;
    // Patches about to be cut off must free their aux arrays first; the resize would drop the
    // pointers without deleting them. For a growing count the loop doesn't run.
    for (size_t index = static_cast<size_t>(count); index < m_Patches.size(); ++index) {
        delete[] m_Patches[index].auxPoints;
        m_Patches[index].auxPoints = nullptr;
    }
    if (!TryResize(m_Patches, static_cast<size_t>(count)))
        return;
    m_TopologyChanged = 1;
}

void ROXPatchMesh::SetPatch(int index, const OXPatch* patch)
{
    if (!patch || index < 0 || index >= GetPatchCount())
        return;
    OXPatch& stored = m_Patches[index];
    // The stored patch's own aux array is freed before the assignment overwrites the pointer to
    // it.
    delete[] stored.auxPoints;
    stored = *patch;
    // The copied pointer still belongs to the caller; keeping it would give the array two owners
    // and a double delete.
    stored.auxPoints = nullptr;
    m_TopologyChanged = 1;
}

void ROXPatchMesh::GetPatch(int index, OXPatch* patch)
{
    if (!patch || index < 0 || index >= GetPatchCount())
        return;
    *patch = m_Patches[index];
    // The mesh keeps ownership of the aux array, so the copy handed out doesn't carry its pointer.
    patch->auxPoints = nullptr;
}

uint32_t ROXPatchMesh::GetPatchSmoothingGroup(int index)
{
    return index >= 0 && index < GetPatchCount() ? m_Patches[index].smoothingGroups : 0;
}

void ROXPatchMesh::SetPatchSmoothingGroup(int index, uint32_t groups)
{
    if (index < 0 || index >= GetPatchCount())
        return;
    m_Patches[index].smoothingGroups = groups;
    // Seams depend on the smoothing groups, so the kept analysis has to be redone and not just the
    // triangles.
    m_TopologyChanged = 1;
}

OXMaterial* ROXPatchMesh::GetPatchMaterial(int index)
{
    if (index < 0 || index >= GetPatchCount() || !m_Context)
        return nullptr;
    // Patches store an object id and look it up on each call, so no pointer to a material is kept.
    // An id that names an object of another class gives null.
    OXObject* object = m_Context->GetObjectA(m_Patches[index].material);
    return OXIsChildClassOf(object, OXCID_MATERIAL) ? dynamic_cast<OXMaterial*>(object) : nullptr;
}

void ROXPatchMesh::SetPatchMaterial(int index, OXMaterial* material)
{
    if (index < 0 || index >= GetPatchCount())
        return;
    // No material is stored as id 0. Setting the material a patch already has returns below
    // without forcing a rebuild.
    const uint32_t id = material ? static_cast<uint32_t>(material->GetID()) : 0;
    if (id == m_Patches[index].material)
        return;
    m_Patches[index].material = id;
    // Faces and their materials must be made again, but the way patches join is unchanged, so
    // m_TopologyChanged is left alone.
    m_PatchFlags &= ~(OX_PATCHMESH_TESSELLATED | OX_PATCHMESH_MATERIALSSET);
}

// Texture channels

OXPatchChannel* ROXPatchMesh::ChannelRecord(int channel)
{
    // Channel -1 is the mesh's own coordinates in record 0, and channel k is record k + 1. With 3
    // records the valid channels are -1, 0 and 1; anything else gives null. The pointer is into
    // m_Channels and lasts until that is resized.
    const int record = channel + 1;
    return channel >= -1 && record < static_cast<int>(m_Channels.size()) ? &m_Channels[record] : nullptr;
}

void ROXPatchMesh::SetUVPatchCount(int count, int channel)
{
    OXPatchChannel* record = ChannelRecord(channel);
    if (!record || count < 0)
        return;
    // Zero frees the memory, while another count resizes and keeps the entries below it. If the
    // allocation fails, the old entries stay.
    if (count == 0)
        Release(record->uvPatches);
    else
        TryResize(record->uvPatches, static_cast<size_t>(count));
}

int ROXPatchMesh::GetUVPatchCount(int channel)
{
    const OXPatchChannel* record = ChannelRecord(channel);
    return record ? static_cast<int>(record->uvPatches.size()) : 0;
}

void ROXPatchMesh::SetUVPatch(int index, const OXUVPatch* uvPatch, int channel)
{
    OXPatchChannel* record = ChannelRecord(channel);
    if (record && uvPatch && index >= 0 && index < static_cast<int>(record->uvPatches.size()))
        record->uvPatches[index] = *uvPatch;
}

void ROXPatchMesh::GetUVPatch(int index, OXUVPatch* uvPatch, int channel)
{
    const OXPatchChannel* record = ChannelRecord(channel);
    if (record && uvPatch && index >= 0 && index < static_cast<int>(record->uvPatches.size()))
        *uvPatch = record->uvPatches[index];
}

OXUVPatch* ROXPatchMesh::GetUVPatches(int channel)
{
    OXPatchChannel* record = ChannelRecord(channel);
    return record && !record->uvPatches.empty() ? record->uvPatches.data() : nullptr;
}

void ROXPatchMesh::SetUVCount(int count, int channel)
{
    OXPatchChannel* record = ChannelRecord(channel);
    if (!record || count < 0)
        return;
    if (count == 0)
        Release(record->uvs);
    else
        TryResize(record->uvs, static_cast<size_t>(count));
}

int ROXPatchMesh::GetUVCount(int channel)
{
    const OXPatchChannel* record = ChannelRecord(channel);
    return record ? static_cast<int>(record->uvs.size()) : 0;
}

void ROXPatchMesh::SetUV(int index, float u, float v, int channel)
{
    OXPatchChannel* record = ChannelRecord(channel);
    if (!record || index < 0 || index >= static_cast<int>(record->uvs.size()))
        return;
    record->uvs[index].x = u;
    record->uvs[index].y = v;
}

// Unlike the other getters, which leave the output untouched on a bad index, this one writes 0 for
// a missing coordinate. Either pointer may be null.
void ROXPatchMesh::GetUV(int index, float* u, float* v, int channel)
{
    const OXPatchChannel* record = ChannelRecord(channel);
    const bool found = record && index >= 0 && index < static_cast<int>(record->uvs.size());
    if (u)
        *u = found ? record->uvs[index].x : 0.0f;
    if (v)
        *v = found ? record->uvs[index].y : 0.0f;
}

Nu2DVector* ROXPatchMesh::GetUVs(int channel)
{
    OXPatchChannel* record = ChannelRecord(channel);
    return record && !record->uvs.empty() ? record->uvs.data() : nullptr;
}

// Persistence

void ROXPatchMesh::PreSave(OXFile* file, uint32_t flags)
{
    ROXMesh::PreSave(file, flags);
    if (!file || !m_Context)
        return;
    // Patches refer to materials by id alone, so the materials have to be put into the file as
    // well for the ids to resolve on loading.
    for (const OXPatch& patch : m_Patches)
        if (OXObject* material = m_Context->GetObjectA(patch.material))
            file->SaveObject(material, flags);
    // Starts at 1 because record 0 holds the mesh's own coordinates and feeds no material channel.
    for (size_t record = 1; record < m_Channels.size(); ++record)
        if (OXObject* material = m_Context->GetObjectA(m_Channels[record].material))
            file->SaveObject(material, flags);
}

// Wraps the base mesh's chunk in a new one and appends the patch section to it. If the new chunk
// can't be created, the base mesh's chunk is returned alone.
OXStateChunk* ROXPatchMesh::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* meshChunk = ROXMesh::Save(file, flags);
    // Without a file the patch data is written only on request; Copy makes that request by passing
    // PatchSaveFlags.
    if (!file && !(flags & PatchSaveFlags))
        return meshChunk;
    OXStateChunk* chunk = CreateOXStateChunk(m_ClassID, file);
    if (!chunk)
        return meshChunk;
    chunk->StartWrite();
    // Hands the base chunk over to the new one, so meshChunk must not be used after this.
    chunk->AddChunkAndDelete(meshChunk);
    WritePatchData(chunk);
    // A derived class goes on writing after this returns, so the chunk is closed only when the
    // object is exactly this class; otherwise just its size is brought up to date.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

// The order of the writes is the file format: ReadPatchData repeats it step by step, and
// LoadVertices relies on the part up to the positions. Change them together.
void ROXPatchMesh::WritePatchData(OXStateChunk* chunk)
{
    OXObject* noObject = nullptr;
    auto objectOf = [this, noObject](uint32_t id) { return m_Context && id ? m_Context->GetObjectA(id) : noObject; };

    chunk->WriteIdentifier(PatchDataIdentifier);
    chunk->WriteDword(m_PatchFlags);
    chunk->WriteInt(m_TessellationLevel);
    chunk->WriteInt(m_TangentVectorCount);
    const int positionCount = m_PatchVertexCount + m_TangentVectorCount;
    const int positionBytes = 12 * positionCount;
    // Byte size, count, then data is the form ReadSizedBlock expects. Three positions are written
    // as 36, 3 and 36 bytes; an empty block is just two zeros.
    chunk->WriteDword(static_cast<uint32_t>(positionBytes));
    chunk->WriteDword(static_cast<uint32_t>(positionCount));
    if (positionBytes)
        chunk->WriteBufferNoSize_LEndian(positionBytes, m_Positions.data());

    // All material ids form one sequence ahead of the patch records, so the reader needs two
    // passes over the patches as well. Missing objects are still written, as null, to keep one
    // entry a patch.
    chunk->StartObjectIDSequence(GetPatchCount());
    for (const OXPatch& patch : m_Patches)
        chunk->WriteObjectSequence(objectOf(patch.material));
    for (const OXPatch& patch : m_Patches) {
        chunk->WriteDword(static_cast<uint32_t>(patch.type));
        chunk->WriteDword(patch.smoothingGroups);
        // Writes on past corners through the tangents, interiors and edges, so these four arrays
        // must stay adjacent and in this order in OXPatch.
        chunk->WriteBufferNoSize_LEndian16(PatchIndexBytes, patch.corners);
    }

    const int edgeCount = GetEdgeCount();
    chunk->WriteDword(static_cast<uint32_t>(sizeof(OXPatchEdge) * edgeCount));
    chunk->WriteDword(static_cast<uint32_t>(edgeCount));
    if (edgeCount)
        chunk->WriteBufferNoSize_LEndian16(static_cast<int>(sizeof(OXPatchEdge)) * edgeCount, m_Edges.data());

    chunk->StartObjectIDSequence(static_cast<int>(m_Channels.size()));
    for (const OXPatchChannel& record : m_Channels)
        chunk->WriteObjectSequence(objectOf(record.material));
    for (const OXPatchChannel& record : m_Channels) {
        for (uint32_t value : record.values)
            chunk->WriteDword(value);
        const int uvPatchCount = static_cast<int>(record.uvPatches.size());
        chunk->WriteDword(static_cast<uint32_t>(sizeof(OXUVPatch) * uvPatchCount));
        chunk->WriteDword(static_cast<uint32_t>(uvPatchCount));
        if (uvPatchCount)
            chunk->WriteBufferNoSize_LEndian16(static_cast<int>(sizeof(OXUVPatch)) * uvPatchCount,
                                               record.uvPatches.data());
        const int uvCount = static_cast<int>(record.uvs.size());
        chunk->WriteDword(static_cast<uint32_t>(sizeof(Nu2DVector) * uvCount));
        chunk->WriteDword(static_cast<uint32_t>(uvCount));
        if (uvCount)
            chunk->WriteBufferNoSize_LEndian(static_cast<int>(sizeof(Nu2DVector)) * uvCount, record.uvs.data());
    }
}

// Reads vertices and tangent vectors as one block and splits it from the end. With 33 points and a
// tangent count of 24, entries 0 to 8 are vertices and 9 to 32 tangents. A damaged or empty block
// leaves both counts 0.
bool ROXPatchMesh::ReadPositions(OXStateChunk* chunk, int tangentCount)
{
    std::vector<NuVector> positions;
    ReadSizedBlock(chunk, positions);
    const int count = static_cast<int>(positions.size());
    // A stored count outside the block is pulled into range, so the vertex count below can't go
    // negative.
    tangentCount = std::clamp(tangentCount, 0, count);
    m_Positions.swap(positions);
    m_PatchVertexCount = count - tangentCount;
    m_TangentVectorCount = tangentCount;
    m_TangentVectors = tangentCount > 0 ? m_Positions.data() + m_PatchVertexCount : nullptr;
    return count > 0;
}

// Reads the current layout in the order WritePatchData wrote it. ClearPatches has to come first:
// it frees the aux arrays and resets the flags, which are then set from the chunk.
void ROXPatchMesh::ReadPatchData(OXStateChunk* chunk)
{
    ClearPatches();
    // The saved flags may claim finished triangles and materials, but those belong to the saving
    // mesh's tessellation; both are cleared so that they are made anew.
    m_PatchFlags =
        (chunk->ReadDword() & ~(OX_PATCHMESH_TESSELLATED | OX_PATCHMESH_MATERIALSSET)) | OX_PATCHMESH_COMPUTENORMALS;
    SetTessellationLevel(chunk->ReadInt());
    // The tangent count is read as the argument, thus before ReadPositions reaches the block that
    // follows it.
    ReadPositions(chunk, chunk->ReadInt());

    SetPatchCount(ReadSequenceCount(chunk));
    for (OXPatch& patch : m_Patches)
        patch.material = static_cast<uint32_t>(chunk->ReadObjectID());
    for (OXPatch& patch : m_Patches) {
        patch.type = static_cast<int32_t>(chunk->ReadDword());
        patch.smoothingGroups = chunk->ReadDword();
        // Zeroed first, so indices that a short chunk doesn't deliver become 0.
        int16_t indices[PatchIndexBytes / 2] = {};
        chunk->ReadAndFillBuffer_LEndian16(PatchIndexBytes, indices);
        // The buffer is split at 4, 12 and 16: corners 0 to 3, tangents 4 to 11, interiors 12 to
        // 15 and edges 16 to 19.
        std::memcpy(patch.corners, indices, sizeof(patch.corners));
        std::memcpy(patch.tangents, indices + 4, sizeof(patch.tangents));
        std::memcpy(patch.interiors, indices + 12, sizeof(patch.interiors));
        std::memcpy(patch.edges, indices + 16, sizeof(patch.edges));
    }
    ReadSizedBlock(chunk, m_Edges);

    const int recordCount = ReadSequenceCount(chunk);
    if (!TryResize(m_Channels, static_cast<size_t>(recordCount)))
        return;
    // The ids of all records come before their contents, as they were written, so this needs its
    // own pass.
    for (OXPatchChannel& record : m_Channels)
        record.material = static_cast<uint32_t>(chunk->ReadObjectID());
    for (OXPatchChannel& record : m_Channels) {
        for (uint32_t& value : record.values)
            value = chunk->ReadDword();
        ReadSizedBlock(chunk, record.uvPatches);
        ReadSizedBlock(chunk, record.uvs);
    }
}

// Converts the older layout, which keeps indices as 32-bit words and has one material for the
// whole mesh. Smoothing groups and materials of single patches come from optional sections at the
// end, which override the defaults set here.
void ROXPatchMesh::ReadOlderPatchData(OXStateChunk* chunk)
{
    ClearPatches();
    m_PatchFlags = (chunk->ReadDword() & ~OX_PATCHMESH_TESSELLATED) | OX_PATCHMESH_COMPUTENORMALS;
    const uint32_t material = static_cast<uint32_t>(chunk->ReadObjectID());
    SetTessellationLevel(chunk->ReadInt());
    ReadPositions(chunk, chunk->ReadInt());

    struct OlderPatch
    {
        int32_t Words[OlderPatchWords];
    };
    std::vector<OlderPatch> olderPatches;
    ReadSizedBlock(chunk, olderPatches);
    SetPatchCount(static_cast<int>(olderPatches.size()));
    for (size_t index = 0; index < olderPatches.size(); ++index) {
        OXPatch& patch = m_Patches[index];
        const int32_t* words = olderPatches[index].Words;
        patch.type = words[0];
        // Maps the stored order to the patch's arrays: 0 to 3 corners, 4 to 11 tangents, 12 to 15
        // interiors.
        int16_t* targets[16];
        for (int corner = 0; corner < 4; ++corner) {
            targets[corner] = &patch.corners[corner];
            targets[12 + corner] = &patch.interiors[corner];
        }
        for (int tangent = 0; tangent < 8; ++tangent)
            targets[4 + tangent] = &patch.tangents[tangent];
        // Word 0 was the type, so the indices start at word 1. Word 7, for example, is value 6 and
        // lands in tangents[2].
        for (int value = 0; value < 16; ++value)
            *targets[value] = static_cast<int16_t>(words[1 + value]);
        // All groups are on unless the smoothing section below names others.
        patch.smoothingGroups = 0xFFFFFFFF;
        patch.material = material;
        // The older record gives no edges for a patch, so they start at 0.
        std::fill(std::begin(patch.edges), std::end(patch.edges), int16_t(0));
    }

    struct OlderEdge
    {
        int32_t Words[EdgeWords];
    };
    std::vector<OlderEdge> olderEdges;
    ReadSizedBlock(chunk, olderEdges);
    SetEdgeCount(static_cast<int>(olderEdges.size()));
    for (size_t index = 0; index < olderEdges.size(); ++index) {
        const int32_t* words = olderEdges[index].Words;
        m_Edges[index] = OXPatchEdge{ static_cast<int16_t>(words[0]), static_cast<int16_t>(words[1]),
                                      static_cast<int16_t>(words[2]), static_cast<int16_t>(words[3]),
                                      static_cast<int16_t>(words[4]), static_cast<int16_t>(words[5]) };
    }

    struct OlderUVPatch
    {
        int32_t Words[UVPatchWords];
    };
    std::vector<OlderUVPatch> olderUVPatches;
    ReadSizedBlock(chunk, olderUVPatches);
    // Channel -1 is record 0; the older layout fills only the mesh's own coordinates.
    SetUVPatchCount(static_cast<int>(olderUVPatches.size()), -1);
    for (size_t index = 0; index < olderUVPatches.size(); ++index)
        for (int corner = 0; corner < 4; ++corner)
            m_Channels[0].uvPatches[index].indices[corner] = static_cast<int16_t>(olderUVPatches[index].Words[corner]);
    ReadSizedBlock(chunk, m_Channels[0].uvs);

    // Seeking moves the read position, so this comes only after the main section has been read to
    // its end.
    if (chunk->SeekIdentifier(OlderSmoothingIdentifier)) {
        std::vector<uint32_t> groups;
        ReadSizedBlock(chunk, groups);
        // The section may list more or fewer groups than there are patches; the shorter count ends
        // the loop, and patches beyond it keep the default.
        for (size_t index = 0; index < groups.size() && index < m_Patches.size(); ++index)
            m_Patches[index].smoothingGroups = groups[index];
    }
    if (chunk->SeekIdentifier(OlderMaterialsIdentifier)) {
        const int count = ReadSequenceCount(chunk);
        for (int index = 0; index < count && index < GetPatchCount(); ++index)
            m_Patches[index].material = static_cast<uint32_t>(chunk->ReadObjectID());
    }
}

// Reads the base mesh first and then whichever patch layout the chunk has. A chunk with neither is
// reported on the console, keeps the patches as they were and still returns OX_OK.
OXERROR ROXPatchMesh::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    ROXMesh::Load(chunk, file);
    if (chunk->SeekIdentifier(PatchDataIdentifier))
        ReadPatchData(chunk);
    else if (chunk->SeekIdentifier(OlderPatchDataIdentifier))
        ReadOlderPatchData(chunk);
    else if (m_Context)
        m_Context->OutputToConsoleExBeep("%s : Obsolete version of PatchMesh format: Cannot Load",
                                         GetName() ? GetName() : "");
    // Builds the triangles now rather than at the first render, so the mesh is usable as soon as
    // it is loaded.
    Tessellate();
    return OX_OK;
}

// Reloads only the points and flags from a patch section; patches, edges, channels and the
// tessellation level stay. The cleared tessellated flag makes the triangles follow at the next
// render.
OXERROR ROXPatchMesh::LoadVertices(OXStateChunk* chunk)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    const bool current = chunk->SeekIdentifier(PatchDataIdentifier) != 0;
    if (!current && !chunk->SeekIdentifier(OlderPatchDataIdentifier)) {
        if (m_Context)
            m_Context->OutputToConsoleExBeep("%s : Obsolete version of PatchMesh format: Cannot Load",
                                             GetName() ? GetName() : "");
        return OX_OK;
    }
    m_PatchFlags = (chunk->ReadDword() & ~OX_PATCHMESH_TESSELLATED) | OX_PATCHMESH_COMPUTENORMALS;
    // The older layout has the mesh's material id between flags and level. It and the level are
    // read only to move past them.
    if (!current)
        chunk->ReadObjectID();
    chunk->ReadInt();
    const int tangentCount = chunk->ReadInt();
    const int bytes = chunk->ReadInt();
    const int count = chunk->ReadInt();
    const int remaining = RemainingBytes(chunk);
    // Counts that contradict each other or the chunk's size end the load with the present points
    // untouched.
    if (count < 0 || bytes < 0 || bytes > remaining || count > remaining / static_cast<int>(sizeof(NuVector)) ||
        tangentCount < 0 || tangentCount > count)
        return OX_OK;
    if (count != 0) {
        // Storage of the right shape is reused, which keeps pointers from GetPatchVertices valid
        // and the topology caches in place. SetVertexVectorCounts would invalidate both.
        if (m_Positions.empty() || m_PatchVertexCount + m_TangentVectorCount != count ||
            m_TangentVectorCount != tangentCount)
            SetVertexVectorCounts(count - tangentCount, tangentCount);
        // After a failed allocation the array is empty, so its size tells whether there is room to
        // read into.
        if (static_cast<int>(m_Positions.size()) != count)
            return OX_OK;
        const int kept = std::min(bytes, count * static_cast<int>(sizeof(NuVector)));
        chunk->ReadAndFillBuffer_LEndian(kept, m_Positions.data());
    }
    m_PatchVertexCount = std::min(count - tangentCount, static_cast<int>(m_Positions.size()));
    m_TangentVectorCount = std::min(tangentCount, static_cast<int>(m_Positions.size()) - m_PatchVertexCount);
    m_TangentVectors = m_TangentVectorCount > 0 ? m_Positions.data() + m_PatchVertexCount : nullptr;
    return OX_OK;
}

// Copies the patch data by saving the source to memory and loading that chunk here, so anything
// the chunk doesn't carry, such as aux points, is not copied.
OXERROR ROXPatchMesh::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = ROXMesh::Copy(source, context);
    if (error != OX_OK)
        return error;
    // The flags are needed: with neither file nor flags Save would return the base mesh's chunk
    // alone.
    OXStateChunk* chunk = source.Save(nullptr, PatchSaveFlags);
    if (!chunk)
        return OXERR_OUTOFMEMORY;
    Load(chunk, nullptr);
    DeleteOXStateChunk(chunk);
    return OX_OK;
}

int ROXPatchMesh::GetMemoryOccupation()
{
    // The capacity of m_Channels covers just the records, so the loop adds the arrays that each
    // record holds.
    int bytes = ROXMesh::GetMemoryOccupation() + CapacityBytes(m_Positions) + CapacityBytes(m_Edges) +
                CapacityBytes(m_Patches) + CapacityBytes(m_Channels);
    for (const OXPatchChannel& record : m_Channels)
        bytes += CapacityBytes(record.uvPatches) + CapacityBytes(record.uvs);
    return bytes;
}
