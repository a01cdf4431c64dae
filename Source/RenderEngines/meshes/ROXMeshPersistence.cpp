/*
 * Turns a mesh into the identified sections of a state chunk and back, copies one mesh into
 * another, and passes dependency, scene and deletion work on to its materials. On load the groups
 * and vertices come before the faces and lines, whose indices are checked against them, and the
 * channels, weights and masks follow. Normals that a rebuild would reproduce are left out of a
 * save and made again on load. A count read from a chunk is held against the section's size or the
 * mesh before it sizes an array. Damage found in most sections is gathered in one flag and
 * reported once.
 */
#include "ROXMesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependenciesContext.h"
#include "OXFile.h"
#include "OXMaterial.h"
#include "OXMaterialGroup.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "ROXMeshNormals.h"
#include "ROXMeshStoredFaces.h"
#include "ROXProgressiveMesh.h"
#include "ROXRenderContext.h"

namespace {

constexpr OX_CLASSID PatchMeshClassId = 53;
constexpr OX_CLASSID MaterialClassId = 30;
constexpr uint32_t MaterialDependencyOption = 1;
// Chunks with a data version below this go through LoadOlderGeometry. Save keeps the version of
// the base class's chunk and falls back to 10, so what it writes with no base chunk is read by the
// current layout.
constexpr int FirstCurrentLayoutVersion = 9;

// Sections are looked up by identifier, so their order in the chunk is free: Save writes the faces
// before the vertices, while Load reads the vertices first.
constexpr uint32_t FlagsIdentifier = 0x2000;
constexpr uint32_t ChannelsIdentifier = 0x4000;
constexpr uint32_t ChannelMasksIdentifier = 0x8000;
constexpr uint32_t FacesIdentifier = 0x10000;
constexpr uint32_t VerticesIdentifier = 0x20000;
constexpr uint32_t LinesIdentifier = 0x40000;
constexpr uint32_t WeightsIdentifier = 0x80000;
constexpr uint32_t MaterialGroupsIdentifier = 0x100000;
constexpr uint32_t ProgressiveIdentifier = 0x800000;

// Stored flags keep neither caches nor unused bits.
constexpr uint32_t LoadedFlagsMask = 0x7FF39A;
// Save flags without a file: only these ask for the geometry.
constexpr uint32_t GeometrySaveFlags = 0xFFF000;

// Bits of the save flags stored with the vertex section. A One bit keeps a single value for the
// whole mesh in place of one per vertex, a No bit drops the stream altogether. VertexBlockWords,
// WriteVertexBlock and ReadVertexSection each turn these bits into a layout and must be changed
// together.
constexpr uint32_t OneColor = 0x1;
constexpr uint32_t OneSpecular = 0x2;
constexpr uint32_t NoNormals = 0x4;
constexpr uint32_t OneUV = 0x8;
constexpr uint32_t NoPositions = 0x10;

// Another object in a material's place is damage: it reads as no material.
OXMaterial* ReadMaterial(OXStateChunk* chunk, OXContext* context, bool& damaged)
{
    OXObject* object = chunk->ReadObject(context);
    OXMaterial* material = OXIsChildClassOf(object, MaterialClassId) ? dynamic_cast<OXMaterial*>(object) : nullptr;
    // A null object is a plain absence and leaves the flag alone, since groups and channels may be
    // saved without a material.
    if (object && !material)
        damaged = true;
    return material;
}

// Words of the vertex block, its word count included.
int VertexBlockWords(uint32_t saveFlags, int count)
{
    // For 100 vertices with no bit set this is 1 + 300 + 100 + 100 + 300 + 200 = 1001 words; with
    // OneColor, OneSpecular, NoNormals and OneUV set it is 1 + 300 + 1 + 1 + 0 + 2 = 305. At the
    // 65536 vertices a load accepts, the sum still lies far inside an int.
    return 1 + ((saveFlags & NoPositions) ? 0 : 3 * count) + ((saveFlags & OneColor) ? 1 : count) +
           ((saveFlags & OneSpecular) ? 1 : count) + ((saveFlags & NoNormals) ? 0 : 3 * count) +
           ((saveFlags & OneUV) ? 2 : 2 * count);
}

// The vertex block behind its word count, in the order the save flags give.
void WriteVertexBlock(uint32_t* block, uint32_t saveFlags, const XArray<OXMeshVertex>& vertices,
                      const XArray<OXMeshVertexColor>& colors)
{
    const int count = vertices.Size();
    // The first word is left for Save to fill with the block's word count. The caller must have
    // room for VertexBlockWords(saveFlags, count) words and at least one vertex, because the One
    // forms read element 0 without looking at the count.
    uint32_t* value = block + 1;
    if (!(saveFlags & NoPositions))
        for (const OXMeshVertex& vertex : vertices) {
            // Copying bytes keeps the exact bits of the floats and moves them into a word buffer
            // without a conversion.
            std::memcpy(value, &vertex.Position, 12);
            value += 3;
        }
    const int colorCount = (saveFlags & OneColor) ? 1 : count;
    for (int index = 0; index < colorCount; ++index)
        *value++ = colors[index].Color;
    const int speculars = (saveFlags & OneSpecular) ? 1 : count;
    for (int index = 0; index < speculars; ++index)
        *value++ = colors[index].Specular;
    if (!(saveFlags & NoNormals))
        for (const OXMeshVertex& vertex : vertices) {
            std::memcpy(value, &vertex.Normal, 12);
            value += 3;
        }
    const int pairs = (saveFlags & OneUV) ? 1 : count;
    for (int index = 0; index < pairs; ++index) {
        // One copy takes U and V together, which relies on V lying directly behind U in the
        // vertex. With OneUV set only the pair of vertex 0 is written.
        std::memcpy(value, &vertices[index].U, 8);
        value += 2;
    }
}

} // namespace

// Save

