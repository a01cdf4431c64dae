// Face grouping: welding across seams, neighbours across edges, groups by
// the threshold angle and the curved flag.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "AddonFixture.h"
#include "LightmapFaceGrouping.h"

namespace {

using addontest::AddonTest;

constexpr float Pi = 3.14159265358979f;
float Radians(float degrees) { return degrees * Pi / 180.0f; }

struct HingeCase
{
    const char* Name;
    float HingeDegrees;
    // The two faces use copies of the shared edge's vertices.
    bool Duplicated;
    float ThresholdDegrees;
    size_t Groups;
    int FirstCurved;
    size_t FirstVertices;
};

// Two triangles meeting along the z axis, the second folded up by the hinge
// angle. The engine's face normals are unit to about 1e-4, so the split is
// shown a degree past the threshold.
class HingeTest : public AddonTest, public ::testing::WithParamInterface<HingeCase>
{
};

TEST_P(HingeTest, GroupsByTheThresholdAngle)
{
    const HingeCase& hinge = GetParam();
    const float angle = Radians(hinge.HingeDegrees);
    const NuVector folded(-std::cos(angle), std::sin(angle), 0.0f);
    OXMesh* mesh = hinge.Duplicated
                       ? Mesh("Hinge",
                              { NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(1, 0, 0), NuVector(0, 0, 0), folded,
                                NuVector(0, 0, 1) },
                              { 0, 1, 2, 3, 4, 5 })
                       : Mesh("Hinge", { NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(1, 0, 0), folded },
                              { 0, 1, 2, 0, 3, 1 });
    LightmapFaceGrouping grouping(*mesh);
    EXPECT_EQ(grouping.Adjacency()[0], 1) << "the faces are neighbours across the seam";
    grouping.GroupFaces(std::cos(Radians(hinge.ThresholdDegrees)));
    ASSERT_EQ(grouping.Groups().size(), hinge.Groups);
    const LightmapFaceGroup& first = grouping.Groups().front();
    EXPECT_EQ(first.Curved, hinge.FirstCurved);
    EXPECT_EQ(first.Vertices.size(), hinge.FirstVertices);
    EXPECT_EQ(first.Faces.front(), 0);
    EXPECT_NEAR(first.RootNormal.y, 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Hinges, HingeTest,
    ::testing::Values(HingeCase{ "NineDegreesJoin", 9.0f, true, 10.0f, 1, 1, 4 },
                      HingeCase{ "ElevenDegreesSplit", 11.0f, true, 10.0f, 2, 0, 3 },
                      HingeCase{ "FlatSeamWelded", 0.0f, true, 10.0f, 1, 0, 4 },
                      HingeCase{ "SharedFoldBeyondTheCurvedCosine", 20.0f, false, 30.0f, 1, 1, 4 },
                      HingeCase{ "SharedFoldWithinTheCurvedCosine", 5.0f, false, 10.0f, 1, 0, 4 }),
    [](const ::testing::TestParamInfo<HingeCase>& info) { return info.param.Name; });

TEST_F(AddonTest, AnEdgeOfThreeFacesNeighboursTheHighestOtherFace)
{
    OXMesh* mesh = Mesh("Fan",
                        { NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(1, 0, 0), NuVector(-1, 0, 0),
                          NuVector(0, 1, 0) },
                        { 0, 1, 2, 1, 0, 3, 0, 1, 4 });
    LightmapFaceGrouping grouping(*mesh);
    const std::vector<uint16_t>& adjacency = grouping.Adjacency();
    EXPECT_EQ(adjacency[0 * 3 + 0], 2);
    EXPECT_EQ(adjacency[1 * 3 + 0], 2);
    EXPECT_EQ(adjacency[2 * 3 + 0], 1);
    EXPECT_EQ(adjacency[0 * 3 + 1], NoNeighbourFace);
}

TEST_F(AddonTest, WeldingMergesOnlyCoincidentPositionsOfAFlatMesh)
{
    // A 2 × 2 grid of quads in the XZ plane, every quad with its own four
    // vertices: nine distinct positions, flat along y.
    std::vector<NuVector> vertices;
    std::vector<int> faces;
    for (int qz = 0; qz < 2; ++qz)
        for (int qx = 0; qx < 2; ++qx) {
            const int base = static_cast<int>(vertices.size());
            vertices.insert(vertices.end(), { NuVector(float(qx), 0, float(qz)), NuVector(float(qx), 0, qz + 1.0f),
                                              NuVector(qx + 1.0f, 0, qz + 1.0f), NuVector(qx + 1.0f, 0, float(qz)) });
            faces.insert(faces.end(), { base, base + 1, base + 2, base, base + 2, base + 3 });
        }
    OXMesh* mesh = Mesh("Grid", vertices, faces);
    LightmapFaceGrouping grouping(*mesh);
    const std::set<uint16_t> distinct(grouping.WeldedFaces().begin(), grouping.WeldedFaces().end());
    EXPECT_EQ(distinct.size(), 9u);
    grouping.GroupFaces(std::cos(Radians(10.0f)));
    // One pass in face order: face 4 comes before the face that would
    // have pulled it into the first group, so it founds its own.
    ASSERT_EQ(grouping.Groups().size(), 2u);
    EXPECT_EQ(grouping.Groups()[0].Faces, (std::vector<int32_t>{ 0, 5, 1, 2, 7, 3, 6 }));
    EXPECT_EQ(grouping.Groups()[1].Faces, (std::vector<int32_t>{ 4 }));
    EXPECT_EQ(grouping.Groups()[0].Vertices.size(), 8u);
    EXPECT_FLOAT_EQ(grouping.Groups()[0].Max.x, 2.0f);
    EXPECT_FLOAT_EQ(grouping.Groups()[0].Min.z, 0.0f);
}

} // namespace
