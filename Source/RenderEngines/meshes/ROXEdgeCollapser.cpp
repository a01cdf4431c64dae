#include "ROXEdgeCollapser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <emmintrin.h>

namespace {

// The collapser's records by index. Every list keeps the order and the
// duplicates the ranking depends on: a vertex's first cheapest neighbour is
// its target, and the order faces and neighbours were added in decides the
// order of later ones. The lists of all vertices share one pool; a full list
// moves to the pool's end with twice the room, so a collapse allocates
// nothing once the pool has grown to the mesh.
class EdgeCollapser
{
public:
    EdgeCollapser(const NuVector* positions, int vertexCount, const uint16_t* corners,
                  const NuVector* faceNormals, int faceCount)
        : m_VertexCount(vertexCount)
    {
        const size_t vertices = static_cast<size_t>(std::max(vertexCount, 0));
        const size_t faces = static_cast<size_t>(std::max(faceCount, 0));
        m_Positions.assign(positions, positions + vertices);
        m_Records.resize(vertices);
        m_Target.assign(vertices, -1);
        m_Cost.assign(vertices, 0.0f);
        m_HeapIndex.assign(vertices, -1);
        m_Listed.assign(vertices, 1);
        m_ListedCount = vertices;
        m_Faces.resize(faces);
        // Room for each vertex's first lists, counted from its corners.
        std::vector<uint32_t> entries(vertices, 0);
        for (size_t face = 0; face < faces; ++face) {
            const uint16_t* held = corners + 3 * face;
            if (held[0] < vertexCount && held[1] < vertexCount && held[2] < vertexCount)
                for (int corner = 0; corner < 3; ++corner)
                    ++entries[held[corner]];
        }
        size_t room = 0;
        for (size_t vertex = 0; vertex < vertices; ++vertex)
            room += 2 * (entries[vertex] + 4);
        m_Pool.reserve(2 * room + 64);
        for (size_t vertex = 0; vertex < vertices; ++vertex) {
            Open(m_Records[vertex].Faces, entries[vertex] + 4);
            Open(m_Records[vertex].Neighbours, entries[vertex] + 4);
        }
        for (size_t index = 0; index < faces; ++index) {
            const uint16_t* held = corners + 3 * index;
            if (!(held[0] < vertexCount && held[1] < vertexCount && held[2] < vertexCount))
                continue;
            Face& face = m_Faces[index];
            for (int corner = 0; corner < 3; ++corner)
                face.Corners[corner] = held[corner];
            face.Normal = faceNormals[index];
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
            m_Heap.push_back({m_Cost[static_cast<size_t>(vertex)], vertex});
            SiftUp(m_Heap.size() - 1);
        }
        collapseMap.Resize(vertexCount);
        XArray<int32_t> recorded;
        recorded.Resize(vertexCount);
        finalIndex.Resize(vertexCount);
        while (m_ListedCount > 0) {
            const int32_t top = m_Heap.empty() ? -1 : m_Heap[0].Item;
            if (top < 0)
                break;
            m_Heap[0] = {};
            m_HeapIndex[static_cast<size_t>(top)] = -1;
            SiftDown(0);
            const int final = static_cast<int>(m_ListedCount) - 1;
            finalIndex[top] = final;
            recorded[final] = m_Target[static_cast<size_t>(top)];
            Collapse(top);
        }
        for (int index = 0; index < vertexCount; ++index)
            collapseMap[index] = recorded[index] >= 0 ? finalIndex[recorded[index]] : 0;
    }

private:
    struct List {
        uint32_t Start = 0;
        uint32_t Size = 0;
        uint32_t Capacity = 0;
    };
    struct Record {
        List Faces;
        List Neighbours;
    };
    struct Face {
        int32_t Corners[3] = {-1, -1, -1};
        NuVector Normal;
        bool Contains(int32_t vertex) const
        {
            return Corners[0] == vertex || Corners[1] == vertex || Corners[2] == vertex;
        }
    };
    // The queue keeps each vertex's cost beside it: a sift reads no vertex.
    struct HeapSlot {
        float Cost = 0.0f;
        int32_t Item = -1;
    };

