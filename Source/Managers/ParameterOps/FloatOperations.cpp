// Float results of Float and Integer operands, computed in single precision.
#include <cmath>

#include "NuRandom.h"
#include "OXContext.h"
#include "OXTimeManager.h"
#include "OperandAccess.h"
#include "OperationMath.h"
#include "ParameterOperationFunctions.h"

namespace {

// A float holds every integer exactly only up to 16777216; beyond that the value is rounded, so
// 16777217 becomes 16777216. The Integer forms below inherit this.
float IntegerAsFloat(OXParameterIn* input) { return static_cast<float>(ReadInteger(input)); }

} // namespace

void OpAddition_Float_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // Reading an operand may compute it, and C++ does not fix which side of a + is evaluated
    // first. Storing the first value in a local makes the first operand come before the second;
    // the other two-operand functions use the same pattern.
    const float a = ReadFloat(first);
    WriteResult(result, a + ReadFloat(second));
}

void OpAddition_Float_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    WriteResult(result, a + IntegerAsFloat(second));
}

void OpSubtraction_Float_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    WriteResult(result, a - ReadFloat(second));
}

void OpSubtraction_Float_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    WriteResult(result, a - IntegerAsFloat(second));
}

// This form exists because the order matters in a subtraction: Integer 3 minus Float 0.5 gives
// 2.5.
void OpSubtraction_Float_Integer_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = IntegerAsFloat(first);
    WriteResult(result, a - ReadFloat(second));
}

void OpMultiplication_Float_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    WriteResult(result, a * ReadFloat(second));
}

void OpMultiplication_Float_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first,
                                          OXParameterIn* second)
{
    const float a = ReadFloat(first);
    WriteResult(result, a * IntegerAsFloat(second));
}

// The divisor is read first, so a zero is reported before the dividend computes.
void OpDivision_Float_Float_Float(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                  OXParameterIn* second)
{
    // GuardDivisor gets the context and the result along with the value, and the division below
    // uses what it returns rather than the raw operand. There is no early exit, so the dividend is
    // still read after a zero was reported.
    const float divisor = GuardDivisor(context, result, ReadFloat(second));
    WriteResult(result, ReadFloat(first) / divisor);
}

void OpDivision_Float_Float_Integer(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                    OXParameterIn* second)
{
    // The guard tests the integer itself and the conversion follows. A nonzero integer never
    // converts to 0.0f, so the cast cannot bring back a zero that the guard has ruled out.
    const float divisor = static_cast<float>(GuardDivisor(context, result, ReadInteger(second)));
    WriteResult(result, ReadFloat(first) / divisor);
}

void OpDivision_Float_Integer_Float(OXContext* context, OXParameterOut* result, OXParameterIn* first,
                                    OXParameterIn* second)
{
    const float divisor = GuardDivisor(context, result, ReadFloat(second));
    // The dividend is converted before dividing, so Integer 7 by Float 2 gives 3.5 and not a
    // truncated 3.
    WriteResult(result, IntegerAsFloat(first) / divisor);
}

void OpInverse_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Unlike the divisions, this does not go through GuardDivisor: an operand of 0 gives an IEEE
    // infinity with the sign of that zero, and nothing is reported.
    WriteResult(result, 1.0f / ReadFloat(first));
}

void OpInverse_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The conversion makes this a float division: 4 gives 0.25, where an integer division would
    // give 0. An operand of 0 gives positive infinity.
    WriteResult(result, 1.0f / IntegerAsFloat(first));
}

void OpOpposite_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, FlipSignBit(ReadFloat(first)));
}

void OpAbsoluteValue_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ClearSignBit(ReadFloat(first)));
}

// A comparison with NaN is false, so a NaN second operand wins "Max" and "Min".
void OpMax_Float_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    const float b = ReadFloat(second);
    // A NaN in the first operand is dropped: NaN and 3 give 3, while 3 and NaN give NaN. Swapping
    // the arguments or using std::max would change which operand wins.
    WriteResult(result, a > b ? a : b);
}

void OpMax_Float_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    const float b = IntegerAsFloat(second);
    // The converted integer is never NaN, and a NaN in the first operand loses the comparison, so
    // this form always yields a number.
    WriteResult(result, a > b ? a : b);
}

void OpMin_Float_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    const float b = ReadFloat(second);
    WriteResult(result, a < b ? a : b);
}

void OpMin_Float_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    const float b = IntegerAsFloat(second);
    WriteResult(result, a < b ? a : b);
}

void OpSine_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The angle is in radians, as the standard functions expect; degree values have to pass
    // through OpDegreToRadian_Float_Float first.
    WriteResult(result, std::sin(ReadFloat(first)));
}

void OpCosine_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, std::cos(ReadFloat(first)));
}

void OpTangent_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, std::tan(ReadFloat(first)));
}

void OpArcSine_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // An operand outside -1 to 1 gives NaN, which is written like any other value. Valid results
    // lie between -pi/2 and pi/2.
    WriteResult(result, std::asin(ReadFloat(first)));
}

void OpArcCosine_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The same input limits apply as for the arc sine, but the results run from 0 to pi.
    WriteResult(result, std::acos(ReadFloat(first)));
}

void OpArcTangent2_Float_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The first operand is y and the second x, the order std::atan2 takes. Both signs are used to
    // find the quadrant, so y = 1 and x = -1 gives about 2.356, where the arc tangent of their
    // quotient would give -0.785.
    const float y = ReadFloat(first);
    WriteResult(result, std::atan2(y, ReadFloat(second)));
}

void OpSquareRoot_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // A negative operand gives NaN; there is no guard or report.
    WriteResult(result, std::sqrt(ReadFloat(first)));
}

void OpDegreToRadian_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The factor is pi/180 in single precision, so 180 becomes about 3.14159. The reverse function
    // multiplies by 180/pi, and a round trip can differ in the last digits.
    WriteResult(result, ReadFloat(first) * 0.017453292f);
}

void OpRadianToDegre_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, ReadFloat(first) * 57.295776f);
}

void OpConvert_Float_Integer(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    WriteResult(result, IntegerAsFloat(first));
}

void OpConvert_Float_Boolean(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // The result is exactly 1 or 0 and never the stored integer: a raw 5 that counts as true still
    // gives 1.
    WriteResult(result, IsTrueByLowByte(ReadInteger(first)) ? 1.0f : 0.0f);
}

// The factor lies just below 1/32767, so the draw 32767 falls a hair short of b.
void OpRandom_Float_Float_Float(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float a = ReadFloat(first);
    const float b = ReadFloat(second);
    // The draw comes after both bounds are read, so an operand that itself draws random numbers
    // while computing takes its numbers first.
    const float draw = static_cast<float>(NuRand());
    // With a = 10, b = 20 and a draw of 16384 the result is about 15. The bounds need not be
    // ordered: if b is below a the difference is negative and the value runs downward from a.
    // Equal finite bounds give a.
    WriteResult(result, a + draw * 0.0000305185f * (b - a));
}

void OpPerSecond_Float_Float(OXContext* context, OXParameterOut* result, OXParameterIn* first, OXParameterIn*)
{
    // Without a context or a time manager the delta counts as 0, so a finite operand gives 0 and
    // the result is still written.
    const OXTimeManager* time = context ? context->GetTimeManager() : nullptr;
    const float delta = time ? time->GetLastDeltaTime() : 0.0f;
    // The factor 0.001 turns a delta in milliseconds into seconds. A speed of 5 per second with a
    // delta of 20 gives 5 * 0.02 = 0.1 for this frame.
    WriteResult(result, ReadFloat(first) * (delta * 0.001f));
}
