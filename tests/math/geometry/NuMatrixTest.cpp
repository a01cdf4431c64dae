/*
 * Checks affine matrix arithmetic against glm, Eigen and a scalar inverse written out below.
 * Points are row vectors, so the images of the axes sit in rows 0 to 2 and the translation in row
 * 3; ToGlm and FromGlm cross to glm by copying memory, without a transpose. Several tests draw
 * matrices from a seeded generator through RandomAffine, send them through the function under test
 * and compare with the reference, within a tolerance or bit for bit. Others pin results for
 * hand-made, aliased or singular input.
 */
#include "NuMatrix.h"
#include "NuVector.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <eigen3/Eigen/Dense>

#include <cmath>
#include <cstring>
#include <iterator>
#include <random>

namespace {

// A column-vector glm matrix holds the image of axis i in column i, which
// lies in memory exactly where our row i does: the bytes compare directly.
glm::mat4 ToGlm(const NuMatrix& m) { return glm::make_mat4(&m.Data[0][0]); }

NuMatrix FromGlm(const glm::mat4& g)
{
    NuMatrix m;
    std::memcpy(m.Data, glm::value_ptr(g), sizeof m.Data);
    return m;
}

void ExpectMatrixNear(const NuMatrix& actual, const NuMatrix& expected, float tolerance)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Data[row][column], expected.Data[row][column], tolerance) << row << "," << column;
}

// Rotation, non-uniform scale and translation, so every element matters.
NuMatrix RandomAffine(std::mt19937& random)
{
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    // A rotation has determinant 1, so the determinant of the result is the product of the three
    // scales, about 0.125 at the least. That keeps these matrices far from the singular limit of
    // the inverse.
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
    // Each glm call multiplies on the right, so a point is scaled first, then rotated, then moved,
    // and row 3 holds the offset as drawn.
    glm::mat4 g = glm::translate(glm::mat4(1.0f), glm::vec3(offset(random), offset(random), offset(random)));
    g = glm::rotate(g, angle(random), glm::normalize(glm::vec3(offset(random), offset(random), offset(random) + 0.1f)));
    g = glm::scale(g, glm::vec3(scale(random), scale(random), scale(random)));
    return FromGlm(g);
}

} // namespace

TEST(NuMatrix, PointsTransformAsRowVectorsWithTranslationInRowThree)
{
    // The point (1, 2, 3) weighs the rows: 1*(0, 1, 0) + 2*(-1, 0, 0) + 3*(0, 0, 2) = (-2, 1, 6),
    // which NuRotateVector must give. NuMultiplyVector and the operator add row 3 as well, giving
    // (8, 21, 36). Whole numbers this small are exact in floats.
    NuMatrix m;
    m.SetRow(0, NuVector(0, 1, 0), 0);
    m.SetRow(1, NuVector(-1, 0, 0), 0);
    m.SetRow(2, NuVector(0, 0, 2), 0);
    m.SetRow(3, NuVector(10, 20, 30), 1);
    EXPECT_EQ(NuMultiplyVector(m, NuVector(1, 2, 3)), NuVector(8, 21, 36));
    EXPECT_EQ(NuRotateVector(m, NuVector(1, 2, 3)), NuVector(-2, 1, 6));
    EXPECT_EQ(NuVector(1, 2, 3) * m, NuVector(8, 21, 36));
}

TEST(NuMatrix, ProductAppliesRightOperandFirstLikeGlm)
{
    std::mt19937 random(7);
    for (int trial = 0; trial < 50; ++trial) {
        const NuMatrix a = RandomAffine(random);
        const NuMatrix b = RandomAffine(random);
        NuMatrix product;
        Nu3DMultiplyMatrix(product, a, b);
        // For row vectors this product is b's rows times a's, the reverse of how the call reads.
        // The glm product with the same operand order must still match, because both apply b
        // first.
        ExpectMatrixNear(product, FromGlm(ToGlm(a) * ToGlm(b)), 1e-4f);
        ExpectMatrixNear(a * b, product, 1e-4f);

        const NuVector p(1.5f, -2.0f, 0.25f);
        const NuVector direct = NuMultiplyVector(product, p);
        const NuVector stepwise = NuMultiplyVector(a, NuMultiplyVector(b, p));
        EXPECT_NEAR(direct.x, stepwise.x, 1e-3f);
        EXPECT_NEAR(direct.y, stepwise.y, 1e-3f);
        EXPECT_NEAR(direct.z, stepwise.z, 1e-3f);
    }
}

