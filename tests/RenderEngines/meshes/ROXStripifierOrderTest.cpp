// The vertex-cache order held against the plain form of its search, which
// scans the cache and scores every candidate again at every step: on random
// and damaged lists both must emit the very same triangles in the same order.
#include <gtest/gtest.h>

#include "ROXStripifier.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The search as first written: every step collects the candidates from the
// cached vertices' lists, oldest first, and scores each of them afresh. With
// a limit it stops after the step that reaches that many triangles.
class ScanningOptimizer
{
public:
    std::vector<uint16_t> Run(const std::vector<uint16_t>& indices, int vertexCount, int triangleCount, int cacheSize,
                              bool buildLists, int limit = -1)
    {
        // A negative vertex count becomes 0 and a cache size of 0 becomes 1, so Touch has a front
        // entry to evict whenever it finds the cache full.
        m_VertexCount = std::max(vertexCount, 0);
        m_CacheSize = std::max(cacheSize, 1);
        // The smaller of the requested count and what the list holds: a count of 12 on a list of
        // 10 faces gives 10, and -1 gives 0.
        const int triangles = std::min(std::max(triangleCount, 0), static_cast<int>(indices.size() / 3));
        m_Cached.assign(m_VertexCount, false);
        m_Emitted.assign(triangles, false);
        m_CandidateOf.assign(triangles, -1);
        m_Lists.assign(m_VertexCount, {});
        // Triangles enter each list in ascending order, which later settles ties. A face {5, 5, 7}
        // is listed twice under vertex 5, so vertex 5 alone gives it two hits. Corners past the
        // vertex count get no list and can never count as hits.
        if (buildLists)
            for (int triangle = 0; triangle < triangles; ++triangle)
                for (int corner = 0; corner < 3; ++corner)
                    if (indices[3 * triangle + corner] < m_VertexCount)
                        m_Lists[indices[3 * triangle + corner]].push_back(triangle);
        m_Fifo.clear();
        m_Output.clear();
        m_Data = indices.data();
        int emitted = 0;
        int firstUnemitted = 0;
        // Seeds the cache with vertex 0, so the first step prefers faces around that vertex.
        // Without it the first step would have no candidates and would take triangle 0.
        Touch(0);
        // Checked only between steps, so a step that emits several complete faces may carry the
        // output past the limit. Without a limit that cannot happen, since each triangle is
        // emitted once.
        const int last = limit >= 0 ? std::min(limit, triangles) : triangles;
        while (emitted < last) {
            Collect();
            if (!m_Candidates.empty()) {
                int highestHits = 1;
                for (const Candidate& candidate : m_Candidates)
                    highestHits = std::max(highestHits, candidate.Hits);
                // Three hits mean that every corner is already cached. All such candidates go out
                // in one step, in the order Collect found them, and the cache stays as it is
                // because a FIFO does not reorder on a hit.
                if (highestHits >= 3) {
                    for (const Candidate& candidate : m_Candidates)
                        if (candidate.Hits >= 3) {
                            Emit(candidate.Triangle, false);
                            ++emitted;
                        }
                } else {
                    // Starts above any score that can occur, so the first candidate always
                    // replaces it. The strict comparison below then keeps the earliest candidate
                    // on a tie: the one reached from the oldest cached vertex, then the one with
                    // the lowest triangle number.
                    int bestScore = 1000001;
                    int bestTriangle = m_Candidates.front().Triangle;
                    for (const Candidate& candidate : m_Candidates) {
                        const int score = Score(candidate.Triangle);
                        if (score < bestScore) {
                            bestScore = score;
                            bestTriangle = candidate.Triangle;
                        }
                    }
                    Emit(bestTriangle, true);
                    ++emitted;
                }
                // Collect needs every entry at -1 when it starts, as it takes any other value for
                // a position in the current candidates. Only this step's entries were set, so only
                // they are reset, and that must wait until Score has read them.
                for (const Candidate& candidate : m_Candidates)
                    m_CandidateOf[candidate.Triangle] = -1;
            } else {
                // Nothing unemitted is reachable from the cache, so the lowest unemitted triangle
                // starts a new region. The position only moves forward, and it stays in range
                // because emitted below last guarantees that a triangle is left.
                while (m_Emitted[firstUnemitted])
                    ++firstUnemitted;
                Emit(firstUnemitted, true);
                ++emitted;
            }
        }
        return m_Output;
    }

private:
    struct Candidate {
        int Triangle;
        int Hits;
    };

    // The range test comes first because damaged lists name corners past the end of m_Cached.
    bool IsCached(int vertex) const { return vertex >= 0 && vertex < m_VertexCount && m_Cached[vertex]; }