int ROXMesh::SaveFlagsForVertices()
{
    // Starts from the smallest form and clears a bit when the data needs the full stream. With
    // OX_MESH_ONE_UV_SAVED set the coordinates are not compared at all, so the pair of vertex 0
    // stands for every vertex.
    uint32_t flags = OneColor | OneSpecular | NoNormals | OneUV;
    if (m_Flags & OX_MESH_NO_POSITIONS_SAVED)
        flags |= NoPositions;
    const int count = m_Vertices.Size();
    // A flag once cleared stays cleared: each walk ends at the first difference.
    if (!(m_Flags & OX_MESH_ONE_UV_SAVED))
        for (int index = 1; index < count; ++index)
            if (m_Vertices[index].U != m_Vertices[0].U || m_Vertices[index].V != m_Vertices[0].V) {
                // The comparison is one of floats, not bits: a NaN differs from everything and
                // forces the full stream, while 0.0 and -0.0 count as the same value.
                flags &= ~OneUV;
                break;
            }
    for (int index = 1; index < count; ++index)
        if (m_VertexColors[index].Color != m_VertexColors[0].Color) {
            flags &= ~OneColor;
            break;
        }
    for (int index = 1; index < count; ++index)
        if (m_VertexColors[index].Specular != m_VertexColors[0].Specular) {
            flags &= ~OneSpecular;
            break;
        }
    // Returning here leaves NoNormals set, so no normals are stored and Load rebuilds them. The
    // test for an empty mesh also keeps the division by count below from dividing by zero.
    if ((m_Flags & (OX_MESH_NO_POSITIONS_SAVED | OX_MESH_NORMALS_BUILT)) || count == 0)
        return static_cast<int>(flags);
    // The normals are left out when rebuilding them gives back what is
    // stored. The face normals are rebuilt in the mesh on the way.
    if (m_Faces.Size())
        ++m_GeometryRevision;
    // The sums live in this buffer and go back with it at the end of the method. The stored vertex
    // normals are only compared with them and stay as they are.
    const MeshNormalSumBuffer buffer(count);
    OXMeshNormalSum* sums = buffer.Sums();
    ComputeMeshFaceNormalsAndSums(m_Faces.Begin(), m_FaceIndices.Begin(), m_Faces.Size(), m_Vertices.Begin(), count,
                                  sums);
    // The lengths of the differences are summed: summed as vectors, normals
    // turned the other way on a closed surface would cancel out and be lost.
    const float difference = SumMeshNormalDifferences(sums, m_Vertices.Begin(), count);
    // The mean difference per vertex decides. With 1000 vertices, differences that add up to 2
    // give 0.002 and the normals are stored; a total of 0.5 gives 0.0005 and they are left out.
    if (difference / static_cast<float>(count) >= 0.001f)
        flags &= ~NoNormals;
    return static_cast<int>(flags);
}

