// Matrix and quaternion results through operation objects, against glm and
// Eigen. A NuMatrix holds in memory what the column-vector glm matrix of
// the same transform holds.
#include "OperationFixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <eigen3/Eigen/Dense>

#include <random>

#include "OperationMath.h"

namespace opstest {
namespace {

// The sixteen floats are taken in memory order, so row i of the NuMatrix becomes column i of the
// glm matrix. The position in row 3 lands in column 3, where glm keeps a translation.
glm::mat4 ToGlm(const NuMatrix& m) { return glm::make_mat4(&m.Data[0][0]); }
NuMatrix FromGlm(const glm::mat4& g)
{
    NuMatrix m;
    // The inverse of the copy in ToGlm: no element is transposed, and both sides hold sixteen
    // floats.
    std::memcpy(m.Data, glm::value_ptr(g), sizeof m.Data);
    return m;
}
// The glm constructor takes w first, whereas NuQuaternion is built as x, y, z, w.
glm::quat ToGlm(const NuQuaternion& q) { return glm::quat(q.w, q.x, q.y, q.z); }

// The tolerance is absolute and applies to each element, so 0.0f asks for equal values. The label
// and the indices identify the element that failed.
void ExpectMatrixNear(const NuMatrix& actual, const NuMatrix& expected, float tolerance, const std::string& label)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual[row][column], expected[row][column], tolerance) << label << " " << row << "," << column;
}

// The same rotation up to the sign of the quaternion.
void ExpectSameRotation(const NuQuaternion& actual, const glm::quat& expected, const std::string& label)
{
    // q and -q describe the same rotation. A negative dot product means the two lie on opposite
    // sides, so the expected value is negated before the components are compared.
    const float sign =
        actual.w * expected.w + actual.x * expected.x + actual.y * expected.y + actual.z * expected.z < 0.0f ? -1.0f
                                                                                                             : 1.0f;
    EXPECT_NEAR(actual.x, sign * expected.x, 1e-5f) << label;
    EXPECT_NEAR(actual.y, sign * expected.y, 1e-5f) << label;
    EXPECT_NEAR(actual.z, sign * expected.z, 1e-5f) << label;
    EXPECT_NEAR(actual.w, sign * expected.w, 1e-5f) << label;
}

// Composes translation * rotation * scale in glm terms, so a point is scaled first and moved last.
// Scales stay between 0.5 and 2, which keeps the matrix invertible for the quotient and inverse
// tests.
NuMatrix RandomAffine(std::mt19937& random)
{
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    std::uniform_real_distribution<float> offset(-10.0f, 10.0f);
    glm::mat4 g = glm::translate(glm::mat4(1.0f), glm::vec3(offset(random), offset(random), offset(random)));
    g = glm::rotate(g, angle(random), glm::normalize(glm::vec3(offset(random), offset(random), offset(random) + 0.1f)));
    g = glm::scale(g, glm::vec3(scale(random), scale(random), scale(random)));
    return FromGlm(g);
}

NuQuaternion RandomQuaternion(std::mt19937& random)
{
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    // The components are not normalised, so the length can be anything up to 2. Tests that need a
    // unit quaternion normalise the expected side themselves, which also checks how the operation
    // treats the length.
    return NuQuaternion(component(random), component(random), component(random), component(random));
}

Operand M(const NuMatrix& m) { return Of(OpType::Matrix, m); }
Operand Q(const NuQuaternion& q) { return Of(OpType::Quaternion, q); }

NuMatrix Identity() { return NuMatrix::Identity(); }

class MatrixOperationsTest : public OperationTest
{
protected:
    // The result type has to be passed along with the operation, because the same GUID, such as
    // OXOP_CONVERT or OXOP_FROM_ROTATION, yields a matrix or a quaternion depending on it.
    NuMatrix MatrixOf(OXGUID operation, const Operand& first, const Operand& second)
    {
        return Compute<NuMatrix>(operation, OpType::Matrix, first, second);
    }
    NuQuaternion QuaternionOf(OXGUID operation, const Operand& first, const Operand& second)
    {
        return Compute<NuQuaternion>(operation, OpType::Quaternion, first, second);
    }
};

