// The Calculator: its expressions compiled into postfix programs and
// evaluated, scalar expressions made at random held against muParser, vector
// expressions against a small reference, the compiler's limits, and the
// block's compile-once, console texts, callbacks and copies.
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Calculator/CalculatorExpression.h"
#include "Calculator/CalculatorPrograms.h"
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using logicstest::LogicsTest;
using logicstest::Names;

// Run returns whole console lines and the tests compare the complete list, so this text must match
// exactly and must be the only line a run writes. The same holds for the text below.
constexpr const char* SyntaxError = "Syntax Error in CALCULATOR";
constexpr const char* IllegalOperation = "Illegal Operation In CALCULATOR";

// Looks at a Calculator from two sides. Postfix calls the compiler directly and turns the program
// into text, while Run sends the expression through the block and hands back what it printed. A
// test can therefore tell a wrongly compiled program from one that is wrongly evaluated.
class CalculatorTest : public LogicsTest
{
protected:
    // A Calculator whose inputs after the expression are named a, b, c ...
    // and typed as given.
    OXBehavior* Calculator(const std::vector<OXGUID>& inputs)
    {
        // Input 0 of the block is the expression, so the operands start at input 1. A null block
        // is passed on to the caller, which has to check it before feeding.
        OXBehavior* block = Block(logicstest::CalculatorGuid);
        if (!block)
            return nullptr;
        for (size_t index = 0; index < inputs.size(); ++index) {
            if (index == 0) {
                // The block already has its first operand input, so that one is only retyped and
                // the others are created behind it. With three types given, inputs 1, 2 and 3 are
                // a, b and c.
                block->GetInputParameter(1)->SetGUID(inputs[0]);
                continue;
            }
            const char name[2] = { static_cast<char>('a' + index), '\0' };
            block->CreateInputParameter(name, inputs[index]);
        }
        return block;
    }

    // The program as text: constants as numbers, parameters as their
    // letters, operators as their texts; "error" for a syntax error.
    std::string Postfix(OXBehavior* block, const char* expression)
    {
        // The compiler takes a writable buffer, so it gets a copy of its own and cannot touch the
        // caller's literal.
        std::string text(expression);
        CalculatorProgram program;
        if (CompileCalculatorExpression(text.data(), program, *block) != 0)
            return "error";
        std::string postfix;
        for (const CalculatorItem& item : program.Items) {
            if (!postfix.empty())
                postfix += ' ';
            // "%g" keeps six significant digits, so even "-3.40282e+38" takes 12 characters and
            // fits.
            char buffer[32];
            switch (item.Kind) {
            case CalculatorConstantItem:
                std::snprintf(buffer, sizeof(buffer), "%g", item.Value);
                postfix += buffer;
                break;
            case CalculatorScalarItem:
            case CalculatorVectorItem:
                // The code of a parameter item is its input position: 1 becomes 'A', 2 becomes
                // 'B'. Scalars and vectors print alike, so the text does not show which kind the
                // compiler chose.
                postfix += static_cast<char>('A' + item.Code - 1);
                break;
            case CalculatorOperatorItem:
                // The item holds only a code, and its text comes from the compiler's own table.
                // Function texts include their opening parenthesis, which is why the expected
                // programs say "SIN(" and not "SIN".
                for (const CalculatorOperator& candidate : CalculatorOperators)
                    if (candidate.Code == item.Code)
                        postfix += candidate.Text;
                break;
            }
        }
        return postfix;
    }

    // One run with the expression; the console lines it wrote.
    std::vector<std::string> Run(OXBehavior* block, const char* expression)
    {
        // The console is cleared after feeding and before firing, so the lines returned belong to
        // this run alone. "Out" is expected on each run, including those that end in a syntax
        // error or an illegal operation.
        FeedText(block, 0, expression);
        console.clear();
        EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
        return console;
    }

    // Only meaningful once output 0 has been given the vector type, as the vector tests do before
    // their first run.
    NuVector VectorResult(OXBehavior* block) { return Output<NuVector>(block, 0); }
};

const std::vector<OXGUID> FiveFloats(5, OXTYPE_FLOAT);

// Value means the run prints nothing, Illegal that the program compiles but fails while it is
// evaluated, and Syntax that there is no program to evaluate.
enum class Outcome { Value, Illegal, Syntax };

// One row checks both the program and the run. For instance "a+b-c" must give "A B C - +", because
// minus binds tighter than plus, and then 2 + (3 - 4) = 1. "a^b^c" groups from the left: (2 ^ 3) ^
// 4 = 4096.
struct ExpressionCase
{
    const char* Text;
    // Syntax rows hold "error" here, the word Postfix returns when compilation fails.
    const char* Postfix;
    Outcome Result;
    // Read for Value rows only; the other rows leave it at 0.
    float Value = 0.0f;
};

