#include "ROXStripifier.h"

#include <algorithm>
#include <array>

namespace {

constexpr int SamplingIterations = 10;
constexpr uint16_t StripSeparator = 0xFFFF;
constexpr int NoCandidate = -1;
constexpr int InitialBestScore = 1000001;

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

OXStripifier::OXStripifier() : m_CachedVertices(32, 0), m_EmittedTriangles(32, 0) {}

void OXStripifier::Prepare(int vertexCount, int triangleCount, int cacheSize)
{
    m_VertexCount = std::max(vertexCount, 0);
    m_TriangleCount = std::max(triangleCount, 0);
    m_CacheSize = std::max(cacheSize, 1);
    m_EmittedCount = 0;
    m_CachedVertices.assign(m_VertexCount, 0);
    m_EmittedTriangles.assign(m_TriangleCount, 0);
    m_Fifo.assign(m_CacheSize, 0);
    m_FifoHead = 0;
    m_FifoCount = 0;
    for (int evicted = 0; evicted < 4; ++evicted) {
        m_CompletedCount[evicted].assign(m_VertexCount, 0);
        m_CompletedStamp[evicted].assign(m_VertexCount, 0);
    }
    m_Step = 0;
    m_Output.Clear();
    m_Output.Reserve(3 * m_TriangleCount);
    m_VertexTriangles.assign(m_VertexCount, std::vector<int32_t>());
    m_CandidateOfTriangle.assign(m_TriangleCount, NoCandidate);
    m_Candidates.clear();
}

void OXStripifier::BuildVertexTriangles(const XArray<uint16_t>& indices)
{
    const int triangleCount = std::min(m_TriangleCount, indices.Size() / 3);
    size_t longest = 0;
    for (int triangle = 0; triangle < triangleCount; ++triangle)
        for (int corner = 0; corner < 3; ++corner) {
            const int vertex = indices[3 * triangle + corner];
            if (vertex < m_VertexCount) {
                m_VertexTriangles[vertex].push_back(triangle);
                longest = std::max(longest, m_VertexTriangles[vertex].size());
            }
        }
    m_Candidates.reserve(static_cast<size_t>(m_CacheSize) * longest);
}

void OXStripifier::Touch(int vertex)
{
    if (vertex < 0 || vertex >= m_VertexCount || m_CachedVertices[vertex])
        return;
    if (m_FifoCount >= m_CacheSize) {
        m_CachedVertices[m_Fifo[m_FifoHead]] = 0;
        m_FifoHead = m_FifoHead + 1 < m_CacheSize ? m_FifoHead + 1 : 0;
        --m_FifoCount;
    }
    m_CachedVertices[vertex] = 1;
    const int slot = m_FifoHead + m_FifoCount;
    m_Fifo[slot < m_CacheSize ? slot : slot - m_CacheSize] = vertex;
    ++m_FifoCount;
}

void OXStripifier::Emit(int triangle, bool touchCache, const uint16_t* indices)
{
    m_EmittedTriangles[triangle] = 1;
    ++m_EmittedCount;
    const uint16_t* corners = indices + 3 * triangle;
    for (int corner = 0; corner < 3; ++corner)
        m_Output.PushBack(corners[corner]);
    if (touchCache)
        for (int corner = 0; corner < 3; ++corner)
            Touch(corners[corner]);
}

void OXStripifier::CollectCandidates()
{
    for (int entry = 0; entry < m_FifoCount; ++entry) {
        const int vertex = FifoEntry(entry);
        std::vector<int32_t>& triangles = m_VertexTriangles[vertex];
        bool added = false;
        for (int triangle : triangles) {
            if (m_EmittedTriangles[triangle])
                continue;
            const int candidate = m_CandidateOfTriangle[triangle];
            if (candidate != NoCandidate) {
                ++m_Candidates[candidate].Hits;
            } else {
                m_CandidateOfTriangle[triangle] = static_cast<int32_t>(m_Candidates.size());
                m_Candidates.push_back({triangle, 1, vertex});
                added = true;
            }
        }
        // A vertex that reaches nothing new never will again.
        if (!added) {
            triangles.clear();
            triangles.shrink_to_fit();
        }
    }
}

// The candidates of vertex's triangles whose every other corner is in the
// cache with the oldest `evicted` entries out (the cache as Score sets it).
int OXStripifier::CompletedAt(int vertex, int evicted, const uint16_t* indices)
{
    if (m_CompletedStamp[evicted][vertex] == m_Step)
        return m_CompletedCount[evicted][vertex];
    int completed = 0;
    for (int other : m_VertexTriangles[vertex]) {
        if (m_EmittedTriangles[other] || m_CandidateOfTriangle[other] == NoCandidate)
            continue;
        const uint16_t* otherCorners = indices + 3 * other;
        bool allCached = true;
        for (int otherCorner = 0; otherCorner < 3; ++otherCorner)
            allCached = allCached && (otherCorners[otherCorner] == vertex || IsCached(otherCorners[otherCorner]));
        completed += allCached ? 1 : 0;
    }
    m_CompletedStamp[evicted][vertex] = m_Step;
    m_CompletedCount[evicted][vertex] = completed;
    return completed;
}

// The misses the triangle costs less the candidates it would complete, each
// completion counted at every new corner it waits on.
int OXStripifier::Score(int triangle, const uint16_t* indices)
{
    const int candidate = m_CandidateOfTriangle[triangle];
    const int misses = 3 - (candidate != NoCandidate ? m_Candidates[candidate].Hits : 0);
    if (misses <= 0)
        return 0;
    // The entries the triangle's new vertices would push out of the FIFO.
    const int evicted = std::min(misses + m_FifoCount - m_CacheSize, m_FifoCount);
    for (int entry = 0; entry < evicted; ++entry)
        m_CachedVertices[FifoEntry(entry)] = 0;
    int completed = 0;
    const uint16_t* corners = indices + 3 * triangle;
    for (int corner = 0; corner < 3; ++corner) {
        const int vertex = corners[corner];
        if (vertex >= m_VertexCount || m_CachedVertices[vertex])
            continue;
        completed -= CompletedAt(vertex, std::max(evicted, 0), indices);
        // The triangle itself is no completion of its own: it is in the
        // count once per corner naming this vertex, unless the vertex's
        // list was dropped.
        if (m_VertexTriangles[vertex].empty())
            continue;
        bool allCached = true;
        int named = 0;
        for (int own = 0; own < 3; ++own) {
            named += corners[own] == vertex ? 1 : 0;
            allCached = allCached && (corners[own] == vertex || IsCached(corners[own]));
        }
        if (allCached)
            completed += named;
    }
    for (int entry = 0; entry < evicted; ++entry)
        m_CachedVertices[FifoEntry(entry)] = 1;
    return misses + completed;
}

void OXStripifier::Optimize(const XArray<uint16_t>& indices)
{
    const int triangleCount = std::min(m_TriangleCount, indices.Size() / 3);
    const uint16_t* data = indices.Begin();
    int firstUnemitted = 0;
    Touch(0);
    while (m_EmittedCount < triangleCount) {
        ++m_Step;
        m_Candidates.clear();
        CollectCandidates();
        if (!m_Candidates.empty()) {
            int highestHits = 1;
            for (const Candidate& candidate : m_Candidates)
                highestHits = std::max(highestHits, candidate.Hits);
            if (highestHits >= 3) {
                for (const Candidate& candidate : m_Candidates)
                    if (candidate.Hits >= 3)
                        Emit(candidate.Triangle, false, data);
            } else {
                int bestScore = InitialBestScore;
                int bestTriangle = m_Candidates.front().Triangle;
                for (const Candidate& candidate : m_Candidates) {
                    const int score = Score(candidate.Triangle, data);
                    if (score < bestScore) {
                        bestScore = score;
                        bestTriangle = candidate.Triangle;
                    }
                }
                Emit(bestTriangle, true, data);
            }
            for (const Candidate& candidate : m_Candidates)
                m_CandidateOfTriangle[candidate.Triangle] = NoCandidate;
        } else {
            while (m_EmittedTriangles[firstUnemitted])
                ++firstUnemitted;
            Emit(firstUnemitted, true, data);
        }
    }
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
    if (m_ArrivalStamps.empty() || m_Arrivals > 0xF0000000u) {
        m_ArrivalStamps.assign(65536, 0);
        m_Arrivals = 0;
    }
    const uint32_t first = m_Arrivals;
    const uint32_t capacity = static_cast<uint32_t>(cacheSize);
    int misses = 0;
    for (uint16_t index : indices) {
        const uint32_t stamp = m_ArrivalStamps[index];
        if (stamp > first && m_Arrivals - stamp < capacity)
            continue;
        m_ArrivalStamps[index] = ++m_Arrivals;
        ++misses;
    }
    return static_cast<float>(misses) / static_cast<float>(divisor);
}
