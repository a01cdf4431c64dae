// Strided copies and fills beside the peer a caller would otherwise write:
// a plain loop of fixed-size memcpy calls (inlined by the compiler). Each
// benchmark times both in the same iteration; the ratios (our time / peer
// time, below 1 is faster) are printed when the program ends.
// The argument picks the kernel table: 0 the current one (the vector variant
// on any SIMD back end), 1 the reference variant.
#include "NuCoreKernels.h"
#include "NuStridedCopy.h"
#include "NuStridedData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "BenchRatio.h"

namespace {

constexpr int kElements = 4096;

// Strides and sizes reach a strided copy at run time; the peer gets them the
// same way, so that it is not specialised for one layout.
unsigned RunTime(unsigned value)
{
    benchmark::DoNotOptimize(value);
    return value;
}

const NuCoreKernelTable& Table(const benchmark::State& state)
{
    return state.range(0) == 0 ? NuCoreKernels() : NuCoreKernelsReference;
}

template <typename Ours, typename Peer>
void TimePair(benchmark::State& state, Ours ours, Peer peer)
{
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0.0;
    double peerSeconds = 0.0;
    bool oursFirst = true;
    auto timeOurs = [&] {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(ours());
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto timePeer = [&] {
        const Clock::time_point start = Clock::now();
        peer();
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        // Alternating the order keeps either side from always finding the
        // other's stores still in flight.
        double oursIteration = 0.0;
        if (oursFirst) {
            oursIteration = timeOurs();
            peerSeconds += timePeer();
        } else {
            peerSeconds += timePeer();
            oursIteration = timeOurs();
        }
        oursFirst = !oursFirst;
        oursSeconds += oursIteration;
        state.SetIterationTime(oursIteration);
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0)
        BenchRatio::KeepPair(state, oursSeconds / iterations, peerSeconds / iterations);
    state.SetItemsProcessed(state.iterations() * kElements);
}

template <unsigned Size, unsigned SourceStride, unsigned DestinationStride>
void BM_CopyStructure(benchmark::State& state)
{
    const NuCoreKernelTable& table = Table(state);
    std::vector<uint8_t> source(kElements * SourceStride, 0x5A);
    std::vector<uint8_t> destination(kElements * DestinationStride);
    TimePair(
        state,
        [&] {
            return table.CopyStructure(kElements, destination.data(), DestinationStride, Size, source.data(),
                                       SourceStride);
        },
        [&, destinationStride = RunTime(DestinationStride), sourceStride = RunTime(SourceStride)] {
            uint8_t* out = destination.data();
            const uint8_t* in = source.data();
            for (int k = 0; k < kElements; ++k, out += destinationStride, in += sourceStride)
                std::memcpy(out, in, Size);
            benchmark::DoNotOptimize(out);
        });
}

template <unsigned Size, unsigned Stride>
void BM_FillStructure(benchmark::State& state)
{
    const NuCoreKernelTable& table = Table(state);
    std::vector<uint8_t> value(Size, 0x33);
    std::vector<uint8_t> destination(kElements * Stride);
    TimePair(
        state, [&] { return table.FillStructure(kElements, destination.data(), Stride, Size, value.data()); },
        [&, stride = RunTime(Stride)] {
            uint8_t* out = destination.data();
            const uint8_t* in = value.data();
            benchmark::DoNotOptimize(in);
            for (int k = 0; k < kElements; ++k, out += stride)
                std::memcpy(out, in, Size);
            benchmark::DoNotOptimize(out);
        });
}

template <unsigned Size, unsigned Stride>
void BM_IndexedCopy(benchmark::State& state)
{
    const NuCoreKernelTable& table = Table(state);
    std::vector<uint8_t> source(kElements * Stride, 0x77);
    std::vector<uint8_t> destination(kElements * Size);
    std::vector<int> indices(kElements);
    std::mt19937 random(7);
    for (int& index : indices)
        index = static_cast<int>(random() % kElements);
    const NuStridedData to(destination.data(), Size);
    const NuStridedData from(source.data(), Stride);
    TimePair(
        state, [&] { return table.IndexedCopy(to, from, Size, indices.data(), kElements); },
        [&, sourceStride = RunTime(Stride), destinationStride = RunTime(Size)] {
            uint8_t* out = destination.data();
            for (int k = 0; k < kElements; ++k, out += destinationStride)
                std::memcpy(out, source.data() + static_cast<uint32_t>(indices[k]) * sourceStride, Size);
            benchmark::DoNotOptimize(out);
        });
}

} // namespace

// Vertex channels: positions and normals (12 bytes), texture pairs (8), colours (4), 16-byte records.
BENCHMARK(BM_CopyStructure<12, 12, 32>)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_CopyStructure<8, 8, 32>)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_CopyStructure<16, 32, 32>)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_CopyStructure<32, 48, 32>)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_FillStructure<4, 32>)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_FillStructure<16, 32>)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_FillStructure<12, 12>)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_IndexedCopy<12, 12>)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(BM_IndexedCopy<32, 32>)->Arg(0)->Arg(1)->UseManualTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintPairRatios("a memcpy loop");
    benchmark::Shutdown();
    return 0;
}
