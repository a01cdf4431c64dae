#include "ROXEdgeCollapser.h"

#include "NuSIMDFeatures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>

namespace {

bool wideCostsAllowed = true;

// Bit f set where face f of a list holds key in any corner: the corners in
// 16-bit lanes, eight faces to a group of each column.
template <int Groups>
inline uint32_t FacesHolding(const __m128i (&columns)[3][Groups], __m128i key)
{
    uint32_t mask = 0;
    for (int group = 0; group < Groups; ++group) {
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(columns[0][group], key), _mm_cmpeq_epi16(columns[1][group], key)),
            _mm_cmpeq_epi16(columns[2][group], key));
        mask |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(hit, _mm_setzero_si128()))) << (8 * group);
    }
    return mask;
}

// The collapser's records by index. Every list keeps the order and the
// duplicates the ranking depends on: a vertex's first cheapest neighbour is
// its target, and the order faces and neighbours were added in decides the
// order of later ones. Short lists stand in the vertex's record; a list that
// fills moves to twice the room in blocks that are never freed or moved
// before the end, so a collapse allocates only when a block runs out. After
// a collapse only the cut vertex's neighbours are ranked again, in the
// queue's own order of operations (ties are broken by where the queue holds
// a vertex, so its steps are kept as they were).
class EdgeCollapser
{
public:
    EdgeCollapser(const NuVector* positions, int vertexCount, const uint16_t* corners,
                  const NuVector* faceNormals, int faceCount)
        : m_VertexCount(vertexCount),
          m_Wide(wideCostsAllowed && NuGetSIMDFeatures().AVX2 != 0)
    {
        const size_t vertices = static_cast<size_t>(std::max(vertexCount, 0));
        const size_t faces = static_cast<size_t>(std::max(faceCount, 0));
        // Each record is made in the pass below that sets its lists: the
        // room is written once.
        m_Records.reset(static_cast<Record*>(
            ::operator new[](std::max<size_t>(vertices, 1) * sizeof(Record), std::align_val_t(alignof(Record)))));
        m_HeapIndex.assign(vertices, -1);
        m_LinkedToTarget.assign(vertices, -1);
        m_Points.resize(vertices);
        for (size_t vertex = 0; vertex < vertices; ++vertex)
            m_Points[vertex].Position = positions[vertex];
        m_ListedCount = vertices;
        m_Faces.resize(faces);
        m_Normals.resize(faces);
        m_FaceLevels.assign(faces, -1);
        m_PrefetchRing = faces * (sizeof(Face) + sizeof(FaceNormal4)) > CachedFaceBytes;
        // Room for each vertex's first lists, counted from its corners.
        std::vector<uint32_t> entries(vertices, 0);
        for (size_t face = 0; face < faces; ++face) {
            const uint16_t* held = corners + 3 * face;
            if (held[0] < vertexCount && held[1] < vertexCount && held[2] < vertexCount)
                for (int corner = 0; corner < 3; ++corner)
                    ++entries[held[corner]];
        }
        for (size_t vertex = 0; vertex < vertices; ++vertex) {
            Record& record = *new (&m_Records[vertex]) Record();
            record.Faces.Items = record.InlineItems;
            record.Neighbours.Items = record.InlineItems + Inline;
            if (entries[vertex] > Inline) {
                const uint32_t capacity = Rounded(entries[vertex] + 4);
                Move(record.Faces, capacity, false);
                Move(record.Neighbours, capacity, true);
            }
        }
        for (size_t index = 0; index < faces; ++index) {
            // The corners read once: the stores below could name them, as
            // far as the compiler knows.
            const int32_t first = corners[3 * index];
            const int32_t second = corners[3 * index + 1];
            const int32_t third = corners[3 * index + 2];
            if (!(first < vertexCount && second < vertexCount && third < vertexCount))
                continue;
            Face& face = m_Faces[index];
            const bool distinct = first != second && first != third && second != third;
            m_Distinct = m_Distinct && distinct;
            face.Corners[0] = static_cast<uint16_t>(first);
            face.Corners[1] = static_cast<uint16_t>(second);
            face.Corners[2] = static_cast<uint16_t>(third);
            face.Corners[3] = static_cast<uint16_t>(first);
            m_Normals[index].Value = faceNormals[index];
            // Every face links its corners both ways, so between faces a
            // link missing one way is missing the other way too.
            if (distinct) {
                // An edge's length is made once for both ends (see EdgeLength).
                PushBack(m_Records[static_cast<size_t>(first)].Faces, static_cast<int32_t>(index));
                const bool firstToSecond = !HasNeighbour(first, second);
                const int32_t firstSecond = firstToSecond ? EdgeLength(first, second) : 0;
                if (firstToSecond)
                    AppendNeighbour(first, second, firstSecond);
                const bool firstToThird = !HasNeighbour(first, third);
                const int32_t firstThird = firstToThird ? EdgeLength(first, third) : 0;
                if (firstToThird)
                    AppendNeighbour(first, third, firstThird);
                PushBack(m_Records[static_cast<size_t>(second)].Faces, static_cast<int32_t>(index));
                if (firstToSecond)
                    AppendNeighbour(second, first, firstSecond);
                const bool secondToThird = !HasNeighbour(second, third);
                const int32_t secondThird = secondToThird ? EdgeLength(second, third) : 0;
                if (secondToThird)
                    AppendNeighbour(second, third, secondThird);
                PushBack(m_Records[static_cast<size_t>(third)].Faces, static_cast<int32_t>(index));
                if (firstToThird)
                    AppendNeighbour(third, first, firstThird);
                if (secondToThird)
                    AppendNeighbour(third, second, secondThird);
                continue;
            }
            for (int corner = 0; corner < 3; ++corner) {
                const int32_t vertex = face.Corners[corner];
                PushBack(m_Records[static_cast<size_t>(vertex)].Faces, static_cast<int32_t>(index));
                for (int other = 0; other < 3; ++other)
                    if (face.Corners[other] != vertex)
                        AddNeighbour(vertex, face.Corners[other]);
            }
        }
    }

    void Run(XArray<int32_t>& collapseMap, XArray<int32_t>& finalIndex)
    {
        const int vertexCount = m_VertexCount;
        m_Heap.reserve(static_cast<size_t>(std::max(vertexCount, 0)));
        for (int vertex = 0; vertex < vertexCount; ++vertex) {
            ComputeCost(vertex);
            m_HeapIndex[static_cast<size_t>(vertex)] = static_cast<int32_t>(m_Heap.size());
            m_Heap.push_back({m_Cost, vertex});
            Sift<false>(m_Heap.size() - 1);
        }
        collapseMap.Resize(vertexCount);
        XArray<int32_t> recorded;
        recorded.Resize(vertexCount);
        finalIndex.Resize(vertexCount);
        while (m_ListedCount > 0) {
            const int32_t top = m_Heap.empty() ? -1 : m_Heap[0].Item;
            if (top < 0)
                break;
            m_HeapIndex[static_cast<size_t>(top)] = -1;
            SinkHole();
            // The next top, most likely the next cut: its record is on its
            // way while this cut runs.
            if (m_Heap[0].Item >= 0) {
                PrefetchRecord(m_Heap[0].Item);
                _mm_prefetch(reinterpret_cast<const char*>(&m_Points[static_cast<size_t>(m_Heap[0].Item)]), _MM_HINT_T0);
            }
            const int final = static_cast<int>(m_ListedCount) - 1;
            m_Level = final;
            finalIndex[top] = final;
            recorded[final] = m_Points[static_cast<size_t>(top)].Target;
            Collapse(top);
        }
        for (int index = 0; index < vertexCount; ++index)
            collapseMap[index] = recorded[index] >= 0 ? finalIndex[recorded[index]] : 0;
    }

