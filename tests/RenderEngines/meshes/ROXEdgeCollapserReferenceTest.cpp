#include <gtest/gtest.h>

#include "ROXEdgeCollapser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <emmintrin.h>

namespace {

// The collapser as it was before its records became flat lists, over
// pointers and one vector per vertex: the oracle of the order and the map.
class ReferenceCollapser
{
public:
    ReferenceCollapser(const NuVector* positions, int vertexCount, const uint16_t* corners,
                       const NuVector* faceNormals, int faceCount)
        : m_Positions(positions), m_VertexCount(vertexCount), m_Corners(corners), m_InputNormals(faceNormals),
          m_FaceCount(faceCount)
    {
    }

    void Run(XArray<int32_t>& collapseMap, XArray<int32_t>& finalIndex)
    {
        const int vertexCount = m_VertexCount;
        const int faceCount = m_FaceCount;
        m_Vertices.resize(static_cast<size_t>(vertexCount));
        m_Faces.resize(static_cast<size_t>(faceCount));
        for (int index = 0; index < vertexCount; ++index) {
            Vertex& vertex = m_Vertices[index];
            vertex.Position = m_Positions[index];
            vertex.Original = index;
            vertex.ListIndex = index;
            m_List.push_back(&vertex);
        }
        const uint16_t* corners = m_Corners;
        for (int index = 0; index < faceCount; ++index) {
            Face& face = m_Faces[index];
            bool valid = true;
            for (int corner = 0; corner < 3; ++corner)
                valid = valid && corners[3 * index + corner] < vertexCount;
            if (!valid)
                continue;
            for (int corner = 0; corner < 3; ++corner)
                face.Corners[corner] = &m_Vertices[corners[3 * index + corner]];
            face.Normal = m_InputNormals[index];
            for (Vertex* vertex : face.Corners) {
                vertex->Faces.push_back(&face);
                for (Vertex* other : face.Corners)
                    if (other != vertex)
                        AddNeighbour(vertex, other);
            }
        }
        for (Vertex& vertex : m_Vertices) {
            ComputeCost(vertex);
            vertex.HeapIndex = static_cast<int>(m_Heap.size());
            m_Heap.push_back({vertex.Cost, &vertex});
            SiftUp(vertex.HeapIndex);
        }
        collapseMap.Resize(vertexCount);
        XArray<int32_t> recorded;
        recorded.Resize(vertexCount);
        finalIndex.Resize(vertexCount);
        while (!m_List.empty()) {
            Vertex* top = m_Heap.empty() ? nullptr : m_Heap[0].Item;
            if (!top)
                break;
            m_Heap[0] = {};
            top->HeapIndex = -1;
            SiftDown(0);
            const int final = static_cast<int>(m_List.size()) - 1;
            finalIndex[top->Original] = final;
            recorded[final] = top->Target ? top->Target->Original : -1;
            Collapse(top);
        }
        for (int index = 0; index < vertexCount; ++index)
            collapseMap[index] = recorded[index] >= 0 ? finalIndex[recorded[index]] : 0;
    }

private:
    struct Face;
    struct Vertex {
        NuVector Position;
        int Original = 0;
        std::vector<Vertex*> Neighbours;
        std::vector<Face*> Faces;
        Vertex* Target = nullptr;
        float Cost = 0.0f;
        int ListIndex = -1;
        int HeapIndex = -1;
        // While a cost is made: the stamp of the vertex it is made for, and
        // this vertex's place among that vertex's neighbours.
        uint32_t Mark = 0;
        uint32_t MarkSlot = 0;
    };
    struct Face {
        Vertex* Corners[3] = {};
        NuVector Normal;
        bool Contains(const Vertex* vertex) const
        {
            return Corners[0] == vertex || Corners[1] == vertex || Corners[2] == vertex;
        }
    };

    // The queue keeps each vertex's cost beside it: a sift reads no vertex.
    struct HeapSlot {
        float Cost = 0.0f;
        Vertex* Item = nullptr;
    };

    static void AddNeighbour(Vertex* vertex, Vertex* other)
    {
        if (std::find(vertex->Neighbours.begin(), vertex->Neighbours.end(), other) == vertex->Neighbours.end())
            vertex->Neighbours.push_back(other);
    }

