// XString beside std::string (libstdc++) on appends, substring search and
// same-length replacement. The ratios are printed when the program ends:
// "<XString benchmark> ratio vs std::string <op>: X" (below 1 means XString
// is faster).
#include "XString.h"

#include <benchmark/benchmark.h>

#include <string>

#include "BenchRatio.h"

namespace {

constexpr int AppendCount = 4000;
// Eight characters, so 4,000 appends make a text of 32,000.
constexpr const char* Piece = "Entry 12";

// The needle stands only at the very end, at position 32,000, so a search must cross the whole
// text. Each piece also contains an "n", which gives a search by first letter 4,000 false starts.
std::string HaystackText()
{
    std::string text;
    for (int i = 0; i < AppendCount; ++i)
        text += Piece;
    return text + "needle";
}

void XStringAppend(benchmark::State& state)
{
    // The string starts empty in each pass, so the cost of growing it is included.
    BenchRatio::RunCounted(state, AppendCount, [] {
        XString text;
        for (int i = 0; i < AppendCount; ++i)
            text << Piece;
        benchmark::DoNotOptimize(text.CStr());
    });
}

void StdStringAppend(benchmark::State& state)
{
    BenchRatio::RunCounted(state, AppendCount, [] {
        std::string text;
        for (int i = 0; i < AppendCount; ++i)
            text += Piece;
        benchmark::DoNotOptimize(text.data());
    });
}

void XStringFind(benchmark::State& state)
{
    // Both strings are built before the measurement; a pass is a single search.
    const XString haystack(HaystackText().c_str());
    const XString needle("needle");
    BenchRatio::RunCounted(state, 1, [&] { benchmark::DoNotOptimize(haystack.Find(needle)); });
}

void StdStringFind(benchmark::State& state)
{
    const std::string haystack = HaystackText();
    const std::string needle = "needle";
    BenchRatio::RunCounted(state, 1, [&] { benchmark::DoNotOptimize(haystack.find(needle)); });
}

void XStringReplace(benchmark::State& state)
{
    XString text(HaystackText().c_str());
    const XString from("12");
    const XString to("34");
    // The second replacement undoes the first, so each pass begins with the same text and finds
    // 4,000 matches in both directions.
    BenchRatio::RunCounted(state, 1, [&] {
        benchmark::DoNotOptimize(text.Replace(from, to));
        benchmark::DoNotOptimize(text.Replace(to, from));
    });
}

void StdStringReplace(benchmark::State& state)
{
    std::string text = HaystackText();
    // std::string has no call that replaces every match, so this loop does it and returns the
    // count. After a match at 6 the search goes on from 8 and finds the next at 14. Stepping by
    // from.size() is right only because both texts have the same length.
    const auto replaceAll = [&text](const std::string& from, const std::string& to) {
        int count = 0;
        for (size_t position = text.find(from); position != std::string::npos;
             position = text.find(from, position + from.size())) {
            text.replace(position, from.size(), to);
            ++count;
        }
        return count;
    };
    BenchRatio::RunCounted(state, 1, [&] {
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

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first two names must be those of the registered functions above; the last is only the
    // label.
    BenchRatio::PrintRatio("XStringAppend", "StdStringAppend", "std::string append");
    BenchRatio::PrintRatio("XStringFind", "StdStringFind", "std::string find");
    BenchRatio::PrintRatio("XStringReplace", "StdStringReplace", "std::string replace");
    benchmark::Shutdown();
    return 0;
}
