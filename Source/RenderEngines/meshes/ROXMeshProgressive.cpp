/*
 * Turns a mesh into a progressive one and, before it is drawn, picks the faces that remain at the
 * wanted vertex count. Building compacts the vertices, gets a collapse order, renumbers everything
 * so that the highest vertex is cut first, and sorts the faces so that those living longest come
 * first. Setters only store a value and clear the up-to-date flag; the pre-render callback sees
 * the cleared flag and refills the group and channel index lists. That refill either replays a
 * cached selection, which moves only the corners between the old level and the new one, or walks
 * every face through a landing table. Both ways depend on each collapse entry naming a lower
 * vertex, and the cached one also on the face order.
 */
#include "ROXMesh.h"

#include "OX3dEntity.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXMaterialGroup.h"
#include "OXObjectAnimation.h"
#include "ROXEdgeCollapser.h"
#include "ROXKeyController.h"
#include "ROXProgressiveMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <emmintrin.h>

namespace {

constexpr OX_CLASSID PatchMeshClassId = 53;

// Where a collapse entry leads: strictly down; a broken entry leads to 0.
int NextDown(const int32_t* collapse, int collapseCount, int vertex)
{
    // A vertex past the end of the map leads to 0 as well. For any vertex above 0 the result is
    // lower than the vertex itself, so following entries must end at 0: entry 7 for vertex 5 is
    // refused and gives 0, entry 3 is kept.
    const int next = vertex < collapseCount ? collapse[vertex] : 0;
    return next >= 0 && next < vertex ? next : 0;
}

// The vertices a 16-bit corner can name: no landing above them is asked for.
int SelectionTop(int vertexCount) { return std::min(std::max(vertexCount, 0), 65536); }

// Walks a face's corners down the levels from the top, calling event(k,
// corner) for each corner that moves when vertex k is cut while the face is
// whole; answers the level the face dies at (whole only above it).
template <typename Event>
int WalkFaceDown(const uint16_t* corners, int top, const uint16_t* below, Event&& event)
{
    // Corners at or above the top start on 0, the same rule the landings and the walk in
    // UpdateProgressiveMesh use, so that all of them agree on which faces are whole.
    int at[3];
    for (int corner = 0; corner < 3; ++corner)
        at[corner] = corners[corner] < top ? corners[corner] : 0;
    int level = top;
    // Three distinct corners have one highest, which is above 0 and moves strictly down, so the
    // loop ends. With corners 2, 5, 7 and vertex 7 leading to 5, one event (7, 2) is sent and the
    // answer is 7: the face is whole with 8 vertices kept and gone with 7. A face that starts with
    // two equal corners sends no event and answers the top.
    while (at[0] != at[1] && at[1] != at[2] && at[0] != at[2]) {
        const int highest = at[0] > at[1] ? (at[0] > at[2] ? 0 : 2) : (at[1] > at[2] ? 1 : 2);
        level = at[highest];
        event(level, highest);
        at[highest] = below[level];
    }
    return level;
}

// True when the selection was made from these corners and this map and can
// replay them. Inputs seen for the first time are copied and answered
// false: a selection is made only for inputs seen on two updates running,
// so faces edited every frame are walked, not made again each time.
bool SelectionReady(OXProgressiveSelection& selection, const int32_t* collapse, int collapseCount,
                    const uint16_t* corners, int faceCount, int vertexCount)
{
    const int top = SelectionTop(vertexCount);
    // Only entries below the top are ever followed, so only those are copied and compared.
    const size_t mapped = static_cast<size_t>(std::max(std::min(collapseCount, top), 0));
    const size_t cornerCount = 3 * static_cast<size_t>(std::max(faceCount, 0));
    // The sizes are tested before the bytes: memcmp runs only once both sides are known to have
    // the same length.
    const bool same = selection.VertexCount == vertexCount && selection.CollapseCount == collapseCount &&
                      selection.Collapse.size() == mapped && selection.Corners.size() == cornerCount &&
                      (mapped == 0 || std::memcmp(selection.Collapse.data(), collapse, 4 * mapped) == 0) &&
                      (cornerCount == 0 || std::memcmp(selection.Corners.data(), corners, 2 * cornerCount) == 0);
    if (!same) {
        selection.VertexCount = vertexCount;
        selection.CollapseCount = collapseCount;
        selection.Collapse.assign(collapse, collapse + mapped);
        selection.Corners.assign(corners, corners + cornerCount);
        selection.Made = selection.Usable = false;
        return false;
    }
    // A refusal is remembered too. While the inputs stay the same, a selection found unusable is
    // not tried again, and the caller keeps walking the faces.
    if (selection.Made)
        return selection.Usable;
    selection.Made = true;
    selection.Usable = false;
    // With fewer than two vertices every corner is 0 and no face can be whole.
    if (top < 2 || faceCount <= 0)
        return false;
    selection.Top = top;
    selection.Below.resize(static_cast<size_t>(top));
    selection.Below[0] = 0;
    for (int vertex = 1; vertex < top; ++vertex)
        selection.Below[static_cast<size_t>(vertex)] = static_cast<uint16_t>(NextDown(collapse, collapseCount, vertex));
    const uint16_t* below = selection.Below.data();
    // Counted, then placed. A map whose chains run long (a damaged one can
    // lead through every vertex) is walked instead.
    const size_t eventLimit = 48 * static_cast<size_t>(faceCount);
    std::vector<uint32_t>& start = selection.EventStart;
    // Counts go one slot higher than their vertex, so that the running sum further down turns them
    // into start offsets. With top 3, one event at vertex 1 and two at vertex 2, the counts 0, 0,
    // 1, 2 become 0, 0, 1, 3: vertex 2 owns events 1 and 2.
    start.assign(static_cast<size_t>(top) + 1, 0);
    std::vector<int32_t> death(static_cast<size_t>(faceCount));
    size_t eventCount = 0;
    for (int face = 0; face < faceCount; ++face) {
        death[static_cast<size_t>(face)] = WalkFaceDown(corners + 3 * face, top, below, [&](int vertex, int) {
            ++start[static_cast<size_t>(vertex) + 1];
            ++eventCount;
        });
        // Death levels must not fall from one face to the next, because the whole faces are later
        // taken as a prefix of the face list. SortFacesByLifetime gives that order; faces in any
        // other order are refused here and walked.
        if (eventCount > eventLimit ||
            (face > 0 && death[static_cast<size_t>(face)] < death[static_cast<size_t>(face) - 1]))
            return false;
    }
    for (int vertex = 0; vertex < top; ++vertex)
        start[static_cast<size_t>(vertex) + 1] += start[static_cast<size_t>(vertex)];
    // The placing pass advances a copy, since the start offsets are still needed by MoveSelection.
    // It repeats the counting walk exactly, so each vertex's events fill its own range.
    std::vector<uint32_t> cursor(start.begin(), start.end() - 1);
    selection.Events.resize(eventCount);
    for (int face = 0; face < faceCount; ++face)
        WalkFaceDown(corners + 3 * face, top, below, [&](int vertex, int corner) {
            // An event is the index of a corner in the flat corner list, and so in the landings:
            // face 4, corner 2 is 14.
            selection.Events[cursor[static_cast<size_t>(vertex)]++] = static_cast<uint32_t>(3 * face + corner);
        });
    selection.AliveFaces.resize(static_cast<size_t>(top) + 1);
    // For each level, the number of faces that die below it. Deaths at 2, 5 and 7 give 1 face at
    // level 5, 2 at level 6 and 3 at level 8. One pass is enough because the deaths are in order.
    int alive = 0;
    for (int level = 0; level <= top; ++level) {
        while (alive < faceCount && death[static_cast<size_t>(alive)] < level)
            ++alive;
        selection.AliveFaces[static_cast<size_t>(level)] = static_cast<uint32_t>(alive);
    }
    // The landings start at the top level, where nothing is cut and each corner in range stands on
    // its own vertex. They must match the level stored below, as MoveSelection only applies the
    // difference.
    selection.Landings.resize(cornerCount);
    for (size_t corner = 0; corner < cornerCount; ++corner)
        selection.Landings[corner] = corners[corner] < top ? corners[corner] : 0;
    selection.Level = top;
    selection.Usable = true;
    return true;
}

// Moves every corner's landing to the level: going down, the corners each
// cut vertex held move to where it collapses; going up, they come back.
void MoveSelection(OXProgressiveSelection& selection, int level)
{
    uint16_t* landings = selection.Landings.data();
    const uint32_t* events = selection.Events.data();
    const uint32_t* start = selection.EventStart.data();
    // Highest vertex first, because one corner may move several times and the last write must be
    // the lowest landing. For a corner on 7 with 7 leading to 5 and 5 to 2, going from level 8 to
    // 4 writes 5, then 2. Corners of a dead face stop moving at its death, which does no harm as
    // AliveFaces leaves such faces out.
    for (int vertex = selection.Level - 1; vertex >= level; --vertex) {
        const uint16_t to = selection.Below[static_cast<size_t>(vertex)];
        for (uint32_t event = start[vertex]; event < start[vertex + 1]; ++event)
            landings[events[event]] = to;
    }
    // Lowest vertex first, the reverse of going down: the corner of that example gets 5 back from
    // vertex 5, then 7 from vertex 7.
    for (int vertex = selection.Level; vertex < level; ++vertex) {
        const uint16_t to = static_cast<uint16_t>(vertex);
        for (uint32_t event = start[vertex]; event < start[vertex + 1]; ++event)
            landings[events[event]] = to;
    }
    selection.Level = level;
}

// Labels for the vertex-cache order of the reordered mesh: each vertex's
// number before the collapse order, where neighbours mostly lie near each
// other, except that vertex 0 keeps 0 (the order starts there) and gives its
// label to the vertex that held 0. False unless the final indices are a
// permutation.
bool CacheLabels(const XArray<int32_t>& finalIndex, XArray<int32_t>& labels)
{
    const int vertexCount = finalIndex.Size();
    if (vertexCount == 0)
        return false;
    labels.Resize(vertexCount);
    std::fill(labels.Begin(), labels.End(), -1);
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        const int final = finalIndex[vertex];
        // A label already set means two vertices claim the same place. With no duplicates and no
        // value out of range, as many entries as places make a permutation.
        if (final < 0 || final >= vertexCount || labels[final] >= 0)
            return false;
        labels[final] = vertex;
    }
    // The two labels are exchanged, so the labels remain a permutation. Final indices 2, 0, 1
    // first give labels 1, 2, 0, and after the exchange 0, 2, 1.
    labels[finalIndex[0]] = labels[0];
    labels[0] = 0;
    return true;
}

} // namespace

