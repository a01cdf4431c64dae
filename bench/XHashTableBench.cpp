// XHashTable beside std::unordered_map on the same GUID and string keys.
// Each pair's time per operation is kept, and the ratios are printed when the
// program ends: "XHashTable/std::unordered_map <op> ratio: X" (below 1 means
// XHashTable is faster).
#include "XHashTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int KeyCount = 10000;

struct GuidHash
{
    size_t operator()(const OXGUID& guid) const
    {
        return std::hash<uint64_t>()((uint64_t(guid.d2) << 32) | guid.d1);
    }
};

const std::vector<OXGUID>& Guids()
{
    static const std::vector<OXGUID> guids = [] {
        std::mt19937 random(7);
        std::vector<OXGUID> result;
        for (int i = 0; i < KeyCount; ++i)
            result.emplace_back(static_cast<uint32_t>(random()), static_cast<uint32_t>(random()));
        return result;
    }();
    return guids;
}

// Names of the kind configuration sections and entries carry.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (int i = 0; i < KeyCount; ++i)
            result.push_back("Section" + std::to_string(i % 97) + "/Entry Name " + std::to_string(i));
        return result;
    }();
    return names;
}

const std::vector<XString>& XNames()
{
    static const std::vector<XString> names = [] {
        std::vector<XString> result;
        for (const std::string& name : Names())
            result.emplace_back(name.c_str());
        return result;
    }();
    return names;
}

// Seconds per operation of the latest run of each benchmark, by name.
std::map<std::string, double>& Timings()
{
    static std::map<std::string, double> timings;
    return timings;
}

struct RatioPrinter
{
    // Built first so that the timings outlive the printer.
    RatioPrinter() { Timings(); }

    ~RatioPrinter()
    {
        const char* pairs[][3] = {
            { "GUID lookup", "XHashTable GUID lookup", "unordered_map GUID lookup" },
            { "GUID insert", "XHashTable GUID insert", "unordered_map GUID insert" },
            { "string lookup", "XHashTable string lookup", "unordered_map string lookup" },
            { "string insert", "XHashTable string insert", "unordered_map string insert" },
        };
        for (const auto& pair : pairs) {
            const auto ours = Timings().find(pair[1]);
            const auto peer = Timings().find(pair[2]);
            if (ours != Timings().end() && peer != Timings().end() && peer->second > 0)
                std::printf("XHashTable/std::unordered_map %s ratio: %.3f\n", pair[0], ours->second / peer->second);
        }
    }
} ratioPrinter;

// Times the whole loop, per operation, so that the pairs can be compared.
template <class Body>
void Measure(benchmark::State& state, const char* name, int operationsPerIteration, Body body)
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

void XHashTableGuidLookup(benchmark::State& state)
{
    XHashTable<int, OXGUID> table(16);
    for (int i = 0; i < KeyCount; ++i)
        table.Insert(Guids()[i], i);
    Measure(state, "XHashTable GUID lookup", KeyCount, [&] {
        int sum = 0;
        for (const OXGUID& guid : Guids())
            sum += *table.FindPtr(guid);
        benchmark::DoNotOptimize(sum);
    });
}

void UnorderedMapGuidLookup(benchmark::State& state)
{
    std::unordered_map<OXGUID, int, GuidHash> table;
    for (int i = 0; i < KeyCount; ++i)
        table.emplace(Guids()[i], i);
    Measure(state, "unordered_map GUID lookup", KeyCount, [&] {
        int sum = 0;
        for (const OXGUID& guid : Guids())
            sum += table.find(guid)->second;
        benchmark::DoNotOptimize(sum);
    });
}

void XHashTableGuidInsert(benchmark::State& state)
{
    Measure(state, "XHashTable GUID insert", KeyCount, [&] {
        XHashTable<int, OXGUID> table(16);
        for (int i = 0; i < KeyCount; ++i)
            table.Insert(Guids()[i], i);
        benchmark::DoNotOptimize(table.Size());
    });
}

void UnorderedMapGuidInsert(benchmark::State& state)
{
    Measure(state, "unordered_map GUID insert", KeyCount, [&] {
        std::unordered_map<OXGUID, int, GuidHash> table;
        for (int i = 0; i < KeyCount; ++i)
            table[Guids()[i]] = i;
        benchmark::DoNotOptimize(table.size());
    });
}

void XHashTableStringLookup(benchmark::State& state)
{
    XHashTable<int, XString> table(16);
    for (int i = 0; i < KeyCount; ++i)
        table.Insert(XNames()[i], i);
    Measure(state, "XHashTable string lookup", KeyCount, [&] {
        int sum = 0;
        for (const XString& name : XNames())
            sum += *table.FindPtr(name);
        benchmark::DoNotOptimize(sum);
    });
}

void UnorderedMapStringLookup(benchmark::State& state)
{
    std::unordered_map<std::string, int> table;
    for (int i = 0; i < KeyCount; ++i)
        table.emplace(Names()[i], i);
    Measure(state, "unordered_map string lookup", KeyCount, [&] {
        int sum = 0;
        for (const std::string& name : Names())
            sum += table.find(name)->second;
        benchmark::DoNotOptimize(sum);
    });
}

void XHashTableStringInsert(benchmark::State& state)
{
    Measure(state, "XHashTable string insert", KeyCount, [&] {
        XHashTable<int, XString> table(16);
        for (int i = 0; i < KeyCount; ++i)
            table.Insert(XNames()[i], i);
        benchmark::DoNotOptimize(table.Size());
    });
}

void UnorderedMapStringInsert(benchmark::State& state)
{
    Measure(state, "unordered_map string insert", KeyCount, [&] {
        std::unordered_map<std::string, int> table;
        for (int i = 0; i < KeyCount; ++i)
            table[Names()[i]] = i;
        benchmark::DoNotOptimize(table.size());
    });
}

} // namespace

BENCHMARK(XHashTableGuidLookup);
BENCHMARK(UnorderedMapGuidLookup);
BENCHMARK(XHashTableGuidInsert);
BENCHMARK(UnorderedMapGuidInsert);
BENCHMARK(XHashTableStringLookup);
BENCHMARK(UnorderedMapStringLookup);
BENCHMARK(XHashTableStringInsert);
BENCHMARK(UnorderedMapStringInsert);
