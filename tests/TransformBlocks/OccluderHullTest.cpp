// The occluder hull: its closed structure on a cube and on point sets made
// by qhull's rbox, held against the qhull program run with the same options
// and against CGAL's convex_hull_3; the flat outline; the planarity test;
// and the shadow planes, including the property every occlusion test relies
// on: a point behind all of them is hidden by the hull.
#include <gtest/gtest.h>

#include <unistd.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "OccluderHull.h"

namespace {

namespace fs = std::filesystem;

// A mesh's positions and triangles, with face normals computed as the
// engine computes them.
struct TestMesh
{
    std::vector<NuVector> Positions;
    std::vector<uint16_t> Faces;
    std::vector<NuVector> Normals;

    void AddFace(int a, int b, int c)
    {
        Faces.insert(Faces.end(), { static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c) });
        NuVector normal = NuVector::Cross(Positions[b] - Positions[a], Positions[c] - Positions[a]);
        normal.Normalize();
        Normals.push_back(normal);
    }

    OccluderMeshGeometry Geometry() const
    {
        OccluderMeshGeometry geometry;
        geometry.Positions = reinterpret_cast<const uint8_t*>(Positions.data());
        geometry.PositionStride = sizeof(NuVector);
        geometry.VertexCount = static_cast<int>(Positions.size());
        geometry.FaceIndices = Faces.data();
        geometry.FaceCount = static_cast<int>(Normals.size());
        geometry.FaceNormals = reinterpret_cast<const uint8_t*>(Normals.data());
        geometry.FaceNormalStride = sizeof(NuVector);
        return geometry;
    }
};

TestMesh Cube(float half)
{
    TestMesh mesh;
    for (int corner = 0; corner < 8; ++corner)
        mesh.Positions.push_back(NuVector(corner & 1 ? half : -half, corner & 2 ? half : -half, corner & 4 ? half : -half));
    return mesh;
}

// Two triangles in the plane z = 0, sharing the diagonal 0-2.
TestMesh Quad(float half)
{
    TestMesh mesh;
    mesh.Positions = { NuVector(-half, -half, 0), NuVector(half, -half, 0), NuVector(half, half, 0),
                       NuVector(-half, half, 0) };
    mesh.AddFace(0, 1, 2);
    mesh.AddFace(0, 2, 3);
    return mesh;
}

OccluderHull BuildHull(const TestMesh& mesh)
{
    OccluderHull hull;
    hull.Build(mesh.Geometry());
    return hull;
}

// A closed convex polyhedron: Euler's formula, each edge in the slots of
// exactly two faces and joining vertices both faces have, no slot empty,
// no edge twice in a face, unit normals pointing away from the centre.
void ExpectClosedHull(const OccluderHull& hull)
{
    const int vertexCount = hull.Vertices().Size();
    const int edgeCount = hull.Edges().Size();
    const int faceCount = hull.Faces().Size();
    EXPECT_EQ(vertexCount - edgeCount + faceCount, 2);
    std::vector<int> uses(static_cast<size_t>(edgeCount), 0);
    NuVector centre;
    for (const NuVector& vertex : hull.Vertices())
        centre += vertex;
    centre *= 1.0f / static_cast<float>(vertexCount);
    for (const OccluderHullFace& face : hull.Faces()) {
        EXPECT_EQ(face.EdgeCount(), face.VertexCount());
        EXPECT_NEAR(face.Normal.Magnitude(), 1.0f, 1e-5f);
        EXPECT_GT(face.Normal.Dot(hull.Vertices()[face.VertexIndices[0]] - centre), 0.0f);
        std::vector<int> seen;
        for (int32_t edge : face.EdgeIndices) {
            ASSERT_GE(edge, 0);
            ASSERT_LT(edge, edgeCount);
            EXPECT_EQ(std::count(seen.begin(), seen.end(), edge), 0) << "edge " << edge << " twice in a face";
            seen.push_back(edge);
            ++uses[static_cast<size_t>(edge)];
            EXPECT_TRUE(face.VertexIndices.IsHere(hull.Edges()[edge].First));
            EXPECT_TRUE(face.VertexIndices.IsHere(hull.Edges()[edge].Second));
            EXPECT_NE(hull.Edges()[edge].First, hull.Edges()[edge].Second);
        }
    }
    for (int edge = 0; edge < edgeCount; ++edge)
        EXPECT_EQ(uses[static_cast<size_t>(edge)], 2) << "edge " << edge;
    for (const OccluderHullEdge& edge : hull.Edges())
        EXPECT_EQ(edge.Counter, 0);
}

