/*
 * Splits a mesh's faces into one index list per material group, keeps the vertex copies those
 * groups draw from, and puts the lists in strip or vertex-cache order. BuildMaterialGroups drives
 * it: it clamps bad corners, empties the groups, fills them, removes those left without indices,
 * and ends in OrderGroupIndices. That step either orders the lists at once or records them in the
 * progressive data, where SettleGroupOrder later does the work. The record points at the groups
 * themselves, so it has to be dropped before they are deleted or refilled. UpdateGroupVertices
 * refreshes a group's copies from the mesh's dirty flags, and BuildChannelFaceLists derives
 * per-channel corner lists from the same faces.
 */
#include "ROXMesh.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include <emmintrin.h>

#include "OXMaterialGroup.h"
#include "ROXProgressiveMesh.h"
#include "ROXRenderManager.h"
#include "ROXStripifier.h"

namespace {

constexpr uint32_t AllDirtyBits = OX_MESH_UVS_DIRTY | OX_MESH_NORMALS_DIRTY | OX_MESH_COLORS_DIRTY |
                                  OX_MESH_POSITIONS_DIRTY;

// Leaves the group with exactly one empty triangle list. The start of -1 marks the list as having
// no place in an index buffer.
void ResetPrimitives(OXMaterialGroup& group, int reserve)
{
    group.Primitives.Resize(1);
    OXMeshPrimitive& primitive = group.Primitives[0];
    primitive.Type = NU_TRIANGLELIST;
    primitive.Indices.Resize(0);
    if (reserve > 0)
        primitive.Indices.Reserve(reserve);
    primitive.IndexBufferStart = -1;
}

int HasIndices(const OXMaterialGroup& group)
{
    for (const OXMeshPrimitive& primitive : group.Primitives)
        if (primitive.Indices.Size())
            return 1;
    return 0;
}

// The list under the labels; false (and nothing to use) where a corner
// names no labelled vertex.
bool Relabel(const XArray<uint16_t>& indices, const XArray<int32_t>& labels, XArray<uint16_t>& relabelled)
{
    // With no labels, the size minus one would wrap to 0xFFFFFFFF and the clamp below would hold
    // nothing back.
    if (labels.Size() == 0)
        return false;
    const int count = indices.Size();
    const uint32_t last = static_cast<uint32_t>(labels.Size()) - 1;
    relabelled.Resize(count);
    const uint16_t* from = indices.Begin();
    const int32_t* label = labels.Begin();
    uint16_t* to = relabelled.Begin();
    // Without a branch: the lists given are clamped already.
    uint32_t past = 0;
    for (int index = 0; index < count; ++index) {
        const uint32_t vertex = from[index];
        // A bad corner is only noted here, and the clamped read on the next line stays inside the
        // labels. With 4 labels, corner 9 reads label 3 and sets past, so the whole result is
        // refused at the end.
        past |= vertex > last ? 1u : 0u;
        to[index] = static_cast<uint16_t>(label[std::min(vertex, last)]);
    }
    return past == 0;
}

// Shared by all meshes and read when a build orders its lists. Clearing it does not touch orders
// already owed.
bool OwedOrderAllowed = true;

// Puts lists in their vertex-cache order. A list may be ordered under the
// labels (a permutation that keeps 0): the order starts at vertex 0 and
// otherwise goes by the list's order and the cache's, never by what the
// vertices are numbered, so it is the same order, read back through them.
struct ListOrderer
{
    OXStripifier& Stripifier;
    int CacheSize;
    // Null: none.
    const XArray<int32_t>* Labels;
    // The inverse of Labels, filled for the first relabelled list and reused for later ones, so
    // Labels must not change while this orderer is in use.
    std::vector<uint16_t> VertexOf;
    XArray<uint16_t> Relabelled;

