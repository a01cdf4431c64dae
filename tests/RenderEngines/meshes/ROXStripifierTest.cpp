/*
 * Turns small index lists into triangle strips and reordered triangle lists, then checks that the
 * same faces come out. The strip tests run a list through the builder, join the strips into one
 * index array and read that array back as triangles. FaceSet drops corner order, so strips and
 * lists can be compared directly, while tests that care about winding compare exact indices
 * instead. The OXStripifier tests measure simulated cache misses and call Prepare,
 * BuildVertexTriangles and Optimize in that order before reading GetOutput.
 */
#include <gtest/gtest.h>

#include "ROXStripifier.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Triangle = std::array<int, 3>;

// Values must lie in 0 to 0xFFFF; the cast would wrap a larger one without notice.
XArray<uint16_t> MakeIndices(const std::vector<int>& values)
{
    XArray<uint16_t> indices;
    for (int value : values)
        indices.PushBack(static_cast<uint16_t>(value));
    return indices;
}

std::vector<int> ToVector(const XArray<uint16_t>& indices) { return std::vector<int>(indices.Begin(), indices.End()); }

// Triangles as sorted corner sets, sorted: equal for lists that draw the same faces.
std::vector<Triangle> FaceSet(const std::vector<Triangle>& triangles)
{
    // Duplicates are kept, so a face drawn twice makes the result longer and the comparison fails.
    // Both (2, 1, 3) and (1, 2, 3) become (1, 2, 3), which is why this cannot detect flipped
    // winding.
    std::vector<Triangle> faces;
    for (Triangle triangle : triangles) {
        std::sort(triangle.begin(), triangle.end());
        faces.push_back(triangle);
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

std::vector<Triangle> ListTriangles(const std::vector<int>& list)
{
    std::vector<Triangle> triangles;
    // Adding 2 to the index, not subtracting it from the unsigned size, keeps an empty list from
    // wrapping round. One or two leftover indices are dropped.
    for (size_t index = 0; index + 2 < list.size(); index += 3)
        triangles.push_back({list[index], list[index + 1], list[index + 2]});
    return triangles;
}

std::vector<Triangle> StripTriangles(const std::vector<int>& strip)
{
    std::vector<Triangle> triangles;
    // A strip draws one triangle per window of three indices, so {0, 1, 2, 3} gives (0, 1, 2) and
    // (1, 2, 3). Odd windows are not reversed here, so compare the result through FaceSet.
    for (size_t index = 0; index + 2 < strip.size(); ++index) {
        const Triangle triangle = {strip[index], strip[index + 1], strip[index + 2]};
        // Windows with a repeated corner have no area. They come from the indices that stitch
        // strips together and must not count as faces.
        if (triangle[0] != triangle[1] && triangle[1] != triangle[2] && triangle[0] != triangle[2])
            triangles.push_back(triangle);
    }
    return triangles;
}

// A grid of quads, two triangles each, (columns + 1) x (rows + 1) vertices.
std::vector<int> GridList(int columns, int rows)
{
    std::vector<int> list;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // With 6 columns the first quad has a = 0, b = 1, c = 7, d = 8 and gives (0, 1, 7) and
            // (1, 8, 7). The shared edge runs from 1 to 7 in one and from 7 to 1 in the other, so
            // both wind the same way.
            const int a = row * (columns + 1) + column;
            const int b = a + 1;
            const int c = a + columns + 1;
            const int d = c + 1;
            list.insert(list.end(), {a, b, c, b, d, c});
        }
    return list;
}

struct StripResult {
    std::vector<int> Indices;
    // Starts at -1 so that a join which leaves the count unwritten cannot pass for one that
    // reports zero.
    int StripCount = -1;
    int Strips = 0;
};

// Runs the whole cycle of build, join and free. Strips holds how many strips the builder made,
// StripCount how many the join reports; stitching can merge many of the first into one of the
// second.
StripResult Stripify(const std::vector<int>& list, bool stitch, int largestIndex)
{
    OXStripBuilder builder;
    XArray<OXStrip*> strips;
    builder.Stripify(MakeIndices(list), 0, 16, static_cast<uint16_t>(largestIndex), strips);
    StripResult result;
    // Read before FreeStrips, which leaves the array empty.
    result.Strips = strips.Size();
    XArray<uint16_t> joined;
    builder.JoinStrips(strips, joined, stitch, &result.StripCount);
    builder.FreeStrips(strips);
    EXPECT_EQ(strips.Size(), 0);
    result.Indices = ToVector(joined);
    return result;
}

} // namespace

