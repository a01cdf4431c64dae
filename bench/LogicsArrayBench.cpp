// "Sort Rows", "Make Rows Unique" and "Row Search" run as blocks on a data
// array of 100,000 rows with an integer, a float and a string column of
// random values; beside each, the floor: std::sort, std::sort with
// std::unique, and std::find_if over the same values in a std::vector.
// Printed when the program ends: for each column type the ratio of the
// block to its floor (above 1, ours is slower), with the target beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"
#include "NuRandom.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"

namespace {

constexpr int RowCount = 100000;
// Half as many values as rows: "Make Rows Unique" has about 40 % to remove.
constexpr int DistinctValues = RowCount / 2;

// Block hands these to InitFromGuid, so each has to match a block of the Logics plugin, which the
// bench registers first.
constexpr OXGUID SortRowsGuid(0x6F623E68, 0x62BB5A98);
constexpr OXGUID MakeRowsUniqueGuid(0x2B175818, 0x2C270B20);
constexpr OXGUID RowSearchGuid(0x78863443, 0x45AF59B6);

// The sort moves packed keys beside row indices, as the floor moves packed
// values; making rows unique also frees the rows it removes, which the floor
// does not. A search is the furthest from it: the integers of the floor are
// packed and unrolled, while each row tested is two loads away from the row
// list.
constexpr double SortTarget = 3.0;
// The targets are only printed beside the ratios; missing one does not make the program fail.
constexpr double UniqueTarget = 3.0;
constexpr double SearchTarget = 25.0;

// The values serve as column index in the data array, as benchmark argument and as index into
// ColumnNames, so they must follow the order in which the constructor inserts the columns.
enum Column { IntColumn = 0, FloatColumn = 1, StringColumn = 2 };
const char* const ColumnNames[] = { "int", "float", "string" };

// The same values, kept by the array and as vectors.
struct Values
{
    std::vector<int> Ints;
    std::vector<float> Floats;
    std::vector<std::string> Texts;
};

// Each row's three values come from one draw: 10 gives 10, 2.5 and "name10". Rows that are equal
// in one column are therefore equal in all, so each column type has the same number of duplicates
// to remove.
Values DrawValues()
{
    Values values;
    // A fixed seed, so that each run of the program measures the same values.
    NuSrand(7);
    for (int row = 0; row < RowCount; ++row) {
        // Two draws are joined to widen the range before the remainder brings it down to 0 to
        // 49,999.
        const int draw = (NuRand() << 15 | NuRand()) % DistinctValues;
        values.Ints.push_back(draw);
        values.Floats.push_back(static_cast<float>(draw) * 0.25f);
        values.Texts.push_back("name" + std::to_string(draw));
    }
    return values;
}

const Values& TheValues()
{
    static const Values values = DrawValues();
    return values;
}

// Holds the context, the table and the script in which the blocks are made. All the block
// benchmarks share one instance, so each of them must bring the table into the state it needs
// before it measures.
class ArrayBench
{
public:
    ArrayBench()
    {
        OXStartUp();
        OXGetPluginManager()->RegisterStaticPlugin("Logics", GetLogicsPluginInfoCount, GetLogicsPluginInfo, nullptr,
                                                   RegisterLogicsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Array = OXDataArray::Cast(m_Context->CreateObject(OXCID_DATAARRAY, "Table"));
        m_Array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Int");
        m_Array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Float");
        m_Array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "String");
        m_Script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        // Block adds sub-behaviours to this script, which takes a graph.
        m_Script->UseGraph();
        m_Script->SetType(1);
        m_Array->AddScript(m_Script);
        Fill();
    }
    ~ArrayBench()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }
    ArrayBench(const ArrayBench&) = delete;
    ArrayBench& operator=(const ArrayBench&) = delete;

    // Puts the table back to the drawn values in their drawn order, whatever a block has sorted or
    // removed. Only the constructor inserts the columns, so this counts on Clear to leave them in
    // place.
    void Fill()
    {
        const Values& values = TheValues();
        m_Array->Clear();
        for (int row = 0; row < RowCount; ++row) {
            m_Array->AddRow();
            m_Array->SetElementValue(row, IntColumn, &values.Ints[row]);
            m_Array->SetElementValue(row, FloatColumn, &values.Floats[row]);
            m_Array->SetElementStringValue(row, StringColumn, values.Texts[row].c_str());
        }
    }

