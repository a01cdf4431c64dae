// "BF_ListDir" of "*.TXT" over a folder of 10,000 files (half of them
// matching, in mixed letter case) into a data array, beside a walk of
// std::filesystem::directory_iterator with the same case-insensitive match
// collecting the names (the floor). The block also sorts the names, so its
// order is the same on every file system.
#include <benchmark/benchmark.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "BenchRatio.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXGlobals.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXPluginManager.h"
#include "ToolboxDeclarations.h"
#include "ToolboxPlugin.h"

namespace {

constexpr int FileCount = 10000;
constexpr double TargetRatio = 3.0;
constexpr OXGUID ListDirGuid(0x496F429E, 0x7D602E9D);

namespace fs = std::filesystem;

// The folder is filled on the first call and left in place for later runs. Only the marker file is
// checked, so after a change to FileCount or to the file names the old folder has to be deleted by
// hand.
const fs::path& ListedFolder()
{
    static const fs::path folder = [] {
        const fs::path made = fs::temp_directory_path() / "ToolboxListDirBench";
        // The marker is written last, so a folder left half filled by an interrupted run has none
        // and is built again from nothing.
        if (!fs::exists(made / "ready")) {
            fs::remove_all(made);
            fs::create_directories(made);
            for (int index = 0; index < FileCount; ++index) {
                // Odd numbers get ".dat", multiples of four ".txt" and the other even ones ".TXT":
                // file0.txt, file1.dat, file2.TXT, file3.dat. That makes 5,000 matches, 2,500 in
                // each case.
                const char* extension = index % 2 ? ".dat" : index % 4 ? ".TXT" : ".txt";
                // The unnamed stream creates an empty file and closes it at the end of the
                // statement, so no handles pile up.
                std::ofstream(made / ("file" + std::to_string(index) + extension));
            }
            // The marker has no extension, so neither side counts it as a match.
            std::ofstream(made / "ready");
        }
        return made;
    }();
    return folder;
}

// An engine with one script holding the block, and the array the block fills. The constructor
// starts the engine and the destructor shuts it down, so each run of the benchmark function has a
// fresh one.
class ListingScene
{
public:
    ListingScene()
    {
        OXStartUp();
        OXGetPluginManager()->RegisterStaticPlugin("BF_Toolbox_RT", GetToolboxInfoCount, GetToolboxInfo, nullptr,
                                                   RegisterToolboxDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Array = OXDataArray::Cast(m_Context->CreateObject(OXCID_DATAARRAY, "Listing"));
        m_Array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Name");
        OXBeObject* owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "Owner"));
        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        owner->AddScript(script);
        m_Block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        m_Block->InitFromGuid(ListDirGuid);
        script->AddSubBehavior(m_Block);
        // The pattern is a full path in capitals, so the expected 5,000 is reached only if the
        // block also takes the lower-case names.
        const std::string pattern = (ListedFolder() / "*.TXT").string();
        Source(0)->SetStringValue(pattern.c_str());
        // The array is handed to the block by its object ID, not by pointer.
        const OX_ID array = m_Array->GetID();
        Source(1)->SetValue(&array, sizeof array);
    }
    ~ListingScene()
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // Runs the block once by a direct call. The result counts all rows in the array, so rows from
    // an earlier run have to be cleared first.
    int List()
    {
        m_Block->ExecuteFunction();
        return m_Array->GetRowCount();
    }
    // Takes rows from the end, so no remaining row has to move up; the column stays for the next
    // listing.
    void Clear()
    {
        while (m_Array->GetRowCount() > 0)
            m_Array->RemoveRow(m_Array->GetRowCount() - 1);
    }

private:
    // Links a new local parameter of the input's own type to that input and returns it, so the
    // caller can write the value the block will read.
    OXParameterLocal* Source(int input)
    {
        OXParameterIn* parameter = m_Block->GetInputParameter(input);
        OXParameterLocal* source = m_Context->CreateOXParameterLocal("source", parameter->GetType(), 0);
        parameter->SetDirectSource(source);
        return source;
    }

    OXContext* m_Context = nullptr;
    OXDataArray* m_Array = nullptr;
    OXBehavior* m_Block = nullptr;
};

// The length test comes first because the sizes are unsigned: for a three-letter name, 3 - 4 would
// wrap round to a huge index.
bool EndsWithTxt(std::string_view name)
{
    constexpr std::string_view suffix = ".txt";
    if (name.size() < suffix.size())
        return false;
    for (size_t index = 0; index < suffix.size(); ++index) {
        // tolower is defined only for unsigned char values and EOF, so a negative char from a
        // non-ASCII name has to be cast first.
        if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + index])) != suffix[index])
            return false;
    }
    return true;
}

void BM_ListDirBlock(benchmark::State& state)
{
    // Makes the files before the engine starts; the scene's constructor then finds the folder
    // ready.
    ListedFolder();
    ListingScene scene;
    for (auto _ : state) {
        // Removing the 5,000 rows of the previous listing is kept out of the measured time.
        state.PauseTiming();
        scene.Clear();
        state.ResumeTiming();
        if (scene.List() != FileCount / 2)
            state.SkipWithError("wrong count");
    }
    // Counts every file looked at, matching or not, as the floor does, so the two rates can be
    // compared.
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_ListDirBlock)->Unit(benchmark::kMillisecond);

void BM_DirectoryIteratorFloor(benchmark::State& state)
{
    const fs::path& folder = ListedFolder();
    std::vector<std::string> names;
    for (auto _ : state) {
        // Clearing keeps the vector's capacity, so only the first iterations pay for its growth.
        names.clear();
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            std::string name = entry.path().filename().string();
            if (EndsWithTxt(name))
                names.push_back(std::move(name));
        }
        if (names.size() != FileCount / 2)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_DirectoryIteratorFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_ListDirBlock", "BM_DirectoryIteratorFloor", "std::filesystem::directory_iterator",
                           TargetRatio);
    benchmark::Shutdown();
    return 0;
}
