#include "ROXStripifier.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>

namespace {

constexpr int SamplingIterations = 10;
constexpr uint16_t StripSeparator = 0xFFFF;
constexpr int InitialBestScore = 1000001;
// Marks a triangle with a corner past the vertex count: its corners as kept
// are not its indices.
constexpr uint8_t CornerPastCount = 4;

// One side of a triangle as met while matching edges.
struct EdgeRecord {
    int32_t Smaller;
    int32_t Larger;
    int32_t Face;
    int32_t SecondFace;
    bool Dropped;
};

bool Contains(const OXStripFace& face, int vertex)
{
    return face.Corners[0] == vertex || face.Corners[1] == vertex || face.Corners[2] == vertex;
}

// The face's first corner, in corner order, that is neither x nor y; -1 for none.
int ThirdVertex(const OXStripFace& face, int x, int y)
{
    for (int corner : face.Corners)
        if (corner != x && corner != y)
            return corner;
    return -1;
}

// The distinct corners of `face` that `other` also has, in `face`'s order.
int SharedVertices(const OXStripFace& face, const OXStripFace& other, int shared[3])
{
    int count = 0;
    for (int index = 0; index < 3; ++index) {
        const int corner = face.Corners[index];
        bool repeated = false;
        for (int earlier = 0; earlier < index; ++earlier)
            repeated = repeated || face.Corners[earlier] == corner;
        if (!repeated && Contains(other, corner))
            shared[count++] = corner;
    }
    return count;
}

// A strip draws triangle k as its indices k, k + 1, k + 2 when k is even and
// with the first two exchanged when k is odd: whether the triangle starting
// at `position` with corners a, b, c turns as the face does.
bool KeepsWinding(const OXStripFace& face, int a, int b, size_t position)
{
    const int first = position % 2 ? b : a;
    const int second = position % 2 ? a : b;
    for (int corner = 0; corner < 3; ++corner)
        if (face.Corners[corner] == first)
            return face.Corners[(corner + 1) % 3] == second;
    return false;
}

// The face's corners in its own turning order, the two it shares with `next`
// last, so that the strip can go on into it.
std::array<int, 3> CornersTowards(const OXStripFace& face, const OXStripFace* next)
{
    int lead = 0;
    if (next) {
        int shared[3];
        if (SharedVertices(face, *next, shared) == 2)
            for (int corner = 0; corner < 3; ++corner)
                if (!Contains(*next, face.Corners[corner]))
                    lead = corner;
    }
    return {face.Corners[lead], face.Corners[(lead + 1) % 3], face.Corners[(lead + 2) % 3]};
}

} // namespace

// Strip builder

OXStripBuilder::~OXStripBuilder() { ReleaseTopology(); }

void OXStripBuilder::ReleaseTopology()
{
    m_Faces.clear();
    m_Faces.shrink_to_fit();
    m_Edges.clear();
    m_Edges.shrink_to_fit();
    m_VertexEdges.clear();
    m_VertexEdges.shrink_to_fit();
}

void OXStripBuilder::Stripify(const XArray<uint16_t>& indices, int cacheSize, int, uint16_t largestIndex,
                              XArray<OXStrip*>& out)
{
    FreeStrips(out);
    if (indices.Size() < 3 || largestIndex == 0)
        return;
    m_Indices = indices;
    m_MinimumStripLength = std::max(cacheSize - 6, 1);
    m_NextStripId = 0;
    m_NextExperimentId = 0;
    if (!BuildFacesAndEdges(largestIndex)) {
        ReleaseTopology();
        return;
    }
    RunSamplingPass(out);
    CommitRemainingFaces(out);
    // The strips keep pointers to the faces only; the edges are done with.
    m_Edges.clear();
    m_Edges.shrink_to_fit();
    m_VertexEdges.clear();
    m_VertexEdges.shrink_to_fit();
    for (OXStrip* strip : out)
        strip->StartEdge = nullptr;
}

bool OXStripBuilder::BuildFacesAndEdges(uint16_t largestIndex)
{
    const int faceCount = m_Indices.Size() / 3;
    m_Faces.assign(faceCount, OXStripFace());
    std::vector<EdgeRecord> records;
    records.reserve(static_cast<size_t>(faceCount) * 3);
    static constexpr int EdgeCorners[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int face = 0; face < faceCount; ++face) {
        OXStripFace& stripFace = m_Faces[face];
        for (int corner = 0; corner < 3; ++corner)
            stripFace.Corners[corner] = m_Indices[3 * face + corner];
        for (const auto& edge : EdgeCorners) {
            const int a = stripFace.Corners[edge[0]];
            const int b = stripFace.Corners[edge[1]];
            records.push_back({std::min(a, b), std::max(a, b), face, -1, false});
        }
    }

    // Equal edges end up next to each other, in face order: sorted by the
    // larger corner, then the smaller, then the record, by two stable
    // counting passes (smaller corner first).
    int32_t largestCorner = 0;
    for (const EdgeRecord& record : records)
        largestCorner = std::max(largestCorner, record.Larger);
    std::vector<int32_t> byLarger(records.size());
    std::vector<int32_t> order(records.size());
    std::vector<int32_t> starts(static_cast<size_t>(largestCorner) + 2);
    auto countingPass = [&](const std::vector<int32_t>* source, std::vector<int32_t>& target, bool larger) {
        std::fill(starts.begin(), starts.end(), 0);
        for (const EdgeRecord& record : records)
            ++starts[static_cast<size_t>(larger ? record.Larger : record.Smaller) + 1];
        for (size_t key = 1; key < starts.size(); ++key)
            starts[key] += starts[key - 1];
        for (size_t place = 0; place < records.size(); ++place) {
            const int32_t index = source ? (*source)[place] : static_cast<int32_t>(place);
            const EdgeRecord& record = records[static_cast<size_t>(index)];
            target[static_cast<size_t>(starts[static_cast<size_t>(larger ? record.Larger : record.Smaller)]++)] = index;
        }
    };
    countingPass(nullptr, byLarger, false);
    countingPass(&byLarger, order, true);
    for (size_t start = 0; start < order.size();) {
        size_t end = start + 1;
        while (end < order.size() && records[order[end]].Smaller == records[order[start]].Smaller &&
               records[order[end]].Larger == records[order[start]].Larger)
            ++end;
        if (end - start > 2)
            return false;
        if (end - start == 2) {
            records[order[start]].SecondFace = records[order[start + 1]].Face;
            records[order[start + 1]].Dropped = true;
        }
        start = end;
    }

    m_VertexEdges.assign(static_cast<size_t>(largestIndex) + 1, nullptr);
    size_t edgeCount = 0;
    for (const EdgeRecord& record : records)
        edgeCount += record.Dropped ? 0 : 1;
    m_Edges.assign(edgeCount, OXStripEdge());
    size_t next = 0;
    for (const EdgeRecord& record : records) {
        if (record.Dropped)
            continue;
        OXStripEdge& edge = m_Edges[next++];
        edge.Face0 = &m_Faces[record.Face];
        edge.Face1 = record.SecondFace >= 0 ? &m_Faces[record.SecondFace] : nullptr;
        edge.LowVertex = record.Smaller;
        edge.HighVertex = record.Larger;
        if (record.Smaller <= largestIndex) {
            edge.NextAtLow = m_VertexEdges[record.Smaller];
            m_VertexEdges[record.Smaller] = &edge;
        }
        if (record.Larger <= largestIndex && record.Larger != record.Smaller) {
            edge.NextAtHigh = m_VertexEdges[record.Larger];
            m_VertexEdges[record.Larger] = &edge;
        }
    }
    return true;
}

OXStripEdge* OXStripBuilder::FindEdge(int first, int second) const
{
    if (first < 0 || first >= static_cast<int>(m_VertexEdges.size()))
        return nullptr;
    const int low = std::min(first, second);
    const int high = std::max(first, second);
    for (OXStripEdge* edge = m_VertexEdges[first]; edge;) {
        if (edge->LowVertex == low && edge->HighVertex == high)
            return edge;
        edge = edge->LowVertex == first ? edge->NextAtLow : edge->NextAtHigh;
    }
    return nullptr;
}

