// Convex hulls, ledges, compiled surfaces and their mass properties; the
// masses, centroids and inertia of hulls against ODE's trimesh integration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "OdeReference.h"
#include "OxConvexHull.h"
#include "OxPhysicsSurface.h"

namespace {

using OxPlatform::ConvexHull;
using OxPlatform::PhysicsShapeKind;
using OxPlatform::PhysicsSurfaceBuilder;
using OxPlatform::PhysicsVector;
using Points = std::vector<PhysicsVector>;

// Feeds small point sets to the hull and surface code and compares the results with hand-made
// tables, geometry or a reference integration. In the table-driven tests SCOPED_TRACE names the
// row that failed. Points either go straight to ComputeConvexHull or pass through a
// PhysicsSurfaceBuilder, whose Compile turns the accepted ledges into a surface that can be asked
// for its shape kind and mass. The volume test takes both ways with the same points, since the
// hull supplies the triangles for ODE and the surface supplies the values under test.
Points Box(PhysicsVector low, PhysicsVector high)
{
    Points points;
    // Each bit of the counter picks one coordinate: corner 5 is binary 101, so it takes high.x,
    // low.y and high.z.
    for (int corner = 0; corner < 8; ++corner)
        points.push_back({ corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z });
    return points;
}

TEST(ConvexHullTest, KindFollowsHowManyDimensionsThePointsSpan)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Vertices counts only the extreme points, so the cube's inner point and the square's centre
    // are expected to vanish. Points that span less than a plane give None with no vertices, and
    // so does a single NaN, although the other three points would span a plane.
    const struct
    {
        const char* Name;
        Points Input;
        ConvexHull::Kind Kind;
        size_t Vertices;
    } cases[] = {
        { "cube with an inner point", [] { Points p = Box({ -1, -1, -1 }, { 1, 1, 1 }); p.push_back({ 0.1, 0.2, 0.3 }); return p; }(),
          ConvexHull::Kind::Solid, 8 },
        { "tetrahedron", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } }, ConvexHull::Kind::Solid, 4 },
        { "square with its centre", { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 }, { 0.5, 0, 0.5 } },
          ConvexHull::Kind::Flat, 4 },
        { "points on a line", { { 0, 0, 0 }, { 1, 1, 1 }, { 2, 2, 2 }, { 3, 3, 3 } }, ConvexHull::Kind::None, 0 },
        { "one spot", { { 2, 2, 2 }, { 2, 2, 2 }, { 2, 2, 2 }, { 2, 2, 2 } }, ConvexHull::Kind::None, 0 },
        { "a point that is no number", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { nan, 0, 1 } }, ConvexHull::Kind::None,
          0 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        const ConvexHull hull = OxPlatform::ComputeConvexHull(test.Input.data(), static_cast<int>(test.Input.size()));
        EXPECT_EQ(hull.Shape, test.Kind);
        EXPECT_EQ(hull.Vertices.size(), test.Vertices);
    }
}

TEST(ConvexHullTest, SolidTrianglesFaceOutward)
{
    // The box lies away from the origin and its edges are 1, 2 and 3 long, so the check has to
    // measure from the box's own centre, and a mix-up of axes would not be hidden by symmetry.
    const Points cube = Box({ 2, 3, 4 }, { 3, 5, 7 });
    const ConvexHull hull = OxPlatform::ComputeConvexHull(cube.data(), static_cast<int>(cube.size()));
    ASSERT_EQ(hull.Shape, ConvexHull::Kind::Solid);
    // Six rectangular faces, each split into two triangles.
    EXPECT_EQ(hull.Triangles.size(), 12u);
    const PhysicsVector centre{ 2.5, 4, 5.5 };
    for (const auto& triangle : hull.Triangles) {
        const PhysicsVector& a = hull.Vertices[triangle[0]];
        const PhysicsVector& b = hull.Vertices[triangle[1]];
        const PhysicsVector& c = hull.Vertices[triangle[2]];
        const PhysicsVector u{ b.x - a.x, b.y - a.y, b.z - a.z };
        const PhysicsVector v{ c.x - a.x, c.y - a.y, c.z - a.z };
        const PhysicsVector normal{ u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x };
        // The cross product points outward when the corners run counterclockwise seen from
        // outside. Its length is the area of the whole face, so on the face x = 3 the value is 6 ·
        // 0.5 = 3, and the other faces give 3 as well. A triangle without area would give 0 and
        // fail the strict comparison.
        const double outward = normal.x * (a.x - centre.x) + normal.y * (a.y - centre.y) + normal.z * (a.z - centre.z);
        EXPECT_GT(outward, 0.0);
    }
}

