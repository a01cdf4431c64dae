/*
 * Checks the geometry helpers: best-fit boxes, the quaternion snuggle, projected box depths and
 * screen extents, the point-in-rectangle test and array blending. The NuGeometry fixture selects a
 * kernel back end before each of its cases and restores the earlier choice afterwards, so the same
 * expectations hold for both sets of kernels. The snuggle tests stand outside the fixture and run
 * once. Most expected values are small enough to work out by hand from the inputs.
 */
#include "NuGeometry.h"
#include "NuSIMDBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Every helper runs through the core kernel table: each case runs once with
// the reference kernels (back end 1) and once with the vector ones.
class NuGeometry : public ::testing::TestWithParam<int>
{
protected:
    // The override outlives a single test, so the earlier value is kept here and put back in
    // TearDown, which runs even after a fatal assertion in the test body.
    void SetUp() override
    {
        previousOverride = NuGetSIMDOverride();
        NuSetSIMDOverride(GetParam());
    }
    void TearDown() override { NuSetSIMDOverride(previousOverride); }

private:
    int previousOverride = 0;
};

INSTANTIATE_TEST_SUITE_P(Kernels, NuGeometry, ::testing::Values(1, 0), [](const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? std::string("Reference") : std::string("Vector");
});

// (x, y, z) -> (x, y, z - 1, z): the near plane at z = 1, the eye at the origin.
NuMatrix Perspective()
{
    // Starts from the identity and multiplies row vectors, so Data[2][3] copies z into w and
    // Data[3][2] takes 1 from z. The depth after the divide is (z - 1) / z: 0.5 at z = 2 and 0.75
    // at z = 4.
    NuMatrix m;
    m.Data[2][3] = 1.0f;
    m.Data[3][2] = -1.0f;
    m.Data[3][3] = 0.0f;
    return m;
}

NuBbox Box(const NuVector& minimum, const NuVector& maximum) { return NuBbox(minimum, maximum); }

int FitPoints(const std::vector<NuVector>& points, NuMatrix& result, float border)
{
    return NuComputeBestFitBBox(reinterpret_cast<const uint8_t*>(points.data()), sizeof(NuVector),
                                static_cast<int>(points.size()), result, border);
}

// Compares the first three columns only; the fourth is left to the caller.
void ExpectRowNear(const NuMatrix& m, int row, const NuVector& expected, float tolerance)
{
    EXPECT_NEAR(m.Data[row][0], expected.x, tolerance) << "row " << row;
    EXPECT_NEAR(m.Data[row][1], expected.y, tolerance) << "row " << row;
    EXPECT_NEAR(m.Data[row][2], expected.z, tolerance) << "row " << row;
}

} // namespace

TEST_P(NuGeometry, BestFitOfPointsAlongXCarriesLengthOnOneRow)
{
    const std::vector<NuVector> points = { NuVector(-4, 1, 2), NuVector(0, 1, 2), NuVector(2, 1, 2),
                                           NuVector(6, 1, 2) };
    NuMatrix result;
    ASSERT_EQ(FitPoints(points, result, 0.5f), 1);
    // The points span x from -4 to 6, a half length of 5, and the border adds 0.5. The axis may
    // point either way, hence the fabs. The other two axes have no extent and keep the border
    // alone, and row 3 holds the centre.
    EXPECT_NEAR(std::fabs(result.Data[0][0]), 5.5f, 1e-5f);
    EXPECT_NEAR(result.GetRow(1).Magnitude(), 0.5f, 1e-5f);
    EXPECT_NEAR(result.GetRow(2).Magnitude(), 0.5f, 1e-5f);
    ExpectRowNear(result, 3, NuVector(1, 1, 2), 1e-5f);
    EXPECT_EQ(result.Data[3][3], 1.0f);

    // The same points at the start of wider records give the same box.
    struct Record
    {
        NuVector position;
        // Values this large would blow up the box if the fit read past the position or stepped by
        // the wrong stride. As the positions are the same, the result must match exactly.
        float extra[2];
    };
    std::vector<Record> records;
    for (const NuVector& p : points)
        records.push_back({ p, { 1e9f, -1e9f } });
    NuMatrix strided;
    ASSERT_EQ(NuComputeBestFitBBox(reinterpret_cast<const uint8_t*>(records.data()), sizeof(Record),
                                   static_cast<int>(records.size()), strided, 0.5f),
              1);
    EXPECT_EQ(strided, result);
}