void OXStripBuilder::RunSamplingPass(XArray<OXStrip*>& out)
{
    std::vector<OXStripFace*> startFaces;
    for (int iteration = 0; iteration < SamplingIterations; ++iteration) {
        auto freeFace = std::find_if(m_Faces.begin(), m_Faces.end(),
                                     [](const OXStripFace& face) { return face.StripId == -1; });
        if (freeFace == m_Faces.end())
            return;
        OXStripFace* start = &*freeFace;
        // A start whose best strip was too short stays the first free face.
        if (std::find(startFaces.begin(), startFaces.end(), start) != startFaces.end())
            continue;
        startFaces.push_back(start);

        std::vector<OXStrip*> trials;
        static constexpr int StartEdges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
        for (const auto& corners : StartEdges) {
            OXStripEdge* edge = FindEdge(start->Corners[corners[0]], start->Corners[corners[1]]);
            if (!edge)
                continue;
            for (bool lowFirst : {false, true}) {
                OXStrip* trial = new OXStrip;
                trial->StartFace = start;
                trial->StartEdge = edge;
                trial->LowFirst = lowFirst;
                trial->StripId = m_NextStripId++;
                trial->ExperimentId = m_NextExperimentId++;
                BuildStrip(*trial);
                trials.push_back(trial);
            }
        }
        OXStrip* best = nullptr;
        for (OXStrip* trial : trials)
            if (!best || trial->Faces.Size() > best->Faces.Size())
                best = trial;
        if (best && best->Faces.Size() >= m_MinimumStripLength) {
            best->ExperimentId = -1;
            for (OXStripFace* face : best->Faces) {
                face->ExperimentId = -1;
                face->StripId = best->StripId;
            }
            out.PushBack(best);
        } else {
            best = nullptr;
        }
        for (OXStrip* trial : trials)
            if (trial != best)
                delete trial;
    }
}

void OXStripBuilder::CommitRemainingFaces(XArray<OXStrip*>& out)
{
    for (OXStripFace& face : m_Faces) {
        if (face.StripId != -1)
            continue;
        OXStrip* strip = new OXStrip;
        strip->StartFace = &face;
        // Only a sampled strip grows from its edge; this one is the face alone.
        strip->StartEdge = nullptr;
        strip->LowFirst = true;
        strip->StripId = out.Size();
        strip->ExperimentId = -1;
        face.StripId = strip->StripId;
        face.ExperimentId = -1;
        strip->Faces.PushBack(&face);
        out.PushBack(strip);
    }
}

bool OXStripBuilder::IsTaken(const OXStripFace& face, const OXStrip& strip) const
{
    if (face.StripId != -1)
        return true;
    return strip.ExperimentId != -1 && face.ExperimentId == strip.ExperimentId;
}

void OXStripBuilder::Take(OXStripFace& face, const OXStrip& strip) const
{
    if (strip.ExperimentId != -1) {
        face.ExperimentId = strip.ExperimentId;
    } else {
        face.StripId = strip.StripId;
        face.ExperimentId = -1;
    }
}

void OXStripBuilder::GrowStrip(OXStrip& strip, int first, int second, std::vector<OXStripFace*>& faces)
{
    int previous = first;
    int last = second;
    OXStripFace* current = strip.StartFace;
    for (;;) {
        OXStripEdge* edge = FindEdge(previous, last);
        if (!edge)
            return;
        OXStripFace* next = edge->Face0 != current ? edge->Face0 : edge->Face1;
        if (!next || next == current || IsTaken(*next, strip))
            return;
        const int third = ThirdVertex(*next, previous, last);
        if (third < 0)
            return;
        faces.push_back(next);
        Take(*next, strip);
        previous = last;
        last = third;
        current = next;
    }
}

void OXStripBuilder::BuildStrip(OXStrip& strip)
{
    strip.Faces.Clear();
    OXStripFace& start = *strip.StartFace;
    const int a = strip.LowFirst ? strip.StartEdge->LowVertex : strip.StartEdge->HighVertex;
    const int b = strip.LowFirst ? strip.StartEdge->HighVertex : strip.StartEdge->LowVertex;
    int c = ThirdVertex(start, a, b);
    if (c < 0)
        c = start.Corners[2];

    m_ForwardFaces.clear();
    m_BackwardFaces.clear();
    m_ForwardFaces.push_back(&start);
    Take(start, strip);
    GrowStrip(strip, b, c, m_ForwardFaces);
    GrowStrip(strip, a, c, m_BackwardFaces);

    strip.Faces.Reserve(static_cast<int>(m_ForwardFaces.size() + m_BackwardFaces.size()));
    for (auto face = m_BackwardFaces.rbegin(); face != m_BackwardFaces.rend(); ++face)
        strip.Faces.PushBack(*face);
    for (OXStripFace* face : m_ForwardFaces)
        strip.Faces.PushBack(face);
}

bool OXStripBuilder::StripToIndices(const OXStrip& strip, std::vector<uint16_t>& indices) const
{
    indices.clear();
    const int faceCount = strip.Faces.Size();
    if (faceCount == 0)
        return true;
    const OXStripFace& first = *strip.Faces[0];
    auto appendCorners = [&indices](const OXStripFace& face) {
        for (int corner : face.Corners)
            indices.push_back(static_cast<uint16_t>(corner));
    };
    if (faceCount == 1) {
        appendCorners(first);
        return true;
    }
    const OXStripFace& second = *strip.Faces[1];
    int shared[3];
    const int sharedCount = SharedVertices(first, second, shared);
    int lead = -1;
    for (int corner = 0; corner < 3 && lead < 0; ++corner)
        if (!Contains(second, first.Corners[corner]))
            lead = corner;
    if (lead < 0 || sharedCount != 2) {
        appendCorners(first);
    } else {
        // The two shared corners follow the lead in the face's cyclic order,
        // so the first triangle of the strip keeps the face's winding.
        for (int step = 0; step < 3; ++step)
            indices.push_back(static_cast<uint16_t>(first.Corners[(lead + step) % 3]));
    }
    for (int index = 1; index < faceCount; ++index) {
        const OXStripFace& face = *strip.Faces[index];
        const int x = indices[indices.size() - 2];
        const int y = indices.back();
        const int third = ThirdVertex(face, x, y);
        if (Contains(face, x) && Contains(face, y) && third >= 0 && KeepsWinding(face, x, y, indices.size() - 2)) {
            indices.push_back(static_cast<uint16_t>(third));
            continue;
        }
        // The face cannot follow on: the strip starts over with it, stitched
        // by triangles without area, at an even place so that it keeps its
        // winding. The faces of one strip must share an edge.
        if (SharedVertices(*strip.Faces[index - 1], face, shared) != 2)
            return false;
        const std::array<int, 3> corners =
            CornersTowards(face, index + 1 < faceCount ? strip.Faces[index + 1] : nullptr);
        if (indices.size() % 2)
            indices.push_back(static_cast<uint16_t>(y));
        indices.push_back(static_cast<uint16_t>(y));
        indices.push_back(static_cast<uint16_t>(corners[0]));
        for (int corner : corners)
            indices.push_back(static_cast<uint16_t>(corner));
    }
    return true;
}

bool OXStripBuilder::JoinStrips(const XArray<OXStrip*>& strips, XArray<uint16_t>& out, bool stitch, int* stripCount)
{
    out.Clear();
    bool complete = true;
    std::vector<std::vector<uint16_t>> stripIndices;
    stripIndices.reserve(strips.Size());
    for (const OXStrip* strip : strips) {
        if (!strip)
            continue;
        if (!StripToIndices(*strip, m_StripIndices)) {
            complete = false;
            continue;
        }
        if (m_StripIndices.empty())
            continue;
        if (std::find(m_StripIndices.begin(), m_StripIndices.end(), StripSeparator) != m_StripIndices.end())
            stitch = true;
        stripIndices.push_back(m_StripIndices);
    }
    for (const std::vector<uint16_t>& indices : stripIndices) {
        if (out.Size()) {
            if (stitch) {
                const uint16_t last = out[out.Size() - 1];
                if (out.Size() % 2)
                    out.PushBack(last);
                out.PushBack(last);
                out.PushBack(indices.front());
            } else {
                out.PushBack(StripSeparator);
            }
        }
        for (uint16_t index : indices)
            out.PushBack(index);
    }
    if (stripCount)
        *stripCount = stitch ? (stripIndices.empty() ? 0 : 1) : static_cast<int>(stripIndices.size());
    return complete;
}