    // Enters a vertex as a FIFO does: one already cached keeps its age and is not moved to the
    // back. A corner out of range is ignored and takes no slot, though Emit still writes it to the
    // output.
    void Touch(int vertex)
    {
        if (vertex < 0 || vertex >= m_VertexCount || m_Cached[vertex])
            return;
        // Evicting before the push keeps the queue at or below the cache size, and clearing the
        // flag along with the entry keeps m_Cached equal to the queue's contents.
        if (static_cast<int>(m_Fifo.size()) >= m_CacheSize) {
            m_Cached[m_Fifo.front()] = false;
            m_Fifo.pop_front();
        }
        m_Cached[vertex] = true;
        m_Fifo.push_back(vertex);
    }

    void Emit(int triangle, bool touchCache)
    {
        m_Emitted[triangle] = true;
        for (int corner = 0; corner < 3; ++corner)
            m_Output.push_back(m_Data[3 * triangle + corner]);
        // Corners are touched in their order in the face, so a cache smaller than a face keeps the
        // last ones: with size 2, an uncached face {1, 2, 3} leaves 2 and 3.
        if (touchCache)
            for (int corner = 0; corner < 3; ++corner)
                Touch(m_Data[3 * triangle + corner]);
    }

    // Gathers the unemitted triangles around the cached vertices and counts, per triangle, the
    // corners reached. With 0 and 1 cached, lists {0, 4} and {4, 7} give triangle 0 one hit, 4 two
    // hits and 7 one hit, in that order.
    void Collect()
    {
        m_Candidates.clear();
        // Walking from the oldest entry to the newest fixes the candidates' order, and with it
        // both the ties in Run and the order in which complete faces are emitted.
        for (int vertex : m_Fifo) {
            std::vector<int>& list = m_Lists[vertex];
            bool added = false;
            for (int triangle : list) {
                if (m_Emitted[triangle])
                    continue;
                if (m_CandidateOf[triangle] >= 0) {
                    ++m_Candidates[m_CandidateOf[triangle]].Hits;
                } else {
                    m_CandidateOf[triangle] = static_cast<int>(m_Candidates.size());
                    m_Candidates.push_back({triangle, 1});
                    added = true;
                }
            }
            // A list that brought in no new candidate is emptied, even if it raised the hits of
            // candidates found through older vertices. From the next step on this vertex adds no
            // hits, so the emptying is part of the order that the tests compare.
            if (!added)
                list.clear();
        }
    }

    // Lower is better: the corners still to load, less the other candidates that loading one of
    // them would complete. One miss that completes two neighbours scores 1 - 2 = -1 and beats two
    // misses that complete none, which score 2. It reads the hits of the current Collect, so it is
    // valid only before Run resets m_CandidateOf.
    int Score(int triangle)
    {
        const int candidate = m_CandidateOf[triangle];
        const int misses = 3 - (candidate >= 0 ? m_Candidates[candidate].Hits : 0);
        if (misses <= 0)
            return 0;
        const int fifoSize = static_cast<int>(m_Fifo.size());
        // How many of the oldest entries the misses would push out. With cache 8, 7 entries and 2
        // misses it is 1; with 4 entries it is -2 and the loops below do nothing. The cap matters
        // for tiny caches: size 1, 1 entry and 2 misses would give 2, but only one entry exists.
        const int evicted = std::min(misses + fifoSize - m_CacheSize, fifoSize);
        // Only the flags are cleared, to look at the cache as it would be after loading; the queue
        // itself is untouched. The loop at the end sets the same flags again, so no return may
        // come between the two.
        for (int entry = 0; entry < evicted; ++entry)
            m_Cached[m_Fifo[entry]] = false;
        int completed = 0;
        const uint16_t* corners = m_Data + 3 * triangle;
        // A corner of this face that the simulated eviction removed counts as missing here too. A
        // missing corner repeated in the face is walked once per occurrence, so what it completes
        // is subtracted twice.
        for (int corner = 0; corner < 3; ++corner) {
            const int vertex = corners[corner];
            if (vertex >= m_VertexCount || m_Cached[vertex])
                continue;
            for (int other : m_Lists[vertex]) {
                // Emitted faces cannot be completed again, and only this step's candidates count,
                // so a neighbour that Collect did not reach gives no bonus.
                if (other == triangle || m_Emitted[other] || m_CandidateOf[other] < 0)
                    continue;
                const uint16_t* otherCorners = m_Data + 3 * other;
                // Only the one vertex being walked is taken as loaded. A neighbour that needs two
                // of this face's missing corners therefore does not count as completed.
                bool allCached = true;
                for (int otherCorner = 0; otherCorner < 3; ++otherCorner)
                    allCached = allCached && (otherCorners[otherCorner] == vertex || IsCached(otherCorners[otherCorner]));
                if (allCached)
                    --completed;
            }
        }
        for (int entry = 0; entry < evicted; ++entry)
            m_Cached[m_Fifo[entry]] = true;
        return misses + completed;
    }