TEST_P(NuGeometry, BestFitOfOnePointIsABorderCube)
{
    const std::vector<NuVector> points = { NuVector(3, -2, 7) };
    NuMatrix result;
    ASSERT_EQ(FitPoints(points, result, 0.25f), 1);
    // One point has no extent in any direction, so the rows are the plain axes scaled by the
    // border.
    ExpectRowNear(result, 0, NuVector(0.25f, 0, 0), 1e-6f);
    ExpectRowNear(result, 1, NuVector(0, 0.25f, 0), 1e-6f);
    ExpectRowNear(result, 2, NuVector(0, 0, 0.25f), 1e-6f);
    ExpectRowNear(result, 3, NuVector(3, -2, 7), 1e-5f);
}

TEST_P(NuGeometry, BestFitRecoversARotatedBox)
{
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, NuVector(1, 2, 3), 0.8f);
    rotation.SetPosition(NuVector(10, -5, 2));
    std::vector<NuVector> points;
    for (int corner = 0; corner < 8; ++corner)
        points.push_back(NuMultiplyVector(
            rotation, NuVector(corner & 1 ? 3.0f : -3.0f, corner & 2 ? 2.0f : -2.0f, corner & 4 ? 1.0f : -1.0f)));
    NuMatrix result;
    ASSERT_EQ(FitPoints(points, result, 0.0f), 1);
    // The order in which the fit returns its axes is not fixed here, so the half lengths are
    // sorted before they are compared with 1, 2 and 3.
    float lengths[3] = { result.GetRow(0).Magnitude(), result.GetRow(1).Magnitude(), result.GetRow(2).Magnitude() };
    std::sort(lengths, lengths + 3);
    EXPECT_NEAR(lengths[0], 1.0f, 1e-3f);
    EXPECT_NEAR(lengths[1], 2.0f, 1e-3f);
    EXPECT_NEAR(lengths[2], 3.0f, 1e-3f);
    ExpectRowNear(result, 3, NuVector(10, -5, 2), 1e-3f);
    NuMatrix toCube;
    // The inverse takes the fitted box to the cube from -1 to 1, so each source corner must land
    // inside it, give or take rounding.
    Nu3DInverseMatrix(toCube, result);
    for (const NuVector& p : points) {
        const NuVector u = NuMultiplyVector(toCube, p);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::fabs(u[axis]), 1.001f);
    }
}

TEST_P(NuGeometry, BestFitRefusesNoPointsAndHugeResults)
{
    NuMatrix result;
    result.Clear();
    const std::vector<NuVector> none;
    // With no points, or with a null pointer, the call returns 0 and still leaves the identity in
    // the result.
    EXPECT_EQ(FitPoints(none, result, 1.0f), 0);
    EXPECT_EQ(result, NuMatrix::Identity());
    result.Clear();
    EXPECT_EQ(NuComputeBestFitBBox(nullptr, 12, 5, result, 1.0f), 0);
    EXPECT_EQ(result, NuMatrix::Identity());

    // Two points this far out are refused by the return value only: the matrix keeps the computed
    // box, so a caller must look at the return value before using it.
    const std::vector<NuVector> far = { NuVector(2e6f, 0, 0), NuVector(2e6f, 1, 0) };
    EXPECT_EQ(FitPoints(far, result, 0.0f), 0);
    EXPECT_NEAR(result.Data[3][0], 2e6f, 1.0f); // left as computed

    const std::vector<NuVector> broken = { NuVector(std::nanf(""), 0, 0), NuVector(1, 1, 1) };
    EXPECT_EQ(FitPoints(broken, result, 0.0f), 0);
}

