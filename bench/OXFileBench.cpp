// Loading and saving a packed composition of about 21,000 objects (640
// objects each with a script of six blocks, pins, parameters and links; 64
// groups; 128 data arrays; 640 parameters), through the steps OXFile
// offers, beside zlib alone on the same bytes (the floor):
// - load: open (headers, checksum, object table), read data (inflate, chunks),
//   objects (create, remap, load chunks, post-load), each a counter in ms;
//   the whole against uncompress of the file's packed sections;
// - save: gather (start, objects and what they take along), end (chunks,
//   managers, object table, pack, write), each a counter in ms; the whole
//   against compress2 of the same unpacked sections at the context's level.
// A second composition of 50,000 objects of mixed classes (a level with
// scenes, scripts of eight blocks with output parameters and a parameter
// operation, groups, data arrays, parameters, state, synchronisation and
// critical-section objects) is loaded beside uncompress of its bytes.
// The file write ends with an fsync; BM_AtomicWriteSameBytes shows that part.
// The ratios are printed when the program ends ("ratio vs ...: X"; above 1,
// ours is slower), with their targets.
#include <unistd.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXGlobals.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OxFileWrite.h"

namespace {

namespace fs = std::filesystem;

// What a composition holds.
struct Recipe
{
    int Owners;
    int BlocksPerScript;
    int Groups;
    int Arrays;
    int RowsPerArray;
    int Parameters;
    // Blocks with output parameters, a parameter operation per script, a
    // level with scenes and the synchronisation classes.
    bool Mixed;
    int Scenes;
    int SynchroObjects;
};

constexpr Recipe StandardRecipe{640, 6, 64, 128, 25, 640, false, 0, 0};
// 880 owners of 54 objects each (script, its local, eight blocks with two
// pins, an input and an output parameter, seven links, an operation with its
// two inputs and its output), and some 2,500 further objects: 50,000 in all.
constexpr Recipe MixedRecipe{880, 8, 128, 256, 10, 886, true, 8, 400};
constexpr int MixedObjectCount = 50000;
constexpr OX_FILE_WRITEMODE PackedWriteMode = 0x1;
constexpr uint32_t AllSaveFlags = 0xFFFFFFFFu;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// The packed and unpacked forms of a section, for the zlib floors.
struct Section
{
    std::vector<uint8_t> Packed;
    std::vector<uint8_t> Unpacked;
};

// The engine is started once for every composition of the run and shut
// down after the last of them is gone.
void StartEngineOnce()
{
    struct EngineRun
    {
        EngineRun() { OXStartUp(); }
        ~EngineRun() { OXShutdown(); }
    };
    static EngineRun run;
}

// One context holding the composition, and its saved file, for the whole run.
class Composition
{
public:
    explicit Composition(const Recipe& recipe) : m_Recipe(recipe)
    {
        StartEngineOnce();
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Context->SetFileWriteMode(PackedWriteMode);
        m_Folder = fs::temp_directory_path() /
                   ("OXFileBench-" + std::to_string(getpid()) + (recipe.Mixed ? "-mixed" : ""));
        fs::create_directories(m_Folder);
        m_Path = (m_Folder / "composition.olc").string();
        Build();
        if (recipe.Mixed)
            FillUpTo(MixedObjectCount);
        m_ObjectCount = m_Context->GetObjectCount();

        OXFile file(m_Context);
        if (file.StartSave(m_Path.c_str(), AllSaveFlags) == OX_OK) {
            SaveRoots(file);
            m_SavedCount = file.m_FileObjects.Size();

            if (file.EndSave() == OX_OK)
                m_Bytes = ReadFile(m_Path);
        }
        SplitSections();
    }
    ~Composition()
    {
        OXCloseContext(m_Context);
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // Empty when the composition could not be saved, or the sections are
    // not packed as the floors assume.
    const char* Fault() const
    {
        if (m_Bytes.empty())
            return "the composition could not be saved";
        // A level's own scene is part of the level's state, not an entry.
        if (m_SavedCount != m_ObjectCount - LevelSceneCount())
            return "the save did not take every object along";
        if (m_Data.Unpacked.empty() || m_Hdr1.Unpacked.empty())
            return "the saved sections are not packed";
        return nullptr;
    }

    // What a save starts from: the objects no other object takes along.
    void SaveRoots(OXFile& file)
    {
        for (const OX_CLASSID classId : {OXCID_LEVEL, OXCID_BEOBJECT, OXCID_GROUP, OXCID_DATAARRAY, OXCID_PARAMETERLOCAL,
                                         OXCID_STATEOBJECT, OXCID_SYNCHRO, OXCID_CRITICALSECTION}) {
            const int count = m_Context->GetObjectsCountByClassID(classId);
            const OX_ID* ids = m_Context->GetObjectsListByClassID(classId);
            if (ids && count > 0)
                file.SaveObjects(ids, count, AllSaveFlags);
        }
    }

    OXContext* Context() const { return m_Context; }
    const std::string& Path() const { return m_Path; }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    const Section& Hdr1() const { return m_Hdr1; }
    const Section& Data() const { return m_Data; }
    int ObjectCount() const { return m_ObjectCount; }

private:
    int LevelSceneCount() const
    {
        int count = 0;
        const OX_ID* ids = m_Context->GetObjectsListByClassID(OXCID_LEVEL);
        for (int index = 0; ids && index < m_Context->GetObjectsCountByClassID(OXCID_LEVEL); ++index)
            if (OXLevel* level = OXLevel::Cast(m_Context->GetObjectA(ids[index])); level && level->GetLevelScene())
                ++count;
        return count;
    }

    static std::vector<uint8_t> ReadFile(const std::string& path)
    {
        std::ifstream stream(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    template <class T>
    T* Create(OX_CLASSID classId, const char* prefix, int index)
    {
        char name[64];
        std::snprintf(name, sizeof name, "%s %d", prefix, index);
        return static_cast<T*>(m_Context->CreateObject(classId, name));
    }

    OXBehavior* MakeScript(int index, OXGUID floatType)
    {
        const int blocks = m_Recipe.BlocksPerScript;
        OXBehavior* script = Create<OXBehavior>(OXCID_BEHAVIOR, "Script", index);
        script->UseGraph();
        script->SetType(1);
        script->CreateLocalParameter("counter", floatType);
        OXBehavior* previous = nullptr;
        for (int block = 0; block < blocks; ++block) {
            OXBehavior* current = Create<OXBehavior>(OXCID_BEHAVIOR, "Block", index * blocks + block);
            current->CreateInput("In");
            current->CreateOutput("Out");
            current->CreateInputParameter("Speed", floatType);
            if (m_Recipe.Mixed)
                current->CreateOutputParameter("Distance", floatType);
            script->AddSubBehavior(current);
            if (previous) {
                OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
                link->SetInBehaviorIO(previous->GetOutput(0));
                link->SetOutBehaviorIO(current->GetInput(0));
                script->AddSubBehaviorLink(link);
            }
            previous = current;
        }
        if (m_Recipe.Mixed) {
            auto* operation = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
            operation->Reconstruct(nullptr, OXGUID(0x0A0DB002, 1), floatType, floatType, floatType);
            script->AddParameterOperation(operation);
        }
        return script;
    }

    // State, synchronisation and critical-section objects, then parameters,
    // until the context holds the count wanted.
    void FillUpTo(int wanted)
    {
        for (int index = 0; index < m_Recipe.SynchroObjects; ++index) {
            Create<OXObject>(OXCID_STATEOBJECT, "State", index);
            Create<OXObject>(OXCID_SYNCHRO, "Rendezvous", index);
            Create<OXObject>(OXCID_CRITICALSECTION, "Section", index);
        }
        for (int index = 0; m_Context->GetObjectCount() < wanted; ++index) {
            const std::string name = "Filler " + std::to_string(index);
            m_Context->CreateOXParameterLocal(name.c_str(), "Float");
        }
    }

    void Build()
    {
        const OXGUID floatType = m_Context->GetParameterManager()->ParameterNameToGuid("Float");
        const int ownerCount = m_Recipe.Owners;
        std::vector<OXBeObject*> owners;
        for (int index = 0; index < ownerCount; ++index) {
            OXBeObject* owner = Create<OXBeObject>(OXCID_BEOBJECT, "Owner", index);
            owner->AddScript(MakeScript(index, floatType));
            owners.push_back(owner);
        }
        if (m_Recipe.Scenes > 0) {
            OXLevel* level = Create<OXLevel>(OXCID_LEVEL, "Level", 0);
            for (int index = 0; index < m_Recipe.Scenes; ++index) {
                OXScene* scene = Create<OXScene>(OXCID_SCENE, "Scene", index);
                level->AddScene(scene);
                for (int owner = index; owner < ownerCount; owner += m_Recipe.Scenes)
                    scene->AddObjectToScene(owners[static_cast<size_t>(owner)]);
            }
        }
        const int perGroup = ownerCount / m_Recipe.Groups;
        for (int index = 0; index < m_Recipe.Groups; ++index) {
            OXGroup* group = Create<OXGroup>(OXCID_GROUP, "Group", index);
            for (int member = 0; member < perGroup; ++member)
                group->AddObject(owners[static_cast<size_t>(index * perGroup + member)]);
        }
        const int rowsPerArray = m_Recipe.RowsPerArray;
        for (int index = 0; index < m_Recipe.Arrays; ++index) {
            OXDataArray* array = Create<OXDataArray>(OXCID_DATAARRAY, "Table", index);
            array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Score");
            array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Weight");
            array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Label");
            array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Owner");
            for (int row = 0; row < rowsPerArray; ++row) {
                array->AddRow();
                const int score = index * rowsPerArray + row;
                const float weight = static_cast<float>(score) * 0.25f;
                char label[32];
                std::snprintf(label, sizeof label, "row %d", score);
                array->SetElementValue(row, 0, &score);
                array->SetElementValue(row, 1, &weight);
                array->SetElementStringValue(row, 2, label);
                array->SetElementObject(row, 3, owners[static_cast<size_t>(score % ownerCount)]);
            }
        }
        for (int index = 0; index < m_Recipe.Parameters; ++index) {
            const std::string name = "Setting " + std::to_string(index);
            m_Context->CreateOXParameterLocal(name.c_str(), "Integer")->SetValue(&index);
        }
    }

    // Inflates both sections once, so the floors work on exactly the bytes
    // the file holds.
    void SplitSections()
    {
        if (m_Bytes.size() < static_cast<size_t>(OXFileHeaderSize))
            return;
        const uint32_t hdr1Packed = Word(m_Bytes, 28);
        const uint32_t dataPacked = Word(m_Bytes, 32);
        const uint32_t dataUnpacked = Word(m_Bytes, 36);
        const uint32_t hdr1Unpacked = Word(m_Bytes, 60);
        if (OXFileHeaderSize + static_cast<uint64_t>(hdr1Packed) + dataPacked > m_Bytes.size())
            return;
        const uint8_t* hdr1 = m_Bytes.data() + OXFileHeaderSize;
        Inflate(hdr1, hdr1Packed, hdr1Unpacked, m_Hdr1);
        Inflate(hdr1 + hdr1Packed, dataPacked, dataUnpacked, m_Data);
    }

    static void Inflate(const uint8_t* bytes, uint32_t size, uint32_t unpackedSize, Section& section)
    {
        if (size == unpackedSize)
            return;
        section.Packed.assign(bytes, bytes + size);
        section.Unpacked.resize(unpackedSize);
        uLongf produced = unpackedSize;
        if (uncompress(section.Unpacked.data(), &produced, bytes, size) != Z_OK || produced != unpackedSize)
            section.Unpacked.clear();
    }

    Recipe m_Recipe;
    OXContext* m_Context = nullptr;
    fs::path m_Folder;
    std::string m_Path;
    std::vector<uint8_t> m_Bytes;
    Section m_Hdr1;
    Section m_Data;
    int m_ObjectCount = 0;
    int m_SavedCount = 0;
};

Composition& Shared()
{
    static Composition composition(StandardRecipe);
    return composition;
}

Composition& SharedMixed()
{
    static Composition composition(MixedRecipe);
    return composition;
}

bool Ready(benchmark::State& state, Composition& composition = Shared())
{
    if (const char* fault = composition.Fault()) {
        state.SkipWithError(fault);
        return false;
    }
    return true;
}

void SetPhaseCounters(benchmark::State& state, const char* const* names, const double* totals, int count)
{
    for (int index = 0; index < count; ++index)
        state.counters[names[index]] = benchmark::Counter(totals[index], benchmark::Counter::kAvgIterations);
}

// The steps Load takes, one by one; LoadFileData goes straight to the
// objects once the data is marked read.
void RunLoads(benchmark::State& state, Composition& composition)
{
    if (!Ready(state, composition))
        return;
    OXContext* context = composition.Context();
    const std::vector<uint8_t>& bytes = composition.Bytes();
    double totals[3] = {};
    for (auto _ : state) {
        state.PauseTiming();
        context->ClearAll();
        state.ResumeTiming();
        OXFile file(context);
        const Clock::time_point start = Clock::now();
        const OXERROR opened = file.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), 0);
        const Clock::time_point headers = Clock::now();
        const OXERROR read = opened == OX_OK ? file.ReadFileData(&file.m_Parser) : opened;
        const Clock::time_point data = Clock::now();
        file.m_ReadFileDataDone = 1;
        const OXERROR loaded = read == OX_OK ? file.LoadFileData(nullptr) : read;
        const Clock::time_point objects = Clock::now();
        if (loaded != OX_OK) {
            state.SkipWithError("the composition did not load");
            break;
        }
        totals[0] += Milliseconds(start, headers);
        totals[1] += Milliseconds(headers, data);
        totals[2] += Milliseconds(data, objects);
    }
    if (context->GetObjectCount() != composition.ObjectCount())
        state.SkipWithError("the load did not give back every object");
    static const char* const names[] = {"open_ms", "read_data_ms", "objects_ms"};
    SetPhaseCounters(state, names, totals, 3);
    state.counters["objects"] = composition.ObjectCount();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_FileLoad(benchmark::State& state) { RunLoads(state, Shared()); }

void BM_FileLoadMixed(benchmark::State& state) { RunLoads(state, SharedMixed()); }

// Runs after the loads: the composition saved is the one they left.
void BM_FileSave(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Composition& composition = Shared();
    OXContext* context = composition.Context();
    double totals[2] = {};
    for (auto _ : state) {
        OXFile file(context);
        const Clock::time_point start = Clock::now();
        OXERROR result = file.StartSave(composition.Path().c_str(), AllSaveFlags);
        if (result == OX_OK)
            composition.SaveRoots(file);
        const Clock::time_point gathered = Clock::now();
        if (result == OX_OK)
            result = file.EndSave();
        const Clock::time_point ended = Clock::now();
        if (result != OX_OK) {
            state.SkipWithError("the composition could not be saved");
            break;
        }
        totals[0] += Milliseconds(start, gathered);
        totals[1] += Milliseconds(gathered, ended);
    }
    static const char* const names[] = {"gather_ms", "end_ms"};
    SetPhaseCounters(state, names, totals, 2);
    state.counters["objects"] = composition.ObjectCount();
}

// Inflating the file's two packed sections: what any loader of these bytes
// must at least spend.
void RunUncompress(benchmark::State& state, Composition& composition)
{
    if (!Ready(state, composition))
        return;
    const Section* sections[] = {&composition.Hdr1(), &composition.Data()};
    std::vector<uint8_t> output(sections[1]->Unpacked.size() + sections[0]->Unpacked.size());
    for (auto _ : state) {
        for (const Section* section : sections) {
            uLongf size = output.size();
            uncompress(output.data(), &size, section->Packed.data(), section->Packed.size());
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(composition.Bytes().size()));
}

void BM_ZlibUncompress(benchmark::State& state) { RunUncompress(state, Shared()); }

void BM_ZlibUncompressMixed(benchmark::State& state) { RunUncompress(state, SharedMixed()); }

// Deflating the same unpacked sections at the level the save uses.
void BM_ZlibCompress2(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const Section* sections[] = {&Shared().Hdr1(), &Shared().Data()};
    const int level = Shared().Context()->GetCompressionLevel();
    std::vector<uint8_t> output(compressBound(sections[1]->Unpacked.size() + sections[0]->Unpacked.size()));
    for (auto _ : state) {
        for (const Section* section : sections) {
            uLongf size = output.size();
            compress2(output.data(), &size, section->Unpacked.data(), section->Unpacked.size(), level);
        }
        benchmark::DoNotOptimize(output.data());
    }
}

// The saved file's bytes written the way the save writes them.
void BM_AtomicWriteSameBytes(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const std::vector<uint8_t>& bytes = Shared().Bytes();
    const std::string path = Shared().Path() + ".copy";
    for (auto _ : state) {
        OxPlatform::AtomicFileWriter writer;
        if (!writer.Open(path.c_str()) || !writer.Write(bytes.data(), bytes.size()) || !writer.Commit()) {
            state.SkipWithError("the bytes could not be written");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK(BM_FileLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCompress2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AtomicWriteSameBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileLoadMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompressMixed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_FileLoad", "BM_ZlibUncompress", "zlib uncompress", 3);
    BenchRatio::PrintRatio("BM_FileSave", "BM_ZlibCompress2", "zlib compress2", 1.3);
    BenchRatio::PrintRatio("BM_FileLoadMixed", "BM_ZlibUncompressMixed", "zlib uncompress of its bytes", 3);
    benchmark::Shutdown();
    return 0;
}
