// NuTimeProfiler::Current beside std::chrono::steady_clock::now(). Current
// reads the time-stamp counter where the processor keeps it invariant, the
// monotonic clock otherwise. The engine calls Current many times in every
// frame; it should stay well under 50 ns. Printed when the program ends:
// "NuTimeProfiler::Current ratio vs std::chrono::steady_clock: X"
// (below 1 means Current is faster).
#include "NuTimeProfiler.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, double>& NanosecondsPerCall()
{
    static std::map<std::string, double> timings;
    return timings;
}

struct RatioPrinter
{
    RatioPrinter() { NanosecondsPerCall(); }

    ~RatioPrinter()
    {
        const auto ours = NanosecondsPerCall().find("Current");
        const auto peer = NanosecondsPerCall().find("steady_clock");
        if (ours == NanosecondsPerCall().end() || peer == NanosecondsPerCall().end() || peer->second <= 0)
            return;
        std::printf("NuTimeProfiler::Current: %.1f ns per call, steady_clock::now: %.1f ns per call\n",
                    ours->second, peer->second);
        std::printf("NuTimeProfiler::Current ratio vs std::chrono::steady_clock: %.3f\n", ours->second / peer->second);
    }
} ratioPrinter;

template <class Body>
void Measure(benchmark::State& state, const char* name, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (state.iterations() > 0)
        NanosecondsPerCall()[name] = elapsed / static_cast<double>(state.iterations());
}

void ProfilerCurrent(benchmark::State& state)
{
    NuTimeProfiler profiler;
    Measure(state, "Current", [&] { benchmark::DoNotOptimize(profiler.Current()); });
}

void SteadyClockNow(benchmark::State& state)
{
    const auto start = std::chrono::steady_clock::now();
    Measure(state, "steady_clock", [&] {
        const float milliseconds = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(milliseconds);
    });
}

} // namespace

BENCHMARK(ProfilerCurrent);
BENCHMARK(SteadyClockNow);