    static void Erase(std::vector<Vertex*>& list, Vertex* vertex)
    {
        auto found = std::find(list.begin(), list.end(), vertex);
        if (found != list.end())
            list.erase(found);
    }

    static void Erase(std::vector<Face*>& list, Face* face)
    {
        auto found = std::find(list.begin(), list.end(), face);
        if (found != list.end())
            list.erase(found);
    }

    // Drops the link both ways unless a face of the one still holds the other.
    static void UnlinkIfUnused(Vertex* first, Vertex* second)
    {
        for (auto [from, to] : {std::pair{first, second}, std::pair{second, first}}) {
            bool linked = false;
            for (Face* face : from->Faces)
                linked = linked || face->Contains(to);
            if (!linked)
                Erase(from->Neighbours, to);
        }
    }

    static float Dot(const NuVector& a, const NuVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // A vertex's cost is its cheapest edge: the edge's length, times on an
    // inner vertex the largest turn from any of its faces to the nearer of
    // the faces the edge lies on. The turns between two faces are met once
    // per neighbour, so they are worked out once per vertex; each value is
    // the same float the per-edge form gives.
    void ComputeCost(Vertex& vertex)
    {
        vertex.Target = nullptr;
        if (vertex.Neighbours.empty()) {
            vertex.Cost = -0.01f;
            return;
        }
        vertex.Cost = 1000000.0f;
        const std::vector<Face*>& faces = vertex.Faces;
        const size_t faceCount = faces.size();
        const size_t neighbourCount = vertex.Neighbours.size();
        // The faces' corners and normals side by side, read once.
        m_FaceCorners.resize(3 * faceCount);
        m_FaceNormals.resize(faceCount);
        for (size_t face = 0; face < faceCount; ++face) {
            for (int corner = 0; corner < 3; ++corner)
                m_FaceCorners[3 * face + corner] = faces[face]->Corners[corner];
            m_FaceNormals[face] = faces[face]->Normal;
        }
        const Vertex* const* corners = m_FaceCorners.data();
        // For each neighbour, the faces (by place in the vertex's list)
        // holding it, in that order: counted, then placed, from one walk
        // over the corners each time (a corner repeated in a face counts once).
        ++m_Mark;
        for (size_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            vertex.Neighbours[neighbour]->Mark = m_Mark;
            vertex.Neighbours[neighbour]->MarkSlot = static_cast<uint32_t>(neighbour);
        }
        auto slotOf = [&](size_t face, int corner) -> int {
            const Vertex* held = corners[3 * face + corner];
            if (held->Mark != m_Mark)
                return -1;
            for (int earlier = 0; earlier < corner; ++earlier)
                if (corners[3 * face + earlier] == held)
                    return -1;
            return static_cast<int>(held->MarkSlot);
        };
        m_SideStart.assign(neighbourCount + 1, 0);
        for (size_t face = 0; face < faceCount; ++face)
            for (int corner = 0; corner < 3; ++corner) {
                const int slot = slotOf(face, corner);
                if (slot >= 0)
                    ++m_SideStart[static_cast<size_t>(slot) + 1];
            }
        bool border = false;
        for (size_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            border = border || m_SideStart[neighbour + 1] == 1;
            m_SideStart[neighbour + 1] += m_SideStart[neighbour];
        }
        m_SideCursor.assign(m_SideStart.begin(), m_SideStart.end() - 1);
        m_Sides.resize(m_SideStart[neighbourCount]);
        for (size_t face = 0; face < faceCount; ++face)
            for (int corner = 0; corner < 3; ++corner) {
                const int slot = slotOf(face, corner);
                if (slot >= 0)
                    m_Sides[m_SideCursor[static_cast<size_t>(slot)]++] = static_cast<uint32_t>(face);
            }
        if (!border) {
            m_Turns.resize(faceCount * faceCount);
            const NuVector* normals = m_FaceNormals.data();
            for (size_t row = 0; row < faceCount; ++row)
                for (size_t column = row; column < faceCount; ++column) {
                    const float turn = (1.002f - Dot(normals[row], normals[column])) * 0.5f;
                    m_Turns[row * faceCount + column] = turn;
                    m_Turns[column * faceCount + row] = turn;
                }
        }
        for (size_t neighbour = 0; neighbour < neighbourCount; ++neighbour) {
            Vertex* other = vertex.Neighbours[neighbour];
            const NuVector d = other->Position - vertex.Position;
            const float length = std::sqrt(Dot(d, d));
            float cost = length * 1.0f;
            if (!border) {
                const uint32_t* sides = m_Sides.data() + m_SideStart[neighbour];
                const size_t sideCount = m_SideStart[neighbour + 1] - m_SideStart[neighbour];
                const float curvature = sideCount == 2 ? TwoSidedCurvature(m_Turns.data(), faceCount, sides)
                                                       : Curvature(m_Turns.data(), faceCount, sides, sideCount);
                cost = length * curvature;
            }
            if (!vertex.Target || cost < vertex.Cost) {
                vertex.Target = other;
                vertex.Cost = cost;
            }
        }
    }

    // The largest over the faces of the smallest turn to a side, at least 0.001.
    static float Curvature(const float* turns, size_t faceCount, const uint32_t* sides, size_t sideCount)
    {
        float curvature = 0.001f;
        for (size_t face = 0; face < faceCount; ++face) {
            const float* row = turns + face * faceCount;
            float smallest = 1.0f;
            for (size_t side = 0; side < sideCount; ++side)
                smallest = std::min(smallest, row[sides[side]]);
            curvature = std::max(curvature, smallest);
        }
        return curvature;
    }

    // The same for an edge between two faces, four faces at a time: the
    // turns are symmetric, so each side's row runs over the faces. minps
    // and maxps keep std::min's and std::max's answer for NaN (the running
    // value stays), a turn is never -0, and the largest of the rest is the
    // same in any order.
    static float TwoSidedCurvature(const float* turns, size_t faceCount, const uint32_t* sides)
    {
        const float* first = turns + sides[0] * faceCount;
        const float* second = turns + sides[1] * faceCount;
        const __m128 one = _mm_set1_ps(1.0f);
        __m128 largest = _mm_set1_ps(0.001f);
        size_t face = 0;
        for (; face + 4 <= faceCount; face += 4) {
            __m128 smallest = _mm_min_ps(_mm_loadu_ps(first + face), one);
            smallest = _mm_min_ps(_mm_loadu_ps(second + face), smallest);
            largest = _mm_max_ps(smallest, largest);
        }
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, largest);
        float curvature = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
        for (; face < faceCount; ++face)
            curvature = std::max(curvature, std::min(std::min(1.0f, first[face]), second[face]));
        return curvature;
    }