TEST(OXStripBuilderTest, TwoTrianglesSharingAnEdgeBecomeOneStripOfFourIndices)
{
    // The triangles share edge (1, 2), so four indices can carry both: 0, 1, 2, 3 in the simplest
    // order. The faces are compared, not the indices, which leaves the builder free to start at
    // either end.
    const std::vector<int> list = {0, 1, 2, 2, 1, 3};
    const StripResult result = Stripify(list, true, 4);
    EXPECT_EQ(result.Strips, 1);
    EXPECT_EQ(result.StripCount, 1);
    ASSERT_EQ(result.Indices.size(), 4u);
    EXPECT_EQ(FaceSet(StripTriangles(result.Indices)), FaceSet(ListTriangles(list)));
}

TEST(OXStripBuilderTest, RefusedInputsGiveNoStrips)
{
    struct Case {
        std::vector<int> List;
        int LargestIndex;
    };
    const Case cases[] = {
        {{0, 1}, 4},                         // fewer than three indices
        {{0, 1, 2}, 0},                      // no largest index
        {{0, 1, 2, 1, 0, 3, 0, 1, 4}, 5},    // three triangles on edge (0, 1)
    };
    for (const Case& test : cases) {
        OXStripBuilder builder;
        XArray<OXStrip*> strips;
        builder.Stripify(MakeIndices(test.List), 0, 16, static_cast<uint16_t>(test.LargestIndex), strips);
        EXPECT_EQ(strips.Size(), 0) << "list of " << test.List.size();
        // Joining no strips still has to write the count: it goes from -1 to 0.
        XArray<uint16_t> joined;
        int count = -1;
        builder.JoinStrips(strips, joined, true, &count);
        EXPECT_EQ(joined.Size(), 0);
        EXPECT_EQ(count, 0);
    }
}

TEST(OXStripBuilderTest, SamplingStopsAfterTenStripsAndTheRestBecomeSingleFaces)
{
    // Twelve separate pairs: each sampling iteration commits one pair.
    std::vector<int> list;
    for (int pair = 0; pair < 12; ++pair) {
        const int base = 4 * pair;
        list.insert(list.end(), {base, base + 1, base + 2, base + 2, base + 1, base + 3});
    }
    const StripResult stitched = Stripify(list, true, 48);
    // Ten sampled strips cover 20 of the 24 triangles; the two pairs left over give four single
    // faces.
    EXPECT_EQ(stitched.Strips, 10 + 4);
    EXPECT_EQ(stitched.StripCount, 1);
    EXPECT_EQ(FaceSet(StripTriangles(stitched.Indices)), FaceSet(ListTriangles(list)));
    // Ten strips of 4 and four of 3; the joins cost 2 indices after an even
    // length and 3 after an odd one.
    size_t expected = 0;
    // The ten strips of 4 come to 4 + 9 * 6 = 58 indices. The first single face adds 2 + 3 to
    // reach 63, and the other three add 3 + 3 apiece, for 81. The extra index after an odd length
    // makes the next strip start at an even position, which preserves its winding.
    for (int strip = 0; strip < 14; ++strip) {
        if (expected)
            expected += expected % 2 ? 3 : 2;
        expected += strip < 10 ? 4 : 3;
    }
    EXPECT_EQ(stitched.Indices.size(), expected);

    const StripResult separated = Stripify(list, false, 48);
    EXPECT_EQ(separated.StripCount, 14);
    // Separators stand between strips, with none at the end, so 14 strips need 13 of them.
    EXPECT_EQ(std::count(separated.Indices.begin(), separated.Indices.end(), 0xFFFF), 13);
    EXPECT_EQ(separated.Indices.size(), 10u * 4 + 4u * 3 + 13);
}