    // Orders one triangle list in place. With labels {0, 2, 3, 1}, triangle (1, 2, 3) goes to the
    // stripifier as (2, 3, 1); VertexOf is then {0, 3, 1, 2}, which turns the output back into 1,
    // 2, 3. If Relabel refuses the list, it is ordered under its own numbers instead.
    void Order(XArray<uint16_t>& indices, int vertexCount, bool relabel)
    {
        const XArray<uint16_t>* list = &indices;
        if (relabel && Labels && Relabel(indices, *Labels, Relabelled)) {
            list = &Relabelled;
            if (VertexOf.empty()) {
                VertexOf.resize(static_cast<size_t>(Labels->Size()));
                // Each label is used as an index unchecked, so the labels have to be a permutation
                // of 0 to Size() - 1.
                for (int vertex = 0; vertex < Labels->Size(); ++vertex)
                    VertexOf[static_cast<size_t>((*Labels)[vertex])] = static_cast<uint16_t>(vertex);
            }
        }
        Stripifier.Prepare(vertexCount, list->Size() / 3, CacheSize);
        Stripifier.BuildVertexTriangles(*list);
        Stripifier.Optimize(*list);
        XArray<uint16_t>& output = Stripifier.GetOutput();
        // A reordering keeps every triangle; anything else leaves the list as it was.
        if (output.Size() != indices.Size())
            return;
        // Only a list that went in relabelled is mapped back; one ordered under its own numbers
        // already holds the right vertices.
        if (list == &Relabelled)
            for (uint16_t& index : output)
                index = VertexOf[index];
        indices.Swap(output);
    }
};

// Copies size bytes of element indices[i] of the source to element i of the destination.
void IndexedCopy(void* destination, uint32_t destinationStride, const void* source, uint32_t sourceStride,
                 int size, const int32_t* indices, int count)
{
    // The destination is filled densely while the source is read at scattered places. Only size
    // bytes of each element are written, so a size below the destination stride leaves the other
    // fields alone. The indices are not checked against the source.
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    for (int index = 0; index < count; ++index)
        std::memcpy(to + index * destinationStride, from + indices[index] * sourceStride, size);
}

// Sets every corner at or past vertexCount (below 65,536) to 0, eight at a time.
void ClampCorners(uint16_t* corners, int count, int vertexCount)
{
    // SSE2 compares 16-bit lanes as signed only. Flipping the top bit of both sides makes the
    // signed order match the unsigned one.
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    // For 40,000 vertices the limit becomes 7,232: corner 39,999 becomes 7,231 and is kept, while
    // corner 40,000 becomes 7,232 and is zeroed. A count of 65,536 would truncate to the lowest
    // signed value and clear every corner, which is why it must stay below that.
    const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(vertexCount ^ 0x8000));
    int index = 0;
    for (; index + 8 <= count; index += 8) {
        auto* at = reinterpret_cast<__m128i*>(corners + index);
        const __m128i corner = _mm_loadu_si128(at);
        const __m128i kept = _mm_cmplt_epi16(_mm_xor_si128(corner, bias), limit);
        _mm_storeu_si128(at, _mm_and_si128(corner, kept));
    }
    // Takes the remainder that does not fill a vector: of 21 corners, 16 go through the loop above
    // and 5 through this one.
    for (; index < count; ++index)
        if (corners[index] >= vertexCount)
            corners[index] = 0;
}

} // namespace

// Nulling the pointer makes a second call harmless. It also matters to OrderGroupIndices, which
// takes a null PrivateVertices as a sign that the group indexes the mesh's own vertices.
void ROXMesh::FreeGroupVertices(OXMaterialGroup* group)
{
    if (!group)
        return;
    delete group->PrivateVertices;
    group->PrivateVertices = nullptr;
}

void AllowOwedGroupOrder(bool allow) { OwedOrderAllowed = allow; }

// Carries out the orderings that OrderGroupIndices recorded, and does nothing when none are owed.
// It can be const because the lists it changes are reached through pointers.
void ROXMesh::SettleGroupOrder() const
{
    if (!m_Progressive || m_Progressive->OwedOrder.Lists.empty())
        return;
    // Taken out first: nothing owed is made twice.
    OXOwedGroupOrder owed;
    owed.Lists.swap(m_Progressive->OwedOrder.Lists);
    owed.Labels.Swap(m_Progressive->OwedOrder.Labels);
    owed.CacheSize = m_Progressive->OwedOrder.CacheSize;
    ROXRenderManager* renderManager = GetRenderManager();
    // Without a render manager a temporary stripifier does the work. The cache size comes from the
    // record, so it is the one in force when the lists were recorded.
    std::unique_ptr<OXStripifier> own(renderManager ? nullptr : new OXStripifier());
    // The label pointer refers to the local record, which therefore has to outlive the orderer.
    ListOrderer orderer{renderManager ? renderManager->GetStripifier() : *own, owed.CacheSize,
                        owed.Labels.Size() ? &owed.Labels : nullptr, {}, {}};
    for (const OXOwedListOrder& list : owed.Lists)
        orderer.Order(list.Group->Primitives[list.Primitive].Indices, list.VertexCount, list.Relabel);
}

