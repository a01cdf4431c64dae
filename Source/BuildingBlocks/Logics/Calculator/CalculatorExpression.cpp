/*
 * Turns an expression into a list of items in postfix order and evaluates that list. The compiler
 * alternates between expecting an operand and expecting an operator, appending operands at once
 * and holding operators on a stack until their priority or a closing parenthesis releases them.
 * The evaluator starts at the last item and walks backwards, each operator recursively consuming
 * its operands, so 'A-B' is stored as A, B, minus and read from the minus. Letters become input
 * indices during compilation, but their values are read at evaluation, so one program serves
 * changing inputs.
 */
#include "CalculatorExpression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXUtilities.h"

namespace {

// Given by the compiler for a malformed text, an unusable parameter and an exceeded capacity
// alike.
constexpr int SyntaxError = -1;
// Given by the evaluator, for a missing operand as well as for a value outside an operator's
// domain.
constexpr int OperationFailed = -2;

// ---------------------------------------------------------------------------
// Compilation.

bool IsCSpace(char character) { return character == ' ' || (character >= '\t' && character <= '\r'); }

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

// The first matching entry wins, so where one operator's text begins another's, the table's order
// decides. The comparison stops at the end of the text and does not read past it.
const CalculatorOperator* OperatorAt(const char* text)
{
    for (const CalculatorOperator& candidate : CalculatorOperators)
        if (std::strncmp(text, candidate.Text, static_cast<size_t>(candidate.Length)) == 0)
            return &candidate;
    return nullptr;
}

// On the stack, priority 0 marks what a closing parenthesis closes: an opening parenthesis or a
// function.
int PriorityOf(int32_t code)
{
    for (const CalculatorOperator& candidate : CalculatorOperators)
        if (candidate.Code == code)
            return candidate.Priority;
    return 0;
}

// Works in place, since the write position never passes the read position. Spaces inside a number
// vanish as well: '1 2' becomes 12.
void RemoveWhiteSpace(char* text)
{
    char* kept = text;
    for (const char* scan = text; *scan; ++scan)
        if (!IsCSpace(*scan))
            *kept++ = *scan;
    *kept = '\0';
}

// Whether a number the conversion found out of range is too large (else
// too small), from its own digits: the place of its first significant digit
// against the decimal point, moved by its exponent.
bool ExceedsRange(std::string_view number)
{
    // The sign plays no part in the size; ConvertNumber applies it afterwards.
    size_t index = number.empty() || (number[0] != '-' && number[0] != '+') ? 0 : 1;
    int64_t order = 0;
    bool significant = false;
    bool fraction = false;
    for (; index < number.size() && (IsDigit(number[index]) || number[index] == '.'); ++index) {
        if (number[index] == '.') {
            fraction = true;
            continue;
        }
        if (number[index] != '0')
            significant = true;
        // Counts digits before the point from the first significant one, and takes one off for
        // each zero between the point and a later first significant digit. '1E999' gives 1 + 999 =
        // 1000, too large; '0.001E-400' gives -2 - 400 = -402, too small.
        if (significant && !fraction)
            ++order;
        else if (!significant && fraction)
            --order;
    }
    if (index < number.size() && (number[index] == 'E' || number[index] == 'e')) {
        ++index;
        const bool negative = index < number.size() && number[index] == '-';
        if (index < number.size() && (number[index] == '-' || number[index] == '+'))
            ++index;
        int64_t exponent = 0;
        // Capped at 2 to the power 40, so that a very long exponent cannot overflow the 64-bit
        // sum; the outcome stays the same.
        for (; index < number.size() && IsDigit(number[index]); ++index)
            exponent = std::min<int64_t>(exponent * 10 + (number[index] - '0'), int64_t{1} << 40);
        order += negative ? -exponent : exponent;
    }
    // Zero suffices as the limit because the number is already known to be out of range, which
    // puts its order far to one side or the other.
    return order > 0;
}

// A double narrowed to a float as C narrows it: to the nearest float, and to
// an infinity only from half a unit past the largest one.
float NarrowToFloat(double number)
{
    constexpr double FloatOverflow = 0x1.ffffffp127;
    // Handled before the cast, since converting a double beyond the float's range is not defined
    // by the language. A NaN fails the comparison and passes through the cast.
    if (std::fabs(number) >= FloatOverflow)
        return number < 0.0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(number);
}

// The decimal conversion of the C library in the C locale, narrowed to a
// float: the longest valid number at the start, the rest ignored.
float ConvertNumber(std::string_view token)
{
    double number = 0.0;
    const char* end = token.data() + token.size();
    // Unlike strtod, from_chars ignores the locale and leaves number unchanged when the result is
    // out of range, hence the separate decision below.
    const std::from_chars_result result = std::from_chars(token.data(), end, number, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // As strtod: an overflow gives an infinity, an underflow zero, judged
        // by the number read and not by what follows it ('1E999E-1').
        const std::string_view read(token.data(), static_cast<size_t>(result.ptr - token.data()));
        number = ExceedsRange(read) ? std::numeric_limits<double>::infinity() : 0.0;
        if (token.front() == '-')
            number = -number;
    } else if (result.ec != std::errc()) {
        // No number at the start. The caller tells this 0 from a real one by looking for a '0' in
        // the token.
        return 0.0f;
    }
    return NarrowToFloat(number);
}

// Compiles one text, once. Items and pending operators are gathered in fixed arrays, and the
// program receives them only when the whole text was accepted. The text must already be in
// capitals and free of spaces, and m_Text always points at the first character not yet read.
class Compiler
{
public:
    Compiler(const char* text, OXBehavior& behavior) : m_Text(text), m_Behavior(behavior) {}