    // Where every face holds three distinct vertices, a face goes at the cut
    // of the first of its corners to go onto another of them, and each cut
    // before moves the cut corner one step down the map: the walk of its
    // lifetime. The level is that cut's final index; -1 for faces taking no
    // part, and for every face of other meshes, whose cuts keep no such
    // account.
    void FaceLevels(XArray<int32_t>& levels) const
    {
        levels.Resize(static_cast<int>(m_FaceLevels.size()));
        if (m_Distinct)
            std::copy(m_FaceLevels.begin(), m_FaceLevels.end(), levels.Begin());
        else
            std::fill(levels.Begin(), levels.End(), -1);
    }

private:
    // Eight items stand in the vertex's record; a longer list moves to the
    // pool. A neighbour list keeps each edge's length (its bits) past its
    // room, at Items + Capacity, so that one pointer finds both.
    static constexpr uint32_t Inline = 8;
    // Up to this many faces an inner vertex's turns are made as one block.
    static constexpr size_t MatrixFaces = 16;
    struct List {
        int32_t* Items = nullptr;
        uint32_t Size = 0;
        uint32_t Capacity = Inline;
    };
    // What a vertex's cost and its cut read: the lists' heads and short
    // lists, two lines of the cache (aligned to them). Its position and
    // target stand apart (a Point). The short lists share one array, the
    // faces first, then the neighbours and their lengths, so that sixteen
    // items can be read from the start of either list (see Find).
    struct alignas(64) Record {
        List Faces;
        List Neighbours;
        int32_t InlineItems[3 * Inline];
    };
    static_assert(sizeof(Record) == 128, "a record on two lines");
    // A vertex's position and its target (-1 before its first cost and
    // without one), on one line: a cut reads the positions of the vertices
    // whose targets the ranking writes.
    struct alignas(16) Point {
        NuVector Position;
        int32_t Target = -1;
    };
    // A face's corners (vertex numbers fit 16 bits, as the mesh's own
    // corners do) with the first again in the fourth lane, so that one load
    // compares all three. Its normal stands apart: the question whether a
    // face holds a vertex, the commonest one, reads eight faces a line.
    struct alignas(8) Face {
        uint16_t Corners[4] = {0, 0, 0, 0};
        // The vertex in every 16-bit lane.
        bool Contains(__m128i vertex) const
        {
            const __m128i corners = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Corners));
            return (_mm_movemask_epi8(_mm_cmpeq_epi16(corners, vertex)) & 0xFF) != 0;
        }
        bool Contains(int32_t vertex) const { return Contains(Key(vertex)); }
        static __m128i Key(int32_t vertex) { return _mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(vertex))); }
    };
    // A face's normal on its own 16 bytes, so that one load reads it.
    struct alignas(16) FaceNormal4 {
        NuVector Value;
        float Unused = 0.0f;
    };
    // The queue keeps each vertex's cost beside it: a sift reads no vertex.
    struct HeapSlot {
        float Cost = 0.0f;
        int32_t Item = -1;
    };

    // Lists start and end on four items, so that whole groups of four can
    // be read; what lies past a list's size is ignored.
    static uint32_t Rounded(uint32_t capacity) { return (capacity + 3) & ~3u; }

    static int32_t* Items(const List& list) { return list.Items; }

    // Room in the pool's blocks, which never move: a list's items stay
    // where they are while others grow.
    template <typename T> struct Blocks {
        std::vector<std::unique_ptr<T[]>> Taken;
        T* Next = nullptr;
        size_t Left = 0;
    };
    template <typename T> static T* Take(Blocks<T>& blocks, size_t count)
    {
        if (blocks.Left < count) {
            const size_t size = std::max<size_t>(count, 1 << 16);
            blocks.Taken.emplace_back(new T[size]());
            blocks.Next = blocks.Taken.back().get();
            blocks.Left = size;
        }
        T* taken = blocks.Next;
        blocks.Next += count;
        blocks.Left -= count;
        return taken;
    }

    // Moves a list to room for the capacity (a multiple of four), with its
    // lengths where it has them. Seldom called: kept out of the callers'
    // lines.
    [[gnu::noinline]] void Move(List& list, uint32_t capacity, bool lengths)
    {
        int32_t* items = Take(m_ItemBlocks, lengths ? 2 * size_t(capacity) : capacity);
        std::memcpy(items, list.Items, sizeof(int32_t) * list.Size);
        if (lengths)
            std::memcpy(items + capacity, list.Items + list.Capacity, sizeof(int32_t) * list.Size);
        list.Items = items;
        list.Capacity = capacity;
    }

    void PushBack(List& list, int32_t value)
    {
        if (list.Size == list.Capacity)
            Move(list, 2 * list.Capacity, false);
        list.Items[list.Size++] = value;
    }

    static const int32_t* Lengths(const List& neighbours) { return neighbours.Items + neighbours.Capacity; }
    static float Length(const int32_t* lengths, uint32_t index) { return std::bit_cast<float>(lengths[index]); }

    // As a vector's erase: the items after it move down one, and the slot
    // past the new end keeps what it held. A list longer than Inline lies
    // in the pool, where every list has room for sixteen items at least.
    void EraseAt(List& list, uint32_t index)
    {
        int32_t* items = Items(list);
        const uint32_t size = list.Size;
        if (size <= Inline) {
            ShiftDown<2>(items, index, size);
        } else if (size <= 2 * Inline) {
            ShiftDown<4>(items, index, size);
        } else {
            for (uint32_t place = index; place + 1 < size; ++place)
                items[place] = items[place + 1];
        }
        list.Size = size - 1;
    }

    // The same for a neighbour and its edge's length, in one pass.
    static void EraseNeighbourAt(List& list, uint32_t index)
    {
        int32_t* items = Items(list);
        int32_t* lengths = list.Items + list.Capacity;
        const uint32_t size = list.Size;
        if (size <= Inline) {
            ShiftDown<2>(items, index, size);
            ShiftDown<2>(lengths, index, size);
        } else if (size <= 2 * Inline) {
            ShiftDown<4>(items, index, size);
            ShiftDown<4>(lengths, index, size);
        } else {
            for (uint32_t place = index; place + 1 < size; ++place) {
                items[place] = items[place + 1];
                lengths[place] = lengths[place + 1];
            }
        }
        list.Size = size - 1;
    }

    // The erase's moves for a list of at most four times Groups items (it
    // has room for them) without a loop, whose end the branch predictor
    // cannot know: the places from the index to the one before the last
    // take their successors, the others are stored back as they were.
    template <int Groups> static void ShiftDown(int32_t* items, uint32_t index, uint32_t size)
    {
        __m128i held[Groups + 1];
#pragma GCC unroll 4
        for (int group = 0; group < Groups; ++group)
            held[group] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(items + 4 * group));
        // The last group's last place takes nothing: it is never below size - 1.
        held[Groups] = _mm_setzero_si128();
        const __m128i from = _mm_set1_epi32(static_cast<int>(index) - 1);
        const __m128i to = _mm_set1_epi32(static_cast<int>(size) - 1);