// a = 2, b = 3, c = 4, d = 5, e = 6.
const ExpressionCase ExpressionCases[] = {
    { "a+b*c", "A B C * +", Outcome::Value, 14.0f },
    { "a-b+c", "A B - C +", Outcome::Value, 3.0f },
    { "a+b-c", "A B C - +", Outcome::Value, 1.0f },
    { "a^b^c", "A B ^ C ^", Outcome::Value, 4096.0f },
    { "c/b*a", "C B / A *", Outcome::Value, 8.0f / 3.0f },
    { "-a*b", "0 A B * -", Outcome::Value, -6.0f },
    { "2*-a", "2 0 A - *", Outcome::Value, -4.0f },
    { "-2", "-2", Outcome::Value, -2.0f },
    { "-.5", "-0.5", Outcome::Value, -0.5f },
    { "1E-3", "0.001", Outcome::Value, 0.001f },
    { "E-3", "E 3 -", Outcome::Value, 3.0f },
    { "1E+3", "1 3 +", Outcome::Value, 4.0f },
    { "+a", "A +", Outcome::Illegal },
    { "a+", "A +", Outcome::Illegal },
    // A closing parenthesis where an operand belongs is stacked, and fails when run.
    { "a+)", "A ) +", Outcome::Illegal },
    { "pi*2", "3.14159 2 *", Outcome::Value, 6.2831855f },
    { "2PI", "2", Outcome::Value, 2.0f },
    { "A0", "0", Outcome::Value, 0.0f },
    // Decimal only: a hexadecimal form reads as its leading 0.
    { "0x1A", "0", Outcome::Value, 0.0f },
    { "inf*-1", "inf -1 *", Outcome::Value, -std::numeric_limits<float>::infinity() },
    // Narrowed as C narrows: to the largest float up to half a unit past it.
    { "3.4028235e38", "3.40282e+38", Outcome::Value, std::numeric_limits<float>::max() },
    { "-3.4028235E38", "-3.40282e+38", Outcome::Value, -std::numeric_limits<float>::max() },
    { "3.4028236e38", "inf", Outcome::Value, std::numeric_limits<float>::infinity() },
    // An overflow is judged by the number read, not by an "E-" after it.
    { "1E999E-1", "inf", Outcome::Value, std::numeric_limits<float>::infinity() },
    { "-1E999E-1", "-inf", Outcome::Value, -std::numeric_limits<float>::infinity() },
    { "0.001E-999", "0", Outcome::Value, 0.0f },
    { "sin( a )", "A SIN(", Outcome::Value, std::sin(2.0f) },
    { "SIN(a", "A SIN(", Outcome::Value, std::sin(2.0f) },
    { "(a+b", "A B +", Outcome::Value, 5.0f },
    { "abs(a-b)*sqrt(c)", "A B - ABS( C SQRT( *", Outcome::Value, 2.0f },
    { "atan(1)*4+ln(exp(1))", "1 ATAN( 4 * 1 EXP( LN( +", Outcome::Value, 3.1415927f + 1.0f },
    { "acos(0)+asin(1)+cos(0)+tan(0)", "0 ACOS( 1 ASIN( + 0 COS( + 0 TAN( +", Outcome::Value, 4.1415927f },
    { "4\\3", "4 3 \\", Outcome::Value, 1.0f },
    { "-4\\3", "-4 3 \\", Outcome::Value, -1.0f },
    { "a\\0", "A 0 \\", Outcome::Illegal },
    { "a/(b-b)", "A B B - /", Outcome::Illegal },
    { "SQRT(-1)", "-1 SQRT(", Outcome::Illegal },
    { "LN(0)", "0 LN(", Outcome::Illegal },
    { "ASIN(b)", "B ASIN(", Outcome::Illegal },
    { "ACOS(-b)", "0 B - ACOS(", Outcome::Illegal },
    { "a.X", "A .X", Outcome::Illegal },
    { "a)", "error", Outcome::Syntax },
    { "2(3)", "error", Outcome::Syntax },
    { "2 SIN(b)", "error", Outcome::Syntax },
    { "ab", "error", Outcome::Syntax },
    { "A1", "error", Outcome::Syntax },
    { "a#b", "error", Outcome::Syntax },
    // Only five parameters follow the expression.
    { "f+1", "error", Outcome::Syntax },
};