TEST(NuQuaternionSnuggle, EqualFactorsChooseTheCanonicalTurn)
{
    const NuQuaternion original = NuQuaternion(0.3f, -0.4f, 0.5f, 0.7f).Normalize();
    NuQuaternion q = original;
    NuVector k(2, 2, 2);
    // With three equal factors the result is the conjugate of the input, and q itself stays as it
    // was.
    EXPECT_EQ(Nu3DQuaternionSnuggle(&q, &k), NuQuaternionConjugate(original));
    EXPECT_EQ(q, original);

    struct Case
    {
        NuVector k;
        NuQuaternion turn;
        NuVector permuted;
    };
    // Two factors are equal in each case and the odd one ends up in y: (1, 2, 2) becomes (2, 1, 2)
    // and (3, 3, 1) becomes (3, 1, 3).
    const Case cases[] = {
        { NuVector(1, 2, 1), NuQuaternion(-0.5f, 0.5f, 0.5f, 0.5f), NuVector(1, 2, 1) },
        { NuVector(1, 2, 2), NuQuaternion(0.5f, 0.5f, 0.5f, 0.5f), NuVector(2, 1, 2) },
        { NuVector(3, 3, 1), NuQuaternion(0.5f, -0.5f, 0.5f, 0.5f), NuVector(3, 1, 3) },
    };
    for (const Case& c : cases) {
        q = original;
        k = c.k;
        const NuQuaternion result = Nu3DQuaternionSnuggle(&q, &k);
        const NuQuaternion expected = NuQuaternionMultiply(NuQuaternionConjugate(c.turn), original);
        EXPECT_NEAR(result.x, expected.x, 1e-6f);
        EXPECT_NEAR(result.y, expected.y, 1e-6f);
        EXPECT_NEAR(result.z, expected.z, 1e-6f);
        EXPECT_NEAR(result.w, expected.w, 1e-6f);
        // Here q comes back as its conjugate, so both q and k are outputs too and have to be set
        // again for each case.
        EXPECT_EQ(q, NuQuaternionConjugate(original));
        EXPECT_EQ(k, c.permuted);
    }
}

TEST(NuQuaternionSnuggle, DistinctFactorsAndMissingArguments)
{
    struct Case
    {
        NuQuaternion q;
        NuVector k;
        NuQuaternion result;
        NuVector permuted;
    };
    // In the first case sqrt(1.2 / 1.414) = 0.921 beats half the sum, 0.9, so the factors change
    // places. In the third it is 0.841, below the largest component 0.9, and they stay. The last
    // case has four equal components and settles on x. A chosen x or z comes out with the opposite
    // sign, while w keeps its own.
    const Case cases[] = {
        // sqrt((|x| + |y|) / sqrt 2) beats half the sum of factors and |w|.
        { NuQuaternion(0.6f, 0.6f, 0.1f, 0.5f), NuVector(0.1f, 0.2f, 0.3f), NuQuaternion(-0.5f, -0.5f, -0.5f, 1),
          NuVector(0.3f, 0.1f, 0.2f) },
        { NuQuaternion(-0.6f, 0.6f, 0.1f, 0.5f), NuVector(0.1f, 0.2f, 0.3f), NuQuaternion(0.5f, -0.5f, -0.5f, 1),
          NuVector(0.2f, 0.3f, 0.1f) },
        // Otherwise the largest component, kept beside w = 1.
        { NuQuaternion(0.9f, 0.1f, 0.1f, 0.3f), NuVector(1, 2, 3), NuQuaternion(-1, 0, 0, 1), NuVector(1, 2, 3) },
        { NuQuaternion(0.1f, 0.1f, -0.9f, 0.3f), NuVector(1, 2, 3), NuQuaternion(0, 0, 1, 1), NuVector(1, 2, 3) },
        { NuQuaternion(0.1f, 0.2f, 0.3f, -0.9f), NuVector(1, 2, 3), NuQuaternion(0, 0, 0, -1), NuVector(1, 2, 3) },
        { NuQuaternion(0.5f, 0.5f, 0.5f, 0.5f), NuVector(1, 2, 3), NuQuaternion(-1, 0, 0, 1), NuVector(1, 2, 3) },
    };
    for (const Case& c : cases) {
        NuQuaternion q = c.q;
        NuVector k = c.k;
        EXPECT_EQ(Nu3DQuaternionSnuggle(&q, &k), c.result) << c.q.x << "," << c.q.y << "," << c.q.z << "," << c.q.w;
        EXPECT_EQ(k, c.permuted);
        EXPECT_EQ(q, c.q);
    }
    NuVector k(1, 2, 3);
    NuQuaternion q;
    // Without a quaternion or without factors the answer is the identity rotation.
    EXPECT_EQ(Nu3DQuaternionSnuggle(nullptr, &k), NuQuaternion(0, 0, 0, 1));
    EXPECT_EQ(Nu3DQuaternionSnuggle(&q, nullptr), NuQuaternion(0, 0, 0, 1));
}