void OXStripBuilder::FreeStrips(XArray<OXStrip*>& strips)
{
    for (OXStrip* strip : strips)
        delete strip;
    strips.Clear();
    ReleaseTopology();
}

// Vertex-cache reordering

OXStripifier::OXStripifier() = default;

void OXStripifier::Prepare(int vertexCount, int triangleCount, int cacheSize)
{
    m_VertexCount = std::max(vertexCount, 0);
    m_TriangleCount = std::max(triangleCount, 0);
    m_CacheSize = std::max(cacheSize, 1);
    m_EmittedCount = 0;
    m_Output.Clear();
    m_Output.Reserve(3 * m_TriangleCount);
    m_ListIndices.clear();
    m_ListsBuilt = false;
}

void OXStripifier::BuildVertexTriangles(const XArray<uint16_t>& indices)
{
    const int triangleCount = std::min(m_TriangleCount, indices.Size() / 3);
    m_ListIndices.assign(indices.Begin(), indices.Begin() + 3 * triangleCount);
    BuildLists(m_ListIndices.data(), triangleCount, true);
    m_ListsBuilt = true;
}

// Triangles are kept in the order of their lowest corner, so that those near
// each other in the mesh lie near each other in memory; ties and everything
// the order decides go by the list's own order. Their states start here: a
// run always follows the placement of its own list. With `listed`, each
// vertex's triangles follow in the list's order, a triangle once per corner
// naming the vertex; corners past the vertex count are in no list.
void OXStripifier::BuildLists(const uint16_t* indices, int triangleCount, bool listed)
{
    const size_t vertexCount = static_cast<size_t>(m_VertexCount);
    const uint32_t named = static_cast<uint32_t>(m_VertexCount);
    const size_t triangles = static_cast<size_t>(triangleCount);
    m_Placement.assign(vertexCount + 2, 0);
    m_ListStarts.assign(vertexCount + 2, 0);
    m_SlotOf.resize(triangles);
    m_OriginalAt.resize(triangles);
    int32_t* placement = m_Placement.data();
    int32_t* starts = m_ListStarts.data();
    int32_t* slotOf = m_SlotOf.data();
    int32_t* originalAt = m_OriginalAt.data();
    for (size_t triangle = 0; triangle < triangles; ++triangle) {
        const uint16_t* corners = indices + 3 * triangle;
        const uint32_t first = corners[0], second = corners[1], third = corners[2];
        const uint32_t lowest = std::min(std::min(first, second), std::min(third, named));
        slotOf[triangle] = static_cast<int32_t>(lowest);
        ++placement[lowest + 1];
        // Corners past the count land in the spare entry past the last list.
        if (listed) {
            ++starts[std::min(first, named) + 1];
            ++starts[std::min(second, named) + 1];
            ++starts[std::min(third, named) + 1];
        }
    }
    for (size_t key = 0; key <= vertexCount; ++key)
        placement[key + 1] += placement[key];
    for (size_t vertex = 0; vertex < vertexCount; ++vertex)
        starts[vertex + 1] += starts[vertex];
    for (size_t triangle = 0; triangle < triangles; ++triangle) {
        const int32_t slot = placement[static_cast<size_t>(slotOf[triangle])]++;
        slotOf[triangle] = slot;
        originalAt[static_cast<size_t>(slot)] = static_cast<int32_t>(triangle);
    }
    // The records are written in place order, so that the large ones are
    // written in turn; the list order decides nothing.
    m_Lists.resize(static_cast<size_t>(starts[vertexCount]));
    m_ListAt.resize(4 * triangles);
    m_Triangles.resize(triangles);
    int32_t* lists = m_Lists.data();
    int32_t* listAt = m_ListAt.data();
    TriangleState* states = m_Triangles.data();
    const int32_t count = m_VertexCount;
    uint8_t anyMarks = 0;
    for (int32_t slot = 0; slot < triangleCount; ++slot, listAt += 4) {
        const int32_t triangle = originalAt[slot];
        const uint16_t* indexed = indices + 3 * static_cast<size_t>(triangle);
        const int32_t first = std::min<int32_t>(indexed[0], count);
        const int32_t second = std::min<int32_t>(indexed[1], count);
        const int32_t third = std::min<int32_t>(indexed[2], count);
        const bool pastCount = std::max(std::max(first, second), third) >= count;
        uint8_t marks = first == second || first == third || second == third ? CornersRepeat : 0;
        marks |= pastCount ? CornerPastCount : 0;
        anyMarks |= marks;
        states[slot] = {{first, second, third}, 0, 0, 0, marks, triangle, 0, -1, 0, 0, {0, 0}};
        if (!listed) {
            listAt[0] = listAt[1] = listAt[2] = -1;
        } else if (!pastCount) {
            const int32_t atFirst = starts[first]++;
            const int32_t atSecond = starts[second]++;
            const int32_t atThird = starts[third]++;
            lists[atFirst] = slot << 2;
            lists[atSecond] = slot << 2 | 1;
            lists[atThird] = slot << 2 | 2;
            listAt[0] = atFirst;
            listAt[1] = atSecond;
            listAt[2] = atThird;
        } else {
            const int32_t corners[3] = {first, second, third};
            for (int32_t corner = 0; corner < 3; ++corner) {
                int32_t at = -1;
                if (corners[corner] < count) {
                    at = starts[corners[corner]]++;
                    lists[at] = slot << 2 | corner;
                }
                listAt[corner] = at;
            }
        }
    }
    for (size_t vertex = vertexCount; vertex > 0; --vertex)
        starts[vertex] = starts[vertex - 1];
    starts[0] = 0;
    m_CornersDistinct = listed && anyMarks == 0;
}

void OXStripifier::ResetState(int triangleCount)
{
    m_Vertices.resize(static_cast<size_t>(m_VertexCount) + 1);
    for (int vertex = 0; vertex < m_VertexCount; ++vertex)
        m_Vertices[vertex] = {m_ListStarts[vertex], m_ListStarts[vertex + 1], 0, 0, KeptList, 0};
    m_Vertices[m_VertexCount] = {0, 0, 0, 0, DroppedList, 0};
    m_Scores.assign(m_Vertices.size(), {0, {0, 0}});
    m_Counts.resize(2 * m_Vertices.size());
    // Each vertex once, and room for one more.
    m_Recount.resize(m_Vertices.size() + 1);
    m_RecountCount = 0;
    m_Scores[m_VertexCount].Arrival = UINT32_MAX;
    m_Fifo.assign(static_cast<size_t>(m_CacheSize), 0);
    m_FifoHead = 0;
    m_FifoCount = 0;
    m_Arrivals = 0;
    m_FirstUnemitted = 0;
    m_EmittedInOrder.assign(static_cast<size_t>(triangleCount), 0);
    m_KeepsCompletions = false;
    m_CompletionsStale = false;
    m_CountsMissing = m_CornersDistinct && m_CacheSize >= 3;
    m_CacheFull = false;
    // The triangles' cached and counted corners start at none with their
    // records.
    if (m_CountsMissing)
        m_Counts.assign(2 * m_Vertices.size(), 0);
    // Room for every triangle and one more: entries are written before the
    // count says whether they are taken.
    m_Candidates.resize(static_cast<size_t>(triangleCount) + 1);
    m_CandidateCount = 0;
    m_CompleteCount = 0;
    // Each vertex once, and room for one more.
    m_DropTests.resize(static_cast<size_t>(m_VertexCount) + 2);
    m_DropTestCount = 0;
    m_Dropping.clear();
    m_Changed.resize(static_cast<size_t>(triangleCount) + 1);
    m_ChangedCount = 0;
    for (int shifted = 0; shifted < 3; ++shifted)
        if (m_CompletedStamp[shifted].size() < m_Vertices.size()) {
            m_CompletedStamp[shifted].assign(m_Vertices.size(), 0);
            m_CompletedCount[shifted].assign(m_Vertices.size(), 0);
            m_Step = 0;
        }
}

