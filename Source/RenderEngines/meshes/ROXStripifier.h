#pragma once
// Index-order helpers for triangle lists of 16-bit vertex indices:
// OXStripBuilder turns a list into strips and joins them into one strip;
// OXStripifier reorders a list for a FIFO vertex cache and measures the
// misses an index list costs under such a cache. Neither is safe for
// concurrent builds: both run on the drawing thread.
#include "XArray.h"

#include <cstdint>
#include <utility>
#include <vector>

struct OXStripFace {
    int32_t Corners[3] = {0, 0, 0};
    // The committed strip holding the face; -1 while free.
    int32_t StripId = -1;
    // The trial that last took the face; -1 when none or committed.
    int32_t ExperimentId = -1;
};

struct OXStripEdge {
    int32_t ReferenceCount = 2;
    OXStripFace* Face0 = nullptr;
    // Null on a border edge.
    OXStripFace* Face1 = nullptr;
    int32_t LowVertex = 0;
    int32_t HighVertex = 0;
    OXStripEdge* NextAtLow = nullptr;
    OXStripEdge* NextAtHigh = nullptr;
};

struct OXStrip {
    OXStripFace* StartFace = nullptr;
    // An edge of the start face; it fixes the strip's first two indices.
    OXStripEdge* StartEdge = nullptr;
    // True: the strip starts (low vertex, high vertex) of the start edge.
    bool LowFirst = true;
    // In strip order.
    XArray<OXStripFace*> Faces;
    int32_t StripId = 0;
    // -1 once committed.
    int32_t ExperimentId = -1;
};

class OXStripBuilder
{
public:
    OXStripBuilder() = default;
    ~OXStripBuilder();
    OXStripBuilder(const OXStripBuilder&) = delete;
    OXStripBuilder& operator=(const OXStripBuilder&) = delete;

    // Fills `out` with strips covering every triangle, or leaves it empty
    // (fewer than 3 indices, largestIndex 0, or an edge shared by more than
    // two triangles). minStripLength is accepted for callers and not used.
    // The strips' faces belong to this builder: free them with FreeStrips.
    void Stripify(const XArray<uint16_t>& indices, int cacheSize, int minStripLength, uint16_t largestIndex,
                  XArray<OXStrip*>& out);
    // With stitch, one strip joined by repeated indices (stripCount 1, or 0
    // when empty); without it, strips separated by 0xFFFF (stripCount = the
    // non-empty strips). A strip containing 0xFFFF itself forces stitching.
    // A strip whose faces cannot be turned into indices is left out, and the
    // answer is then false.
    bool JoinStrips(const XArray<OXStrip*>& strips, XArray<uint16_t>& out, bool stitch, int* stripCount);
    // Deletes every strip and the faces they were built on; empties the array.
    void FreeStrips(XArray<OXStrip*>& strips);

    int GetMinimumStripLength() const { return m_MinimumStripLength; }

private:
    bool BuildFacesAndEdges(uint16_t largestIndex);
    void RunSamplingPass(XArray<OXStrip*>& out);
    void CommitRemainingFaces(XArray<OXStrip*>& out);
    OXStripEdge* FindEdge(int first, int second) const;
    void BuildStrip(OXStrip& strip);
    void GrowStrip(OXStrip& strip, int first, int second, std::vector<OXStripFace*>& faces);
    bool IsTaken(const OXStripFace& face, const OXStrip& strip) const;
    void Take(OXStripFace& face, const OXStrip& strip) const;
    bool StripToIndices(const OXStrip& strip, std::vector<uint16_t>& indices) const;
    void ReleaseTopology();

    XArray<uint16_t> m_Indices;
    int32_t m_MinimumStripLength = 1;
    std::vector<OXStripFace> m_Faces;
    std::vector<OXStripEdge> m_Edges;
    std::vector<OXStripEdge*> m_VertexEdges;
    std::vector<OXStripFace*> m_ForwardFaces;
    std::vector<OXStripFace*> m_BackwardFaces;
    std::vector<uint16_t> m_StripIndices;
    int32_t m_NextStripId = 0;
    int32_t m_NextExperimentId = 0;
};

class OXStripifier
{
public:
    OXStripifier();

    // Prepare, BuildVertexTriangles and Optimize run in this order on one
    // list; the reordered list is then GetOutput, which callers may swap
    // with their own. Optimize given another list than BuildVertexTriangles
    // builds the lists of the one it is given.
    void Prepare(int vertexCount, int triangleCount, int cacheSize);
    void BuildVertexTriangles(const XArray<uint16_t>& indices);
    void Optimize(const XArray<uint16_t>& indices);
    XArray<uint16_t>& GetOutput() { return m_Output; }

