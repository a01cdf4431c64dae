// Points and box corners carried by an affine matrix, and where an oriented
// box lies against a plane, against Eigen's affine transforms.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cstring>
#include <random>
#include <vector>

#include "NuBbox.h"
#include "NuBoxPlaneDistance.h"
#include "NuMatrix.h"
#include "NuTransformPoints.h"

namespace {

// The matrix's rows as Eigen's column-vector affine transform.
Eigen::Affine3f AsEigen(const NuMatrix& matrix)
{
    // Our row i is the image of axis i, which Eigen keeps in column i, so the indices are swapped.
    // Column 3 is not read.
    Eigen::Affine3f affine = Eigen::Affine3f::Identity();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            affine.linear()(column, row) = matrix.Data[row][column];
    affine.translation() = Eigen::Vector3f(matrix.Data[3][0], matrix.Data[3][1], matrix.Data[3][2]);
    return affine;
}

NuMatrix RandomAffine(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    // Column 3 keeps its default. The other elements are drawn freely, so the axes may be skewed
    // or mirrored.
    NuMatrix matrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            matrix.Data[row][column] = value(random);
    return matrix;
}

TEST(TransformPointsStrided, BothPathsGiveTheSameFloats)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    NuMatrix matrix;
    for (auto& row : matrix.Data)
        for (float& element : row)
            element = value(random);
    for (int count : { 0, 1, 3, 4, 5, 17, 64 }) {
        for (uint32_t stride : { 12u, 16u, 32u }) {
            // The 16 spare bytes leave room for a wide load at the last point: at stride 12 a
            // 16-byte load reads 4 bytes past it. The gaps and the tail hold random floats too, so
            // a lane that strayed into a result would change it.
            std::vector<uint8_t> source(count * stride + 16);
            for (size_t byte = 0; byte + 4 <= source.size(); byte += 4) {
                const float element = value(random);
                std::memcpy(&source[byte], &element, 4);
            }
            // The extra float is a sentinel. Storing four floats for the last 12-byte point would
            // overwrite its -1.
            std::vector<float> simd(count * 3 + 1, -1.0f);
            std::vector<float> scalar(count * 3 + 1, -1.0f);
            TransformPointsStrided(simd.data(), 12, source.data(), stride, matrix, count);
            TransformPointsStridedScalar(scalar.data(), 12, source.data(), stride, matrix, count);
            EXPECT_EQ(simd, scalar) << count << " points, stride " << stride;
            EXPECT_EQ(simd.back(), -1.0f) << "nothing written past the points";
        }
    }
    // In place.
    std::vector<float> points = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    // With source and destination the same, writing four floats for a point would destroy the next
    // point's x before it was read. The scalar route works on its own copy and gives the expected
    // values.
    std::vector<float> expected = points;
    TransformPointsStridedScalar(expected.data(), 12, expected.data(), 12, matrix, 5);
    TransformPointsStrided(points.data(), 12, points.data(), 12, matrix, 5);
    EXPECT_EQ(points, expected);
    // A null destination must be tolerated. There is no result to compare; the call just has to
    // return.
    TransformPointsStrided(nullptr, 12, points.data(), 12, matrix, 5);
}

TEST(TransformPointsStrided, MatchesEigensAffineTransformIntoAWiderStride)
{
    std::mt19937 random(3);
    const NuMatrix matrix = RandomAffine(random);
    const Eigen::Affine3f reference = AsEigen(matrix);
    std::vector<NuVector> source = { NuVector(1, 2, 3), NuVector(-4, 0.5f, 7), NuVector(0, 0, 0) };
    // Four floats a point, the fourth left alone, as the screen positions of a draw record.
    std::vector<float> destination(source.size() * 4, 9.0f);
    // The destination steps 16 bytes a point and the source sizeof(NuVector), so the two strides
    // must be applied separately.
    TransformPointsStrided(destination.data(), 16, source.data(), sizeof(NuVector), matrix, 3);
    for (size_t point = 0; point < source.size(); ++point) {
        const Eigen::Vector3f expected = reference * Eigen::Vector3f(source[point].x, source[point].y, source[point].z);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(destination[point * 4 + axis], expected[axis], 1e-4f) << point << ", axis " << axis;
        EXPECT_EQ(destination[point * 4 + 3], 9.0f);
    }
}

