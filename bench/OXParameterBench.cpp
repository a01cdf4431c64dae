// Pulling a value through a chain of ten inputs sharing one source and the
// parameter operation behind it, beside a chain of ten std::function calls
// ending in the same addition. The ratio is printed when the program ends:
// "ratio vs std::function chain: X" (above 1, ours is slower), with the
// target beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"

namespace {

// Both benchmarks build chains of this length, so the ratio compares equal depth.
constexpr int ChainLength = 10;
constexpr OXGUID BenchInt(0x7E57B001, 0x1);
constexpr OXGUID BenchAdd(0x0A0DB001, 0x1);

// Operands are read in place through their data pointers. A null pointer counts as zero, so 2 and
// a missing operand give 2.
void AddInts(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const int* a = static_cast<const int*>(first->GetReadDataPtr());
    const int* b = static_cast<const int*>(second->GetReadDataPtr());
    const int sum = (a ? *a : 0) + (b ? *b : 0);
    // The qualified name picks OXParameter's own SetValue, not one that OXParameterOut declares or
    // overrides.
    result->OXParameter::SetValue(&sum);
}

void BM_ParameterChainPull(benchmark::State& state)
{
    OXStartUp();
    OXContext* context = nullptr;
    OXCreateContext(&context, nullptr, 0, 0);
    OXParameterManager* manager = context->GetParameterManager();
    OXParameterTypeDesc description;
    description.TypeGuid = BenchInt;
    description.TypeName = "Bench Int";
    // Four bytes matches the ints whose addresses are given to SetValue and GetValue below.
    description.DefaultSize = 4;
    manager->RegisterParameterType(&description);
    manager->RegisterOperationType(BenchAdd, "Bench Add");
    manager->RegisterOperationFunction(BenchAdd, BenchInt, BenchInt, BenchInt, AddInts);

    auto* left = OXParameterOut::Cast(context->CreateObject(OXCID_PARAMETEROUT));
    auto* right = OXParameterOut::Cast(context->CreateObject(OXCID_PARAMETEROUT));
    left->SetGUID(BenchInt);
    right->SetGUID(BenchInt);
    const int two = 2, three = 3;
    left->SetValue(&two);
    right->SetValue(&three);
    auto* operation = OXParameterOperation::Cast(context->CreateObject(OXCID_PARAMETEROPERATION));
    // These are the GUIDs AddInts was registered under. Result and both operands share one type,
    // so the order of the last three arguments makes no difference here.
    operation->Reconstruct(nullptr, BenchAdd, BenchInt, BenchInt, BenchInt);
    operation->GetFirstOperand()->SetDirectSource(left);
    operation->GetSecondOperand()->SetDirectSource(right);

    std::vector<OXParameterIn*> chain;
    for (int index = 0; index < ChainLength; ++index) {
        auto* input = OXParameterIn::Cast(context->CreateObject(OXCID_PARAMETERIN));
        input->SetGUID(BenchInt);
        // Only input 0 is tied to the operation's result; input 1 shares with input 0, and so on
        // up to 9 with 8. The branch also keeps back() from being called on an empty vector.
        if (index == 0)
            input->SetDirectSource(operation->GetResult());
        else
            input->ShareSourceWith(chain.back());
        chain.push_back(input);
    }
    OXParameterIn* reader = chain.back();
    int value = 0;
    for (auto _ : state) {
        reader->GetValue(&value);
        benchmark::DoNotOptimize(value);
    }
    // Checked after the loop, so it costs no timed work. A pull that never reached AddInts would
    // leave the initial 0 instead of 2 + 3.
    if (value != 5)
        state.SkipWithError("wrong value pulled");
    OXCloseContext(context);
    OXShutdown();
}

void BM_FunctionChainCall(benchmark::State& state)
{
    int left = 2, right = 3;
    // Makes the operands opaque to the optimizer, which could otherwise fold the addition into a
    // constant 5.
    benchmark::DoNotOptimize(left);
    benchmark::DoNotOptimize(right);
    std::vector<std::function<int()>> chain(ChainLength);
    chain[0] = [&] { return left + right; };
    // The index is captured by value because it changes on each pass. The vector is captured by
    // reference, so it must outlive the calls and keep its size: element 9 calls 8, down to the
    // addition in 0.
    for (int index = 1; index < ChainLength; ++index)
        chain[index] = [&chain, index] { return chain[index - 1](); };
    int value = 0;
    for (auto _ : state) {
        value = chain.back()();
        benchmark::DoNotOptimize(value);
    }
}

BENCHMARK(BM_ParameterChainPull);
BENCHMARK(BM_FunctionChainCall);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = BenchRatio::Times();
    const auto ours = times.find("BM_ParameterChainPull");
    const auto peer = times.find("BM_FunctionChainCall");
    // A command-line filter may leave out either benchmark; then no ratio is printed. The last
    // test keeps the division from meeting zero.
    if (ours != times.end() && peer != times.end() && peer->second > 0)
        std::printf("BM_ParameterChainPull: %.1f ns per pull; ratio vs std::function chain: %.3f%s\n", ours->second,
                    ours->second / peer->second, BenchRatio::TargetText(3).c_str());
    benchmark::Shutdown();
    return 0;
}