// With a file the geometry is written whatever the flags say; without one, and with no geometry
// bit set, the base class's chunk is returned as it is. Each section below the flags is written
// only when it has content, so a reader must take a missing section as normal.
OXStateChunk* ROXMesh::Save(OXFile* file, uint32_t flags)
{
    OXStateChunk* base = OXMesh::Save(file, flags);
    if (!file && !(flags & GeometrySaveFlags))
        return base;
    // Read before base is handed to StartDerivedStateChunk, and set on the new chunk afterwards,
    // so that the version Load chooses its layout by carries over.
    const int16_t version = base ? base->GetDataVersion() : 10;
    OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, base);
    if (!chunk)
        return base;
    chunk->SetDataVersion(version);
    chunk->WriteIdentifier(FlagsIdentifier);
    chunk->WriteDword(m_Flags);
    // A patch mesh writes no groups, faces, lines, vertices or channels here, and Load passes over
    // the same sections for it. Flags, weights, channel masks and progressive data are still
    // handled for both kinds.
    const bool patch = GetClassID() == PatchMeshClassId;
    const int vertexCount = m_Vertices.Size();
    const int faceCount = m_Faces.Size();
    if (!patch && m_MaterialGroups.Size() > 0) {
        chunk->WriteIdentifier(MaterialGroupsIdentifier);
        chunk->WriteInt(m_MaterialGroups.Size());
        for (OXMaterialGroup* group : m_MaterialGroups) {
            // An entry is the material followed by a zero word. Load reads that word and drops it,
            // and its size check counts eight bytes an entry, so the word cannot be left out on
            // one side alone.
            chunk->WriteObject(group->Material);
            chunk->WriteDword(0);
        }
    }
    if (!patch && faceCount > 0) {
        chunk->WriteIdentifier(FacesIdentifier);
        chunk->WriteInt(faceCount);
        // Written where the chunk keeps them; a chunk that cannot grow takes nothing.
        if (auto* words = static_cast<uint32_t*>(chunk->LockWriteBufferToFill(2 * faceCount))) {
            // A face's words are its three corners as they lie, then its
            // material: eight bytes read, the fourth corner's replaced.
            static_assert(std::endian::native == std::endian::little, "saved words are little-endian");
            const uint16_t* indices = m_FaceIndices.Begin();
            const OXMeshFace* faces = m_Faces.Begin();
            // The eight-byte read takes two bytes more than a face's three corners. They belong to
            // the next face, so the loop stops one short and the last face is put together from
            // its own corners, without reading past the index array.
            for (int face = 0; face + 1 < faceCount; ++face) {
                uint64_t pair;
                std::memcpy(&pair, indices + 3 * face, 8);
                // Corners 1, 2, 3 with material 5 become the words 0x00020001 and 0x00050003: the
                // mask keeps the low 48 bits and the material takes the top 16.
                pair = (pair & 0xFFFFFFFFFFFFull) | (static_cast<uint64_t>(faces[face].MaterialIndex) << 48);
                std::memcpy(words + 2 * face, &pair, 8);
            }
            const int last = faceCount - 1;
            const uint16_t* corners = indices + 3 * last;
            words[2 * last] = corners[0] | (static_cast<uint32_t>(corners[1]) << 16);
            words[2 * last + 1] = corners[2] | (static_cast<uint32_t>(faces[last].MaterialIndex) << 16);
            // The words were put straight into the chunk's buffer, so its position has to be moved
            // past them before the next section is written.
            chunk->Skip(2 * faceCount);
        }
    }
    if (!patch && GetLineCount() > 0) {
        chunk->WriteIdentifier(LinesIdentifier);
        chunk->WriteInt(GetLineCount());
        // Four bytes a line: two 16-bit vertex indices.
        chunk->WriteBuffer_LEndian16(4 * GetLineCount(), m_LineIndices.Begin());
    }
    if (!patch && vertexCount > 0) {
        // Worked out once and used for the stored flags, the size and the layout, which have to
        // agree. The call also rewrites the face normals when it gets as far as comparing the
        // vertex normals.
        const uint32_t saveFlags = static_cast<uint32_t>(SaveFlagsForVertices());
        chunk->WriteIdentifier(VerticesIdentifier);
        chunk->WriteInt(vertexCount);
        chunk->WriteDword(saveFlags);
        const int blockWords = VertexBlockWords(saveFlags, vertexCount);
        if (auto* block = static_cast<uint32_t*>(chunk->LockWriteBufferToFill(blockWords))) {
            WriteVertexBlock(block, saveFlags, m_Vertices, m_VertexColors);
            // The count includes its own word, which is why ReadVertexSection moves on by
            // blockWords - 1 after reading it.
            block[0] = static_cast<uint32_t>(blockWords);
            chunk->Skip(blockWords);
        }
    }
    if (!patch && m_Channels.Size() > 0) {
        chunk->WriteIdentifier(ChannelsIdentifier);
        chunk->WriteInt(m_Channels.Size());
        for (const OXMeshChannel& channel : m_Channels) {
            chunk->WriteObject(channel.Material);
            chunk->WriteDword(channel.Flags);
            chunk->WriteDword(channel.SourceBlend);
            chunk->WriteDword(channel.DestBlend);
            // A channel without coordinates writes a pair count of 0, so that every channel still
            // has the five leading values LoadChannels expects.
            const int pairs = channel.UVs ? channel.UVs->Size() : 0;
            chunk->WriteInt(pairs);
            for (int index = 0; index < pairs; ++index) {
                chunk->WriteFloat((*channel.UVs)[index].U);
                chunk->WriteFloat((*channel.UVs)[index].V);
            }
        }
    }
    if (m_VertexWeights && m_VertexWeights->Size() > 0) {
        const int count = m_VertexWeights->Size();
        bool allSame = true;
        // Stops at the first weight that differs from the first one.
        for (int index = 1; index < count && allSame; ++index)
            allSame = (*m_VertexWeights)[index] == (*m_VertexWeights)[0];
        chunk->WriteIdentifier(WeightsIdentifier);
        chunk->WriteInt(count);
        if (!allSame)
            chunk->WriteBuffer_LEndian(4 * count, m_VertexWeights->Begin());
        // Written in both forms. When all weights are equal it is the only one, and the section is
        // 8 bytes long: the count and this value. LoadWeightsAndMasks recognises the short form by
        // exactly that length.
        chunk->WriteFloat((*m_VertexWeights)[0]);
    }
    if (faceCount > 0 && m_Channels.Size() > 0) {
        bool masked = false;
        for (const OXMeshFace& face : m_Faces)
            masked = masked || face.ChannelMask != 0xFFFF;
        // Masks that all hold 0xFFFF are not written, so the missing section stands for that
        // value.
        if (masked) {
            chunk->WriteIdentifier(ChannelMasksIdentifier);
            chunk->WriteInt(faceCount);
            // Two masks share a word, the even face in the low half. Five faces give two full
            // words and then the last mask on its own, for which the reader counts a whole word.
            for (int face = 0; face + 1 < faceCount; face += 2)
                chunk->WriteDword(m_Faces[face].ChannelMask |
                                  (static_cast<uint32_t>(m_Faces[face + 1].ChannelMask) << 16));
            if (faceCount & 1)
                chunk->WriteWord(m_Faces[faceCount - 1].ChannelMask);
        }
    }
    if (m_Progressive && m_Progressive->CollapseData.Size() > 0) {
        chunk->WriteIdentifier(ProgressiveIdentifier);
        chunk->WriteInt(m_Progressive->RenderedVertexCount);
        chunk->WriteInt(m_Progressive->MorphEnabled);
        chunk->WriteInt(m_Progressive->MorphStep);
        // Stored without a length of its own; LoadProgressive works out the number of entries from
        // the section's size, so nothing may be added behind them in this section.
        chunk->WriteBufferNoSize(4 * m_Progressive->CollapseData.Size(), m_Progressive->CollapseData.Begin());
    }
    // For an object of a derived class the chunk stays open, with its size brought up to date, so
    // that the derived class can go on writing to it.
    if (GetClassID() == m_ClassID)
        chunk->CloseChunk();
    else
        chunk->UpdateDataSize();
    return chunk;
}

// Load

int ROXMesh::ReadVertexSection(OXStateChunk* chunk, uint32_t* saveFlags)
{
    *saveFlags = 0;
    // Every way out returns 0; what tells the caller that a block was taken is saveFlags. It stays
    // 0 until then, so a rejected section never makes Load rebuild vertex normals.
    const int size = chunk->SeekIdentifierAndReturnSize(VerticesIdentifier);
    if (size < 4)
        return 0;
    const int count = chunk->ReadInt();
    // Every vertex needs at least one value of the block; a larger count cannot be in the section.
    if (count <= 0 || count > 65536 || size < 12) {
        // A stored count of 0 is a valid empty mesh. Any other count refused here leaves the
        // vertices as they were.
        if (count == 0)
            SetVertexCount(0);
        return 0;
    }
    const uint32_t flags = chunk->ReadDword();
    const int blockWords = static_cast<int>(chunk->ReadDword());
    // The words behind the count and the flags, the block's own count word included. A block of
    // 305 words makes a section of 1228 bytes, and 1228 / 4 - 2 gives 305 again.
    const int available = size / 4 - 2;
    if (blockWords < 1 || blockWords > available)
        return 0;
    // The block lies inside the section (checked above): read where its words lie.
    const auto* value = static_cast<const uint32_t*>(chunk->LockReadBuffer());
    // The block's count word has been read already. Moving on before the checks leaves the chunk
    // behind the block whether it is accepted or not.
    chunk->Skip(blockWords - 1);
    // The size the flags ask for is checked against the words really there before anything is
    // resized, and this one test bounds all the stream reads below. A block longer than needed is
    // accepted and its rest ignored.
    if (VertexBlockWords(flags, count) > blockWords || !value)
        return 0;
    SetVertexCount(count);
    *saveFlags = flags;
    // The block's streams, each one value for all or one per vertex, taken
    // together in one walk over the vertices.
    const uint32_t* positions = value;
    // With no bit set and 100 vertices, the positions start at word 0, the colours at 300, the
    // speculars at 400, the normals at 500 and the coordinates at 800.
    const uint32_t* colors = positions + ((flags & NoPositions) ? 0 : 3 * count);
    const uint32_t* speculars = colors + ((flags & OneColor) ? 1 : count);
    const uint32_t* normals = speculars + ((flags & OneSpecular) ? 1 : count);
    const uint32_t* uvs = normals + ((flags & NoNormals) ? 0 : 3 * count);
    // A step of 0 makes every vertex read the stream's single value again, so the loop needs no
    // separate case for the One forms.
    const int colorStep = (flags & OneColor) ? 0 : 1;
    const int specularStep = (flags & OneSpecular) ? 0 : 1;
    const int uvStep = (flags & OneUV) ? 0 : 2;
    OXMeshVertex* vertices = m_Vertices.Begin();
    OXMeshVertexColor* vertexColors = m_VertexColors.Begin();
    for (int index = 0; index < count; ++index) {
        // Streams left out of the block do not touch the vertex: its position or normal keeps the
        // value it had after SetVertexCount.
        OXMeshVertex& vertex = vertices[index];
        if (!(flags & NoPositions))
            std::memcpy(&vertex.Position.x, positions + 3 * index, 12);
        if (!(flags & NoNormals))
            std::memcpy(&vertex.Normal.x, normals + 3 * index, 12);
        std::memcpy(&vertex.U, uvs + uvStep * index, 8);
        vertexColors[index].Color = colors[colorStep * index];
        vertexColors[index].Specular = speculars[specularStep * index];
    }
    return 0;
}