    // Misses per triangle of the list (or strip) under a FIFO of cacheSize
    // entries; 0 when cacheSize <= 0 or the list is empty.
    float MeasureCacheMisses(const XArray<uint16_t>& indices, int cacheSize, bool strip);

private:
    // Each step takes the triangles a scan of the cache, oldest vertex first,
    // would meet: those whose three corners are cached all at once, else the
    // one of lowest score, the first met on a tie. The scan is not repeated:
    // the candidates and their hits are kept as vertices come and go, and the
    // scan meets a triangle at its first cached corner with a list (by
    // arrival), then by its place in the list. A vertex that meets nothing
    // first gives up its list for good.
    //
    // A score looks at the cache with its oldest one or two entries pushed
    // out ("shifted") and counts, at each uncached corner, the candidates it
    // would complete there. Once the cache is full those counts are kept per
    // vertex from each candidate's record of the corners it completes, made
    // again for the triangles whose corners or hits changed; until then the
    // shift varies with the fill and the counts are made afresh each step.
    // A vertex's list: kept, given up in this step (its hits still count),
    // given up.
    static constexpr uint8_t KeptList = 0;
    static constexpr uint8_t DroppingList = 1;
    static constexpr uint8_t DroppedList = 2;
    // 1: the queues add it to their counts.
    static constexpr uint8_t QueuedChanged = 1;
    // Marks a vertex to test for giving up its list; 1: the queue adds it to
    // its count.
    static constexpr uint8_t QueuedDropTestMark = 1;
    // Marks a vertex whose counts are owed.
    static constexpr uint8_t QueuedRecountMark = 2;
    // Marks a triangle two of whose corners name one vertex.
    static constexpr uint8_t CornersRepeat = 2;
    struct TriangleState {
        // Corners at or past the vertex count read as the vertex count.
        int32_t Corners[3];
        uint8_t Hits;
        uint8_t Emitted;
        // Bits 0-2: the corners this candidate completes with one entry
        // shifted out; bits 3-5: with two. Counted per missing vertex
        // instead: a bit per corner cached.
        uint8_t Completes;
        uint8_t Queued;
        // The triangle's place in the list: ties and the output go by it.
        int32_t Original;
        // The arrival of its first cached corner with a list (where the scan
        // meets it); 0 when none.
        uint32_t First;
        // Its place in m_Candidates; -1 when not a candidate.
        int32_t Candidate;
        // Once the cache is full, for triangles of three distinct corners:
        // the score is Base less the counts of the corners in View (the
        // shift less one). Counted per missing vertex instead, View is the
        // corner the triangle counts at, plus one; 0 for the spare.
        int8_t Base;
        uint8_t View;
        // Counted per missing vertex: the score is this, by view (the shift
        // less one), less the counts of the corners.
        int8_t MissingBase[2];
    };
    struct VertexState {
        // The vertex's triangles not yet emitted: m_Lists[ListBegin, ListEnd).
        int32_t ListBegin;
        int32_t ListEnd;
        // Order of arrival in the cache, from 1; 0 when not cached.
        uint32_t Arrival;
        // The triangles the scan meets first here (their First is Arrival):
        // none, and the list is given up.
        int32_t FirstAt;
        // KeptList, DroppingList (given up this step: its hits still count)
        // or DroppedList.
        uint8_t List;
        uint8_t Queued;
    };

    // What a kept score reads of a corner.
    struct VertexScore {
        // The arrival, as seen by the score: past every threshold once the
        // list is given up, so that the corner then counts nothing.
        uint32_t Arrival;
        // With one and with two entries shifted out: the candidates naming
        // this vertex whose other corners stay cached, once per naming corner.
        int32_t Completed[2];
    };

    void BuildLists(const uint16_t* indices, int triangleCount, bool listed);
    void ResetState(int triangleCount);
    // Brings the vertex into the cache unless it is there or names none.
    void Touch(int vertex)
    {
        if (vertex >= 0 && vertex < m_VertexCount && m_Vertices[static_cast<size_t>(vertex)].Arrival == 0)
            Enter(vertex);
    }
    void Enter(int vertex);
    // With TouchCache, its corners then come into the cache.
    template <bool TouchCache>
    void Emit(int triangle, const uint16_t* indices);
    void AddHit(int vertex);
    template <bool QueueChanges, bool CountMissing>
    void AddHits(VertexState& state);
    void RemoveHit(int vertex, bool leaving);
    void AddCandidate(int triangle);
    void RemoveCandidate(int triangle);
    void ShiftChanged(int vertex);