#pragma GCC unroll 4
        for (int group = 0; group < Groups; ++group) {
            const __m128i moved = _mm_or_si128(_mm_srli_si128(held[group], 4), _mm_slli_si128(held[group + 1], 12));
            const __m128i lanes = _mm_add_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(4 * group));
            const __m128i takes = _mm_and_si128(_mm_cmpgt_epi32(lanes, from), _mm_cmpgt_epi32(to, lanes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(items + 4 * group),
                             _mm_or_si128(_mm_and_si128(takes, moved), _mm_andnot_si128(takes, held[group])));
        }
    }

    // The place of the first occurrence, or -1. Sixteen items can be read
    // from the start of every list: a short list's in the record's array,
    // a pooled one's in its room.
    static int Find(const int32_t* items, uint32_t size, int32_t value)
    {
        constexpr uint32_t Read = 2 * Inline;
        const __m128i key = _mm_set1_epi32(value);
        // The first sixteen at once, whatever the size: asking first whether
        // the list is short would be a branch the predictor often misses.
        const auto equal = [&](int group) {
            return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(items + 4 * group)), key);
        };
        // Saturating packs keep each lane's all-ones or zero, in order.
        const __m128i low = _mm_packs_epi32(equal(0), equal(1));
        const __m128i high = _mm_packs_epi32(equal(2), equal(3));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
        const unsigned live = (1u << std::min(size, Read)) - 1;
        const unsigned mask = found & live;
        if ((mask != 0) | (size <= Read))
            return mask ? __builtin_ctz(mask) : -1;
        for (uint32_t start = Read; start < size; start += 4) {
            int mask = _mm_movemask_ps(_mm_castsi128_ps(
                _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(items + start)), key)));
            if (size - start < 4)
                mask &= (1 << (size - start)) - 1;
            if (mask)
                return static_cast<int>(start) + __builtin_ctz(static_cast<unsigned>(mask));
        }
        return -1;
    }

    void Erase(List& list, int32_t value)
    {
        const int found = Find(Items(list), list.Size, value);
        if (found >= 0)
            EraseAt(list, static_cast<uint32_t>(found));
    }

    void EraseNeighbour(int32_t vertex, int32_t other)
    {
        List& list = m_Records[static_cast<size_t>(vertex)].Neighbours;
        const int found = Find(Items(list), list.Size, other);
        if (found >= 0)
            EraseNeighbourAt(list, static_cast<uint32_t>(found));
    }

    static float Dot(const NuVector& a, const NuVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    [[gnu::always_inline]] bool HasNeighbour(int32_t vertex, int32_t other) const
    {
        const List& neighbours = m_Records[static_cast<size_t>(vertex)].Neighbours;
        return Find(Items(neighbours), neighbours.Size, other) >= 0;
    }

    // Made in place at every call: its common path (found already, or one
    // item added) is shorter than a call's set-up.
    [[gnu::always_inline]] bool AddNeighbour(int32_t vertex, int32_t other)
    {
        if (HasNeighbour(vertex, other))
            return false;
        AppendNeighbour(vertex, other, EdgeLength(vertex, other));
        return true;
    }

    // The bits of the edge's length. The same either way round: a
    // difference and its reverse are exact negations, whose squares are
    // the same (a NaN's sign may differ, and a NaN costs the same whatever
    // its sign).
    int32_t EdgeLength(int32_t vertex, int32_t other) const
    {
        const NuVector d = m_Points[static_cast<size_t>(other)].Position - m_Points[static_cast<size_t>(vertex)].Position;
        return std::bit_cast<int32_t>(std::sqrt(Dot(d, d)));
    }

    // Adds a neighbour known to be missing, with its edge's length.
    [[gnu::always_inline]] void AppendNeighbour(int32_t vertex, int32_t other, int32_t length)
    {
        List& neighbours = m_Records[static_cast<size_t>(vertex)].Neighbours;
        if (neighbours.Size == neighbours.Capacity)
            Move(neighbours, 2 * neighbours.Capacity, true);
        neighbours.Items[neighbours.Size] = other;
        neighbours.Items[neighbours.Capacity + neighbours.Size] = length;
        ++neighbours.Size;
    }

    // Whether a face of the one holds the other.
    bool Linked(int32_t from, int32_t to) const
    {
        const List& faces = m_Records[static_cast<size_t>(from)].Faces;
        const int32_t* items = Items(faces);
        const __m128i key = Face::Key(to);
        for (uint32_t index = 0; index < faces.Size; ++index)
            if (m_Faces[static_cast<size_t>(items[index])].Contains(key))
                return true;
        return false;
    }

    // Drops the link both ways unless a face of the one still holds the
    // other (looked for only where there is a link to drop).
    void UnlinkFrom(int32_t from, int32_t to)
    {
        List& list = m_Records[static_cast<size_t>(from)].Neighbours;
        const int found = Find(list.Items, list.Size, to);
        if (found >= 0 && !Linked(from, to))
            EraseNeighbourAt(list, static_cast<uint32_t>(found));
    }

    void UnlinkIfUnused(int32_t first, int32_t second)
    {
        UnlinkFrom(first, second);
        UnlinkFrom(second, first);
    }

    // The same where every face holds three distinct vertices: a face of the
    // one holds the other exactly when a face of the other holds the first,
    // and both are linked (the face that went held both), so the shorter
    // face list is asked once.
    void UnlinkDistinctIfUnused(int32_t first, int32_t second)
    {
        const bool shorter = m_Records[static_cast<size_t>(first)].Faces.Size <=
                             m_Records[static_cast<size_t>(second)].Faces.Size;
        if (shorter ? Linked(first, second) : Linked(second, first))
            return;
        EraseNeighbour(first, second);
        EraseNeighbour(second, first);
    }


    template <typename T> static void Fit(std::vector<T>& scratch, size_t size)
    {
        if (scratch.size() < size)
            scratch.resize(std::max(size, 2 * scratch.size()));
    }

    // The target stays with the vertex, the cost goes to the queue.
    void SetCost(int32_t vertex, int32_t target, float cost)
    {
        m_Points[static_cast<size_t>(vertex)].Target = target;
        m_Cost = cost;
    }

    // Keeps the first cheapest edge: the first one offered, then one
    // strictly cheaper (never a NaN, nor anything after a NaN), chosen
    // without a branch, as which edge wins is a coin toss for the predictor
    // (cmpltss is false for a NaN, as < is).
    static void Offer(int32_t candidate, float cost, int32_t& target, float& best)
    {
        const __m128 offered = _mm_set_ss(cost);
        const __m128 held = _mm_set_ss(best);
        const int32_t take = _mm_cvtsi128_si32(_mm_castps_si128(_mm_cmplt_ss(offered, held))) | (target >> 31);
        target = (candidate & take) | (target & ~take);
        const __m128 taken = _mm_castsi128_ps(_mm_cvtsi32_si128(take));
        best = _mm_cvtss_f32(_mm_or_ps(_mm_and_ps(taken, offered), _mm_andnot_ps(taken, held)));
    }

    // On the border the cost is the shortest edge, the first of equals.
    void TakeShortestEdge(int32_t vertex, const int32_t* neighbours, const int32_t* lengths, uint32_t neighbourCount)
    {
        int32_t target = -1;
        float best = 0.0f;
        for (uint32_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            const float cost = Length(lengths, neighbour);
            Offer(neighbours[neighbour], cost, target, best);
        }
        SetCost(vertex, target, best);
    }

    // A vertex's cost is its cheapest edge: the edge's length, times on an
    // inner vertex the largest turn from any of its faces to the nearer of
    // the faces the edge lies on (the sides). A vertex is on the border when
    // some edge has one side. The turns between two faces are met once per
    // neighbour, so they are worked out once per vertex.
    void ComputeCost(int32_t vertex)
    {
        const Record& record = m_Records[static_cast<size_t>(vertex)];
        const uint32_t neighbourCount = record.Neighbours.Size;
        int32_t target = -1;
        float best = -0.01f;
        if (neighbourCount == 0) {
            SetCost(vertex, target, best);
            return;
        }
        const size_t faceCount = record.Faces.Size;
        const int32_t* faces = Items(record.Faces);
        const int32_t* neighbours = Items(record.Neighbours);
        const int32_t* lengths = Lengths(record.Neighbours);
        if (neighbourCount <= 16 && faceCount <= 16) {
            if (m_Wide && faceCount > 4) {
                if (faceCount <= 8)
                    WideCost<1>(vertex, faces, faceCount, neighbours, lengths, neighbourCount);
                else
                    WideCost<2>(vertex, faces, faceCount, neighbours, lengths, neighbourCount);
                return;
            }
            if (faceCount <= 4)
                SmallCost<1>(vertex, faces, faceCount, neighbours, lengths, neighbourCount);
            else if (faceCount <= 8)
                SmallCost<2>(vertex, faces, faceCount, neighbours, lengths, neighbourCount);
            else
                SmallCost<4>(vertex, faces, faceCount, neighbours, lengths, neighbourCount);
            return;
        }
        LargeCost(vertex, faces, faceCount, neighbours, lengths, neighbourCount);
    }

    // The same for a vertex of more than 16 faces or neighbours, apart, so
    // that the common ranking does not pay for its set-up.
    [[gnu::noinline]] void LargeCost(int32_t vertex, const int32_t* faces, size_t faceCount,
                                     const int32_t* neighbours, const int32_t* lengths, uint32_t neighbourCount)
    {
        int32_t target = -1;
        float best = 0.0f;
        // Each neighbour's sides by place in the vertex's face list: the
        // count, the first two, and for each corner its neighbour (a corner
        // repeated in a face counts once).
        Fit(m_SideCount, neighbourCount);
        Fit(m_FirstSides, 2 * size_t(neighbourCount));
        Fit(m_CornerSlots, 3 * faceCount);
        const size_t padded = (faceCount + 3) & ~size_t(3);
        Fit(m_NormalX, padded);
        Fit(m_NormalY, padded);
        Fit(m_NormalZ, padded);
        uint32_t* __restrict sideCount = m_SideCount.data();
        uint32_t* __restrict firstSides = m_FirstSides.data();
        int32_t* __restrict cornerSlots = m_CornerSlots.data();
        float* __restrict normalX = m_NormalX.data();
        float* __restrict normalY = m_NormalY.data();
        float* __restrict normalZ = m_NormalZ.data();
        std::fill_n(sideCount, neighbourCount, 0u);
        for (size_t entry = 0; entry < faceCount; ++entry) {
            const size_t faceIndex = static_cast<size_t>(faces[entry]);
            const NuVector& normal = m_Normals[faceIndex].Value;
            normalX[entry] = normal.x;
            normalY[entry] = normal.y;
            normalZ[entry] = normal.z;
            const int32_t corners[3] = {m_Faces[faceIndex].Corners[0], m_Faces[faceIndex].Corners[1],
                                        m_Faces[faceIndex].Corners[2]};
            for (int corner = 0; corner < 3; ++corner) {
                const int32_t held = corners[corner];
                int slot = -1;
                // The vertex is never its own neighbour.
                if (held != vertex && (corner < 1 || held != corners[0]) && (corner < 2 || held != corners[1]))
                    slot = Find(neighbours, neighbourCount, held);
                cornerSlots[3 * entry + static_cast<size_t>(corner)] = slot;
                if (slot >= 0) {
                    const uint32_t count = sideCount[slot];
                    if (count < 2)
                        firstSides[2 * slot + count] = static_cast<uint32_t>(entry);
                    sideCount[slot] = count + 1;
                }
            }
        }
        bool border = false;
        for (uint32_t neighbour = 0; neighbour < neighbourCount; ++neighbour)
            border = border || sideCount[neighbour] == 1;
        if (border) {
            TakeShortestEdge(vertex, neighbours, lengths, neighbourCount);
            return;
        }
        // Row r holds the turns from face r to every face, four at a time;
        // a turn is the same float whichever face comes first. Lanes past
        // the last face hold 0, below every curvature.
        for (size_t pad = faceCount; pad < padded; ++pad)
            normalX[pad] = normalY[pad] = normalZ[pad] = 0.0f;
        if (faceCount > MatrixFaces) {
            HubCost(vertex, faceCount, padded, neighbours, lengths, neighbourCount);
            return;
        }
        Fit(m_Turns, faceCount * padded);
        float* __restrict turnRows = m_Turns.data();
        for (size_t row = 0; row < faceCount; ++row)
            TurnRow(row, faceCount, padded, turnRows + row * padded);
        for (uint32_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            const uint32_t sides = sideCount[neighbour];
            const float curvature =
                sides == 2 ? TwoSidedCurvature(turnRows, padded, firstSides[2 * neighbour], firstSides[2 * neighbour + 1])
                           : Curvature(faceCount, padded, static_cast<int>(neighbour));
            const float cost = Length(lengths, neighbour) * curvature;
            Offer(neighbours[neighbour], cost, target, best);
        }
        SetCost(vertex, target, best);
    }

    // One row of turns: from the face to every face, lanes past the last 0.
    void TurnRow(size_t row, size_t faceCount, size_t padded, float* turns) const
    {
        const __m128 keep = _mm_set1_ps(1.002f);
        const __m128 half = _mm_set1_ps(0.5f);
        alignas(16) static const uint32_t tailMasks[4][4] = {
            {~0u, ~0u, ~0u, ~0u}, {~0u, 0, 0, 0}, {~0u, ~0u, 0, 0}, {~0u, ~0u, ~0u, 0}};
        const __m128 tail = _mm_load_ps(reinterpret_cast<const float*>(tailMasks[faceCount & 3]));
        const float* normalX = m_NormalX.data();
        const float* normalY = m_NormalY.data();
        const float* normalZ = m_NormalZ.data();
        const __m128 x = _mm_set1_ps(normalX[row]);
        const __m128 y = _mm_set1_ps(normalY[row]);
        const __m128 z = _mm_set1_ps(normalZ[row]);
        size_t column = 0;
        for (; column + 4 < padded; column += 4)
            _mm_storeu_ps(turns + column,
                          Turns(x, y, z, normalX + column, normalY + column, normalZ + column, keep, half));
        _mm_storeu_ps(turns + column,
                      _mm_and_ps(Turns(x, y, z, normalX + column, normalY + column, normalZ + column, keep, half),
                                 tail));
    }

    // An inner vertex of more faces than MatrixFaces: the rows each edge
    // needs are made for it, so that the scratch grows with the faces, not
    // with their square (the same floats as the rows of the block).
    void HubCost(int32_t vertex, size_t faceCount, size_t padded, const int32_t* neighbours, const int32_t* lengths,
                 uint32_t neighbourCount)
    {
        Fit(m_Turns, 3 * padded);
        float* first = m_Turns.data();
        float* second = first + padded;
        float* smallest = second + padded;
        int32_t target = -1;
        float best = 0.0f;
        for (uint32_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            float curvature;
            if (m_SideCount[neighbour] == 2) {
                TurnRow(m_FirstSides[2 * neighbour], faceCount, padded, first);
                TurnRow(m_FirstSides[2 * neighbour + 1], faceCount, padded, second);
                curvature = TwoSidedCurvature(first, padded, 0, 1);
            } else {
                std::fill_n(smallest, faceCount, 1.0f);
                for (size_t corner = 0; corner < 3 * faceCount; ++corner) {
                    if (m_CornerSlots[corner] != static_cast<int>(neighbour))
                        continue;
                    TurnRow(corner / 3, faceCount, padded, first);
                    for (size_t face = 0; face < faceCount; ++face)
                        smallest[face] = std::min(smallest[face], first[face]);
                }
                curvature = 0.001f;
                for (size_t face = 0; face < faceCount; ++face)
                    curvature = std::max(curvature, smallest[face]);
            }
            const float cost = Length(lengths, neighbour) * curvature;
            Offer(neighbours[neighbour], cost, target, best);
        }
        SetCost(vertex, target, best);
    }

    // The same for a vertex of at most 4 x Chunks faces and 16 neighbours
    // (nearly all of them), in locals. A neighbour's sides are the entries
    // of the face list whose face holds it, one bit each: all corners of
    // four faces are compared with it at once, and a face holding it twice
    // still counts once.
    template <int Chunks>
    void SmallCost(int32_t vertex, const int32_t* faces, size_t faceCount, const int32_t* neighbours,
                   const int32_t* lengths, uint32_t neighbourCount)
    {
        constexpr int Width = 4 * Chunks;
        // Corners in 16-bit lanes, eight faces to a compare; lanes past the
        // last face hold the vertex itself, which is never its own
        // neighbour, and a normal of 0.
        constexpr int Halves = (Width + 7) / 8;
        alignas(16) uint16_t held[3][8 * Halves];
        alignas(16) float normalX[Width], normalY[Width], normalZ[Width];
        const __m128i self = Face::Key(vertex);
        for (int half = 0; half < Halves; ++half)
            for (int corner = 0; corner < 3; ++corner)
                _mm_store_si128(reinterpret_cast<__m128i*>(held[corner] + 8 * half), self);
        for (int chunk = 0; chunk < Chunks; ++chunk) {
            _mm_store_ps(normalX + 4 * chunk, _mm_setzero_ps());
            _mm_store_ps(normalY + 4 * chunk, _mm_setzero_ps());
            _mm_store_ps(normalZ + 4 * chunk, _mm_setzero_ps());
        }
        for (size_t entry = 0; entry < faceCount; ++entry) {
            const size_t faceIndex = static_cast<size_t>(faces[entry]);
            const NuVector& normal = m_Normals[faceIndex].Value;
            normalX[entry] = normal.x;
            normalY[entry] = normal.y;
            normalZ[entry] = normal.z;
            const uint16_t* corners = m_Faces[faceIndex].Corners;
            held[0][entry] = corners[0];
            held[1][entry] = corners[1];
            held[2][entry] = corners[2];
        }
        __m128i columns[3][Halves];
        for (int corner = 0; corner < 3; ++corner)
            for (int half = 0; half < Halves; ++half)
                columns[corner][half] = _mm_load_si128(reinterpret_cast<const __m128i*>(held[corner] + 8 * half));
        uint32_t sides[16];
        uint32_t border = 0;
        for (uint32_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            const uint32_t mask = FacesHolding(columns, Face::Key(neighbours[neighbour]));
            sides[neighbour] = mask;
            // One side (one bit set): on the border.
            border |= static_cast<uint32_t>((mask ^ (mask - 1)) > mask - 1);
        }
        int32_t target = -1;
        float best = 0.0f;
        if (border) {
            TakeShortestEdge(vertex, neighbours, lengths, neighbourCount);
            return;
        }
        const __m128 keep = _mm_set1_ps(1.002f);
        const __m128 half = _mm_set1_ps(0.5f);
        alignas(16) float turns[Width][Width];
        // Up to eight faces the count of groups of four is the template's.
        const size_t chunks = Chunks <= 2 ? size_t(Chunks) : (faceCount + 3) / 4;
        for (size_t row = 0; row < faceCount; ++row) {
            const __m128 x = _mm_set1_ps(normalX[row]);
            const __m128 y = _mm_set1_ps(normalY[row]);
            const __m128 z = _mm_set1_ps(normalZ[row]);
            for (size_t chunk = 0; chunk < chunks; ++chunk) {
                const size_t column = 4 * chunk;
                _mm_store_ps(turns[row] + column,
                             Turns(x, y, z, normalX + column, normalY + column, normalZ + column, keep, half));
            }
        }
        // A side's turns are capped at 1, and in lanes past the last face at
        // 0, below every curvature (what those lanes hold is never read
        // otherwise).
        alignas(16) static const uint32_t tailMasks[4][4] = {
            {~0u, ~0u, ~0u, ~0u}, {~0u, 0, 0, 0}, {~0u, ~0u, 0, 0}, {~0u, ~0u, ~0u, 0}};
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 caps[Chunks];
        for (int chunk = 0; chunk < Chunks; ++chunk)
            caps[chunk] = one;
        caps[chunks - 1] = _mm_and_ps(one, _mm_load_ps(reinterpret_cast<const float*>(tailMasks[faceCount & 3])));
        for (uint32_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            const uint32_t mask = sides[neighbour];
            const uint32_t rest = mask & (mask - 1);
            float curvature;
            if (rest != 0 && (rest & (rest - 1)) == 0) {
                const float* first = turns[__builtin_ctz(mask)];
                const float* second = turns[__builtin_ctz(rest)];
                __m128 largest = _mm_set1_ps(0.001f);
                for (size_t chunk = 0; chunk < chunks; ++chunk)
                    largest = _mm_max_ps(_mm_min_ps(_mm_load_ps(second + 4 * chunk),
                                                    _mm_min_ps(_mm_load_ps(first + 4 * chunk), caps[chunk])),
                                         largest);
                largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(1, 0, 3, 2)));
                largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(2, 3, 0, 1)));
                curvature = _mm_cvtss_f32(largest);
            } else {
                curvature = SidesCurvature(turns, faceCount, mask);
            }
            const float cost = Length(lengths, neighbour) * curvature;
            Offer(neighbours[neighbour], cost, target, best);
        }
        SetCost(vertex, target, best);
    }

    // SmallCost for five to 8 x Eights faces, eight lanes at a time: each
    // lane's turn is made by the same operations in the same order, and
    // the largest of the capped lanes (none NaN) is the same in any order.
    template <int Eights>
    [[gnu::target("avx2")]] void WideCost(int32_t vertex, const int32_t* faces, size_t faceCount,
                                          const int32_t* neighbours, const int32_t* lengths, uint32_t neighbourCount)
    {
        constexpr int Width = 8 * Eights;
        alignas(32) float normalX[Width], normalY[Width], normalZ[Width];
        // Each eight's normals and corners are loaded by face number (on the
        // processors measured plain loads beat gathers): lanes past the last
        // face (face 0 there) get a normal of 0 and the vertex itself in
        // every corner, which is never its own neighbour.
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m128i self = Face::Key(vertex);
        static_assert(sizeof(NuVector) == 3 * sizeof(float) && sizeof(FaceNormal4) == 4 * sizeof(float) &&
                          sizeof(Face) == 8,
                      "normals of four floats, faces of four corners");
        const FaceNormal4* normals = m_Normals.data();
        const Face* faceCorners = m_Faces.data();
        __m128i columns[3][Eights];
        for (int eight = 0; eight < Eights; ++eight) {
            const __m256i live =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(faceCount) - 8 * eight), lane);
            alignas(32) int32_t index[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(index), _mm256_maskload_epi32(faces + 8 * eight, live));
            // Eight normals of four floats, turned into columns.
            __m256 pairs[4];