TEST(NuMatrix, ProductForcesAffineColumnAndSurvivesAliasing)
{
    std::mt19937 random(11);
    NuMatrix a = RandomAffine(random);
    NuMatrix b = RandomAffine(random);
    a.Data[1][3] = 0.5f; // a stray projective term is dropped from the result
    NuMatrix expected;
    Nu3DMultiplyMatrix(expected, a, b);
    EXPECT_EQ(expected.Data[0][3], 0.0f);
    EXPECT_EQ(expected.Data[1][3], 0.0f);
    EXPECT_EQ(expected.Data[2][3], 0.0f);
    EXPECT_EQ(expected.Data[3][3], 1.0f);

    // The destination is also an operand in the calls below. Writing elements before the operands
    // were fully read would spoil later sums, so the results are compared with products made into
    // a separate matrix.
    NuMatrix intoA = a;
    Nu3DMultiplyMatrix(intoA, intoA, b);
    EXPECT_EQ(intoA, expected);
    NuMatrix intoB = b;
    Nu3DMultiplyMatrix(intoB, a, intoB);
    EXPECT_EQ(intoB, expected);
    NuMatrix square = a;
    Nu3DMultiplyMatrix(square, square, square);
    NuMatrix squareExpected;
    Nu3DMultiplyMatrix(squareExpected, a, a);
    EXPECT_EQ(square, squareExpected);
}

TEST(NuMatrix, TranslationsCombineBySumOfOffsets)
{
    // With identity axes from the default constructor, b's offset passes through a unchanged and
    // a's is added: (1 + 0.5, 2 - 4, 3 + 10) = (1.5, -2, 13).
    NuMatrix a;
    NuMatrix b;
    a.SetPosition(NuVector(1, 2, 3));
    b.SetPosition(NuVector(0.5f, -4, 10));
    NuMatrix product;
    Nu3DMultiplyMatrix(product, a, b);
    NuMatrix expected;
    expected.SetPosition(NuVector(1.5f, -2, 13));
    EXPECT_EQ(product, expected);
    Nu3DMultiplyMatrix(a, a, b);
    EXPECT_EQ(a, expected);
}

TEST(NuMatrix, InverseMatchesEigen)
{
    std::mt19937 random(3);
    for (int trial = 0; trial < 50; ++trial) {
        const NuMatrix m = RandomAffine(random);
        // Our rows are Eigen's rows under a row-major map.
        const Eigen::Matrix<float, 4, 4, Eigen::RowMajor> source(&m.Data[0][0]);
        const Eigen::Matrix<double, 4, 4, Eigen::RowMajor> inverse = source.cast<double>().inverse();
        NuMatrix result;
        Nu3DInverseMatrix(result, m);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(result.Data[row][column], inverse(row, column), 1e-4) << row << "," << column;

        NuMatrix aliased = m;
        Nu3DInverseMatrix(aliased, aliased);
        EXPECT_EQ(aliased, result);
    }
}

TEST(NuMatrix, InverseOfSingularMatrixIsIdentity)
{
    NuMatrix flat;
    flat.SetRow(1, NuVector(), 0);
    flat.SetPosition(NuVector(5, 6, 7));
    NuMatrix result;
    result.Clear();
    Nu3DInverseMatrix(result, flat);
    EXPECT_EQ(result, NuMatrix::Identity());

    NuMatrix tiny; // determinant 1e-9, below 2^-23
    tiny.SetRow(0, NuVector(1e-3f, 0, 0), 0);
    tiny.SetRow(1, NuVector(0, 1e-3f, 0), 0);
    tiny.SetRow(2, NuVector(0, 0, 1e-3f), 0);
    Nu3DInverseMatrix(result, tiny);
    EXPECT_EQ(result, NuMatrix::Identity());
}

TEST(NuMatrix, AxisAngleMatchesGlmRotate)
{
    // The second and third axes have length 3. glm::rotate normalises its axis, so
    // MatrixFromAxisAngle must do the equivalent for input that is not unit length.
    const NuVector axes[] = { NuVector(1, 0, 0), NuVector(0, 3, 0), NuVector(1, 2, -2), NuVector(-0.3f, 0.1f, 0.9f) };
    for (const NuVector& axis : axes)
        for (float angle : { 0.1f, 1.0f, -2.5f, 3.1f }) {
            NuMatrix rotation;
            MatrixFromAxisAngle(rotation, axis, angle);
            const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), angle, glm::vec3(axis.x, axis.y, axis.z));
            ExpectMatrixNear(rotation, FromGlm(expected), 1e-5f);
        }
}

TEST(NuMatrix, AxisAngleDegenerateInputs)
{
    // A zero axis has no direction and is taken as the z axis, giving a real turn instead of
    // identity or NaN.
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, NuVector(), 0.7f);
    NuMatrix aboutZ;
    MatrixFromAxisAngle(aboutZ, NuVector(0, 0, 1), 0.7f);
    EXPECT_EQ(rotation, aboutZ);
    EXPECT_NE(rotation, NuMatrix::Identity());

    MatrixFromAxisAngle(rotation, NuVector(1, 2, 3), 1e-8f);
    EXPECT_EQ(rotation, NuMatrix::Identity());
}

