// XString beside std::string (libstdc++) on appends, substring search and
// same-length replacement. The ratios are printed when the program ends:
// "XString/std::string <op> ratio: X" (below 1 means XString is faster).
#include "XString.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int AppendCount = 4000;
constexpr const char* Piece = "Entry 12";

std::map<std::string, double>& Timings()
{
    static std::map<std::string, double> timings;
    return timings;
}

struct RatioPrinter
{
    RatioPrinter() { Timings(); }

    ~RatioPrinter()
    {
        for (const char* operation : {"append", "find", "replace"}) {
            const auto ours = Timings().find(std::string("XString ") + operation);
            const auto peer = Timings().find(std::string("std::string ") + operation);
            if (ours != Timings().end() && peer != Timings().end() && peer->second > 0)
                std::printf("XString/std::string %s ratio: %.3f\n", operation, ours->second / peer->second);
        }
    }
} ratioPrinter;

template <class Body>
void Measure(benchmark::State& state, const std::string& name, int operationsPerIteration, Body body)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double operations = static_cast<double>(state.iterations()) * operationsPerIteration;
    state.SetItemsProcessed(static_cast<int64_t>(operations));
    if (operations > 0)
        Timings()[name] = seconds / operations;
}

std::string HaystackText()
{
    std::string text;
    for (int i = 0; i < AppendCount; ++i)
        text += Piece;
    return text + "needle";
}

void XStringAppend(benchmark::State& state)
{
    Measure(state, "XString append", AppendCount, [] {
        XString text;
        for (int i = 0; i < AppendCount; ++i)
            text << Piece;
        benchmark::DoNotOptimize(text.CStr());
    });
}

void StdStringAppend(benchmark::State& state)
{
    Measure(state, "std::string append", AppendCount, [] {
        std::string text;
        for (int i = 0; i < AppendCount; ++i)
            text += Piece;
        benchmark::DoNotOptimize(text.data());
    });
}

void XStringFind(benchmark::State& state)
{
    const XString haystack(HaystackText().c_str());
    const XString needle("needle");
    Measure(state, "XString find", 1, [&] { benchmark::DoNotOptimize(haystack.Find(needle)); });
}

void StdStringFind(benchmark::State& state)
{
    const std::string haystack = HaystackText();
    const std::string needle = "needle";
    Measure(state, "std::string find", 1, [&] { benchmark::DoNotOptimize(haystack.find(needle)); });
}

void XStringReplace(benchmark::State& state)
{
    XString text(HaystackText().c_str());
    const XString from("12");
    const XString to("34");
    Measure(state, "XString replace", 1, [&] {
        benchmark::DoNotOptimize(text.Replace(from, to));
        benchmark::DoNotOptimize(text.Replace(to, from));
    });
}

void StdStringReplace(benchmark::State& state)
{
    std::string text = HaystackText();
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        int count = 0;
        for (size_t position = text.find(from); position != std::string::npos; position = text.find(from, position + from.size())) {
            text.replace(position, from.size(), to);
            ++count;
        }
        return count;
    };
    Measure(state, "std::string replace", 1, [&] {
        benchmark::DoNotOptimize(replaceAll("12", "34"));
        benchmark::DoNotOptimize(replaceAll("34", "12"));
    });
}

} // namespace

BENCHMARK(XStringAppend);
BENCHMARK(StdStringAppend);
BENCHMARK(XStringFind);
BENCHMARK(StdStringFind);
BENCHMARK(XStringReplace);
BENCHMARK(StdStringReplace);