    int32_t* Items(const List& list) { return m_Pool.data() + list.Start; }

    void Open(List& list, uint32_t capacity)
    {
        list.Start = static_cast<uint32_t>(m_Pool.size());
        list.Size = 0;
        list.Capacity = capacity;
        m_Pool.resize(m_Pool.size() + capacity);
    }

    void PushBack(List& list, int32_t value)
    {
        if (list.Size == list.Capacity) {
            const List old = list;
            Open(list, std::max<uint32_t>(8, 2 * old.Capacity));
            std::memcpy(Items(list), Items(old), sizeof(int32_t) * old.Size);
            list.Size = old.Size;
        }
        m_Pool[list.Start + list.Size++] = value;
    }

    // As a vector's erase: the items after it move down one, and the slot
    // past the new end keeps what it held.
    void EraseAt(List& list, uint32_t index)
    {
        int32_t* items = Items(list);
        std::memmove(items + index, items + index + 1, sizeof(int32_t) * (list.Size - index - 1));
        --list.Size;
    }

    // The first occurrence, if any.
    void Erase(List& list, int32_t value)
    {
        const int32_t* items = Items(list);
        for (uint32_t index = 0; index < list.Size; ++index)
            if (items[index] == value) {
                EraseAt(list, index);
                return;
            }
    }

    bool Holds(const List& list, int32_t value)
    {
        const int32_t* items = Items(list);
        for (uint32_t index = 0; index < list.Size; ++index)
            if (items[index] == value)
                return true;
        return false;
    }

    void AddNeighbour(int32_t vertex, int32_t other)
    {
        List& neighbours = m_Records[static_cast<size_t>(vertex)].Neighbours;
        if (!Holds(neighbours, other))
            PushBack(neighbours, other);
    }

    // Whether a face of the one holds the other.
    bool Linked(int32_t from, int32_t to)
    {
        const List& faces = m_Records[static_cast<size_t>(from)].Faces;
        const int32_t* items = Items(faces);
        for (uint32_t index = 0; index < faces.Size; ++index)
            if (m_Faces[static_cast<size_t>(items[index])].Contains(to))
                return true;
        return false;
    }

    // Drops the link both ways unless a face of the one still holds the other.
    void UnlinkIfUnused(int32_t first, int32_t second)
    {
        if (!Linked(first, second))
            Erase(m_Records[static_cast<size_t>(first)].Neighbours, second);
        if (!Linked(second, first))
            Erase(m_Records[static_cast<size_t>(second)].Neighbours, first);
    }