// A null pointer is what marks the mesh as not progressive. The callback is not unregistered here;
// DestroyProgressiveMesh does that.
void ROXMesh::FreeProgressiveData()
{
    delete m_Progressive;
    m_Progressive = nullptr;
}

void ROXMesh::SetRenderedVertexCount(int count)
{
    if (!m_Progressive)
        return;
    if (count < 0)
        count = 0;
    if (count > GetVertexCount())
        count = GetVertexCount();
    // The flag is cleared only on a real change, so setting the same count every frame costs no
    // new selection.
    if (count != m_Progressive->RenderedVertexCount) {
        m_Progressive->RenderedVertexCount = count;
        ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    }
}

int ROXMesh::GetRenderedVertexCount() { return m_Progressive ? m_Progressive->RenderedVertexCount : 0; }

OXERROR ROXMesh::BuildProgressiveMesh()
{
    if (OXIsChildClassOf(GetClassID(), PatchMeshClassId) || m_Progressive)
        return OXERR_INVALIDPARAMETER;
    // Read before the compaction, since morph keys still hold this many vertices and are
    // recognised by that number in RemapMorphKeys.
    const int originalCount = GetVertexCount();
    XArray<int32_t> compaction;
    CompactUsedVertices(compaction);
    const int vertexCount = GetVertexCount();
    m_Progressive = new OXProgressiveMeshData();
    // The mesh itself is passed as the argument, and DestroyProgressiveMesh must give the same
    // pair to remove the callback.
    AddPreRenderCallback(ProgressiveUpdateCallback, this, 0);

    // Positions and normals are gathered after the compaction, so their numbering agrees with the
    // face indices handed over with them.
    std::vector<NuVector> positions(static_cast<size_t>(vertexCount));
    for (int index = 0; index < vertexCount; ++index)
        positions[static_cast<size_t>(index)] = m_Vertices[index].Position;
    const int faceCount = m_Faces.Size();
    std::vector<NuVector> normals(static_cast<size_t>(faceCount));
    for (int index = 0; index < faceCount; ++index)
        normals[static_cast<size_t>(index)] = m_Faces[index].Normal;
    XArray<int32_t> finalIndex;
    XArray<int32_t> faceLevels;
    OrderEdgeCollapses(positions.data(), vertexCount, m_FaceIndices.Begin(), normals.data(), faceCount,
                       m_Progressive->CollapseData, finalIndex, &faceLevels);
    // The steps from here depend on their order. The collapse map is in the new numbering, so
    // vertices and corners are renumbered before face lifetimes are measured, and the faces are in
    // their last order before the groups are built from them.
    ApplyVertexOrder(finalIndex);
    SetRenderedVertexCount(vertexCount);
    m_Progressive->RenderedVertexCount = vertexCount;
    SortFacesByLifetime(faceLevels);
    XArray<int32_t> cacheLabels;
    const bool labelled = CacheLabels(finalIndex, cacheLabels);
    // When the final indices are no permutation, the groups are built without labels.
    BuildMaterialGroups(labelled ? &cacheLabels : nullptr, true);
    RemapSkins(finalIndex);
    RemapMorphKeys(compaction, originalCount, finalIndex);
    return OX_OK;
}

