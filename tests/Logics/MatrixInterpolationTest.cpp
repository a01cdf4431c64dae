// Quaternion and matrix interpolation held against Eigen: the polar factor
// against the one of an SVD, the stretch factors against the self-adjoint
// eigen solver, slerp against Eigen's, and the blends of translations,
// rotations, uniform scales, turned stretches and mirrors.
#include <gtest/gtest.h>

#include <eigen3/Eigen/Dense>

#include <cmath>
#include <random>

#include "MatrixInterpolation.h"

namespace {

using namespace BuildingBlocksShared;

// Checks the decomposition and blending of matrices against the same quantities worked out by
// Eigen in double precision. Seeded random matrices go in through FromLinear, which narrows them
// to float, and results come back through LinearPart to be compared within a tolerance. Rows and
// columns keep their places both ways, so a matrix acts on row vectors and its left factor is
// applied first. The tests go from the single factors and the quaternion blend to whole matrices,
// whose blend has to return its two ends.
Eigen::Matrix3d LinearPart(const NuMatrix& m)
{
    Eigen::Matrix3d result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result(row, column) = m.Data[row][column];
    return result;
}

// Narrowing to float loses digits, so a test that needs the exact input reads it back from the
// result instead of using the double matrix.
NuMatrix FromLinear(const Eigen::Matrix3d& linear, const NuVector& translation = NuVector())
{
    NuMatrix result;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.Data[row][column] = static_cast<float>(linear(row, column));
    result.SetPosition(translation);
    return result;
}

// Compares all sixteen elements, so the translation and the last column count too.
void ExpectNear(const NuMatrix& actual, const NuMatrix& expected, float tolerance)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Data[row][column], expected.Data[row][column], tolerance)
                << "[" << row << "][" << column << "]";
}

// A seeded source of test matrices. Each draw advances the one generator, so adding or moving a
// call changes the matrices that follow it.
class RandomMatrices
{
public:
    explicit RandomMatrices(unsigned seed) : m_Random(seed) {}

    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_Random); }

    Eigen::Matrix3d Rotation()
    {
        // Normalizing is required: toRotationMatrix gives a rotation only for a unit quaternion.
        return Eigen::Quaterniond(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1))
            .normalized()
            .toRotationMatrix();
    }

    // A stretch along turned axes, then a rotation, as row-vector matrices compose.
    Eigen::Matrix3d Affine(bool mirrored)
    {
        // Axes, factors and transposed axes make a symmetric stretch. With factors from 0.5 to 3
        // it is positive and well away from singular, so its polar factors are unique and the
        // inverse stays tame.
        const Eigen::Matrix3d axes = Rotation();
        const Eigen::Vector3d factors(Uniform(0.5, 3.0), Uniform(0.5, 3.0), Uniform(0.5, 3.0));
        const Eigen::Matrix3d linear = axes * factors.asDiagonal() * axes.transpose() * Rotation();
        // Negating a 3x3 matrix flips the sign of its determinant, as (-1)^3 = -1, and leaves the
        // stretch as it was. The named type makes both branches a matrix and not an Eigen
        // expression.
        return mirrored ? Eigen::Matrix3d(-linear) : linear;
    }

private:
    std::mt19937 m_Random;
};

TEST(MatrixInterpolationTest, PolarAndSpectralFactorsAgreeWithEigen)
{
    RandomMatrices random(11);
    for (int index = 0; index < 50; ++index) {
        SCOPED_TRACE(index);
        // One matrix in five is mirrored.
        const Eigen::Matrix3d linear = random.Affine(index % 5 == 4);
        const NuMatrix m = FromLinear(linear, NuVector(1.0f, -2.0f, 3.0f));
        NuMatrix q;
        NuMatrix s;
        const float determinant = PolarDecompose(m, q, s);
        // The orthogonal factor of an SVD U S V^T is U V^T; the stretch
        // before it is U S U^T.
        const Eigen::JacobiSVD<Eigen::Matrix3d> svd(LinearPart(m), Eigen::ComputeFullU | Eigen::ComputeFullV);
        const Eigen::Matrix3d orthogonal = svd.matrixU() * svd.matrixV().transpose();
        const Eigen::Matrix3d stretch = svd.matrixU() * svd.singularValues().asDiagonal() * svd.matrixU().transpose();
        // The return value is that of the orthogonal factor, 1 or -1 for a mirror, and not the
        // determinant of the whole matrix, which also holds the stretch.
        EXPECT_NEAR(determinant, orthogonal.determinant(), 1e-4);
        EXPECT_LT((LinearPart(q) - orthogonal).cwiseAbs().maxCoeff(), 1e-4);
        EXPECT_LT((LinearPart(s) - stretch).cwiseAbs().maxCoeff(), 1e-4);
        // Neither factor may carry the translation along, so both positions are exactly zero.
        EXPECT_EQ(q.GetPosition(), NuVector());
        EXPECT_EQ(s.GetPosition(), NuVector());

        NuMatrix axes;
        const NuVector factors = SpectralDecompose(s, axes);
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eigen(LinearPart(s));
        Eigen::Vector3d sorted(factors.x, factors.y, factors.z);
        // Eigen returns its eigenvalues in increasing order, while the order of the factors is
        // left open here. Sorting a copy keeps the factors paired with their axes for the check
        // below.
        std::sort(sorted.data(), sorted.data() + 3);
        EXPECT_LT((sorted - eigen.eigenvalues()).cwiseAbs().maxCoeff(), 1e-4);
        // Each column of the axes is an eigenvector of its factor.
        const Eigen::Matrix3d columns = LinearPart(axes);
        for (int column = 0; column < 3; ++column)
            EXPECT_LT((LinearPart(s) * columns.col(column) - factors[column] * columns.col(column)).norm(), 1e-4);
        // The axes have to be a rotation, not a mirror, or no quaternion could stand for them.
        EXPECT_NEAR(columns.determinant(), 1.0, 1e-5);
    }
}

