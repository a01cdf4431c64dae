#pragma once
// The Calculator's expression language: an author's text such as
// 'a*2+SIN(b)' or '(a-b).X' compiled once into a postfix program over the
// behaviour's input parameters ('a' is input parameter 1), then evaluated
// from its last item backwards on every run.
#include <cstdint>
#include <vector>

class OXBehavior;

// Operator codes; 0, 7 and 8 have no operation.
enum CalculatorCode : int32_t {
    CalculatorAdd = 1,
    CalculatorSubtract = 2,
    CalculatorMultiply = 3,
    CalculatorDivide = 4,
    CalculatorRemainder = 5,
    CalculatorPower = 6,
    CalculatorOpen = 7,
    CalculatorClose = 8,
    CalculatorSine = 9,
    CalculatorCosine = 10,
    CalculatorAbsolute = 11,
    CalculatorLogarithm = 12,
    CalculatorExponential = 13,
    CalculatorArcTangent = 14,
    CalculatorSquareRoot = 15,
    CalculatorArcCosine = 16,
    CalculatorArcSine = 17,
    CalculatorComponentX = 18,
    CalculatorComponentY = 19,
    CalculatorComponentZ = 20,
    CalculatorTangent = 21,
};

struct CalculatorOperator
{
    int32_t Code;
    const char* Text;
    int32_t Length;
    // 0 opens a parenthesis (or a function, whose text includes it).
    int32_t Priority;
};

// In their matching order: the first whose text begins the input is taken.
constexpr CalculatorOperator CalculatorOperators[] = {
    { CalculatorAdd, "+", 1, 2 },
    { CalculatorSubtract, "-", 1, 3 },
    { CalculatorMultiply, "*", 1, 4 },
    { CalculatorDivide, "/", 1, 5 },
    { CalculatorOpen, "(", 1, 0 },
    { CalculatorClose, ")", 1, 256 },
    { CalculatorSine, "SIN(", 4, 0 },
    { CalculatorCosine, "COS(", 4, 0 },
    { CalculatorTangent, "TAN(", 4, 0 },
    { CalculatorComponentX, ".X", 2, 7 },
    { CalculatorComponentY, ".Y", 2, 7 },
    { CalculatorComponentZ, ".Z", 2, 7 },
    { CalculatorAbsolute, "ABS(", 4, 0 },
    { CalculatorSquareRoot, "SQRT(", 5, 0 },
    { CalculatorArcSine, "ASIN(", 5, 0 },
    { CalculatorArcCosine, "ACOS(", 5, 0 },
    { CalculatorArcTangent, "ATAN(", 5, 0 },
    { CalculatorPower, "^", 1, 6 },
    { CalculatorLogarithm, "LN(", 3, 0 },
    { CalculatorExponential, "EXP(", 4, 0 },
    { CalculatorRemainder, "\\", 1, 5 },
};

enum CalculatorItemKind : int32_t {
    CalculatorOperatorItem = 1,
    CalculatorConstantItem = 2,
    CalculatorScalarItem = 4,
    CalculatorVectorItem = 5,
};

// One step of a program. A parameter is named by its index, read through the
// behaviour when evaluated: a program never refers to a parameter object
// that may have gone.
struct CalculatorItem
{
    CalculatorItemKind Kind = CalculatorConstantItem;
    // The operator's code, or the input parameter's index.
    int32_t Code = 0;
    float Value = 0.0f;
};

enum CalculatorValueType : int32_t { CalculatorScalar = 2, CalculatorVector = 3 };

// A scalar uses x only; y and z stay 0.
struct CalculatorValue
{
    CalculatorValueType Type = CalculatorScalar;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct CalculatorProgram
{
    std::vector<CalculatorItem> Items;
    // Behaviours saved before version 2 crossed two vectors as b x a for 'a^b'.
    bool ReversedCross = false;
};

// The compiler's working limits.
constexpr int CalculatorMaximumItems = 256;
constexpr int CalculatorMaximumOperators = 256;
constexpr int CalculatorMaximumTokenLength = 255;

constexpr float CalculatorPi = 3.1415927f;

// Compiles the text, which it upper-cases and strips of white space in
// place, over the behaviour's input parameters; 0, or a negative value on a
// syntax error (the program is then empty). An empty text gives an empty
// program.
int CompileCalculatorExpression(char* text, CalculatorProgram& program, OXBehavior& behavior);

// Evaluates a program of at least one item into result; 0, or -2 when an
// operation fails (result then holds what the evaluation produced).
int EvaluateCalculatorProgram(const CalculatorProgram& program, OXBehavior& behavior, CalculatorValue& result);