    // Lists whose triangles all name three distinct vertices below the count
    // score, with a cache of three or more once it is full, from counts per
    // missing vertex instead of completion bits. A reached triangle with one
    // corner uncached completes there in a view unless the older of its two
    // cached corners is pushed out: each vertex counts the triangles waiting
    // on it alone, and a step takes off those whose older corner is the
    // oldest entry or the next. A reached triangle with all three corners
    // cached (one gave up its list, so it is not complete) completes at its
    // oldest corner in a view that pushes out that corner alone. Both parts
    // of a step come from the oldest two entries' triangles. A triangle
    // counts at its one uncached corner while it is reached, not emitted and
    // that vertex keeps its list; at the spare (the vertex count, whose counts
    // nothing reads) otherwise, so that moving a count reads no list state.
    //
    // What a recount per missing vertex writes, held apart so that loops keep
    // it in registers.
    struct MissingTables {
        TriangleState* Triangles;
        const VertexState* Vertices;
        int32_t* Counts;
        int32_t Spare;
    };
    MissingTables MissingTablesNow()
    {
        return {m_Triangles.data(), m_Vertices.data(), m_Counts.data(), m_VertexCount};
    }
    template <bool Entering>
    void MoveCachedCorners(int32_t vertex);
    template <bool Entering>
    void FinishMovedCorners(int32_t vertex);
    // The vertex a triangle counts at, by its View.
    static int32_t CountedAt(MissingTables tables, const TriangleState& state)
    {
        const int32_t corner = state.View;
        const int32_t at = state.Corners[corner != 0 ? corner - 1 : 0];
        return corner != 0 ? at : tables.Spare;
    }
    static void MoveCount(MissingTables tables, TriangleState& state, int32_t corner, int32_t at);
    // `hits` and `cached` are the triangle's Hits and Completes as they are.
    static void RecountMissing(MissingTables tables, TriangleState& state, unsigned hits, unsigned cached);
    void ApplyOldestParts(int sign, int32_t oldest, int32_t next);
    int BestMissingCandidate();
    static int LowestKey(const TriangleState* triangles, const int32_t* counts, const int32_t* candidates,
                         int32_t candidateCount);
    void ShiftedOut(int vertex, unsigned viewBits);
    void DropListsMeetingNothingFirst();
    void FinishDroppedLists();
    bool EmitCompleteTriangles(const uint16_t* indices);
    int BestCandidate();
    int BestKeptCandidate(const uint32_t thresholds[2]) const;
    void UpdateCompletions();
    uint8_t CompletedCorners(const TriangleState& triangle, const uint32_t thresholds[2]) const;
    int Score(const TriangleState& triangle, int shifted);
    int KeptScore(const TriangleState& triangle, const uint32_t thresholds[2]) const;
    int CompletedBy(int vertex, int shifted);
    void QueueChanged(int triangle)
    {
        TriangleState& state = m_Triangles[triangle];
        // Unreached and completing nothing: no count to change. Written
        // first and kept by the count, without a branch.
        const uint8_t queued = m_KeepsCompletions && (state.Hits | state.Completes) != 0 && !(state.Queued & QueuedChanged)
                                   ? QueuedChanged
                                   : 0;
        m_Changed[static_cast<size_t>(m_ChangedCount)] = triangle;
        m_ChangedCount += queued;
        state.Queued |= queued;
    }
    // Queues the vertex when `queue`, once, without a branch.
    void QueueDropTest(int32_t vertex, bool queue)
    {
        VertexState& state = m_Vertices[vertex];
        const uint8_t queued = static_cast<uint8_t>(queue) & static_cast<uint8_t>(~state.Queued);
        m_DropTests[static_cast<size_t>(m_DropTestCount)] = vertex;
        m_DropTestCount += queued;
        state.Queued |= queued;
    }
    // Queues the vertex once, without a branch.
    void QueueRecount(int32_t vertex)
    {
        VertexState& state = m_Vertices[vertex];
        const uint8_t queued = static_cast<uint8_t>(~state.Queued) & QueuedRecountMark;
        m_Recount[static_cast<size_t>(m_RecountCount)] = vertex;
        m_RecountCount += queued != 0 ? 1 : 0;
        state.Queued |= queued;
    }
    void Recount(int32_t vertex, const uint32_t thresholds[2])
    {
        // Without branches: where a vertex stands against the thresholds
        // changes at random.
        const VertexScore& score = m_Scores[vertex];
        int32_t* counts = &m_Counts[2 * static_cast<size_t>(vertex)];
        counts[0] = score.Completed[0] & -static_cast<int32_t>(score.Arrival < thresholds[0]);
        counts[1] = score.Completed[1] & -static_cast<int32_t>(score.Arrival < thresholds[1]);
    }
    // The arrival from which vertices stay cached with `shifted` entries out;
    // never 0, so vertices not cached (arrival 0) stay below it.
    uint32_t ShiftedThreshold(int shifted) const
    {
        return shifted < m_FifoCount ? m_Vertices[FifoEntry(shifted)].Arrival : UINT32_MAX;
    }
    bool IsShiftedCached(int32_t vertex, uint32_t threshold) const
    {
        return m_Vertices[vertex].Arrival >= threshold;
    }
    // The entry'th oldest vertex of the FIFO.
    int32_t FifoEntry(int entry) const
    {
        const int slot = m_FifoHead + entry;
        return m_Fifo[slot < m_CacheSize ? slot : slot - m_CacheSize];
    }