OXERROR ROXMesh::LoadVertices(OXStateChunk* chunk)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    // The older layout has no reader for its vertices alone, so such a chunk goes through the
    // whole Load.
    if (chunk->GetDataVersion() < FirstCurrentLayoutVersion)
        return Load(chunk, nullptr);
    uint32_t saveFlags = 0;
    // Raised before the section is looked at, and so even when it turns out to be missing or is
    // refused.
    ++m_GeometryRevision;
    return ReadVertexSection(chunk, &saveFlags);
}

namespace {

// Group entry for each stored material entry; 0 where no group was made.
struct StoredGroupTable
{
    XArray<int32_t> Entries;
    bool Present = false;
};

// The words of a face whose corners and material are all 0. Load passes them with a step of 0 in
// place of 2, so that every face reads these same two words.
constexpr uint32_t ZeroFaceWords[2] = { 0, 0 };

} // namespace

OXERROR ROXMesh::Load(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    OXMesh::Load(chunk, file);
    ++m_GeometryRevision;
    // LoadChannels adds to the channels the mesh already has, so without this a mesh read again
    // without a file would end up with its old channels as well as the stored ones.
    if (!file)
        RemoveAllChannels();
    bool damaged = false;
    if (chunk->SeekIdentifier(FlagsIdentifier))
        SetFlags(chunk->ReadDword() & LoadedFlagsMask);
    const bool patch = OXIsChildClassOf(GetClassID(), PatchMeshClassId);
    if (!patch) {
        if (chunk->GetDataVersion() >= FirstCurrentLayoutVersion) {
            StoredGroupTable table;
            const int groupsSize = chunk->SeekIdentifierAndReturnSize(MaterialGroupsIdentifier);
            if (groupsSize >= 4) {
                const int count = chunk->ReadInt();
                // The old groups go as soon as the section is there, even if its count is then
                // refused. A chunk without the section leaves the present groups in place.
                DestroyMaterialGroups();
                if (count >= 0 && count <= (groupsSize - 4) / 8) {
                    table.Present = true;
                    table.Entries.Resize(count);
                    for (int entry = 0; entry < count; ++entry) {
                        OXMaterial* material = ReadMaterial(chunk, m_Context, damaged);
                        chunk->ReadDword();
                        // Entry 0 makes a group even without a material; later entries without one
                        // make none and lead to group 0. Entries A, none, B therefore give the
                        // groups A and B and the table 0, 0, 1, which keeps the stored face
                        // materials pointing at the right group after the gap.
                        if (entry == 0 || material) {
                            m_MaterialGroups.PushBack(new OXMaterialGroup(material));
                            table.Entries[entry] = m_MaterialGroups.Size() - 1;
                        } else {
                            table.Entries[entry] = 0;
                        }
                    }
                }
                // Face materials that cannot be mapped fall back to group 0, so at least one group
                // has to exist before the faces are read.
                if (m_MaterialGroups.Size() == 0)
                    m_MaterialGroups.PushBack(new OXMaterialGroup());
            }
            uint32_t saveFlags = 0;
            ReadVertexSection(chunk, &saveFlags);
            // The normals this load rebuilds: the vertex normals when the save
            // left them out, the face normals always. They are made while the
            // faces are taken apart where that can be done.
            const bool rebuildVertexNormals = (saveFlags & NoNormals) != 0;
            std::optional<MeshNormalSumBuffer> sumBuffer;
            bool normalsMade = false;
            const int facesSize = chunk->SeekIdentifierAndReturnSize(FacesIdentifier);
            if (facesSize >= 4) {
                const int count = chunk->ReadInt();
                if (count > 0 && count <= (facesSize - 4) / 8) {
                    SetFaceCount(count);
                    // The section holds every face (its size was checked against the
                    // count): taken apart where the words lie.
                    // Without words (it cannot be, given that check) every face reads 0.
                    const auto* words = static_cast<const uint32_t*>(chunk->LockReadBuffer());
                    chunk->Skip(2 * count);
                    const int32_t* entries = table.Present ? table.Entries.Begin() : nullptr;
                    // A count of -1 tells the face readers that there was no table, as opposed to
                    // a table with no entries.
                    const int entryCount = table.Present ? table.Entries.Size() : -1;
                    bool outside = false;
                    if (words) {
                        if (rebuildVertexNormals)
                            sumBuffer.emplace(m_Vertices.Size());
                        // The vertices must be in place by now, since the normals are made from
                        // their positions in the same pass. A null sums pointer asks for the face
                        // normals only.
                        normalsMade = ReadStoredFacesWithNormals(
                            words, count, m_Vertices.Begin(), m_Vertices.Size(),
                            StoredMaterialMap(entries, entryCount, m_MaterialGroups.Size()), m_FaceIndices.Begin(),
                            m_Faces.Begin(), sumBuffer ? sumBuffer->Sums() : nullptr, outside);
                    }
                    if (!normalsMade) {
                        // The refused pass may have left any part of the arrays and sums written.
                        // The sums are dropped, every face is read again from the words, and
                        // outside is set anew rather than merged; the normals are then built
                        // further down.
                        sumBuffer.reset();
                        outside = ReadStoredFaces(words ? words : ZeroFaceWords, words ? 2 : 0, count,
                                                  m_Vertices.Size(), entries, entryCount, m_MaterialGroups.Size(),
                                                  m_FaceIndices.Begin(), m_Faces.Begin());
                    }
                    damaged = damaged || outside;
                }
            }
            const int linesSize = chunk->SeekIdentifierAndReturnSize(LinesIdentifier);
            if (linesSize >= 4) {
                const int count = chunk->ReadInt();
                // The 8 covers the count and one more word in front of the indices, and a line
                // takes four bytes: ten lines need 48 bytes, and (48 - 8) / 4 gives 10.
                if (count >= 0 && count <= (linesSize - 8) / 4) {
                    SetLineCount(count);
                    chunk->ReadAndFillBuffer_LEndian16(m_LineIndices.Begin(), 4 * count);
                    // An index past the vertices is moved to vertex 0 and the line is kept, so
                    // that the number of lines stays as stored.
                    const int vertexCount = m_Vertices.Size();
                    for (uint16_t& index : m_LineIndices)
                        if (index >= vertexCount) {
                            index = 0;
                            damaged = true;
                        }
                }
            }
            // Called even when no faces were taken, because the groups may have been replaced
            // above.
            FacesChanged();
            if (normalsMade) {
                // The rest of what BuildNormals or BuildFaceNormals does.
                ++m_GeometryRevision;
                if (rebuildVertexNormals) {
                    // The buffer surely holds a value here: it is made before the combined pass
                    // whenever vertex normals are to be rebuilt, and dropped only when that pass
                    // has failed.
                    NormalizeMeshNormalSums(sumBuffer->Sums(), m_Vertices.Begin(), m_Vertices.Size());
                    // With OX_MESH_NORMALS_BUILT set, the next save leaves the normals out without
                    // comparing them.
                    m_Flags |= OX_MESH_NORMALS_BUILT | OX_MESH_NORMALS_DIRTY;
                }
            } else if (rebuildVertexNormals)
                BuildNormals();
            else
                BuildFaceNormals();
        } else {
            LoadOlderGeometry(chunk, damaged);
        }
        // Runs after either layout's geometry, because the coordinate pairs are checked against
        // the vertex count.
        LoadChannels(chunk, damaged);
    }
    LoadWeightsAndMasks(chunk, damaged);
    LoadProgressive(chunk);
    // Damage does not stop the load: the bad part is replaced or passed over, one message is given
    // for the whole mesh, and the result is still OX_OK.
    if (damaged && m_Context)
        m_Context->OutputToConsoleEx("Mesh %s: damaged geometry ignored", GetName() ? GetName() : "");
    return OX_OK;
}