void OXStripifier::AddCandidate(int triangle)
{
    m_Triangles[triangle].Candidate = m_CandidateCount;
    m_Candidates[static_cast<size_t>(m_CandidateCount++)] = triangle;
}

void OXStripifier::RemoveCandidate(int triangle)
{
    TriangleState& state = m_Triangles[triangle];
    const int last = m_Candidates[static_cast<size_t>(--m_CandidateCount)];
    m_Candidates[static_cast<size_t>(state.Candidate)] = last;
    m_Triangles[last].Candidate = state.Candidate;
    state.Candidate = -1;
}

void OXStripifier::AddHit(int vertex)
{
    VertexState& state = m_Vertices[vertex];
    if (state.List != KeptList)
        return;
    const size_t listSize = static_cast<size_t>(state.ListEnd - state.ListBegin);
    if (m_CompleteCount + listSize >= m_Complete.size()) [[unlikely]]
        m_Complete.resize(2 * (m_CompleteCount + listSize) + 1);
    if (m_CountsMissing)
        AddHits<false, true>(state);
    else if (m_KeepsCompletions)
        AddHits<true, false>(state);
    else
        AddHits<false, false>(state);
}

// Taken without branches: each triangle is written at the end of the
// candidates, the complete ones and the changed ones, and the counts say
// whether it stays. Every triangle reached now is first met here. With
// CountMissing, the vertex also becomes a cached corner of each.
template <bool QueueChanges, bool CountMissing>
void OXStripifier::AddHits(VertexState& state)
{
    [[maybe_unused]] const MissingTables tables = MissingTablesNow();
    const int32_t* lists = m_Lists.data();
    TriangleState* triangles = m_Triangles.data();
    int32_t* complete = m_Complete.data() + m_CompleteCount;
    int32_t* candidates = m_Candidates.data();
    int32_t* changed = m_Changed.data();
    const int32_t candidatesBefore = m_CandidateCount;
    int32_t candidateCount = candidatesBefore;
    int32_t changedCount = m_ChangedCount;
    const uint32_t arrival = state.Arrival;
    const int32_t end = state.ListEnd;
    for (int32_t entry = state.ListBegin; entry < end; ++entry) {
        // Read once: the stores below could name it, as far as the compiler knows.
        const int32_t listed = lists[entry];
        const int32_t triangle = listed >> 2;
        TriangleState& reached = triangles[triangle];
        const unsigned hits = reached.Hits;
        reached.Hits = static_cast<uint8_t>(hits + 1);
        // All ones when the triangle is reached now.
        const int32_t reachedNow = -static_cast<int32_t>(hits == 0);
        candidates[candidateCount] = triangle;
        reached.Candidate = hits == 0 ? candidateCount : reached.Candidate;
        reached.First = hits == 0 ? arrival : reached.First;
        candidateCount -= reachedNow;
        *complete = triangle;
        complete += hits == 2 ? 1 : 0;
        if constexpr (QueueChanges) {
            const uint8_t queued = QueuedChanged & static_cast<uint8_t>(~reached.Queued);
            changed[changedCount] = triangle;
            changedCount += queued;
            reached.Queued |= queued;
        }
        if constexpr (CountMissing) {
            const unsigned cached = reached.Completes | 1u << (listed & 3);
            reached.Completes = static_cast<uint8_t>(cached);
            RecountMissing(tables, reached, hits + 1, cached);
        }
    }
    m_CandidateCount = candidateCount;
    m_ChangedCount = changedCount;
    state.FirstAt += candidateCount - candidatesBefore;
    m_CompleteCount = static_cast<size_t>(complete - m_Complete.data());
}

// A list given up is first at none of its triangles, so they keep where the
// scan meets them; the oldest vertex leaving the cache is first at all of its.
void OXStripifier::RemoveHit(int vertex, bool leaving)
{
    VertexState& state = m_Vertices[vertex];
    if (state.List == DroppedList)
        return;
    const MissingTables tables = MissingTablesNow();
    const bool queueChanges = m_KeepsCompletions;
    for (int entry = state.ListBegin; entry < state.ListEnd; ++entry) {
        const int triangle = m_Lists[entry] >> 2;
        TriangleState& reached = m_Triangles[triangle];
        if (queueChanges)
            QueueChanged(triangle);
        if (--reached.Hits == 0) {
            RemoveCandidate(triangle);
            reached.First = 0;
        } else if (leaving && reached.First == state.Arrival) {
            // Another corner is a hit, so one is cached with a list: the
            // oldest of them is where the scan meets the triangle now.
            uint32_t first = UINT32_MAX;
            int32_t firstVertex = vertex;
            for (int corner = 0; corner < 3; ++corner) {
                const int32_t other = reached.Corners[corner];
                const VertexState& named = m_Vertices[other];
                if (other != vertex && named.Arrival != 0 && named.List != DroppedList && named.Arrival < first) {
                    first = named.Arrival;
                    firstVertex = other;
                }
            }
            reached.First = first;
            ++m_Vertices[firstVertex].FirstAt;
        }
        // The counts per missing vertex read the hits: they follow them.
        if (m_CountsMissing) {
            if (leaving)
                reached.Completes &= static_cast<uint8_t>(~(1u << (m_Lists[entry] & 3)));
            RecountMissing(tables, reached, reached.Hits, reached.Completes);
        }
    }
    if (leaving)
        state.FirstAt = 0;
}

// The vertex came into or left the cache as seen with one or two entries out:
// what its triangles complete changes.
void OXStripifier::ShiftChanged(int vertex)
{
    QueueRecount(vertex);
    const VertexState& state = m_Vertices[vertex];
    for (int entry = state.ListBegin; entry < state.ListEnd; ++entry)
        QueueChanged(m_Lists[entry] >> 2);
}

// The vertex left the cache as seen with one (bits 0x07) or two (0x38)
// entries out. Its triangles completing nothing in that view complete
// nothing there still, and their own part of the counts is none: only the
// others change.
void OXStripifier::ShiftedOut(int vertex, unsigned viewBits)
{
    QueueRecount(vertex);
    const VertexState& state = m_Vertices[vertex];
    int32_t* changed = m_Changed.data();
    int32_t changedCount = m_ChangedCount;
    for (int entry = state.ListBegin; entry < state.ListEnd; ++entry) {
        const int triangle = m_Lists[entry] >> 2;
        TriangleState& reached = m_Triangles[triangle];
        const uint8_t queued = static_cast<uint8_t>((reached.Completes & viewBits) != 0) &
                               static_cast<uint8_t>(~reached.Queued);
        changed[changedCount] = triangle;
        changedCount += queued;
        reached.Queued |= queued;
    }
    m_ChangedCount = changedCount;
}

void OXStripifier::Enter(int vertex)
{
    const bool full = m_FifoCount >= m_CacheSize;
    if (full) {
        const int oldest = m_Fifo[m_FifoHead];
        if (m_KeepsCompletions) {
            if (m_CacheSize > 1)
                ShiftedOut(FifoEntry(1), 0x07u);
            if (m_CacheSize > 2)
                ShiftedOut(FifoEntry(2), 0x38u);
            QueueRecount(oldest);
            QueueRecount(vertex);
        }
        RemoveHit(oldest, true);
        m_Vertices[oldest].Arrival = 0;
        // The kept scores read arrivals; the counts per missing vertex do not.
        if (!m_CountsMissing && m_Vertices[oldest].List == KeptList)
            m_Scores[oldest].Arrival = 0;
        if (m_CountsMissing)
            FinishMovedCorners<false>(oldest);
        m_FifoHead = m_FifoHead + 1 < m_CacheSize ? m_FifoHead + 1 : 0;
        --m_FifoCount;
    }
    VertexState& state = m_Vertices[vertex];
    state.Arrival = ++m_Arrivals;
    if (!m_CountsMissing && state.List == KeptList)
        m_Scores[vertex].Arrival = state.Arrival;
    const int slot = m_FifoHead + m_FifoCount;
    m_Fifo[slot < m_CacheSize ? slot : slot - m_CacheSize] = vertex;
    ++m_FifoCount;
    AddHit(vertex);
    if (m_CountsMissing)
        FinishMovedCorners<true>(vertex);
    QueueDropTest(vertex, state.FirstAt == 0);
    // A kept list's triangles were queued by their new hit.
    if (m_KeepsCompletions && full && state.List != KeptList)
        ShiftChanged(vertex);
    if (!m_KeepsCompletions && m_FifoCount == m_CacheSize) {
        if (m_CountsMissing) {
            m_CacheFull = true;
        } else {
            m_KeepsCompletions = true;
            m_CompletionsStale = true;
        }
    }
}