    int m_VertexCount = 0;
    int m_CacheSize = 1;
    // Borrowed from the vector passed to Run, so it is valid only during that call.
    const uint16_t* m_Data = nullptr;
    // One flag per vertex, mirroring m_Fifo except while Score has some of them cleared.
    std::vector<bool> m_Cached;
    std::vector<bool> m_Emitted;
    // Position of a triangle in m_Candidates during a step, or -1 when it is not a candidate.
    std::vector<int> m_CandidateOf;
    // Triangles around each vertex. Emitted ones are skipped rather than removed, until Collect
    // empties a whole list.
    std::vector<std::vector<int>> m_Lists;
    std::deque<int> m_Fifo;
    std::vector<Candidate> m_Candidates;
    std::vector<uint16_t> m_Output;
};

// VertexCount and TriangleCount are what the optimizer is told, and they need not agree with
// Indices.
struct RandomList {
    std::string Kind;
    std::vector<uint16_t> Indices;
    int VertexCount = 0;
    int TriangleCount = 0;
};

// Lists of every damage the order must take as the scan took it: corners
// repeated within a face, faces repeated, corners past the vertex count,
// vertices no face names, a triangle count other than the list's, and small
// vertex ranges where scores tie everywhere.
RandomList MakeRandomList(std::mt19937& random, int round)
{
    // The bound must be above zero, which is why callers with a count that may be 0 add 1 to it.
    auto below = [&random](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
    RandomList list;
    switch (round % 4) {
    case 0: { // a soup over few vertices, some past the end
        list.Kind = "soup";
        list.VertexCount = 1 + below(40);
        // Up to three corner values lie past the count: with 10 vertices and a range of 13,
        // corners 10 to 12 have no vertex.
        const int range = list.VertexCount + below(4);
        const int faces = 1 + below(250);
        for (int face = 0; face < faces; ++face)
            for (int corner = 0; corner < 3; ++corner)
                list.Indices.push_back(static_cast<uint16_t>(below(range)));
        break;
    }
    case 1: { // a patch of a grid, shuffled, with holes, repeats and degenerate faces
        list.Kind = "patch";
        const int columns = 2 + below(14), rows = 2 + below(14);
        std::vector<std::array<int, 3>> faces;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                // With 4 columns, row 1 and column 2 give a = 7, b = 8, c = 12 and d = 13. The two
                // halves of a quad are dropped independently, so a hole may be a single triangle.
                const int a = row * (columns + 1) + column, b = a + 1, c = a + columns + 1, d = c + 1;
                if (below(10) != 0)
                    faces.push_back({a, b, d});
                if (below(10) != 0)
                    faces.push_back({a, d, c});
            }
        // Taken before the loop so that only first copies are drawn while the vector grows. With
        // fewer than 8 faces the loop does not run, so an empty patch never asks for a number
        // below 0.
        const size_t original = faces.size();
        for (size_t repeat = 0; repeat < original / 8; ++repeat)
            faces.push_back(faces[static_cast<size_t>(below(static_cast<int>(original)))]);
        for (auto& face : faces) {
            if (below(12) == 0)
                face[1] = face[0];
            if (below(40) == 0)
                face[2] = face[0] = face[1];
        }
        std::shuffle(faces.begin(), faces.end(), random);
        // Either adds 0, 5 or 10 vertices that no face names, or also takes off one row's worth
        // less one. With 4 columns and 3 rows, 20 vertices may become 30, or 16, which leaves
        // corners 16 to 19 past the count.
        list.VertexCount = (columns + 1) * (rows + 1) + below(3) * 5 - below(2) * columns;
        for (const auto& face : faces)
            for (int corner : face)
                list.Indices.push_back(static_cast<uint16_t>(corner));
        break;
    }
    case 2: { // fans and strips around shared vertices: ties everywhere
        list.Kind = "fans";
        list.VertexCount = 3 + below(30);
        const int faces = 1 + below(120);
        for (int face = 0; face < faces; ++face) {
            // All faces hang on vertices 0 to 2, so these have long lists. The first or second rim
            // vertex may equal the hub, which gives faces with a repeated corner.
            const int hub = below(3);
            const int first = below(list.VertexCount);
            list.Indices.insert(list.Indices.end(), {static_cast<uint16_t>(hub), static_cast<uint16_t>(first),
                                                     static_cast<uint16_t>((first + 1) % list.VertexCount)});
        }
        break;
    }
    default: { // a wide mesh in scattered order, past the cache's fill
        list.Kind = "scattered";
        // Gives 81 to 784 vertices, well beyond the largest cache the tests use, so evictions
        // happen throughout.
        const int side = 8 + below(20);
        list.VertexCount = (side + 1) * (side + 1);
        std::vector<std::array<int, 3>> faces;
        for (int row = 0; row < side; ++row)
            for (int column = 0; column < side; ++column) {
                const int a = row * (side + 1) + column, b = a + 1, c = a + side + 1, d = c + 1;
                faces.push_back({a, b, d});
                faces.push_back({a, d, c});
            }
        std::shuffle(faces.begin(), faces.end(), random);
        for (const auto& face : faces)
            for (int corner : face)
                list.Indices.push_back(static_cast<uint16_t>(corner));
        break;
    }
    }
    const int faces = static_cast<int>(list.Indices.size() / 3);
    // One list in six gets a count from 0 up to its own length, one in six a count 1 to 5 too
    // high, and the rest the exact count.
    switch (below(6)) {
    case 0:
        list.TriangleCount = below(faces + 1);
        break;
    case 1:
        list.TriangleCount = faces + 1 + below(5);
        break;
    default:
        list.TriangleCount = faces;
        break;
    }
    return list;
}