TEST_P(NuGeometry, ZExtentsTakeDepthOfCornersAndZeroBehindTheEye)
{
    struct Case
    {
        NuMatrix m;
        NuBbox box;
        float zMin;
        float zMax;
    };
    // In the last case the corners at z = -1 have w = -1, and a plain divide would give them a
    // depth of -2 / -1 = 2. They count as 0 instead, so the range is 0 to 0.5.
    const Case cases[] = {
        { NuMatrix(), Box(NuVector(-1, -1, 0.2f), NuVector(1, 1, 0.8f)), 0.2f, 0.8f },
        { NuMatrix(), Box(NuVector(-1, -1, 0.5f), NuVector(1, 1, 0.5f)), 0.5f, 0.5f }, // flat in z
        { NuMatrix(), Box(NuVector(0, -1, 0.1f), NuVector(0, 1, 0.6f)), 0.1f, 0.6f },  // flat in x
        { Perspective(), Box(NuVector(-1, -1, 2), NuVector(1, 1, 4)), 0.5f, 0.75f },
        { Perspective(), Box(NuVector(-1, -1, -1), NuVector(1, 1, 2)), 0.0f, 0.5f },
    };
    for (const Case& c : cases) {
        float zMin = 0.0f;
        float zMax = 0.0f;
        NuProjectBoxZExtents(c.m, c.box, zMin, zMax);
        EXPECT_FLOAT_EQ(zMin, c.zMin);
        EXPECT_FLOAT_EQ(zMax, c.zMax);
    }
    float zMin = 0.0f;
    float zMax = 0.0f;
    // The box is empty in y, and the range comes back inverted, so taking the minimum and maximum
    // with another range leaves that other range unchanged.
    NuProjectBoxZExtents(Perspective(), Box(NuVector(0, 1, 0), NuVector(1, 0, 1)), zMin, zMax);
    EXPECT_EQ(zMin, 1e10f);
    EXPECT_EQ(zMax, -1e10f);
}