    // The block made in the array's script, its first input fed the column.
    OXBehavior* Block(OXGUID guid, int column)
    {
        OXBehavior* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        // Comes before Feed, since the block gets its input parameters from the prototype.
        block->InitFromGuid(guid);
        m_Script->AddSubBehavior(block);
        Feed(block, 0, OXTYPE_INT, &column, sizeof(column));
        // Called by hand once the column is fed, so a callback that reads the input finds it set.
        block->CallCallbackFunction(OXCB_LOAD);
        return block;
    }

    // Makes a new local parameter at each call and links it to the input. The type has to be the
    // one the input expects, and for text the size includes the closing zero.
    void Feed(OXBehavior* block, int input, OXGUID type, const void* value, int size)
    {
        OXParameterLocal* source = m_Context->CreateOXParameterLocal("Source", type);
        source->SetValue(value, size);
        block->GetInputParameter(input)->SetDirectSource(source);
    }

    // Runs the block once and tells whether its first output fired. The answer is read before the
    // outputs are reset, and the reset keeps an output of this run from passing for one of the
    // next.
    static bool Run(OXBehavior* block)
    {
        block->ActivateInput(0, 1);
        block->ExecuteFunction();
        const bool first = block->IsOutputActive(0) != 0;
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
        return first;
    }

    OXDataArray* Array() const { return m_Array; }

private:
    OXContext* m_Context = nullptr;
    OXDataArray* m_Array = nullptr;
    OXBehavior* m_Script = nullptr;
};

ArrayBench& Bench()
{
    static ArrayBench bench;
    return bench;
}

// The argument is the column to sort by. The rows are shuffled off the clock before each run, as
// every run after the first would otherwise sort a table already in order.
void BM_SortRows(benchmark::State& state)
{
    ArrayBench& bench = Bench();
    // The unique benchmark leaves fewer rows in the shared table, so the full set is put back.
    bench.Fill();
    OXBehavior* sort = bench.Block(SortRowsGuid, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        bench.Array()->RandomShuffle();
        state.ResumeTiming();
        ArrayBench::Run(sort);
    }
}

// Sorts a fresh copy each time, because the shared values must stay unsorted for the other
// benchmarks; the copying is off the clock.
template <class T>
void SortFloor(benchmark::State& state, const std::vector<T>& values)
{
    std::vector<T> sorted;
    for (auto _ : state) {
        state.PauseTiming();
        sorted = values;
        state.ResumeTiming();
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(sorted.data());
    }
}

void BM_SortFloor(benchmark::State& state)
{
    const Values& values = TheValues();
    switch (state.range(0)) {
    case IntColumn: SortFloor(state, values.Ints); break;
    case FloatColumn: SortFloor(state, values.Floats); break;
    // The registered arguments are 0 to 2, so the default is the string column.
    default: SortFloor(state, values.Texts); break;
    }
}

void BM_MakeRowsUnique(benchmark::State& state)
{
    ArrayBench& bench = Bench();
    OXBehavior* unique = bench.Block(MakeRowsUniqueGuid, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // Each run removes rows, so the table is filled again off the clock; without it later runs
        // would find no duplicates left.
        bench.Fill();
        state.ResumeTiming();
        ArrayBench::Run(unique);
    }
    // Read after the loop, so it is what the last run left over.
    state.counters["rows left"] = bench.Array()->GetRowCount();
}

template <class T>
void UniqueFloor(benchmark::State& state, const std::vector<T>& values)
{
    std::vector<T> kept;
    for (auto _ : state) {
        state.PauseTiming();
        kept = values;
        state.ResumeTiming();
        // std::unique drops only equal neighbours, so the values are sorted first.
        std::sort(kept.begin(), kept.end());
        kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
        benchmark::DoNotOptimize(kept.data());
    }
}