void ROXMesh::LoadOlderGeometry(OXStateChunk* chunk, bool& damaged)
{
    const int verticesSize = chunk->SeekIdentifierAndReturnSize(VerticesIdentifier);
    if (verticesSize >= 8) {
        const int count = chunk->ReadInt();
        const uint32_t oldFlags = chunk->ReadDword();
        // Counts the words of a vertex: three for the position, three more for a normal under bit
        // 0x2 and one for a colour under bit 0x4. With both bits set that is 7, so 100 vertices
        // need 2800 bytes behind the 8 of count and flags.
        const int perVertex = 3 + ((oldFlags & 0x2) ? 3 : 0) + ((oldFlags & 0x4) ? 1 : 0);
        if (count > 0 && count <= 65536 && perVertex * count <= (verticesSize - 8) / 4) {
            SetVertexCount(count);
            NuVector vector;
            // The values lie stream by stream, not vertex by vertex: all positions, then all
            // normals, then all colours. The three loops must keep this order.
            for (int index = 0; index < count; ++index) {
                chunk->ReadVector(vector);
                m_Vertices[index].Position = vector;
            }
            if (oldFlags & 0x2)
                for (int index = 0; index < count; ++index) {
                    chunk->ReadVector(vector);
                    m_Vertices[index].Normal = vector;
                }
            if (oldFlags & 0x4)
                for (int index = 0; index < count; ++index)
                    m_VertexColors[index].Color = chunk->ReadDword();
            PositionsChanged();
        }
    }
    const int facesSize = chunk->SeekIdentifierAndReturnSize(FacesIdentifier);
    if (facesSize >= 4) {
        const int count = chunk->ReadInt();
        // Three 16-bit indices and a 32-bit value: four values a face.
        if (count > 0 && count <= (facesSize - 4) / 16) {
            SetFaceCount(count);
            const int vertexCount = m_Vertices.Size();
            for (int face = 0; face < count; ++face) {
                for (int corner = 0; corner < 3; ++corner) {
                    const uint16_t index = chunk->ReadWord();
                    damaged = damaged || index >= vertexCount;
                    // A bad corner becomes vertex 0 and the face stays, so the faces behind it
                    // keep their numbers, which the channel masks read later go by.
                    m_FaceIndices[3 * face + corner] = index < vertexCount ? index : 0;
                }
                // Only the low 16 bits of the stored value are used. This layout reads no groups,
                // so the material is checked against those the mesh already has.
                const uint16_t material = static_cast<uint16_t>(chunk->ReadDword());
                damaged = damaged || material >= m_MaterialGroups.Size();
                m_Faces[face].MaterialIndex = material < m_MaterialGroups.Size() ? material : 0;
            }
            FacesChanged();
        }
    }
    const int linesSize = chunk->SeekIdentifierAndReturnSize(LinesIdentifier);
    if (linesSize >= 4) {
        // Each index takes up a full 32-bit value here, so a line needs 8 bytes where the current
        // layout needs 4.
        const int count = chunk->ReadInt();
        if (count > 0 && count <= (linesSize - 4) / 8) {
            SetLineCount(count);
            const int vertexCount = m_Vertices.Size();
            for (int line = 0; line < count; ++line) {
                const uint16_t a = chunk->ReadWord();
                const uint16_t b = chunk->ReadWord();
                damaged = damaged || a >= vertexCount || b >= vertexCount;
                SetLine(line, a < vertexCount ? a : 0, b < vertexCount ? b : 0);
            }
        }
    }
}