#pragma GCC unroll 4
            for (int first = 0; first < 4; ++first)
                pairs[first] = _mm256_insertf128_ps(
                    _mm256_castps128_ps256(_mm_load_ps(&normals[index[first]].Value.x)),
                    _mm_load_ps(&normals[index[first + 4]].Value.x), 1);
            const __m256 pair0 = pairs[0], pair1 = pairs[1], pair2 = pairs[2], pair3 = pairs[3];
            const __m256 xy01 = _mm256_unpacklo_ps(pair0, pair1);
            const __m256 zw01 = _mm256_unpackhi_ps(pair0, pair1);
            const __m256 xy23 = _mm256_unpacklo_ps(pair2, pair3);
            const __m256 zw23 = _mm256_unpackhi_ps(pair2, pair3);
            const __m256 kept = _mm256_castsi256_ps(live);
            _mm256_store_ps(normalX + 8 * eight, _mm256_and_ps(_mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(1, 0, 1, 0)), kept));
            _mm256_store_ps(normalY + 8 * eight, _mm256_and_ps(_mm256_shuffle_ps(xy01, xy23, _MM_SHUFFLE(3, 2, 3, 2)), kept));
            _mm256_store_ps(normalZ + 8 * eight, _mm256_and_ps(_mm256_shuffle_ps(zw01, zw23, _MM_SHUFFLE(1, 0, 1, 0)), kept));
            // Eight faces of four 16-bit corners, turned into columns.
            __m128i quads[8];