// The same kinds of list with every face naming three distinct vertices
// below the count (holes, repeated faces, isolated vertices and the count
// below the list's stay): the lists a search from counts per missing vertex
// takes once the cache is full.
RandomList MakeDistinctCornerList(std::mt19937& random, int round)
{
    RandomList list = MakeRandomList(random, round);
    std::vector<uint16_t> kept;
    // Adding to the index rather than subtracting from the size keeps the test right for an empty
    // list, where an unsigned size less 2 would wrap.
    for (size_t face = 0; face + 2 < list.Indices.size(); face += 3) {
        const uint16_t a = list.Indices[face], b = list.Indices[face + 1], c = list.Indices[face + 2];
        if (a != b && a != c && b != c && std::max({a, b, c}) < list.VertexCount)
            kept.insert(kept.end(), {a, b, c});
    }
    list.Kind += " of distinct corners";
    list.Indices = kept;
    // Filtering may leave fewer faces than the count drawn earlier: 90 with 70 faces kept becomes
    // 70.
    list.TriangleCount = std::min(list.TriangleCount, static_cast<int>(kept.size() / 3));
    // The added 1 lets the full length be drawn and avoids a division by zero when no face was
    // kept.
    if (random() % 6 == 0)
        list.TriangleCount = static_cast<int>(random() % (kept.size() / 3 + 1));
    return list;
}

XArray<uint16_t> ToXArray(const std::vector<uint16_t>& values)
{
    XArray<uint16_t> indices;
    for (uint16_t value : values)
        indices.PushBack(value);
    return indices;
}

} // namespace

namespace {

// Optimize against the scan of every step on the generator's lists, each
// with a cache drawn from the given sizes.
template <class MakeList, size_t CacheCount>
void ExpectOptimizeEmitsTheScansOrder(uint32_t seed, int rounds, MakeList makeList, const int (&caches)[CacheCount])
{
    // One generator feeds both the lists and the cache choice, so an extra draw anywhere changes
    // every later round.
    std::mt19937 random(seed);
    // Reused for all rounds, so anything left over from a larger list or another cache size would
    // show up as a different order.
    OXStripifier stripifier;
    ScanningOptimizer scanning;
    for (int round = 0; round < rounds; ++round) {
        const RandomList list = makeList(random, round);
        const int cache = caches[random() % CacheCount];
        SCOPED_TRACE(list.Kind + " round " + std::to_string(round) + ", cache " + std::to_string(cache) + ", " +
                     std::to_string(list.Indices.size() / 3) + " faces, " + std::to_string(list.VertexCount) +
                     " vertices, triangle count " + std::to_string(list.TriangleCount));
        const XArray<uint16_t> indices = ToXArray(list.Indices);
        stripifier.Prepare(list.VertexCount, list.TriangleCount, cache);
        stripifier.BuildVertexTriangles(indices);
        stripifier.Optimize(indices);
        const std::vector<uint16_t> expected =
            scanning.Run(list.Indices, list.VertexCount, list.TriangleCount, cache, true);
        // Compares raw corners, so a face rotated to start at another corner fails as well as one
        // out of place.
        ASSERT_EQ(std::vector<uint16_t>(stripifier.GetOutput().Begin(), stripifier.GetOutput().End()), expected);
    }
}

} // namespace

