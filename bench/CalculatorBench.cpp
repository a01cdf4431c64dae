// Ten typical Calculator expressions: compiled by the block's compiler and
// evaluated by running the block (its parameters read, its program run, its
// result written and pushed), beside muParser compiling and evaluating the
// same expressions in the same run. Printed when the program ends: the
// nanoseconds per compile and per evaluation, and the ratios to muParser
// (above 1, ours is slower) with their targets.
#include <benchmark/benchmark.h>

#include <muParser.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Calculator/CalculatorExpression.h"
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"

namespace {

// Compiling takes one pass over the text without allocating but the
// program's own array, where muParser builds and optimises bytecode.
constexpr double CompileTargetRatio = 1.0;
// A run of the block reads its inputs through the engine's parameter
// objects and pushes its result on, where muParser reads plain doubles.
constexpr double EvaluationTargetRatio = 10.0;

constexpr OXGUID CalculatorGuid(0x4BC209B8, 0x5B3679B0);

// Over a = 1.5, b = -0.75, c = 2.25.
const std::array<const char*, 10> Expressions = {
    "a*2+b",
    "(a+b)*(a-b)/c",
    "SIN(a)*COS(b)+TAN(c/4)",
    "SQRT(a*a+b*b+c*c)",
    "ABS(b)^2+EXP(-a)",
    "ATAN(b/a)*180/PI",
    "LN(c)+a\\0.5",
    "-a*b+c*-2",
    "ASIN(b/c)+ACOS(b/a/2)",
    "((a+1)*(b+2)*(c+3)-4)/5",
};

// The same in muParser's words: "\" as fmod and unary minus as 0 - x.
const std::array<const char*, 10> ReferenceExpressions = {
    "a*2+b",
    "(a+b)*(a-b)/c",
    "sin(a)*cos(b)+tan(c/4)",
    "sqrt(a*a+b*b+c*c)",
    "abs(b)^2+exp(0-a)",
    "atan(b/a)*180/_pi",
    "ln(c)+fmod(a,0.5)",
    "(0-a*b)+c*(0-2)",
    "asin(b/c)+acos(b/a/2)",
    "((a+1)*(b+2)*(c+3)-4)/5",
};

double Remainder(double a, double b) { return std::fmod(a, b); }

class Calculators
{
public:
    Calculators()
    {
        OXStartUp();
        OXGetPluginManager()->RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo, nullptr,
                                                   RegisterLogicsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        const float values[] = { 1.5f, -0.75f, 2.25f };
        for (const char* expression : Expressions) {
            OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
            block->InitFromGuid(CalculatorGuid);
            for (const char* name : { "b", "c" })
                block->CreateInputParameter(name, OXTYPE_FLOAT);
            OXParameterLocal* text = m_Context->CreateOXParameterLocal("expression", OXTYPE_STRING);
            text->SetStringValue(expression);
            block->GetInputParameter(0)->SetDirectSource(text);
            for (int index = 0; index < 3; ++index) {
                OXParameterLocal* source = m_Context->CreateOXParameterLocal("value", OXTYPE_FLOAT);
                source->SetValue(&values[index], sizeof(float));
                block->GetInputParameter(index + 1)->SetDirectSource(source);
            }
            m_Blocks.push_back(block);
        }
    }
    ~Calculators()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // Each block once; the first run compiles.
    float RunAll()
    {
        float sum = 0.0f;
        for (OXBehavior* block : m_Blocks) {
            block->ActivateInput(0, 1);
            block->ExecuteFunction();
            float x = 0.0f;
            block->GetOutputParameterValue(0, &x);
            sum += x;
        }
        return sum;
    }

    OXBehavior& First() { return *m_Blocks.front(); }

private:
    OXContext* m_Context = nullptr;
    std::vector<OXBehavior*> m_Blocks;
};

Calculators& Shared()
{
    static Calculators calculators;
    return calculators;
}

struct References
{
    References()
    {
        for (mu::Parser& parser : Parsers) {
            parser.DefineVar("a", &A);
            parser.DefineVar("b", &B);
            parser.DefineVar("c", &C);
            parser.DefineFun("fmod", Remainder);
        }
        for (size_t index = 0; index < Parsers.size(); ++index)
            Parsers[index].SetExpr(ReferenceExpressions[index]);
    }
    double A = 1.5;
    double B = -0.75;
    double C = 2.25;
    std::array<mu::Parser, 10> Parsers;
};

void BM_CalculatorCompile(benchmark::State& state)
{
    OXBehavior& behavior = Shared().First();
    std::array<std::string, 10> texts;
    for (auto _ : state) {
        for (size_t index = 0; index < Expressions.size(); ++index) {
            texts[index] = Expressions[index];
            CalculatorProgram program;
            benchmark::DoNotOptimize(CompileCalculatorExpression(texts[index].data(), program, behavior));
            benchmark::DoNotOptimize(program.Items.data());
        }
    }
}

void BM_MuParserCompile(benchmark::State& state)
{
    References references;
    for (auto _ : state)
        for (size_t index = 0; index < references.Parsers.size(); ++index) {
            // muParser compiles on the first evaluation after a new text.
            references.Parsers[index].SetExpr(ReferenceExpressions[index]);
            benchmark::DoNotOptimize(references.Parsers[index].Eval());
        }
}

void BM_CalculatorEvaluate(benchmark::State& state)
{
    Calculators& calculators = Shared();
    calculators.RunAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(calculators.RunAll());
}

void BM_MuParserEvaluate(benchmark::State& state)
{
    References references;
    double sum = 0.0;
    for (mu::Parser& parser : references.Parsers)
        sum += parser.Eval();
    for (auto _ : state) {
        sum = 0.0;
        for (mu::Parser& parser : references.Parsers)
            sum += parser.Eval();
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_CalculatorCompile);
BENCHMARK(BM_MuParserCompile);
BENCHMARK(BM_CalculatorEvaluate);
BENCHMARK(BM_MuParserEvaluate);

void PrintComparison(const char* what, const char* ours, const char* peer, double target)
{
    double mine = 0.0;
    double theirs = 0.0;
    if (!BenchRatio::TimesOf(ours, peer, mine, theirs))
        return;
    const double count = static_cast<double>(Expressions.size());
    std::printf("calculator %s: %.1f ns per expression (muParser %.1f ns); ratio vs muParser: %.3f (target at most "
                "%.1f)\n",
                what, mine / count, theirs / count, mine / theirs, target);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintComparison("compile", "BM_CalculatorCompile", "BM_MuParserCompile", CompileTargetRatio);
    PrintComparison("evaluation", "BM_CalculatorEvaluate", "BM_MuParserEvaluate", EvaluationTargetRatio);
    benchmark::Shutdown();
    return 0;
}