#pragma GCC unroll 8
            for (int face = 0; face < 8; ++face)
                quads[face] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(faceCorners[index[face]].Corners));
            const __m128i ab = _mm_unpacklo_epi16(quads[0], quads[1]);
            const __m128i cd = _mm_unpacklo_epi16(quads[2], quads[3]);
            const __m128i ef = _mm_unpacklo_epi16(quads[4], quads[5]);
            const __m128i gh = _mm_unpacklo_epi16(quads[6], quads[7]);
            const __m128i frontLow = _mm_unpacklo_epi32(ab, cd);
            const __m128i frontHigh = _mm_unpacklo_epi32(ef, gh);
            const __m128i backLow = _mm_unpackhi_epi32(ab, cd);
            const __m128i backHigh = _mm_unpackhi_epi32(ef, gh);
            const __m128i live16 =
                _mm_packs_epi32(_mm256_castsi256_si128(live), _mm256_extracti128_si256(live, 1));
            columns[0][eight] = _mm_blendv_epi8(self, _mm_unpacklo_epi64(frontLow, frontHigh), live16);
            columns[1][eight] = _mm_blendv_epi8(self, _mm_unpackhi_epi64(frontLow, frontHigh), live16);
            columns[2][eight] = _mm_blendv_epi8(self, _mm_unpacklo_epi64(backLow, backHigh), live16);
        }
        const __m256 keep = _mm256_set1_ps(1.002f);
        const __m256 half = _mm256_set1_ps(0.5f);
        alignas(32) float turns[Width][Width];
        // Up to eight faces every row, written out, so that the loop's end is
        // known; past eight the rows there are (the rows past the last face
        // are never read).
        const size_t rows = Eights == 1 ? size_t(Width) : faceCount;