// Joins the two renumberings, compaction and collapse order, into one table for the keys.
// Compaction 0, -1, 1 followed by final indices 1, 0 gives 1, -1, 0: the middle vertex was dropped
// and the other two changed places.
void ROXMesh::RemapMorphKeys(const XArray<int32_t>& compaction, int originalCount,
                             const XArray<int32_t>& finalIndex)
{
    if (!m_Context)
        return;
    // Where each vertex of before the compaction ends up, or -1.
    std::vector<int32_t> table(static_cast<size_t>(originalCount), -1);
    for (int index = 0; index < originalCount && index < compaction.Size(); ++index) {
        const int compacted = compaction[index];
        if (compacted >= 0 && compacted < finalIndex.Size())
            table[static_cast<size_t>(index)] = finalIndex[compacted];
    }
    const int vertexCount = GetVertexCount();
    // Animations sharing their keys share the controller: it is remapped once.
    std::vector<OXMorphController*> remapped;
    for (OXObject* object : m_Context->GetObjectListByType(OXCID_OBJECTANIMATION, 1)) {
        OXObjectAnimation* animation = OXObjectAnimation::Cast(object);
        OX3dEntity* entity = animation ? animation->GetEntity() : nullptr;
        // Only animations whose entity shows this mesh at the moment are reached; keys of an
        // entity that currently has another mesh stay as they were.
        if (!entity || entity->GetCurrentMesh() != static_cast<OXMesh*>(this))
            continue;
        OXMorphController* morph = animation->GetMorphController();
        if (!morph || std::find(remapped.begin(), remapped.end(), morph) != remapped.end())
            continue;
        auto* keys = dynamic_cast<ROXMorphController*>(morph);
        // Keys with another vertex count, or of another controller class, cannot be matched to the
        // table and are only reported.
        if (keys && keys->GetMorphVertexCount() == originalCount) {
            keys->RemapVertices(table.data(), originalCount, vertexCount);
            remapped.push_back(morph);
            continue;
        }
        const char* name = object->GetName();
        m_Context->OutputToConsoleEx("%s : Morph keys of %d vertices left in their order: the mesh had %d",
                                     name ? name : "", morph->GetMorphVertexCount(), originalCount);
    }
}