TEST(OXStripifierOrderTest, OptimizeEmitsWhatAScanOfEveryStepEmits)
{
    // Sizes below 3 cannot hold a whole face, and the scan treats 0 as 1.
    const int caches[] = {0, 1, 2, 3, 4, 5, 8, 16, 32};
    ExpectOptimizeEmitsTheScansOrder(73, 600, MakeRandomList, caches);
}

TEST(OXStripifierOrderTest, OptimizeOfDistinctCornersEmitsWhatAScanOfEveryStepEmits)
{
    const int caches[] = {2, 3, 4, 5, 6, 8, 12, 16, 32};
    ExpectOptimizeEmitsTheScansOrder(76, 800, MakeDistinctCornerList, caches);
}

// A second Optimize after one of a shorter list goes on from the count the
// first reached, ordering its own list; the step that reaches the count may
// emit several triangles and pass it.
TEST(OXStripifierOrderTest, OptimizeAfterAShorterListOrdersTheRestOfItsOwnList)
{
    std::mt19937 random(75);
    OXStripifier stripifier;
    ScanningOptimizer scanning;
    for (int round = 0; round < 120; ++round) {
        const RandomList list = MakeRandomList(random, round);
        const int faces = static_cast<int>(list.Indices.size() / 3);
        // Below two faces there is no shorter, non-empty head to take, and the modulo below would
        // divide by zero.
        if (faces < 2)
            continue;
        const int shorter = 1 + static_cast<int>(random() % static_cast<unsigned>(faces - 1));
        SCOPED_TRACE(list.Kind + " round " + std::to_string(round) + ", " + std::to_string(shorter) + " of " +
                     std::to_string(faces) + " faces first");
        const std::vector<uint16_t> head(list.Indices.begin(), list.Indices.begin() + 3 * shorter);
        stripifier.Prepare(list.VertexCount, faces, 8);
        // The lists come from the whole list although the first Optimize gets only its head.
        stripifier.BuildVertexTriangles(ToXArray(list.Indices));
        stripifier.Optimize(ToXArray(head));
        stripifier.Optimize(ToXArray(list.Indices));
        std::vector<uint16_t> expected = scanning.Run(head, list.VertexCount, shorter, 8, true);
        // This run starts with a fresh cache and no face marked as emitted, so it may emit faces
        // of the head again. For 10 faces with 4 in the head, it stops after the step that brings
        // its own count to 6 or more.
        const std::vector<uint16_t> rest = scanning.Run(list.Indices, list.VertexCount, faces, 8, true, faces - shorter);
        expected.insert(expected.end(), rest.begin(), rest.end());
        ASSERT_EQ(std::vector<uint16_t>(stripifier.GetOutput().Begin(), stripifier.GetOutput().End()), expected);
    }
}

TEST(OXStripifierOrderTest, OptimizeWithoutListsKeepsTheOrderAndAnotherListGetsItsOwn)
{
    std::mt19937 random(74);
    OXStripifier stripifier;
    ScanningOptimizer scanning;
    for (int round = 0; round < 40; ++round) {
        const RandomList list = MakeRandomList(random, round);
        SCOPED_TRACE(list.Kind + " round " + std::to_string(round));
        const XArray<uint16_t> indices = ToXArray(list.Indices);
        // No lists built: nothing is ever reached from the cache.
        stripifier.Prepare(list.VertexCount, list.TriangleCount, 16);
        stripifier.Optimize(indices);
        // Without lists no step has candidates, so the expected output is simply the leading
        // triangles in their given order.
        EXPECT_EQ(std::vector<uint16_t>(stripifier.GetOutput().Begin(), stripifier.GetOutput().End()),
                  scanning.Run(list.Indices, list.VertexCount, list.TriangleCount, 16, false));
        // Lists built for another list: Optimize orders the one it is given.
        std::vector<uint16_t> other = list.Indices;
        // Shuffles single corners, not faces, so the lists built from it name other triangles for
        // nearly every vertex while the list's length stays the same.
        std::shuffle(other.begin(), other.end(), random);
        stripifier.Prepare(list.VertexCount, list.TriangleCount, 16);
        stripifier.BuildVertexTriangles(ToXArray(other));
        stripifier.Optimize(indices);
        EXPECT_EQ(std::vector<uint16_t>(stripifier.GetOutput().Begin(), stripifier.GetOutput().End()),
                  scanning.Run(list.Indices, list.VertexCount, list.TriangleCount, 16, true));
    }
}
