// The cost of the operand plumbing of the parameter operations: a "Float"
// addition evaluated through its operation object with each operand fed
// through a chain of ten shared inputs, and the same operation function
// called directly on connected inputs, beside a plain C++ addition of two
// floats read through pointers (the floor); and 4x4 matrix products and
// inverses and quaternion products evaluated through operation objects
// beside glm computing the same. The ratios are printed when the program
// ends with their targets: "<benchmark> ratio vs <peer>: X (target below T)".
#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

#include <cstdio>
#include <vector>

#include "BenchRatio.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "NuMatrix.h"
#include "NuQuaternion.h"
#include "ParameterOperandTypes.h"
#include "ParameterOperationFunctions.h"
#include "ParameterOperationTypes.h"
#include "ParameterOps.h"

namespace {

// Counts the inputs between a source and an operand, not the links: the operand itself shares from
// the last of them, so a read starts one input further out.
constexpr int ChainLength = 10;

// A context with the operations registered and two float sources.
struct OperationBench
{
    // Delegates to the four-GUID constructor first, so Left and Right already exist when the body
    // gives them 2 and 3. The operands stay unconnected, because that constructor skips Float, and
    // each Float benchmark must wire them itself before it reads a result. The expected sum is 5.
    OperationBench() : OperationBench(OXOP_ADDITION, OpType::Float, OpType::Float, OpType::Float)
    {
        const float two = 2.0f, three = 3.0f;
        Left->SetValue(&two);
        Right->SetValue(&three);
    }
    // An operation whose operands are two locals fed directly.
    OperationBench(OXGUID operation, OXGUID result, OXGUID first, OXGUID second)
    {
        // The order matters: the context needs the started engine, and the parameter operations
        // are registered in the context before Reconstruct names one of them by GUID.
        OXStartUp();
        OXCreateContext(&Context, nullptr, 0, 0);
        InitParameterOps(Context);
        Left = Context->CreateOXParameterLocal(nullptr, first);
        Right = Context->CreateOXParameterLocal(nullptr, second);
        Operation = OXParameterOperation::Cast(Context->CreateObject(OXCID_PARAMETEROPERATION));
        Operation->Reconstruct(nullptr, operation, result, first, second);
        // Float operands are left open so that a benchmark can choose between the chain and a
        // direct source. Other operand types have no such choice and are connected here.
        if (!(first == OpType::Float)) {
            Operation->GetFirstOperand()->SetDirectSource(Left);
            Operation->GetSecondOperand()->SetDirectSource(Right);
        }
    }
    // The context is closed before the engine shuts down. The locals, inputs and operation were
    // created through the context and are not deleted one by one here.
    ~OperationBench()
    {
        OXCloseContext(Context);
        OXShutdown();
    }

    // The input's source is reached through ChainLength inputs sharing it.
    void FeedThroughChain(OXParameterIn* operand, OXParameter* source)
    {
        // The first input takes the source directly and the loop adds links 1 to 9, each sharing
        // the source of the one before, which makes ten inputs in all.
        OXParameterIn* previous = Context->CreateOXParameterIn(nullptr, OpType::Float);
        previous->SetDirectSource(source);
        for (int link = 1; link < ChainLength; ++link) {
            OXParameterIn* next = Context->CreateOXParameterIn(nullptr, OpType::Float);
            next->ShareSourceWith(previous);
            previous = next;
        }
        // The operand joins at the far end. Connecting it to the source directly would leave the
        // chain unused and the benchmark would time an ordinary read.
        operand->ShareSourceWith(previous);
    }

    // The cast holds only for an operation with a Float result, so only the Float benchmarks call
    // this. The matrix and quaternion ones do not check their values.
    float Result() const { return *static_cast<const float*>(Operation->GetResult()->GetReadDataPtr(0)); }