    int Run(CalculatorProgram& program)
    {
        // A text may end while an operand is still expected: 'A-' compiles to A, minus, and fails
        // at evaluation, where the minus finds no left operand.
        bool operandExpected = true;
        while (*m_Text) {
            const int result = operandExpected ? ReadOperand(operandExpected) : ReadOperator(operandExpected);
            if (result != 0)
                return result;
        }
        // Unclosed parentheses and functions close at the end.
        while (m_StackSize > 0) {
            const int32_t code = Pop();
            // An opening parenthesis only groups and leaves no item, whereas a function on the
            // stack is an operation and must be appended.
            if (code != CalculatorOpen && !Append(code))
                return SyntaxError;
        }
        program.Items.assign(m_Items, m_Items + m_ItemCount);
        return 0;
    }

private:
    // Where the operand's token ends: before the first operator after it,
    // save a number's sign and an exponent's sign, which belong to it.
    int ReadOperand(bool& operandExpected)
    {
        // Tested before the letters, otherwise the 'P' would begin a token of its own.
        if (std::strncmp(m_Text, "PI", 2) == 0)
            return Operand(2, CalculatorItem{ CalculatorConstantItem, 0, CalculatorPi }, operandExpected);
        int length = 0;
        for (; m_Text[length]; ++length) {
            const CalculatorOperator* found = OperatorAt(m_Text + length);
            if (!found)
                continue;
            if (length == 0) {
                // The minus is a number's sign: '-5' becomes a single constant.
                if (found->Code == CalculatorSubtract && (IsDigit(m_Text[1]) || m_Text[1] == '.'))
                    continue;
                // Any other leading minus becomes a subtraction from 0: '-A' gives 0, A, minus.
                if (found->Code == CalculatorSubtract && !Append(CalculatorItem{ CalculatorConstantItem, 0, 0.0f }))
                    return SyntaxError;
                length = found->Length;
                break;
            }
            // In '2E-3' the minus at position 2 follows an 'E' and stays in the number. The length
            // test keeps 'E-3' as parameter E minus 3, because there the minus is at position 1.
            if (found->Code == CalculatorSubtract && length > 1 && m_Text[length - 1] == 'E')
                continue;
            break;
        }
        if (length > CalculatorMaximumTokenLength)
            return SyntaxError;
        const std::string_view token(m_Text, static_cast<size_t>(length));

        const CalculatorOperator* leading = OperatorAt(m_Text);
        // The token is the operator itself; a signed number such as '-5' is longer than its minus
        // and goes on to the conversion.
        if (leading && leading->Length == length) {
            // An operator where an operand belongs: stacked as it is, so that
            // a unary minus (after its 0) and an opening parenthesis work,
            // and anything else fails when the program runs.
            if (!Push(leading->Code))
                return SyntaxError;
            // A function counts as an opening as well, so one closing parenthesis ends its
            // argument.
            if (leading->Priority == 0)
                ++m_OpenCount;
            m_Text += length;
            return 0;
        }
        // 'A' is input 1 and 'Z' input 26; input 0 is not reachable by a letter.
        if (length == 1 && token[0] >= 'A' && token[0] <= 'Z')
            return Parameter(token[0] - 'A' + 1, operandExpected);
        const float value = ConvertNumber(token);
        // 'A1' reads as 0 without being a zero.
        if (value == 0.0f && token.find('0') == std::string_view::npos)
            return SyntaxError;
        return Operand(length, CalculatorItem{ CalculatorConstantItem, 0, value }, operandExpected);
    }