TEST_P(NuGeometry, TransformBox2DCullsBoxesOutsideOnePlane)
{
    NUCLIP_FLAGS orFlags{};
    NUCLIP_FLAGS andFlags{};
    const NuRect screen(0, 0, 640, 480);
    NuRect extents;
    // Even the corner nearest the view has x / z = -5 / 3, left of -1, so all eight share the left
    // flag. andFlags keeps what the corners have in common, and a flag left in it means the box
    // can be culled.
    EXPECT_EQ(NuTransformBox2D(Perspective(), Box(NuVector(-10, -1, 2), NuVector(-5, 1, 3)), &screen, &extents, orFlags,
                               andFlags),
              0);
    EXPECT_TRUE(andFlags & NUCLIP_OUT_LEFT);
    EXPECT_FALSE(andFlags & NUCLIP_OUT_RIGHT);

    // An empty box, with z from 1 down to 0, counts as outside every plane in both flag sets.
    EXPECT_EQ(NuTransformBox2D(Perspective(), Box(NuVector(0, 0, 1), NuVector(1, 1, 0)), &screen, &extents, orFlags,
                               andFlags),
              0);
    EXPECT_EQ(orFlags, NUCLIP_OUT_ALL);
    EXPECT_EQ(andFlags, NUCLIP_OUT_ALL);
}

TEST_P(NuGeometry, TransformBox2DMapsVisibleBoxToScreen)
{
    NUCLIP_FLAGS orFlags{};
    NUCLIP_FLAGS andFlags{};
    const NuRect screen(0, 0, 640, 480);
    NuRect extents;
    // At z = 2 the corners project to -0.5 and 0.5, so x covers 320 - 160 to 320 + 160 and y
    // covers 240 - 120 to 240 + 120.
    ASSERT_EQ(NuTransformBox2D(Perspective(), Box(NuVector(-1, -1, 2), NuVector(1, 1, 2)), &screen, &extents, orFlags,
                               andFlags),
              1);
    EXPECT_EQ(orFlags, 0u);
    EXPECT_EQ(andFlags, 0u);
    // 1/w comes from the fast reciprocal estimate (about 12 bits).
    EXPECT_NEAR(extents.left, 160.0f, 0.2f);
    EXPECT_NEAR(extents.right, 480.0f, 0.2f);
    EXPECT_NEAR(extents.top, 120.0f, 0.2f);
    EXPECT_NEAR(extents.bottom, 360.0f, 0.2f);

    // Null rectangles only skip the screen work.
    EXPECT_EQ(NuTransformBox2D(Perspective(), Box(NuVector(-1, -1, 2), NuVector(1, 1, 3)), nullptr, nullptr, orFlags,
                               andFlags),
              1);
}

TEST_P(NuGeometry, TransformBox2DWidensToScreenWhereCornersCrossTheNearPlane)
{
    NUCLIP_FLAGS orFlags{};
    NUCLIP_FLAGS andFlags{};
    const NuRect screen(0, 0, 640, 480);
    NuRect extents;
    // The corners at z = 0.5 lie in front of the near plane and project to x = 1.6 on both sides,
    // so left and right take the full screen. In y they reach only 0.4, which gives 240 - 96 = 144
    // and 240 + 96 = 336.
    ASSERT_EQ(NuTransformBox2D(Perspective(), Box(NuVector(-0.8f, -0.2f, 0.5f), NuVector(0.8f, 0.2f, 2)), &screen,
                               &extents, orFlags, andFlags),
              1);
    EXPECT_EQ(orFlags, NUCLIP_OUT_NEAR | NUCLIP_OUT_LEFT | NUCLIP_OUT_RIGHT);
    EXPECT_EQ(andFlags, 0u);
    EXPECT_EQ(extents.left, 0.0f);
    EXPECT_EQ(extents.right, 640.0f);
    EXPECT_NEAR(extents.top, 144.0f, 0.2f);
    EXPECT_NEAR(extents.bottom, 336.0f, 0.2f);
}