TEST_F(CalculatorTest, ExpressionsCompileToTheirPostfixProgramsAndValues)
{
    // Five operands make a to e available, which leaves f as the first letter without a parameter.
    OXBehavior* block = Calculator(FiveFloats);
    ASSERT_NE(block, nullptr);
    for (int index = 1; index <= 5; ++index)
        Feed(block, index, static_cast<float>(index + 1));
    for (const ExpressionCase& expected : ExpressionCases) {
        SCOPED_TRACE(expected.Text);
        // This compiles into a local program, apart from the one the block makes for itself in the
        // run below.
        EXPECT_EQ(Postfix(block, expected.Text), expected.Postfix);
        // No row expects 99, so a Value row cannot pass on a stale output, and a Syntax row can
        // show that the output was left alone.
        const float marker = 99.0f;
        block->SetOutputParameterValue(0, &marker);
        const std::vector<std::string> lines = Run(block, expected.Text);
        switch (expected.Result) {
        case Outcome::Value:
            EXPECT_TRUE(lines.empty());
            // The comparison allows four units in the last place, and the largest float is the
            // direct neighbour of infinity. It is the postfix text, "3.40282e+38" against "inf",
            // that tells those rows apart.
            EXPECT_FLOAT_EQ(Output<float>(block, 0), expected.Value);
            break;
        case Outcome::Illegal:
            EXPECT_EQ(lines, std::vector<std::string>{ IllegalOperation });
            break;
        case Outcome::Syntax:
            EXPECT_EQ(lines, std::vector<std::string>{ SyntaxError });
            // Compared exactly, since the marker must come back untouched and not merely close.
            EXPECT_EQ(Output<float>(block, 0), 99.0f);
            break;
        }
    }
}

TEST_F(CalculatorTest, ParametersOfOtherTypesAreSyntaxErrorsAndIntegersReadAsFloats)
{
    // The string and the vector get no source. They serve to check how the compiler treats their
    // types, and what an operand without a value yields when run.
    OXBehavior* block = Calculator({ OXTYPE_INT, OXTYPE_PERCENTAGE, OXTYPE_STRING, OXTYPE_VECTOR });
    ASSERT_NE(block, nullptr);
    Feed(block, 1, int32_t(3));
    Feed(block, 2, 0.25f);
    // A vector is accepted as an operand and ".Z" follows it as an operator of its own, so d.Z
    // becomes two items.
    EXPECT_EQ(Postfix(block, "a+b+d.Z"), "A B + D .Z +");
    EXPECT_EQ(Postfix(block, "c"), "error");
    EXPECT_TRUE(Run(block, "a+1").empty());
    EXPECT_EQ(Output<float>(block, 0), 4.0f);
    EXPECT_TRUE(Run(block, "a*b").empty());
    // 3 * 0.25 is exact in binary, so plain equality is enough here.
    EXPECT_EQ(Output<float>(block, 0), 0.75f);
    // An operand without a source reads 0.
    EXPECT_TRUE(Run(block, "d.Z+2").empty());
    EXPECT_EQ(Output<float>(block, 0), 2.0f);
}

// Scalar results are kept in x with y and z at 0, so a single comparison of three components
// serves both kinds of result.
struct VectorCase
{
    const char* Text;
    Outcome Result;
    NuVector Value = NuVector();
};

