#pragma once
// Index-order helpers for triangle lists of 16-bit vertex indices:
// OXStripBuilder turns a list into strips and joins them into one strip;
// OXStripifier reorders a list for a FIFO vertex cache and measures the
// misses an index list costs under such a cache. Neither is safe for
// concurrent builds: both run on the drawing thread.
#include "XArray.h"

#include <cstdint>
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

    // Prepare, BuildVertexTriangles and Optimize run in this order; the
    // reordered list is then GetOutput, which callers may swap with their own.
    void Prepare(int vertexCount, int triangleCount, int cacheSize);
    void BuildVertexTriangles(const XArray<uint16_t>& indices);
    void Optimize(const XArray<uint16_t>& indices);
    XArray<uint16_t>& GetOutput() { return m_Output; }

    // Misses per triangle of the list (or strip) under a FIFO of cacheSize
    // entries; 0 when cacheSize <= 0 or the list is empty.
    float MeasureCacheMisses(const XArray<uint16_t>& indices, int cacheSize, bool strip);

private:
    struct Candidate {
        int32_t Triangle;
        int32_t Hits;
        int32_t FirstVertex;
    };

    void Touch(int vertex);
    void Emit(int triangle, bool touchCache, const uint16_t* indices);
    int Score(int triangle, const uint16_t* indices);
    int CompletedAt(int vertex, int evicted, const uint16_t* indices);
    void CollectCandidates();
    bool IsCached(int vertex) const
    {
        return vertex >= 0 && vertex < m_VertexCount && m_CachedVertices[vertex];
    }
    int FifoSize() const { return m_FifoCount; }
    // The entry'th oldest vertex of the FIFO.
    int32_t FifoEntry(int entry) const
    {
        const int slot = m_FifoHead + entry;
        return m_Fifo[slot < m_CacheSize ? slot : slot - m_CacheSize];
    }

    std::vector<std::vector<int32_t>> m_VertexTriangles;
    // A ring of m_CacheSize slots: m_FifoCount vertices from m_FifoHead on, oldest first.
    std::vector<int32_t> m_Fifo;
    int32_t m_FifoHead = 0;
    int32_t m_FifoCount = 0;
    std::vector<uint8_t> m_CachedVertices;
    std::vector<uint8_t> m_EmittedTriangles;
    // Within one step, the triangles each vertex off the cache would complete
    // with the oldest 0 to 3 entries pushed out: the candidates share their
    // vertices, so each count is made once. A stamp other than the step's
    // marks a count not made yet.
    std::vector<int32_t> m_CompletedCount[4];
    std::vector<uint32_t> m_CompletedStamp[4];
    uint32_t m_Step = 0;
    std::vector<Candidate> m_Candidates;
    std::vector<int32_t> m_CandidateOfTriangle;
    XArray<uint16_t> m_Output;
    // The miss measure's FIFO: for each vertex index, the arrival that last
    // brought it in.
    std::vector<uint32_t> m_ArrivalStamps;
    uint32_t m_Arrivals = 0;
    int32_t m_EmittedCount = 0;
    int32_t m_TriangleCount = 0;
    int32_t m_CacheSize = 0;
    int32_t m_VertexCount = 0;
};
