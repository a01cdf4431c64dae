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
// The file write ends with an fsync; BM_AtomicWriteSameBytes shows that part.
// The ratios are printed when the program ends ("ratio vs ...: X"; above 1,
// ours is slower).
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
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OxFileWrite.h"

namespace {

namespace fs = std::filesystem;

constexpr int OwnerCount = 640;
constexpr int BlocksPerScript = 6;
constexpr int GroupCount = 64;
constexpr int ArrayCount = 128;
constexpr int RowsPerArray = 25;
constexpr int ParameterCount = 640;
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

// One context holding the composition, and its saved file, for the whole run.
class Composition
{
public:
    Composition()
    {
        OXStartUp();
        OXCreateContext(&m_Context, nullptr, 0, 0);
        m_Context->SetFileWriteMode(PackedWriteMode);
        m_Folder = fs::temp_directory_path() / ("OXFileBench-" + std::to_string(getpid()));
        fs::create_directories(m_Folder);
        m_Path = (m_Folder / "composition.olc").string();
        Build();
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
        OXShutdown();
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
        if (m_SavedCount != m_ObjectCount)
            return "the save did not take every object along";
        if (m_Data.Unpacked.empty() || m_Hdr1.Unpacked.empty())
            return "the saved sections are not packed";
        return nullptr;
    }

    // What a save starts from: the objects no other object takes along.
    void SaveRoots(OXFile& file)
    {
        for (const OX_CLASSID classId : {OXCID_BEOBJECT, OXCID_GROUP, OXCID_DATAARRAY, OXCID_PARAMETERLOCAL}) {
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
        OXBehavior* script = Create<OXBehavior>(OXCID_BEHAVIOR, "Script", index);
        script->UseGraph();
        script->SetType(1);
        script->CreateLocalParameter("counter", floatType);
        OXBehavior* previous = nullptr;
        for (int block = 0; block < BlocksPerScript; ++block) {
            OXBehavior* current = Create<OXBehavior>(OXCID_BEHAVIOR, "Block", index * BlocksPerScript + block);
            current->CreateInput("In");
            current->CreateOutput("Out");
            current->CreateInputParameter("Speed", floatType);
            script->AddSubBehavior(current);
            if (previous) {
                OXBehaviorLink* link = OXBehaviorLink::Cast(m_Context->CreateObject(OXCID_BEHAVIORLINK));
                link->SetInBehaviorIO(previous->GetOutput(0));
                link->SetOutBehaviorIO(current->GetInput(0));
                script->AddSubBehaviorLink(link);
            }
            previous = current;
        }
        return script;
    }

    void Build()
    {
        const OXGUID floatType = m_Context->GetParameterManager()->ParameterNameToGuid("Float");
        std::vector<OXBeObject*> owners;
        for (int index = 0; index < OwnerCount; ++index) {
            OXBeObject* owner = Create<OXBeObject>(OXCID_BEOBJECT, "Owner", index);
            owner->AddScript(MakeScript(index, floatType));
            owners.push_back(owner);
        }
        for (int index = 0; index < GroupCount; ++index) {
            OXGroup* group = Create<OXGroup>(OXCID_GROUP, "Group", index);
            for (int member = 0; member < OwnerCount / GroupCount; ++member)
                group->AddObject(owners[static_cast<size_t>(index * (OwnerCount / GroupCount) + member)]);
        }
        for (int index = 0; index < ArrayCount; ++index) {
            OXDataArray* array = Create<OXDataArray>(OXCID_DATAARRAY, "Table", index);
            array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Score");
            array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Weight");
            array->InsertColumn(-1, OX_ARRAYTYPE_STRING, "Label");
            array->InsertColumn(-1, OX_ARRAYTYPE_OBJECT, "Owner");
            for (int row = 0; row < RowsPerArray; ++row) {
                array->AddRow();
                const int score = index * RowsPerArray + row;
                const float weight = static_cast<float>(score) * 0.25f;
                char label[32];
                std::snprintf(label, sizeof label, "row %d", score);
                array->SetElementValue(row, 0, &score);
                array->SetElementValue(row, 1, &weight);
                array->SetElementStringValue(row, 2, label);
                array->SetElementObject(row, 3, owners[static_cast<size_t>(score % OwnerCount)]);
            }
        }
        for (int index = 0; index < ParameterCount; ++index) {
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
    static Composition composition;
    return composition;
}

bool Ready(benchmark::State& state)
{
    if (const char* fault = Shared().Fault()) {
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
void BM_FileLoad(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Composition& composition = Shared();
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
void BM_ZlibUncompress(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const Section* sections[] = {&Shared().Hdr1(), &Shared().Data()};
    std::vector<uint8_t> output(sections[1]->Unpacked.size() + sections[0]->Unpacked.size());
    for (auto _ : state) {
        for (const Section* section : sections) {
            uLongf size = output.size();
            uncompress(output.data(), &size, section->Packed.data(), section->Packed.size());
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Shared().Bytes().size()));
}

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

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_FileLoad", "BM_ZlibUncompress", "zlib uncompress");
    BenchRatio::PrintRatio("BM_FileSave", "BM_ZlibCompress2", "zlib compress2");
    benchmark::Shutdown();
    return 0;
}