// One entry per vertex, each naming a vertex below its own (the first, left
// last, names itself as 0): the only maps whose chains always end.
bool ROXMesh::IsCollapseMapValid() const
{
    // Needs the progressive data to exist; the pointer is not tested here.
    const XArray<int32_t>& map = m_Progressive->CollapseData;
    if (map.Size() != m_Vertices.Size())
        return false;
    for (int index = 0; index < map.Size(); ++index)
        if (map[index] < 0 || (map[index] >= index && !(index == 0 && map[index] == 0)))
            return false;
    return true;
}

void ROXMesh::ApplyVertexOrder(const XArray<int32_t>& finalIndex)
{
    const int vertexCount = m_Vertices.Size();
    if (finalIndex.Size() != vertexCount)
        return;
    // Each entry tells where an old vertex goes, so the data is scattered from copies: writing in
    // place would overwrite vertices not yet moved.
    XArray<OXMeshVertex> vertices = m_Vertices;
    XArray<OXMeshVertexColor> colors = m_VertexColors;
    for (int index = 0; index < vertexCount; ++index) {
        m_Vertices[finalIndex[index]] = vertices[index];
        m_VertexColors[finalIndex[index]] = colors[index];
    }
    // Weights, and the channel coordinates further down, are moved only when they hold one entry
    // per vertex; otherwise their indices would not mean vertices of this mesh.
    if (m_VertexWeights && m_VertexWeights->Size() == vertexCount) {
        const XArray<float> weights = *m_VertexWeights;
        for (int index = 0; index < vertexCount; ++index)
            (*m_VertexWeights)[finalIndex[index]] = weights[index];
    }
    // Corners that name no vertex are left as they are, as they have no entry to look up.
    for (uint16_t& corner : m_FaceIndices)
        if (corner < vertexCount)
            corner = static_cast<uint16_t>(finalIndex[corner]);
    RemapLines(finalIndex);
    for (OXMeshChannel& channel : m_Channels) {
        if (!channel.UVs || channel.UVs->Size() != vertexCount)
            continue;
        XArray<OXMeshTextureCoordinate> uvs = *channel.UVs;
        for (int index = 0; index < vertexCount; ++index)
            (*channel.UVs)[finalIndex[index]] = uvs[index];
    }
    PositionsChanged();
    NormalsChanged();
    ColorsChanged();
    UVsChanged();
    FacesChanged();
}