TEST_F(MatrixOperationsTest, ProductsQuotientsAndInversesMatchTheOracles)
{
    // A fixed seed repeats the same draws on each run, so a failing trial can be reproduced.
    std::mt19937 random(17);
    for (int trial = 0; trial < 20; ++trial) {
        const NuMatrix a = RandomAffine(random);
        const NuMatrix b = RandomAffine(random);
        // The expected product is a * b in glm's column-vector terms. Read as rows of a NuMatrix
        // this is b times a, so b acts on a point first; swapping the operands would change the
        // result.
        ExpectMatrixNear(MatrixOf(OXOP_MULTIPLICATION, M(a), M(b)), FromGlm(ToGlm(a) * ToGlm(b)), 1e-4f, "product");
        // Division multiplies by the inverse of the divisor on the right. The wider tolerance
        // leaves room for the rounding of that inversion.
        ExpectMatrixNear(MatrixOf(OXOP_DIVISION, M(a), M(b)), FromGlm(ToGlm(a) * glm::inverse(ToGlm(b))), 1e-3f,
                         "quotient");

        const NuMatrix inverse = MatrixOf(OXOP_INVERSE, M(a), Nothing());
        // Eigen defaults to column-major storage, so RowMajor is needed for element (row, column)
        // to match the NuMatrix. The inverse is taken in double to keep the oracle's own rounding
        // well below the tolerance.
        const Eigen::Matrix<float, 4, 4, Eigen::RowMajor> source(&a.Data[0][0]);
        const Eigen::Matrix<double, 4, 4, Eigen::RowMajor> expected = source.cast<double>().inverse();
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_NEAR(inverse[row][column], expected(row, column), 1e-4) << row << "," << column;
    }
}

TEST_F(MatrixOperationsTest, RotationsFromAnAxisAndAnAngle)
{
    // The second and third axes have length 3, so the operation must normalise the axis itself to
    // match.
    const NuVector axes[] = { NuVector(1, 0, 0), NuVector(0, 3, 0), NuVector(1, 2, -2) };
    for (const NuVector& axis : axes)
        for (float angle : { 0.4f, -2.5f }) {
            const NuMatrix rotation =
                MatrixOf(OXOP_FROM_ROTATION, V3(axis.x, axis.y, axis.z), Of(OpType::Angle, angle));
            // glm::rotate normalises its axis, so the raw one can be passed; glm::angleAxis below
            // does not, hence the explicit normalize there.
            ExpectMatrixNear(rotation, FromGlm(glm::rotate(glm::mat4(1.0f), angle, glm::vec3(axis.x, axis.y, axis.z))),
                             1e-5f, "matrix");
            // A quaternion turns the opposite way to the matrix of the same axis and angle.
            const NuQuaternion turn =
                QuaternionOf(OXOP_FROM_ROTATION, V3(axis.x, axis.y, axis.z), Of(OpType::Angle, angle));
            ExpectSameRotation(turn, glm::angleAxis(-angle, glm::normalize(glm::vec3(axis.x, axis.y, axis.z))),
                               "quaternion");
        }
    // Missing operands read as zeros: no turn at all.
    EXPECT_EQ(MatrixOf(OXOP_FROM_ROTATION, Unconnected(OpType::Vector), Unconnected(OpType::Angle)), Identity());
}

