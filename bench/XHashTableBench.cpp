// XHashTable beside std::unordered_map on the same GUID and string keys.
// The ratios are printed when the program ends: "<XHashTable benchmark>
// ratio vs std::unordered_map <op>: X" (below 1 means XHashTable is faster).
#include "XHashTable.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchRatio.h"

namespace {

// Also passed to RunCounted, since one pass of each measured body handles this many keys.
constexpr int KeyCount = 10000;

struct GuidHash
{
    // Packs both halves into one 64-bit value: d1 = 1 and d2 = 2 give 0x200000001. The cast must
    // come before the shift, because a 32-bit value cannot be shifted by 32. In libstdc++ the hash
    // of an integer is the integer itself, so this side spends almost nothing on hashing.
    size_t operator()(const OXGUID& guid) const { return std::hash<uint64_t>()((uint64_t(guid.d2) << 32) | guid.d1); }
};

const std::vector<OXGUID>& Guids()
{
    // Made on the first call and then shared, so both tables get the same keys in the same order.
    // The fixed seed repeats them from run to run.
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
        // Key 100 is "Section3/Entry Name 100". The number at the end makes each name unique,
        // while the long common beginnings make comparisons work through several characters.
        for (int i = 0; i < KeyCount; ++i)
            result.push_back("Section" + std::to_string(i % 97) + "/Entry Name " + std::to_string(i));
        return result;
    }();
    return names;
}

const std::vector<XString>& XNames()
{
    // Converted from Names, so both string tables hold the same text. Keeping the XString objects
    // ready leaves the conversion out of the lookup loop.
    static const std::vector<XString> names = [] {
        std::vector<XString> result;
        for (const std::string& name : Names())
            result.emplace_back(name.c_str());
        return result;
    }();
    return names;
}

void XHashTableGuidLookup(benchmark::State& state)
{
    XHashTable<int, OXGUID> table(16);
    // Filled ahead of RunCounted, so that the measured body does nothing but look up.
    for (int i = 0; i < KeyCount; ++i)
        table.Insert(Guids()[i], i);
    BenchRatio::RunCounted(state, KeyCount, [&] {
        int sum = 0;
        // Each key was inserted above, so the pointer is used without a check; a key missing from
        // the table would break this loop. The values 0 to 9,999 add up to 49,995,000, which fits
        // an int.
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
    BenchRatio::RunCounted(state, KeyCount, [&] {
        int sum = 0;
        // The iterator is likewise used without comparing it to end(), which holds only because
        // the same keys filled the map.
        for (const OXGUID& guid : Guids())
            sum += table.find(guid)->second;
        benchmark::DoNotOptimize(sum);
    });
}

void XHashTableGuidInsert(benchmark::State& state)
{
    // The table is made inside the body, so its construction, growth and destruction all count
    // towards the insert time.
    BenchRatio::RunCounted(state, KeyCount, [&] {
        XHashTable<int, OXGUID> table(16);
        for (int i = 0; i < KeyCount; ++i)
            table.Insert(Guids()[i], i);
        benchmark::DoNotOptimize(table.Size());
    });
}

void UnorderedMapGuidInsert(benchmark::State& state)
{
    BenchRatio::RunCounted(state, KeyCount, [&] {
        std::unordered_map<OXGUID, int, GuidHash> table;
        // The subscript first creates a zero value for a new key and then assigns i to it.
        for (int i = 0; i < KeyCount; ++i)
            table[Guids()[i]] = i;
        benchmark::DoNotOptimize(table.size());
    });
}

void XHashTableStringLookup(benchmark::State& state)
{
    // Uses the table's default handling of XString keys, as no hash is named here.
    XHashTable<int, XString> table(16);
    for (int i = 0; i < KeyCount; ++i)
        table.Insert(XNames()[i], i);
    BenchRatio::RunCounted(state, KeyCount, [&] {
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
    BenchRatio::RunCounted(state, KeyCount, [&] {
        int sum = 0;
        // Looks up with ready std::string objects, so no temporary keys are built in the loop.
        for (const std::string& name : Names())
            sum += table.find(name)->second;
        benchmark::DoNotOptimize(sum);
    });
}

void XHashTableStringInsert(benchmark::State& state)
{
    // As with the GUIDs, every pass starts from a new table; here it also bears whatever storing
    // an XString key costs.
    BenchRatio::RunCounted(state, KeyCount, [&] {
        XHashTable<int, XString> table(16);
        for (int i = 0; i < KeyCount; ++i)
            table.Insert(XNames()[i], i);
        benchmark::DoNotOptimize(table.Size());
    });
}

void UnorderedMapStringInsert(benchmark::State& state)
{
    BenchRatio::RunCounted(state, KeyCount, [&] {
        std::unordered_map<std::string, int> table;
        // A new entry copies its name, so the time includes allocating the text, which is too long
        // for libstdc++'s in-place buffer.
        for (int i = 0; i < KeyCount; ++i)
            table[Names()[i]] = i;
        benchmark::DoNotOptimize(table.size());
    });
}

} // namespace

// PrintRatio finds the results by these function names, so renaming one means changing its string
// in main too.
BENCHMARK(XHashTableGuidLookup);
BENCHMARK(UnorderedMapGuidLookup);
BENCHMARK(XHashTableGuidInsert);
BENCHMARK(UnorderedMapGuidInsert);
BENCHMARK(XHashTableStringLookup);
BENCHMARK(UnorderedMapStringLookup);
BENCHMARK(XHashTableStringInsert);
BENCHMARK(UnorderedMapStringInsert);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The benchmark of XHashTable comes first and its std::unordered_map counterpart second,
    // giving the direction of the ratio.
    BenchRatio::PrintRatio("XHashTableGuidLookup", "UnorderedMapGuidLookup", "std::unordered_map GUID lookup");
    BenchRatio::PrintRatio("XHashTableGuidInsert", "UnorderedMapGuidInsert", "std::unordered_map GUID insert");
    BenchRatio::PrintRatio("XHashTableStringLookup", "UnorderedMapStringLookup", "std::unordered_map string lookup");
    BenchRatio::PrintRatio("XHashTableStringInsert", "UnorderedMapStringInsert", "std::unordered_map string insert");
    benchmark::Shutdown();
    return 0;
}
