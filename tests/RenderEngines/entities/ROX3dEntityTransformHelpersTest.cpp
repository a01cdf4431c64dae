/*
 * Checks the functions that build matrices and quaternions and carry boxes and point arrays
 * through a matrix. The first group holds them against values worked out by hand, including corner
 * cases such as a zero axis, a zero quaternion and an empty array. The second gives seeded random
 * input to a helper and to glm and compares the results. Points are row vectors here: the first
 * three rows of a matrix are the images of the axes and the fourth is the translation.
 */
#include <gtest/gtest.h>

#include "ROXTransformHelpers.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr float Tolerance = 1e-5f;
constexpr float Pi = 3.14159265f;

void ExpectNear(const NuVector& actual, const NuVector& expected, const char* what = "")
{
    EXPECT_NEAR(actual.x, expected.x, Tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, Tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, Tolerance) << what;
}

TEST(ROX3dEntityTransformHelpersTest, AxisAngleFallsBackToZAndIgnoresTinyAngles)
{
    NuMatrix m;
    // A quarter turn sends the X axis, held in row 0, to +Y, which also fixes the sense of a
    // positive angle.
    MatrixFromAxisAngle(m, NuVector(), 0.5f * Pi);
    ExpectNear(m.GetRow(0), NuVector(0.0f, 1.0f, 0.0f), "a zero axis turns about Z");
    // The comparison below is exact: sin(1e-8) is still a non-zero float, so a matrix computed
    // from the angle would differ from identity in two elements.
    MatrixFromAxisAngle(m, NuVector(1.0f, 0.0f, 0.0f), 1e-8f);
    EXPECT_EQ(m, NuMatrix());
}

TEST(ROX3dEntityTransformHelpersTest, QuaternionMatricesNeedNoUnitLength)
{
    for (const NuQuaternion& q : {NuQuaternion(0.0f, 0.0f, 0.0f, 2.0f), NuQuaternion(0.0f, 0.0f, 0.0f, 0.0f)}) {
        NuMatrix m;
        // Zeroed first so that the identity expected below has to be written by the call, not left
        // over from the constructor.
        m.Clear();
        // A length of 2 must be divided out; a length of 0 can't be, and must give identity
        // instead of NaN.
        QuaternionToMatrix(q, m);
        EXPECT_EQ(m, NuMatrix());
    }
    // Turning opposite to the axis-angle form.
    const float a = 0.3f;
    NuMatrix m;
    // For a = 0.3 row 0 comes to about (0.955, -0.296, 0); MatrixFromAxisAngle about Z would give
    // +0.296.
    QuaternionToMatrix(NuQuaternion(0.0f, 0.0f, std::sin(a / 2), std::cos(a / 2)), m);
    ExpectNear(m.GetRow(0), NuVector(std::cos(a), -std::sin(a), 0.0f));
}

TEST(ROX3dEntityTransformHelpersTest, QuaternionFromMatrixIgnoresScaleAndHandlesHalfTurns)
{
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, NuVector(0.0f, 1.0f, 1.0f), 0.8f);
    NuMatrix scaled = rotation;
    for (int row = 0; row < 3; ++row)
        scaled.SetRow(row, scaled.GetRow(row) * 3.0f, 0.0f);
    NuQuaternion plain, fromScaled;
    // The last argument is 1 for the pure rotation and 0 for the matrix with scale. The two
    // results must agree in sign too, although q and -q stand for one rotation.
    QuaternionFromMatrix(plain, rotation, 1);
    QuaternionFromMatrix(fromScaled, scaled, 0);
    EXPECT_NEAR(plain.x, fromScaled.x, Tolerance);
    EXPECT_NEAR(plain.y, fromScaled.y, Tolerance);
    EXPECT_NEAR(plain.z, fromScaled.z, Tolerance);
    EXPECT_NEAR(plain.w, fromScaled.w, Tolerance);

    // The diagonal 1, -1, -1 is a half turn about X. Its trace of -1 makes w = 0, so x, y and z
    // can't be found by dividing by w and must come from the largest diagonal element: x = sqrt(1
    // + 1 + 1 + 1) / 2 = 1.
    NuMatrix halfTurn;
    halfTurn.Data[1][1] = -1.0f;
    halfTurn.Data[2][2] = -1.0f;
    NuQuaternion q;
    QuaternionFromMatrix(q, halfTurn, 1);
    EXPECT_NEAR(q.x, 1.0f, Tolerance);
    EXPECT_NEAR(q.y, 0.0f, Tolerance);
    EXPECT_NEAR(q.z, 0.0f, Tolerance);
    EXPECT_NEAR(q.w, 0.0f, Tolerance);
}