    OXContext* Context = nullptr;
    OXParameterLocal* Left = nullptr;
    OXParameterLocal* Right = nullptr;
    OXParameterOperation* Operation = nullptr;
};

// Both chains are built before the loop, so the time covers only the pull through the result
// parameter. Left and Right never change while it runs.
void BM_OperationThroughChains(benchmark::State& state)
{
    OperationBench bench;
    bench.FeedThroughChain(bench.Operation->GetFirstOperand(), bench.Left);
    bench.FeedThroughChain(bench.Operation->GetSecondOperand(), bench.Right);
    OXParameterOut* result = bench.Operation->GetResult();
    for (auto _ : state)
        benchmark::DoNotOptimize(result->GetReadDataPtr(1));
    // 2 + 3 is exact in float, so the comparison needs no tolerance. A wrong sum is reported as an
    // error of the benchmark.
    if (bench.Result() != 5.0f)
        state.SkipWithError("wrong sum");
}

// Calls the operation's function with the operands connected straight to the locals, which leaves
// out the operation object's own evaluation and the chains. Comparing it with the chained
// benchmark shows what those two cost.
void BM_DirectFunctionCall(benchmark::State& state)
{
    OperationBench bench;
    OXParameterIn* first = bench.Operation->GetFirstOperand();
    OXParameterIn* second = bench.Operation->GetSecondOperand();
    first->SetDirectSource(bench.Left);
    second->SetDirectSource(bench.Right);
    OXParameterOut* result = bench.Operation->GetResult();
    // The function pointer is fetched once, outside the loop, so that the lookup is not timed. The
    // function writes into the operation's own result parameter, which is why Result() can check
    // it afterwards.
    OXOperationFunction function = bench.Operation->GetOperationFunction();
    for (auto _ : state) {
        function(bench.Context, result, first, second);
        benchmark::ClobberMemory();
    }
    if (bench.Result() != 5.0f)
        state.SkipWithError("wrong sum");
}

// Inlining would let the compiler see the constant inputs and fold the sum to 5. The forced call
// keeps two loads, an addition and a store as the floor.
__attribute__((noinline)) void PlainAddition(float* result, const float* a, const float* b) { *result = *a + *b; }

void BM_PlainAddition(benchmark::State& state)
{
    float a = 2.0f, b = 3.0f, sum = 0.0f;
    for (auto _ : state) {
        PlainAddition(&sum, &a, &b);
        // Makes the compiler assume that memory was read and changed, so it cannot drop the store
        // into sum or merge repeated calls.
        benchmark::ClobberMemory();
    }
    if (sum != 5.0f)
        state.SkipWithError("wrong sum");
}

// Two affine transforms with every element in use.
NuMatrix Transform(float angle, float scale, float offset)
{
    // The rotation is written first and its rows are then scaled unevenly: a scale of 1.5 gives
    // factors 1.5, 1.6 and 1.7. The loops touch only the upper 3x3 part.
    NuMatrix m;
    MatrixFromAxisAngle(m, NuVector(0.3f, 0.8f, -0.5f), angle);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] *= scale + 0.1f * static_cast<float>(row);
    m.SetPosition(NuVector(offset, -offset, 2.0f * offset));
    return m;
}

// Times one pull of the result per iteration for operands of type T. T must match the layout of
// the operand types named by the GUIDs, since sizeof(T) bytes are handed to SetValue. The operands
// are already connected by the bench constructor because none of the callers passes Float.
template <class T>
void PullThroughOperation(benchmark::State& state, OXGUID operation, OXGUID result, OXGUID first, OXGUID second,
                          const T& a, const T& b)
{
    OperationBench bench(operation, result, first, second);
    bench.Left->SetValue(&a, sizeof(T));
    bench.Right->SetValue(&b, sizeof(T));
    OXParameterOut* output = bench.Operation->GetResult();
    for (auto _ : state)
        benchmark::DoNotOptimize(output->GetReadDataPtr(1));
}

void BM_MatrixProductOperation(benchmark::State& state)
{
    PullThroughOperation(state, OXOP_MULTIPLICATION, OpType::Matrix, OpType::Matrix, OpType::Matrix,
                         Transform(0.4f, 1.5f, 3.0f), Transform(-1.1f, 0.7f, -2.0f));
}