TEST_F(MatrixOperationsTest, QuaternionConversionsMatchGlm)
{
    std::mt19937 random(5);
    for (int trial = 0; trial < 20; ++trial) {
        const NuQuaternion q = RandomQuaternion(random);
        // glm's column-vector matrix is the transpose of ours.
        const NuMatrix matrix = MatrixOf(OXOP_CONVERT, Q(q), Nothing());
        // The expected side normalises q first, so the operation must give a pure rotation for a
        // quaternion of arbitrary length.
        ExpectMatrixNear(matrix, FromGlm(glm::transpose(glm::mat4_cast(glm::normalize(ToGlm(q))))), 1e-5f, "matrix");

        // A scaled matrix is normalised and re-orthogonalised before it converts.
        NuMatrix scaled = matrix;
        // Rows 0, 1 and 2 are multiplied by 1, 2 and 3. This changes their lengths but not their
        // directions, so the original rotation can still be recovered.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                scaled[row][column] *= 1.0f + static_cast<float>(row);
        const NuQuaternion back = QuaternionOf(OXOP_CONVERT, M(scaled), Nothing());
        ExpectSameRotation(back, glm::normalize(ToGlm(q)), "from a scaled matrix");
    }

    const NuVector angles(0.3f, -0.6f, 1.1f);
    NuMatrix rotation;
    EulerToMatrix(rotation, angles.x, angles.y, angles.z);
    // The zero tolerance ties the operation to EulerToMatrix: both must produce the same values,
    // not merely close ones.
    ExpectMatrixNear(MatrixOf(OXOP_CONVERT, Of(OpType::EulerAngles, angles), Nothing()), rotation, 0.0f, "Euler");
    const NuQuaternion fromEuler = QuaternionOf(OXOP_CONVERT, Of(OpType::EulerAngles, angles), Nothing());
    NuMatrix fromQuaternion;
    QuaternionToMatrix(fromEuler, fromQuaternion);
    // The quaternion made from the angles must turn the same way as the matrix made from them.
    // Going through QuaternionToMatrix also avoids the question of the quaternion's sign.
    ExpectMatrixNear(fromQuaternion, rotation, 1e-5f, "Euler through a quaternion");
}

TEST_F(MatrixOperationsTest, QuaternionProductsAndQuotientsMatchGlm)
{
    std::mt19937 random(9);
    for (int trial = 0; trial < 20; ++trial) {
        const NuQuaternion a = RandomQuaternion(random);
        const NuQuaternion b = RandomQuaternion(random);
        const NuQuaternion product = QuaternionOf(OXOP_MULTIPLICATION, Q(a), Q(b));
        // Neither operand is normalised, so the lengths multiply in the expected value and the
        // operation must not normalise its result.
        const glm::quat expected = ToGlm(a) * ToGlm(b);
        EXPECT_NEAR(product.x, expected.x, 1e-5f);
        EXPECT_NEAR(product.w, expected.w, 1e-5f);
        const NuQuaternion quotient = QuaternionOf(OXOP_DIVISION, Q(a), Q(b));
        // glm::inverse divides the conjugate by the squared length, so the quotient also carries
        // the ratio of the two lengths.
        const glm::quat expectedQuotient = ToGlm(a) * glm::inverse(ToGlm(b));
        EXPECT_NEAR(quotient.y, expectedQuotient.y, 1e-4f);
        EXPECT_NEAR(quotient.w, expectedQuotient.w, 1e-4f);
    }
}

