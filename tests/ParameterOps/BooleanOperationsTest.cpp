// Boolean results of logic, comparisons, texts, matrices, lists and boxes;
// the object tests are in the scene tests.
#include "OperationFixture.h"

#include <cmath>

namespace opstest {
namespace {

// One row of a table: the operation, its operands and the exact integer that must come back. Label
// serves only to name the row in a failure message.
struct BooleanCase
{
    const char* Label;
    OXGUID Operation;
    Operand First;
    Operand Second;
    int32_t Expected;
};

// A sign of 1 fills the matrix with 0.0f and a sign of -1 with -0.0f. The two compare equal as
// floats but differ in their bits, which lets a test tell a bitwise comparison from a numeric one.
NuMatrix Zeros(float sign)
{
    NuMatrix matrix;
    for (auto& row : matrix.Data)
        for (float& element : row)
            element = sign * 0.0f;
    return matrix;
}

NuBbox Box(NuVector minimum, NuVector maximum) { return NuBbox(minimum, maximum); }

class BooleanOperationsTest : public OperationTest
{
protected:
    void Check(const BooleanCase& c)
    {
        // The result type is fixed to Boolean while each operand brings its own type. The
        // comparison is with the integer itself, so a true result has to be 1 and not just
        // nonzero. EXPECT lets the remaining rows run after one fails.
        EXPECT_EQ(Compute<int32_t>(c.Operation, OpType::Boolean, c.First, c.Second), c.Expected) << c.Label;
    }
};

TEST_F(BooleanOperationsTest, LogicTakesTheLowByteOfBooleans)
{
    // 256 is 0x100, so its low byte is 0 and it reads as false, while 2 reads as true. Operands
    // become truth values before they combine: a bitwise 2 and 1 would give 0, and a bitwise 3 xor
    // 1 would give 2. Only the conversion from an integer looks at all the bits, which makes 256
    // true there.
    const BooleanCase cases[] = {
        { "256 and 1", OXOP_AND, B(256), B(1), 0 },
        { "2 and 1", OXOP_AND, B(2), B(1), 1 },
        { "256 or 0", OXOP_OR, B(256), B(0), 0 },
        { "unconnected or 1", OXOP_OR, Unconnected(OpType::Boolean), B(1), 1 },
        { "256 xor 1", OXOP_XOR, B(256), B(1), 1 },
        { "3 xor 1", OXOP_XOR, B(3), B(1), 0 },
        { "not 256", OXOP_NOT, B(256), Nothing(), 1 },
        { "opposite 2", OXOP_OPPOSITE, B(2), Nothing(), 0 },
        { "256 equals 0", OXOP_EQUAL, B(256), B(0), 1 },
        { "2 equals 1", OXOP_EQUAL, B(2), B(1), 1 },
        { "256 not equal to 1", OXOP_NOT_EQUAL, B(256), B(1), 1 },
        { "integer 256 converts with all its bits", OXOP_CONVERT, I(256), Nothing(), 1 },
        { "integer 0", OXOP_CONVERT, I(0), Nothing(), 0 },
        { "float NaN", OXOP_CONVERT, F(std::nanf("")), Nothing(), 1 },
        { "float -0", OXOP_CONVERT, F(-0.0f), Nothing(), 0 },
        { "unconnected float", OXOP_CONVERT, Unconnected(OpType::Float), Nothing(), 0 },
    };
    for (const BooleanCase& c : cases)
        Check(c);
}

TEST_F(BooleanOperationsTest, ComparisonsInSingleAndEqualityInDoublePrecision)
{
    // Ordered comparisons with NaN are false in either operand position, and only inequality is
    // true. The rows with 16777217 tell the two precisions apart: equality sees a difference of 1
    // in double, whereas <= and < see 16777216 on both sides and answer 1 and 0.
    const float nan = std::nanf("");
    // 16777217 has no float: single precision rounds it to 16777216.
    const BooleanCase cases[] = {
        { "2.5 < integer 3", OXOP_INFERIOR, F(2.5f), I(3), 1 },
        { "2.5 > integer 3", OXOP_SUPERIOR, F(2.5f), I(3), 0 },
        { "-1 >= -1", OXOP_SUPERIOR_OR_EQUAL, I(-1), I(-1), 1 },
        { "-1 <= -2", OXOP_INFERIOR_OR_EQUAL, I(-1), I(-2), 0 },
        { "-5 < 3 as signed", OXOP_INFERIOR, I(-5), I(3), 1 },
        { "NaN < 1", OXOP_INFERIOR, F(nan), F(1.0f), 0 },
        { "NaN >= integer 1", OXOP_SUPERIOR_OR_EQUAL, F(nan), I(1), 0 },
        { "integer 1 <= NaN", OXOP_INFERIOR_OR_EQUAL, I(1), F(nan), 0 },
        { "3 > 2.5", OXOP_SUPERIOR, I(3), F(2.5f), 1 },
        { "1.5 <= 1.5", OXOP_INFERIOR_OR_EQUAL, F(1.5f), F(1.5f), 1 },
        { "16777217 = 16777216.0", OXOP_EQUAL, I(16777217), F(16777216.0f), 0 },
        { "16777217 <= 16777216.0", OXOP_INFERIOR_OR_EQUAL, I(16777217), F(16777216.0f), 1 },
        { "16777217 < 16777216.0", OXOP_INFERIOR, I(16777217), F(16777216.0f), 0 },
        { "3 = 3.0", OXOP_EQUAL, I(3), F(3.0f), 1 },
        { "3 not equal to NaN", OXOP_NOT_EQUAL, I(3), F(nan), 1 },
    };
    for (const BooleanCase& c : cases)
        Check(c);
}

TEST_F(BooleanOperationsTest, TextsMatricesAndLists)
{
    // The default for a missing operand depends on its type: two missing texts are not equal, a
    // missing matrix equals sixteen zeros, and a missing list equals an empty one. Matrices differ
    // when only the signs of their zeros differ. Lists of equal length match when they hold the
    // same members, however often each repeats, so (1, 1, 2) matches (1, 2, 2).
    const BooleanCase cases[] = {
        { "two missing texts", OXOP_EQUAL, Unconnected(OpType::String), Unconnected(OpType::String), 0 },
        { "abc = abc", OXOP_EQUAL, Text("abc"), Text("abc"), 1 },
        { "abc = Abc", OXOP_EQUAL, Text("abc"), Text("Abc"), 0 },
        { "abc holds the empty text", OXOP_CONTAIN_STRING, Text("abc"), Text(""), 1 },
        { "abc holds bc", OXOP_CONTAIN_STRING, Text("abc"), Text("bc"), 1 },
        { "abc holds cb", OXOP_CONTAIN_STRING, Text("abc"), Text("cb"), 0 },
        { "a missing text holds nothing", OXOP_CONTAIN_STRING, Unconnected(OpType::String), Text(""), 0 },
        { "zero and negative zero matrices", OXOP_EQUAL, Of(OpType::Matrix, Zeros(1)), Of(OpType::Matrix, Zeros(-1)),
          0 },
        { "missing matrix is sixteen zeros", OXOP_EQUAL, Unconnected(OpType::Matrix), Of(OpType::Matrix, Zeros(1)), 1 },
        { "identity is not the default", OXOP_NOT_EQUAL, Unconnected(OpType::Matrix),
          Of(OpType::Matrix, NuMatrix::Identity()), 1 },
        { "(1, 1, 2) = (1, 2, 2)", OXOP_EQUAL, List({ 1, 1, 2 }), List({ 1, 2, 2 }), 1 },
        { "(1, 2) = (1, 2, 3)", OXOP_EQUAL, List({ 1, 2 }), List({ 1, 2, 3 }), 0 },
        { "(1, 2) = (2, 3)", OXOP_EQUAL, List({ 1, 2 }), List({ 2, 3 }), 0 },
        { "missing lists are empty", OXOP_EQUAL, Unconnected(OpType::Collection), List({}), 1 },
    };
    for (const BooleanCase& c : cases)
        Check(c);
}

TEST_F(BooleanOperationsTest, BoxTestsAreInclusive)
{
    // Boxes that share only the plane x = 1 collide, while a gap on z from 1 to 1.5 is enough to
    // part them. The default box rejects even the origin, so it cannot be a box shrunk to that
    // point, which an inclusive test would accept.
    const NuBbox unit = Box(NuVector(0, 0, 0), NuVector(1, 1, 1));
    const BooleanCase cases[] = {
        { "boxes touching", OXOP_IS_COLLISION, Of(OpType::Box, unit),
          Of(OpType::Box, Box(NuVector(1, 0, 0), NuVector(2, 1, 1))), 1 },
        { "boxes apart on z", OXOP_IS_COLLISION, Of(OpType::Box, unit),
          Of(OpType::Box, Box(NuVector(0, 0, 1.5f), NuVector(1, 1, 2))), 0 },
        { "point on a face", OXOP_IS_COLLISION, Of(OpType::Box, unit), V3(1, 0.5f, 0), 1 },
        { "point outside", OXOP_IS_COLLISION, Of(OpType::Box, unit), V3(1, 1.01f, 0), 0 },
        { "the default box holds no point", OXOP_IS_COLLISION, Unconnected(OpType::Box), V3(0, 0, 0), 0 },
    };
    for (const BooleanCase& c : cases)
        Check(c);
}

} // namespace
} // namespace opstest