TEST(MatrixInterpolationTest, SlerpTakesTheShortArc)
{
    const NuQuaternion identity;
    // Equal ends have no arc, and the sine in the usual formula would be 0 there; the result must
    // be exact, even for a t beyond 1.
    for (float t : { 0.0f, 0.3f, 1.0f, 1.7f })
        EXPECT_EQ(QuaternionSlerp(identity, identity, t), identity);
    const NuQuaternion a = NuQuaternion(0.2f, -0.4f, 0.1f, 0.8f).Normalize();
    for (float t : { 0.0f, 0.5f, 1.0f }) {
        // Both a and -a stand for the same rotation, so the short arc between them has no length
        // and the blend stays at a for each t.
        const NuQuaternion blended = QuaternionSlerp(a, -a, t);
        EXPECT_NEAR(blended.x, a.x, 1e-6f);
        EXPECT_NEAR(blended.w, a.w, 1e-6f);
    }
    RandomMatrices random(5);
    for (int index = 0; index < 20; ++index) {
        const Eigen::Quaterniond first(random.Rotation());
        Eigen::Quaterniond second(random.Rotation());
        const double t = random.Uniform(0.0, 1.0);
        // The constructors differ in order: Eigen takes w first, NuQuaternion takes it last. The
        // coefficients that Eigen stores are x, y, z, w, so the dot product below matches them up.
        const Eigen::Quaterniond expected = first.slerp(t, second);
        const NuQuaternion ours =
            QuaternionSlerp(NuQuaternion(float(first.x()), float(first.y()), float(first.z()), float(first.w())),
                            NuQuaternion(float(second.x()), float(second.y()), float(second.z()), float(second.w())),
                            float(t));
        // Eigen's short arc may end at -q: the rotations agree.
        const double sign = (expected.coeffs().dot(Eigen::Vector4d(ours.x, ours.y, ours.z, ours.w)) < 0.0) ? -1.0 : 1.0;
        EXPECT_NEAR(ours.x, sign * expected.x(), 1e-5);
        EXPECT_NEAR(ours.y, sign * expected.y(), 1e-5);
        EXPECT_NEAR(ours.z, sign * expected.z(), 1e-5);
        EXPECT_NEAR(ours.w, sign * expected.w(), 1e-5);
    }
}

TEST(MatrixInterpolationTest, TranslationsBlendLinearlyAndRotationsAlongTheirArc)
{
    NuMatrix from;
    NuMatrix to;
    from.SetPosition(NuVector(1.0f, 2.0f, 3.0f));
    to.SetPosition(NuVector(5.0f, -6.0f, 7.0f));
    NuMatrix result;
    InterpolateMatrix(0.25f, result, from, to);
    NuMatrix expected;
    // A quarter of the way: 1 + 0.25 * 4 = 2, 2 - 0.25 * 8 = 0 and 3 + 0.25 * 4 = 4.
    expected.SetPosition(NuVector(2.0f, 0.0f, 4.0f));
    ExpectNear(result, expected, 1e-6f);

    // A quarter turn about y, and half of it.
    NuMatrix quarter(NuVector(0.0f, 0.0f, -1.0f), NuVector(0.0f, 1.0f, 0.0f), NuVector(1.0f, 0.0f, 0.0f), NuVector());
    InterpolateMatrix(0.5f, result, NuMatrix(), quarter);
    // Sine and cosine of 45 degrees, about 0.707. Blending the elements alone would give 0.5 and
    // shrink the matrix.
    const float half = std::sqrt(0.5f);
    ExpectNear(result, NuMatrix(NuVector(half, 0.0f, -half), NuVector(0.0f, 1.0f, 0.0f), NuVector(half, 0.0f, half), NuVector()),
               1e-5f);
}