void ROXMesh::DropOwedGroupOrder()
{
    // Its storage goes with it, so the mesh keeps no copy of the labels.
    if (m_Progressive && (m_Progressive->OwedOrder.Lists.capacity() || m_Progressive->OwedOrder.Labels.Capacity())) {
        // Swapping with a temporary releases the storage, whereas clear() would keep the capacity.
        std::vector<OXOwedListOrder>().swap(m_Progressive->OwedOrder.Lists);
        XArray<int32_t>().Swap(m_Progressive->OwedOrder.Labels);
    }
}

void ROXMesh::DestroyMaterialGroups()
{
    // The owed lists hold raw group pointers, so they go first; otherwise a later SettleGroupOrder
    // would follow pointers to deleted groups.
    DropOwedGroupOrder();
    for (OXMaterialGroup* group : m_MaterialGroups)
        delete group;
    m_MaterialGroups.Resize(0);
    m_UnchangedDrawCount = 0;
}

// Element i of the private arrays is gathered from mesh vertex SourceIndices[i]. Without force
// only the parts flagged dirty are copied. The flags are read but not cleared here, so the same
// flags can serve several groups in turn.
void UpdateGroupVertices(OXVertexArray& vertices, ROXMesh* mesh, int force)
{
    const int count = vertices.SourceIndices.Size();
    if (!mesh || count == 0)
        return;
    if (vertices.Vertices.Size() != count || vertices.Colors.Size() != count) {
        vertices.Vertices.Resize(count);
        vertices.Colors.Resize(count);
    }
    const uint32_t flags = mesh->GetFlags();
    if (!force && !(flags & AllDirtyBits))
        return;
    const int32_t* sources = vertices.SourceIndices.Begin();
    uint32_t stride = 0;
    // One 24-byte copy serves both flags. The texture coordinates are not part of it and are
    // written separately below.
    if (force || (flags & (OX_MESH_POSITIONS_DIRTY | OX_MESH_NORMALS_DIRTY)))
        if (void* positions = mesh->GetPositionsPtr(&stride))
            IndexedCopy(vertices.Vertices.Begin(), sizeof(OXMeshVertex), positions, stride, 24, sources, count);
    if (force || (flags & OX_MESH_COLORS_DIRTY))
        if (void* colors = mesh->GetColorsPtr(&stride))
            IndexedCopy(vertices.Colors.Begin(), sizeof(OXMeshVertexColor), colors, stride, 8, sources, count);
    if (!force && !(flags & OX_MESH_UVS_DIRTY))
        return;
    // Channel -1 selects the coordinates stored in the vertex itself. Writing starts at the offset
    // of U, so what the first copy put there survives.
    if (void* uvs = mesh->GetTextureCoordinatesPtr(&stride, -1))
        IndexedCopy(reinterpret_cast<uint8_t*>(vertices.Vertices.Begin()) + offsetof(OXMeshVertex, U),
                    sizeof(OXMeshVertex), uvs, stride, 8, sources, count);
    const int channelCount = mesh->GetChannelCount();
    vertices.ChannelCoordinates.Resize(channelCount);
    for (int channel = 0; channel < channelCount; ++channel) {
        XArray<OXMeshTextureCoordinate>& coordinates = vertices.ChannelCoordinates[channel];
        void* channelUVs = mesh->GetChannelMaterial(channel) ? mesh->GetTextureCoordinatesPtr(&stride, channel)
                                                             : nullptr;
        // A channel with no material or no coordinates ends up empty, so it cannot keep values
        // from an earlier update.
        if (!channelUVs) {
            coordinates.Resize(0);
            continue;
        }
        coordinates.Resize(count);
        IndexedCopy(coordinates.Begin(), sizeof(OXMeshTextureCoordinate), channelUVs, stride, 8, sources, count);
    }
}

