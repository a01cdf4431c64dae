// The face tree against the plain walk: for random boxes, a query visits
// every face whose corner box meets the box, each once, and no face naming
// a vertex past the end, on meshes with degenerate faces and coordinates
// that are not finite; and it leaves most faces out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "NuFaceTree.h"
#include "NuVector.h"

namespace {

// A mesh in which each face starts with three vertices of its own, so spoiling one corner leaves
// the other faces alone.
struct Soup
{
    std::vector<NuVector> Vertices;
    std::vector<uint16_t> Indices;
    // The count handed to the tree and the walk, kept below Vertices.size() so that some indices
    // point past it while the memory behind them still exists.
    int VertexCount = 0;
};

// Random small triangles, some sharing a corner (degenerate), some naming
// vertices past the count, some with a NaN or infinite corner.
Soup RandomSoup(std::mt19937& random, int faceCount)
{
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    std::uniform_real_distribution<float> offset(-2.0f, 2.0f);
    Soup soup;
    for (int face = 0; face < faceCount; ++face) {
        const NuVector centre(place(random), place(random), place(random));
        for (int corner = 0; corner < 3; ++corner)
            soup.Vertices.emplace_back(centre.x + offset(random), centre.y + offset(random), centre.z + offset(random));
    }
    // Six vertices fewer than are stored puts the last two faces past the end. With a single face
    // the count is 3 - 6 = -3, and no face is valid.
    soup.VertexCount = static_cast<int>(soup.Vertices.size()) - 6;
    // Three of the twenty kinds spoil a face, so about 15 in 100 are degenerate or not finite and
    // the rest stay as drawn.
    std::uniform_int_distribution<int> kind(0, 19);
    for (int face = 0; face < faceCount; ++face) {
        uint16_t corners[3] = { static_cast<uint16_t>(3 * face), static_cast<uint16_t>(3 * face + 1),
                                static_cast<uint16_t>(3 * face + 2) };
        switch (kind(random)) {
        case 0:
            corners[2] = corners[0];
            break;
        case 1:
            soup.Vertices[corners[1]].y = std::numeric_limits<float>::quiet_NaN();
            break;
        case 2:
            soup.Vertices[corners[0]].x = std::numeric_limits<float>::infinity();
            break;
        default:
            break;
        }
        soup.Indices.insert(soup.Indices.end(), corners, corners + 3);
    }
    return soup;
}

bool Overlaps(const NuVector& minimum, const NuVector& maximum, const NuVector& low, const NuVector& high)
{
    for (int axis = 0; axis < 3; ++axis)
        if (minimum[axis] > high[axis] || low[axis] > maximum[axis])
            return false;
    return true;
}

// The faces the walk keeps: corners below the count and a corner box that
// meets the query, or a corner that is not finite.
std::vector<int> Walk(const Soup& soup, const NuVector& low, const NuVector& high)
{
    std::vector<int> faces;
    for (size_t face = 0; face * 3 < soup.Indices.size(); ++face) {
        const uint16_t* corners = &soup.Indices[3 * face];
        // The indices widen to int before the comparison, so a negative VertexCount rejects every
        // face.
        if (corners[0] >= soup.VertexCount || corners[1] >= soup.VertexCount || corners[2] >= soup.VertexCount)
            continue;
        NuVector minimum(INFINITY, INFINITY, INFINITY);
        NuVector maximum(-INFINITY, -INFINITY, -INFINITY);
        bool finite = true;
        for (int corner = 0; corner < 3; ++corner)
            for (int axis = 0; axis < 3; ++axis) {
                const float value = soup.Vertices[corners[corner]][axis];
                // This has to be tracked apart from the box, because fmin and fmax pass over a NaN
                // and would leave a box that looks ordinary.
                finite = finite && std::isfinite(value);
                minimum[axis] = std::fmin(minimum[axis], value);
                maximum[axis] = std::fmax(maximum[axis], value);
            }
        if (!finite || Overlaps(minimum, maximum, low, high))
            faces.push_back(static_cast<int>(face));
    }
    return faces;
}

// Collects the faces the tree visits for a box. The first callback decides whether a node's box is
// worth entering; the second returns false to keep the walk going. The tree's own visiting order
// is sorted away, but duplicates stay in so that the test can find them.
std::vector<int> Query(const NuFaceTree& tree, const NuVector& low, const NuVector& high)
{
    std::vector<int> faces;
    tree.Query([&](const NuVector& minimum, const NuVector& maximum) { return Overlaps(minimum, maximum, low, high); },
               [&](int face) {
                   faces.push_back(face);
                   return false;
               });
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The same through the four-wide nodes; each face in a leaf comes with the
// corners it was built from, a loose face without.
std::vector<int> QueryWide(const NuFaceTree& tree, const Soup& soup, const NuVector& low, const NuVector& high)
{
    std::vector<int> faces;
    tree.QueryWide(
        [&](const NuFaceTree::WideNode& node) {
            // Bit n of the mask lets the walk into child n: if children 1 and 3 overlap the box,
            // the mask is 2 + 8 = 10.
            int passing = 0;
            for (int child = 0; child < 4; ++child)
                if (Overlaps(NuVector(node.MinX[child], node.MinY[child], node.MinZ[child]),
                             NuVector(node.MaxX[child], node.MaxY[child], node.MaxZ[child]), low, high))
                    passing |= 1 << child;
            return passing;
        },
        [&](int face, const NuVector* corners) {
            // The binary search relies on LooseFaces being in ascending order.
            const bool loose = std::binary_search(tree.LooseFaces().begin(), tree.LooseFaces().end(), face);
            EXPECT_EQ(corners == nullptr, loose) << face;
            for (int corner = 0; corners && corner < 3; ++corner)
                EXPECT_EQ(std::memcmp(&corners[corner], &soup.Vertices[soup.Indices[3 * face + corner]], sizeof(NuVector)), 0)
                    << face;
            faces.push_back(face);
            return false;
        });
    std::sort(faces.begin(), faces.end());
    return faces;
}

// The same a leaf at a time, with the loose faces added as the caller
// adds them; each lane in a leaf's count holds its face's corners.
std::vector<int> QueryWideLeaves(const NuFaceTree& tree, const Soup& soup, const NuVector& low, const NuVector& high)
{
    // The leaf walk hands out blocks only, so the loose faces go in first; without them the result
    // could not match QueryWide.
    std::vector<int> faces = tree.LooseFaces();
    tree.QueryWideLeaves(
        [&](const NuFaceTree::WideNode& node) {
            int passing = 0;
            for (int child = 0; child < 4; ++child)
                if (Overlaps(NuVector(node.MinX[child], node.MinY[child], node.MinZ[child]),
                             NuVector(node.MaxX[child], node.MaxY[child], node.MaxZ[child]), low, high))
                    passing |= 1 << child;
            return passing;
        },
        [&](const NuFaceTree::LeafBlock& block, uint32_t count) {
            EXPECT_TRUE(count >= 1 && count <= 4) << count;
            for (uint32_t lane = 0; lane < count; ++lane) {
                const int face = block.Face[lane];
                for (int corner = 0; corner < 3; ++corner) {
                    const NuVector& expected = soup.Vertices[soup.Indices[3 * face + corner]];
                    // A block stores each coordinate by corner and then by lane, so one vertex is
                    // gathered from three arrays. Lanes from count upwards are not read.
                    const NuVector found(block.X[corner][lane], block.Y[corner][lane], block.Z[corner][lane]);
                    EXPECT_EQ(std::memcmp(&found, &expected, sizeof(NuVector)), 0) << face;
                }
                faces.push_back(face);
            }
            return false;
        });
    std::sort(faces.begin(), faces.end());
    return faces;
}

} // namespace

TEST(NuFaceTree, VisitsEveryFaceWhoseBoxMeetsTheQueryOnce)
{
    std::mt19937 random(73);
    std::uniform_real_distribution<float> place(-60.0f, 60.0f);
    std::uniform_real_distribution<float> size(0.0f, 20.0f);
    for (int faceCount : { 1, 5, 300, 5000 }) {
        const Soup soup = RandomSoup(random, faceCount);
        NuFaceTree tree;
        tree.Build(soup.Vertices.data(), sizeof(NuVector), soup.VertexCount, soup.Indices.data(), faceCount);
        // No finite box lies outside an infinite one, so this walk keeps every face whose corners
        // are below the count. It is the upper limit for what a query may visit.
        const std::vector<int> valid = Walk(soup, NuVector(-INFINITY, -INFINITY, -INFINITY),
                                            NuVector(INFINITY, INFINITY, INFINITY));
        size_t visited = 0;
        size_t wanted = 0;
        for (int query = 0; query < 200; ++query) {
            const NuVector low(place(random), place(random), place(random));
            const NuVector high(low.x + size(random), low.y + size(random), low.z + size(random));
            const std::vector<int> found = Query(tree, low, high);
            const std::vector<int> expected = Walk(soup, low, high);
            const std::vector<int> wide = QueryWide(tree, soup, low, high);
            // The two wide walks must agree exactly, while against the plain walk the tree may
            // visit extra faces, because it tests boxes that hold several faces.
            ASSERT_EQ(QueryWideLeaves(tree, soup, low, high), wide) << faceCount << " faces, query " << query;
            for (const std::vector<int>& faces : { found, wide }) {
                ASSERT_EQ(std::adjacent_find(faces.begin(), faces.end()), faces.end()) << "a face twice";
                // std::includes and adjacent_find both depend on the ascending order the helpers
                // return. Together the checks ask for no duplicates, nothing missing and nothing
                // invalid.
                ASSERT_TRUE(std::includes(faces.begin(), faces.end(), expected.begin(), expected.end()))
                    << faceCount << " faces, query " << query;
                ASSERT_TRUE(std::includes(valid.begin(), valid.end(), faces.begin(), faces.end()))
                    << faceCount << " faces, query " << query << ": a face naming a vertex past the end";
            }
            visited += found.size();
            wanted += expected.size();
        }
        if (faceCount >= 300) {
            // Over the 200 queries the tree may visit four times the wanted faces, plus two full
            // leaves and all loose faces for each query. Small meshes are left out, since a tree
            // of a few faces has little to skip.
            EXPECT_LT(visited, 4 * wanted + 200 * 2 * NuFaceTree::LeafSize + 200 * tree.LooseFaces().size());
        }
    }
}

TEST(NuFaceTree, FacesInOnePlaceStillSplitAndAreAllFound)
{
    // Every face the same triangle: no plane separates them.
    const std::vector<NuVector> vertices = { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0) };
    std::vector<uint16_t> indices;
    constexpr int FaceCount = 20000;
    // All 20000 faces name the same three vertices, so a build that waited for a split by position
    // would not get anywhere.
    for (int face = 0; face < FaceCount; ++face)
        indices.insert(indices.end(), { 0, 1, 2 });
    NuFaceTree tree;
    tree.Build(vertices.data(), sizeof(NuVector), 3, indices.data(), FaceCount);
    int visited = 0;
    // The comma expression counts the face and then returns false, so the walk goes on to the end.
    tree.Query([](const NuVector&, const NuVector&) { return true; }, [&](int) { return ++visited, false; });
    EXPECT_EQ(visited, FaceCount);
    EXPECT_TRUE(tree.LooseFaces().empty());
    int visitedWide = 0;
    // 15 sets all four bits, which lets the walk into every child.
    tree.QueryWide([](const NuFaceTree::WideNode&) { return 15; }, [&](int, const NuVector*) { return ++visitedWide, false; });
    EXPECT_EQ(visitedWide, FaceCount);