TEST(GetTransformedBoxCorners, EveryCornerIsTheBoxCornerCarriedByTheMatrix)
{
    std::mt19937 random(11);
    const NuMatrix matrix = RandomAffine(random);
    const Eigen::Affine3f reference = AsEigen(matrix);
    const NuBbox box(NuVector(-1, 2, -3), NuVector(4, 5, 6));
    NuVector corners[8];
    GetTransformedBoxCorners(box, matrix, corners);
    for (int corner = 0; corner < 8; ++corner) {
        // The index fixes a corner's place in the array: bit 2 picks x, bit 1 y and bit 0 z, with
        // a set bit meaning Max. Corner 5, binary 101, is (4, 2, 6) before the matrix is applied.
        const Eigen::Vector3f local((corner & 4) ? box.Max.x : box.Min.x, (corner & 2) ? box.Max.y : box.Min.y,
                                    (corner & 1) ? box.Max.z : box.Min.z);
        const Eigen::Vector3f expected = reference * local;
        EXPECT_NEAR(corners[corner].x, expected.x(), 1e-4f) << corner;
        EXPECT_NEAR(corners[corner].y, expected.y(), 1e-4f) << corner;
        EXPECT_NEAR(corners[corner].z, expected.z(), 1e-4f) << corner;
    }
}

// The nearest and farthest corners of the placed box against the plane,
// by brute force: the box lies on one side exactly when both have one sign.
TEST(OrientedBoxPlaneDistance, AnswersTheCentreDistanceOnlyWhenTheWholeBoxIsOnOneSide)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    const NuBbox box(NuVector(-1, -0.5f, -2), NuVector(1, 0.5f, 2));
    int sides = 0;
    int cuts = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const NuMatrix matrix = RandomAffine(random);
        // The normal has to be unit length for its dot product with a point, plus D, to be a
        // distance.
        const Eigen::Vector3f normal = Eigen::Vector3f(value(random), value(random), value(random)).normalized();
        const NuPlane plane(NuVector(normal.x(), normal.y(), normal.z()), 6.0f * value(random));
        const Eigen::Affine3f placed = AsEigen(matrix);
        float lowest = 1e30f;
        float highest = -1e30f;
        for (int corner = 0; corner < 8; ++corner) {
            const Eigen::Vector3f point = placed * Eigen::Vector3f((corner & 4) ? box.Max.x : box.Min.x,
                                                                   (corner & 2) ? box.Max.y : box.Min.y,
                                                                   (corner & 1) ? box.Max.z : box.Min.z);
            // Distance is linear in the point, so its extremes over the box fall on corners and
            // checking the eight is enough.
            const float distance = normal.dot(point) + plane.D;
            lowest = std::min(lowest, distance);
            highest = std::max(highest, distance);
        }
        // Too near a corner to tell apart from a touch in floats.
        if (std::fabs(lowest) < 1e-3f || std::fabs(highest) < 1e-3f)
            continue;
        // The box is symmetric about its local origin, so its centre lands on the matrix's
        // translation.
        const float centre = normal.dot(placed * Eigen::Vector3f(0, 0, 0)) + plane.D;
        const float answer = OrientedBoxPlaneDistance(plane, box, matrix);
        // Zero stands for a cut box; otherwise the sign of the centre distance tells the side.
        if (lowest > 0.0f || highest < 0.0f) {
            EXPECT_NEAR(answer, centre, 1e-3f) << trial;
            ++sides;
        } else {
            EXPECT_EQ(answer, 0.0f) << trial;
            ++cuts;
        }
    }
    // Guards against a run in which one of the two outcomes hardly occurs and goes almost
    // untested.
    EXPECT_GT(sides, 50);
    EXPECT_GT(cuts, 50);
}

TEST(OrientedBoxPlaneDistance, TakesTheHalfAxesAsGiven)
{
    // The box reaches 2 from its centre along the normal, and the plane is x = 5. A centre at x =
    // 8 is 3 away, more than 2, so 3 comes back; x = 6 is 1 away and cut; x = 0 gives -5, behind
    // the plane.
    const NuVector halfAxes[3] = { NuVector(2, 0, 0), NuVector(0, 1, 0), NuVector(0, 0, 1) };
    const NuPlane plane(NuVector(1, 0, 0), -5.0f);
    EXPECT_EQ(OrientedBoxPlaneDistance(plane, halfAxes, NuVector(8, 0, 0)), 3.0f);
    EXPECT_EQ(OrientedBoxPlaneDistance(plane, halfAxes, NuVector(6, 0, 0)), 0.0f);
    EXPECT_EQ(OrientedBoxPlaneDistance(plane, halfAxes, NuVector(0, 0, 0)), -5.0f);
    // Touching counts as cut.
    EXPECT_EQ(OrientedBoxPlaneDistance(plane, halfAxes, NuVector(7, 0, 0)), 0.0f);
}

} // namespace
