// 2D-vector, box, colour, quaternion-component and Euler-angle results of
// values; those asked of objects are in the scene tests.
#include "OperationFixture.h"

#include <cmath>

#include "OperationMath.h"

namespace opstest {
namespace {

// The result type is not a column here, since Check reads every row of this table as
// OpType::Vector2D.
struct Vector2DCase
{
    const char* Label;
    OXGUID Operation;
    Operand First;
    Operand Second;
    Nu2DVector Expected;
    float Tolerance = 0.0f;
};

struct ColorCase
{
    const char* Label;
    OXGUID Operation;
    Operand First;
    Operand Second;
    NuColor Expected;
};

Operand C(float r, float g, float b, float a) { return Of(OpType::Color, NuColor(r, g, b, a)); }
Operand R(float left, float top, float right, float bottom)
{
    return Of(OpType::Rectangle, NuRect(left, top, right, bottom));
}

// Each Check overload belongs to one table and is chosen by the row's type. Boxes and quaternions
// have no table and are compared directly in their tests.
class VectorColorOperationsTest : public OperationTest
{
protected:
    // Uses ExpectFloat and not EXPECT_NEAR because rows of this table expect NaN, which
    // EXPECT_NEAR never accepts.
    void Check(const Vector2DCase& c)
    {
        const Nu2DVector v = Compute<Nu2DVector>(c.Operation, OpType::Vector2D, c.First, c.Second);
        ExpectFloat(v.x, c.Expected.x, c.Tolerance, std::string(c.Label) + " x");
        ExpectFloat(v.y, c.Expected.y, c.Tolerance, std::string(c.Label) + " y");
    }
    void Check(const ColorCase& c, OXGUID result = OpType::Color)
    {
        const NuColor color = Compute<NuColor>(c.Operation, result, c.First, c.Second);
        const float expected[4] = { c.Expected.r, c.Expected.g, c.Expected.b, c.Expected.a };
        const float actual[4] = { color.r, color.g, color.b, color.a };
        for (int component = 0; component < 4; ++component)
            EXPECT_NEAR(actual[component], expected[component], 1e-6f) << c.Label << " component " << component;
    }
};

TEST_F(VectorColorOperationsTest, Vector2DResults)
{
    const float nan = std::nanf("");
    // Dividing by a zero vector is not guarded and gives infinity or NaN, but dividing by the
    // float 0 returns (4, 6) unchanged. Where the first operand is NaN, max and min both take the
    // second. Mirroring (1, 1) through (2, 0) is 2 * (2, 0) - (1, 1) = (3, -1). For the rectangle
    // (10, 20, 30, 60) the size is 30 - 10 and 60 - 20, and the centre is (10 + 30) / 2 and (20 +
    // 60) / 2.
    const Vector2DCase cases[] = {
        { "sum", OXOP_ADDITION, V2(1, 2), V2(3, 5), { 4, 7 } },
        { "difference", OXOP_SUBTRACTION, V2(1, 2), V2(3, 5), { -2, -3 } },
        { "product", OXOP_MULTIPLICATION, V2(2, 3), V2(4, 5), { 8, 15 } },
        { "scaled", OXOP_MULTIPLICATION, V2(2, 3), F(0.5f), { 1, 1.5f } },
        { "unguarded quotient", OXOP_DIVISION, V2(1, 0), V2(0, 0), { INFINITY, nan } },
        { "divided by 2", OXOP_DIVISION, V2(4, 6), F(2), { 2, 3 } },
        { "divided by 0", OXOP_DIVISION, V2(4, 6), F(0), { 4, 6 } },
        { "inverse", OXOP_INVERSE, V2(0, 2), Nothing(), { INFINITY, 0.5f } },
        { "opposite of zero", OXOP_OPPOSITE, V2(0, 1), Nothing(), { -0.0f, -1 } },
        { "max keeps a on a tie", OXOP_MAX, V2(1, 5), V2(1, 2), { 1, 5 } },
        { "max takes b for NaN", OXOP_MAX, V2(nan, 1), V2(3, 2), { 3, 2 } },
        { "min takes b for NaN", OXOP_MIN, V2(nan, 1), V2(3, 0), { 3, 0 } },
        { "mirrored through (2, 0)", OXOP_SYMMETRY, V2(1, 1), V2(2, 0), { 3, -1 } },
        { "two floats", OXOP_CONVERT, F(1.5f), F(-2), { 1.5f, -2 } },
        { "two integers", OXOP_CONVERT, I(3), I(-2), { 3, -2 } },
        { "a vector", OXOP_CONVERT, V3(1, 2, 3), Nothing(), { 1, 2 } },
        { "set x", OXOP_SET_X, V2(1, 2), F(9), { 9, 2 } },
        { "set y of unconnected", OXOP_SET_Y, Unconnected(OpType::Vector2D), F(9), { 0, 9 } },
        { "corner", OXOP_GET_POSITION, R(10, 20, 30, 60), Nothing(), { 10, 20 } },
        { "other corner", OXOP_GET_BOTTOM_RIGHT_CORNER, R(10, 20, 30, 60), Nothing(), { 30, 60 } },
        { "size", OXOP_GET_SIZE, R(10, 20, 30, 60), Nothing(), { 20, 40 } },
        { "centre", OXOP_GET_GEOMETRIC_CENTER, R(10, 20, 30, 60), Nothing(), { 20, 40 } },
        // No render context is the player's yet.
        { "screen origin", OXOP_GET_SCREEN_ORIGIN, Nothing(), Nothing(), { 0, 0 } },
        { "screen point", OXOP_TRANSFORM, V3(1, 2, 3), Unconnected(OpType::Entity3D), { 0, 0 } },
    };
    for (const Vector2DCase& c : cases)
        Check(c);
}

TEST_F(VectorColorOperationsTest, BoxesIntersectAndUnite)
{
    const NuBbox a(NuVector(0, 0, 0), NuVector(2, 2, 2));
    const NuBbox b(NuVector(1, 1, 1), NuVector(3, 3, 3));
    // Addition of boxes is their intersection: the larger of the minimums, (1, 1, 1), and the
    // smaller of the maximums, (2, 2, 2).
    const NuBbox sum = Compute<NuBbox>(OXOP_ADDITION, OpType::Box, Of(OpType::Box, a), Of(OpType::Box, b));
    EXPECT_EQ(sum.Max, NuVector(2, 2, 2));
    EXPECT_EQ(sum.Min, NuVector(1, 1, 1));
    // Subtraction is the union, not a difference: it takes the smaller minimum and the larger
    // maximum, so the result spans both boxes from 0 to 3.
    const NuBbox difference = Compute<NuBbox>(OXOP_SUBTRACTION, OpType::Box, Of(OpType::Box, a), Of(OpType::Box, b));
    EXPECT_EQ(difference.Max, NuVector(3, 3, 3));
    EXPECT_EQ(difference.Min, NuVector(0, 0, 0));
    // The default box is empty: the union with it is the other box.
    const NuBbox withDefault =
        Compute<NuBbox>(OXOP_SUBTRACTION, OpType::Box, Unconnected(OpType::Box), Of(OpType::Box, a));
    // The default box has its maximum far below its minimum, at -1000000 and 1000000, so taking
    // the larger maximum and the smaller minimum yields the other box on both sides.
    EXPECT_EQ(withDefault.Max, a.Max);
    EXPECT_EQ(withDefault.Min, a.Min);
}

TEST_F(VectorColorOperationsTest, ColourArithmeticIsClampedOnOneSide)
{
    // Each operation limits only one end. Addition caps at 1 (0.8 + 0.5 becomes 1), subtraction
    // stops at 0 (alpha 1 - 1 is 0) but lets 3 through, and scaling caps at 1 yet keeps -2. The
    // inverse is 1 minus each component with no limit, so 2 gives -1. In the rainbow, green climbs
    // by 6.6666665 per unit from 0: at 0.05 it is about 0.333, and at 0.15 it reaches 1. By 0.6 it
    // has fallen to 1 - 0.667, again about 0.333.
    const ColorCase cases[] = {
        { "sum capped", OXOP_ADDITION, C(0.8f, 0.5f, 0, 1), C(0.5f, 0.2f, 0, 1), { 1, 0.7f, 0, 1 } },
        { "difference floored", OXOP_SUBTRACTION, C(0.8f, 0.5f, 0, 1), C(0.5f, 0.2f, 0, 1), { 0.3f, 0.3f, 0, 0 } },
        { "difference not capped", OXOP_SUBTRACTION, C(3, 0, 0, 0), C(0, 0, 0, 0), { 3, 0, 0, 0 } },
        { "scaled and capped", OXOP_MULTIPLICATION, F(2), C(0.3f, 0.6f, -1, 1), { 0.6f, 1, -2, 1 } },
        { "inverse", OXOP_INVERSE, C(0.25f, 2, 0, 1), Nothing(), { 0.75f, -1, 1, 0 } },
        { "an unconnected colour is zeros",
          OXOP_ADDITION,
          Unconnected(OpType::Color),
          C(0.5f, 0, 0, 0),
          { 0.5f, 0, 0, 0 } },
        { "red 2 is capped", OXOP_SET_RED, C(0, 0, 0, 1), F(2), { 1, 0, 0, 1 } },
        { "red -1 is not floored", OXOP_SET_RED, C(0, 0, 0, 1), F(-1), { -1, 0, 0, 1 } },
        { "green", OXOP_SET_GREEN, C(0, 0, 0, 1), F(0.5f), { 0, 0.5f, 0, 1 } },
        { "blue", OXOP_SET_BLUE, C(0, 0, 0, 1), F(0.5f), { 0, 0, 0.5f, 1 } },
        { "alpha of unconnected", OXOP_SET_ALPHA, Unconnected(OpType::Color), F(0.5f), { 0, 0, 0, 0.5f } },
        { "rainbow at 0.4", OXOP_RAINBOW_COLOR, F(0.4f), F(1), { 0, 1, 0.5f, 1 } },
        { "rainbow past 1", OXOP_RAINBOW_COLOR, F(1.2f), F(1), { 1, 0, 1.8e-7f, 1 } },
        { "rainbow below 0", OXOP_RAINBOW_COLOR, F(-0.5f), F(0.5f), { 0.5f, 0, 1, 1 } },
        { "rainbow at 0.15", OXOP_RAINBOW_COLOR, F(0.15f), F(1), { 1, 1, 0, 1 } },
        { "rainbow at 0.05", OXOP_RAINBOW_COLOR, F(0.05f), F(1), { 1, 0.05f * 6.6666665f, 0, 1 } },
        { "rainbow at 0.6", OXOP_RAINBOW_COLOR, F(0.6f), F(1), { 0, 1 - 0.1f * 6.6666665f, 1, 1 } },
        { "rainbow at 0.7", OXOP_RAINBOW_COLOR, F(0.7f), F(2), { 0.5f, 0, 1, 1 } },
    };
    for (const ColorCase& c : cases)
        Check(c);
}

TEST_F(VectorColorOperationsTest, QuaternionComponentsAndEulerAngles)
{
    // Setting a component works on a copy of the operand, and for an unconnected one that copy is
    // all zeros, so w stays 0 here instead of the identity's 1.
    const NuQuaternion set =
        Compute<NuQuaternion>(OXOP_SET_X, OpType::Quaternion, Unconnected(OpType::Quaternion), F(0.5f));
    EXPECT_EQ(set.x, 0.5f);
    EXPECT_EQ(set.w, 0.0f) << "a copied quaternion reads as zeros";
    // Only w is replaced: (1, 2, 3, 4) becomes (1, 2, 3, 9), with no rescaling to unit length.
    const NuQuaternion w =
        Compute<NuQuaternion>(OXOP_SET_W, OpType::Quaternion, Of(OpType::Quaternion, NuQuaternion(1, 2, 3, 4)), F(9));
    EXPECT_EQ(w.x, 1.0f);
    EXPECT_EQ(w.w, 9.0f) << "not normalised";

    const NuVector fromIdentity =
        Compute<NuVector>(OXOP_CONVERT, OpType::EulerAngles, Of(OpType::Matrix, NuMatrix::Identity()), Nothing());
    EXPECT_EQ(fromIdentity, NuVector(0, 0, 0));
    // Read in place, a missing quaternion is the identity.
    const NuVector fromMissing =
        ComputeOver(NuVector(5, 5, 5), OXOP_CONVERT, OpType::EulerAngles, Unconnected(OpType::Quaternion), Nothing());
    // The result held (5, 5, 5) beforehand, so zeros show that the conversion wrote the identity's
    // angles and did not skip a missing source.
    EXPECT_EQ(fromMissing, NuVector(0, 0, 0));
    NuQuaternion turn;
    NuMatrix rotation;
    MatrixFromAxisAngle(rotation, NuVector(0, 1, 0), 0.5f);
    // The quaternion is built from a rotation of 0.5 about the y axis, so the conversion below
    // starts from a proper rotation and not from arbitrary components.
    QuaternionFromMatrix(turn, rotation, 1);
    const NuVector angles =
        Compute<NuVector>(OXOP_CONVERT, OpType::EulerAngles, Of(OpType::Quaternion, turn), Nothing());
    // Different Euler triples can describe the same rotation, so the angles are turned back into a
    // matrix and compared there, not against fixed numbers.
    NuMatrix back;
    EulerToMatrix(back, angles.x, angles.y, angles.z);
    NuMatrix expected;
    // The destination is the second argument here, while EulerToMatrix and QuaternionFromMatrix
    // take theirs first.
    QuaternionToMatrix(turn, expected);
    // Only the 3 by 3 rotation part is compared; the tolerance of 1e-5 covers the rounding
    // gathered over the conversions in between.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_NEAR(back[row][column], expected[row][column], 1e-5f);
}

} // namespace
} // namespace opstest