void ROXMesh::LoadChannels(OXStateChunk* chunk, bool& damaged)
{
    const int size = chunk->SeekIdentifierAndReturnSize(ChannelsIdentifier);
    if (size < 4)
        return;
    const int count = chunk->ReadInt();
    // Each stored channel holds at least five values.
    if (count <= 0 || count > (size - 4) / 20) {
        // A count of 0 is an empty section, not damage.
        damaged = damaged || count != 0;
        return;
    }
    // Words left behind the count. One channel with 4 pairs makes a section of 56 bytes, which
    // gives 13 words here: 5 for the leading values and 8 for the pairs.
    int remainingWords = (size - 4) / 4;
    for (int stored = 0; stored < count; ++stored) {
        // The count was checked as if no channel had pairs. Those read so far may have used up the
        // room, so it is checked again for each channel.
        if (remainingWords < 5) {
            damaged = true;
            return;
        }
        OXMaterial* material = ReadMaterial(chunk, m_Context, damaged);
        const uint32_t flags = chunk->ReadDword();
        const uint32_t sourceBlend = chunk->ReadDword();
        const uint32_t destBlend = chunk->ReadDword();
        const int pairs = chunk->ReadInt();
        remainingWords -= 5;
        // Halving the words left avoids doubling a damaged count, which could overflow. Reading
        // ends here because the start of the next channel follows from this count.
        if (pairs < 0 || pairs > remainingWords / 2) {
            damaged = true;
            return;
        }
        remainingWords -= 2 * pairs;
        // A channel whose material is gone, or which AddChannel refuses, is dropped. Its pairs
        // still have to be passed over, or the next channel would be read from the middle of them.
        const int index = material ? AddChannel(material, 1) : -1;
        if (index < 0) {
            chunk->Skip(2 * pairs);
            continue;
        }
        OXMeshChannel& channel = m_Channels[index];
        channel.Flags = flags;
        channel.SourceBlend = sourceBlend;
        channel.DestBlend = destBlend;
        // A channel holds one pair per vertex: more cannot belong to this mesh.
        if (pairs > m_Vertices.Size()) {
            damaged = true;
            chunk->Skip(2 * pairs);
            continue;
        }
        uint32_t stride = 0;
        auto* coordinates = static_cast<uint8_t*>(GetTextureCoordinatesPtr(&stride, index));
        // Without a place for the coordinates the pairs are still read, just not stored, so that
        // the chunk's position stays right for the next channel.
        const int writable = coordinates ? m_Vertices.Size() : 0;
        for (int pair = 0; pair < pairs; ++pair) {
            const float u = chunk->ReadFloat();
            const float v = chunk->ReadFloat();
            if (pair < writable) {
                // The stride is in bytes, hence the byte pointer and the cast only after the
                // offset has been added.
                auto* target = reinterpret_cast<float*>(coordinates + pair * stride);
                target[0] = u;
                target[1] = v;
            }
        }
    }
}

void ROXMesh::LoadWeightsAndMasks(OXStateChunk* chunk, bool& damaged)
{
    const int weightsSize = chunk->SeekIdentifierAndReturnSize(WeightsIdentifier);
    if (weightsSize > 0) {
        const int count = chunk->ReadInt();
        // The one-value form states only a count: weights are per vertex, so
        // a count beyond the vertices is damage, not a size to allocate.
        if (count > 0 && weightsSize == 8) {
            damaged = damaged || count > m_Vertices.Size();
            if (count <= m_Vertices.Size()) {
                SetVertexWeightsCount(count);
                const float weight = chunk->ReadFloat();
                for (float& value : *m_VertexWeights)
                    value = weight;
            }
        } else if (count > 0 && count <= (weightsSize - 8) / 4) {
            // Here the section has to hold every weight, so its size limits the count. The 8
            // covers the count and the word in front of the weights.
            SetVertexWeightsCount(count);
            chunk->ReadAndFillBuffer_LEndian(m_VertexWeights->Begin(), 4 * count);
            // Steps over the copy of the first weight that Save puts behind the full list. With 3
            // weights the section is then 4 + 4 + 12 + 4 = 24 bytes, which is 4 * 3 + 12.
            if (weightsSize >= 4 * count + 12)
                chunk->ReadFloat();
        } else if (count > 0) {
            damaged = true;
        }
    }
    const int masksSize = chunk->SeekIdentifierAndReturnSize(ChannelMasksIdentifier);
    if (masksSize >= 4) {
        const int stored = chunk->ReadInt();
        const int faceCount = m_Faces.Size();
        if (stored >= 0) {
            // Limits the pairs to the faces both sides have. Five stored masks on a mesh of 8
            // faces give two pairs here and the last mask below; eight stored masks on 5 faces
            // give two pairs, and face 4 keeps its mask.
            int pairs = faceCount >= stored ? stored / 2 : faceCount / 2;
            if (pairs > (masksSize - 4) / 4)
                pairs = (masksSize - 4) / 4;
            for (int pair = 0; pair < pairs; ++pair) {
                const uint32_t value = chunk->ReadDword();
                m_Faces[2 * pair].ChannelMask = static_cast<uint16_t>(value);
                m_Faces[2 * pair + 1].ChannelMask = static_cast<uint16_t>(value >> 16);
            }
            // The last mask of an odd count is taken only if its face exists and the section holds
            // a whole word for it. When the pairs were cut to the section's size, this test fails
            // as well, so it never reads from the wrong place.
            if (faceCount >= stored && (stored & 1) && masksSize >= 4 + 4 * (stored / 2) + 4)
                m_Faces[stored - 1].ChannelMask = chunk->ReadWord();
            m_ChannelDirtyMask = 0xFFFF;
        }
    }
}