template <bool TouchCache>
void OXStripifier::Emit(int triangle, const uint16_t* indices)
{
    TriangleState& state = m_Triangles[triangle];
    // Its counts change only where it completes something; its hits and
    // scores are read no more.
    if (m_KeepsCompletions && state.Completes != 0)
        QueueChanged(triangle);
    state.Emitted = 1;
    if (m_CountsMissing && state.View != 0)
        MoveCount(MissingTablesNow(), state, 0, m_VertexCount);
    m_EmittedInOrder[static_cast<size_t>(state.Original)] = 1;
    ++m_EmittedCount;
    if (state.Candidate >= 0)
        RemoveCandidate(triangle);
    const uint16_t* corners = indices + 3 * state.Original;
    if (state.Queued & CornerPastCount) {
        for (int corner = 0; corner < 3; ++corner)
            *m_OutputAt++ = corners[corner];
    } else {
        for (int corner = 0; corner < 3; ++corner)
            *m_OutputAt++ = static_cast<uint16_t>(state.Corners[corner]);
    }
    // The scan met the triangle at its first corner: that vertex now meets
    // one triangle fewer first.
    if (state.First != 0) {
        const int32_t* named = state.Corners;
        const uint32_t first = state.First;
        const bool atFirst = m_Vertices[named[0]].Arrival == first;
        const bool atSecond = m_Vertices[named[1]].Arrival == first;
        const int32_t vertex = atFirst ? named[0] : atSecond ? named[1] : named[2];
        QueueDropTest(vertex, --m_Vertices[vertex].FirstAt == 0);
    }
    // A list's order decides nothing: the last entry fills the gap.
    int32_t* lists = m_Lists.data();
    int32_t* listAts = m_ListAt.data();
    int32_t* listAt = listAts + 4 * static_cast<size_t>(triangle);
    VertexState* vertices = m_Vertices.data();
    if (m_CornersDistinct) {
        // Every corner is in its list; written out, with the corners read
        // once, as the list stores could name them for all the compiler knows.
        const int32_t first = state.Corners[0], second = state.Corners[1], third = state.Corners[2];
        const int32_t atFirst = listAt[0];
        const int32_t lastFirst = lists[--vertices[first].ListEnd];
        lists[atFirst] = lastFirst;
        listAts[lastFirst] = atFirst;
        const int32_t atSecond = listAt[1];
        const int32_t lastSecond = lists[--vertices[second].ListEnd];
        lists[atSecond] = lastSecond;
        listAts[lastSecond] = atSecond;
        const int32_t atThird = listAt[2];
        const int32_t lastThird = lists[--vertices[third].ListEnd];
        lists[atThird] = lastThird;
        listAts[lastThird] = atThird;
    } else {
        for (int corner = 0; corner < 3; ++corner) {
            const int32_t at = listAt[corner];
            if (at < 0)
                continue;
            const int32_t last = lists[--vertices[state.Corners[corner]].ListEnd];
            lists[at] = last;
            listAts[last] = at;
        }
    }
    // Corners past the count are never cached.
    if constexpr (TouchCache)
        for (int corner = 0; corner < 3; ++corner)
            Touch(state.Corners[corner]);
}

// A cached vertex whose triangles the scan all meets first at older vertices
// gives up its list; the scan of this step still counts its hits.
void OXStripifier::DropListsMeetingNothingFirst()
{
    for (int test = 0; test < m_DropTestCount; ++test) {
        const int vertex = m_DropTests[static_cast<size_t>(test)];
        VertexState& state = m_Vertices[vertex];
        state.Queued &= static_cast<uint8_t>(~QueuedDropTestMark);
        if (state.Arrival == 0 || state.List != KeptList)
            continue;
        if (state.FirstAt == 0) {
            state.List = DroppingList;
            m_Scores[vertex].Arrival = UINT32_MAX;
            // The score now counts nothing at the vertex.
            if (m_KeepsCompletions)
                ShiftChanged(vertex);
            m_Dropping.push_back(vertex);
        }
    }
    m_DropTestCount = 0;
}

void OXStripifier::FinishDroppedLists()
{
    for (int vertex : m_Dropping) {
        RemoveHit(vertex, false);
        m_Vertices[vertex].List = DroppedList;
    }
    m_Dropping.clear();
}

// Every triangle with its three corners cached, in the order the scan meets
// them, without touching the cache.
bool OXStripifier::EmitCompleteTriangles(const uint16_t* indices)
{
    if (m_CompleteCount == 0)
        return false;
    std::vector<std::pair<uint64_t, int32_t>>& order = m_CompleteOrder;
    order.clear();
    for (size_t complete = 0; complete < m_CompleteCount; ++complete) {
        const int triangle = m_Complete[complete];
        const TriangleState& state = m_Triangles[triangle];
        if (!state.Emitted && state.Hits == 3)
            order.emplace_back(static_cast<uint64_t>(state.First) << 32 | static_cast<uint32_t>(state.Original),
                               triangle);
    }
    m_CompleteCount = 0;
    if (order.empty())
        return false;
    if (order.size() > 1) {
        std::sort(order.begin(), order.end());
        order.erase(std::unique(order.begin(), order.end()), order.end());
    }
    FinishDroppedLists();
    for (const auto& [key, triangle] : order)
        Emit<false>(triangle, indices);
    return true;
}

// Per corner, whether the triangle completes it: bits 0-2 with one entry
// shifted out, bits 3-5 with two. Nothing for triangles emitted or unreached.
uint8_t OXStripifier::CompletedCorners(const TriangleState& triangle, const uint32_t thresholds[2]) const
{
    if (triangle.Emitted || triangle.Hits == 0)
        return 0;
    const int32_t* corners = triangle.Corners;
    const uint32_t arrival[3] = {m_Vertices[corners[0]].Arrival, m_Vertices[corners[1]].Arrival,
                                 m_Vertices[corners[2]].Arrival};
    const bool same01 = corners[0] == corners[1], same02 = corners[0] == corners[2], same12 = corners[1] == corners[2];
    const bool named[3] = {corners[0] < m_VertexCount, corners[1] < m_VertexCount, corners[2] < m_VertexCount};
    unsigned completes = 0;
    for (int shifted = 1; shifted <= 2; ++shifted) {
        const uint32_t threshold = thresholds[shifted - 1];
        // Arrival 0 (not cached) stays below every threshold.
        const bool cached0 = arrival[0] >= threshold;
        const bool cached1 = arrival[1] >= threshold;
        const bool cached2 = arrival[2] >= threshold;
        const unsigned bits = (named[0] && (cached1 || same01) && (cached2 || same02) ? 1u : 0u) |
                              (named[1] && (cached0 || same01) && (cached2 || same12) ? 2u : 0u) |
                              (named[2] && (cached0 || same02) && (cached1 || same12) ? 4u : 0u);
        completes |= bits << (3 * (shifted - 1));
    }
    return static_cast<uint8_t>(completes);
}