TEST(OccluderHullTest, ACubeGivesSixFacesTwelveEdgesAndEightVertices)
{
    const OccluderHull hull = BuildHull(Cube(1.0f));
    EXPECT_FALSE(hull.IsFlat());
    EXPECT_EQ(hull.Vertices().Size(), 8);
    EXPECT_EQ(hull.Faces().Size(), 6);
    EXPECT_EQ(hull.Edges().Size(), 12);
    ExpectClosedHull(hull);
    // Each edge points out of the hull.
    for (const OccluderHullEdge& edge : hull.Edges()) {
        const NuVector middle = (hull.Vertices()[edge.First] + hull.Vertices()[edge.Second]) * 0.5f;
        EXPECT_GT(edge.Direction.Dot(middle), 0.0f);
    }
}

TEST(OccluderHullTest, AFlatQuadGivesItsFourBoundaryEdges)
{
    const OccluderHull hull = BuildHull(Quad(1.0f));
    ASSERT_TRUE(hull.IsFlat());
    ASSERT_EQ(hull.Faces().Size(), 1);
    EXPECT_EQ(hull.Faces()[0].VertexCount(), 0);
    EXPECT_EQ(hull.Faces()[0].EdgeCount(), 0);
    EXPECT_NEAR(hull.Faces()[0].Normal.z, 1.0f, 1e-6f);
    ASSERT_EQ(hull.Edges().Size(), 4);
    ASSERT_EQ(hull.Vertices().Size(), 4);
    // The boundary in the order first seen, (0,1), (1,2), (2,3), (0,3),
    // renumbered by first use: the mesh's own numbering here.
    const int expected[4][2] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 0, 3 } };
    for (int index = 0; index < 4; ++index) {
        const OccluderHullEdge& edge = hull.Edges()[index];
        EXPECT_EQ(edge.First, expected[index][0]);
        EXPECT_EQ(edge.Second, expected[index][1]);
        EXPECT_EQ(edge.Counter, 1);
        // In the plane, away from the polygon.
        const NuVector middle = (hull.Vertices()[edge.First] + hull.Vertices()[edge.Second]) * 0.5f;
        EXPECT_GT(edge.Direction.Dot(middle), 0.0f);
        EXPECT_EQ(edge.Direction.z, 0.0f);
    }
}

TEST(OccluderHullTest, TheOutlineRenumbersVerticesByFirstUseAndSkipsFacesPastTheCount)
{
    TestMesh mesh;
    // An unused vertex first, and a triangle naming a vertex past the end.
    mesh.Positions = { NuVector(9, 9, 0), NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0) };
    mesh.AddFace(1, 2, 3);
    mesh.Faces.insert(mesh.Faces.end(), { 1, 2, 7 });
    mesh.Normals.push_back(NuVector(0, 0, 1));
    const OccluderHull hull = BuildHull(mesh);
    ASSERT_TRUE(hull.IsFlat());
    ASSERT_EQ(hull.Edges().Size(), 3);
    ASSERT_EQ(hull.Vertices().Size(), 3);
    EXPECT_EQ(hull.Vertices()[0], NuVector(0, 0, 0));
    EXPECT_EQ(hull.Vertices()[2], NuVector(0, 1, 0));
}

TEST(OccluderHullTest, MeshesThatCannotBeHulledGiveAnEmptyHull)
{
    TestMesh notFinite = Cube(1.0f);
    notFinite.Positions[5].y = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(BuildHull(notFinite).IsEmpty());
    TestMesh infinite = Cube(1.0f);
    infinite.Positions[0].x = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(BuildHull(infinite).IsEmpty());
    // Two points are flat, and without triangles the outline has no edges.
    TestMesh pair;
    pair.Positions = { NuVector(0, 0, 0), NuVector(1, 2, 3) };
    const OccluderHull flat = BuildHull(pair);
    EXPECT_TRUE(flat.IsFlat());
    EXPECT_EQ(flat.Edges().Size(), 0);
    XArray<NuVector> points;
    XArray<NuPlane> planes;
    OccluderHull copy = flat;
    copy.ComputeShadowPlanes(NuMatrix(), NuMatrix(), { NuVector(0, 0, -5), NuVector(0, 0, 1) }, points, planes);
    EXPECT_EQ(planes.Size(), 0);
}