    // Empty slots sink below every vertex, whatever its cost (NaN and
    // infinite ones too), so the top is empty only once all are taken.
    bool Before(size_t slot, size_t other) const
    {
        if (slot >= m_Heap.size() || !m_Heap[slot].Item)
            return false;
        return other >= m_Heap.size() || !m_Heap[other].Item || m_Heap[slot].Cost < m_Heap[other].Cost;
    }

    void Place(size_t slot, const HeapSlot& entry)
    {
        m_Heap[slot] = entry;
        Vertex* vertex = entry.Item;
        if (vertex)
            vertex->HeapIndex = static_cast<int>(slot);
    }

    void SiftUp(int start)
    {
        size_t slot = static_cast<size_t>(start);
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

    void SiftDown(int start)
    {
        size_t slot = static_cast<size_t>(start);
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

    void RemoveFromList(Vertex* vertex)
    {
        const int index = vertex->ListIndex;
        if (index < 0)
            return;
        Vertex* last = m_List.back();
        m_List[static_cast<size_t>(index)] = last;
        last->ListIndex = index;
        m_List.pop_back();
        vertex->ListIndex = -1;
    }

    static NuVector FaceNormal(const Face& face)
    {
        const NuVector a = face.Corners[1]->Position - face.Corners[0]->Position;
        const NuVector b = face.Corners[2]->Position - face.Corners[0]->Position;
        NuVector n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
        const float length = std::sqrt(Dot(n, n));
        return length >= 1.1920929e-7f ? n * (1.0f / length) : n;
    }

    void Collapse(Vertex* u)
    {
        Vertex* v = u->Target;
        if (!v) {
            RemoveFromList(u);
            return;
        }
        std::vector<Vertex*>& neighbours = m_Neighbours;
        neighbours.assign(u->Neighbours.begin(), u->Neighbours.end());
        for (size_t index = u->Faces.size(); index-- > 0;) {
            Face* face = u->Faces[index];
            if (!face->Contains(v))
                continue;
            for (Vertex* corner : face->Corners)
                Erase(corner->Faces, face);
            for (int first = 0; first < 3; ++first)
                for (int second = first + 1; second < 3; ++second)
                    UnlinkIfUnused(face->Corners[first], face->Corners[second]);
        }
        for (size_t index = u->Faces.size(); index-- > 0;) {
            Face* face = u->Faces[index];
            u->Faces.erase(u->Faces.begin() + static_cast<std::ptrdiff_t>(index));
            v->Faces.push_back(face);
            for (Vertex*& corner : face->Corners)
                if (corner == u)
                    corner = v;
            for (Vertex* corner : face->Corners)
                UnlinkIfUnused(u, corner);
            for (Vertex* corner : face->Corners)
                for (Vertex* other : face->Corners)
                    if (other != corner)
                        AddNeighbour(corner, other);
            face->Normal = FaceNormal(*face);
        }
        for (Vertex* neighbour : u->Neighbours)
            Erase(neighbour->Neighbours, u);
        u->Neighbours.clear();
        RemoveFromList(u);
        for (Vertex* neighbour : neighbours) {
            if (neighbour->ListIndex < 0 || neighbour->HeapIndex < 0)
                continue;
            ComputeCost(*neighbour);
            m_Heap[static_cast<size_t>(neighbour->HeapIndex)].Cost = neighbour->Cost;
            SiftUp(neighbour->HeapIndex);
            SiftDown(neighbour->HeapIndex);
        }
    }

    const NuVector* m_Positions;
    int m_VertexCount;
    const uint16_t* m_Corners;
    const NuVector* m_InputNormals;
    int m_FaceCount;
    std::vector<Vertex> m_Vertices;
    std::vector<Face> m_Faces;
    std::vector<Vertex*> m_List;
    std::vector<HeapSlot> m_Heap;
    // ComputeCost's scratch, kept between calls.
    std::vector<uint32_t> m_SideStart;
    std::vector<uint32_t> m_Sides;
    std::vector<uint32_t> m_SideCursor;
    uint32_t m_Mark = 0;
    std::vector<float> m_Turns;
    std::vector<const Vertex*> m_FaceCorners;
    std::vector<NuVector> m_FaceNormals;
    std::vector<Vertex*> m_Neighbours;
};


struct Soup
{
    std::vector<NuVector> Positions;
    std::vector<uint16_t> Corners;
    std::vector<NuVector> Normals;
};

NuVector Normal(const Soup& soup, size_t face)
{
    const uint16_t* held = &soup.Corners[3 * face];
    const size_t count = soup.Positions.size();
    if (held[0] >= count || held[1] >= count || held[2] >= count)
        return NuVector();
    const NuVector a = soup.Positions[held[1]] - soup.Positions[held[0]];
    const NuVector b = soup.Positions[held[2]] - soup.Positions[held[0]];
    const NuVector n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return length > 0.0f ? n * (1.0f / length) : n;
}

void MakeNormals(Soup& soup)
{
    soup.Normals.resize(soup.Corners.size() / 3);
    for (size_t face = 0; face < soup.Normals.size(); ++face)
        soup.Normals[face] = Normal(soup, face);
}

// A grid of side x side points with heights from the given function, its
// cells split either way at random (or all one way).
Soup Field(std::mt19937& random, int side, const std::function<float(int, int)>& height, bool mixedSplits)
{
    Soup soup;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            soup.Positions.emplace_back(float(x), float(y), height(x, y));
    auto add = [&](int a, int b, int c) {
        soup.Corners.insert(soup.Corners.end(),
                            { static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c) });
    };
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int v = y * side + x;
            if (mixedSplits && random() % 2) {
                add(v, v + 1, v + side);
                add(v + 1, v + side + 1, v + side);
            } else {
                add(v, v + 1, v + side + 1);
                add(v, v + side + 1, v + side);
            }
        }
    MakeNormals(soup);
    return soup;
}

// Fans around hubs of high valence, edges of three faces and more, a closed
// cap: inner vertices with twenty and more faces.
Soup Fans(std::mt19937& random, int rim)
{
    Soup soup;
    std::uniform_real_distribution<float> wobble(-0.2f, 0.2f);
    soup.Positions.emplace_back(0.0f, 0.0f, wobble(random));
    soup.Positions.emplace_back(0.0f, 0.0f, 1.0f + wobble(random));
    for (int index = 0; index < rim; ++index) {
        const float angle = 6.2831853f * float(index) / float(rim);
        soup.Positions.emplace_back(std::cos(angle), std::sin(angle), wobble(random));
    }
    for (int index = 0; index < rim; ++index) {
        const uint16_t a = static_cast<uint16_t>(2 + index), b = static_cast<uint16_t>(2 + (index + 1) % rim);
        soup.Corners.insert(soup.Corners.end(), { 0, a, b });
        if (random() % 4)
            soup.Corners.insert(soup.Corners.end(), { 1, b, a });
        if (random() % 5 == 0)
            soup.Corners.insert(soup.Corners.end(), { static_cast<uint16_t>(2 + (index + 5) % rim), a, b });
    }
    MakeNormals(soup);
    return soup;
}

// Random faces over a small cloud of few distinct points: repeated corners
// (a face holding a vertex twice or three times), repeated faces, corners
// past the end, non-finite positions and normals, unused vertices.
Soup Damaged(std::mt19937& random)
{
    Soup soup;
    const int count = 8 + static_cast<int>(random() % 80);
    std::uniform_int_distribution<int> coordinate(0, 4);
    for (int index = 0; index < count; ++index)
        soup.Positions.emplace_back(float(coordinate(random)), float(coordinate(random)),
                                    0.5f * float(coordinate(random)));
    const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
    for (int index = 0; index < 3; ++index) {
        NuVector& position = soup.Positions[random() % soup.Positions.size()];
        (random() % 2 ? position.x : position.z) = random() % 2 ? nan : -infinity;
    }
    std::uniform_int_distribution<int> corner(0, count + 2);
    const int faces = count + static_cast<int>(random() % (3 * count));
    for (int face = 0; face < faces; ++face) {
        uint16_t held[3];
        for (uint16_t& index : held)
            index = static_cast<uint16_t>(corner(random));
        switch (random() % 8) {
        case 0: held[1] = held[0]; break;
        case 1: held[2] = held[1] = held[0]; break;
        case 2:
            if (!soup.Corners.empty())
                std::copy_n(&soup.Corners[3 * (random() % (soup.Corners.size() / 3))], 3, held);
            break;
        default: break;
        }
        soup.Corners.insert(soup.Corners.end(), held, held + 3);
    }
    MakeNormals(soup);
    for (NuVector& normal : soup.Normals)
        switch (random() % 16) {
        case 0: normal = NuVector(nan, 0.0f, 1.0f); break;
        case 1: normal = NuVector(); break;
        case 2: normal = NuVector(-0.0f, -0.0f, -1.0f); break;
        default: break;
        }
    return soup;
}

// Every vertex's map entry and final index as the reference collapser's.
void ExpectOrdersAsTheReference(const Soup& soup)
{
    const int vertexCount = static_cast<int>(soup.Positions.size());
    const int faceCount = static_cast<int>(soup.Normals.size());
    XArray<int32_t> expectedMap, expectedFinal, map, final;
    ReferenceCollapser(soup.Positions.data(), vertexCount, soup.Corners.data(), soup.Normals.data(), faceCount)
        .Run(expectedMap, expectedFinal);
    OrderEdgeCollapses(soup.Positions.data(), vertexCount, soup.Corners.data(), soup.Normals.data(), faceCount, map,
                       final);
    ASSERT_EQ(map.Size(), expectedMap.Size());
    ASSERT_EQ(final.Size(), expectedFinal.Size());
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        ASSERT_EQ(final[vertex], expectedFinal[vertex]) << "vertex " << vertex;
        ASSERT_EQ(map[vertex], expectedMap[vertex]) << "vertex " << vertex;
    }
}