namespace {

// The inverse as it was written in scalar code, kept as the oracle of the vector one.
void ScalarAffineInverse(NuMatrix& result, const NuMatrix& source)
{
    // The columns of the inverse are cross products of row pairs divided by the determinant, so a
    // row dotted with its own column gives 1 and with the others 0. Take rows (2, 0, 0), (0, 1,
    // 0), (0, 0, 4) and translation (6, 5, 8): cross12 is (4, 0, 0), the determinant 8, column0
    // (0.5, 0, 0) and moved0 -3.
    const NuVector row0 = source.GetRow(0);
    const NuVector row1 = source.GetRow(1);
    const NuVector row2 = source.GetRow(2);
    const NuVector translation = source.GetRow(3);
    const NuVector cross12 = NuVector::Cross(row1, row2);
    const float determinant = row0.x * cross12.x + row0.y * cross12.y + row0.z * cross12.z;
    // A NaN determinant fails this comparison and goes on into the arithmetic instead of ending as
    // identity; the vector inverse has to take the same branch.
    if (std::fabs(static_cast<double>(determinant)) < static_cast<double>(NuEpsilon)) {
        result.SetIdentity();
        return;
    }
    // One rounded reciprocal is multiplied into the columns. Dividing the elements instead could
    // change their last bit, and the comparison is by bits.
    const float inverse = static_cast<float>(1.0 / static_cast<double>(determinant));
    const NuVector column0 = cross12 * inverse;
    const NuVector column1 = NuVector::Cross(row2, row0) * inverse;
    const NuVector column2 = NuVector::Cross(row0, row1) * inverse;
    const float moved0 = -(translation.x * column0.x + translation.y * column0.y + translation.z * column0.z);
    const float moved1 = -(translation.x * column1.x + translation.y * column1.y + translation.z * column1.z);
    const float moved2 = -(translation.x * column2.x + translation.y * column2.y + translation.z * column2.z);
    const float inverted[4][4] = {
        { column0.x, column1.x, column2.x, 0.0f },
        { column0.y, column1.y, column2.y, 0.0f },
        { column0.z, column1.z, column2.z, 0.0f },
        { moved0, moved1, moved2, 1.0f },
    };
    std::memcpy(result.Data, inverted, sizeof inverted);
}

// Mostly ordinary values, with zeros of both signs, huge, tiny, infinite and NaN ones mixed in.
float AwkwardFloat(std::mt19937& random)
{
    static const float special[] = { 0.0f, -0.0f, 1e-20f, -3e-30f, 1e30f, -4e37f, INFINITY, -INFINITY, NAN, 1e-3f };
    if (random() % 8 == 0)
        return special[random() % std::size(special)];
    return std::uniform_real_distribution<float>(-4.0f, 4.0f)(random);
}

// Comparing bytes tells 0.0 from -0.0, which == does not. A NaN in both places passes whatever its
// payload or sign.
void ExpectSameBits(const NuMatrix& actual, const NuMatrix& expected, int trial)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const float a = actual.Data[row][column];
            const float e = expected.Data[row][column];
            if (std::isnan(a) && std::isnan(e))
                continue;
            EXPECT_EQ(std::memcmp(&a, &e, sizeof a), 0)
                << "trial " << trial << " at " << row << "," << column << ": " << a << " vs " << e;
        }
}

} // namespace

// Random affine matrices, matrices of awkward elements (including column 3,
// which the inverse must ignore) and near-singular ones: every bit as before.
TEST(NuMatrix, InverseRoundsAsTheScalarInverse)
{
    std::mt19937 random(17);
    for (int trial = 0; trial < 20000; ++trial) {
        NuMatrix m;
        if (trial % 3 == 0)
            m = RandomAffine(random);
        else
            for (auto& row : m.Data)
                for (float& element : row)
                    element = AwkwardFloat(random);
        // The determinant is then about 1e-4 times the x of row 0 cross row 1, so larger terms
        // cancel and a different order of operations can show in the result.
        if (trial % 7 == 0) // nearly singular: the third axis close to a mix of the first two
            m.SetRow(2, m.GetRow(0) * 0.5f + m.GetRow(1) * 0.25f + NuVector(1e-4f, 0, 0), 0);
        NuMatrix expected;
        ScalarAffineInverse(expected, m);
        NuMatrix actual;
        actual.Clear();
        Nu3DInverseMatrix(actual, m);
        ExpectSameBits(actual, expected, trial);
        if (HasFailure())
            return;
    }
}