TEST_F(CalculatorTest, VectorExpressionsAgainstTheirComponents)
{
    // The signs of b are mixed so that ABS and the sums have something to show: a * b is 4 - 10 +
    // 18 = 12, (a - b).Y is 2 + 5 = 7, and a / b adds the quotients 0.25 - 0.4 + 0.5 = 0.35.
    const NuVector a(1.0f, 2.0f, 3.0f);
    const NuVector b(4.0f, -5.0f, 6.0f);
    const NuVector cross = NuVector::Cross(a, b);
    const VectorCase cases[] = {
        { "a+b", Outcome::Value, a + b },
        { "(a-b).Y", Outcome::Value, NuVector(7.0f, 0.0f, 0.0f) },
        { "a*b", Outcome::Value, NuVector(a.Dot(b), 0.0f, 0.0f) },
        { "a^b", Outcome::Value, cross },
        { "a*2", Outcome::Value, a * 2.0f },
        { "c*a", Outcome::Value, a * 0.5f },
        { "a/2", Outcome::Value, a * 0.5f },
        { "2/a", Outcome::Value, NuVector(2.0f, 1.0f, 2.0f / 3.0f) },
        { "a/b", Outcome::Value, NuVector(1.0f / 4.0f + 2.0f / -5.0f + 3.0f / 6.0f, 0.0f, 0.0f) },
        { "ABS(b)", Outcome::Value, NuVector(4.0f, 5.0f, 6.0f) },
        { "a.X+b.Z*c", Outcome::Value, NuVector(4.0f, 0.0f, 0.0f) },
        { "SIN(a)", Outcome::Value, NuVector(std::sin(1.0f), 0.0f, 0.0f) },
        // A scalar written to a "Vector" is (x, 0, 0).
        { "c+1", Outcome::Value, NuVector(1.5f, 0.0f, 0.0f) },
        { "a+c", Outcome::Illegal },
        { "c-a", Outcome::Illegal },
        { "a/(b-b)", Outcome::Illegal },
        { "c/(a-a)", Outcome::Illegal },
        { "c.Y", Outcome::Illegal },
    };
    OXBehavior* block = Calculator({ OXTYPE_VECTOR, OXTYPE_VECTOR, OXTYPE_FLOAT });
    ASSERT_NE(block, nullptr);
    // The output has to be a vector before results are read through VectorResult. The blocks
    // further down that produce a dot product as a number keep the type they were created with.
    block->GetOutputParameter(0)->SetGUID(OXTYPE_VECTOR);
    Feed(block, 1, a);
    Feed(block, 2, b);
    // With c = 0.5, "a.X+b.Z*c" gives 1 + 6 * 0.5 = 4, and "c*a" must equal "a/2".
    Feed(block, 3, 0.5f);
    for (const VectorCase& expected : cases) {
        SCOPED_TRACE(expected.Text);
        const std::vector<std::string> lines = Run(block, expected.Text);
        if (expected.Result == Outcome::Illegal) {
            EXPECT_EQ(lines, std::vector<std::string>{ IllegalOperation });
            // After an illegal operation only the message is checked; what the output then holds
            // is left open.
            continue;
        }
        EXPECT_TRUE(lines.empty());
        const NuVector result = VectorResult(block);
        // Compared by component with a tolerance, because thirds and sines are rounded.
        EXPECT_FLOAT_EQ(result.x, expected.Value.x);
        EXPECT_FLOAT_EQ(result.y, expected.Value.y);
        EXPECT_FLOAT_EQ(result.z, expected.Value.z);
    }

    // Behaviours saved before version 2 cross the other way round.
    OXBehavior* older = Calculator({ OXTYPE_VECTOR, OXTYPE_VECTOR });
    older->SetVersion(0x00010000);
    older->GetOutputParameter(0)->SetGUID(OXTYPE_VECTOR);
    Feed(older, 1, a);
    Feed(older, 2, b);
    Run(older, "a^b");
    // Swapping the operands of a cross product only changes its sign, so the negated reference is
    // enough to show the other order.
    EXPECT_EQ(VectorResult(older), -cross);
    // A dot product into a "Float" is that number.
    OXBehavior* scalar = Calculator({ OXTYPE_VECTOR, OXTYPE_VECTOR });
    Feed(scalar, 1, a);
    Feed(scalar, 2, b);
    Run(scalar, "a*b");
    EXPECT_EQ(Output<float>(scalar, 0), a.Dot(b));
}

TEST_F(CalculatorTest, ExpressionsPastTheWorkingLimitsAreSyntaxErrors)
{
    OXBehavior* block = Calculator({ OXTYPE_FLOAT });
    ASSERT_NE(block, nullptr);
    // Builds a chain of the given number of terms: sum(3) is "a+a+a", which compiles to three
    // parameters and two operators.
    auto sum = [](int terms) {
        std::string text = "a";
        for (int term = 1; term < terms; ++term)
            text += "+a";
        return text;
    };
    // Terms and their operators: 2n - 1 items.
    EXPECT_NE(Postfix(block, sum(128).c_str()), "error");
    // 128 terms make 255 items and are accepted, 129 make 257 and are not. A chain like this has
    // an odd number of items, so 256 itself is not tried.
    EXPECT_EQ(Postfix(block, sum(129).c_str()), "error");
    // Parentheses left open are accepted at the end of the text, so they can be stacked without
    // closing them. 256 are accepted and one more is refused.
    EXPECT_NE(Postfix(block, (std::string(256, '(') + "a").c_str()), "error");
    EXPECT_EQ(Postfix(block, (std::string(257, '(') + "a").c_str()), "error");
    // Zeros keep the value at 0 whatever the length, so only the number of digits decides: 255 are
    // read and 256 are refused.
    EXPECT_EQ(Postfix(block, std::string(255, '0').c_str()), "0");
    EXPECT_EQ(Postfix(block, std::string(256, '0').c_str()), "error");
    // The same limits hold through the block: 200 terms would need 399 items, and the run reports
    // a syntax error.
    EXPECT_EQ(Run(block, sum(200).c_str()), std::vector<std::string>{ SyntaxError });
}