// Returns 1 when the groups were rebuilt and 0 when there was nothing to build from; both ways the
// groups are marked valid. The labels and the owed choice are only passed on to OrderGroupIndices.
int ROXMesh::BuildMaterialGroups(const XArray<int32_t>* cacheLabels, bool orderOwed)
{
    // Assumed at first, and taken back below once the faces turn out to span several groups.
    m_Flags |= OX_MESH_SINGLE_GROUP;
    m_UnchangedDrawCount = 0;
    const int vertexCount = m_Vertices.Size();
    const int faceCount = m_Faces.Size();
    if (vertexCount == 0 || faceCount == 0 || m_MaterialGroups.Size() == 0) {
        m_Flags |= OX_MESH_GROUPS_VALID;
        return 0;
    }
    // A corner past the vertices (left by a shrinking vertex count) would make
    // every draw read outside the vertex arrays: it names vertex 0 instead.
    if (vertexCount < 65536)
        ClampCorners(m_FaceIndices.Begin(), m_FaceIndices.Size(), vertexCount);
    const int groupCount = m_MaterialGroups.Size();
    // The lists are made again here; the return above leaves them as they
    // are, with any order owed them.
    DropOwedGroupOrder();
    for (OXMaterialGroup* group : m_MaterialGroups) {
        ResetPrimitives(*group, 0);
        group->Faces.Resize(0);
        group->HasPrimitives = 0;
        // One past the largest 16-bit vertex number, which with a range of 0 describes a group
        // that no face has reached.
        group->FirstVertex = 65536;
        group->VertexRange = 0;
        group->BaseVertex = 0;
        FreeGroupVertices(group);
        // Must be zero here, because the marking pass below counts up from it.
        group->VertexCount = 0;
    }

    int smallest = 2048;
    int largest = 0;
    for (OXMeshFace& face : m_Faces) {
        int material = face.MaterialIndex;
        if (material >= groupCount) {
            // A face naming a group that does not exist is drawn with the default group.
            material = 0;
            // Written back to the face because the counting and marking passes below index by the
            // stored value without checking it again.
            face.MaterialIndex = 0;
        }
        smallest = material < smallest ? material : smallest;
        largest = material > largest ? material : largest;
    }

    if (smallest == largest) {
        // Every face in one group: its faces are all of them in order, its
        // vertices all of the mesh's, its indices the mesh's own.
        OXMaterialGroup* group = m_MaterialGroups[smallest];
        group->Faces.Resize(faceCount);
        uint16_t* faces = group->Faces.Begin();
        for (int face = 0; face < faceCount; ++face)
            faces[face] = static_cast<uint16_t>(face);
        OXMeshPrimitive& primitive = group->Primitives[0];
        // A copy rather than a share, so that ordering the group's list leaves the mesh's own face
        // order as it is.
        primitive.Indices.Resize(m_FaceIndices.Size());
        std::memcpy(primitive.Indices.Begin(), m_FaceIndices.Begin(), sizeof(uint16_t) * m_FaceIndices.Size());
        group->FirstVertex = 0;
        group->VertexRange = vertexCount;
        group->VertexCount = vertexCount;
        group->BaseVertex = 0;
    } else {
        m_Flags &= ~OX_MESH_SINGLE_GROUP;
        XArray<int32_t> faceCounts;
        faceCounts.Resize(groupCount);
        std::memset(faceCounts.Begin(), 0, sizeof(int32_t) * faceCounts.Size());
        // Counting first lets each group reserve its face list once instead of growing it face by
        // face.
        for (const OXMeshFace& face : m_Faces)
            ++faceCounts[face.MaterialIndex];
        for (int material = 0; material < groupCount; ++material)
            m_MaterialGroups[material]->Faces.Reserve(faceCounts[material]);

        // One used-bit per group and vertex; words per vertex grow with the group count.
        const int words = (groupCount + 31) / 32;
        XArray<uint32_t> marks;
        marks.Resize(vertexCount * words);
        std::memset(marks.Begin(), 0, sizeof(uint32_t) * marks.Size());
        for (int face = 0; face < faceCount; ++face) {
            const int material = m_Faces[face].MaterialIndex;
            OXMaterialGroup* group = m_MaterialGroups[material];
            group->Faces.PushBack(static_cast<uint16_t>(face));
            for (int corner = 0; corner < 3; ++corner) {
                const int vertex = m_FaceIndices[3 * face + corner];
                // With 40 groups each vertex has 2 words, so group 35 at vertex 10 uses bit 3 of
                // word 21.
                uint32_t& word = marks[vertex * words + material / 32];
                const uint32_t bit = 1u << (material % 32);
                // Only the first use by a group counts, so two triangles sharing an edge give 4
                // vertices, not 6. The total sizes the private arrays below.
                if (!(word & bit)) {
                    word |= bit;
                    ++group->VertexCount;
                }
            }
        }

        // remap[v] is 1 + v's place in the group being built, 0 while unplaced;
        // each group clears only the entries it set.
        XArray<int32_t> remap;
        remap.Resize(vertexCount);
        std::memset(remap.Begin(), 0, sizeof(int32_t) * remap.Size());
        // The sum of the vertex counts of the groups already built: groups of 100, 50 and 30
        // vertices get bases 0, 100 and 150.
        int runningBase = 0;
        for (OXMaterialGroup* group : m_MaterialGroups) {
            // A group passed over here keeps its empty list, and unless it is group 0 it is
            // removed further down.
            if (group->VertexCount == 0 || group->Faces.Size() == 0)
                continue;
            group->PrivateVertices = new OXVertexArray(group->VertexCount);
            OXVertexArray& privateVertices = *group->PrivateVertices;
            int32_t* sources = privateVertices.SourceIndices.Begin();
            // Past 65,535 faces the stored face numbers wrap and may name
            // vertices the count left out: those corners name place 0.
            const int capacity = group->VertexCount;
            int placed = 0;
            ResetPrimitives(*group, 0);
            OXMeshPrimitive& primitive = group->Primitives[0];
            primitive.Indices.Resize(3 * group->Faces.Size());
            uint16_t* indices = primitive.Indices.Begin();
            // Places are handed out in order of first use. Faces (7, 3, 9) and (9, 3, 4) give
            // sources 7, 3, 9, 4 and indices 0, 1, 2, 2, 1, 3.
            for (uint16_t face : group->Faces)
                for (int corner = 0; corner < 3; ++corner) {
                    const int vertex = m_FaceIndices[3 * face + corner];
                    if (remap[vertex] == 0 && placed < capacity) {
                        sources[placed] = vertex;
                        remap[vertex] = ++placed;
                    }
                    *indices++ = static_cast<uint16_t>(remap[vertex] ? remap[vertex] - 1 : 0);
                }
            // Undoing only the placed entries keeps the cost in line with the group's size instead
            // of the whole mesh's, and leaves remap all zero for the next group.
            for (int place = 0; place < placed; ++place)
                remap[sources[place]] = 0;
            // May be lower than the marked count when face numbers have wrapped, so the arrays are
            // cut to what was really placed.
            group->VertexCount = placed;
            privateVertices.Vertices.Resize(group->VertexCount);
            privateVertices.Colors.Resize(group->VertexCount);
            privateVertices.SourceIndices.Resize(group->VertexCount);
            group->FirstVertex = 0;
            group->VertexRange = group->VertexCount;
            group->BaseVertex = runningBase;
            runningBase += group->VertexCount;
            // Forced, because the new arrays need their contents whatever the dirty flags say.
            UpdateGroupVertices(privateVertices, this, 1);
        }
    }

    // Group 0 stays even when empty, since it is the fallback for faces whose group does not
    // exist.
    m_MaterialGroups[0]->HasPrimitives = HasIndices(*m_MaterialGroups[0]);
    // After a removal the index stays put, because the next group now stands in that place.
    for (int index = 1; index < m_MaterialGroups.Size();) {
        if (HasIndices(*m_MaterialGroups[index])) {
            m_MaterialGroups[index]->HasPrimitives = 1;
            ++index;
        } else {
            RemoveMaterialGroup(index);
        }
    }

    // These lists hold corners taken from the face indices, so they are discarded here and
    // BuildChannelFaceLists makes them again.
    for (OXMeshChannel& channel : m_Channels) {
        delete channel.FaceList;
        channel.FaceList = nullptr;
    }
    m_ChannelDirtyMask = 0xFFFF;
    // Comes after the removals, so an owed record points only at groups that survived them.
    OrderGroupIndices(cacheLabels, orderOwed);
    m_Flags |= OX_MESH_GROUPS_VALID;
    return 1;
}