void ROXMesh::LoadProgressive(OXStateChunk* chunk)
{
    const int size = chunk->SeekIdentifierAndReturnSize(ProgressiveIdentifier);
    if (size < 12) {
        // A chunk without progressive data takes away what the mesh had, so the state after a load
        // does not depend on the one before.
        DestroyProgressiveMesh();
        return;
    }
    if (!m_Progressive)
        m_Progressive = new OXProgressiveMeshData();
    m_Progressive->RenderedVertexCount = chunk->ReadInt();
    m_Progressive->MorphEnabled = chunk->ReadInt();
    m_Progressive->MorphStep = chunk->ReadInt();
    const int count = (size - 12) / 4;
    m_Progressive->CollapseData.Resize(count);
    if (count > 0)
        chunk->ReadAndFillBuffer_LEndian(4 * count, m_Progressive->CollapseData.Begin());
    // The entries come straight from the chunk, so they are checked before the callback that works
    // with them is registered. If the check fails, all the progressive data goes, without being
    // reported as damage.
    if (!IsCollapseMapValid()) {
        DestroyProgressiveMesh();
        return;
    }
    AddPreRenderCallback(ProgressiveUpdateCallback, this, 0);
    ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
}

// Copy

OXERROR ROXMesh::Copy(OXObject& source, OXDependenciesContext& context)
{
    const OXERROR error = OXMesh::Copy(source, context);
    if (error != OX_OK)
        return error;
    // A source that is not a ROXMesh has nothing more to give: what the base class copied stands,
    // and that counts as success.
    ROXMesh* mesh = dynamic_cast<ROXMesh*>(&source);
    if (!mesh)
        return OX_OK;
    // Settles the source, not this mesh, before its groups and faces are read, so that both are
    // copied in the same state.
    mesh->SettleGroupOrder();
    ++m_GeometryRevision;
    RemoveAllChannels();
    // The old data and its callback have to go before m_Progressive gets a new object below. The
    // callback comes back only if the source has progressive data.
    if (m_Progressive) {
        FreeProgressiveData();
        RemovePreRenderCallback(ProgressiveUpdateCallback, this);
    }
    // This takes over the OX_MESH_SHOWN bit alone and leaves the mesh's other flags as they are.
    m_Flags = (m_Flags & ~OX_MESH_SHOWN) | (mesh->m_Flags & OX_MESH_SHOWN);
    // Sizes the arrays first: the copies below take their lengths from this mesh and rely on the
    // source having the same number of vertices.
    SetVertexCount(mesh->GetVertexCount());
    if (mesh->m_Vertices.Size()) {
        std::memcpy(m_Vertices.Begin(), mesh->m_Vertices.Begin(), sizeof(OXMeshVertex) * m_Vertices.Size());
        std::memcpy(m_VertexColors.Begin(), mesh->m_VertexColors.Begin(),
                    sizeof(OXMeshVertexColor) * m_VertexColors.Size());
    }
    DestroyMaterialGroups();
    for (OXMaterialGroup* sourceGroup : mesh->m_MaterialGroups) {
        // The groups are made in the source's order, one for each, so the material indices in the
        // faces copied below name the same groups here. The material itself is shared, not copied.
        auto* group = new OXMaterialGroup(sourceGroup->Material);
        group->Primitives = sourceGroup->Primitives;
        group->Faces = sourceGroup->Faces;
        group->HasPrimitives = sourceGroup->HasPrimitives;
        group->FirstVertex = sourceGroup->FirstVertex;
        group->VertexRange = sourceGroup->VertexRange;
        group->BaseVertex = sourceGroup->BaseVertex;
        group->VertexCount = sourceGroup->VertexCount;
        if (const OXVertexArray* vertices = sourceGroup->PrivateVertices) {
            // A group gets an array object of its own, filled from the source's, rather than the
            // source's pointer; otherwise two groups would hold the same one.
            group->PrivateVertices = new OXVertexArray(0);
            group->PrivateVertices->Vertices = vertices->Vertices;
            group->PrivateVertices->Colors = vertices->Colors;
            group->PrivateVertices->ChannelCoordinates = vertices->ChannelCoordinates;
            group->PrivateVertices->SourceIndices = vertices->SourceIndices;
        }
        m_MaterialGroups.PushBack(group);
    }
    m_Faces = mesh->m_Faces;
    m_FaceIndices = mesh->m_FaceIndices;
    SetFaceCount(mesh->GetFaceCount());
    m_LineIndices = mesh->m_LineIndices;
    for (int index = 0; index < mesh->m_Channels.Size(); ++index) {
        const OXMeshChannel& sourceChannel = mesh->m_Channels[index];
        // The settings go to the index AddChannel returns, because it can differ from the source's
        // once a channel has been refused.
        const int channel = AddChannel(sourceChannel.Material, 0);
        if (channel < 0)
            continue;
        SetChannelSourceBlend(channel, sourceChannel.SourceBlend);
        SetChannelDestBlend(channel, sourceChannel.DestBlend);
        SetChannelFlags(channel, sourceChannel.Flags);
        // Coordinates are copied only for channels that do not share them, and only as many as
        // both sides have.
        if (!(sourceChannel.Flags & OX_CHANNEL_SHARED_UVS) && sourceChannel.UVs && m_Channels[channel].UVs) {
            const int count = std::min(sourceChannel.UVs->Size(), m_Channels[channel].UVs->Size());
            for (int vertex = 0; vertex < count; ++vertex)
                (*m_Channels[channel].UVs)[vertex] = (*sourceChannel.UVs)[vertex];
        }
    }
    // Has to come before the copy, which takes its length from this mesh's weights.
    SetVertexWeightsCount(mesh->GetVertexWeightsCount());
    if (m_VertexWeights)
        std::memcpy(m_VertexWeights->Begin(), mesh->m_VertexWeights->Begin(), sizeof(float) * m_VertexWeights->Size());
    if (mesh->m_Progressive) {
        m_Progressive = new OXProgressiveMeshData();
        m_Progressive->RenderedVertexCount = mesh->m_Progressive->RenderedVertexCount;
        m_Progressive->MorphEnabled = mesh->m_Progressive->MorphEnabled;
        m_Progressive->MorphStep = mesh->m_Progressive->MorphStep;
        m_Progressive->MorphBuffer = mesh->m_Progressive->MorphBuffer;
        m_Progressive->SelectionBound = mesh->m_Progressive->SelectionBound;
        m_Progressive->CollapseData = mesh->m_Progressive->CollapseData;
        // Registered anew because the callback is given the mesh it works on, which here is this
        // one and not the source.
        AddPreRenderCallback(ProgressiveUpdateCallback, this, 0);
    }
    return OX_OK;
}