TEST(PhysicsSurfaceBuilderTest, LedgesFromPointLists)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // In the last two rows the first three points alone would make a valid ledge, so they show
    // that one unusable point rejects the whole list and is not merely dropped.
    const struct
    {
        const char* Name;
        Points Input;
        bool Added;
    } cases[] = {
        { "two points", { { 0, 0, 0 }, { 1, 0, 0 } }, false },
        { "three points", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 } }, true },
        { "three points on a line", { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } }, false },
        { "a box", Box({ 0, 0, 0 }, { 1, 1, 1 }), true },
        { "a flat square", { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 0, 1 }, { 0, 0, 1 } }, true },
        { "an infinite point", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, infinity, 0 } }, false },
        { "a point out of any world", { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 0, 1 }, { 0, 1e13, 0 } }, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        PhysicsSurfaceBuilder builder;
        EXPECT_EQ(builder.AddConvexLedge(test.Input.data(), static_cast<int>(test.Input.size())), test.Added);
        EXPECT_EQ(builder.GetLedgeCount(), test.Added ? 1 : 0);
        // A builder that accepted nothing compiles to null, so callers have to check the result
        // before using it.
        EXPECT_EQ(builder.Compile() != nullptr, test.Added);
    }
}

TEST(PhysicsSurfaceBuilderTest, ShapeKindFollowsLedgesAndFixedFlag)
{
    const Points box = Box({ 0, 0, 0 }, { 1, 1, 1 });
    const PhysicsVector a{ 0, 0, 0 }, b{ 1, 0, 0 }, c{ 0, 0, 1 };
    // The fixed flag only matters for surfaces made purely of triangles, which become a
    // TriangleMesh when fixed. A single hull stays a ConvexHull, and a mixture stays a Compound,
    // either way.
    const struct
    {
        const char* Name;
        int Boxes;
        int Triangles;
        PhysicsShapeKind Movable;
        PhysicsShapeKind Fixed;
    } cases[] = {
        { "one hull", 1, 0, PhysicsShapeKind::ConvexHull, PhysicsShapeKind::ConvexHull },
        { "one triangle", 0, 1, PhysicsShapeKind::Triangle, PhysicsShapeKind::TriangleMesh },
        { "triangles", 0, 3, PhysicsShapeKind::Compound, PhysicsShapeKind::TriangleMesh },
        { "hulls and triangles", 2, 2, PhysicsShapeKind::Compound, PhysicsShapeKind::Compound },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Name);
        PhysicsSurfaceBuilder builder;
        for (int index = 0; index < test.Boxes; ++index)
            ASSERT_TRUE(builder.AddConvexLedge(box.data(), static_cast<int>(box.size())));
        // The same triangle is added again and again; duplicates are not merged, so three copies
        // still count as several ledges and give a Compound.
        for (int index = 0; index < test.Triangles; ++index)
            ASSERT_TRUE(builder.AddTriangleLedge(a, b, c));
        const auto surface = builder.Compile();
        ASSERT_NE(surface, nullptr);
        // One compiled surface answers for both cases, so the kind is chosen when asked for and
        // not settled by Compile.
        EXPECT_EQ(surface->GetShapeKind(false), test.Movable);
        EXPECT_EQ(surface->GetShapeKind(true), test.Fixed);
        // Compile empties the builder, so ledges added later start a new surface.
        EXPECT_EQ(builder.GetLedgeCount(), 0);
    }
}