// The candidates naming `vertex` whose every other corner is cached with the
// oldest `shifted` entries out, counted at each naming corner.
int OXStripifier::CompletedBy(int vertex, int shifted)
{
    if (m_CompletedStamp[shifted][vertex] == m_Step)
        return m_CompletedCount[shifted][vertex];
    const uint32_t threshold = ShiftedThreshold(shifted);
    const VertexState& state = m_Vertices[vertex];
    int completed = 0;
    for (int entry = state.ListBegin; entry < state.ListEnd; ++entry) {
        const TriangleState& other = m_Triangles[m_Lists[entry] >> 2];
        if (other.Hits == 0)
            continue;
        bool allCached = true;
        for (int corner = 0; corner < 3; ++corner)
            allCached = allCached && (other.Corners[corner] == vertex || IsShiftedCached(other.Corners[corner], threshold));
        completed += allCached ? 1 : 0;
    }
    m_CompletedStamp[shifted][vertex] = m_Step;
    m_CompletedCount[shifted][vertex] = completed;
    return completed;
}

// The misses the triangle costs less the candidates it would complete, each
// completion counted at every new corner it waits on.
int OXStripifier::Score(const TriangleState& state, int shifted)
{
    const int misses = 3 - state.Hits;
    if (misses <= 0)
        return 0;
    const uint32_t threshold = ShiftedThreshold(shifted);
    const int32_t* corners = state.Corners;
    bool cached[3];
    for (int corner = 0; corner < 3; ++corner)
        cached[corner] = IsShiftedCached(corners[corner], threshold);
    int completed = 0;
    for (int corner = 0; corner < 3; ++corner) {
        const int vertex = corners[corner];
        if (vertex >= m_VertexCount || cached[corner] || m_Vertices[vertex].List != KeptList)
            continue;
        completed -= CompletedBy(vertex, shifted);
        // The triangle is no completion of its own: it is in the count once
        // per corner naming this vertex.
        bool allCached = true;
        int named = 0;
        for (int own = 0; own < 3; ++own) {
            named += corners[own] == vertex ? 1 : 0;
            allCached = allCached && (corners[own] == vertex || cached[own]);
        }
        if (allCached)
            completed += named;
    }
    return misses + completed;
}

// Score once the cache is full, from the completions kept per vertex; the
// triangle's own part of them is its completion bits for this shift.
int OXStripifier::KeptScore(const TriangleState& triangle, const uint32_t thresholds[2]) const
{
    const int misses = 3 - triangle.Hits;
    if (misses <= 0)
        return 0;
    const int shifted = std::min(misses, static_cast<int>(m_CacheSize));
    const uint32_t threshold = thresholds[shifted - 1];
    const unsigned own = (triangle.Completes >> (3 * (shifted - 1))) & 7u;
    const int32_t* corners = triangle.Corners;
    unsigned same[3] = {1u, 2u, 4u};
    if (triangle.Queued & CornersRepeat) {
        // Per corner, the corners naming the same vertex, itself included.
        const unsigned same01 = corners[0] == corners[1] ? 1u : 0u;
        const unsigned same02 = corners[0] == corners[2] ? 1u : 0u;
        const unsigned same12 = corners[1] == corners[2] ? 1u : 0u;
        same[0] |= same01 << 1 | same02 << 2;
        same[1] |= same01 | same12 << 2;
        same[2] |= same02 | same12 << 1;
    }
    static constexpr int BitCount[8] = {0, 1, 1, 2, 1, 2, 2, 3};
    // A threshold is an arrival, never 0: vertices not cached stay below it;
    // the vertex past the count is never cached and keeps no list.
    auto completedAt = [&](int corner) {
        const VertexScore& state = m_Scores[corners[corner]];
        return state.Arrival >= threshold ? 0 : state.Completed[shifted - 1] - BitCount[own & same[corner]];
    };
    return misses - completedAt(0) - completedAt(1) - completedAt(2);
}

// Brings the kept completions up to date with the triangles whose corners or
// hits changed.
void OXStripifier::UpdateCompletions()
{
    const bool recountAll = m_CompletionsStale;
    if (m_CompletionsStale) {
        // The cache just filled: from here on a candidate's shift depends on
        // its hits alone.
        m_CompletionsStale = false;
        for (int candidate = 0; candidate < m_CandidateCount; ++candidate)
            QueueChanged(m_Candidates[static_cast<size_t>(candidate)]);
    }
    const uint32_t thresholds[2] = {ShiftedThreshold(1), ShiftedThreshold(2)};
    // For three distinct corners, by which of them are cached: the corners
    // whose other two are.
    static constexpr uint8_t Completing[8] = {0, 0, 0, 4, 0, 2, 1, 7};
    const VertexState* vertices = m_Vertices.data();
    for (int changedAt = 0; changedAt < m_ChangedCount; ++changedAt) {
        const int triangle = m_Changed[static_cast<size_t>(changedAt)];
        TriangleState& state = m_Triangles[triangle];
        state.Queued &= static_cast<uint8_t>(~QueuedChanged);
        uint8_t completes = 0;
        const int misses = 3 - state.Hits;
        if (state.Queued & (CornersRepeat | CornerPastCount)) [[unlikely]] {
            completes = CompletedCorners(state, thresholds);
        } else if (!state.Emitted && state.Hits != 0) {
            const VertexState& first = vertices[state.Corners[0]];
            const VertexState& second = vertices[state.Corners[1]];
            const VertexState& third = vertices[state.Corners[2]];
            const unsigned one = (first.Arrival >= thresholds[0] ? 1u : 0u) |
                                 (second.Arrival >= thresholds[0] ? 2u : 0u) |
                                 (third.Arrival >= thresholds[0] ? 4u : 0u);
            const unsigned two = (first.Arrival >= thresholds[1] ? 1u : 0u) |
                                 (second.Arrival >= thresholds[1] ? 2u : 0u) |
                                 (third.Arrival >= thresholds[1] ? 4u : 0u);
            completes = static_cast<uint8_t>(Completing[one] | Completing[two] << 3);
            if (misses > 0) {
                // The triangle's own part of the counts, at the corners that
                // keep their list and are not cached in its view.
                const unsigned kept = (first.List == KeptList ? 1u : 0u) | (second.List == KeptList ? 2u : 0u) |
                                      (third.List == KeptList ? 4u : 0u);
                const int view = std::min(misses, static_cast<int>(m_CacheSize)) - 1;
                const unsigned own = (completes >> (3 * view)) & kept & ~(view == 0 ? one : two);
                static constexpr int8_t BitCount[8] = {0, 1, 1, 2, 1, 2, 2, 3};
                state.Base = static_cast<int8_t>(misses + BitCount[own]);
                state.View = static_cast<uint8_t>(view);
            }
        }
        static constexpr uint8_t CornerOf[6] = {0, 1, 2, 0, 1, 2};
        for (unsigned changed = completes ^ state.Completes; changed != 0; changed &= changed - 1) {
            const int bit = std::countr_zero(changed);
            const int32_t vertex = state.Corners[CornerOf[bit]];
            const int view = bit >= 3 ? 1 : 0;
            const int change = (completes >> bit) & 1u ? 1 : -1;
            VertexScore& score = m_Scores[vertex];
            score.Completed[view] += change;
            // Vertices whose place against a threshold changed are counted
            // afresh below; the others keep theirs.
            m_Counts[2 * static_cast<size_t>(vertex) + static_cast<size_t>(view)] +=
                change & -static_cast<int32_t>(score.Arrival < thresholds[view]);
        }
        state.Completes = completes;
    }
    m_ChangedCount = 0;
    for (int queued = 0; queued < m_RecountCount; ++queued) {
        const int32_t vertex = m_Recount[static_cast<size_t>(queued)];
        m_Vertices[vertex].Queued &= static_cast<uint8_t>(~QueuedRecountMark);
        Recount(vertex, thresholds);
    }
    m_RecountCount = 0;
    if (recountAll)
        for (int vertex = 0; vertex <= m_VertexCount; ++vertex)
            Recount(vertex, thresholds);
}