TEST_F(CalculatorTest, CompilesOncePerTextAndForgetsOnLoadAndEdit)
{
    OXBehavior* block = Calculator({ OXTYPE_FLOAT });
    ASSERT_NE(block, nullptr);
    Feed(block, 1, 3.0f);
    Run(block, "a+1");
    EXPECT_EQ(Output<float>(block, 0), 4.0f);
    // Local 0 keeps the text that the current program was compiled from. It is what a later run's
    // expression has to differ from before the block compiles again.
    EXPECT_STREQ(static_cast<const char*>(block->GetLocalParameterReadDataPtr(0)), "a+1");
    EXPECT_EQ(Local<int32_t>(block, 1), 3);

    // A retyped parameter keeps its old kind until the text changes.
    block->GetInputParameter(1)->SetGUID(OXTYPE_VECTOR);
    // The float source is cut off first, so that the operand then takes its value from the vector.
    block->GetInputParameter(1)->SetDirectSource(nullptr);
    Feed(block, 1, NuVector(5.0f, 6.0f, 7.0f));
    EXPECT_TRUE(Run(block, "a+1").empty());
    // The old program still reads a as a scalar and so takes the first float of the vector: 5 + 1
    // = 6.
    EXPECT_EQ(Output<float>(block, 0), 6.0f);
    // The trailing blank is enough to make the text different. The expression is compiled anew, a
    // is now a vector, and adding a scalar to it is illegal.
    EXPECT_EQ(Run(block, "a+1 "), std::vector<std::string>{ IllegalOperation });

    // A syntax error is told on every run; x stays.
    EXPECT_EQ(Run(block, "a)"), std::vector<std::string>{ SyntaxError });
    // This mark replaces the failed text, so running the same expression again does not look like
    // a repeat and the error is reported once more.
    EXPECT_STREQ(static_cast<const char*>(block->GetLocalParameterReadDataPtr(0)), "#####");
    EXPECT_EQ(Run(block, "a)"), std::vector<std::string>{ SyntaxError });

    // An empty expression fires "Out" and writes nothing.
    const float marker = 42.0f;
    // Differs from the results computed before it, so a write by the empty expression would show.
    block->SetOutputParameterValue(0, &marker);
    EXPECT_TRUE(Run(block, "").empty());
    EXPECT_EQ(Output<float>(block, 0), 42.0f);

    // Load and message 7 force the next run to compile, whatever the saved locals hold.
    for (uint32_t message : { uint32_t(OXCB_LOAD), uint32_t(7) }) {
        SCOPED_TRACE(message);
        Run(block, "a.Y");
        const CalculatorProgram* compiled = CalculatorPrograms::Shared().Find(*block);
        ASSERT_NE(compiled, nullptr);
        Run(block, "a.Y");
        // An unchanged address after a second run with the same text shows that the stored program
        // was kept. The pointer is only compared, because the callback below drops that program.
        EXPECT_EQ(CalculatorPrograms::Shared().Find(*block), compiled);
        // A value no run has left here, so the 0 found afterwards must come from the callback.
        const int32_t bogus = 77;
        block->SetLocalParameterValue(1, &bogus, sizeof(bogus));
        block->CallCallbackFunction(message);
        EXPECT_STREQ(static_cast<const char*>(block->GetLocalParameterReadDataPtr(0)), "#####");
        EXPECT_EQ(Local<int32_t>(block, 1), 0);
        EXPECT_EQ(CalculatorPrograms::Shared().Find(*block), nullptr);
        Run(block, "a.Y");
        // The text is the same as before the callback, so this result needs the program to have
        // been rebuilt and not just looked up. It is the Y of (5, 6, 7).
        EXPECT_EQ(Output<float>(block, 0), 6.0f);
    }
    // Message 2 frees the program; the next run compiles again.
    block->CallCallbackFunction(2);
    EXPECT_EQ(CalculatorPrograms::Shared().Find(*block), nullptr);
    Run(block, "a.Z");
    EXPECT_EQ(Output<float>(block, 0), 7.0f);
}

TEST_F(CalculatorTest, EditingMakesTheResultAndTheNamedParametersFloatsOrVectors)
{
    OXBehavior* block = Calculator({ OXTYPE_INT, OXTYPE_VECTOR, OXTYPE_STRING });
    ASSERT_NE(block, nullptr);
    // Taken before the edit so that the test can see the source retyped together with the input it
    // feeds, from string to float.
    OXParameterLocal* source = Source(block, 3);
    // A matrix is neither of the two result types, so the edit has to turn it into a float.
    block->GetOutputParameter(0)->SetGUID(OXTYPE_MATRIX);
    block->CallCallbackFunction(OXCB_EDITED);
    // The expression input stays a string, since the retyping starts at input 1. The vector at
    // input 2 is already allowed and stays as it is.
    EXPECT_EQ(block->GetInputParameter(0)->GetGUID(), OXTYPE_STRING);
    EXPECT_EQ(block->GetInputParameter(1)->GetGUID(), OXTYPE_FLOAT);
    EXPECT_EQ(block->GetInputParameter(2)->GetGUID(), OXTYPE_VECTOR);
    EXPECT_EQ(block->GetInputParameter(3)->GetGUID(), OXTYPE_FLOAT);
    EXPECT_EQ(source->GetGUID(), OXTYPE_FLOAT);
    EXPECT_EQ(block->GetOutputParameter(0)->GetGUID(), OXTYPE_FLOAT);
    // Retyping changes what the operands mean, so the stored text is reset and the next run
    // compiles against the new types.
    EXPECT_STREQ(static_cast<const char*>(block->GetLocalParameterReadDataPtr(0)), "#####");
}