    // The list BuildVertexTriangles was given, its per-vertex triangle lists
    // and, from each vertex's ListBegin, the triangles naming it (slot << 2 |
    // corner); m_ListAt holds each slot's corners' places in them, -1 for none,
    // four to a slot, so that a list entry is its own index there.
    std::vector<uint16_t> m_ListIndices;
    std::vector<int32_t> m_ListStarts;
    // Each triangle's slot in m_Triangles and each slot's triangle;
    // m_Placement is room for placing them.
    std::vector<int32_t> m_SlotOf;
    std::vector<int32_t> m_OriginalAt;
    std::vector<int32_t> m_Placement;
    std::vector<int32_t> m_Lists;
    std::vector<int32_t> m_ListAt;
    std::vector<TriangleState> m_Triangles;
    // One more than the vertex count: the last stands for corners past it.
    std::vector<VertexState> m_Vertices;
    std::vector<VertexScore> m_Scores;
    // What a vertex takes off the score of a candidate naming it, two per
    // vertex, by view: its completions when it keeps its list and is not
    // cached in the view.
    std::vector<int32_t> m_Counts;
    // Vertices whose counts are owed, each once.
    std::vector<int32_t> m_Recount;
    int32_t m_RecountCount = 0;
    // A ring of m_CacheSize slots: m_FifoCount vertices from m_FifoHead on, oldest first.
    std::vector<int32_t> m_Fifo;
    int32_t m_FifoHead = 0;
    int32_t m_FifoCount = 0;
    uint32_t m_Arrivals = 0;
    // Whether each triangle of the list, in its order, is emitted: the walk
    // for the next unemitted one reads it in turn.
    std::vector<uint8_t> m_EmittedInOrder;
    int32_t m_FirstUnemitted = 0;
    bool m_KeepsCompletions = false;
    bool m_CompletionsStale = false;
    // The counts per missing vertex (see MissingTables): whether this run
    // keeps them, whether the list allows it, and whether the cache is full.
    // m_Counts then holds each uncached vertex's count while it keeps its
    // list, and 0 for the other vertices below the count outside a step's
    // scan.
    bool m_CountsMissing = false;
    bool m_CornersDistinct = false;
    bool m_CacheFull = false;
    std::vector<int32_t> m_Candidates;
    int32_t m_CandidateCount = 0;
    // Triangles that reached three hits; vertices to test for giving up their
    // list; vertices giving it up this step.
    std::vector<int32_t> m_Complete;
    size_t m_CompleteCount = 0;
    // The complete triangles by where the scan meets them, with their slots.
    std::vector<std::pair<uint64_t, int32_t>> m_CompleteOrder;
    std::vector<int32_t> m_DropTests;
    int32_t m_DropTestCount = 0;
    std::vector<int32_t> m_Dropping;
    // Triangles whose corners or hits changed since the counts were kept
    // (each once, so the room is the triangle count and one more).
    std::vector<int32_t> m_Changed;
    int32_t m_ChangedCount = 0;
    // Until the cache is full: a count per vertex and shift, made once a step.
    std::vector<uint32_t> m_CompletedStamp[3];
    std::vector<int32_t> m_CompletedCount[3];
    uint32_t m_Step = 0;
    XArray<uint16_t> m_Output;
    uint16_t* m_OutputAt = nullptr;
    // The miss measure's FIFO: for each vertex index, the arrival that last
    // brought it in.
    std::vector<uint32_t> m_ArrivalStamps;
    uint32_t m_MeasureArrivals = 0;
    int32_t m_EmittedCount = 0;
    int32_t m_TriangleCount = 0;
    int32_t m_CacheSize = 0;
    int32_t m_VertexCount = 0;
    bool m_ListsBuilt = false;
};