// BestCandidate once the cache is full. A candidate has one or two hits here
// (three are emitted at once), so its shift is its misses, bounded by the
// cache; a corner counts its completions when it keeps its list and is not
// cached as seen with those entries out.
int OXStripifier::BestKeptCandidate(const uint32_t thresholds[2]) const
{
    // Score, then where the scan meets the triangle, in one key: which
    // candidate wins changes at random, so the choice takes no branch.
    int bestTriangle = -1;
    unsigned __int128 bestKey = ~static_cast<unsigned __int128>(0);
    const int32_t* counts = m_Counts.data();
    for (int candidate = 0; candidate < m_CandidateCount; ++candidate) {
        const int triangle = m_Candidates[static_cast<size_t>(candidate)];
        const TriangleState& state = m_Triangles[triangle];
        int score;
        if (state.Queued & (CornersRepeat | CornerPastCount)) [[unlikely]] {
            score = KeptScore(state, thresholds);
        } else {
            const int32_t* viewCounts = counts + state.View;
            score = state.Base - viewCounts[2 * static_cast<ptrdiff_t>(state.Corners[0])] -
                    viewCounts[2 * static_cast<ptrdiff_t>(state.Corners[1])] -
                    viewCounts[2 * static_cast<ptrdiff_t>(state.Corners[2])];
        }
        const unsigned __int128 key = static_cast<unsigned __int128>(static_cast<uint32_t>(score) ^ 0x80000000u) << 64 |
                                      (static_cast<uint64_t>(state.First) << 32 | static_cast<uint32_t>(state.Original));
        const bool better = key < bestKey;
        bestKey = better ? key : bestKey;
        bestTriangle = better ? triangle : bestTriangle;
    }
    return bestTriangle;
}

// The candidate of lowest score, the first the scan meets on a tie.
int OXStripifier::BestCandidate()
{
    if (m_CacheFull)
        return BestMissingCandidate();
    if (m_KeepsCompletions) {
        UpdateCompletions();
    } else if (++m_Step == 0) {
        for (int shifted = 0; shifted < 3; ++shifted)
            std::fill(m_CompletedStamp[shifted].begin(), m_CompletedStamp[shifted].end(), 0);
        m_Step = 1;
    }
    const uint32_t thresholds[2] = {ShiftedThreshold(1), ShiftedThreshold(2)};
    if (m_KeepsCompletions)
        return BestKeptCandidate(thresholds);
    int bestTriangle = -1;
    int bestScore = InitialBestScore;
    uint32_t bestArrival = 0;
    int bestOriginal = 0;
    for (int candidate = 0; candidate < m_CandidateCount; ++candidate) {
        const int triangle = m_Candidates[static_cast<size_t>(candidate)];
        const TriangleState& state = m_Triangles[triangle];
        const int misses = 3 - state.Hits;
        const int score = m_KeepsCompletions
                              ? KeptScore(state, thresholds)
                              : Score(state, std::max(std::min(misses + m_FifoCount - m_CacheSize, m_FifoCount), 0));
        if (score > bestScore)
            continue;
        const uint32_t first = state.First;
        if (score < bestScore || first < bestArrival || (first == bestArrival && state.Original < bestOriginal)) {
            bestTriangle = triangle;
            bestScore = score;
            bestArrival = first;
            bestOriginal = state.Original;
        }
    }
    return bestTriangle;
}

// Moves the triangle's count from where it was to `at`: its corner
// `corner` - 1, or the spare for 0. A vertex that just came into the cache
// may lose one here: its counts are set afresh after.
inline void OXStripifier::MoveCount(MissingTables tables, TriangleState& state, int32_t corner, int32_t at)
{
    int32_t* before = tables.Counts + 2 * static_cast<ptrdiff_t>(CountedAt(tables, state));
    --before[0];
    --before[1];
    int32_t* after = tables.Counts + 2 * static_cast<ptrdiff_t>(at);
    ++after[0];
    ++after[1];
    state.View = static_cast<uint8_t>(corner);
}

// Where the reached triangle counts (its one uncached corner, while it has a
// hit and the vertex keeps its list) and its score before the counts.
// Emitted triangles are in no list.
inline void OXStripifier::RecountMissing(MissingTables tables, TriangleState& state, unsigned hits, unsigned cached)
{
    // By the cached corners: one more than the one uncached corner, 0 for
    // none; and a corner to read, that one where there is one.
    // Both in one entry: the corner to read in the low byte.
    static constexpr uint16_t Uncached[8] = {0, 0, 0, 3 << 8 | 2, 0, 2 << 8 | 1, 1 << 8 | 0, 0};
    const uint32_t entry = Uncached[cached];
    const int32_t uncached = hits != 0 ? static_cast<int32_t>(entry >> 8) : 0;
    const int32_t vertex = state.Corners[entry & 0xFFu];
    // The uncached vertex counts while it keeps its list; the spare never.
    const bool kept = uncached != 0 && tables.Vertices[vertex].List == KeptList;
    const int32_t corner = kept ? uncached : 0;
    if (corner != state.View)
        MoveCount(tables, state, corner, kept ? vertex : tables.Spare);
    // Both views' bases in one store.
    const uint16_t bases = static_cast<uint16_t>((3u - hits + (kept ? 1u : 0u)) * 0x0101u);
    std::memcpy(state.MissingBase, &bases, sizeof bases);
}

// The vertex's triangles gained (Entering) or lost it as a cached corner.
template <bool Entering>
void OXStripifier::MoveCachedCorners(int32_t vertex)
{
    const VertexState& state = m_Vertices[vertex];
    const int32_t* lists = m_Lists.data();
    const MissingTables tables = MissingTablesNow();
    const int32_t end = state.ListEnd;
    for (int32_t entry = state.ListBegin; entry < end; ++entry) {
        const int32_t triangle = lists[entry] >> 2;
        const uint8_t bit = static_cast<uint8_t>(1u << (lists[entry] & 3));
        TriangleState& named = tables.Triangles[triangle];
        const unsigned cached = Entering ? named.Completes | bit : named.Completes & ~static_cast<unsigned>(bit);
        named.Completes = static_cast<uint8_t>(cached);
        RecountMissing(tables, named, named.Hits, cached);
    }
    // A cached vertex counts nothing, nor one that gave up its list.
    m_Counts[2 * static_cast<size_t>(vertex)] = 0;
    m_Counts[2 * static_cast<size_t>(vertex) + 1] = 0;
}

// After the hit loops: they moved the cached corners of lists they walk (a
// kept list entering; any but a given-up list leaving); the others move here.
template <bool Entering>
void OXStripifier::FinishMovedCorners(int32_t vertex)
{
    const VertexState& state = m_Vertices[vertex];
    if (Entering ? state.List != KeptList : state.List == DroppedList) {
        MoveCachedCorners<Entering>(vertex);
        return;
    }
    // A cached vertex counts nothing; one leaving counted what the hit loop
    // moved to it, from none.
    if constexpr (Entering) {
        m_Counts[2 * static_cast<size_t>(vertex)] = 0;
        m_Counts[2 * static_cast<size_t>(vertex) + 1] = 0;
    }
}