void BM_UniqueFloor(benchmark::State& state)
{
    const Values& values = TheValues();
    switch (state.range(0)) {
    case IntColumn: UniqueFloor(state, values.Ints); break;
    case FloatColumn: UniqueFloor(state, values.Floats); break;
    default: UniqueFloor(state, values.Texts); break;
    }
}

// The value searched for is one no row holds: every row is tested.
void BM_RowSearch(benchmark::State& state)
{
    ArrayBench& bench = Bench();
    // Restores all the rows, so that the search covers as many values as the floor does.
    bench.Fill();
    const int column = static_cast<int>(state.range(0));
    OXBehavior* search = bench.Block(RowSearchGuid, column);
    // Draws are never negative and each text starts with "name", so none of these three values
    // occurs.
    const int missingInt = -1;
    const float missingFloat = -1.0f;
    const char missingText[] = "nobody";
    // Input 3 takes the value to look for, in the type of the column searched.
    switch (column) {
    case IntColumn: bench.Feed(search, 3, OXTYPE_INT, &missingInt, sizeof(missingInt)); break;
    case FloatColumn: bench.Feed(search, 3, OXTYPE_FLOAT, &missingFloat, sizeof(missingFloat)); break;
    default: bench.Feed(search, 3, OXTYPE_STRING, missingText, sizeof(missingText)); break;
    }
    // An active first output is taken as a row found, which would mean the search had stopped
    // early.
    for (auto _ : state)
        if (ArrayBench::Run(search))
            state.SkipWithError("found a row that holds no such value");
}

// Passing the iterator to DoNotOptimize keeps the compiler from dropping a search whose result is
// not used.
template <class T>
void SearchFloor(benchmark::State& state, const std::vector<T>& values, const T& missing)
{
    for (auto _ : state) {
        auto found = std::find_if(values.begin(), values.end(), [&](const T& value) { return value == missing; });
        benchmark::DoNotOptimize(found);
    }
}

void BM_SearchFloor(benchmark::State& state)
{
    const Values& values = TheValues();
    switch (state.range(0)) {
    case IntColumn: SearchFloor(state, values.Ints, -1); break;
    case FloatColumn: SearchFloor(state, values.Floats, -1.0f); break;
    default: SearchFloor(state, values.Texts, std::string("nobody")); break;
    }
}

// Registers one benchmark for each column, named "BM_SortRows/0" to "BM_SortRows/2"; PrintRatios
// builds the same names to look up the times.
BENCHMARK(BM_SortRows)->DenseRange(IntColumn, StringColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortFloor)->DenseRange(IntColumn, StringColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeRowsUnique)->DenseRange(IntColumn, StringColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UniqueFloor)->DenseRange(IntColumn, StringColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowSearch)->DenseRange(IntColumn, StringColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchFloor)->DenseRange(IntColumn, StringColumn)->Unit(benchmark::kMicrosecond);

// Prints one line for each column: 30 ms for the block against 10 ms for the floor gives 3.00. A
// column is left out if either time is absent, as after a run with a filter, or if the floor's
// time is not above zero, which would spoil the division.
void PrintRatios(const char* block, const char* ours, const char* floor, const char* peer, double target)
{
    const auto& times = BenchRatio::Times();
    for (int column = IntColumn; column <= StringColumn; ++column) {
        const auto mine = times.find(std::string(ours) + "/" + std::to_string(column));
        const auto theirs = times.find(std::string(floor) + "/" + std::to_string(column));
        if (mine == times.end() || theirs == times.end() || theirs->second <= 0)
            continue;
        std::printf("\"%s\" on %d rows, %s column: ratio vs %s: %.2f (target at most %.0f)\n", block, RowCount,
                    ColumnNames[column], peer, mine->second / theirs->second, target);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Has to follow the run, which is when the times looked up here are collected.
    PrintRatios("Sort Rows", "BM_SortRows", "BM_SortFloor", "std::sort", SortTarget);
    PrintRatios("Make Rows Unique", "BM_MakeRowsUnique", "BM_UniqueFloor", "std::sort with std::unique", UniqueTarget);
    PrintRatios("Row Search", "BM_RowSearch", "BM_SearchFloor", "std::find_if", SearchTarget);
    benchmark::Shutdown();
    return 0;
}