TEST(ROX3dEntityTransformHelpersTest, BoxesGrowToHoldTheirTurnedCorners)
{
    NuMatrix m;
    MatrixFromAxisAngle(m, NuVector(0.0f, 0.0f, 1.0f), 0.25f * Pi);
    m.SetPosition(NuVector(10.0f, 0.0f, 0.0f));
    NuBbox out;
    // Moving only Min and Max would not do: after 45 degrees (1, 1) lands on (0, sqrt 2) and (-1,
    // -1) on (0, -sqrt 2), a box of no width in X. The corners (1, -1) and (-1, 1) supply the X
    // extent.
    TransformBoxAABB(out, NuBbox(NuVector(-1.0f), NuVector(1.0f)), m);
    const float r = std::sqrt(2.0f);
    ExpectNear(out.Max, NuVector(10.0f + r, r, 1.0f), "max");
    ExpectNear(out.Min, NuVector(10.0f - r, -r, -1.0f), "min");
}

TEST(ROX3dEntityTransformHelpersTest, VectorArraysTransformEveryPointInPlace)
{
    NuMatrix m;
    MatrixFromAxisAngle(m, NuVector(0.0f, 0.0f, 1.0f), 0.5f * Pi);
    m.SetPosition(NuVector(0.0f, 0.0f, 1.0f));
    // The stride is in bytes: 12 packs three floats back to back, 16 leaves one float between
    // points and fills the storage exactly.
    for (int stride : {12, 16}) {
        float storage[5 * 4] = {};
        auto at = [&](int i) { return reinterpret_cast<NuVector*>(reinterpret_cast<char*>(storage) + i * stride); };
        for (int i = 0; i < 5; ++i)
            *at(i) = NuVector(static_cast<float>(i), 0.0f, 0.0f);
        // Source and destination are the same array, so a point must be read whole before it is
        // written: (3, 0, 0) becomes (0, 3, 1).
        TransformVectorArray(at(0), m, at(0), 5, stride);
        for (int i = 0; i < 5; ++i)
            ExpectNear(*at(i), NuVector(0.0f, static_cast<float>(i), 1.0f), stride == 12 ? "packed" : "strided");
    }
    NuVector untouched(7.0f, 7.0f, 7.0f);
    // A count of zero and a null destination both leave the point alone.
    TransformVectorArray(&untouched, m, &untouched, 0, 12);
    TransformVectorArray(nullptr, m, &untouched, 1, 12);
    EXPECT_EQ(untouched, NuVector(7.0f, 7.0f, 7.0f));
}

} // namespace

// The helpers held against glm, which works on the same memory: a NuMatrix
// row is a column of glm's column-vector matrix.
namespace {

glm::mat4 ToGlm(const NuMatrix& m) { return glm::make_mat4(&m.Data[0][0]); }

void ExpectMatrixNear(const NuMatrix& actual, const glm::mat4& expected, float tolerance)
{
    const glm::mat4 given = ToGlm(actual);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_NEAR(given[column][row], expected[column][row], tolerance) << column << "," << row;
}

} // namespace