    int leavesVisited = 0;
    // This adds up the lanes of each block, so the sum is a number of faces and not of leaves.
    tree.QueryWideLeaves([](const NuFaceTree::WideNode&) { return 15; },
                         [&](const NuFaceTree::LeafBlock&, uint32_t count) { return leavesVisited += count, false; });
    EXPECT_EQ(leavesVisited, FaceCount);

    int stoppedAfter = 0;
    // Returning true on the third face must end the walk there; one more visit would leave the
    // count at 4.
    tree.Query([](const NuVector&, const NuVector&) { return true; }, [&](int) { return ++stoppedAfter == 3; });
    EXPECT_EQ(stoppedAfter, 3);
    // The wide walk holds passing leaves back a while; a stop still ends it.
    for (int stop : { 1, 3, 17, FaceCount }) {
        int visits = 0;
        tree.QueryWide([](const NuFaceTree::WideNode&) { return 15; }, [&](int, const NuVector*) { return ++visits == stop; });
        EXPECT_EQ(visits, stop);
    }
}

TEST(NuFaceTree, NothingToBuildFromLeavesItEmpty)
{
    const NuVector vertex(0, 0, 0);
    const uint16_t indices[3] = { 0, 0, 1 };
    NuFaceTree tree;
    // Index 1 is not below the vertex count of 1, so the only face is dropped.
    tree.Build(&vertex, sizeof(NuVector), 1, indices, 1);
    EXPECT_TRUE(tree.IsEmpty());
    // Null vertices also give an empty tree, on a tree that has been built before.
    tree.Build(nullptr, sizeof(NuVector), 1, indices, 1);
    EXPECT_TRUE(tree.IsEmpty());
}