// The kinds of mesh the collapser is compared on, each with its count of seeds.
struct Kind {
    const char* Name;
    unsigned Seeds;
    std::function<Soup(std::mt19937&)> Make;
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds = {
        { "rough field", 60,
          [](std::mt19937& random) {
              std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
              return Field(random, 5 + static_cast<int>(random() % 20),
                           [&](int x, int y) { return std::sin(0.5f * float(x)) * std::cos(0.3f * float(y)) + jitter(random); },
                           true);
          } },
        { "flat field", 60,
          [](std::mt19937& random) {
              return Field(random, 3 + static_cast<int>(random() % 20), [](int, int) { return 0.0f; }, random() % 2 != 0);
          } },
        { "terraced field", 60,
          [](std::mt19937& random) {
              const int side = 4 + static_cast<int>(random() % 18);
              return Field(random, side, [&](int x, int y) { return float((x / 3 + y / 4) % 3); }, random() % 2 != 0);
          } },
        { "fans", 60, [](std::mt19937& random) { return Fans(random, 12 + static_cast<int>(random() % 30)); } },
        { "hub", 4, [](std::mt19937& random) { return Fans(random, 129 + static_cast<int>(random() % 100)); } },
        { "damaged", 60, Damaged },
    };
    return kinds;
}