TEST(MatrixInterpolationTest, AUniformlyScaledRotationDecomposesIntoItsRotationAndScale)
{
    RandomMatrices random(3);
    const Eigen::Matrix3d rotation = random.Rotation();
    // With the same factor in each direction the axes of the stretch are arbitrary, so the test
    // checks the factors and the rotation but not the axes.
    const NuMatrix m = FromLinear(2.0 * rotation, NuVector(0.5f, 0.5f, 0.5f));
    AffineParts parts;
    EXPECT_EQ(DecomposeAffineMatrix(m, parts), 1.0f);
    EXPECT_NEAR(parts.Stretch.x, 2.0f, 1e-5f);
    EXPECT_NEAR(parts.Stretch.y, 2.0f, 1e-5f);
    EXPECT_NEAR(parts.Stretch.z, 2.0f, 1e-5f);
    EXPECT_EQ(parts.Translation, NuVector(0.5f, 0.5f, 0.5f));
    NuMatrix rebuilt;
    QuaternionToMatrix(parts.Rotation, rebuilt);
    ExpectNear(rebuilt, FromLinear(rotation), 1e-5f);
    NuMatrix result;
    // Between a matrix and itself, taking it apart and putting it together again must change
    // nothing.
    InterpolateMatrix(0.5f, result, m, m);
    ExpectNear(result, m, 1e-5f);
}

TEST(MatrixInterpolationTest, TurnedStretchesAndMirroredPairsComeBackAtTheEnds)
{
    RandomMatrices random(17);
    for (int index = 0; index < 30; ++index) {
        SCOPED_TRACE(index);
        // The two ends of a pair share the flag, so both are mirrored or neither is.
        const bool mirrored = index % 3 == 2;
        const NuMatrix a = FromLinear(random.Affine(mirrored), NuVector(1.0f, 2.0f, 3.0f));
        const NuMatrix b = FromLinear(random.Affine(mirrored), NuVector(-4.0f, 0.0f, 8.0f));
        AffineParts parts;
        EXPECT_EQ(DecomposeAffineMatrix(a, parts), mirrored ? -1.0f : 1.0f);
        NuMatrix result;
        // The ends have different stretches and axes, so coming back to them at 0 and 1 tests
        // every part at once: mirror, axes, factors, rotation and translation.
        InterpolateMatrix(0.0f, result, a, b);
        ExpectNear(result, a, 2e-5f);
        InterpolateMatrix(1.0f, result, a, b);
        ExpectNear(result, b, 2e-5f);
    }
}

TEST(MatrixInterpolationTest, BetweenTwoRotationsOfOneStretchTheStretchStaysAndTheRotationSlerps)
{
    RandomMatrices random(23);
    for (int index = 0; index < 20; ++index) {
        SCOPED_TRACE(index);
        const Eigen::Matrix3d axes = random.Rotation();
        const Eigen::Vector3d factors(random.Uniform(0.5, 3.0), random.Uniform(0.5, 3.0), random.Uniform(0.5, 3.0));
        // Both ends share this stretch and differ in rotation only, so the expected blend is the
        // stretch followed by the slerped rotation.
        const Eigen::Matrix3d stretch = axes * factors.asDiagonal() * axes.transpose();
        const Eigen::Matrix3d first = random.Rotation();
        const Eigen::Matrix3d second = random.Rotation();
        const double t = random.Uniform(0.0, 1.0);
        NuMatrix result;
        InterpolateMatrix(float(t), result, FromLinear(stretch * first), FromLinear(stretch * second));
        // The polar factors from Eigen's SVD of the two ends, slerped.
        const auto polar = [](const Eigen::Matrix3d& m) {
            const Eigen::JacobiSVD<Eigen::Matrix3d> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
            // The named matrix type forces the product to be computed now; a returned expression
            // would refer to the decomposition, which ends with the call. The stretch is positive,
            // so the result is a proper rotation that a quaternion can hold.
            return Eigen::Matrix3d(svd.matrixU() * svd.matrixV().transpose());
        };
        const Eigen::Quaterniond blended =
            Eigen::Quaterniond(polar(stretch * first)).slerp(t, Eigen::Quaterniond(polar(stretch * second)));
        const Eigen::Matrix3d expected = stretch * blended.toRotationMatrix();
        EXPECT_LT((LinearPart(result) - expected).cwiseAbs().maxCoeff(), 1e-4);
    }
}

} // namespace