// Either turns lists into strips or puts them in vertex-cache order, not both. The cache ordering
// is skipped when there is no render manager or the cache size is 0. With labels given, the mesh
// must have at least one vertex, as the first label is read.
void ROXMesh::OrderGroupIndices(const XArray<int32_t>* cacheLabels, bool orderOwed)
{
    ROXRenderManager* renderManager = GetRenderManager();
    const int cacheSize = renderManager ? renderManager->GetRenderOption(ROX_OPTION_VERTEXCACHE) : 0;
    if (m_Flags & OX_MESH_BUILD_STRIPS) {
        for (OXMaterialGroup* group : m_MaterialGroups)
            for (OXMeshPrimitive& primitive : group->Primitives) {
                primitive.IndexBufferStart = -1;
                if (primitive.Type != NU_TRIANGLELIST || primitive.Indices.Size() == 0)
                    continue;
                OXStripBuilder builder;
                XArray<OXStrip*> strips;
                builder.Stripify(primitive.Indices, 0, 16, static_cast<uint16_t>(m_Vertices.Size()), strips);
                XArray<uint16_t> strip;
                int stripCount = 0;
                // A strip that misses some of the triangles does not replace them.
                const bool complete = builder.JoinStrips(strips, strip, true, &stripCount);
                builder.FreeStrips(strips);
                // A strip has to save indices to be taken: two triangles sharing an edge drop from
                // 6 to 4, while a strip as long as the list leaves the list in place.
                if (!complete || strip.Size() == 0 || strip.Size() >= primitive.Indices.Size())
                    continue;
                primitive.Type = NU_TRIANGLESTRIP;
                primitive.Indices.Swap(strip);
                if (renderManager)
                    renderManager->GetStripifier().MeasureCacheMisses(primitive.Indices, cacheSize, true);
            }
        return;
    }
    if (!renderManager || cacheSize == 0)
        return;
    // Under labels that keep 0 the reordering makes the same order faster
    // where neighbours' labels lie near each other.
    const int vertexCount = m_Vertices.Size();
    // Relabelled lists are 16-bit, hence the limit of 65,536 vertices, and there must be one label
    // for every vertex.
    const bool labelled =
        cacheLabels && cacheLabels->Size() == vertexCount && vertexCount <= 65536 && (*cacheLabels)[0] == 0;
    // Orders are put off only when the caller asks, the global switch allows it and there is
    // progressive data to hold the record.
    OXOwedGroupOrder* owed = orderOwed && OwedOrderAllowed && m_Progressive ? &m_Progressive->OwedOrder : nullptr;
    if (owed) {
        owed->CacheSize = cacheSize;
        owed->Lists.clear();
        if (labelled)
            owed->Labels = *cacheLabels;
        else
            owed->Labels.Resize(0);
    }
    ListOrderer orderer{renderManager->GetStripifier(), cacheSize, labelled ? cacheLabels : nullptr, {}, {}};
    for (OXMaterialGroup* group : m_MaterialGroups)
        for (int index = 0; index < group->Primitives.Size(); ++index) {
            OXMeshPrimitive& primitive = group->Primitives[index];
            if (primitive.Type != NU_TRIANGLELIST || primitive.Indices.Size() < 3)
                continue;
            primitive.IndexBufferStart = -1;
            // Labels are numbered by mesh vertex. A group with private vertices uses its own
            // places, so the labels would not fit its indices.
            const bool relabel = labelled && !group->PrivateVertices && group->VertexCount == vertexCount;
            // Nothing is reordered in this case; the list stays drawable in face order until
            // SettleGroupOrder runs.
            if (owed)
                owed->Lists.push_back({group, index, group->VertexCount, relabel});
            else
                orderer.Order(primitive.Indices, group->VertexCount, relabel);
        }
}