#pragma GCC unroll 8
        for (size_t row = 0; row < rows; ++row) {
            const __m256 x = _mm256_broadcast_ss(normalX + row);
            const __m256 y = _mm256_broadcast_ss(normalY + row);
            const __m256 z = _mm256_broadcast_ss(normalZ + row);
            for (int eight = 0; eight < Eights; ++eight) {
                const size_t column = 8 * static_cast<size_t>(eight);
                const __m256 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(x, _mm256_load_ps(normalX + column)),
                                                               _mm256_mul_ps(y, _mm256_load_ps(normalY + column))),
                                                 _mm256_mul_ps(z, _mm256_load_ps(normalZ + column)));
                _mm256_store_ps(turns[row] + column, _mm256_mul_ps(_mm256_sub_ps(keep, dot), half));
            }
        }
        // Caps of 1, and of 0 in lanes past the last face.
        alignas(32) static const uint32_t capBits[24] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0, 0, 0, 0,
                                                         0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0};
        const __m256 one = _mm256_set1_ps(1.0f);
        __m256 caps[Eights];
        for (int eight = 0; eight < Eights; ++eight) {
            const size_t valid = std::min<size_t>(faceCount - std::min<size_t>(faceCount, 8 * size_t(eight)), 8);
            caps[eight] = _mm256_and_ps(one, _mm256_loadu_ps(reinterpret_cast<const float*>(capBits + 8 - valid)));
        }
        // The sides and the cost of each edge in one walk: an edge of one
        // side (one bit) puts the vertex on the border, where what was made
        // is dropped. The first edge is always taken (Offer's first offer),
        // then one strictly cheaper: the cost stays in its register.
        __m128 best;
        if (!WideEdgeCost(columns, turns, caps, faceCount, neighbours[0], lengths, best)) {
            TakeShortestEdge(vertex, neighbours, lengths, neighbourCount);
            return;
        }
        int32_t target = neighbours[0];
        for (uint32_t neighbour = 1; neighbour < neighbourCount; ++neighbour) {
            __m128 cost;
            if (!WideEdgeCost(columns, turns, caps, faceCount, neighbours[neighbour], lengths + neighbour, cost)) {
                TakeShortestEdge(vertex, neighbours, lengths, neighbourCount);
                return;
            }
            // cmpltss is false for a NaN, as < is; the lanes above the first
            // are never read.
            const __m128 take = _mm_cmplt_ss(cost, best);
            target ^= (target ^ neighbours[neighbour]) & _mm_cvtsi128_si32(_mm_castps_si128(take));
            best = _mm_blendv_ps(best, cost, take);
        }
        SetCost(vertex, target, _mm_cvtss_f32(best));
    }

    // WideCost's cost of one edge, in the first lane, the length times the
    // curvature; false for an edge of one side (one bit), on the border.
    template <int Eights>
    [[gnu::target("avx2"), gnu::always_inline]] static inline bool
    WideEdgeCost(const __m128i (&columns)[3][Eights], const float (&turns)[8 * Eights][8 * Eights],
                 const __m256 (&caps)[Eights], size_t faceCount, int32_t neighbour, const int32_t* length, __m128& cost)
    {
        const uint32_t mask = FacesHolding(columns, Face::Key(neighbour));
        // The sides counted in one instruction (every processor with AVX2
        // has it).
        const int sides = __builtin_popcount(mask);
        __m128 curvature;
        // Two sides, the common case, first: the border's single side is
        // asked for only on the other path.
        if (sides == 2) [[likely]] {
            // Rows found by 32-bit offsets, which need no widening.
            const uint32_t firstRow = static_cast<uint32_t>(__builtin_ctz(mask)) * (8 * Eights);
            const uint32_t secondRow = static_cast<uint32_t>(__builtin_ctz(mask & (mask - 1))) * (8 * Eights);
            const float* first = &turns[0][0] + firstRow;
            const float* second = &turns[0][0] + secondRow;
            __m256 largest = _mm256_set1_ps(0.001f);
            for (int eight = 0; eight < Eights; ++eight)
                largest = _mm256_max_ps(_mm256_min_ps(_mm256_load_ps(second + 8 * eight),
                                                      _mm256_min_ps(_mm256_load_ps(first + 8 * eight), caps[eight])),
                                        largest);
            curvature = _mm_max_ps(_mm256_castps256_ps128(largest), _mm256_extractf128_ps(largest, 1));
            curvature = _mm_max_ps(curvature, _mm_shuffle_ps(curvature, curvature, _MM_SHUFFLE(1, 0, 3, 2)));
            curvature = _mm_max_ps(curvature, _mm_shuffle_ps(curvature, curvature, _MM_SHUFFLE(2, 3, 0, 1)));
        } else {
            if (sides == 1)
                return false;
            curvature = _mm_set_ss(SidesCurvature(turns, faceCount, mask));
        }
        cost = _mm_mul_ss(_mm_load_ss(reinterpret_cast<const float*>(length)), curvature);
        return true;
    }

    // The curvature of an edge whose sides are not exactly two faces: over
    // every face, the largest of its smallest turn towards a side.
    template <int Width>
    static float SidesCurvature(const float (&turns)[Width][Width], size_t faceCount, uint32_t mask)
    {
        float curvature = 0.001f;
        for (size_t face = 0; face < faceCount; ++face) {
            float smallest = 1.0f;
            for (uint32_t left = mask; left; left &= left - 1)
                smallest = std::min(smallest, turns[face][__builtin_ctz(left)]);
            curvature = std::max(curvature, smallest);
        }
        return curvature;
    }

    // (1.002 - n·m) / 2 for one normal against four, summed as Dot does.
    static __m128 Turns(__m128 x, __m128 y, __m128 z, const float* columnX, const float* columnY,
                        const float* columnZ, __m128 keep, __m128 half)
    {
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_loadu_ps(columnX)), _mm_mul_ps(y, _mm_loadu_ps(columnY))),
                                      _mm_mul_ps(z, _mm_loadu_ps(columnZ)));
        return _mm_mul_ps(_mm_sub_ps(keep, dot), half);
    }

    // The largest over the faces of the smallest turn to a side, at least
    // 0.001, for an edge of no side or of three and more.
    float Curvature(size_t faceCount, size_t stride, int slot) const
    {
        float curvature = 0.001f;
        for (size_t face = 0; face < faceCount; ++face) {
            const float* row = m_Turns.data() + face * stride;
            float smallest = 1.0f;
            for (size_t corner = 0; corner < 3 * faceCount; ++corner)
                if (m_CornerSlots[corner] == slot)
                    smallest = std::min(smallest, row[corner / 3]);
            curvature = std::max(curvature, smallest);
        }
        return curvature;
    }

    // The same for an edge between two faces, four faces at a time: the
    // turns are symmetric, so each side's row runs over the faces. minps
    // and maxps keep std::min's and std::max's answer for NaN (the running
    // value stays), a turn is never -0, and the largest of the rest is the
    // same in any order.
    static float TwoSidedCurvature(const float* turns, size_t stride, uint32_t firstSide, uint32_t secondSide)
    {
        const float* first = turns + firstSide * stride;
        const float* second = turns + secondSide * stride;
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 largest = _mm_set1_ps(0.001f);
        for (size_t face = 0; face < stride; face += 4) {
            __m128 smallest = _mm_min_ps(_mm_loadu_ps(first + face), one);
            smallest = _mm_min_ps(_mm_loadu_ps(second + face), smallest);
            largest = _mm_max_ps(smallest, largest);
        }
        largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(1, 0, 3, 2)));
        largest = _mm_max_ps(largest, _mm_shuffle_ps(largest, largest, _MM_SHUFFLE(2, 3, 0, 1)));
        return _mm_cvtss_f32(largest);
    }

    // Sifts the vertex in the slot up and then (where Down) down, holding
    // it aside: the entries it passes move one step each, to the places
    // step-by-step swaps would give them (empty slots move with the others,
    // and a vertex goes up past an empty parent).
    template <bool Down> void Sift(size_t slot)
    {
        HeapSlot* heap = m_Heap.data();
        int32_t* places = m_HeapIndex.data();
        const HeapSlot moving = heap[slot];
        while (slot > 0) {
            const size_t parent = (slot - 1) / 2;
            const HeapSlot above = heap[parent];
            if (!(above.Item < 0 || moving.Cost < above.Cost))
                break;
            heap[slot] = above;
            if (above.Item >= 0)
                places[static_cast<size_t>(above.Item)] = static_cast<int32_t>(slot);
            slot = parent;
        }
        const size_t size = m_Heap.size();
        while (Down) {
            const size_t left = 2 * slot + 1;
            const size_t right = left + 1;
            if (left >= size)
                break;
            // The left child only when it comes strictly first, chosen
            // without a branch. Empty slots sink below every vertex, whatever
            // its cost (NaN and infinite ones too), so the top is empty only
            // once all are taken.
            size_t child = left;
            if (right < size) {
                const HeapSlot first = heap[left];
                const HeapSlot second = heap[right];
                const bool takeLeft = (first.Item >= 0) & ((second.Item < 0) | (first.Cost < second.Cost));
                child = right - static_cast<size_t>(takeLeft);
            }
            const HeapSlot below = heap[child];
            if (!(below.Item >= 0 && below.Cost < moving.Cost))
                break;
            heap[slot] = below;
            places[static_cast<size_t>(below.Item)] = static_cast<int32_t>(slot);
            slot = child;
        }
        heap[slot] = moving;
        places[static_cast<size_t>(moving.Item)] = static_cast<int32_t>(slot);
    }

    // Takes the top out: the empty slot it leaves sinks to the bottom, each
    // step taking up the child a sift down would (the left one only when it
    // comes strictly first), so the places are a sift's. The choice of
    // child is a coin toss for the branch predictor, so it is made without
    // a branch.
    void SinkHole()
    {
        HeapSlot* heap = m_Heap.data();
        int32_t* places = m_HeapIndex.data();
        const size_t size = m_Heap.size();
        size_t slot = 0;
        // One step down: false where the hole stops above its children.
        const auto step = [&](size_t left) {
            const HeapSlot first = heap[left];
            const HeapSlot second = heap[left + 1];
            const bool takeLeft = (first.Item >= 0) & ((second.Item < 0) | (first.Cost < second.Cost));
            const size_t child = left + 1 - static_cast<size_t>(takeLeft);
            const HeapSlot taken = heap[child];
            if (taken.Item < 0)
                return false;
            heap[slot] = taken;
            places[static_cast<size_t>(taken.Item)] = static_cast<int32_t>(slot);
            slot = child;
            return true;
        };
        // The top levels, which every cut reads, stay in the cache: no
        // prefetch there. Then, while the slots three levels down all exist,
        // neither the bounds nor the children need testing; the bottom
        // levels take the full step.
        if (size >= 8 * CachedHeapSlots + 7) {
            while (slot < CachedHeapSlots)
                if (!step(2 * slot + 1)) {
                    heap[slot] = {};
                    return;
                }
            const size_t fullDepth = (size - 15) / 8;
            while (slot <= fullDepth) {
                _mm_prefetch(reinterpret_cast<const char*>(heap + 8 * slot + 7), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(heap + 8 * slot + 14), _MM_HINT_T0);
                if (!step(2 * slot + 1)) {
                    heap[slot] = {};
                    return;
                }
            }
        }
        for (;;) {
            const size_t left = 2 * slot + 1;
            const size_t right = left + 1;
            // Three levels down, whichever way the path goes: the lines of
            // the eight slots there are on their way while it gets there.
            // Near the bottom the last slot is asked for instead: no branch.
            const size_t below = 8 * slot + 7;
            _mm_prefetch(reinterpret_cast<const char*>(heap + std::min(below, size - 1)), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(heap + std::min(below + 7, size - 1)), _MM_HINT_T0);
            if (right >= size) {
                if (left < size && heap[left].Item >= 0) {
                    heap[slot] = heap[left];
                    places[static_cast<size_t>(heap[slot].Item)] = static_cast<int32_t>(slot);
                    slot = left;
                }
                break;
            }
            const HeapSlot first = heap[left];
            const HeapSlot second = heap[right];
            const bool takeLeft = (first.Item >= 0) & ((second.Item < 0) | (first.Cost < second.Cost));
            const size_t child = right - static_cast<size_t>(takeLeft);
            const HeapSlot taken = heap[child];
            if (taken.Item < 0)
                break;
            heap[slot] = taken;
            places[static_cast<size_t>(taken.Item)] = static_cast<int32_t>(slot);
            slot = child;
        }
        heap[slot] = {};
    }

    NuVector FaceNormal(const Face& face) const
    {
        const NuVector& first = m_Points[static_cast<size_t>(face.Corners[0])].Position;
        const NuVector a = m_Points[static_cast<size_t>(face.Corners[1])].Position - first;
        const NuVector b = m_Points[static_cast<size_t>(face.Corners[2])].Position - first;
        NuVector n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        const float length = std::sqrt(Dot(n, n));
        return length >= 1.1920929e-7f ? n * (1.0f / length) : n;
    }

    // The prefetches are made in place: a call to a function that only
    // prefetches has no effect the compiler keeps, so out of line the
    // calls would be dropped.
    [[gnu::always_inline]] void PrefetchRecord(int32_t vertex) const
    {
        const char* line = reinterpret_cast<const char*>(&m_Records[static_cast<size_t>(vertex)]);
        _mm_prefetch(line, _MM_HINT_T0);
        _mm_prefetch(line + 64, _MM_HINT_T0);
    }

    // A vertex's faces: corners and normals.
    [[gnu::always_inline]] void PrefetchFaces(const List& faces) const
    {
        for (uint32_t index = 0; index < faces.Size; ++index) {
            const size_t face = static_cast<size_t>(Items(faces)[index]);
            _mm_prefetch(reinterpret_cast<const char*>(&m_Faces[face]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(&m_Normals[face]), _MM_HINT_T0);
        }
    }

    // Cuts u onto its target v: the faces holding both go, u's other faces
    // move to v, and u's neighbours are ranked again.
    void Collapse(int32_t u)
    {
        const int32_t v = m_Points[static_cast<size_t>(u)].Target;
        if (v < 0) {
            --m_ListedCount;
            return;
        }
        if (m_Distinct)
            CollapseDistinct(u, v);
        else
            CollapseAny(u, v);
        --m_ListedCount;
        // The likely next cut's record came in during this one: its
        // neighbours' records are asked for while the costs below are made,
        // so that the next snapshot can ask for their faces at once.
        const int32_t next = m_Heap[0].Item;
        if (next >= 0) {
            const Record& coming = m_Records[static_cast<size_t>(next)];
            for (uint32_t index = 0; index < coming.Neighbours.Size; ++index)
                PrefetchRecord(Items(coming.Neighbours)[index]);
        }
        Rank(m_Snapshot);
    }

    // Ranks the vertices again that are still in the queue, in the order given.
    void Rank(const std::vector<int32_t>& vertices)
    {
        // Their queue slots, asked for together (a sift moves few of them).
        // The slot, its parent and its children: a sift starts there. Asked
        // without a branch: a vertex out of the queue asks for the top, a
        // slot without children for the last, both harmless.
        const size_t last = m_Heap.size() - 1;
        for (const int32_t vertex : vertices) {
            const size_t at = static_cast<size_t>(std::max(m_HeapIndex[static_cast<size_t>(vertex)], 0));
            _mm_prefetch(reinterpret_cast<const char*>(&m_Heap[at]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(&m_Heap[(at - static_cast<size_t>(at != 0)) / 2]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(&m_Heap[std::min(2 * at + 1, last)]), _MM_HINT_T0);
        }
        for (const int32_t vertex : vertices) {
            const int32_t slot = m_HeapIndex[static_cast<size_t>(vertex)];
            // Vertices out of the queue are cut already.
            if (slot < 0)
                continue;
            ComputeCost(vertex);
            m_Heap[static_cast<size_t>(slot)].Cost = m_Cost;
            Sift<true>(static_cast<size_t>(slot));
        }
    }

    // Takes u's neighbours as they were, and their records and u's faces
    // into the cache: all are read below, and the loads go out together.
    void TakeSnapshot(const Record& record)
    {
        m_Snapshot.assign(Items(record.Neighbours), Items(record.Neighbours) + record.Neighbours.Size);
        for (const int32_t neighbour : m_Snapshot) {
            PrefetchRecord(neighbour);
            _mm_prefetch(reinterpret_cast<const char*>(&m_Points[static_cast<size_t>(neighbour)]), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(&m_HeapIndex[static_cast<size_t>(neighbour)]), _MM_HINT_T0);
        }
        PrefetchFaces(record.Faces);
        // The faces the ranking reads, while the cut runs (see m_PrefetchRing).
        if (m_PrefetchRing)
            for (const int32_t neighbour : m_Snapshot)
                PrefetchFaces(m_Records[static_cast<size_t>(neighbour)].Faces);
    }

    // Drops the face, which holds u and v, from the lists of its two
    // corners other than u (the order they lose it in is no matter; u's own
    // list is the caller's), and the link between those two where no face
    // holds both any more.
    void DropSharedFace(int32_t u, int32_t faceIndex)
    {
        const Face& face = m_Faces[static_cast<size_t>(faceIndex)];
        const int32_t corners[3] = {face.Corners[0], face.Corners[1], face.Corners[2]};
        // The two corners other than u, in the face's order.
        const int32_t first = corners[0] != u ? corners[0] : corners[1];
        const int32_t second = corners[2] != u ? corners[2] : corners[1];
        m_FaceLevels[static_cast<size_t>(faceIndex)] = m_Level;
        Erase(m_Records[static_cast<size_t>(first)].Faces, faceIndex);
        Erase(m_Records[static_cast<size_t>(second)].Faces, faceIndex);
        UnlinkDistinctIfUnused(first, second);
    }

    // v's neighbours marked with this cut's level (unique to the cut),
    // once the shared faces have gone: while the faces move, v's list
    // changes only by the links MoveFace adds, which mark theirs too, so
    // whether a corner is v's neighbour is one load.
    [[gnu::always_inline]] void MarkTargetLinks(int32_t v)
    {
        const List& linked = m_Records[static_cast<size_t>(v)].Neighbours;
        int32_t* marks = m_LinkedToTarget.data();
        for (uint32_t index = 0; index < linked.Size; ++index)
            marks[static_cast<size_t>(Items(linked)[index])] = m_Level;
    }

    // Moves a face of u's that does not hold v onto v (see CollapseDistinct).
    [[gnu::always_inline]] void MoveFace(int32_t u, int32_t v, int32_t faceIndex)
    {
        PushBack(m_Records[static_cast<size_t>(v)].Faces, faceIndex);
        Face& face = m_Faces[static_cast<size_t>(faceIndex)];
        // The face holds u once (its lane found without a branch): v
        // takes its place.
        const __m128i held = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(face.Corners));
        const int place =
            __builtin_ctz(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(held, Face::Key(u))))) >> 1;
        face.Corners[place] = static_cast<uint16_t>(v);
        face.Corners[3] = face.Corners[0];
        const int32_t first = face.Corners[static_cast<int>(place == 0)];
        const int32_t second = face.Corners[2 - static_cast<int>(place == 2)];
        // The general cut's links between every two corners, corner by
        // corner in the face's order, less the one between the corners
        // other than v. Links stay both ways (u's aside) while faces
        // move, so a link to v that was missing is missing back too, and
        // wherever v stands in the face the lists come out the same: v's
        // gains the first corner and then the second where missing, and
        // each of them gains v. So v's marks are asked.
        if (m_LinkedToTarget[static_cast<size_t>(first)] != m_Level) {
            const int32_t length = EdgeLength(v, first);
            AppendNeighbour(v, first, length);
            AppendNeighbour(first, v, length);
            m_LinkedToTarget[static_cast<size_t>(first)] = m_Level;
        }
        if (m_LinkedToTarget[static_cast<size_t>(second)] != m_Level) {
            const int32_t length = EdgeLength(v, second);
            AppendNeighbour(v, second, length);
            AppendNeighbour(second, v, length);
            m_LinkedToTarget[static_cast<size_t>(second)] = m_Level;
        }
        m_Normals[static_cast<size_t>(faceIndex)].Value = FaceNormal(face);
    }

    // The cut when every face holds three distinct vertices, which a cut
    // keeps so (the faces that would hold v twice are the ones that go).
    // Then each face list holds exactly the faces holding its vertex, once,
    // and two vertices are neighbours exactly when a face holds both, so the
    // general cut's tests come out as known:
    // - a face that moves still holds its other two corners, which stay
    //   neighbours: only the links to v are made;
    // - whatever is left of u's links goes with u: a neighbour's link to u
    //   can outlive u's own only through a face that holds both, and such a
    //   face is in u's list. So u leaves every neighbour's list, at the end
    //   (dropping an item keeps the others' order, and no test below reads
    //   a list for u), and only the link between v and the third corner of
    //   a face that goes is tested.
    void CollapseDistinct(int32_t u, int32_t v)
    {
        Record& record = m_Records[static_cast<size_t>(u)];
        TakeSnapshot(record);
        // A face holding u and v is in u's list once. Which of u's faces
        // hold v is a coin toss for the branch predictor: they are marked
        // first without a branch, then dropped from the last. Up to 64 faces
        // u's list keeps them (nothing reads it before it empties), and the
        // faces left move from the last as the list would have held them;
        // past that the list drops them (dropping one moves only the entries
        // after it, so the places still to be asked hold).
        const uint32_t faceCount = record.Faces.Size;
        const int32_t* faces = Items(record.Faces);
        if (faceCount <= 64) {
            const __m128i key = Face::Key(v);
            uint64_t holding = 0;
            for (uint32_t index = 0; index < faceCount; ++index)
                holding |= static_cast<uint64_t>(m_Faces[static_cast<size_t>(faces[index])].Contains(key)) << index;
            uint64_t kept = (faceCount == 64 ? ~uint64_t(0) : (uint64_t(1) << faceCount) - 1) & ~holding;
            while (holding != 0) {
                const uint32_t index = 63u - static_cast<uint32_t>(__builtin_clzll(holding));
                holding &= ~(uint64_t(1) << index);
                DropSharedFace(u, faces[index]);
            }
            MarkTargetLinks(v);
            while (kept != 0) {
                const uint32_t index = 63u - static_cast<uint32_t>(__builtin_clzll(kept));
                kept &= ~(uint64_t(1) << index);
                MoveFace(u, v, faces[index]);
            }
        } else {
            for (size_t index = faceCount; index-- > 0;)
                if (m_Faces[static_cast<size_t>(faces[index])].Contains(v)) {
                    DropSharedFace(u, faces[index]);
                    EraseAt(record.Faces, static_cast<uint32_t>(index));
                }
            MarkTargetLinks(v);
            for (size_t index = record.Faces.Size; index-- > 0;)
                MoveFace(u, v, faces[index]);
        }
        record.Faces.Size = 0;
        if (m_Wide)
            LeaveNeighboursWide(u);
        else
            for (const int32_t neighbour : m_Snapshot)
                EraseNeighbour(neighbour, u);
        record.Neighbours.Size = 0;
    }

    // EraseNeighbour's edit of a list of at most eight items in eight lanes:
    // the first occurrence found by one compare, and the items and lengths
    // from there to the one before the last moved down one by one permute
    // each, the other lanes stored back as they were. Eight items can be
    // read from every list: a short list's in the record, a pooled one's in
    // its room of sixteen at least.
    [[gnu::target("avx2"), gnu::always_inline]] static inline void EraseShortNeighbour(List& list, int32_t value)
    {
        const uint32_t size = list.Size;
        int32_t* items = Items(list);
        const __m256i held = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(items));
        const unsigned found = static_cast<unsigned>(_mm256_movemask_ps(
                                   _mm256_castsi256_ps(_mm256_cmpeq_epi32(held, _mm256_set1_epi32(value))))) &
                               ((1u << size) - 1);
        if (found == 0)
            return;
        const int index = __builtin_ctz(found);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i takes = _mm256_and_si256(_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(index - 1)),
                                               _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(size) - 1), lane));
        // A lane that takes reads its successor (the mask is -1 there).
        const __m256i from = _mm256_sub_epi32(lane, takes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(items), _mm256_permutevar8x32_epi32(held, from));
        int32_t* lengths = items + list.Capacity;
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(lengths),
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lengths)), from));
        list.Size = size - 1;
    }

    // The same for a list of nine to sixteen items, which lies in the pool
    // with room for sixteen at least (its lengths too): two groups of eight,
    // the first group's last lane taking the second's first.
    [[gnu::target("avx2"), gnu::always_inline]] static inline void EraseMiddleNeighbour(List& list, int32_t value)
    {
        const uint32_t size = list.Size;
        int32_t* items = Items(list);
        const __m256i key = _mm256_set1_epi32(value);
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(items));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(items + 8));
        const unsigned found =
            (static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(low, key)))) |
             (static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(high, key)))) << 8)) &
            ((1u << size) - 1);
        if (found == 0)
            return;
        const int index = __builtin_ctz(found);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        const __m256i first = _mm256_set1_epi32(index - 1);
        const __m256i last = _mm256_set1_epi32(static_cast<int>(size) - 1);
        const __m256i upper = _mm256_add_epi32(lane, _mm256_set1_epi32(8));
        const __m256i takesLow = _mm256_and_si256(_mm256_cmpgt_epi32(lane, first), _mm256_cmpgt_epi32(last, lane));
        // The last place (never below size - 1, at most 15) takes nothing.
        const __m256i takesHigh = _mm256_and_si256(_mm256_cmpgt_epi32(upper, first), _mm256_cmpgt_epi32(last, upper));
        ShiftSixteen(items, takesLow, takesHigh);
        ShiftSixteen(items + list.Capacity, takesLow, takesHigh);
        list.Size = size - 1;
    }

    // Sixteen items where the lanes that take read their successors.
    [[gnu::target("avx2"), gnu::always_inline]] static inline void ShiftSixteen(int32_t* at, __m256i takesLow,
                                                                                 __m256i takesHigh)
    {
        const __m256i after = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7);
        const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i back = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 8));
        const __m256i frontNext = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(front, after),
                                                     _mm256_permutevar8x32_epi32(back, _mm256_setzero_si256()), 0x80);
        const __m256i backNext = _mm256_permutevar8x32_epi32(back, after);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(front, frontNext, takesLow));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 8), _mm256_blendv_epi8(back, backNext, takesHigh));
    }

    // u leaves its neighbours' lists as EraseNeighbour has it, lists of up
    // to sixteen items in eight lanes.
    [[gnu::target("avx2")]] void LeaveNeighboursWide(int32_t u)
    {
        for (const int32_t neighbour : m_Snapshot) {
            List& list = m_Records[static_cast<size_t>(neighbour)].Neighbours;
            if (list.Size <= Inline)
                EraseShortNeighbour(list, u);
            else if (list.Size <= 2 * Inline)
                EraseMiddleNeighbour(list, u);
            else
                EraseNeighbour(neighbour, u);
        }
    }

    // The cut on any mesh, damaged ones too. The walks over u's faces read
    // them by place while the list shrinks, as they always have: a face
    // holding u twice drops two entries at once, and the walk then reads
    // the entries left past the end, which still hold faces.
    void CollapseAny(int32_t u, int32_t v)
    {
        Record& record = m_Records[static_cast<size_t>(u)];
        TakeSnapshot(record);
        for (size_t index = record.Faces.Size; index-- > 0;) {
            const int32_t faceIndex = Items(record.Faces)[index];
            const Face& face = m_Faces[static_cast<size_t>(faceIndex)];
            if (!face.Contains(v))
                continue;
            const int32_t corners[3] = {face.Corners[0], face.Corners[1], face.Corners[2]};
            for (const int32_t corner : corners)
                Erase(m_Records[static_cast<size_t>(corner)].Faces, faceIndex);
            UnlinkIfUnused(corners[0], corners[1]);
            UnlinkIfUnused(corners[0], corners[2]);
            UnlinkIfUnused(corners[1], corners[2]);
        }
        for (size_t index = record.Faces.Size; index-- > 0;) {
            const int32_t faceIndex = Items(record.Faces)[index];
            EraseAt(record.Faces, static_cast<uint32_t>(index));
            PushBack(m_Records[static_cast<size_t>(v)].Faces, faceIndex);
            Face& face = m_Faces[static_cast<size_t>(faceIndex)];
            for (int corner = 0; corner < 3; ++corner)
                if (face.Corners[corner] == u)
                    face.Corners[corner] = static_cast<uint16_t>(v);
            face.Corners[3] = face.Corners[0];
            const int32_t corners[3] = {face.Corners[0], face.Corners[1], face.Corners[2]};
            for (const int32_t corner : corners)
                UnlinkIfUnused(u, corner);
            for (const int32_t corner : corners)
                for (const int32_t other : corners)
                    if (other != corner)
                        AddNeighbour(corner, other);
            m_Normals[static_cast<size_t>(faceIndex)].Value = FaceNormal(face);
        }
        for (uint32_t index = 0; index < record.Neighbours.Size; ++index)
            EraseNeighbour(Items(record.Neighbours)[index], u);
        record.Neighbours.Size = 0;
    }

    const int m_VertexCount;
    // Whether a cut asks for its neighbours' faces: only where the faces
    // outgrow a core's cache. Where they fit, most of them are there
    // already, and the prefetches cost more than the misses they spare.
    bool m_PrefetchRing = true;
    static constexpr size_t CachedFaceBytes = size_t(1) << 20;
    // The queue's slots above this one (six levels, 504 bytes) are read by
    // every cut and stay in the first-level cache.
    static constexpr size_t CachedHeapSlots = 63;
    // Whether the costs of vertices of five to sixteen faces are made eight
    // lanes at a time (the same floats: the same operations lane by lane),
    // and u's leaving its neighbours' lists of at most sixteen items too.
    const bool m_Wide;
    struct FreeRecords {
        void operator()(Record* records) const { ::operator delete[](records, std::align_val_t(alignof(Record))); }
    };
    std::unique_ptr<Record[], FreeRecords> m_Records;
    std::vector<Point> m_Points;
    // The cost ComputeCost made last.
    float m_Cost = 0.0f;
    // Each vertex's place in the queue, or -1: apart from the records, as
    // each step of a sift writes one.
    std::vector<int32_t> m_HeapIndex;
    size_t m_ListedCount = 0;
    // Whether every face that takes part holds three distinct vertices.
    bool m_Distinct = true;
    std::vector<Face> m_Faces;
    std::vector<FaceNormal4> m_Normals;
    // The final index of the cut under way, and the one each face went at.
    int32_t m_Level = 0;
    std::vector<int32_t> m_FaceLevels;
    Blocks<int32_t> m_ItemBlocks;
    std::vector<HeapSlot> m_Heap;
    // ComputeCost's and Collapse's scratch, kept between calls.
    std::vector<uint32_t> m_SideCount;
    std::vector<uint32_t> m_FirstSides;
    std::vector<int32_t> m_CornerSlots;
    std::vector<float> m_NormalX;
    std::vector<float> m_NormalY;
    std::vector<float> m_NormalZ;
    std::vector<float> m_Turns;
    std::vector<int32_t> m_Snapshot;
    // The level of the last cut whose target had the vertex as a neighbour
    // while its faces moved (see CollapseDistinct), -1 before any.
    std::vector<int32_t> m_LinkedToTarget;
};

} // namespace