// The new collapser gives the order and the map the old one gave, on every
// kind of mesh: ties everywhere (flat and terraced fields, where many
// vertices cost the same and the first cheapest edge and the queue's order
// decide), borders, closed and non-manifold fans with hubs of high valence
// (and of more faces than the turns are made for as one block), and damaged
// soups.
TEST(ROXEdgeCollapserReferenceTest, OrdersAsTheReferenceOnRandomMeshes)
{
    const std::vector<Kind>& kinds = Kinds();
    int compared = 0;
    for (unsigned seed = 1; seed <= 60; ++seed)
        for (const auto& [name, seeds, make] : kinds) {
            if (seed > seeds)
                continue;
            std::mt19937 random(seed);
            const Soup soup = make(random);
            SCOPED_TRACE(std::string(name) + " " + std::to_string(seed));
            ExpectOrdersAsTheReference(soup);
            if (testing::Test::HasFatalFailure())
                return;
            ++compared;
        }
    EXPECT_EQ(compared, 304);
}

// Vertex numbers run to the top of 16 bits (the collapser keeps corners and
// neighbours in 16-bit lanes): a rough field over the last numbers, every
// lower number unused, so that vertex 65535 is a corner and a neighbour.
TEST(ROXEdgeCollapserReferenceTest, OrdersAsTheReferenceWithVertexNumbersAtTheTopOfSixteenBits)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
        const Soup field = Field(random, 6 + static_cast<int>(random() % 14),
                                 [&](int x, int y) { return std::sin(0.5f * float(x)) * std::cos(0.3f * float(y)) + jitter(random); },
                                 true);
        Soup soup;
        const size_t first = 65536 - field.Positions.size();
        soup.Positions.assign(first, NuVector(-5.0f, -5.0f, 0.0f));
        soup.Positions.insert(soup.Positions.end(), field.Positions.begin(), field.Positions.end());
        for (const uint16_t corner : field.Corners)
            soup.Corners.push_back(static_cast<uint16_t>(first + corner));
        soup.Normals = field.Normals;
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectOrdersAsTheReference(soup);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Costs made eight lanes at a time (where the processor has them) and four
// at a time both give the reference's order and map: on every kind above,
// on fans whose hubs hold five to sixteen faces (edges of one, two and
// three faces), and on fields whose normals are wild (NaN, infinite, zero,
// huge, subnormal), so that turns of every sort meet the caps.
TEST(ROXEdgeCollapserReferenceTest, EightAndFourLaneCostsOrderAsTheReference)
{
    struct Restore {
        ~Restore() { AllowWideEdgeCollapseCosts(true); }
    } restore;
    std::vector<Kind> kinds = Kinds();
    kinds.push_back({ "small hubs", 40, [](std::mt19937& random) { return Fans(random, 5 + static_cast<int>(random() % 12)); } });
    kinds.push_back({ "wild normals", 40, [](std::mt19937& random) {
        std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
        Soup soup = Field(random, 4 + static_cast<int>(random() % 12),
                          [&](int x, int y) { return std::sin(0.5f * float(x)) * std::cos(0.3f * float(y)) + jitter(random); },
                          true);
        const float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
        for (NuVector& normal : soup.Normals)
            switch (random() % 10) {
            case 0: normal.y = nan; break;
            case 1: normal.x = random() % 2 ? infinity : -infinity; break;
            case 2: normal = NuVector(); break;
            case 3: normal = normal * 1e30f; break;
            case 4: normal = normal * 1e-41f; break;
            case 5: normal = NuVector(-0.0f, -0.0f, -0.0f); break;
            default: break;
            }
        return soup;
    } });
    int compared = 0;
    for (const bool wide : {false, true}) {
        AllowWideEdgeCollapseCosts(wide);
        for (const auto& [name, seeds, make] : kinds)
            for (unsigned seed = 1; seed <= seeds; ++seed) {
                std::mt19937 random(seed);
                const Soup soup = make(random);
                SCOPED_TRACE(std::string(wide ? "eight lanes, " : "four lanes, ") + name + " " + std::to_string(seed));
                ExpectOrdersAsTheReference(soup);
                if (testing::Test::HasFatalFailure())
                    return;
                ++compared;
            }
    }
    EXPECT_EQ(compared, 2 * (304 + 80));
}