TEST_F(CalculatorTest, ACopyCompilesItsOwnProgramAndBothFreeTheirOwn)
{
    OXBehavior* block = Calculator({ OXTYPE_FLOAT });
    ASSERT_NE(block, nullptr);
    Feed(block, 1, 2.0f);
    Run(block, "a*10");
    OXBehavior* copy = OXBehavior::Cast(context->CopyObject(block));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, block);
    // The copy is detached from its source before it gets 3. The block must go on reading 2, which
    // its later result of 2 * 100 = 200 depends on.
    copy->GetInputParameter(1)->SetDirectSource(nullptr);
    Feed(copy, 1, 3.0f);
    EXPECT_TRUE(Run(copy, "a*10").empty());
    EXPECT_EQ(Output<float>(copy, 0), 30.0f);
    // Equal texts do not make the two share a program, so recompiling or freeing one cannot affect
    // the other.
    EXPECT_NE(CalculatorPrograms::Shared().Find(*copy), CalculatorPrograms::Shared().Find(*block));

    // Both texts change before either output is read, so a program shared by mistake would spoil
    // one of the two results.
    Run(block, "a*100");
    Run(copy, "a*1000");
    EXPECT_EQ(Output<float>(block, 0), 200.0f);
    EXPECT_EQ(Output<float>(copy, 0), 3000.0f);
    for (OXBehavior* behavior : { block, copy })
        behavior->CallCallbackFunction(2);
    // Message 2 has freed both programs, and each behaviour must be able to compile again on its
    // own.
    Run(block, "a");
    Run(copy, "a");
    EXPECT_EQ(Output<float>(block, 0), 2.0f);
    EXPECT_EQ(Output<float>(copy, 0), 3.0f);

    // A behaviour that takes a destroyed one's id has no program of its own yet.
    const OX_ID id = copy->GetID();
    context->DestroyObject(copy);
    OXBehavior* next = Calculator({ OXTYPE_FLOAT });
    ASSERT_NE(next, nullptr);
    // Whether the id is handed out again is up to the context, so the lookup is only checked when
    // it is. The run below must work in either case.
    if (next->GetID() == id) {
        EXPECT_EQ(CalculatorPrograms::Shared().Find(*next), nullptr);
    }
    Feed(next, 1, 5.0f);
    Run(next, "a");
    EXPECT_EQ(Output<float>(next, 0), 5.0f);
}

TEST_F(CalculatorTest, ProgramsOfDestroyedBehavioursDoNotPileUp)
{
    // This program stays alive through the whole loop, so that clearing out the dead ones can be
    // seen to spare it.
    OXBehavior* kept = Calculator({ OXTYPE_FLOAT });
    Run(kept, "a+1");
    for (int index = 0; index < 300; ++index) {
        OXBehavior* block = Calculator({ OXTYPE_FLOAT });
        ASSERT_NE(block, nullptr);
        // The operand has no source and reads 0; the run is only there to make the block store a
        // program.
        Run(block, "a*2");
        context->DestroyObject(block);
    }
    // 301 programs have been compiled by now, and a bound of 64 holds only if those of destroyed
    // behaviours are dropped along the way. The exact number is left open.
    EXPECT_LE(CalculatorPrograms::Shared().Count(context), 64u);
    EXPECT_NE(CalculatorPrograms::Shared().Find(*kept), nullptr);
}

// ---------------------------------------------------------------------------
// Scalar expressions made at random, evaluated by the block and by muParser.

// Where the block reports an illegal operation muParser's functions raise
// the first; near the edge of a domain, or of a jump of the remainder, a
// float and a double may fall on either side, and the second is raised.
thread_local bool domainError = false;
// Functions registered with the parser can return only a number, so both flags travel beside the
// result. Once raised they stay up for the rest of an evaluation, and the test lowers them before
// each expression.
thread_local bool nearAnEdge = false;