void BM_GlmMatrixProduct(benchmark::State& state)
{
    const NuMatrix first = Transform(0.4f, 1.5f, 3.0f);
    const NuMatrix second = Transform(-1.1f, 0.7f, -2.0f);
    // make_mat4 copies sixteen consecutive floats as columns, so the rows of a NuMatrix become glm
    // columns. That changes the values but not the amount of work, and only times are compared.
    glm::mat4 a = glm::make_mat4(&first.Data[0][0]);
    glm::mat4 b = glm::make_mat4(&second.Data[0][0]);
    glm::mat4 product;
    for (auto _ : state) {
        // Marks the inputs as possibly changed on each pass. Without it the product of two
        // constant matrices could be computed once and moved out of the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        product = a * b;
        benchmark::DoNotOptimize(product);
    }
}

void BM_MatrixInverseOperation(benchmark::State& state)
{
    // The inverse has one operand, so the second type is None and the second transform only fills
    // the template's parameter.
    PullThroughOperation(state, OXOP_INVERSE, OpType::Matrix, OpType::Matrix, OpType::None,
                         Transform(0.4f, 1.5f, 3.0f), Transform(0.0f, 1.0f, 0.0f));
}

void BM_GlmMatrixInverse(benchmark::State& state)
{
    const NuMatrix source = Transform(0.4f, 1.5f, 3.0f);
    glm::mat4 a = glm::make_mat4(&source.Data[0][0]);
    glm::mat4 inverse;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        inverse = glm::inverse(a);
        benchmark::DoNotOptimize(inverse);
    }
}

void BM_QuaternionProductOperation(benchmark::State& state)
{
    PullThroughOperation(state, OXOP_MULTIPLICATION, OpType::Quaternion, OpType::Quaternion, OpType::Quaternion,
                         NuQuaternion(0.1f, 0.2f, 0.3f, 0.9f), NuQuaternion(-0.4f, 0.5f, 0.1f, 0.7f));
}

void BM_GlmQuaternionProduct(benchmark::State& state)
{
    // This glm constructor takes w first, so the 0.9 that stands last in the NuQuaternion
    // arguments leads here.
    glm::quat a(0.9f, 0.1f, 0.2f, 0.3f);
    glm::quat b(0.7f, -0.4f, 0.5f, 0.1f);
    glm::quat product;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        product = a * b;
        benchmark::DoNotOptimize(product);
    }
}

BENCHMARK(BM_OperationThroughChains);
BENCHMARK(BM_DirectFunctionCall);
BENCHMARK(BM_PlainAddition);
BENCHMARK(BM_MatrixProductOperation);
BENCHMARK(BM_GlmMatrixProduct);
BENCHMARK(BM_MatrixInverseOperation);
BENCHMARK(BM_GlmMatrixInverse);
BENCHMARK(BM_QuaternionProductOperation);
BENCHMARK(BM_GlmQuaternionProduct);

// Looks both times up by benchmark name and prints nothing if either is absent, as after a
// filtered run, or if the peer's time is not positive, which would spoil the division. For
// example, 50 ns against 10 ns prints a ratio of 5.0.
void PrintRatio(const char* ours, const char* peer, const char* peerName, double target)
{
    const auto& times = BenchRatio::Times();
    const auto mine = times.find(ours);
    const auto theirs = times.find(peer);
    if (mine == times.end() || theirs == times.end() || theirs->second <= 0)
        return;
    std::printf("%s: %.1f ns; ratio vs %s: %.1f (target below %.0f)\n", ours, mine->second, peerName,
                mine->second / theirs->second, target);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names are plain strings that must equal the registered function names. After a rename on
    // one side only, the ratio line silently disappears.
    PrintRatio("BM_OperationThroughChains", "BM_PlainAddition", "plain addition", 120.0);
    PrintRatio("BM_DirectFunctionCall", "BM_PlainAddition", "plain addition", 15.0);
    PrintRatio("BM_MatrixProductOperation", "BM_GlmMatrixProduct", "glm", 10.0);
    PrintRatio("BM_MatrixInverseOperation", "BM_GlmMatrixInverse", "glm", 5.0);
    PrintRatio("BM_QuaternionProductOperation", "BM_GlmQuaternionProduct", "glm", 20.0);
    benchmark::Shutdown();
    return 0;
}