TEST(ROX3dEntityTransformHelpersReferenceTest, RotationsAndBoxesMatchGlm)
{
    // The fixed seed repeats the same input on each run with a given standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    const auto vector = [&] { return glm::vec3(value(random), value(random), value(random) + 0.01f); };
    for (float angle : {0.0f, Pi, -Pi, 0.3f, 2.0f}) {
        SCOPED_TRACE(angle);
        const glm::vec3 axis = vector();
        NuMatrix m;
        // The axis isn't of unit length; glm::rotate normalises it, so the helper must too.
        MatrixFromAxisAngle(m, NuVector(axis.x, axis.y, axis.z), angle);
        ExpectMatrixNear(m, glm::rotate(glm::mat4(1.0f), angle, axis), 1e-5f);
    }
    for (int trial = 0; trial < 50; ++trial) {
        SCOPED_TRACE(trial);
        // Not of unit length: the matrix is that of the normalised quaternion.
        const glm::quat q = glm::angleAxis(value(random) * Pi, glm::normalize(vector())) * (0.5f + value(random) * 0.2f);
        NuMatrix m;
        QuaternionToMatrix(NuQuaternion(q.x, q.y, q.z, q.w), m);
        // Conjugated because the helper turns the opposite way to glm for the same components.
        ExpectMatrixNear(m, glm::mat4_cast(glm::conjugate(glm::normalize(q))), 1e-5f);
        // From the matrix, scaled axes included, back to the same rotation.
        NuMatrix scaled = m;
        // The rows get the factors 1.5, 2.5 and 3.5, so each axis has to be normalised by itself.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                scaled.Data[row][column] *= 1.5f + static_cast<float>(row);
        NuQuaternion back;
        QuaternionFromMatrix(back, scaled, 0);
        NuMatrix again;
        QuaternionToMatrix(back, again);
        // Matrices are compared, not quaternions, since q and -q are equally good answers.
        ExpectMatrixNear(again, ToGlm(m), 1e-4f);
        EXPECT_NEAR(back.x * back.x + back.y * back.y + back.z * back.z + back.w * back.w, 1.0f, 1e-4f);

        // The box around the eight transformed corners.
        glm::mat4 transform = glm::translate(glm::mat4(1.0f), vector()) * glm::mat4_cast(q) *
                              glm::scale(glm::mat4(1.0f), glm::abs(vector()) + 0.1f);
        // mat4_cast was given q unnormalised, so the 3x3 part is a general one, not just a
        // rotation with scale.
        NuMatrix matrix;
        std::memcpy(matrix.Data, glm::value_ptr(transform), sizeof matrix.Data);
        const glm::vec3 low = vector(), high = low + glm::abs(vector());
        glm::vec3 lowest(1e30f), highest(-1e30f);
        // Each bit picks one coordinate: corner 5, binary 101, is (high.x, low.y, high.z).
        for (int corner = 0; corner < 8; ++corner) {
            const glm::vec3 point((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                                  (corner & 4) ? high.z : low.z);
            const glm::vec3 moved(transform * glm::vec4(point, 1.0f));
            lowest = glm::min(lowest, moved);
            highest = glm::max(highest, moved);
        }
        NuBbox box;
        TransformBoxAABB(box, NuBbox(NuVector(low.x, low.y, low.z), NuVector(high.x, high.y, high.z)), matrix);
        ExpectNear(box.Min, NuVector(lowest.x, lowest.y, lowest.z), "box minimum");
        ExpectNear(box.Max, NuVector(highest.x, highest.y, highest.z), "box maximum");
    }
}

TEST(ROX3dEntityTransformHelpersReferenceTest, PointArraysMatchAGlmLoop)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    const glm::mat4 transform = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, -2.0f, 3.0f)) *
                                glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 3.0f))) *
                                glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 0.5f, 1.5f));
    NuMatrix matrix;
    std::memcpy(matrix.Data, glm::value_ptr(transform), sizeof matrix.Data);
    // Counts 0 to 9 cover the four-at-a-time path and every remainder; a
    // stride of 16 the plain one; in place and into another array.
    for (int stride : {12, 16})
        for (int count = 0; count <= 9; ++count)
            for (bool inPlace : {false, true}) {
                SCOPED_TRACE(testing::Message() << stride << " " << count << " " << inPlace);
                // One slot more than count, which serves as a guard and keeps at(output, 0) inside
                // the vector for a count of 0.
                std::vector<float> input(static_cast<size_t>(stride / 4 * (count + 1)));
                for (float& element : input)
                    element = value(random);
                std::vector<float> output = inPlace ? input : std::vector<float>(input.size(), -99.0f);
                const auto at = [stride](std::vector<float>& floats, int index) {
                    return reinterpret_cast<NuVector*>(reinterpret_cast<char*>(floats.data()) + stride * index);
                };
                // Expected points come from this copy, taken before the call can overwrite
                // anything.
                std::vector<float> original = input;
                TransformVectorArray(at(output, 0), matrix, inPlace ? at(output, 0) : at(input, 0), count, stride);
                for (int index = 0; index < count; ++index) {
                    const NuVector& given = *at(original, index);
                    const glm::vec3 expected(transform * glm::vec4(given.x, given.y, given.z, 1.0f));
                    const NuVector& actual = *at(output, index);
                    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
                    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
                    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
                }
                // Nothing past the last point is written.
                if (!inPlace) {
                    // In place, this slot holds a random input value and not -99, hence the
                    // condition.
                    EXPECT_EQ(at(output, count)->x, -99.0f);
                }
            }
}