// Fields whose faces outgrow a core's cache, where each cut also asks for
// its neighbours' faces ahead of the ranking: the order and the map are the
// reference's still, on a clean field and on one with faces that repeat a
// corner (the cut for any mesh).
TEST(ROXEdgeCollapserReferenceTest, OrdersAsTheReferenceOnFieldsLargerThanACache)
{
    for (unsigned seed = 1; seed <= 2; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
        Soup soup = Field(random, 148 + 2 * static_cast<int>(seed),
                          [&](int x, int y) { return std::sin(0.15f * float(x)) * std::cos(0.11f * float(y)) + jitter(random); },
                          seed == 2);
        if (seed == 2) {
            for (int face = 0; face < 40; ++face) {
                const uint16_t corner = static_cast<uint16_t>(random() % soup.Positions.size());
                soup.Corners.insert(soup.Corners.end(), { corner, corner, static_cast<uint16_t>(random() % soup.Positions.size()) });
                soup.Normals.push_back(soup.Normals[random() % soup.Normals.size()]);
            }
        }
        // Eight bytes of corners and sixteen of normal a face: past a megabyte.
        ASSERT_GT(soup.Normals.size() * 24, size_t(1) << 20);
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectOrdersAsTheReference(soup);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// The levels the cuts give the faces are the lifetimes the walk of the map
// gives them, on every kind of mesh; on meshes of distinct corners every
// face that takes part gets one, and on others none (the walk answers).
TEST(ROXEdgeCollapserReferenceTest, FaceLevelsOfTheCutsAreTheWalkedLifetimes)
{
    int levelled = 0;
    for (const auto& [name, seeds, make] : Kinds())
        for (unsigned seed = 1; seed <= seeds; ++seed) {
            std::mt19937 random(seed);
            const Soup soup = make(random);
            SCOPED_TRACE(std::string(name) + " " + std::to_string(seed));
            const int vertexCount = static_cast<int>(soup.Positions.size());
            const int faceCount = static_cast<int>(soup.Normals.size());
            XArray<int32_t> map, final, levels;
            OrderEdgeCollapses(soup.Positions.data(), vertexCount, soup.Corners.data(), soup.Normals.data(), faceCount,
                               map, final, &levels);
            ASSERT_EQ(levels.Size(), faceCount);
            bool distinct = true;
            for (int face = 0; face < faceCount; ++face) {
                const uint16_t* held = soup.Corners.data() + 3 * face;
                const bool takesPart = held[0] < vertexCount && held[1] < vertexCount && held[2] < vertexCount;
                distinct = distinct && (!takesPart || (held[0] != held[1] && held[0] != held[2] && held[1] != held[2]));
            }
            for (int face = 0; face < faceCount; ++face) {
                const uint16_t* held = soup.Corners.data() + 3 * face;
                const bool takesPart = held[0] < vertexCount && held[1] < vertexCount && held[2] < vertexCount;
                EXPECT_EQ(levels[face] >= 0, distinct && takesPart) << "face " << face;
                if (levels[face] < 0)
                    continue;
                uint16_t corners[3];
                for (int corner = 0; corner < 3; ++corner)
                    corners[corner] = static_cast<uint16_t>(final[held[corner]]);
                ASSERT_EQ(vertexCount - levels[face], FaceLifetime(corners, map.Begin(), map.Size(), vertexCount))
                    << "face " << face;
                ++levelled;
            }
        }
    EXPECT_GT(levelled, 20000);
}

// The face's lifetime as it was walked level by level (the steps down to
// the highest corner counted at once): the oracle of the event walk.
int WalkedFaceLifetime(const uint16_t* faceCorners, const int32_t* map, int mapSize, int vertexCount)
{
    int corners[3] = {faceCorners[0], faceCorners[1], faceCorners[2]};
    int steps = 0;
    while (corners[0] != corners[1] && corners[1] != corners[2] && corners[0] != corners[2] && steps <= vertexCount) {
        const int high = vertexCount - steps - 1;
        const int highest = std::max(corners[0], std::max(corners[1], corners[2]));
        if (high > 0 && highest < high) {
            steps += high - highest;
            continue;
        }
        for (int& corner : corners) {
            if (high <= 0) {
                corner = 0;
                continue;
            }
            while (corner >= high) {
                const int next = corner < mapSize ? map[corner] : 0;
                corner = next >= 0 && next < corner ? next : 0;
            }
        }
        ++steps;
    }
    return steps;
}

// Valid maps and damaged ones (entries at or above their vertex, negative,
// a map shorter or longer than the vertices), corners past the last vertex
// and repeated corners, down to meshes of no vertex.
TEST(ROXEdgeCollapserReferenceTest, FaceLifetimeIsTheLevelWalksAnswer)
{
    std::mt19937 random(7);
    int dying = 0;
    for (int mesh = 0; mesh < 4000; ++mesh) {
        const int vertexCount = static_cast<int>(random() % 40);
        const int damage = static_cast<int>(random() % 4);
        int mapSize = vertexCount;
        if (damage == 2)
            mapSize = std::max(0, vertexCount - static_cast<int>(random() % 4));
        else if (damage == 3)
            mapSize = vertexCount + static_cast<int>(random() % 4);
        std::vector<int32_t> map(static_cast<size_t>(mapSize) + 1, 0);
        for (int vertex = 1; vertex < mapSize; ++vertex) {
            map[static_cast<size_t>(vertex)] = static_cast<int32_t>(random() % static_cast<unsigned>(vertex));
            if (damage != 0 && random() % 6 == 0)
                map[static_cast<size_t>(vertex)] = static_cast<int32_t>(random() % 50) - 8;
        }
        for (int face = 0; face < 40; ++face) {
            const unsigned range = static_cast<unsigned>(vertexCount) + (damage != 0 ? 4u : 0u) + 1u;
            uint16_t corners[3];
            for (uint16_t& corner : corners)
                corner = static_cast<uint16_t>(random() % range);
            if (random() % 50 == 0)
                corners[random() % 3] = 65535;
            const int expected = WalkedFaceLifetime(corners, map.data(), mapSize, vertexCount);
            dying += expected > 1 ? 1 : 0;
            ASSERT_EQ(FaceLifetime(corners, map.data(), mapSize, vertexCount), expected)
                << "mesh " << mesh << " corners " << corners[0] << " " << corners[1] << " " << corners[2];
        }
    }
    EXPECT_GT(dying, 40000);
}

} // namespace
