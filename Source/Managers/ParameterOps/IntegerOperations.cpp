// Integer results, wrapping in two's complement, and the bytewise equality
// tests between two values of one type.
#include "NuRandom.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"

namespace {

// Computes integer results for parameter operations and answers equality tests on plain values by
// comparing their bytes. Sums, differences and products of two integers go through helpers that
// wrap on overflow. Once one operand is a float, the integer is converted by this function and the
// float outcome is truncated back. Divisions pass the divisor through GuardDivisor and then divide
// by what it returns. The equality tests share one byte comparison, whose size is fixed by the
// operand type, and the inequality tests negate it.
float IntegerAsFloat(OXParameterIn* input) { return static_cast<float>(ReadInteger(input)); }

// Raw bit patterns: 0 and -0 differ, equal NaNs match, objects compare by id.
// Without a source an operand is equal only to another without one.
template <int Bytes>
bool BytesEqual(OXParameterIn* first, OXParameterIn* second)
{
    // Both pointers are held at once, so the second read must leave the bytes behind the first one
    // in place. Bytes goes to the reader as well as to memcmp, so it has to be the full size of
    // the operand type.
    const void* a = ReadOperandData(first, Bytes);
    const void* b = ReadOperandData(second, Bytes);
    if (a && b)
        return std::memcmp(a, b, Bytes) == 0;
    // Reached when at least one pointer is null, so it is true just when both are. A missing
    // operand differs from a present one even if the present bytes are all zero.
    return !a && !b;
}

// The quotient of 32-bit integers toward zero; the one quotient outside the
// range, -2147483648 / -1, wraps to itself.
int32_t IntegerQuotient(int32_t a, int32_t b) { return WrapToInteger(int64_t(a) / int64_t(b)); }

} // namespace

void OpAddition_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // C++ leaves the evaluation order of function arguments open; reading the first operand into a
    // local fixes that it is read before the second.
    const int32_t a = ReadInteger(first);
    // 2147483647 + 1 wraps to -2147483648; a plain signed + would be undefined on that overflow.
    WriteResult(result, WrappingAdd(a, ReadInteger(second)));
}

void OpAddition_Integer_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // A float holds every whole number only up to 16777216, so a larger integer may be rounded
    // before the sum: 16777217 enters it as 16777216.
    const float a = IntegerAsFloat(first);
    WriteResult(result, TruncateToInteger(a + ReadFloat(second)));
}

void OpSubtraction_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    WriteResult(result, WrappingSubtract(a, ReadInteger(second)));
}

void OpSubtraction_Integer_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn* second)
{
    const float a = IntegerAsFloat(first);
    // The fraction counts until the end: 2 - 0.5 is 1.5 and gives 1, while truncating 0.5 first
    // would give 2.
    WriteResult(result, TruncateToInteger(a - ReadFloat(second)));
}

void OpSubtraction_Integer_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                         OXParameterIn* second)
{
    const float a = ReadFloat(first);
    WriteResult(result, TruncateToInteger(a - IntegerAsFloat(second)));
}

void OpMultiplication_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                              OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    // Keeps the low 32 bits of the product: 65536 * 65536 gives 0.
    WriteResult(result, WrappingMultiply(a, ReadInteger(second)));
}

void OpMultiplication_Integer_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                            OXParameterIn* second)
{
    const float a = IntegerAsFloat(first);
    // Truncating after the product matters for factors below 1: 3 * 0.5 is 1.5 and gives 1, not 0.
    WriteResult(result, TruncateToInteger(a * ReadFloat(second)));
}

void OpDivision_Integer_Integer_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                        OXParameterIn* second)
{
    // The divisor is read and guarded before the dividend is read, and the quotient uses the
    // guard's return value, not the raw operand.
    const int32_t divisor = GuardDivisor(context, result, ReadInteger(second));
    WriteResult(result, IntegerQuotient(ReadInteger(first), divisor));
}

void OpDivision_Integer_Integer_Float(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                      OXParameterIn* second)
{
    const float divisor = GuardDivisor(context, result, ReadFloat(second));
    // 7 / 2.0 is 3.5 and gives 3; -7 / 2.0 gives -3, toward zero and not down to -4.
    WriteResult(result, TruncateToInteger(IntegerAsFloat(first) / divisor));
}

void OpDivision_Integer_Float_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                      OXParameterIn* second)
{
    // The guard works on the integer, before the conversion to float.
    const float divisor = static_cast<float>(GuardDivisor(context, result, ReadInteger(second)));
    WriteResult(result, TruncateToInteger(ReadFloat(first) / divisor));
}