// A null list means the channel covers every face; otherwise the list holds three corners per
// covered face. If two faces have masks 3 and 1, channel 0 gets no list and channel 1 gets the
// first face's corners. With no faces the common mask stays full, so the first 16 channels have
// null lists.
void ROXMesh::BuildChannelFaceLists()
{
    uint16_t common = 0xFFFF;
    for (const OXMeshFace& face : m_Faces)
        common &= face.ChannelMask;
    for (int index = 0; index < m_Channels.Size(); ++index) {
        OXMeshChannel& channel = m_Channels[index];
        // The mask has 16 bits, so channels from 16 on have none and end with an empty list rather
        // than a null one.
        const uint16_t bit = static_cast<uint16_t>(index < 16 ? 1u << index : 0u);
        if (bit && (common & bit)) {
            delete channel.FaceList;
            channel.FaceList = nullptr;
            continue;
        }
        // An existing list is reused unless its channel is marked dirty; a missing one is built
        // regardless of the mark.
        if (channel.FaceList && !(m_ChannelDirtyMask & bit))
            continue;
        if (!channel.FaceList)
            channel.FaceList = new XArray<uint16_t>();
        channel.FaceList->Resize(0);
        if (!bit)
            continue;
        for (int face = 0; face < m_Faces.Size(); ++face)
            if (m_Faces[face].ChannelMask & bit)
                for (int corner = 0; corner < 3; ++corner)
                    channel.FaceList->PushBack(m_FaceIndices[3 * face + corner]);
    }
    m_ChannelDirtyMask = 0;
}