// Adds (sign 1) or takes back (-1) what the oldest two entries change of a
// step's counts: the triangles whose oldest cached corner they are leave the
// views that push that corner out, and the triangles with three cached
// corners count at the oldest one while it alone is pushed out.
inline void OXStripifier::ApplyOldestParts(int sign, int32_t oldest, int32_t next)
{
    // Without branches: which case a triangle is in changes at random. A
    // triangle counting nowhere counts at the spare, which keeps no list.
    const int32_t* lists = m_Lists.data();
    const MissingTables tables = MissingTablesNow();
    TriangleState* triangles = m_Triangles.data();
    int32_t* counts = m_Counts.data();
    const VertexState* vertices = m_Vertices.data();
    const int32_t oldestKept = vertices[oldest].List == KeptList ? sign : 0;
    const int32_t nextKept = vertices[next].List == KeptList ? sign : 0;
    int32_t oldestOne = 0, oldestTwo = 0, nextTwo = 0;
    const VertexState& first = vertices[oldest];
    for (int32_t entry = first.ListBegin; entry < first.ListEnd; ++entry) {
        const int32_t triangle = lists[entry] >> 2;
        TriangleState& state = triangles[triangle];
        int8_t* base = state.MissingBase;
        const int32_t* corners = state.Corners;
        const int32_t namesNext = corners[0] == next || corners[1] == next || corners[2] == next ? 1 : 0;
        // Counted at its uncached corner: out of both views.
        const int32_t at = CountedAt(tables, state);
        const int32_t part = state.View != 0 ? sign : 0;
        counts[2 * static_cast<ptrdiff_t>(at)] -= part;
        counts[2 * static_cast<ptrdiff_t>(at) + 1] -= part;
        // Three cached corners: counted at this one, alone out of view one,
        // and of view two unless the next entry is a corner too.
        const int32_t one = state.Completes == 7 ? oldestKept : 0;
        const int32_t two = one & (namesNext - 1);
        oldestOne += one;
        oldestTwo += two;
        base[0] = static_cast<int8_t>(base[0] - part + one);
        base[1] = static_cast<int8_t>(base[1] - part + two);
    }
    const VertexState& second = vertices[next];
    for (int32_t entry = second.ListBegin; entry < second.ListEnd; ++entry) {
        const int32_t triangle = lists[entry] >> 2;
        TriangleState& state = triangles[triangle];
        int8_t* base = state.MissingBase;
        const int32_t* corners = state.Corners;
        // Those naming the oldest entry are done above.
        const int32_t apart = corners[0] == oldest || corners[1] == oldest || corners[2] == oldest ? 0 : -1;
        const int32_t at = CountedAt(tables, state);
        const int32_t part = (state.View != 0 ? sign : 0) & apart;
        counts[2 * static_cast<ptrdiff_t>(at) + 1] -= part;
        const int32_t two = (state.Completes == 7 ? nextKept : 0) & apart;
        nextTwo += two;
        base[1] = static_cast<int8_t>(base[1] - part + two);
    }
    counts[2 * static_cast<ptrdiff_t>(oldest)] += oldestOne;
    counts[2 * static_cast<ptrdiff_t>(oldest) + 1] += oldestTwo;
    counts[2 * static_cast<ptrdiff_t>(next) + 1] += nextTwo;
}

// The candidate of lowest key, high to low: score, First, Original. A
// candidate has one or two hits here, and the cache holds three or more, so
// its view pushes out as many entries as it misses corners. Apart from the
// step's other work, so that the loop keeps its values in registers.
int OXStripifier::LowestKey(const TriangleState* triangles, const int32_t* counts, const int32_t* candidates,
                            int32_t candidateCount)
{
    unsigned long long bestHigh = ~0ull, bestLow = ~0ull;
    unsigned long long bestTriangle = ~0ull;
    for (int32_t candidate = 0; candidate < candidateCount; ++candidate) {
        const int32_t triangle = candidates[candidate];
        const TriangleState& state = triangles[triangle];
        // 2 - Hits for one or two hits.
        const int view = state.Hits & 1;
        const int32_t* viewCounts = counts + view;
        const int score = state.MissingBase[view] - viewCounts[2 * static_cast<ptrdiff_t>(state.Corners[0])] -
                          viewCounts[2 * static_cast<ptrdiff_t>(state.Corners[1])] -
                          viewCounts[2 * static_cast<ptrdiff_t>(state.Corners[2])];
        const unsigned long long high = static_cast<uint32_t>(score) ^ 0x80000000u;
        const unsigned long long low = static_cast<uint64_t>(state.First) << 32 | static_cast<uint32_t>(state.Original);
        const unsigned long long named = static_cast<uint32_t>(triangle);
        // Which candidate wins changes at random, so the choice takes no
        // branch: the borrow of one subtraction of the keys says the new one
        // is the lower, and the moves take it. Written out, as the compiler
        // either branches or keeps the difference in memory.
        unsigned long long difference;
        __asm__("cmp %[bestLow], %[low]\n\t"
                "mov %[high], %[difference]\n\t"
                "sbb %[bestHigh], %[difference]\n\t"
                "cmovb %[low], %[bestLow]\n\t"
                "cmovb %[high], %[bestHigh]\n\t"
                "cmovb %[named], %[bestTriangle]"
                : [bestLow] "+r"(bestLow), [bestHigh] "+r"(bestHigh), [bestTriangle] "+r"(bestTriangle),
                  [difference] "=&r"(difference)
                : [low] "r"(low), [high] "r"(high), [named] "r"(named)
                : "cc");
    }
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(bestTriangle)));
}

// BestCandidate once the cache is full, from the counts per missing vertex
// with the oldest two entries' parts added for the scan.
int OXStripifier::BestMissingCandidate()
{
    // The oldest two entries' lists are mostly used up by now: with both
    // empty, their parts are none.
    const int32_t oldest = FifoEntry(0), next = FifoEntry(1);
    const bool parts = m_Vertices[oldest].ListBegin != m_Vertices[oldest].ListEnd ||
                       m_Vertices[next].ListBegin != m_Vertices[next].ListEnd;
    if (parts)
        ApplyOldestParts(1, oldest, next);
    const int bestTriangle = LowestKey(m_Triangles.data(), m_Counts.data(), m_Candidates.data(), m_CandidateCount);
    if (parts)
        ApplyOldestParts(-1, oldest, next);
    return bestTriangle;
}

void OXStripifier::Optimize(const XArray<uint16_t>& indices)
{
    const int triangleCount = std::min(m_TriangleCount, indices.Size() / 3);
    if (m_EmittedCount >= triangleCount)
        return;
    const uint16_t* data = indices.Begin();
    const size_t indexCount = 3 * static_cast<size_t>(triangleCount);
    if (!m_ListsBuilt) {
        BuildLists(data, triangleCount, false);
    } else if (m_ListIndices.size() != indexCount ||
               std::memcmp(m_ListIndices.data(), data, indexCount * sizeof(uint16_t)) != 0) {
        BuildLists(data, triangleCount, true);
    }
    ResetState(triangleCount);
    // A run emits each triangle once at most; after an Optimize of a
    // shorter list it goes on until the count is reached, and may pass it.
    const int written = m_Output.Size();
    m_Output.Resize(written + 3 * triangleCount);
    m_OutputAt = m_Output.Begin() + written;
    Touch(0);
    // The steps' parts are called only when they have something to do.
    while (m_EmittedCount < triangleCount) {
        if (m_DropTestCount != 0)
            DropListsMeetingNothingFirst();
        if (m_CompleteCount != 0 && EmitCompleteTriangles(data))
            continue;
        const int chosen = m_CandidateCount == 0 ? -1 : BestCandidate();
        if (!m_Dropping.empty())
            FinishDroppedLists();
        if (chosen >= 0) {
            Emit<true>(chosen, data);
            continue;
        }
        while (m_EmittedInOrder[static_cast<size_t>(m_FirstUnemitted)])
            ++m_FirstUnemitted;
        Emit<true>(m_SlotOf[m_FirstUnemitted], data);
    }
    m_Output.Resize(static_cast<int>(m_OutputAt - m_Output.Begin()));
    // The run used the lists up: another run builds those of its own list.
    m_ListIndices.clear();
}

float OXStripifier::MeasureCacheMisses(const XArray<uint16_t>& indices, int cacheSize, bool strip)
{
    if (cacheSize <= 0 || indices.Size() == 0)
        return 0.0f;
    const int divisor = strip ? indices.Size() - 2 : indices.Size() / 3;
    if (divisor <= 0)
        return 0.0f;
    // A FIFO holds a vertex while fewer than cacheSize others came in after
    // it: each vertex keeps the count of arrivals at its own, and the counts
    // run on from one measure to the next, so nothing is cleared.
    if (m_ArrivalStamps.empty() || m_MeasureArrivals > 0xF0000000u) {
        m_ArrivalStamps.assign(65536, 0);
        m_MeasureArrivals = 0;
    }
    const uint32_t first = m_MeasureArrivals;
    const uint32_t capacity = static_cast<uint32_t>(cacheSize);
    int misses = 0;
    for (uint16_t index : indices) {
        const uint32_t stamp = m_ArrivalStamps[index];
        if (stamp > first && m_MeasureArrivals - stamp < capacity)
            continue;
        m_ArrivalStamps[index] = ++m_MeasureArrivals;
        ++misses;
    }
    return static_cast<float>(misses) / static_cast<float>(divisor);
}