// The remainder takes the divisor's side when the dividend's sign makes it
// negative; a zero divisor gives 0 without a report.
void OpModulo_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    const int32_t b = ReadInteger(second);
    // Has to come before the %: an integer remainder by zero is undefined in C++, in 64 bits as
    // well.
    if (b == 0) {
        WriteResult(result, int32_t(0));
        return;
    }
    // Taken in 64 bits because -2147483648 % -1 is undefined in 32 bits, its quotient being out of
    // range; this way it is 0.
    const int32_t remainder = static_cast<int32_t>(int64_t(a) % int64_t(b));
    // C++ gives the remainder the dividend's sign. For -7 and 3 it is -1, and adding 3 makes it 2;
    // for 7 and -3 it is 1 and stays.
    WriteResult(result, remainder < 0 ? WrappingAdd(remainder, b) : remainder);
}

void OpInverse_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Truncation leaves little of a reciprocal: 0.3 gives 3, and an operand of 4 gives 0.25 and so
    // 0.
    WriteResult(result, TruncateToInteger(1.0f / ReadFloat(first)));
}

void OpOpposite_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, WrappingNegate(ReadInteger(first)));
}

void OpAbsoluteValue_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    const int32_t a = ReadInteger(first);
    // -2147483648 has no positive counterpart in 32 bits and stays negative, so the result is not
    // negative for every input but that one.
    WriteResult(result, a < 0 ? WrappingNegate(a) : a);
}

void OpMax_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    const int32_t b = ReadInteger(second);
    WriteResult(result, a > b ? a : b);
}

void OpMax_Integer_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    const float b = ReadFloat(second);
    // Compared as floats, but a winning integer is returned as read, without a round trip through
    // float. For 3 and 4.7 the float wins and gives 4. A NaN fails the comparison and goes to
    // TruncateToInteger.
    WriteResult(result, static_cast<float>(a) > b ? a : TruncateToInteger(b));
}

void OpMin_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    const int32_t b = ReadInteger(second);
    WriteResult(result, a < b ? a : b);
}

void OpMin_Integer_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    const float b = ReadFloat(second);
    // As in the maximum, a tie or a NaN takes the float branch; for 3 and 2.7 the result is 2.
    WriteResult(result, b > static_cast<float>(a) ? a : TruncateToInteger(b));
}

void OpAnd_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    WriteResult(result, a & ReadInteger(second));
}

void OpOr_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    WriteResult(result, a | ReadInteger(second));
}

void OpXor_Integer_Integer_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int32_t a = ReadInteger(first);
    WriteResult(result, a ^ ReadInteger(second));
}

void OpConvert_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, TruncateToInteger(ReadFloat(first)));
}

void OpConvert_Integer_Boolean(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The result is exactly 1 or 0; the operand's own integer value is not passed on.
    WriteResult(result, int32_t(IsTrueByLowByte(ReadInteger(first)) ? 1 : 0));
}

// The width of the range is taken in 64 bits: the full 32-bit range would
// wrap to an empty one.
void OpRandom_Integer_Integer_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                      OXParameterIn* second)
{
    const int32_t upper = ReadInteger(second);
    const int32_t lower = ReadInteger(first);
    // The + 1 makes both ends reachable: 1 to 6 has a width of 6.
    int64_t width = int64_t(upper) - int64_t(lower) + 1;
    // The width is 0 when the upper bound is one below the lower, as for 5 and 4. Setting it to 1
    // after the report keeps the % below defined, and the result is then the lower bound, 5.
    if (width == 0) {
        ReportDivideByZero(context, result);
        width = 1;
    }
    // With bounds 1 and 6 and a random number of 8, 8 % 6 is 2 and the result is 3.
    WriteResult(result, WrapToInteger(int64_t(lower) + int64_t(NuRand()) % width));
}

void OpEqual_Boolean_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    WriteBoolean(result, BytesEqual<4>(first, second));
}

void OpEqual_Boolean_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    WriteBoolean(result, BytesEqual<8>(first, second));
}

void OpEqual_Boolean_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    WriteBoolean(result, BytesEqual<12>(first, second));
}

void OpEqual_Boolean_Quaternion_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                           OXParameterIn* second)
{
    WriteBoolean(result, BytesEqual<16>(first, second));
}

void OpNotEqual_Boolean_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The exact opposite of the equality test, so two missing operands are not unequal and a
    // single missing one is.
    WriteBoolean(result, !BytesEqual<4>(first, second));
}

void OpNotEqual_Boolean_Vector2D_Vector2D(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    WriteBoolean(result, !BytesEqual<8>(first, second));
}

void OpNotEqual_Boolean_Vector_Vector(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    WriteBoolean(result, !BytesEqual<12>(first, second));
}

void OpNotEqual_Boolean_Quaternion_Quaternion(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                              OXParameterIn* second)
{
    WriteBoolean(result, !BytesEqual<16>(first, second));
}
