// The database manager saves 20 registered arrays of 1,000 rows (an int, a
// float and a string column) into one scrambled file, and loads each back
// by name; beside them, the floor: the same bytes through a table-driven
// byte transform and one fwrite, or one fread and the transform. Printed
// when the program ends: the ratio of each to its floor (above 1, ours is
// slower), with the target beside it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "DatabaseManager.h"
#include "NuRandom.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGlobals.h"

namespace {

constexpr int ArrayCount = 20;
constexpr int RowCount = 1000;
// The save walks each cell through the array's accessors, grows one buffer
// and syncs the file before renaming it. Each of the 20 loads reads and
// unscrambles the whole file (the file has no index), walks it to its
// record and rebuilds rows and cells: 20 reads against the floor's one.
constexpr double SaveTarget = 8.0;
constexpr double LoadTarget = 60.0;

struct Fixture
{
    Fixture()
    {
        OXStartUp();
        OXCreateContext(&context, nullptr, 0, 0);
        manager = new DatabaseManager(context);
        folder = std::filesystem::temp_directory_path() / ("ArrayDatabaseBench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        file = (folder / "scores.db").string();
        NuSrand(11);
        for (int index = 0; index < ArrayCount; ++index) {
            const std::string name = "Array" + std::to_string(index);
            OXDataArray* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, name.c_str()));
            array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Points");
            array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Time");
            array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
            for (int row = 0; row < RowCount; ++row) {
                array->InsertRow(-1);
                const int points = NuRand();
                const float time = static_cast<float>(NuRand()) / 100.0f;
                const std::string text = "player " + std::to_string(NuRand());
                array->SetElementValue(row, 0, &points, 4);
                array->SetElementValue(row, 1, &time, 4);
                array->SetElementStringValue(row, 2, text.c_str());
            }
            manager->RegisterArray(name.c_str());
            names.push_back(name);
        }
        manager->SetProperties(file.c_str(), 1);
        manager->SaveArrays(context);
        std::FILE* saved = std::fopen(file.c_str(), "rb");
        bytes.resize(std::filesystem::file_size(file));
        if (saved) {
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), saved));
            std::fclose(saved);
        }
        for (int byte = 0; byte < 256; ++byte)
            table[static_cast<size_t>(byte)] = static_cast<uint8_t>(byte * 167 + 13);
    }
    ~Fixture()
    {
        delete manager;
        OXCloseContext(context);
        OXShutdown();
        std::filesystem::remove_all(folder);
    }

    OXContext* context = nullptr;
    DatabaseManager* manager = nullptr;
    std::filesystem::path folder;
    std::string file;
    std::vector<std::string> names;
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 256> table{};
};

Fixture& Data()
{
    static Fixture fixture;
    return fixture;
}

void BM_SaveDatabase(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(data.manager->SaveArrays(data.context));
}

void BM_WriteFloor(benchmark::State& state)
{
    Fixture& data = Data();
    std::vector<uint8_t> out(data.bytes.size());
    const std::string path = data.file + ".floor";
    for (auto _ : state) {
        for (size_t index = 0; index < out.size(); ++index)
            out[index] = data.table[data.bytes[index]];
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(out.data(), 1, out.size(), file);
        std::fclose(file);
    }
}

void BM_LoadDatabase(benchmark::State& state)
{
    Fixture& data = Data();
    for (auto _ : state)
        for (const std::string& name : data.names)
            benchmark::DoNotOptimize(data.manager->LoadArray(data.context, false, name.c_str()));
}

void BM_ReadFloor(benchmark::State& state)
{
    Fixture& data = Data();
    std::vector<uint8_t> in(data.bytes.size());
    for (auto _ : state) {
        std::FILE* file = std::fopen(data.file.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(in.data(), 1, in.size(), file));
        std::fclose(file);
        for (uint8_t& byte : in)
            byte = data.table[byte];
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SaveDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_SaveDatabase", "BM_WriteFloor", "one fwrite of the transformed bytes", SaveTarget);
    BenchRatio::PrintRatio("BM_LoadDatabase", "BM_ReadFloor", "one fread and the byte transform", LoadTarget);
    benchmark::Shutdown();
    return 0;
}