// Evaluation goes on with NaN instead of stopping. NaN alone does not prove a domain error, since
// a power such as (-0.75) ^ 1.25 yields it too, so the flag is what decides.
double Failing()
{
    domainError = true;
    return std::nan("");
}
// The margin is 1e-4 for edges up to 1 in size and grows with larger ones. NaN is near nothing,
// because the comparison with it is false.
bool Near(double x, double edge) { return std::fabs(x - edge) < 1e-4 * std::max(1.0, std::fabs(edge)); }
// A divisor of exactly 0 is also near 0, so it raises both flags and the random test leaves such
// an expression out. The table of fixed cases covers it with "a/(b-b)".
double Divide(double a, double b)
{
    nearAnEdge = nearAnEdge || Near(b, 0.0);
    return b == 0.0 ? Failing() : a / b;
}
double Remainder(double a, double b)
{
    // Returns before the edge test, so unlike in Divide a divisor of exactly 0 is still compared
    // with the block.
    if (b == 0.0)
        return Failing();
    const double remainder = std::fmod(a, b);
    nearAnEdge = nearAnEdge || Near(b, 0.0) ||
                 std::min(std::fabs(remainder), std::fabs(b) - std::fabs(remainder)) < 1e-3 * std::max(1.0, std::fabs(a));
    return remainder;
}
double SquareRoot(double x)
{
    nearAnEdge = nearAnEdge || Near(x, 0.0);
    // A NaN argument fails the comparison and passes through without raising the flag, so the
    // block is expected to carry it along without a message. The functions below behave alike.
    return x < 0.0 ? Failing() : std::sqrt(x);
}
double Logarithm(double x)
{
    nearAnEdge = nearAnEdge || Near(x, 0.0);
    // Unlike for the square root, 0 itself lies outside the domain.
    return x <= 0.0 ? Failing() : std::log(x);
}
double ArcSine(double x)
{
    nearAnEdge = nearAnEdge || Near(x, 1.0) || Near(x, -1.0);
    // Both ends belong to the domain, but they lie within the margin and are skipped by the test.
    return (x > 1.0 || x < -1.0) ? Failing() : std::asin(x);
}
double ArcCosine(double x)
{
    nearAnEdge = nearAnEdge || Near(x, 1.0) || Near(x, -1.0);
    return (x > 1.0 || x < -1.0) ? Failing() : std::acos(x);
}

// A random expression in two writings: the block's, with only the
// parentheses its priorities need, and muParser's, with every one.
class ExpressionMaker
{
public:
    explicit ExpressionMaker(uint32_t seed) : m_Random(seed) {}

    struct Expression
    {
        std::string Block;
        std::string Reference;
        // The binary operator at the top, or 0 for an atom or a function.
        char Operator = 0;
    };

    // Depth bounds the recursion: at 0 only atoms are left. Above that, out of ten choices two
    // give an atom, two a function, one a negation and five a binary operator.
    Expression Make(int depth)
    {
        const int choice = Pick(depth <= 0 ? 2 : 10);
        if (choice < 2)
            return Atom();
        if (choice < 4)
            return Function(depth);
        if (choice == 4) {
            // The outer parentheses make the negation a closed unit. It leaves Operator at 0, and
            // no parent needs to wrap it again.
            const Expression inner = Make(depth - 1);
            // Before a digit a minus is the number's sign.
            return { "(-(" + inner.Block + "))", "(0-(" + inner.Reference + "))" };
        }
        return Binary(depth);
    }

private:
    // These ranks must agree with the block's compiler, or the parentheses left out would change
    // the meaning. Minus ranks above plus and division above multiplication, so a*b/c is a*(b/c).
    // Operator 0 gets 1000, so atoms and functions are never wrapped.
    static int Priority(char op)
    {
        switch (op) {
        case '+': return 2;
        case '-': return 3;
        case '*': return 4;
        case '/':
        case '\\': return 5;
        case '^': return 6;
        default: return 1000;
        }
    }

    // The generator's numbers are fixed by the standard, but the way the distribution maps them is
    // not. A seed repeats its expressions from run to run, yet another standard library may
    // produce different ones.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_Random); }

    Expression Atom()
    {
        if (Pick(2) == 0) {
            const char letter = static_cast<char>('a' + Pick(3));
            return { std::string(1, letter), std::string(1, letter) };
        }
        char text[16];
        // Quarters from -0.75 to 3.00. Two decimals write them exactly, and both float and double
        // hold them without rounding, so the two sides start from equal numbers.
        std::snprintf(text, sizeof(text), "%.2f", 0.25 * (Pick(16) - 3));
        return { text, text };
    }

    Expression Function(int depth)
    {
        // The names beginning with m are the functions above that watch their domain. The others
        // accept any finite argument and use the parser's own versions.
        static const char* const names[][2] = {
            { "SIN(", "sin(" },   { "COS(", "cos(" },       { "TAN(", "tan(" },     { "ATAN(", "atan(" },
            { "ABS(", "abs(" },   { "SQRT(", "msqrt(" },    { "LN(", "mln(" },      { "EXP(", "exp(" },
            { "ASIN(", "masin(" }, { "ACOS(", "macos(" },
        };
        // "exp(" is the one name in the second column that starts with e, so the first letter is
        // enough to pick it out. The largest argument is then 3, giving about 20.
        const auto& name = names[Pick(static_cast<int>(std::size(names)))];
        // Exponentials of small arguments only: a float would overflow.
        const Expression inner = name[1][0] == 'e' ? Atom() : Make(depth - 1);
        return { name[0] + inner.Block + ")", std::string(name[1]) + inner.Reference + ")" };
    }

