// NuTimeProfiler::Current beside std::chrono::steady_clock::now(). Current
// reads the time-stamp counter where the processor keeps it invariant, the
// monotonic clock otherwise. The engine calls Current many times in every
// frame; it should stay well under 50 ns. Printed when the program ends:
// the time per call of both, and "ProfilerCurrent ratio vs
// std::chrono::steady_clock: X" (below 1 means Current is faster).
#include "NuTimeProfiler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "BenchRatio.h"

namespace {

void ProfilerCurrent(benchmark::State& state)
{
    NuTimeProfiler profiler;
    for (auto _ : state)
        benchmark::DoNotOptimize(profiler.Current());
}

void SteadyClockNow(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const float milliseconds =
            std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(milliseconds);
    }
}

} // namespace

BENCHMARK(ProfilerCurrent);
BENCHMARK(SteadyClockNow);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = 0;
    double peer = 0;
    if (BenchRatio::TimesOf("ProfilerCurrent", "SteadyClockNow", ours, peer))
        std::printf("NuTimeProfiler::Current: %.1f ns per call (target < 50 ns), steady_clock::now: %.1f ns per call\n",
                    ours, peer);
    BenchRatio::PrintRatio("ProfilerCurrent", "SteadyClockNow", "std::chrono::steady_clock");
    benchmark::Shutdown();
    return 0;
}