// The steps (one vertex cut each) a face stays whole.
int ROXMesh::FaceLifetime(int face) const
{
    const XArray<int32_t>& map = m_Progressive->CollapseData;
    return ::FaceLifetime(m_FaceIndices.Begin() + 3 * face, map.Begin(), map.Size(), m_Vertices.Size());
}

// Puts the longest-lived faces first with a counting sort, which gives the rising death levels
// SelectionReady asks for. Faces and their corners move together.
void ROXMesh::SortFacesByLifetime(const XArray<int32_t>& faceLevels)
{
    const int faceCount = m_Faces.Size();
    const int vertexCount = m_Vertices.Size();
    const bool levelled = faceLevels.Size() == faceCount;
    // Longest first, faces of one lifetime in their order: counted, then placed.
    std::vector<int> lifetime(static_cast<size_t>(faceCount));
    int longest = 0;
    for (int face = 0; face < faceCount; ++face) {
        const int level = levelled ? faceLevels[face] : -1;
        // With 100 vertices, a face dying at level 40 stays whole for 60 cuts. If the levels don't
        // match the faces, or a level is negative, the lifetime is worked out from the collapse
        // map.
        lifetime[face] = level >= 0 ? vertexCount - level : FaceLifetime(face);
        longest = std::max(longest, lifetime[face]);
    }
    // Bucket 0 is the longest lifetime, and counts sit one slot higher to become starts. Lifetimes
    // 3, 5, 3 use buckets 2, 0, 2 and give the order 1, 0, 2, so equal lifetimes keep their
    // sequence.
    std::vector<int> start(static_cast<size_t>(longest) + 2, 0);
    for (int face = 0; face < faceCount; ++face)
        ++start[static_cast<size_t>(longest - lifetime[face]) + 1];
    for (size_t bucket = 1; bucket < start.size(); ++bucket)
        start[bucket] += start[bucket - 1];
    std::vector<int> order(static_cast<size_t>(faceCount));
    for (int face = 0; face < faceCount; ++face)
        order[static_cast<size_t>(start[static_cast<size_t>(longest - lifetime[face])]++)] = face;
    XArray<OXMeshFace> faces = m_Faces;
    XArray<uint16_t> indices = m_FaceIndices;
    for (int position = 0; position < faceCount; ++position) {
        m_Faces[position] = faces[order[position]];
        for (int corner = 0; corner < 3; ++corner)
            m_FaceIndices[3 * position + corner] = indices[3 * order[position] + corner];
    }
    FacesChanged();
}

// Ends the progressive state and rebuilds ordinary groups. Nothing here puts the old numbering
// back: vertices and faces stay in the order the build gave them.
void ROXMesh::DestroyProgressiveMesh()
{
    if (!m_Progressive)
        return;
    // The groups' rebuild may leave the lists as they are.
    SettleGroupOrder();
    FreeProgressiveData();
    RemovePreRenderCallback(ProgressiveUpdateCallback, this);
    BuildMaterialGroups();
}