TEST(OXStripBuilderTest, StripHoldingTheSeparatorIndexForcesStitching)
{
    // Index 0xFFFF is a real vertex here but also the separator value, so a separated result would
    // be ambiguous. The builder stitches although the caller asked it not to.
    const std::vector<int> list = {0, 1, 2, 0xFFFF, 4, 5};
    const StripResult result = Stripify(list, false, 0xFFFF);
    EXPECT_EQ(result.Strips, 2);
    EXPECT_EQ(result.StripCount, 1);
    // The first strip has odd length 3, so three indices join it to the next: 2, 2 and 0xFFFF. The
    // second strip then starts at position 6, and the windows across the join all repeat a corner.
    EXPECT_EQ(result.Indices, (std::vector<int>{0, 1, 2, 2, 2, 0xFFFF, 0xFFFF, 4, 5}));
}

TEST(OXStripBuilderTest, GridStripKeepsEveryFace)
{
    // 7 x 6 vertices, numbered 0 to 41, and 60 triangles, which take 180 indices as a list.
    const std::vector<int> list = GridList(6, 5);
    const StripResult result = Stripify(list, true, 42);
    ASSERT_FALSE(result.Indices.empty());
    EXPECT_EQ(FaceSet(StripTriangles(result.Indices)), FaceSet(ListTriangles(list)));
    // Long strips along the rows make it shorter than the list.
    EXPECT_LT(result.Indices.size(), list.size());
}

TEST(OXStripifierTest, MeasureCacheMissesSimulatesTheFifo)
{
    struct Case {
        std::vector<int> Indices;
        int CacheSize;
        bool Strip;
        float Expected;
    };
    // Results are misses per triangle. With 16 entries, four distinct vertices over two triangles
    // give 2.0. With 2 entries, vertex 0 has been pushed out when it returns and vertex 3 misses
    // too, so 5 / 2 = 2.5. A strip of four indices also holds two triangles. No cache or no
    // complete triangle gives 0 in place of a division by zero.
    const Case cases[] = {
        {{0, 1, 2, 0, 2, 3}, 16, false, 2.0f},
        {{0, 1, 2, 0, 2, 3}, 2, false, 2.5f},
        {{0, 1, 2, 3}, 16, true, 2.0f},
        {{0, 1, 2, 0, 2, 3}, 0, false, 0.0f},
        {{}, 16, false, 0.0f},
        {{0, 1}, 16, true, 0.0f},
    };
    OXStripifier stripifier;
    for (const Case& test : cases)
        EXPECT_FLOAT_EQ(stripifier.MeasureCacheMisses(MakeIndices(test.Indices), test.CacheSize, test.Strip),
                        test.Expected)
            << "cache " << test.CacheSize << ", " << test.Indices.size() << " indices";
}

TEST(OXStripifierTest, OptimizeSingleTriangleKeepsIt)
{
    OXStripifier stripifier;
    const XArray<uint16_t> indices = MakeIndices({0, 1, 2});
    // The arguments match the list: three vertices, one triangle.
    stripifier.Prepare(3, 1, 16);
    stripifier.BuildVertexTriangles(indices);
    stripifier.Optimize(indices);
    EXPECT_EQ(ToVector(stripifier.GetOutput()), (std::vector<int>{0, 1, 2}));
}