// Repeats and numbers too small to tell from zero leave two distinct points
// of a set the planarity test does not call flat: no hull. qhull's
// complaints about a flat set that test misses are not printed. Repeats of
// a cube's corners still give the cube; a cube beyond a million units,
// where qhull's fixed roundoff is below its rounding, gives none.
TEST(OccluderHullTest, NearlyCoincidentPointsCountOnceAndTooFewGiveNoHullQuietly)
{
    TestMesh flat;
    flat.Positions = { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(2, 0, 0), NuVector(0, 0, 1), NuVector(1, 0, 1) };
    testing::internal::CaptureStderr();
    BuildHull(flat);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    TestMesh degenerate;
    for (int repeat = 0; repeat < 8; ++repeat)
        degenerate.Positions.insert(degenerate.Positions.end(),
                                    { NuVector(0, 0, 0), NuVector(1e-38f, 0, 0), NuVector(0, 0, 1),
                                      NuVector(1e-38f, 0, 1), NuVector(0, 1e-38f, 0) });
    ASSERT_EQ(IsPlanarPointSet(reinterpret_cast<const uint8_t*>(degenerate.Positions.data()), sizeof(NuVector),
                               static_cast<int>(degenerate.Positions.size())),
              0);
    EXPECT_TRUE(BuildHull(degenerate).IsEmpty());

    TestMesh cube = Cube(1.0f);
    const std::vector<NuVector> corners = cube.Positions;
    for (int repeat = 0; repeat < 5; ++repeat)
        cube.Positions.insert(cube.Positions.end(), corners.begin(), corners.end());
    const OccluderHull hull = BuildHull(cube);
    EXPECT_EQ(hull.Vertices().Size(), 8);
    EXPECT_EQ(hull.Faces().Size(), 6);
    ExpectClosedHull(hull);

    TestMesh far = Cube(1.0f);
    for (NuVector& corner : far.Positions)
        corner.x += 2e6f;
    EXPECT_TRUE(BuildHull(far).IsEmpty());
}