void ROXMesh::EnableProgressiveMorph(int enable)
{
    if (m_Progressive && m_Progressive->MorphEnabled != enable) {
        m_Progressive->MorphEnabled = enable;
        ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    }
}

int ROXMesh::IsProgressiveMorphEnabled() { return m_Progressive && m_Progressive->MorphEnabled ? 1 : 0; }

void ROXMesh::SetProgressiveMorphStep(int step)
{
    if (m_Progressive && m_Progressive->MorphStep != step) {
        m_Progressive->MorphStep = step;
        ModifyObjectFlags(0, OX_OBJECT_UPTODATE);
    }
}

int ROXMesh::GetProgressiveMorphStep() { return m_Progressive ? m_Progressive->MorphStep : 0; }

// Falls back on the registered argument when no mesh is given; a mesh of another class is ignored.
// The flag test makes frames without a change cost almost nothing.
void ROXMesh::ProgressiveUpdateCallback(OXRenderContext*, OX3dEntity*, OXMesh* mesh, void* argument)
{
    ROXMesh* target = mesh ? dynamic_cast<ROXMesh*>(mesh) : static_cast<ROXMesh*>(argument);
    if (target && target->m_Progressive && !target->IsUpToDate())
        target->UpdateProgressiveMesh();
}

void ROXMesh::UpdateProgressiveMesh()
{
    if (!m_Progressive)
        return;
    // Every group's lists are replaced: an order owed them is not made.
    DropOwedGroupOrder();
    const int vertexCount = GetVertexCount();
    const int faceCount = GetFaceCount();
    for (OXMaterialGroup* group : m_MaterialGroups) {
        FreeGroupVertices(group);
        group->Primitives.Resize(1);
        OXMeshPrimitive& primitive = group->Primitives[0];
        primitive.Type = NU_TRIANGLELIST;
        primitive.Indices.Resize(0);
        primitive.Indices.Reserve(3 * faceCount);
        primitive.IndexBufferStart = -1;
        group->Faces.Resize(0);
        group->HasPrimitives = 1;
        // The indices written below are vertex numbers of the whole mesh, so every group spans all
        // its vertices from 0.
        group->FirstVertex = group->VertexRange = group->BaseVertex = 0;
        group->VertexCount = vertexCount;
    }
    const int rendered = m_Progressive->RenderedVertexCount;
    int bound = rendered;
    // When morphing, the selection is widened to a coarser level that changes less often than the
    // rendered count. With 100 vertices and 55 rendered, a step of 20 goes 100, 80, 60, 40 and
    // gives a bound of 60; a step of 0 halves 100 to 50 and gives a bound of 100.
    if (m_Progressive->MorphEnabled) {
        const int step = m_Progressive->MorphStep;
        int lower = 0;
        if (step != 0) {
            lower = vertexCount;
            while (lower > rendered)
                lower -= step;
            bound = lower + step < vertexCount ? lower + step : vertexCount;
        } else if (rendered != 0) {
            lower = vertexCount;
            while (lower >= rendered && lower > 0)
                lower /= 2;
            bound = 2 * lower;
        } else {
            bound = 1;
        }
        m_UnchangedDrawCount = 0;
    }
    m_Progressive->SelectionBound = bound;
    // Each group has room for every face; its lists are cut to what it got.
    const int groupCount = m_MaterialGroups.Size();
    std::vector<uint16_t*> faceEnds(static_cast<size_t>(groupCount));
    std::vector<uint16_t*> indexEnds(static_cast<size_t>(groupCount));
    // The write pointers are taken after both resizes and stay good only while the lists are not
    // resized again. Full room for each group lets the loops below write without testing for
    // space.
    for (int index = 0; index < groupCount; ++index) {
        OXMaterialGroup* group = m_MaterialGroups[index];
        group->Faces.Resize(faceCount);
        group->Primitives[0].Indices.Resize(3 * faceCount);
        faceEnds[index] = group->Faces.Begin();
        indexEnds[index] = group->Primitives[0].Indices.Begin();
    }
    // Used by the walk alone; a face whose group does not exist is left out, as it is in the run
    // loop.
    auto take = [&](int face, int a, int b, int c) {
        const int groupIndex = m_Faces[face].MaterialIndex;
        if (groupIndex >= groupCount)
            return;
        *faceEnds[groupIndex]++ = static_cast<uint16_t>(face);
        uint16_t*& end = indexEnds[groupIndex];
        end[0] = static_cast<uint16_t>(a);
        end[1] = static_cast<uint16_t>(b);
        end[2] = static_cast<uint16_t>(c);
        end += 3;
    };
    const int collapseCount = m_Progressive->CollapseData.Size();
    const int32_t* collapse = m_Progressive->CollapseData.Begin();
    const uint16_t* corners = m_FaceIndices.Begin();
    const int reached = SelectionTop(vertexCount);
    // Vertex 0 is always kept in a mesh that has vertices, since broken and missing entries land
    // on it.
    const int kept = std::min(std::max(bound, 1), reached);
    OXProgressiveSelection& selection = m_Progressive->Selection;
    // The runs stay read across this update's own change of revision only
    // when this update checked them.
    bool runsChecked = false;
    // A bound below 1 selects nothing and leaves all lists empty. Otherwise the cached selection
    // is tried first; the walk serves when it is switched off, seen for the first time or refused.
    if (bound < 1) {
    } else if (!m_Progressive->SelectByWalk &&
               SelectionReady(selection, collapse, collapseCount, corners, faceCount, vertexCount)) {
        // The faces die in their order: the whole ones come first.
        MoveSelection(selection, kept);
        const uint16_t* landed = selection.Landings.data();
        const int alive = static_cast<int>(selection.AliveFaces[static_cast<size_t>(kept)]);
        // Taken by runs of faces of one group.
        // Faces naming no group are read each time: the groups' rebuild sets
        // them to the default group without a change of revision.
        if (!selection.RunsRead || selection.RunsStray || selection.RunRevision != m_GeometryRevision ||
            selection.RunFaceCount != faceCount || selection.RunGroupCount != groupCount) {
            // Groups 0, 0, 1, 1, 0 give starts 0, 2, 4, 5 and run groups 0, 1, 0. The closing
            // start, equal to the face count, gives the last run its end.
            selection.RunStart.clear();
            selection.RunGroup.clear();
            for (int face = 0; face < faceCount; ++face)
                if (face == 0 || m_Faces[face].MaterialIndex != selection.RunGroup.back()) {
                    selection.RunStart.push_back(static_cast<uint32_t>(face));
                    selection.RunGroup.push_back(m_Faces[face].MaterialIndex);
                }
            selection.RunStart.push_back(static_cast<uint32_t>(faceCount));
            selection.RunsStray = false;
            for (uint16_t group : selection.RunGroup)
                selection.RunsStray = selection.RunsStray || group >= groupCount;
            selection.RunsRead = true;
            selection.RunRevision = m_GeometryRevision;
            selection.RunFaceCount = faceCount;
            selection.RunGroupCount = groupCount;
        }
        runsChecked = true;
        // Runs follow the face order, so the first one starting at or past the whole faces ends
        // the loop, and a run that crosses the limit is cut. With 3 whole faces, the runs above
        // yield faces 0 to 1 and face 2.
        for (size_t run = 0; run + 1 < selection.RunStart.size(); ++run) {
            const int first = static_cast<int>(selection.RunStart[run]);
            if (first >= alive)
                break;
            const int end = std::min(static_cast<int>(selection.RunStart[run + 1]), alive);
            const int groupIndex = selection.RunGroup[run];
            if (groupIndex >= groupCount)
                continue;
            uint16_t* faceEnd = faceEnds[static_cast<size_t>(groupIndex)];
            int face = first;
            __m128i numbers =
                _mm_add_epi16(_mm_set1_epi16(static_cast<short>(face)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
            // Writes eight consecutive face numbers at once, and only while eight remain, so
            // nothing lands past the run; the rest go one by one. The stores are unaligned because
            // a run can begin anywhere in the list.
            for (; face + 8 <= end; face += 8, faceEnd += 8) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(faceEnd), numbers);
                numbers = _mm_add_epi16(numbers, _mm_set1_epi16(8));
            }
            for (; face < end; ++face)
                *faceEnd++ = static_cast<uint16_t>(face);
            faceEnds[static_cast<size_t>(groupIndex)] = faceEnd;
            // The landings lie in face order, three to a face, so the corners of a run are one
            // block.
            const size_t count = 3 * static_cast<size_t>(end - first);
            std::memcpy(indexEnds[static_cast<size_t>(groupIndex)], landed + 3 * static_cast<size_t>(first),
                        sizeof(uint16_t) * count);
            indexEnds[static_cast<size_t>(groupIndex)] += count;
        }
    } else {
        // Where each vertex lands below the bound, every chain walked once:
        // an entry leads strictly down, so a vertex's landing is known before
        // it is asked for; a broken entry lands on 0.
        std::unique_ptr<uint16_t[]> landing(new uint16_t[static_cast<size_t>(std::max(reached, 1))]);
        // Kept vertices stand for themselves and must be filled first, as every chain ends on one
        // of them.
        for (int vertex = 0; vertex < kept; ++vertex)
            landing[vertex] = static_cast<uint16_t>(vertex);
        // Goes upward so that the entry looked up is already final. With 4 kept, 7 leading to 5
        // and 5 to 2, vertex 5 gets 2 and then vertex 7 gets 2 from it.
        for (int vertex = kept; vertex < reached; ++vertex)
            landing[vertex] = landing[NextDown(collapse, collapseCount, vertex)];
        auto mapDown = [&](int corner) { return corner < reached ? static_cast<int>(landing[corner]) : 0; };
        for (int face = 0; face < faceCount; ++face) {
            const int a = mapDown(corners[3 * face]);
            const int b = mapDown(corners[3 * face + 1]);
            const int c = mapDown(corners[3 * face + 2]);
            // Two corners on the same vertex leave no area to draw, so the face is dropped.
            if (a != b && b != c && a != c)
                take(face, a, b, c);
        }
    }
    int selectedCount = 0;
    for (int index = 0; index < groupCount; ++index) {
        OXMaterialGroup* group = m_MaterialGroups[index];
        group->Faces.Resize(static_cast<int>(faceEnds[index] - group->Faces.Begin()));
        XArray<uint16_t>& indices = group->Primitives[0].Indices;
        indices.Resize(static_cast<int>(indexEnds[index] - indices.Begin()));
        selectedCount += indices.Size();
    }
    // The channels draw every selected face; without channels the list is not made.
    XArray<uint16_t> selected;
    if (m_Channels.Size()) {
        selected.Resize(selectedCount);
        uint16_t* selectedEnd = selected.Begin();
        for (OXMaterialGroup* group : m_MaterialGroups) {
            const XArray<uint16_t>& indices = group->Primitives[0].Indices;
            if (indices.Size())
                std::memcpy(selectedEnd, indices.Begin(), sizeof(uint16_t) * static_cast<size_t>(indices.Size()));
            selectedEnd += indices.Size();
        }
    }
    // With nothing selected the flag stays set, and the normals wait for an update that has faces.
    if (selectedCount && (m_Flags & OX_MESH_PROGRESSIVE_NORMALS)) {
        ComputeVertexNormals();
        m_Flags &= ~OX_MESH_PROGRESSIVE_NORMALS;
    }
    for (OXMeshChannel& channel : m_Channels) {
        if (!channel.FaceList)
            channel.FaceList = new XArray<uint16_t>();
        *channel.FaceList = selected;
    }
    bool regrouped = false;
    // Group 0 is kept even when empty. After a removal the next group takes the same index, so the
    // index moves on only when a group stays.
    for (int index = 1; index < m_MaterialGroups.Size();) {
        if (!m_MaterialGroups[index]->Material && m_MaterialGroups[index]->Faces.Size() == 0) {
            RemoveMaterialGroup(index);
            regrouped = true;
        } else {
            ++index;
        }
    }
    m_ChannelDirtyMask = 0;
    m_Flags |= OX_MESH_POSITIONS_DIRTY;
    // Marking the mesh up to date stops the callback from selecting again until a setter or
    // another change clears the flag. The revision is stored for the runs only after these calls,
    // so that this update's own change does not make them look stale.
    ModifyObjectFlags(OX_OBJECT_UPTODATE, 0);
    PositionsChanged();
    // Not across a removed group either: its faces' groups moved down.
    if (runsChecked && !regrouped)
        selection.RunRevision = m_GeometryRevision;
    else
        selection.RunsRead = false;
}