TEST(PhysicsSurfaceMassTest, HullVolumesAgreeWithOde)
{
    // A box off the origin, a tetrahedron, and an irregular hull.
    std::vector<Points> hulls = { Box({ 1, 2, 3 }, { 3, 3, 7 }), { { 0, 0, 0 }, { 2, 0, 0 }, { 0, 3, 0 }, { 0, 0, 1 } } };
    Points irregular;
    // Stepping t by a fixed fraction scatters 40 points without a random generator, so each run
    // builds the same hull.
    for (int index = 0; index < 40; ++index) {
        const double t = index * 0.61803398875;
        irregular.push_back({ std::cos(t * 7.0) * (1.0 + 0.3 * std::sin(t)), std::sin(t * 3.0) * 2.0,
                              std::cos(t * 5.0) * 0.7 + 0.2 * t / 40.0 });
    }
    hulls.push_back(irregular);
    for (size_t index = 0; index < hulls.size(); ++index) {
        SCOPED_TRACE(index);
        const Points& points = hulls[index];
        const ConvexHull hull = OxPlatform::ComputeConvexHull(points.data(), static_cast<int>(points.size()));
        ASSERT_EQ(hull.Shape, ConvexHull::Kind::Solid);
        PhysicsSurfaceBuilder builder;
        ASSERT_TRUE(builder.AddConvexLedge(points.data(), static_cast<int>(points.size())));
        const auto surface = builder.Compile();
        ASSERT_NE(surface, nullptr);
        const OxPlatform::MassProperties& ours = surface->GetMassProperties();
        // With density 1 the mass equals the volume, which lets ode.Mass stand against
        // ours.Volume: 2 · 1 · 4 = 8 for the box and 2 · 3 · 1 / 6 = 1 for the tetrahedron.
        const odereference::OdeMass ode = odereference::MassOfMesh(hull.Vertices, hull.Triangles, 1.0);
        // ODE integrates in single precision inside.
        EXPECT_NEAR(ours.Volume, ode.Mass, 1e-6 * ode.Mass);
        EXPECT_NEAR(ours.Centroid.x, ode.Centroid.x, 1e-6);
        EXPECT_NEAR(ours.Centroid.y, ode.Centroid.y, 1e-6);
        EXPECT_NEAR(ours.Centroid.z, ode.Centroid.z, 1e-6);
        // Products of inertia can be zero, where a tolerance relative to the entry itself would
        // allow no error at all. The sum of the diagonal gives all nine entries one common scale.
        const double scale = std::fabs(ode.Inertia[0][0]) + std::fabs(ode.Inertia[1][1]) + std::fabs(ode.Inertia[2][2]);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_NEAR(ours.Inertia[row][column], ode.Inertia[row][column], 1e-5 * scale) << row << "," << column;
    }
}

TEST(PhysicsSurfaceMassTest, PrincipalAxesDiagonaliseTheTensor)
{
    const double tensor[3][3] = { { 4.0, 1.0, 0.5 }, { 1.0, 3.0, -0.25 }, { 0.5, -0.25, 2.0 } };
    double axes[3][3];
    double moments[3];
    OxPlatform::PrincipalAxes(tensor, axes, moments);
    // axesᵀ · tensor · axes = diag(moments), with a right-handed rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The axes are the columns of the matrix, hence axes[k][i] with the axis as second
            // index. Moment i belongs to column i, and no sorting of the moments is assumed.
            double value = 0.0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l)
                    value += axes[k][i] * tensor[k][l] * axes[l][j];
            EXPECT_NEAR(value, i == j ? moments[i] : 0.0, 1e-12);
        }
    // Flipping one axis would still diagonalise the tensor but turn the rotation into a reflection
    // with determinant -1, which no quaternion can represent.
    const double determinant = axes[0][0] * (axes[1][1] * axes[2][2] - axes[1][2] * axes[2][1]) -
                               axes[0][1] * (axes[1][0] * axes[2][2] - axes[1][2] * axes[2][0]) +
                               axes[0][2] * (axes[1][0] * axes[2][1] - axes[1][1] * axes[2][0]);
    EXPECT_NEAR(determinant, 1.0, 1e-12);
}

} // namespace