TEST(OccluderHullTest, PlanarityIsAnAbsoluteToleranceAboutTheFirstThreePoints)
{
    const float tolerance = 1.1920929e-7f;
    const struct
    {
        const char* Case;
        std::vector<NuVector> Points;
        int Flat;
    } cases[] = {
        { "no point", {}, 1 },
        { "two points", { NuVector(0, 0, 0), NuVector(0, 0, 5) }, 1 },
        { "a triangle", { NuVector(0, 0, 0), NuVector(1, 0, 3), NuVector(0, 1, 7) }, 1 },
        { "a square", { NuVector(0, 0, 2), NuVector(1, 0, 2), NuVector(1, 1, 2), NuVector(0, 1, 2) }, 1 },
        { "half the tolerance off", { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(3, 3, tolerance / 2) }, 1 },
        { "twice the tolerance off", { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(3, 3, tolerance * 2) }, 0 },
        // Collinear first points leave the plane z = z0 to compare with.
        { "collinear start, same z", { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(2, 0, 0), NuVector(0, 5, 0) }, 1 },
        { "collinear start, other z", { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(2, 0, 0), NuVector(0, 0, 1) }, 0 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        EXPECT_EQ(IsPlanarPointSet(reinterpret_cast<const uint8_t*>(entry.Points.data()), sizeof(NuVector),
                                   static_cast<int>(entry.Points.size())),
                  entry.Flat);
    }
}

// The planes of a flat quad seen from in front: four side planes through
// the viewpoint and the quad's edges, and the back plane through the quad.
TEST(OccluderHullTest, AQuadSeenFromInFrontHidesWhatLiesBehindItOnly)
{
    OccluderHull hull = BuildHull(Quad(1.0f));
    NuMatrix world;
    world.SetPosition(NuVector(0, 0, 10));
    NuMatrix inverse;
    Nu3DInverseMatrix(inverse, world);
    const OccluderViewpoint viewpoint = { NuVector(0, 0, 0), NuVector(0, 0, 1) };
    XArray<NuVector> points;
    XArray<NuPlane> planes;
    hull.ComputeShadowPlanes(world, inverse, viewpoint, points, planes);
    ASSERT_EQ(planes.Size(), 5);
    EXPECT_EQ(points.Size(), 8);
    for (const NuPlane& plane : planes)
        EXPECT_NEAR(plane.Normal.Magnitude(), 1.0f, 1e-5f);
    for (int side = 0; side < 4; ++side)
        EXPECT_NEAR(planes[side].Classify(viewpoint.Position), 0.0f, 1e-5f);
    EXPECT_NEAR(planes[4].Classify(NuVector(0.3f, -0.2f, 10)), 0.0f, 1e-5f);
    auto behindAll = [&](const NuVector& point) {
        for (const NuPlane& plane : planes)
            if (plane.Classify(point) >= 0.0f)
                return false;
        return true;
    };
    EXPECT_TRUE(behindAll(NuVector(0, 0, 10.01f)));
    EXPECT_TRUE(behindAll(NuVector(1.5f, 1.5f, 20)));
    EXPECT_FALSE(behindAll(NuVector(0, 0, 9.99f)));
    int positiveSides = 0;
    for (int side = 0; side < 4; ++side)
        positiveSides += planes[side].Classify(NuVector(2.5f, 0, 20)) > 0.0f ? 1 : 0;
    EXPECT_EQ(positiveSides, 1);
    // The outline's counters stay as they are.
    for (const OccluderHullEdge& edge : hull.Edges())
        EXPECT_EQ(edge.Counter, 1);
}

// Seen off the view axis, a long box's silhouette point farthest along the
// view direction lies well in front of the far end of its near face: the
// back plane goes beyond every face the viewer sees instead.
TEST(OccluderHullTest, AnOccluderSeenOffTheViewAxisHidesNothingInFrontOfIt)
{
    TestMesh box;
    for (int corner = 0; corner < 8; ++corner)
        box.Positions.push_back(
            NuVector(corner & 1 ? 19.0f : 9.0f, corner & 2 ? 1.0f : -1.0f, corner & 4 ? 11.0f : 9.0f));
    OccluderHull hull = BuildHull(box);
    XArray<NuVector> points;
    XArray<NuPlane> planes;
    hull.ComputeShadowPlanes(NuMatrix(), NuMatrix(), { NuVector(0, 0, 0), NuVector(0, 0, 1) }, points, planes);
    ASSERT_GT(planes.Size(), 0);
    auto behindAll = [&](const NuVector& point) {
        return std::all_of(planes.Begin(), planes.End(), [&](const NuPlane& plane) { return plane.Classify(point) < 0.0f; });
    };
    // In front of the face z = 9, on the line of sight to it.
    EXPECT_FALSE(behindAll(NuVector(17.0f, 0.0f, 8.8f)));
    // Behind the box.
    EXPECT_TRUE(behindAll(NuVector(17.0f, 0.0f, 12.0f)));
}

// At an edge sharper than a right angle the normal of either face alone
// may point into the region the side plane is to keep: every side plane
// must have the hull behind it whichever face the viewer sees.
TEST(OccluderHullTest, SidePlanesFaceAwayFromTheHullAtSharpEdges)
{
    TestMesh wedge;
    for (float y : { -1.0f, 1.0f }) {
        wedge.Positions.push_back(NuVector(0.0f, y, 0.0f));
        wedge.Positions.push_back(NuVector(10.0f, y, 0.5f));
        wedge.Positions.push_back(NuVector(10.0f, y, -0.5f));
    }
    OccluderHull hull = BuildHull(wedge);
    for (const NuVector& eye : { NuVector(-5, 0, 3), NuVector(-5, 0, -3), NuVector(-6, 0.5f, 2), NuVector(-6, -0.5f, -2) }) {
        SCOPED_TRACE(eye.z);
        XArray<NuVector> points;
        XArray<NuPlane> planes;
        hull.ComputeShadowPlanes(NuMatrix(), NuMatrix(), { eye, NuVector(1, 0, 0) }, points, planes);
        ASSERT_GT(planes.Size(), 1);
        for (int side = 0; side + 1 < planes.Size(); ++side)
            for (const NuVector& vertex : wedge.Positions)
                EXPECT_LE(planes[side].Classify(vertex), 1e-4f) << "side plane " << side;
    }
}

TEST(OccluderHullTest, AViewpointInsideTheHullGetsNoPlanes)
{
    OccluderHull hull = BuildHull(Cube(2.0f));
    XArray<NuVector> points;
    XArray<NuPlane> planes;
    planes.PushBack(NuPlane());
    hull.ComputeShadowPlanes(NuMatrix(), NuMatrix(), { NuVector(0.5f, 0.2f, -0.3f), NuVector(0, 0, 1) }, points, planes);
    EXPECT_EQ(planes.Size(), 1) << "the caller's planes stay, none is added";
    for (const OccluderHullEdge& edge : hull.Edges())
        EXPECT_EQ(edge.Counter, 0);
}

// ---------------------------------------------------------------------------
// Independent references.

std::string RunCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t read = std::fread(buffer, 1, sizeof(buffer), pipe))
            output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}

