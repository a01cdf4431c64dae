/*
 * Runs an expression typed by the author and writes its result to the output. A run resolves the
 * text, asks ProgramFor for a compiled program, evaluates it and stores the value. Programs live
 * in a shared store keyed by behavior, while the text each was compiled from sits in a local
 * parameter; a program is reused only when it is held and that text still matches. The callback
 * breaks this match by dropping the program, or by storing a marker as the text, which makes the
 * next run compile again.
 */
#include "CalculatorBlock.h"

#include <cstdint>
#include <string>

#include "BlockAccess.h"
#include "CalculatorExpression.h"
#include "CalculatorPrograms.h"
#include "LogicsCallbacks.h"
#include "LogicsPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"

namespace {

// Input 0 holds the text, so the letters of an expression start at input 1.
constexpr int ExpressionInput = 0;
constexpr int ResultOutput = 0;
// The text last compiled, or the marker that forces a compile.
constexpr int CompiledTextLocal = 0;
// The compiled program's item count.
constexpr int ProgramLocal = 1;
// Stored in place of a text to make the comparison in ProgramFor fail.
constexpr const char* NoValidText = "#####";

void StoreCompiledText(OXBehavior& behavior, std::string_view text)
{
    // A view need not end in a zero, so it is copied into a string first; the size then counts the
    // terminator as well.
    const std::string copy(text);
    behavior.SetLocalParameterValue(CompiledTextLocal, copy.c_str(), static_cast<int>(copy.size() + 1));
}

void StoreItemCount(OXBehavior& behavior, const CalculatorProgram* program)
{
    const int32_t count = program ? static_cast<int32_t>(program->Items.size()) : 0;
    behavior.SetLocalParameterValue(ProgramLocal, &count, static_cast<int>(sizeof(count)));
}

// The program to run for the expression: the one held when the expression
// is the text it was compiled from, otherwise a new one. Null after a
// syntax error.
const CalculatorProgram* ProgramFor(BlockAccess& block, std::string_view expression)
{
    OXBehavior& behavior = block.Behavior();
    CalculatorPrograms& programs = CalculatorPrograms::Shared();
    const CalculatorProgram* held = programs.Find(behavior);
    // Both tests are needed: the local text can outlast its program, and a program can outlast its
    // text after an edit.
    if (held && expression == ParameterTextView(behavior.GetLocalParameter(CompiledTextLocal)))
        return held;
    CalculatorProgram& program = programs.Replace(behavior);
    // The compiler works in place, upper-casing the text and removing its spaces, so it gets a
    // copy. The untouched expression is what gets stored below, otherwise 'a + b' would never
    // match 'A+B' and would compile at each run.
    std::string text(expression);
    if (CompileCalculatorExpression(text.data(), program, behavior) != 0) {
        if (OXContext* context = block.Context())
            context->OutputToConsole("Syntax Error in CALCULATOR", 1);
        // With the marker stored, a wrong expression is compiled and reported again at each run
        // until it is corrected.
        StoreCompiledText(behavior, NoValidText);
        StoreItemCount(behavior, nullptr);
        return nullptr;
    }
    StoreCompiledText(behavior, expression);
    StoreItemCount(behavior, &program);
    return &program;
}

int RunCalculator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    // Fired before any work, so the flow continues after a syntax error or a failed evaluation
    // too.
    block.Fire(0);
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* expressionInput = behavior.GetInputParameter(ExpressionInput);
    const std::string_view expression = ParameterTextView(expressionInput ? expressionInput->ResolveSource() : nullptr);
    const CalculatorProgram* program = ProgramFor(block, expression);
    // A blank expression compiles to no items without an error; the result then keeps its former
    // value.
    if (!program || program->Items.empty())
        return BlockAccess::Done;

    CalculatorValue value;
    // A failed evaluation does not write to value, which is stored below as it was constructed.
    if (EvaluateCalculatorProgram(*program, behavior, value) != 0 && block.Context())
        block.Context()->OutputToConsole("Illegal Operation In CALCULATOR", 1);
    // A "Float" takes x; a "Vector" x, y and z, which a scalar leaves at 0.
    const float components[3] = { value.x, value.y, value.z };
    block.StoreOutput(ResultOutput, components);
    return BlockAccess::Done;
}

void ForgetProgram(OXBehavior& behavior)
{
    CalculatorPrograms::Shared().Drop(behavior);
    StoreCompiledText(behavior, NoValidText);
    StoreItemCount(behavior, nullptr);
}

bool IsFloatOrVector(OXGUID type) { return type == OXTYPE_FLOAT || type == OXTYPE_VECTOR; }

// Every parameter the expression may name becomes a "Float" unless it is a
// "Float" or a "Vector", and so does the result.
void KeepNumericParameters(OXBehavior& behavior, OXParameterManager* types)
{
    if (!types)
        return;
    const int floatType = types->ParameterGuidToType(OXTYPE_FLOAT);
    if (OXParameterOut* result = behavior.GetOutputParameter(ResultOutput))
        if (!IsFloatOrVector(result->GetGUID()))
            result->SetType(floatType);
    // Stops above input 0, the expression, which has to remain a string.
    for (int index = behavior.GetInputParameterCount() - 1; index > ExpressionInput; --index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        if (!input || IsFloatOrVector(input->GetGUID()))
            continue;
        // The source is retyped along with the input, so that both sides of the link agree on the
        // type of the data.
        input->SetType(floatType, 0);
        if (OXParameter* source = input->ResolveSource())
            source->SetType(floatType);
    }
}

int CalculatorCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    switch (context.CallbackMessage) {
    case 2:
        // The text may stay here: without a held program, ProgramFor compiles whatever the text
        // says.
        CalculatorPrograms::Shared().Drop(behavior);
        StoreItemCount(behavior, nullptr);
        break;
    case LogicsHostMessage:
    case OXCB_LOAD:
        // The saved item count means nothing: the next run compiles.
        ForgetProgram(behavior);
        break;
    case OXCB_EDITED:
        // Needed even when the text is unchanged, because the compiler fixes each parameter as
        // scalar or vector. If 'a' turns from a "Float" into a "Vector", the held program would
        // still read it as a scalar.
        StoreCompiledText(behavior, NoValidText);
        KeepNumericParameters(behavior, context.ParameterManager);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateCalculatorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Calculator", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("expression", OXTYPE_STRING);
        prototype.DeclareInParameter("a", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("x", OXTYPE_FLOAT);
        // The two locals must keep this order: the compiled text is local 0 and the item count
        // local 1.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_STRING);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(LogicsVariableInputParameters | LogicsVariableOutputParameters |
                                   LogicsCreatesInputParameters | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunCalculator);
        prototype.SetBehaviorCallbackFct(CalculatorCallback);
    });
}