void AllowWideEdgeCollapseCosts(bool allow) { wideCostsAllowed = allow; }

void OrderEdgeCollapses(const NuVector* positions, int vertexCount, const uint16_t* corners,
                        const NuVector* faceNormals, int faceCount, XArray<int32_t>& collapseMap,
                        XArray<int32_t>& finalIndex, XArray<int32_t>* faceLevels)
{
    EdgeCollapser collapser(positions, vertexCount, corners, faceNormals, faceCount);
    collapser.Run(collapseMap, finalIndex);
    if (faceLevels)
        collapser.FaceLevels(*faceLevels);
}

// Below the first level only the highest corner moves at each level it
// names (the corners are distinct, so it is alone there), one step down its
// chain: the face goes at the level of the highest corner whose step lands
// on another. The first level also takes every corner past the last vertex.
int FaceLifetime(const uint16_t* corners, const int32_t* collapseMap, int mapSize, int vertexCount)
{
    int high = corners[0];
    int middle = corners[1];
    int low = corners[2];
    if (high == middle || middle == low || high == low)
        return 0;
    if (vertexCount <= 1)
        return 1;
    const auto next = [&](int vertex) {
        const int target = vertex < mapSize ? collapseMap[vertex] : 0;
        return target >= 0 && target < vertex ? target : 0;
    };
    const int top = vertexCount - 1;
    if (high >= top || middle >= top || low >= top) {
        for (int* corner : {&high, &middle, &low})
            while (*corner >= top)
                *corner = next(*corner);
        if (high == middle || middle == low || high == low)
            return 1;
    }
    // Highest first.
    if (high < middle)
        std::swap(high, middle);
    if (middle < low)
        std::swap(middle, low);
    if (high < middle)
        std::swap(high, middle);
    for (;;) {
        const int moved = next(high);
        if (moved == middle || moved == low)
            return vertexCount - high;
        if (moved > middle) {
            high = moved;
        } else if (moved > low) {
            high = middle;
            middle = moved;
        } else {
            high = middle;
            middle = low;
            low = moved;
        }
    }
}