// Points written by rbox, as floats.
std::vector<NuVector> ReadPoints(const std::string& text)
{
    std::istringstream stream(text);
    std::string header;
    std::getline(stream, header);
    int count = 0;
    stream >> count;
    std::vector<NuVector> points;
    for (int index = 0; index < count; ++index) {
        double x = 0, y = 0, z = 0;
        stream >> x >> y >> z;
        points.push_back(NuVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
    }
    return points;
}

struct HullCounts
{
    int Vertices = 0;
    int Facets = 0;
    std::vector<NuVector> Normals;
};

bool SameNormals(std::vector<NuVector> expected, const std::vector<NuVector>& actual, float tolerance)
{
    if (expected.size() != actual.size())
        return false;
    for (const NuVector& normal : actual) {
        auto match = std::find_if(expected.begin(), expected.end(),
                                  [&](const NuVector& other) { return (other - normal).Magnitude() < tolerance; });
        if (match == expected.end())
            return false;
        expected.erase(match);
    }
    return true;
}

class OccluderHullReferences : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("OccluderHullReferences-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The qhull program on exactly the floats the hull was built from.
    HullCounts QhullProgram(const std::vector<NuVector>& points)
    {
        const fs::path input = folder / "points.txt";
        {
            std::ofstream file(input);
            file << "3\n" << points.size() << "\n";
            char line[128];
            for (const NuVector& point : points) {
                std::snprintf(line, sizeof(line), "%.17g %.17g %.17g\n", static_cast<double>(point.x),
                              static_cast<double>(point.y), static_cast<double>(point.z));
                file << line;
            }
        }
        std::istringstream output(RunCommand("qhull Qs Pp C-0 W1e-6 E1.0e-8 Tv Fs n < " + input.string() + " 2>/dev/null"));
        HullCounts counts;
        int integers = 0, dimension = 0, pointCount = 0;  // 'Fs': count, dimension, points, vertices, facets, ...
        output >> integers >> dimension >> pointCount >> counts.Vertices >> counts.Facets;
        // The other integers, then the line of reals.
        std::string rest;
        std::getline(output, rest);
        std::string reals;
        std::getline(output, reals);
        int normalDimension = 0, normalCount = 0;
        output >> normalDimension >> normalCount;
        for (int index = 0; index < normalCount; ++index) {
            double x = 0, y = 0, z = 0, offset = 0;
            output >> x >> y >> z >> offset;
            counts.Normals.push_back(NuVector(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)));
        }
        return counts;
    }

    fs::path folder;
};

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalPoint = Kernel::Point_3;
using CgalMesh = CGAL::Surface_mesh<CgalPoint>;

CgalMesh CgalHull(const std::vector<NuVector>& points)
{
    std::vector<CgalPoint> input;
    for (const NuVector& point : points)
        input.emplace_back(point.x, point.y, point.z);
    CgalMesh hull;
    CGAL::convex_hull_3(input.begin(), input.end(), hull);
    return hull;
}