TEST_F(MatrixOperationsTest, EdgeCases)
{
    NuMatrix a = Identity();
    // Row 0 gets 0.5 in its last column, a value no affine matrix has there. The cases use it to
    // show which operations keep the last column and which overwrite it.
    a.SetRow(0, NuVector(0, 2, 0), 0.5f);
    a.SetRow(1, NuVector(-1, 0, 0), 0.0f);
    a.SetPosition(NuVector(4, 5, 6));
    // What division makes of a: the same matrix with the 0.5 in the last column replaced by 0.
    NuMatrix forced = a;
    forced[0][3] = 0.0f;
    NuMatrix doubled = Identity();
    for (int index = 0; index < 4; ++index)
        doubled[index][index] = 2.0f;
    // The third row is the cross product of (1, 0, 0) and (0, 1, 0). Starting from Clear and not
    // from the identity means that M[3][3] is not expected to be 1.
    NuMatrix rows;
    rows.Clear();
    rows[0][0] = 1.0f;
    rows[1][1] = 1.0f;
    rows[2][2] = 1.0f;
    NuMatrix placed;
    placed.Clear();
    placed.SetRow(3, NuVector(1, 2, 3), 0.0f);
    NuMatrix xRow = a;
    // Only x, y and z of the row are replaced; passing a[0][3] back in keeps the 0.5.
    xRow.SetRow(0, NuVector(7, 8, 9), a[0][3]);

    struct Case
    {
        const char* Label;
        OXGUID Operation;
        Operand First;
        Operand Second;
        NuMatrix Expected;
    };
    // An unconnected matrix cannot be inverted: the inverse then comes out as the identity, and a
    // division by it returns the dividend.
    const Case cases[] = {
        { "inverse of unconnected", OXOP_INVERSE, Unconnected(OpType::Matrix), Nothing(), Identity() },
        { "times 2 doubles M[3][3]", OXOP_MULTIPLICATION, M(Identity()), F(2.0f), doubled },
        { "from two vectors", OXOP_CONVERT, V3(1, 0, 0), V3(0, 1, 0), rows },
        { "position into unconnected", OXOP_SET_POSITION, V3(1, 2, 3), Unconnected(OpType::Matrix), placed },
        { "row X replaced, w kept", OXOP_SET_X, V3(7, 8, 9), M(a), xRow },
        { "by the identity forces the last column", OXOP_DIVISION, M(a), M(Identity()), forced },
        { "by itself", OXOP_DIVISION, M(forced), M(forced), Identity() },
        { "by a singular one", OXOP_DIVISION, M(forced), Unconnected(OpType::Matrix), forced },
        { "sum", OXOP_ADDITION, M(Identity()), M(Identity()), doubled },
        { "difference of unconnected", OXOP_SUBTRACTION, Unconnected(OpType::Matrix), M(placed),
          [&] {
              // The missing operand reads as zeros, so 0 - placed is the negated matrix, with -1,
              // -2, -3 in row 3.
              NuMatrix m = placed;
              for (auto& row : m.Data)
                  for (float& element : row)
                      element = -element;
              return m;
          }() },
    };
    for (const Case& c : cases)
        ExpectMatrixNear(MatrixOf(c.Operation, c.First, c.Second), c.Expected, 1e-6f, c.Label);

    const NuQuaternion b(0.1f, 0.2f, 0.3f, 0.9f);
    // The identity quaternion must leave b exactly as it was, so these checks allow no tolerance.
    const NuQuaternion unit = QuaternionOf(OXOP_MULTIPLICATION, Q(NuQuaternion(0, 0, 0, 1)), Q(b));
    EXPECT_EQ(unit.x, b.x);
    EXPECT_EQ(unit.w, b.w);
    const NuQuaternion missing = QuaternionOf(OXOP_MULTIPLICATION, Unconnected(OpType::Quaternion), Q(b));
    EXPECT_EQ(missing.z, b.z) << "read in place, a missing quaternion is the identity";
    // A zero divisor gives the identity and not the dividend: w is 1 although b.w is 0.9. Matrix
    // division by a singular matrix behaves differently and returns the dividend.
    const NuQuaternion byZero = QuaternionOf(OXOP_DIVISION, Q(b), Q(NuQuaternion(0, 0, 0, 0)));
    EXPECT_EQ(byZero.w, 1.0f);
    EXPECT_EQ(byZero.x, 0.0f);
    const NuMatrix fromZero = MatrixOf(OXOP_CONVERT, Q(NuQuaternion(0, 0, 0, 0)), Nothing());
    EXPECT_EQ(fromZero, Identity()) << "a quaternion too short converts to the identity";
    // An angle this small compares equal to no turn at all.
    const NuMatrix tinyTurn = MatrixOf(OXOP_FROM_ROTATION, V3(1, 0, 0), Of(OpType::Angle, 1e-8f));
    EXPECT_EQ(tinyTurn, Identity());
}

} // namespace
} // namespace opstest