    static float Dot(const NuVector& a, const NuVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // The place of a vertex among the neighbours, whose numbers stand in
    // m_Ids padded with -1 to a multiple of four.
    int SlotOf(int32_t vertex, size_t chunks) const
    {
        const __m128i key = _mm_set1_epi32(vertex);
        for (size_t chunk = 0; chunk < chunks; ++chunk) {
            const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_Ids.data() + 4 * chunk));
            const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(ids, key)));
            if (mask)
                return static_cast<int>(4 * chunk) + __builtin_ctz(static_cast<unsigned>(mask));
        }
        return -1;
    }

    template <typename T> static void Fit(std::vector<T>& scratch, size_t size)
    {
        if (scratch.size() < size)
            scratch.resize(std::max(size, 2 * scratch.size()));
    }

    // A vertex's cost is its cheapest edge: the edge's length, times on an
    // inner vertex the largest turn from any of its faces to the nearer of
    // the faces the edge lies on (the sides). A vertex is on the border when
    // some edge has one side. The turns between two faces are met once per
    // neighbour, so they are worked out once per vertex.
    void ComputeCost(int32_t vertex)
    {
        const Record& record = m_Records[static_cast<size_t>(vertex)];
        const size_t neighbourCount = record.Neighbours.Size;
        int32_t& target = m_Target[static_cast<size_t>(vertex)];
        float& best = m_Cost[static_cast<size_t>(vertex)];
        target = -1;
        if (neighbourCount == 0) {
            best = -0.01f;
            return;
        }
        const size_t faceCount = record.Faces.Size;
        const int32_t* faces = Items(record.Faces);
        const int32_t* neighbours = Items(record.Neighbours);
        const size_t idChunks = (neighbourCount + 3) / 4;
        Fit(m_Ids, 4 * idChunks);
        std::memcpy(m_Ids.data(), neighbours, sizeof(int32_t) * neighbourCount);
        for (size_t pad = neighbourCount; pad < 4 * idChunks; ++pad)
            m_Ids[pad] = -1;
        // Each neighbour's sides by place in the vertex's face list: the
        // count, the first two, and for each corner its neighbour (a corner
        // repeated in a face counts once).
        Fit(m_SideCount, neighbourCount);
        Fit(m_FirstSides, 2 * neighbourCount);
        Fit(m_CornerSlots, 3 * faceCount);
        std::fill_n(m_SideCount.data(), neighbourCount, 0u);
        const size_t padded = (faceCount + 3) & ~size_t(3);
        Fit(m_NormalX, padded);
        Fit(m_NormalY, padded);
        Fit(m_NormalZ, padded);
        for (size_t entry = 0; entry < faceCount; ++entry) {
            const Face& face = m_Faces[static_cast<size_t>(faces[entry])];
            m_NormalX[entry] = face.Normal.x;
            m_NormalY[entry] = face.Normal.y;
            m_NormalZ[entry] = face.Normal.z;
            for (int corner = 0; corner < 3; ++corner) {
                const int32_t held = face.Corners[corner];
                int slot = -1;
                // The vertex is never its own neighbour.
                if (held != vertex && (corner < 1 || held != face.Corners[0]) &&
                    (corner < 2 || held != face.Corners[1]))
                    slot = SlotOf(held, idChunks);
                m_CornerSlots[3 * entry + static_cast<size_t>(corner)] = slot;
                if (slot >= 0) {
                    uint32_t& count = m_SideCount[static_cast<size_t>(slot)];
                    if (count < 2)
                        m_FirstSides[2 * static_cast<size_t>(slot) + count] = static_cast<uint32_t>(entry);
                    ++count;
                }
            }
        }
        bool border = false;
        for (size_t neighbour = 0; neighbour < neighbourCount; ++neighbour)
            border = border || m_SideCount[neighbour] == 1;
        const NuVector position = m_Positions[static_cast<size_t>(vertex)];
        if (border) {
            for (size_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
                const int32_t other = neighbours[neighbour];
                const NuVector d = m_Positions[static_cast<size_t>(other)] - position;
                const float cost = std::sqrt(Dot(d, d));
                if (target < 0 || cost < best) {
                    target = other;
                    best = cost;
                }
            }
            return;
        }
        // Row r holds the turns from face r to every face, four at a time;
        // a turn is the same float whichever face comes first. Lanes past
        // the last face hold 0, below every curvature.
        for (size_t pad = faceCount; pad < padded; ++pad)
            m_NormalX[pad] = m_NormalY[pad] = m_NormalZ[pad] = 0.0f;
        Fit(m_Turns, faceCount * padded);
        const __m128 keep = _mm_set1_ps(1.002f);
        const __m128 half = _mm_set1_ps(0.5f);
        alignas(16) static const uint32_t tailMasks[4][4] = {
            {~0u, ~0u, ~0u, ~0u}, {~0u, 0, 0, 0}, {~0u, ~0u, 0, 0}, {~0u, ~0u, ~0u, 0}};
        const __m128 tail = _mm_load_ps(reinterpret_cast<const float*>(tailMasks[faceCount & 3]));
        for (size_t row = 0; row < faceCount; ++row) {
            const __m128 x = _mm_set1_ps(m_NormalX[row]);
            const __m128 y = _mm_set1_ps(m_NormalY[row]);
            const __m128 z = _mm_set1_ps(m_NormalZ[row]);
            float* turns = m_Turns.data() + row * padded;
            for (size_t column = 0; column < padded; column += 4) {
                const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_loadu_ps(m_NormalX.data() + column)),
                                                         _mm_mul_ps(y, _mm_loadu_ps(m_NormalY.data() + column))),
                                              _mm_mul_ps(z, _mm_loadu_ps(m_NormalZ.data() + column)));
                __m128 turn = _mm_mul_ps(_mm_sub_ps(keep, dot), half);
                if (column + 4 == padded)
                    turn = _mm_and_ps(turn, tail);
                _mm_storeu_ps(turns + column, turn);
            }
        }
        for (size_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            const int32_t other = neighbours[neighbour];
            const NuVector d = m_Positions[static_cast<size_t>(other)] - position;
            const float length = std::sqrt(Dot(d, d));
            const uint32_t sideCount = m_SideCount[neighbour];
            const float curvature =
                sideCount == 2
                    ? TwoSidedCurvature(m_Turns.data(), padded, m_FirstSides[2 * neighbour],
                                        m_FirstSides[2 * neighbour + 1])
                    : Curvature(faceCount, padded, static_cast<int>(neighbour));
            const float cost = length * curvature;
            if (target < 0 || cost < best) {
                target = other;
                best = cost;
            }
        }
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

    // Empty slots sink below every vertex, whatever its cost (NaN and
    // infinite ones too), so the top is empty only once all are taken.
    bool Before(size_t slot, size_t other) const
    {
        if (slot >= m_Heap.size() || m_Heap[slot].Item < 0)
            return false;
        return other >= m_Heap.size() || m_Heap[other].Item < 0 || m_Heap[slot].Cost < m_Heap[other].Cost;
    }

    void Place(size_t slot, const HeapSlot& entry)
    {
        m_Heap[slot] = entry;
        if (entry.Item >= 0)
            m_HeapIndex[static_cast<size_t>(entry.Item)] = static_cast<int32_t>(slot);
    }

    void SiftUp(size_t slot)
    {
        while (slot > 0) {
            const size_t parent = (slot - 1) / 2;
            if (!Before(slot, parent))
                break;
            const HeapSlot moving = m_Heap[slot];
            Place(slot, m_Heap[parent]);
            Place(parent, moving);
            slot = parent;
        }
    }

    void SiftDown(size_t slot)
    {
        for (;;) {
            const size_t left = 2 * slot + 1;
            const size_t right = left + 1;
            if (left >= m_Heap.size())
                break;
            size_t child;
            if (Before(left, right))
                child = left;
            else
                child = right < m_Heap.size() ? right : left;
            if (!Before(child, slot))
                break;
            const HeapSlot moving = m_Heap[slot];
            Place(slot, m_Heap[child]);
            Place(child, moving);
            slot = child;
        }
    }

    void Unlist(int32_t vertex)
    {
        if (m_Listed[static_cast<size_t>(vertex)]) {
            m_Listed[static_cast<size_t>(vertex)] = 0;
            --m_ListedCount;
        }
    }

    NuVector FaceNormal(const Face& face) const
    {
        const NuVector& first = m_Positions[static_cast<size_t>(face.Corners[0])];
        const NuVector a = m_Positions[static_cast<size_t>(face.Corners[1])] - first;
        const NuVector b = m_Positions[static_cast<size_t>(face.Corners[2])] - first;
        NuVector n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        const float length = std::sqrt(Dot(n, n));
        return length >= 1.1920929e-7f ? n * (1.0f / length) : n;
    }

    // Cuts u onto its target v: the faces holding both go, u's other faces
    // move to v, and u's neighbours are ranked again. The walks over u's
    // faces read them by place while the list shrinks, as they always have:
    // a face holding u twice drops two entries at once, and the walk then
    // reads the entries left past the end, which still hold faces.
    void Collapse(int32_t u)
    {
        const int32_t v = m_Target[static_cast<size_t>(u)];
        if (v < 0) {
            Unlist(u);
            return;
        }
        Record& record = m_Records[static_cast<size_t>(u)];
        m_Snapshot.assign(Items(record.Neighbours), Items(record.Neighbours) + record.Neighbours.Size);
        for (size_t index = record.Faces.Size; index-- > 0;) {
            const int32_t faceIndex = Items(record.Faces)[index];
            const Face& face = m_Faces[static_cast<size_t>(faceIndex)];
            if (!face.Contains(v))
                continue;
            for (const int32_t corner : face.Corners)
                Erase(m_Records[static_cast<size_t>(corner)].Faces, faceIndex);
            UnlinkIfUnused(face.Corners[0], face.Corners[1]);
            UnlinkIfUnused(face.Corners[0], face.Corners[2]);
            UnlinkIfUnused(face.Corners[1], face.Corners[2]);
        }
        for (size_t index = record.Faces.Size; index-- > 0;) {
            const int32_t faceIndex = Items(record.Faces)[index];
            EraseAt(record.Faces, static_cast<uint32_t>(index));
            PushBack(m_Records[static_cast<size_t>(v)].Faces, faceIndex);
            Face& face = m_Faces[static_cast<size_t>(faceIndex)];
            for (int32_t& corner : face.Corners)
                if (corner == u)
                    corner = v;
            for (const int32_t corner : face.Corners)
                UnlinkIfUnused(u, corner);
            for (const int32_t corner : face.Corners)
                for (const int32_t other : face.Corners)
                    if (other != corner)
                        AddNeighbour(corner, other);
            face.Normal = FaceNormal(face);
        }
        for (uint32_t index = 0; index < record.Neighbours.Size; ++index)
            Erase(m_Records[static_cast<size_t>(Items(record.Neighbours)[index])].Neighbours, u);
        record.Neighbours.Size = 0;
        Unlist(u);
        for (const int32_t neighbour : m_Snapshot) {
            const int32_t slot = m_HeapIndex[static_cast<size_t>(neighbour)];
            if (!m_Listed[static_cast<size_t>(neighbour)] || slot < 0)
                continue;
            ComputeCost(neighbour);
            m_Heap[static_cast<size_t>(slot)].Cost = m_Cost[static_cast<size_t>(neighbour)];
            SiftUp(static_cast<size_t>(slot));
            SiftDown(static_cast<size_t>(m_HeapIndex[static_cast<size_t>(neighbour)]));
        }
    }

    const int m_VertexCount;
    std::vector<NuVector> m_Positions;
    std::vector<Record> m_Records;
    std::vector<int32_t> m_Target;
    std::vector<float> m_Cost;
    std::vector<int32_t> m_HeapIndex;
    std::vector<uint8_t> m_Listed;
    size_t m_ListedCount = 0;
    std::vector<Face> m_Faces;
    std::vector<int32_t> m_Pool;
    std::vector<HeapSlot> m_Heap;
    // ComputeCost's and Collapse's scratch, kept between calls.
    std::vector<int32_t> m_Ids;
    std::vector<uint32_t> m_SideCount;
    std::vector<uint32_t> m_FirstSides;
    std::vector<int32_t> m_CornerSlots;
    std::vector<float> m_NormalX;
    std::vector<float> m_NormalY;
    std::vector<float> m_NormalZ;
    std::vector<float> m_Turns;
    std::vector<int32_t> m_Snapshot;
};

} // namespace

void OrderEdgeCollapses(const NuVector* positions, int vertexCount, const uint16_t* corners,
                        const NuVector* faceNormals, int faceCount, XArray<int32_t>& collapseMap,
                        XArray<int32_t>& finalIndex)
{
    EdgeCollapser collapser(positions, vertexCount, corners, faceNormals, faceCount);
    collapser.Run(collapseMap, finalIndex);
}