// CGAL's triangles grouped by their plane: the facets qhull merges.
HullCounts CgalCounts(const std::vector<NuVector>& points)
{
    const CgalMesh hull = CgalHull(points);
    HullCounts counts;
    counts.Vertices = static_cast<int>(hull.number_of_vertices());
    for (auto face : hull.faces()) {
        std::vector<CgalPoint> corners;
        for (auto vertex : hull.vertices_around_face(hull.halfedge(face)))
            corners.push_back(hull.point(vertex));
        const Kernel::Vector_3 normal = CGAL::cross_product(corners[1] - corners[0], corners[2] - corners[0]);
        const double length = std::sqrt(normal.squared_length());
        const NuVector unit(static_cast<float>(normal.x() / length), static_cast<float>(normal.y() / length),
                            static_cast<float>(normal.z() / length));
        const bool known = std::any_of(counts.Normals.begin(), counts.Normals.end(),
                                       [&](const NuVector& other) { return (other - unit).Magnitude() < 1e-4f; });
        if (!known)
            counts.Normals.push_back(unit);
    }
    counts.Facets = static_cast<int>(counts.Normals.size());
    return counts;
}

std::vector<NuVector> WithDuplicates(std::vector<NuVector> points)
{
    const size_t count = points.size();
    for (size_t index = 0; index < count; ++index)
        points.push_back(points[index]);
    return points;
}

// Points of a plane and one point off it: one merged base facet.
std::vector<NuVector> CoplanarPlusOne()
{
    std::vector<NuVector> points;
    for (const NuVector& point : ReadPoints(RunCommand("rbox 24 D2 t5 | awk 'NR<=2{print} NR>2{print $1, $2, 0}'")))
        points.push_back(point);
    points.push_back(NuVector(0.1f, 0.05f, 0.8f));
    return points;
}

TEST_F(OccluderHullReferences, PointSetsGiveTheHullOfTheQhullProgramAndOfCgal)
{
    const struct
    {
        const char* Case;
        std::vector<NuVector> Points;
    } cases[] = {
        { "random in a cube", ReadPoints(RunCommand("rbox 60 D3 t11")) },
        { "on a sphere", ReadPoints(RunCommand("rbox 40 s D3 t12")) },
        { "a cube's corners and centre", ReadPoints(RunCommand("rbox c D3 t13 | awk 'NR==2{print $1+1; next} {print} END{print 0, 0, 0}'")) },
        { "coplanar plus one", CoplanarPlusOne() },
        { "every point twice", WithDuplicates(ReadPoints(RunCommand("rbox 30 D3 t14"))) },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.Case);
        ASSERT_GE(entry.Points.size(), 5u);
        TestMesh mesh;
        mesh.Positions = entry.Points;
        const OccluderHull hull = BuildHull(mesh);
        ASSERT_FALSE(hull.IsEmpty());
        ASSERT_FALSE(hull.IsFlat());
        ExpectClosedHull(hull);
        std::vector<NuVector> normals;
        for (const OccluderHullFace& face : hull.Faces())
            normals.push_back(face.Normal);

        const HullCounts program = QhullProgram(entry.Points);
        EXPECT_EQ(hull.Vertices().Size(), program.Vertices);
        EXPECT_EQ(hull.Faces().Size(), program.Facets);
        EXPECT_TRUE(SameNormals(program.Normals, normals, 1e-5f));

        const HullCounts cgal = CgalCounts(entry.Points);
        EXPECT_EQ(hull.Vertices().Size(), cgal.Vertices);
        EXPECT_EQ(hull.Faces().Size(), cgal.Facets);
        EXPECT_TRUE(SameNormals(cgal.Normals, normals, 1e-4f));
    }
}

// ---------------------------------------------------------------------------
// Conservativeness.