TEST_P(NuGeometry, PointInRectCountsAllFourEdges)
{
    const OXRECT rect{ 10, 20, 30, 40 };
    struct Case
    {
        OXPOINT point;
        int inside;
    };
    // The right and bottom edges count as inside, unlike in the Win32 PtInRect, so a point on an
    // edge shared by two rectangles is in both.
    const Case cases[] = {
        { { 10, 20 }, 1 }, { { 30, 40 }, 1 }, { { 10, 40 }, 1 }, { { 30, 20 }, 1 }, { { 20, 30 }, 1 },
        { { 9, 30 }, 0 },  { { 31, 30 }, 0 }, { { 20, 19 }, 0 }, { { 20, 41 }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NuPtInRect(&rect, &c.point), c.inside) << c.point.x << "," << c.point.y;
    const OXPOINT point{ 20, 30 };
    EXPECT_EQ(NuPtInRect(nullptr, &point), 0);
    EXPECT_EQ(NuPtInRect(&rect, nullptr), 0);
}

TEST_P(NuGeometry, InterpolateFloatArrayBlendsInPlaceAndGuardsItsArguments)
{
    const float a[7] = { 0, 1, 2, 3, 4, 5, 6 };
    const float b[7] = { 10, 11, 12, 13, 14, 15, 16 };
    float result[7] = {};
    InterpolateFloatArray(result, a, b, 0.25f, 7); // seven: the vector kernel's remainder path too
    // Each b is 10 above its a, so a factor of 0.25 adds 2.5 to every entry.
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(result[i], a[i] + 2.5f);

    float inPlace[7] = { 0, 1, 2, 3, 4, 5, 6 };
    // The result and the first source are the same buffer, so each entry has to be read before it
    // is written. The factor is not clamped: 1.5 adds 15.
    InterpolateFloatArray(inPlace, inPlace, b, 1.5f, 7); // extrapolates past b
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(inPlace[i], a[i] + 15.0f);

    float untouched[7] = { -1, -1, -1, -1, -1, -1, -1 };
    // A count of zero or below, or a null source, must leave the result alone. The call with a
    // null result only has to return.
    InterpolateFloatArray(untouched, a, b, 0.5f, 0);
    InterpolateFloatArray(untouched, a, b, 0.5f, -3);
    InterpolateFloatArray(untouched, nullptr, b, 0.5f, 7);
    InterpolateFloatArray(untouched, a, nullptr, 0.5f, 7);
    InterpolateFloatArray(nullptr, a, b, 0.5f, 7);
    for (float value : untouched)
        EXPECT_EQ(value, -1.0f);
}

TEST_P(NuGeometry, InterpolateVectorArrayFollowsBothStrides)
{
    struct Source
    {
        NuVector v;
        float padding;
    };
    // The sources step by 16 bytes while the results step by 12 or 20, so a mix-up of the two
    // strides shows. For i = 3 the blend of (3, 0, -3) and (7, 8, 3) is (5, 4, 0).
    for (unsigned resultStride : { 12u, 20u }) {
        Source a[5];
        Source b[5];
        for (int i = 0; i < 5; ++i) {
            a[i] = { NuVector(float(i), 0, -float(i)), 99.0f };
            b[i] = { NuVector(float(i) + 4, 8, float(i)), 99.0f };
        }
        std::vector<float> result(5 * resultStride / 4, -7.0f);
        InterpolateVectorArray(result.data(), a, b, 0.5f, 5, resultStride, sizeof(Source));
        for (int i = 0; i < 5; ++i) {
            const float* v = &result[i * resultStride / 4];
            EXPECT_FLOAT_EQ(v[0], float(i) + 2) << resultStride;
            EXPECT_FLOAT_EQ(v[1], 4.0f) << resultStride;
            EXPECT_FLOAT_EQ(v[2], 0.0f) << resultStride;
            // The filler must survive between wider results. At a stride of 12 there is no gap,
            // and v[3] would be the next vector or lie past the end.
            if (resultStride > 12) {
                EXPECT_EQ(v[3], -7.0f);
            }
        }
    }
    NuVector untouched(1, 2, 3);
    // A null source and a negative count both return without writing.
    InterpolateVectorArray(&untouched, nullptr, &untouched, 0.5f, 1, 12, 12);
    InterpolateVectorArray(&untouched, &untouched, &untouched, 0.5f, -1, 12, 12);
    EXPECT_EQ(untouched, NuVector(1, 2, 3));
}