    int Parameter(int index, bool& operandExpected)
    {
        OXParameterIn* input = m_Behavior.GetInputParameter(index);
        if (!input)
            return SyntaxError;
        // The type is settled here and kept as the item's kind, so a program has to be compiled
        // again after an input changes type.
        const OXGUID type = input->GetGUID();
        CalculatorItem item{ CalculatorScalarItem, index, 0.0f };
        if (type == OXTYPE_VECTOR)
            item.Kind = CalculatorVectorItem;
        else if (type != OXTYPE_FLOAT && type != OXTYPE_PERCENTAGE && type != OXTYPE_INT)
            return SyntaxError;
        return Operand(1, item, operandExpected);
    }

    int Operand(int length, const CalculatorItem& item, bool& operandExpected)
    {
        if (!Append(item))
            return SyntaxError;
        m_Text += length;
        operandExpected = false;
        return 0;
    }

    int ReadOperator(bool& operandExpected)
    {
        const CalculatorOperator* found = OperatorAt(m_Text);
        if (!found)
            return SyntaxError;
        m_Text += found->Length;
        if (found->Code == CalculatorClose)
            return CloseParenthesis();
        // Popping on equal priority makes operators group from the left: 'A-B-C' gives A, B,
        // minus, C, minus. A waiting parenthesis or function has priority 0 and stops the loop for
        // operators of a higher priority.
        while (m_StackSize > 0 && found->Priority <= PriorityOf(Top())) {
            const int32_t code = Pop();
            if (code != CalculatorOpen && !Append(code))
                return SyntaxError;
        }
        // An opening parenthesis or a function where an operator belongs.
        if (found->Priority == 0)
            return SyntaxError;
        if (!Push(found->Code))
            return SyntaxError;
        // A component operator follows its operand, so after it another operator is expected;
        // after the others, an operand is.
        operandExpected = found->Code < CalculatorComponentX || found->Code > CalculatorComponentZ;
        return 0;
    }

    // Releases the operators back to the nearest opening. The expected kind stays an operator,
    // since a closed group is a complete operand.
    int CloseParenthesis()
    {
        // Counts openings and functions not closed yet, so a surplus closing parenthesis is
        // refused before the stack is touched.
        if (m_OpenCount-- < 1)
            return SyntaxError;
        while (m_StackSize > 0) {
            const int32_t code = Pop();
            if (code != CalculatorOpen && !Append(code))
                return SyntaxError;
            // Tested after the append, so that a function is emitted behind its argument before
            // the search stops.
            if (PriorityOf(code) == 0)
                return 0;
        }
        return SyntaxError;
    }

    bool Append(const CalculatorItem& item)
    {
        // Capacity is checked here and in Push, and each caller turns a refusal into a syntax
        // error.
        if (m_ItemCount >= CalculatorMaximumItems)
            return false;
        m_Items[m_ItemCount++] = item;
        return true;
    }
    bool Append(int32_t code) { return Append(CalculatorItem{ CalculatorOperatorItem, code, 0.0f }); }
    bool Push(int32_t code)
    {
        if (m_StackSize >= CalculatorMaximumOperators)
            return false;
        m_Stack[m_StackSize++] = code;
        return true;
    }
    // Top and Pop do not check for an empty stack; their callers test m_StackSize first.
    int32_t Top() const { return m_Stack[m_StackSize - 1]; }
    int32_t Pop() { return m_Stack[--m_StackSize]; }

