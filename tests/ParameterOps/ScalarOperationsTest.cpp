// Float and Integer results and the bytewise equality tests.
#include "OperationFixture.h"

#include <climits>
#include <cmath>

#include "NuRandom.h"
#include "OXTimeManager.h"

namespace opstest {
namespace {

constexpr float Pi = 3.14159265f;
// Serves as operand and as expected value. ExpectFloat accepts any NaN where one is expected, so
// its exact bits do not matter there.
const float NaN = std::nanf("");

struct FloatCase
{
    const char* Label;
    OXGUID Operation;
    Operand First;
    Operand Second;
    float Expected;
    // Zero, the default, makes ExpectFloat compare bit for bit. Only the sine and tangent rows set
    // it, as their results need not be exact to the last bit.
    float Tolerance = 0.0f;
};

// Holds Boolean results too: the equality test expects 0 or 1 here.
struct IntegerCase
{
    const char* Label;
    OXGUID Operation;
    Operand First;
    Operand Second;
    int32_t Expected;
};

class ScalarOperationsTest : public OperationTest
{
protected:
    // The overloads are chosen by the type of the case, so the tests can loop over either kind of
    // table with the same call.
    void Check(const FloatCase& c)
    {
        ExpectFloat(Compute<float>(c.Operation, OpType::Float, c.First, c.Second), c.Expected, c.Tolerance, c.Label);
    }
    // The result type is part of the signature by which the function is found, so equality cases
    // must pass Boolean instead of the default.
    void Check(const IntegerCase& c, OXGUID result = OpType::Integer)
    {
        EXPECT_EQ(Compute<int32_t>(c.Operation, result, c.First, c.Second), c.Expected) << c.Label;
    }
};

// Rows with an edge: max and min give their second operand when a comparison with NaN fails, so
// max(2, NaN) is NaN but max(NaN, 2) is 2. The sign of a zero counts, as -(0) must give -0. A
// Boolean converts by its low byte, so 256, which is 0x100, becomes 0. A row with an unconnected
// operand reaches the function directly instead of through the graph.
TEST_F(ScalarOperationsTest, FloatResults)
{
    const FloatCase cases[] = {
        { "1.5 + 2", OXOP_ADDITION, F(1.5f), F(2.0f), 3.5f },
        { "1.5 + integer 2", OXOP_ADDITION, F(1.5f), I(2), 3.5f },
        { "unconnected + 2", OXOP_ADDITION, Unconnected(OpType::Float), F(2.0f), 2.0f },
        { "5 - 1.5", OXOP_SUBTRACTION, F(5.0f), F(1.5f), 3.5f },
        { "5 - integer 2", OXOP_SUBTRACTION, F(5.0f), I(2), 3.0f },
        { "integer 5 - 1.5", OXOP_SUBTRACTION, I(5), F(1.5f), 3.5f },
        { "1.5 * 4", OXOP_MULTIPLICATION, F(1.5f), F(4.0f), 6.0f },
        { "1.5 * integer 3", OXOP_MULTIPLICATION, F(1.5f), I(3), 4.5f },
        { "7 / 2", OXOP_DIVISION, F(7.0f), F(2.0f), 3.5f },
        { "7 / integer 2", OXOP_DIVISION, F(7.0f), I(2), 3.5f },
        { "integer 7 / 2", OXOP_DIVISION, I(7), F(2.0f), 3.5f },
        { "7 / NaN is no zero", OXOP_DIVISION, F(7.0f), F(NaN), NaN },
        { "1 / 0.5", OXOP_INVERSE, F(0.5f), Nothing(), 2.0f },
        { "1 / 0", OXOP_INVERSE, F(0.0f), Nothing(), INFINITY },
        { "1 / integer 4", OXOP_INVERSE, I(4), Nothing(), 0.25f },
        { "-(0)", OXOP_OPPOSITE, F(0.0f), Nothing(), -0.0f },
        { "-(2)", OXOP_OPPOSITE, F(2.0f), Nothing(), -2.0f },
        { "|-0|", OXOP_ABSOLUTE_VALUE, F(-0.0f), Nothing(), 0.0f },
        { "|-3|", OXOP_ABSOLUTE_VALUE, F(-3.0f), Nothing(), 3.0f },
        { "max(2, NaN)", OXOP_MAX, F(2.0f), F(NaN), NaN },
        { "max(NaN, 2)", OXOP_MAX, F(NaN), F(2.0f), 2.0f },
        { "max(1, integer 3)", OXOP_MAX, F(1.0f), I(3), 3.0f },
        { "min(2, NaN)", OXOP_MIN, F(2.0f), F(NaN), NaN },
        { "min(NaN, 2)", OXOP_MIN, F(NaN), F(2.0f), 2.0f },
        { "min(1.5, integer 1)", OXOP_MIN, F(1.5f), I(1), 1.0f },
        { "sin(pi/2)", OXOP_SINE, F(Pi / 2), Nothing(), 1.0f, 1e-6f },
        { "cos(0)", OXOP_COSINE, F(0.0f), Nothing(), 1.0f },
        { "tan(pi/4)", OXOP_TANGENT, F(Pi / 4), Nothing(), 1.0f, 1e-6f },
        { "asin(1)", OXOP_ARC_SINE, F(1.0f), Nothing(), 1.5707964f },
        { "acos(2)", OXOP_ARC_COSINE, F(2.0f), Nothing(), NaN },
        { "atan2(1, 0): operand 1 is y", OXOP_ARC_TANGENT_2, F(1.0f), F(0.0f), 1.5707964f },
        { "sqrt(9)", OXOP_SQUARE_ROOT, F(9.0f), Nothing(), 3.0f },
        { "sqrt(-1)", OXOP_SQUARE_ROOT, F(-1.0f), Nothing(), NaN },
        { "180 degrees", OXOP_DEGRE_TO_RADIAN, F(180.0f), Nothing(), 180.0f * 0.017453292f },
        { "pi radians", OXOP_RADIAN_TO_DEGRE, F(Pi), Nothing(), Pi * 57.295776f },
        { "integer -3", OXOP_CONVERT, I(-3), Nothing(), -3.0f },
        { "Boolean 256: the low byte only", OXOP_CONVERT, B(256), Nothing(), 0.0f },
        { "Boolean 1", OXOP_CONVERT, B(1), Nothing(), 1.0f },
        { "random between 5 and 5", OXOP_RANDOM, F(5.0f), F(5.0f), 5.0f },
    };
    for (const FloatCase& c : cases)
        Check(c);
}

// Works on bits because a NaN is unequal even to itself, and ExpectFloat would accept a NaN of
// either sign. The mask clears bit 31, the sign, and keeps the rest.
TEST_F(ScalarOperationsTest, AbsoluteValueClearsTheSignOfANaN)
{
    const float negativeNaN = -std::nanf("");
    const float result = Compute<float>(OXOP_ABSOLUTE_VALUE, OpType::Float, F(negativeNaN), Nothing());
    EXPECT_EQ(BitsOf(result), BitsOf(negativeNaN) & 0x7FFFFFFFu);
}

// A missing divisor and a zero of either sign give the dividend back, 7.5, with one console line.
// A comparison with zero catches -0 as well, though its bits differ from those of 0.
TEST_F(ScalarOperationsTest, FloatDivisionGuardsMissingZeroAndNegativeZeroDivisors)
{
    const Operand divisors[] = { Unconnected(OpType::Float), F(0.0f), F(-0.0f), Unconnected(OpType::Integer), I(0) };
    for (const Operand& divisor : divisors) {
        // Emptied for each divisor, so the count below belongs to this evaluation alone.
        m_Console.clear();
        EXPECT_EQ(Compute<float>(OXOP_DIVISION, OpType::Float, F(7.5f), divisor), 7.5f);
        EXPECT_EQ(m_Console.size(), 1u);
    }
    m_Console.clear();
    Compute<float>(OXOP_DIVISION, OpType::Float, F(7.5f), F(NaN));
    EXPECT_TRUE(m_Console.empty()) << "a NaN divisor is not zero";
}

// The delta is in milliseconds: 10 per second over a frame of 20 gives 10 * 20 / 1000 = 0.2. It
// must be set before the evaluation that reads it.
TEST_F(ScalarOperationsTest, PerSecondScalesByTheLastFrameDelta)
{
    m_Context->GetTimeManager()->SetLastDeltaTime(20.0f);
    EXPECT_NEAR(Compute<float>(OXOP_PER_SECOND, OpType::Float, F(10.0f), Nothing()), 0.2f, 1e-6f);
}

// Derived types reach the functions of their parents.
TEST_F(ScalarOperationsTest, DerivedTypesFindTheirParentsFunctions)
{
    EXPECT_EQ(Compute<float>(OXOP_ADDITION, OpType::Angle, Of(OpType::Angle, 1.0f), Of(OpType::Time, 2.0f)), 3.0f);
    EXPECT_EQ(Compute<int32_t>(OXOP_ADDITION, OpType::Integer, B(1), I(2)), 3);
}

// Mixed operands are computed as floats and the result is cut toward zero: 5 - 0.5 is 4.5 and
// gives 4, where cutting 0.5 first would give 5. A NaN or a value outside the integer range gives
// INT_MIN. Pure integer arithmetic wraps, and INT_MIN / -1, which overflows in C++, must give
// INT_MIN.
TEST_F(ScalarOperationsTest, IntegerResults)
{
    // The modulo rows follow one rule: a negative remainder has the divisor added. -7 mod 3 leaves
    // -1 and gives 2; -7 mod -3 leaves -1 and gives -4; 7 mod -3 leaves 1 and stays. A zero or
    // missing divisor gives 0.
    const IntegerCase cases[] = {
        { "max + 1 wraps", OXOP_ADDITION, I(INT_MAX), I(1), INT_MIN },
        { "2 + 2.5 truncates", OXOP_ADDITION, I(2), F(2.5f), 4 },
        { "1 + 3e9 leaves the range", OXOP_ADDITION, I(1), F(3.0e9f), INT_MIN },
        { "min - 1 wraps", OXOP_SUBTRACTION, I(INT_MIN), I(1), INT_MAX },
        { "5 - 0.5", OXOP_SUBTRACTION, I(5), F(0.5f), 4 },
        { "-2.5 - 1 truncates toward zero", OXOP_SUBTRACTION, F(-2.5f), I(1), -3 },
        { "65536 * 65536 wraps", OXOP_MULTIPLICATION, I(65536), I(65536), 0 },
        { "3 * NaN", OXOP_MULTIPLICATION, I(3), F(NaN), INT_MIN },
        { "-7 / 2", OXOP_DIVISION, I(-7), I(2), -3 },
        { "min / -1", OXOP_DIVISION, I(INT_MIN), I(-1), INT_MIN },
        { "7 / 0", OXOP_DIVISION, I(7), I(0), 7 },
        { "7 / 0.0", OXOP_DIVISION, I(7), F(0.0f), 7 },
        { "7.9 / 2", OXOP_DIVISION, F(7.9f), I(2), 3 },
        { "-7 mod 3", OXOP_MODULO, I(-7), I(3), 2 },
        { "7 mod -3", OXOP_MODULO, I(7), I(-3), 1 },
        { "-7 mod -3", OXOP_MODULO, I(-7), I(-3), -4 },
        { "5 mod 0", OXOP_MODULO, I(5), I(0), 0 },
        { "5 mod unconnected", OXOP_MODULO, I(5), Unconnected(OpType::Integer), 0 },
        { "min mod -1", OXOP_MODULO, I(INT_MIN), I(-1), 0 },
        { "1 / 0.25", OXOP_INVERSE, F(0.25f), Nothing(), 4 },
        { "1 / 0.0", OXOP_INVERSE, F(0.0f), Nothing(), INT_MIN },
        { "-(5)", OXOP_OPPOSITE, I(5), Nothing(), -5 },
        { "-(min)", OXOP_OPPOSITE, I(INT_MIN), Nothing(), INT_MIN },
        { "|-5|", OXOP_ABSOLUTE_VALUE, I(-5), Nothing(), 5 },
        { "|min|", OXOP_ABSOLUTE_VALUE, I(INT_MIN), Nothing(), INT_MIN },
        { "max(-1, 4)", OXOP_MAX, I(-1), I(4), 4 },
        { "max(2, 2.5)", OXOP_MAX, I(2), F(2.5f), 2 },
        { "max(3, 2.5)", OXOP_MAX, I(3), F(2.5f), 3 },
        { "min(-1, 4)", OXOP_MIN, I(-1), I(4), -1 },
        { "min(2, 2.5)", OXOP_MIN, I(2), F(2.5f), 2 },
        { "min(3, 2.5)", OXOP_MIN, I(3), F(2.5f), 2 },
        { "and", OXOP_AND, I(0x0FF0), I(0x00FF), 0x00F0 },
        { "or", OXOP_OR, I(0x0F00), I(0x00F0), 0x0FF0 },
        { "xor", OXOP_XOR, I(0x0FF0), I(0x00FF), 0x0F0F },
        { "-2.7", OXOP_CONVERT, F(-2.7f), Nothing(), -2 },
        { "3e9", OXOP_CONVERT, F(3.0e9f), Nothing(), INT_MIN },
        { "Boolean 256", OXOP_CONVERT, B(256), Nothing(), 0 },
        { "Boolean 0x101", OXOP_CONVERT, B(0x101), Nothing(), 1 },
        { "random between 3 and 3", OXOP_RANDOM, I(3), I(3), 3 },
    };
    for (const IntegerCase& c : cases)
        Check(c);
}

// A zero divisor returns the dividend, cut to an integer if it was a float: 7.5 / 0 gives 7. The
// random range from 4 to 3 has the width 3 - 4 + 1 = 0, which cannot divide a draw, so the lower
// bound comes back with the same kind of report.
TEST_F(ScalarOperationsTest, IntegerDivisionsAndTheEmptyRandomRangeReportAZero)
{
    const IntegerCase cases[] = {
        { "7 / 0", OXOP_DIVISION, I(7), I(0), 7 },
        { "7 / unconnected", OXOP_DIVISION, I(7), Unconnected(OpType::Integer), 7 },
        { "7 / 0.0", OXOP_DIVISION, I(7), F(0.0f), 7 },
        { "7.5 / 0", OXOP_DIVISION, F(7.5f), I(0), 7 },
        { "random between 4 and 3", OXOP_RANDOM, I(4), I(3), 4 },
    };
    for (const IntegerCase& c : cases) {
        m_Console.clear();
        Check(c);
        EXPECT_EQ(m_Console.size(), 1u) << c.Label;
    }
}

// The width of the full range does not wrap to an empty one.
TEST_F(ScalarOperationsTest, RandomOverTheFullRangeDrawsWithoutAReport)
{
    // Makes the draws predictable: the first after this seed is 41 and the second 18467. The full
    // range has 2^32 values, which would wrap to 0 in 32 bits; the expected result is the lower
    // bound plus the whole draw.
    NuSrand(1);
    EXPECT_EQ(Compute<int32_t>(OXOP_RANDOM, OpType::Integer, I(INT_MIN), I(INT_MAX)), INT_MIN + 41);
    EXPECT_TRUE(m_Console.empty());
    // Seeds again so that the next draw is 41 once more: 41 % 3 is 2, which gives 12. The reversed
    // range after it takes the second draw without a new seed, so the order of the two matters:
    // its width is 5 - 10 + 1 = -4, and 18467 % 4 is 3, which gives 13.
    NuSrand(1);
    EXPECT_EQ(Compute<int32_t>(OXOP_RANDOM, OpType::Integer, I(10), I(12)), 10 + 41 % 3);
    // A reversed range counts from the lower bound over its width.
    EXPECT_EQ(Compute<int32_t>(OXOP_RANDOM, OpType::Integer, I(10), I(5)), 10 + 18467 % 4);
}

// Bytes decide, not float comparison: 0 and -0 differ, and two NaNs with the same bits match. Two
// missing operands are equal, but a missing one is not equal to 0. The vector and rectangle rows
// differ only in their last component, so a comparison that stopped short would wrongly match.
TEST_F(ScalarOperationsTest, EqualityComparesRawBytesAndMissingOperands)
{
    // Only the id's bytes are compared, so no object is created for it.
    const OX_ID id = 77;
    const IntegerCase cases[] = {
        { "0 and -0 differ", OXOP_EQUAL, F(0.0f), F(-0.0f), 0 },
        { "equal NaNs match", OXOP_EQUAL, F(NaN), F(NaN), 1 },
        { "both unconnected", OXOP_EQUAL, Unconnected(OpType::Float), Unconnected(OpType::Float), 1 },
        { "one unconnected", OXOP_EQUAL, F(0.0f), Unconnected(OpType::Float), 0 },
        { "integers", OXOP_EQUAL, I(5), I(5), 1 },
        { "same object id", OXOP_EQUAL, Of(OpType::BasicObject, id), Of(OpType::BasicObject, id), 1 },
        { "2D vectors", OXOP_EQUAL, V2(1, 2), V2(1, 2), 1 },
        { "vectors", OXOP_EQUAL, V3(1, 2, 3), V3(1, 2, 4), 0 },
        { "Euler angles", OXOP_EQUAL, Of(OpType::EulerAngles, NuVector(1, 2, 3)),
          Of(OpType::EulerAngles, NuVector(1, 2, 3)), 1 },
        { "quaternions", OXOP_EQUAL, Of(OpType::Quaternion, NuQuaternion(0, 0, 0, 1)),
          Of(OpType::Quaternion, NuQuaternion(0, 0, 0, 1)), 1 },
        { "rectangles", OXOP_EQUAL, Of(OpType::Rectangle, NuRect(1, 2, 3, 4)),
          Of(OpType::Rectangle, NuRect(1, 2, 3, 5)), 0 },
        { "colours", OXOP_EQUAL, Of(OpType::Color, NuColor(1, 0, 0, 1)), Of(OpType::Color, NuColor(1, 0, 0, 1)), 1 },
        { "not equal: one vector unconnected", OXOP_NOT_EQUAL, V3(0, 0, 0), Unconnected(OpType::Vector), 1 },
        { "not equal: both unconnected", OXOP_NOT_EQUAL, Unconnected(OpType::Vector), Unconnected(OpType::Vector), 0 },
        { "not equal: 0 and -0", OXOP_NOT_EQUAL, F(0.0f), F(-0.0f), 1 },
        { "not equal: same colour", OXOP_NOT_EQUAL, Of(OpType::Color, NuColor(1, 0, 0, 1)),
          Of(OpType::Color, NuColor(1, 0, 0, 1)), 0 },
    };
    for (const IntegerCase& c : cases)
        Check(c, OpType::Boolean);
}

} // namespace
} // namespace opstest