TEST(OXStripifierTest, OptimizeReordersTrianglesForFewerMisses)
{
    // A grid whose triangles come in a scattered order, plus a triangle no
    // cached vertex reaches.
    const std::vector<int> grid = GridList(12, 12);
    // 288 triangles. The step of 97 shares no factor with 288, so the loop below visits each
    // triangle exactly once while neighbours in the list end up far apart.
    std::vector<Triangle> triangles = ListTriangles(grid);
    std::vector<Triangle> scattered;
    for (size_t step = 0; step < triangles.size(); ++step)
        scattered.push_back(triangles[(step * 97) % triangles.size()]);
    scattered.push_back({200, 201, 202});
    std::vector<int> list;
    for (const Triangle& triangle : scattered)
        list.insert(list.end(), triangle.begin(), triangle.end());
    const XArray<uint16_t> indices = MakeIndices(list);

    OXStripifier stripifier;
    const float before = stripifier.MeasureCacheMisses(indices, 16, false);
    // 203 is one more than the largest index, 202. The grid itself uses 0 to 168, so 169 to 199
    // are vertices without triangles.
    stripifier.Prepare(203, static_cast<int>(scattered.size()), 16);
    stripifier.BuildVertexTriangles(indices);
    stripifier.Optimize(indices);
    const std::vector<int> output = ToVector(stripifier.GetOutput());

    // The same triangles with their own winding, each once.
    std::vector<Triangle> reordered = ListTriangles(output);
    auto sortedTriangles = [](std::vector<Triangle> list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    // Corners are left in place, unlike in FaceSet, so even a rotated triangle would fail.
    EXPECT_EQ(sortedTriangles(reordered), sortedTriangles(scattered));
    const float after = stripifier.MeasureCacheMisses(stripifier.GetOutput(), 16, false);
    // The list has 172 distinct vertices and 289 triangles, so no order can get below about 0.6
    // misses per triangle.
    EXPECT_LT(after, 0.8f);
    EXPECT_LT(after, before / 2.0f);
}

TEST(OXStripBuilderTest, FirstTwoFacesKeepTheirWinding)
{
    // f0 = (2, 0, 1) and f1 = (2, 1, 3): the strip opens with f0's lead
    // corner and the two shared ones in f0's cyclic order after it, drawn as
    // (0, 1, 2), a rotation of f0, then the odd triangle reversed, (2, 1, 3).
    OXStripFace f0{{2, 0, 1}};
    OXStripFace f1{{2, 1, 3}};
    OXStrip strip;
    // The test owns these stack objects, so they do not go through FreeStrips as built strips do.
    strip.Faces.PushBack(&f0);
    strip.Faces.PushBack(&f1);
    XArray<OXStrip*> strips;
    strips.PushBack(&strip);
    OXStripBuilder builder;
    XArray<uint16_t> joined;
    int count = 0;
    EXPECT_TRUE(builder.JoinStrips(strips, joined, true, &count));
    EXPECT_EQ(ToVector(joined), (std::vector<int>{0, 1, 2, 3}));
}

TEST(OXStripBuilderTest, JoinReportsAStripThatCannotBeConverted)
{
    // Two faces that share no edge cannot follow each other in one strip.
    OXStripFace first{{0, 1, 2}};
    OXStripFace second{{3, 4, 5}};
    OXStripFace alone{{6, 7, 8}};
    OXStrip broken;
    broken.Faces.PushBack(&first);
    broken.Faces.PushBack(&second);
    OXStrip sound;
    sound.Faces.PushBack(&alone);
    XArray<OXStrip*> strips;
    strips.PushBack(&broken);
    strips.PushBack(&sound);
    OXStripBuilder builder;
    XArray<uint16_t> joined;
    int count = -1;
    // The broken strip makes the call return false, but the sound one after it is still written. A
    // caller therefore gets usable indices with some faces absent and must check the result.
    EXPECT_FALSE(builder.JoinStrips(strips, joined, true, &count));
    EXPECT_EQ(ToVector(joined), (std::vector<int>{6, 7, 8}));
    // Without the broken strip the same builder succeeds, so an earlier failure does not carry
    // over.
    strips.Clear();
    strips.PushBack(&sound);
    EXPECT_TRUE(builder.JoinStrips(strips, joined, true, &count));
}