    const char* m_Text;
    OXBehavior& m_Behavior;
    CalculatorItem m_Items[CalculatorMaximumItems];
    int m_ItemCount = 0;
    int32_t m_Stack[CalculatorMaximumOperators];
    int m_StackSize = 0;
    int m_OpenCount = 0;
};

// ---------------------------------------------------------------------------
// Evaluation: each item consumes the items before it, the right operand
// first.

struct Evaluation
{
    const CalculatorItem* Items;
    // The next item to consume, counting down; -1 when none is left.
    int Next;
    // Gives access to the inputs, whose current values are read during the walk.
    OXBehavior& Behavior;
    bool ReversedCross;
};

// Declared ahead because operators evaluate their operands through it, which makes the walk
// recursive.
int Evaluate(Evaluation& evaluation, CalculatorValue& result);

CalculatorValue Scalar(float x) { return CalculatorValue{ CalculatorScalar, x, 0.0f, 0.0f }; }
CalculatorValue Vector(float x, float y, float z) { return CalculatorValue{ CalculatorVector, x, y, z }; }

// A parameter without a source reads 0.
CalculatorValue ReadParameter(OXBehavior& behavior, const CalculatorItem& item)
{
    OXParameterIn* input = behavior.GetInputParameter(item.Code);
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    const void* data = source ? source->GetReadDataPtr(1) : nullptr;
    if (!data)
        return item.Kind == CalculatorVectorItem ? Vector(0.0f, 0.0f, 0.0f) : Scalar(0.0f);
    // A negative size counts as 0. The copies below take at most this many bytes, so components
    // missing from short data stay 0.
    const size_t size = static_cast<size_t>(std::max(source->GetDataSize(), 0));
    float values[3] = { 0.0f, 0.0f, 0.0f };
    if (item.Kind == CalculatorVectorItem) {
        std::memcpy(values, data, std::min(size, sizeof(values)));
        return Vector(values[0], values[1], values[2]);
    }
    // Scalars share one item kind, so an integer is recognised by the input's type and converted;
    // its bytes read as a float would give another number.
    if (input->GetGUID() == OXTYPE_INT) {
        int32_t integer = 0;
        std::memcpy(&integer, data, std::min(size, sizeof(integer)));
        return Scalar(static_cast<float>(integer));
    }
    std::memcpy(values, data, std::min(size, sizeof(float)));
    return Scalar(values[0]);
}

int Operand(Evaluation& evaluation, CalculatorValue& value)
{
    // Evaluate reads its item without a test, so this check is what stops an operator that lacks
    // an operand from reading before the first item.
    if (evaluation.Next < 0)
        return OperationFailed;
    return Evaluate(evaluation, value);
}

int Fail(Evaluation&, CalculatorValue&) { return OperationFailed; }

// An operation of two operands, given them once they are evaluated.
typedef int (*Combination)(const Evaluation& evaluation, const CalculatorValue& left, const CalculatorValue& right,
                           CalculatorValue& result);

template <Combination Combine>
int Binary(Evaluation& evaluation, CalculatorValue& result)
{
    // The right operand is the one just before the operator.
    CalculatorValue left;
    CalculatorValue right;
    // The order matters twice: the right operand lies nearer the operator, and evaluating it moves
    // Next past all its items to the end of the left one. For A, B, minus, the right is B and the
    // left A.
    if (Operand(evaluation, right) != 0 || Operand(evaluation, left) != 0)
        return OperationFailed;
    return Combine(evaluation, left, right, result);
}

// An operation of one operand.
typedef int (*Transformation)(const CalculatorValue& operand, CalculatorValue& result);

template <Transformation Transform>
int Unary(Evaluation& evaluation, CalculatorValue& result)
{
    CalculatorValue operand;
    if (Operand(evaluation, operand) != 0)
        return OperationFailed;
    return Transform(operand, result);
}

template <float (*Combine)(float, float)>
int Componentwise(const Evaluation&, const CalculatorValue& left, const CalculatorValue& right, CalculatorValue& result)
{
    // A scalar and a vector do not mix here, so adding 1 to a vector fails.
    if (left.Type != right.Type)
        return OperationFailed;
    result = left.Type == CalculatorVector
                 ? Vector(Combine(left.x, right.x), Combine(left.y, right.y), Combine(left.z, right.z))
                 : Scalar(Combine(left.x, right.x));
    return 0;
}

float Plus(float a, float b) { return a + b; }
float Minus(float a, float b) { return a - b; }

CalculatorValue Scaled(const CalculatorValue& vector, float scale)
{
    return Vector(vector.x * scale, vector.y * scale, vector.z * scale);
}

// Two scalars multiply, two vectors give their dot product, and a mixed pair scales the vector:
// (1, 2, 3) times (4, 5, 6) is 32, and (1, 2, 3) times 2 is (2, 4, 6).
int Multiply(const Evaluation&, const CalculatorValue& left, const CalculatorValue& right, CalculatorValue& result)
{
    if (left.Type == CalculatorScalar && right.Type == CalculatorScalar)
        result = Scalar(left.x * right.x);
    else if (left.Type == CalculatorVector && right.Type == CalculatorVector)
        result = Scalar((left.y * right.y + left.x * right.x) + left.z * right.z);
    else if (left.Type == CalculatorVector)
        result = Scaled(left, right.x);
    else
        result = Scaled(right, left.x);
    return 0;
}

bool HasZeroComponent(const CalculatorValue& vector) { return vector.x == 0.0f || vector.y == 0.0f || vector.z == 0.0f; }

// Two vectors give the sum of their quotients: (2, 6, 12) by (1, 2, 3) is 2 + 3 + 4 = 9. A scalar
// by a vector divides by each component: 12 by (1, 2, 3) is (12, 6, 4). A single zero component in
// the divisor fails the whole operation.
int Divide(const Evaluation&, const CalculatorValue& left, const CalculatorValue& right, CalculatorValue& result)
{
    if (right.Type == CalculatorScalar) {
        if (right.x == 0.0f)
            return OperationFailed;
        result = left.Type == CalculatorScalar ? Scalar(left.x / right.x)
                                               : Vector(left.x / right.x, left.y / right.x, left.z / right.x);
        return 0;
    }
    if (HasZeroComponent(right))
        return OperationFailed;
    result = left.Type == CalculatorVector
                 ? Scalar((left.y / right.y + left.x / right.x) + left.z / right.z)
                 : Vector(left.x / right.x, left.x / right.y, left.x / right.z);
    return 0;
}

// Uses x of both operands, whatever their types. The result takes the sign of the left one: -7 by
// 3 leaves -1.
int Remainder(const Evaluation&, const CalculatorValue& left, const CalculatorValue& right, CalculatorValue& result)
{
    if (right.x == 0.0f)
        return OperationFailed;
    result = Scalar(static_cast<float>(std::fmod(static_cast<double>(left.x), static_cast<double>(right.x))));
    return 0;
}

CalculatorValue Cross(const CalculatorValue& a, const CalculatorValue& b)
{
    return Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

int Power(const Evaluation& evaluation, const CalculatorValue& left, const CalculatorValue& right,
          CalculatorValue& result)
{
    if (left.Type == CalculatorVector && right.Type == CalculatorVector)
        result = evaluation.ReversedCross ? Cross(right, left) : Cross(left, right);
    else
        result = Scalar(static_cast<float>(std::pow(static_cast<double>(left.x), static_cast<double>(right.x))));
    return 0;
}

// The one-argument functions use the operand's x whatever its type; a NaN
// passes their domain tests.
bool AnyValue(double) { return true; }
// Excludes 0, whose logarithm is not finite, whereas NotNegative admits it for the square root.
bool Positive(double x) { return !(x <= 0.0); }
bool NotNegative(double x) { return !(x < 0.0); }
bool WithinOne(double x) { return !(x > 1.0 || x < -1.0); }

// The function and its domain test are template arguments, so each instance has the one signature
// that Unary expects.
template <double (*Function)(double), bool (*InDomain)(double) = AnyValue>
int Apply(const CalculatorValue& operand, CalculatorValue& result)
{
    const double x = operand.x;
    if (!InDomain(x))
        return OperationFailed;
    result = Scalar(static_cast<float>(Function(x)));
    return 0;
}

// The library's functions are overloaded, so these wrappers give each one a single double version
// that can be named as a template argument.
double Sine(double x) { return std::sin(x); }
double Cosine(double x) { return std::cos(x); }
double Tangent(double x) { return std::tan(x); }
double ArcTangent(double x) { return std::atan(x); }
double Exponential(double x) { return std::exp(x); }
double Logarithm(double x) { return std::log(x); }
double SquareRoot(double x) { return std::sqrt(x); }
double ArcCosine(double x) { return std::acos(x); }
double ArcSine(double x) { return std::asin(x); }

// Works on each component and keeps the type; it does not give a vector's length.
int Absolute(const CalculatorValue& operand, CalculatorValue& result)
{
    result = operand.Type == CalculatorVector
                 ? Vector(std::fabs(operand.x), std::fabs(operand.y), std::fabs(operand.z))
                 : Scalar(std::fabs(operand.x));
    return 0;
}

template <int Component>
int ComponentOf(const CalculatorValue& operand, CalculatorValue& result)
{
    // A scalar has no components to take, not even x.
    if (operand.Type != CalculatorVector)
        return OperationFailed;
    const float components[3] = { operand.x, operand.y, operand.z };
    result = Scalar(components[Component]);
    return 0;
}

// An operation fetches its own operands, so one table serves operators of one and of two operands.
// The table below is indexed by operator code, and its order must match the codes.
typedef int (*CalculatorOperation)(Evaluation& evaluation, CalculatorValue& result);

// By code, 0 to 21.
constexpr CalculatorOperation Operations[] = {
    Fail,
    Binary<Componentwise<Plus>>,
    Binary<Componentwise<Minus>>,
    Binary<Multiply>,
    Binary<Divide>,
    Binary<Remainder>,
    Binary<Power>,
    Fail,
    Fail,
    Unary<Apply<Sine>>,
    Unary<Apply<Cosine>>,
    Unary<Absolute>,
    Unary<Apply<Logarithm, Positive>>,
    Unary<Apply<Exponential>>,
    Unary<Apply<ArcTangent>>,
    Unary<Apply<SquareRoot, NotNegative>>,
    Unary<Apply<ArcCosine, WithinOne>>,
    Unary<Apply<ArcSine, WithinOne>>,
    Unary<ComponentOf<0>>,
    Unary<ComponentOf<1>>,
    Unary<ComponentOf<2>>,
    Unary<Apply<Tangent>>,
};

int Evaluate(Evaluation& evaluation, CalculatorValue& result)
{
    // Next moves on before the dispatch, so an operator finds its operands starting at the item
    // just before it.
    const CalculatorItem& item = evaluation.Items[evaluation.Next--];
    switch (item.Kind) {
    case CalculatorConstantItem:
        result = Scalar(item.Value);
        return 0;
    case CalculatorScalarItem:
    case CalculatorVectorItem:
        result = ReadParameter(evaluation.Behavior, item);
        return 0;
    case CalculatorOperatorItem:
        // Keeps the index inside the table; code 0 is refused here too.
        if (item.Code < 1 || item.Code >= static_cast<int32_t>(std::size(Operations)))
            return OperationFailed;
        return Operations[item.Code](evaluation, result);
    }
    return OperationFailed;
}

} // namespace

int CompileCalculatorExpression(char* text, CalculatorProgram& program, OXBehavior& behavior)
{
    program.Items.clear();
    // Fixed when compiling, from the behavior's version, and kept with the program for the
    // evaluator.
    program.ReversedCross = behavior.GetVersion() < 0x00020000;
    // No text counts as an empty program, not as an error.
    if (!text)
        return 0;
    // Capitals come first, because the compiler compares with 'PI', 'E' and 'A' to 'Z'; 'a' and
    // 'A' thus name the same input.
    OXStrupr(text);
    RemoveWhiteSpace(text);
    const int result = Compiler(text, behavior).Run(program);
    if (result != 0)
        program.Items.clear();
    return result;
}

int EvaluateCalculatorProgram(const CalculatorProgram& program, OXBehavior& behavior, CalculatorValue& result)
{
    if (program.Items.empty())
        return OperationFailed;
    // Starts at the last item, the operation applied last, from which the walk reaches its
    // operands.
    Evaluation evaluation{ program.Items.data(), static_cast<int>(program.Items.size()) - 1, behavior,
                           program.ReversedCross };
    return Evaluate(evaluation, result);
}
