// The cost of the operand plumbing of the parameter operations: a "Float"
// addition evaluated through its operation object with each operand fed
// through a chain of ten shared inputs, and the same operation function
// called directly on connected inputs, beside a plain C++ addition of two
// floats read through pointers (the floor). The ratios are printed when the
// program ends with their targets: "<benchmark> ratio vs plain addition: X
// (target below T)".
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "ParameterOperandTypes.h"
#include "ParameterOperationFunctions.h"
#include "ParameterOperationTypes.h"
#include "ParameterOps.h"

namespace {

constexpr int ChainLength = 10;

// A context with the operations registered and two float sources.
struct OperationBench
{
    OperationBench()
    {
        OXStartUp();
        OXCreateContext(&Context, nullptr, 0, 0);
        InitParameterOps(Context);
        Left = Context->CreateOXParameterLocal(nullptr, OpType::Float);
        Right = Context->CreateOXParameterLocal(nullptr, OpType::Float);
        const float two = 2.0f, three = 3.0f;
        Left->SetValue(&two);
        Right->SetValue(&three);
        Operation = OXParameterOperation::Cast(Context->CreateObject(OXCID_PARAMETEROPERATION));
        Operation->Reconstruct(nullptr, OXOP_ADDITION, OpType::Float, OpType::Float, OpType::Float);
    }
    ~OperationBench()
    {
        OXCloseContext(Context);
        OXShutdown();
    }

    // The input's source is reached through ChainLength inputs sharing it.
    void FeedThroughChain(OXParameterIn* operand, OXParameter* source)
    {
        OXParameterIn* previous = Context->CreateOXParameterIn(nullptr, OpType::Float);
        previous->SetDirectSource(source);
        for (int link = 1; link < ChainLength; ++link) {
            OXParameterIn* next = Context->CreateOXParameterIn(nullptr, OpType::Float);
            next->ShareSourceWith(previous);
            previous = next;
        }
        operand->ShareSourceWith(previous);
    }

    float Result() const { return *static_cast<const float*>(Operation->GetResult()->GetReadDataPtr(0)); }

    OXContext* Context = nullptr;
    OXParameterLocal* Left = nullptr;
    OXParameterLocal* Right = nullptr;
    OXParameterOperation* Operation = nullptr;
};

void BM_OperationThroughChains(benchmark::State& state)
{
    OperationBench bench;
    bench.FeedThroughChain(bench.Operation->GetFirstOperand(), bench.Left);
    bench.FeedThroughChain(bench.Operation->GetSecondOperand(), bench.Right);
    OXParameterOut* result = bench.Operation->GetResult();
    for (auto _ : state)
        benchmark::DoNotOptimize(result->GetReadDataPtr(1));
    if (bench.Result() != 5.0f)
        state.SkipWithError("wrong sum");
}

void BM_DirectFunctionCall(benchmark::State& state)
{
    OperationBench bench;
    OXParameterIn* first = bench.Operation->GetFirstOperand();
    OXParameterIn* second = bench.Operation->GetSecondOperand();
    first->SetDirectSource(bench.Left);
    second->SetDirectSource(bench.Right);
    OXParameterOut* result = bench.Operation->GetResult();
    OXOperationFunction function = bench.Operation->GetOperationFunction();
    for (auto _ : state) {
        function(bench.Context, result, first, second);
        benchmark::ClobberMemory();
    }
    if (bench.Result() != 5.0f)
        state.SkipWithError("wrong sum");
}

__attribute__((noinline)) void PlainAddition(float* result, const float* a, const float* b) { *result = *a + *b; }

void BM_PlainAddition(benchmark::State& state)
{
    float a = 2.0f, b = 3.0f, sum = 0.0f;
    for (auto _ : state) {
        PlainAddition(&sum, &a, &b);
        benchmark::ClobberMemory();
    }
    if (sum != 5.0f)
        state.SkipWithError("wrong sum");
}

BENCHMARK(BM_OperationThroughChains);
BENCHMARK(BM_DirectFunctionCall);
BENCHMARK(BM_PlainAddition);

void PrintRatio(const char* ours, double target)
{
    const auto& times = BenchRatio::Times();
    const auto mine = times.find(ours);
    const auto floor = times.find("BM_PlainAddition");
    if (mine == times.end() || floor == times.end() || floor->second <= 0)
        return;
    std::printf("%s: %.1f ns; ratio vs plain addition: %.1f (target below %.0f)\n", ours, mine->second,
                mine->second / floor->second, target);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio("BM_OperationThroughChains", 120.0);
    PrintRatio("BM_DirectFunctionCall", 15.0);
    benchmark::Shutdown();
    return 0;
}