// Whether the segment crosses the convex polyhedron given by its face
// planes (normal · p <= offset inside): the part of the segment on the
// inner side of every plane is not empty.
bool SegmentCrosses(const std::vector<std::pair<NuVector, float>>& faces, const NuVector& from, const NuVector& to)
{
    double enter = 0.0, leave = 1.0;
    const NuVector direction = to - from;
    for (const auto& [normal, offset] : faces) {
        const double start = static_cast<double>(normal.Dot(from)) - offset;
        const double slope = normal.Dot(direction);
        if (std::fabs(slope) < 1e-12) {
            if (start > 0.0)
                return false;
            continue;
        }
        const double crossing = -start / slope;
        if (slope < 0.0)
            enter = std::max(enter, crossing);
        else
            leave = std::min(leave, crossing);
    }
    return enter < leave;
}

TEST(OccluderHullTest, APointBehindEveryShadowPlaneIsHiddenByTheHull)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int hidden = 0;
    for (int trial = 0; trial < 60; ++trial) {
        // A random convex shape: points of a squashed, turned ball.
        TestMesh mesh;
        const NuVector stretch(0.3f + std::fabs(unit(random)) * 3, 0.3f + std::fabs(unit(random)) * 3,
                               0.3f + std::fabs(unit(random)) * 3);
        for (int point = 0; point < 12 + trial % 20; ++point) {
            NuVector p(unit(random), unit(random), unit(random));
            p.Normalize();
            mesh.Positions.push_back(NuVector(p.x * stretch.x, p.y * stretch.y, p.z * stretch.z));
        }
        OccluderHull hull = BuildHull(mesh);
        ASSERT_FALSE(hull.IsEmpty());
        NuMatrix world;
        MatrixFromAxisAngle(world, NuVector(unit(random), unit(random), unit(random)), unit(random) * 3.0f);
        world.SetPosition(NuVector(unit(random) * 10, unit(random) * 10, unit(random) * 10));
        NuMatrix inverse;
        Nu3DInverseMatrix(inverse, world);
        // The hull's faces in the world, from CGAL.
        std::vector<NuVector> worldPoints;
        for (const NuVector& point : mesh.Positions)
            worldPoints.push_back(point * world);
        const CgalMesh reference = CgalHull(worldPoints);
        std::vector<std::pair<NuVector, float>> faces;
        for (auto face : reference.faces()) {
            std::vector<CgalPoint> c;
            for (auto vertex : reference.vertices_around_face(reference.halfedge(face)))
                c.push_back(reference.point(vertex));
            Kernel::Vector_3 n = CGAL::cross_product(c[1] - c[0], c[2] - c[0]);
            n = n / std::sqrt(n.squared_length());
            const NuVector normal(static_cast<float>(n.x()), static_cast<float>(n.y()), static_cast<float>(n.z()));
            faces.emplace_back(normal, normal.Dot(NuVector(static_cast<float>(c[0].x()), static_cast<float>(c[0].y()),
                                                             static_cast<float>(c[0].z()))) + 1e-4f);
        }
        for (int view = 0; view < 10; ++view) {
            OccluderViewpoint viewpoint;
            NuVector away(unit(random), unit(random), unit(random));
            away.Normalize();
            viewpoint.Position = world.GetPosition() + away * (8.0f + std::fabs(unit(random)) * 20.0f);
            viewpoint.Direction = world.GetPosition() + NuVector(unit(random), unit(random), unit(random)) * 4.0f -
                                  viewpoint.Position;
            viewpoint.Direction.Normalize();
            XArray<NuVector> points;
            XArray<NuPlane> planes;
            hull.ComputeShadowPlanes(world, inverse, viewpoint, points, planes);
            ASSERT_GT(planes.Size(), 0);
            for (int sample = 0; sample < 200; ++sample) {
                const NuVector point = world.GetPosition() + NuVector(unit(random), unit(random), unit(random)) * 12.0f;
                bool behind = true;
                for (const NuPlane& plane : planes)
                    behind = behind && plane.Classify(point) < 0.0f;
                if (!behind)
                    continue;
                ++hidden;
                EXPECT_TRUE(SegmentCrosses(faces, viewpoint.Position, point))
                    << "trial " << trial << ", view " << view << ": (" << point.x << ", " << point.y << ", "
                    << point.z << ") is in sight";
            }
        }
    }
    // The property was put to work.
    EXPECT_GT(hidden, 1000);
}

} // namespace