    Expression Binary(int depth)
    {
        static const char operators[] = { '+', '-', '*', '/', '\\', '^' };
        const char op = operators[Pick(6)];
        // Powers of atoms only, for the same reason.
        const Expression left = op == '^' ? Atom() : Make(depth - 1);
        // The operands are made in separate statements, which fixes the order in which they draw
        // random numbers and keeps a seed repeatable.
        const Expression right = op == '^' ? Atom() : Make(depth - 1);
        // The block pops an operator of equal or higher priority: a left
        // operand of lower priority, and a right one of equal or lower, need
        // their parentheses.
        const int priority = Priority(op);
        // Under '*', a left a+b is wrapped since 2 < 4, giving (a+b)*c. Under '-', a right b-c is
        // wrapped since 3 <= 3, giving a-(b-c). Under '+' that same operand stays bare, because
        // the block reads a+b-c as a+(b-c).
        const auto wrap = [](const Expression& operand, bool needed) {
            return needed ? "(" + operand.Block + ")" : operand.Block;
        };
        Expression result;
        result.Block = wrap(left, Priority(left.Operator) < priority) + op +
                       wrap(right, Priority(right.Operator) <= priority);
        // Division and remainder go through the functions above, so a zero divisor raises the
        // flag. A power stays the parser's own operator and can give NaN or infinity without one.
        if (op == '/')
            result.Reference = "mdiv(" + left.Reference + "," + right.Reference + ")";
        else if (op == '\\')
            result.Reference = "mmod(" + left.Reference + "," + right.Reference + ")";
        else
            result.Reference = "(" + left.Reference + ")" + op + "(" + right.Reference + ")";
        // Tells the parent how tightly this text binds, so that it can decide about parentheses.
        result.Operator = op;
        return result;
    }

    std::mt19937 m_Random;
};

TEST_F(CalculatorTest, RandomScalarExpressionsAgreeWithMuParser)
{
    OXBehavior* block = Calculator({ OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_FLOAT });
    ASSERT_NE(block, nullptr);
    // All three values are exact as floats, so narrowing them for the block loses nothing. The
    // parser keeps their addresses, so they have to live as long as it does.
    double a = 1.25;
    double b = -0.75;
    double c = 2.5;
    Feed(block, 1, static_cast<float>(a));
    Feed(block, 2, static_cast<float>(b));
    Feed(block, 3, static_cast<float>(c));
    mu::Parser reference;
    reference.DefineVar("a", &a);
    reference.DefineVar("b", &b);
    reference.DefineVar("c", &c);
    reference.DefineFun("mdiv", Divide);
    reference.DefineFun("mmod", Remainder);
    reference.DefineFun("msqrt", SquareRoot);
    reference.DefineFun("mln", Logarithm);
    reference.DefineFun("masin", ArcSine);
    reference.DefineFun("macos", ArcCosine);

    ExpressionMaker maker(20240611u);
    int compared = 0;
    int failedTogether = 0;
    for (int index = 0; index < 1000; ++index) {
        const ExpressionMaker::Expression expression = maker.Make(4);
        domainError = false;
        nearAnEdge = false;
        // Both flags are already down here, as the functions may be called at any point while this
        // expression is evaluated.
        reference.SetExpr(expression.Reference);
        const double expected = reference.Eval();
        // Far from 1 a float's rounding dominates the comparison.
        if (nearAnEdge || (!domainError && std::isfinite(expected) && std::fabs(expected) > 1e4))
            continue;
        SCOPED_TRACE(expression.Block + "  ~  " + expression.Reference);
        const std::vector<std::string> lines = Run(block, expression.Block.c_str());
        const bool illegal = lines == std::vector<std::string>{ IllegalOperation };
        // Anything but silence or the one illegal operation line stops the test. A syntax error
        // would mean that the maker wrote something the block cannot read.
        ASSERT_TRUE(lines.empty() || illegal);
        // Both sides must agree on whether the expression fails before any value is worth
        // comparing.
        ASSERT_EQ(illegal, domainError);
        if (illegal) {
            ++failedTogether;
            continue;
        }
        const float value = Output<float>(block, 0);
        // NaN and infinity have no useful distance, so only their kind is compared; the sign of an
        // infinity is not.
        if (!std::isfinite(expected)) {
            EXPECT_EQ(std::isnan(value), std::isnan(expected));
            EXPECT_EQ(std::isinf(value), std::isinf(expected));
        } else {
            // The tolerance is 0.001 up to 1 and relative beyond: an expected 5000 allows a
            // difference of 5.
            EXPECT_NEAR(value, expected, 1e-3 * std::max(1.0, std::fabs(expected)));
        }
        ++compared;
    }
    // The skips above could quietly empty the test. These floors demand that over 600 of the 1000
    // expressions are compared by value and that more than 20 fail on both sides.
    EXPECT_GT(compared, 600);
    EXPECT_GT(failedTogether, 20);
}

} // namespace