// Dependencies

void ROXMesh::PreSave(OXFile* file, uint32_t flags)
{
    OXMesh::PreSave(file, flags);
    if (!file)
        return;
    // Save writes only references to the materials, so the file is asked here to store the objects
    // themselves.
    for (OXMaterialGroup* group : m_MaterialGroups)
        file->SaveObject(group->Material, flags);
    for (const OXMeshChannel& channel : m_Channels)
        file->SaveObject(channel.Material, flags);
}

OXERROR ROXMesh::PrepareDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXMesh::PrepareDependencies(context);
    if (error != OX_OK)
        return error;
    // Materials are followed only when the context's options for this class ask for it; otherwise
    // the copy goes on using the originals. RemapDependencies tests the same bit, so that both
    // steps agree.
    if (context.GetClassDependencies(m_ClassID) & MaterialDependencyOption) {
        const int count = GetMaterialCount();
        for (int index = 0; index < count; ++index)
            if (OXMaterial* material = GetMaterial(index))
                material->PrepareDependencies(context);
        for (const OXMeshChannel& channel : m_Channels)
            if (channel.Material)
                channel.Material->PrepareDependencies(context);
    }
    return context.FinishPrepareDependencies(this, m_ClassID);
}

OXERROR ROXMesh::RemapDependencies(OXDependenciesContext& context)
{
    const OXERROR error = OXMesh::RemapDependencies(context);
    if (error != OX_OK)
        return error;
    if (context.GetClassDependencies(m_ClassID) & MaterialDependencyOption) {
        for (OXMaterialGroup* group : m_MaterialGroups)
            if (group->Material)
                group->Material = dynamic_cast<OXMaterial*>(context.Remap(group->Material));
        for (OXMeshChannel& channel : m_Channels)
            if (channel.Material)
                channel.Material = dynamic_cast<OXMaterial*>(context.Remap(channel.Material));
    }
    return OX_OK;
}

int ROXMesh::IsObjectUsed(OXObject* object, OX_CLASSID classId)
{
    if (classId == MaterialClassId) {
        const int count = GetMaterialCount();
        for (int index = 0; index < count; ++index)
            if (GetMaterial(index) && static_cast<OXObject*>(GetMaterial(index)) == object)
                return 1;
    }
    return OXMesh::IsObjectUsed(object, classId);
}

void ROXMesh::CheckPreDeletion()
{
    OXMesh::CheckPreDeletion();
    const int count = GetMaterialCount();
    // Gathered first and replaced afterwards, so that ReplaceMaterial does not change the
    // materials while they are being walked by index.
    XArray<OXMaterial*> doomed;
    for (int index = 0; index < count; ++index)
        if (OXMaterial* material = GetMaterial(index))
            if (material->IsToBeDeleted())
                doomed.PushBack(material);
    for (OXMaterial* material : doomed)
        ReplaceMaterial(material, nullptr);
    // A channel keeps its place and coordinates without a material. If it is saved like that,
    // LoadChannels drops it on the next load.
    for (OXMeshChannel& channel : m_Channels)
        if (channel.Material && channel.Material->IsToBeDeleted())
            channel.Material = nullptr;
}

void ROXMesh::AddToScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    OXMesh::AddToScene(scene, dependencies);
    // With dependencies at 0 only the mesh itself enters the scene; otherwise the value is passed
    // on, so that the materials can bring in theirs.
    if (!dependencies)
        return;
    const int count = GetMaterialCount();
    for (int index = 0; index < count; ++index)
        if (OXMaterial* material = GetMaterial(index))
            material->AddToScene(scene, dependencies);
}

void ROXMesh::RemoveFromScene(OXScene* scene, int dependencies)
{
    if (!scene)
        return;
    OXMesh::RemoveFromScene(scene, dependencies);
    // As in AddToScene, the materials follow the mesh only when dependencies is not 0.
    if (!dependencies)
        return;
    const int count = GetMaterialCount();
    for (int index = 0; index < count; ++index)
        if (OXMaterial* material = GetMaterial(index))
            material->RemoveFromScene(scene, dependencies);
}

int ROXMesh::GetMemoryOccupation()
{
    SettleGroupOrder();
    // Adds only what this class has beyond OXBeObject, whose part is taken to be in the base
    // class's figure already. The arrays below are counted by capacity, not size, because the
    // spare room is held in memory too.
    int size = OXMesh::GetMemoryOccupation() + static_cast<int>(sizeof(ROXMesh) - sizeof(OXBeObject));
    size += m_Faces.Capacity() * static_cast<int>(sizeof(OXMeshFace));
    size += m_Vertices.Capacity() * static_cast<int>(sizeof(OXMeshVertex));
    size += m_VertexColors.Capacity() * static_cast<int>(sizeof(OXMeshVertexColor));
    size += m_MaterialGroups.Capacity() * static_cast<int>(sizeof(OXMaterialGroup*));
    if (m_RenderCallbacks)
        size += static_cast<int>(sizeof(OXRenderCallbackList)) +
                (m_RenderCallbacks->m_PreCallbacks.Capacity() + m_RenderCallbacks->m_PostCallbacks.Capacity()) *
                    static_cast<int>(sizeof(OXRenderCallbackEntry));
    for (OXMaterialGroup* group : m_MaterialGroups) {
        size += group->Faces.Capacity() * static_cast<int>(sizeof(uint16_t));
        for (const OXMeshPrimitive& primitive : group->Primitives)
            size += primitive.Indices.Capacity() * static_cast<int>(sizeof(uint16_t));
    }
    for (const OXMeshChannel& channel : m_Channels) {
        size += static_cast<int>(sizeof(OXMeshChannel));
        if (channel.UVs)
            size += channel.UVs->Capacity() * static_cast<int>(sizeof(OXMeshTextureCoordinate));
        if (channel.FaceList)
            size += channel.FaceList->Capacity() * static_cast<int>(sizeof(uint16_t));
    }
    if (m_Progressive)
        size += m_Progressive->CollapseData.Capacity() * static_cast<int>(sizeof(int32_t));
    return size;
}
