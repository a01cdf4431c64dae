#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ConsoleRecorder.h"
#include "OXAttributeManager.h"
#include "OXBaseManager.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXFileFormat.h"
#include "OXGlobals.h"
#include "OXGroup.h"
#include "OXInterfaceModeManager.h"
#include "OXObject.h"
#include "OXObjectArena.h"
#include "OXObjectArray.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterTypeDesc.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OXPathManager.h"
#include "OXPluginManager.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "XObjectArray.h"
#include "XObjectPointerArray.h"

namespace {

namespace fs = std::filesystem;

// An object with a value and a reference to another probe, so a round trip
// shows both the value and the id the reference was remapped to.
class ProbeObject : public OXObject
{
public:
    explicit ProbeObject(OXContext* context) : OXObject(context) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    void PreSave(OXFile* file, uint32_t flags) override
    {
        if (OXObject* target = m_Context->GetObjectA(Target))
            file->SaveObject(target, flags);
    }
    OXStateChunk* Save(OXFile* file, uint32_t flags) override
    {
        if (Value == SaveThrowsAt)
            throw std::bad_alloc();
        if (Value == SaveRunsAt && SaveRuns)
            SaveRuns();
        OXStateChunk* chunk = StartDerivedStateChunk(m_ClassID, file, OXObject::Save(file, flags));
        chunk->WriteIdentifier(ProbeIdentifier);
        chunk->WriteInt(Value);
        chunk->WriteObject(m_Context->GetObjectA(Target));
        chunk->CloseChunk();
        return chunk;
    }
    // A probe that reads LoadReaperValue destroys the probes named
    // "victim..." at once; each probe's load is recorded.
    OXERROR Load(OXStateChunk* chunk, OXFile* file) override
    {
        Loads.emplace_back(GetName() ? GetName() : "");
        if (CheckFinds && file)
            CheckFindsAgainstTable(*file);
        if (CheckLists && file)
            CheckListsAgainstSharedRead(*file, m_Context);
        OXObject::Load(chunk, file);
        if (FailLoad || !chunk->SeekIdentifier(ProbeIdentifier))
            return OXERR_INVALIDPARAMETER;
        Value = chunk->ReadInt();
        if (ThrowOnOddValues && Value % 2 != 0)
            throw std::bad_alloc();
        OXObject* target = chunk->ReadObjectOfClass(m_Context, m_ClassID);
        Target = target ? target->GetID() : 0;
        if (Value == LoadReaperValue)
            DestroyVictims(m_Context);
        return OX_OK;
    }
    static void DestroyVictims(OXContext* context)
    {
        for (int index = context->GetObjectsCountByClassID(m_ClassID) - 1; index >= 0; --index) {
            OXObject* probe = context->GetObjectA(context->GetObjectsListByClassID(m_ClassID)[index]);
            if (probe && probe->GetName() && std::strncmp(probe->GetName(), "victim", 6) == 0)
                context->DestroyObject(probe);
        }
    }
    // A probe of ReaperValue destroys the probes named "victim..." when it
    // is post-loaded; each probe's post-load is recorded.
    void PostLoad() override
    {
        PostLoads.emplace_back(GetName() ? GetName() : "");
        if (Value == ReaperValue)
            DestroyVictims(m_Context);
    }
    static OXObject* CreateInstance(OXContext* context) { return new ProbeObject(context); }
    static const char* GetClassNameA() { return "Probe Object"; }
    // What a chunk bound to the file reads for each stored index, against
    // the table's own entries (and 0 outside them).
    static void CheckFindsAgainstTable(const OXFile& file)
    {
        const int size = file.m_FileObjects.Size();
        for (int index = -2; index < size + 2; ++index) {
            const OX_ID expected = index >= 0 && index < size ? file.m_FileObjects[index].CreatedObject : 0;
            ++FindChecks;
            if (file.LoadFindObject(index) != expected)
                ++FindMismatches;
        }
    }

    // Random lists of stored indices, in and out of the table, some cut
    // short, in chunks bound to the file: the read that appends to a
    // caller's array lists what the shared array's read (the route it
    // replaced) lists, after what the array held, and leaves the cursor on
    // the same word.
    static void CheckListsAgainstSharedRead(OXFile& file, OXContext* context)
    {
        const int size = file.m_FileObjects.Size();
        for (int list = 0; list < 4; ++list) {
            std::vector<int32_t> words;
            const int count = static_cast<int>(ListRandom()() % 10) - 1;
            words.push_back(count);
            const int stored = count - (ListRandom()() % 5 == 0 ? 1 + static_cast<int>(ListRandom()() % 3) : 0);
            for (int index = 0; index < stored; ++index)
                words.push_back(static_cast<int32_t>(ListRandom()() % static_cast<uint32_t>(size + 4)) - 2);
            const auto make = [&]() {
                OXStateChunk* chunk = CreateOXStateChunk(1, &file);
                chunk->StartWrite();
                for (const int32_t word : words)
                    chunk->WriteInt(word);
                chunk->WriteInt(LoadReaperValue);
                chunk->CloseChunk();
                chunk->StartRead();
                return chunk;
            };
            OXStateChunk* own = make();
            OXStateChunk* shared = make();
            XArray<OXObject*> appended;
            for (int held = static_cast<int>(ListRandom()() % 3); held > 0; --held)
                appended.PushBack(context->GetObjectA(1));
            const std::vector<OXObject*> before(appended.begin(), appended.end());
            own->ReadXObjectArray(context, appended);
            const XObjectPointerArray* listed = shared->ReadXObjectArray(context);
            std::vector<OXObject*> expected = before;
            if (listed)
                expected.insert(expected.end(), listed->begin(), listed->end());
            ++ListChecks;
            if (std::vector<OXObject*>(appended.begin(), appended.end()) != expected ||
                own->GetCurrentPos() != shared->GetCurrentPos() || own->ReadInt() != shared->ReadInt())
                ++ListMismatches;
            DeleteOXStateChunk(own);
            DeleteOXStateChunk(shared);
        }
    }
    static std::mt19937& ListRandom()
    {
        static std::mt19937 random(7212);
        return random;
    }

    int Value = 0;
    OX_ID Target = 0;
    inline static std::vector<std::string> PostLoads;
    inline static std::vector<std::string> Loads;
    static constexpr int ReaperValue = -1;
    static constexpr int LoadReaperValue = -2;
    inline static bool FailLoad = false;
    inline static bool ThrowOnOddValues = false;
    // The probe of that value throws from its Save; no probe holds the least
    // int.
    static constexpr int NoSaveThrows = INT_MIN;
    inline static int SaveThrowsAt = NoSaveThrows;
    // Run from the Save of the probe of that value.
    inline static int SaveRunsAt = NoSaveThrows;
    inline static std::function<void()> SaveRuns;
    inline static bool CheckFinds = false;
    inline static int FindChecks = 0;
    inline static int FindMismatches = 0;
    inline static bool CheckLists = false;
    inline static int ListChecks = 0;
    inline static int ListMismatches = 0;
    inline static OX_CLASSID m_ClassID = 0;
    static constexpr uint32_t ProbeIdentifier = 0x5100;
};

uint32_t ReadWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

void PutWord(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

void PutInt(std::vector<uint8_t>& bytes, int32_t value)
{
    const size_t offset = bytes.size();
    bytes.resize(offset + 4);
    PutWord(bytes, offset, static_cast<uint32_t>(value));
}

void PutText(std::vector<uint8_t>& bytes, const std::string& text)
{
    PutInt(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Adler-32 from 0, written out here rather than taken from the engine.
uint32_t Adler32FromZero(const uint8_t* bytes, size_t size, uint32_t value = 0)
{
    uint32_t low = value & 0xFFFF;
    uint32_t high = value >> 16;
    for (size_t index = 0; index < size; ++index) {
        low = (low + bytes[index]) % 65521;
        high = (high + low) % 65521;
    }
    return (high << 16) | low;
}

uint32_t FileChecksum(std::vector<uint8_t> bytes)
{
    const size_t covered =
        std::min<size_t>(64 + static_cast<size_t>(ReadWord(bytes, 28)) + ReadWord(bytes, 32), bytes.size());
    PutWord(bytes, 8, 0);
    return Adler32FromZero(bytes.data(), covered);
}

void Reseal(std::vector<uint8_t>& bytes) { PutWord(bytes, 8, FileChecksum(bytes)); }

class OXFileLoadSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ProbeObject::m_ClassID = OXClassGetNewIdentifier();
        OXClassRegister(ProbeObject::m_ClassID, OXCID_OBJECT, nullptr, ProbeObject::CreateInstance,
                        ProbeObject::GetClassNameA, nullptr, nullptr);
        OXBuildClassHierarchyTable();
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
        m_Folder = fs::temp_directory_path() /
                   ("OXFileLoadSaveTest-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
        ProbeObject::FailLoad = false;
        ProbeObject::ThrowOnOddValues = false;
        ProbeObject::SaveThrowsAt = ProbeObject::NoSaveThrows;
        ProbeObject::SaveRunsAt = ProbeObject::NoSaveThrows;
        ProbeObject::SaveRuns = nullptr;
        ProbeObject::CheckFinds = false;
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
        fs::remove_all(m_Folder);
    }

    ProbeObject* MakeProbe(const char* name, int value, OXObject* target = nullptr)
    {
        auto* probe = static_cast<ProbeObject*>(m_Context->CreateObject(ProbeObject::m_ClassID, name));
        probe->Value = value;
        probe->Target = target ? target->GetID() : 0;
        return probe;
    }

    // A small scene of its own: probes referring to each other, a group with
    // two members and an integer parameter.
    void BuildObjects(OXObjectArray& saved)
    {
        ProbeObject* last = MakeProbe("last", 3);
        ProbeObject* middle = MakeProbe("middle", 2, last);
        ProbeObject* first = MakeProbe("first", 1, middle);
        auto* group = static_cast<OXGroup*>(m_Context->CreateObject(OXCID_GROUP, "team"));
        auto* red = static_cast<OXGroup*>(m_Context->CreateObject(OXCID_GROUP, "red"));
        auto* blue = static_cast<OXGroup*>(m_Context->CreateObject(OXCID_GROUP, "blue"));
        group->AddObject(red);
        group->AddObject(blue);
        OXParameterLocal* score = m_Context->CreateOXParameterLocal("score", "Integer");
        const int value = 42;
        score->SetValue(&value);
        saved.InsertRear(first);
        saved.InsertRear(group);
        saved.InsertRear(score);
    }

    OXERROR Save(const fs::path& path, OXObjectArray& objects, uint32_t flags = 0xFFFFFFFF)
    {
        OXFile file(m_Context);
        const OXERROR started = file.StartSave(path.c_str(), flags);
        if (started != OX_OK)
            return started;
        file.SaveObjects(&objects, flags);
        return file.EndSave();
    }

    // The bytes of a save of 2 to 61 random probes referring to each other,
    // a sixth of them named to be destroyed during the load and a tenth
    // destroying those; the context then emptied and given a few fillers, so
    // that the created ids are not the saved ones.
    std::vector<uint8_t> SavedRandomProbes(std::mt19937& random, const char* fileName)
    {
        m_Context->ClearAll();
        const int count = 2 + static_cast<int>(random() % 60);
        std::vector<ProbeObject*> probes;
        OXObjectArray saved;
        for (int index = 0; index < count; ++index) {
            const bool victim = random() % 6 == 0;
            const std::string name = (victim ? "victim " : "probe ") + std::to_string(index);
            probes.push_back(MakeProbe(name.c_str(), static_cast<int>(random() % 100)));
        }
        for (ProbeObject* probe : probes) {
            if (random() % 4 != 0)
                probe->Target = probes[random() % probes.size()]->GetID();
            if (random() % 10 == 0)
                probe->Value = ProbeObject::LoadReaperValue;
            saved.InsertRear(probe);
        }
        const fs::path path = m_Folder / fileName;
        EXPECT_EQ(Save(path, saved), OX_OK);
        std::vector<uint8_t> bytes = ReadBytes(path);
        m_Context->ClearAll();
        for (int index = static_cast<int>(random() % 7); index > 0; --index)
            m_Context->CreateObject(OXCID_GROUP, "filler");
        return bytes;
    }

    // A saved composition, its bytes, and the context emptied again.
    std::vector<uint8_t> SavedComposition(OX_FILE_WRITEMODE mode = 0, const char* includedFile = nullptr)
    {
        m_Context->SetFileWriteMode(mode);
        OXObjectArray objects;
        BuildObjects(objects);
        const fs::path path = m_Folder / "saved.olc";
        OXFile file(m_Context);
        EXPECT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
        file.SaveObjects(&objects, 0xFFFFFFFF);
        if (includedFile) {
            EXPECT_EQ(file.IncludeFile(includedFile, -1), 1);
        }
        EXPECT_EQ(file.EndSave(), OX_OK);
        m_Context->ClearAll();
        return ReadBytes(path);
    }

    OXERROR LoadBytes(const std::vector<uint8_t>& bytes, OXObjectArray* list = nullptr, OX_LOAD_FLAGS flags = 0)
    {
        OXFile file(m_Context);
        return file.Load(bytes.data(), static_cast<int>(bytes.size()), list, flags);
    }

    template <class T>
    T* Named(const char* name, OX_CLASSID classId)
    {
        return static_cast<T*>(m_Context->GetObjectByNameAndClass(name, classId));
    }

    bool ConsoleHas(const std::string& text) const
    {
        for (const std::string& line : m_Console)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    OXContext* m_Context = nullptr;
    std::vector<std::string> m_Console;
    fs::path m_Folder;
};

// Every object's load, and the table after the load, find for each stored
// index the object the table's entry records: random probes referring to
// each other, some destroyed while the others load, in a context that
// already holds objects (the created ids are not the saved ones).
TEST_F(OXFileLoadSaveTest, ChunksFindWhatTheTableRecordsWhileAndAfterTheObjectsLoad)
{
    std::mt19937 random(7211);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::vector<uint8_t> bytes = SavedRandomProbes(random, "finds.olc");
        ASSERT_FALSE(bytes.empty());
        ProbeObject::FindChecks = 0;
        ProbeObject::FindMismatches = 0;
        ProbeObject::CheckFinds = true;
        OXFile file(m_Context);
        ASSERT_EQ(file.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), 0), OX_OK);
        ASSERT_EQ(file.LoadFileData(nullptr), OX_OK);
        ProbeObject::CheckFinds = false;
        EXPECT_GT(ProbeObject::FindChecks, 0);
        EXPECT_EQ(ProbeObject::FindMismatches, 0);
        ProbeObject::FindMismatches = 0;
        ProbeObject::CheckFindsAgainstTable(file);
        EXPECT_EQ(ProbeObject::FindMismatches, 0);
    }
}

// Id lists read in chunks bound to the file, while the objects load (the
// table's ids partly in their dense copy) and after the load, list what
// the shared array's read lists: random probes referring to each other,
// some destroyed while the others load, in a context that already holds
// objects.
TEST_F(OXFileLoadSaveTest, IdListsReadWhileAndAfterTheObjectsLoadAsTheSharedReadListsThem)
{
    std::mt19937 random(7213);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::vector<uint8_t> bytes = SavedRandomProbes(random, "lists.olc");
        ASSERT_FALSE(bytes.empty());
        ProbeObject::ListChecks = 0;
        ProbeObject::ListMismatches = 0;
        ProbeObject::CheckLists = true;
        OXFile file(m_Context);
        ASSERT_EQ(file.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), 0), OX_OK);
        ASSERT_EQ(file.LoadFileData(nullptr), OX_OK);
        ProbeObject::CheckLists = false;
        EXPECT_GT(ProbeObject::ListChecks, 0);
        EXPECT_EQ(ProbeObject::ListMismatches, 0);
        ProbeObject::ListMismatches = 0;
        ProbeObject::CheckListsAgainstSharedRead(file, m_Context);
        EXPECT_EQ(ProbeObject::ListMismatches, 0);
    }
}

// A behavior's lists in the current layout, all read before each keeps the
// objects of its class, hold what reading and keeping them one list at a
// time held (that route kept here as the oracle): random lists of objects
// of every class the lists keep and of others, indices outside the table
// or of no object, counts past the end, cut chunks, graphs and blocks, the
// fields before the lists present or not.
TEST_F(OXFileLoadSaveTest, ABehaviorsListsHoldWhatReadingThemOneByOneHeld)
{
    constexpr uint32_t LayoutIdentifier = 0x20;
    constexpr int16_t CurrentLayoutVersion = 5;
    constexpr uint32_t HeaderPriority = 0x4;
    constexpr uint32_t HeaderClass = 0x10;
    // The lists in their stored order and the classes they keep.
    const std::pair<uint32_t, OX_CLASSID> lists[] = {
        {0x100, OXCID_BEHAVIOR},          {0x80000, OXCID_BEHAVIORLINK},  {0x4000, OXCID_PARAMETEROPERATION},
        {0x200, OXCID_PARAMETERIN},       {0x400, OXCID_PARAMETEROUT},    {0x20000, OXCID_PARAMETERLOCAL},
        {0x800, OXCID_BEHAVIORIO},        {0x1000, OXCID_BEHAVIORIO},
    };
    std::vector<OXObject*> pool;
    for (const OX_CLASSID classId : {OXCID_BEHAVIOR, OXCID_BEHAVIORLINK, OXCID_PARAMETEROPERATION, OXCID_PARAMETERIN,
                                     OXCID_PARAMETEROUT, OXCID_PARAMETERLOCAL, OXCID_BEHAVIORIO, OXCID_GROUP})
        for (int index = 0; index < 3; ++index)
            pool.push_back(m_Context->CreateObject(classId, "pooled"));
    OXFile file(m_Context);
    const int tableSize = static_cast<int>(pool.size()) + 2;
    file.m_FileObjects.Resize(tableSize);
    for (int index = 0; index < tableSize; ++index)
        file.m_FileObjects[index].CreatedObject =
            index < static_cast<int>(pool.size()) ? pool[static_cast<size_t>(index)]->GetID() : index == tableSize - 1 ? 99999 : 0;
    auto* behavior = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "lists"));
    ASSERT_NE(behavior, nullptr);
    const auto held = [&](int list) {
        std::vector<OXObject*> objects;
        const auto add = [&](OXObject* object) { objects.push_back(object); };
        switch (list) {
        case 0: for (int i = 0; i < behavior->GetSubBehaviorCount(); ++i) add(behavior->GetSubBehavior(i)); break;
        case 1: for (int i = 0; i < behavior->GetSubBehaviorLinkCount(); ++i) add(behavior->GetSubBehaviorLink(i)); break;
        case 2: for (int i = 0; i < behavior->GetParameterOperationCount(); ++i) add(behavior->GetParameterOperation(i)); break;
        case 3: for (int i = 0; i < behavior->GetInputParameterCount(); ++i) add(behavior->GetInputParameter(i)); break;
        case 4: for (int i = 0; i < behavior->GetOutputParameterCount(); ++i) add(behavior->GetOutputParameter(i)); break;
        case 5: for (int i = 0; i < behavior->GetLocalParameterCount(); ++i) add(behavior->GetLocalParameter(i)); break;
        case 6: for (int i = 0; i < behavior->GetInputCount(); ++i) add(behavior->GetInput(i)); break;
        default: for (int i = 0; i < behavior->GetOutputCount(); ++i) add(behavior->GetOutput(i)); break;
        }
        return objects;
    };
    std::mt19937 random(7214);
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
    const auto chunkOf = [&](const std::vector<int32_t>& words) {
        OXStateChunk* chunk = CreateOXStateChunk(OXCID_BEHAVIOR, &file);
        chunk->StartWrite();
        chunk->SetDataVersion(CurrentLayoutVersion);
        chunk->WriteIdentifier(LayoutIdentifier);
        for (const int32_t word : words)
            chunk->WriteInt(word);
        chunk->CloseChunk();
        return chunk;
    };
    int keptCount = 0;
    bool wasBlock = false;
    for (int round = 0; round < 1500; ++round) {
        SCOPED_TRACE(round);
        const bool block = pick(3) == 0;
        uint32_t header = block ? OXBEHAVIOR_PROTOTYPE : 0;
        if (pick(2))
            header |= HeaderPriority;
        if (pick(2))
            header |= HeaderClass;
        if (pick(3) == 0)
            header |= OXBEHAVIOR_TARGETABLE;
        std::vector<int32_t> words = {static_cast<int32_t>(header)};
        if (block)
            words.insert(words.end(), {pick(1000), pick(1000), 1});
        if (header & HeaderPriority)
            words.push_back(pick(20) - 10);
        if (header & HeaderClass)
            words.push_back(OXCID_BEOBJECT);
        if (header & OXBEHAVIOR_TARGETABLE)
            words.push_back(pick(tableSize));
        uint32_t content = pick(4) == 0 ? 0x1u << pick(32) : 0;
        for (const auto& list : lists)
            if (pick(3) != 0)
                content |= list.first;
        words.push_back(static_cast<int32_t>(content));
        for (const auto& list : lists) {
            if (!(content & list.first))
                continue;
            const int count = pick(8) == 0 ? -1 : pick(7);
            words.push_back(count);
            for (int index = 0; index < count; ++index)
                words.push_back(pick(tableSize + 4) - 2);
        }
        if (pick(6) == 0)
            words.resize(static_cast<size_t>(pick(static_cast<int>(words.size()) + 1)));
        OXStateChunk* chunk = chunkOf(words);
        OXStateChunk* twin = chunkOf(words);
        // The former route: each list read and kept in turn. A list the
        // content leaves out keeps what it held; a block holds no graph lists.
        std::vector<std::vector<OXObject*>> expected(8);
        for (int list = 0; list < 8; ++list)
            if (list >= 3 || !(block || wasBlock))
                expected[static_cast<size_t>(list)] = held(list);
        wasBlock = block;
        twin->StartRead();
        ASSERT_EQ(twin->SeekIdentifier(LayoutIdentifier), 1);
        const uint32_t readHeader = twin->ReadDword();
        if (readHeader & OXBEHAVIOR_PROTOTYPE) {
            twin->ReadGuid();
            twin->ReadDword();
        }
        if (readHeader & HeaderPriority)
            twin->ReadInt();
        if (readHeader & HeaderClass)
            twin->ReadInt();
        if (readHeader & OXBEHAVIOR_TARGETABLE)
            twin->ReadObject(m_Context);
        const uint32_t readContent = twin->ReadDword();
        const bool graph = !(readHeader & OXBEHAVIOR_PROTOTYPE);
        for (int list = 0; list < 8; ++list) {
            if (!(readContent & lists[list].first))
                continue;
            if (list < 3 && !graph) {
                twin->ReadXObjectArray();
                continue;
            }
            expected[static_cast<size_t>(list)].clear();
            XArray<OXObject*> read;
            twin->ReadXObjectArray(m_Context, read);
            for (OXObject* object : read)
                if (OXIsChildClassOf(object, lists[list].second))
                    expected[static_cast<size_t>(list)].push_back(object);
        }
        ASSERT_EQ(behavior->Load(chunk, &file), OX_OK);
        for (int list = 0; list < 8; ++list) {
            ASSERT_EQ(held(list), expected[static_cast<size_t>(list)]) << list;
            keptCount += static_cast<int>(expected[static_cast<size_t>(list)].size());
        }
        DeleteOXStateChunk(chunk);
        DeleteOXStateChunk(twin);
    }
    EXPECT_GT(keptCount, 1000);
    // The behavior lets the pooled objects go before it is destroyed.
    std::vector<int32_t> empty = {0, static_cast<int32_t>(0x100 | 0x80000 | 0x4000 | 0x200 | 0x400 | 0x20000 | 0x800 | 0x1000)};
    empty.insert(empty.end(), 8, 0);
    OXStateChunk* clearing = chunkOf(empty);
    ASSERT_EQ(behavior->Load(clearing, &file), OX_OK);
    DeleteOXStateChunk(clearing);
    for (int list = 0; list < 8; ++list)
        EXPECT_TRUE(held(list).empty()) << list;
}

// A stored value of a fixed-size type loads as the former route made it: a
// block of the type's size, cleared, then as many stored bytes as fit;
// random types, stored sizes shorter, equal and longer, parameters fresh or
// already of the type or of another one.
TEST_F(OXFileLoadSaveTest, AFixedSizeValueLoadsAsTheClearedBlockWithTheStoredBytesThatFit)
{
    constexpr uint32_t TypeAndValueIdentifier = 0x40;
    constexpr uint32_t FormBuffer = 1;
    OXParameterManager* manager = m_Context->GetParameterManager();
    ASSERT_NE(manager, nullptr);
    const OXGUID types[] = {OXTYPE_INT,   OXTYPE_FLOAT,      OXTYPE_BOOL,   OXTYPE_VECTOR, OXTYPE_2DVECTOR,
                            OXTYPE_COLOR, OXTYPE_QUATERNION, OXTYPE_MATRIX, OXTYPE_RECT,   OXTYPE_BOX};
    std::mt19937 random(7215);
    const auto pick = [&random](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
    std::vector<OXParameter*> parameters;
    for (int index = 0; index < 6; ++index)
        parameters.push_back(static_cast<OXParameter*>(m_Context->CreateObject(OXCID_PARAMETER, "value")));
    int checked = 0;
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const OXGUID guid = types[pick(static_cast<int>(std::size(types)))];
        const OXParameterTypeDesc* type = manager->GetParameterTypeDescription(guid);
        ASSERT_NE(type, nullptr);
        OXParameter* parameter = parameters[static_cast<size_t>(pick(static_cast<int>(parameters.size())))];
        if (pick(4) == 0)
            parameter->SetType(manager->ParameterGuidToType(types[pick(static_cast<int>(std::size(types)))]));
        std::vector<uint8_t> stored(static_cast<size_t>(pick(3) == 0 ? type->DefaultSize : pick(80)));
        for (uint8_t& byte : stored)
            byte = static_cast<uint8_t>(1 + pick(255));
        OXStateChunk* chunk = CreateOXStateChunk(OXCID_PARAMETER, nullptr);
        chunk->StartWrite();
        chunk->WriteIdentifier(TypeAndValueIdentifier);
        chunk->WriteGuid(guid);
        chunk->WriteDword(FormBuffer);
        chunk->WriteBuffer(static_cast<int>(stored.size()), stored.data());
        chunk->CloseChunk();
        const std::vector<uint8_t> before(static_cast<const uint8_t*>(parameter->GetReadDataPtr(0)),
                                          static_cast<const uint8_t*>(parameter->GetReadDataPtr(0)) +
                                              (parameter->GetReadDataPtr(0) ? parameter->GetDataSize() : 0));
        ASSERT_EQ(parameter->Load(chunk, nullptr), OX_OK);
        DeleteOXStateChunk(chunk);
        ASSERT_EQ(parameter->GetGUID(), guid);
        std::vector<uint8_t> expected;
        if (stored.empty()) {
            // Nothing stored: the value the type's change left.
            ASSERT_EQ(parameter->GetDataSize(), type->DefaultSize);
            continue;
        }
        expected.assign(static_cast<size_t>(type->DefaultSize), 0);
        std::memcpy(expected.data(), stored.data(), std::min(stored.size(), expected.size()));
        ASSERT_EQ(parameter->GetDataSize(), type->DefaultSize);
        const auto* value = static_cast<const uint8_t*>(parameter->GetReadDataPtr(0));
        ASSERT_NE(value, nullptr);
        ASSERT_EQ(std::vector<uint8_t>(value, value + parameter->GetDataSize()), expected)
            << "stored " << stored.size() << " bytes, held " << before.size();
        ++checked;
    }
    EXPECT_GT(checked, 2000);
}

TEST_F(OXFileLoadSaveTest, RoundTripKeepsNamesValuesAndRemapsReferences)
{
    for (const OX_FILE_WRITEMODE mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        const std::vector<uint8_t> bytes = SavedComposition(mode);
        // New objects first, so the loaded ones cannot get their saved ids back.
        for (int index = 0; index < 5; ++index)
            m_Context->CreateObject(ProbeObject::m_ClassID, "filler");

        OXObjectArray loaded;
        ASSERT_EQ(LoadBytes(bytes, &loaded), OX_OK);
        auto* first = Named<ProbeObject>("first", ProbeObject::m_ClassID);
        auto* middle = Named<ProbeObject>("middle", ProbeObject::m_ClassID);
        auto* last = Named<ProbeObject>("last", ProbeObject::m_ClassID);
        ASSERT_TRUE(first && middle && last);
        EXPECT_EQ(first->Value, 1);
        EXPECT_EQ(last->Value, 3);
        EXPECT_EQ(first->Target, middle->GetID());
        EXPECT_EQ(middle->Target, last->GetID());
        EXPECT_EQ(last->Target, 0u);

        auto* team = Named<OXGroup>("team", OXCID_GROUP);
        ASSERT_NE(team, nullptr);
        ASSERT_EQ(team->GetObjectCount(), 2);
        EXPECT_EQ(team->GetObjectA(0), Named<OXGroup>("red", OXCID_GROUP));
        EXPECT_EQ(team->GetObjectA(1), Named<OXGroup>("blue", OXCID_GROUP));

        auto* score = Named<OXParameterLocal>("score", OXCID_PARAMETERLOCAL);
        ASSERT_NE(score, nullptr);
        int value = 0;
        score->GetValue(&value);
        EXPECT_EQ(value, 42);

        // The loaded list holds the behavioural objects, not parameters or probes.
        EXPECT_TRUE(loaded.PtrSeek(team));
        EXPECT_FALSE(loaded.PtrSeek(score));
        EXPECT_FALSE(loaded.PtrSeek(first));
        EXPECT_EQ(m_Context->IsInLoad(), 0);
        m_Context->ClearAll();
    }
}

// The chunks of a load read the data section in place. Loaded and saved
// again (ids renumbered), then once more, a composition gives the same bytes
// each time, packed or not.
TEST_F(OXFileLoadSaveTest, ALoadedCompositionSavesToTheSameBytes)
{
    for (const OX_FILE_WRITEMODE mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        std::vector<uint8_t> bytes = SavedComposition(mode);
        std::vector<uint8_t> previous;
        for (int generation = 0; generation < 3; ++generation) {
            ASSERT_EQ(LoadBytes(bytes), OX_OK);
            OXObjectArray roots;
            for (const char* name : {"first", "team"})
                roots.InsertRear(m_Context->GetObjectByName(name));
            roots.InsertRear(Named<OXParameterLocal>("score", OXCID_PARAMETERLOCAL));
            const fs::path path = m_Folder / "again.olc";
            ASSERT_EQ(Save(path, roots), OX_OK);
            m_Context->ClearAll();
            previous = bytes;
            bytes = ReadBytes(path);
            ASSERT_EQ(bytes.size(), previous.size());
        }
        EXPECT_EQ(bytes, previous);
    }
}

// A load makes its objects and their names in one arena: objects destroyed
// one by one, renamed or cleared with the context all give it back, and it
// goes with the last of them; a second load has its own.
TEST_F(OXFileLoadSaveTest, ALoadsObjectsGiveTheirArenaBackHoweverTheyGo)
{
    const int before = OXLiveObjectArenaCount();
    const std::vector<uint8_t> bytes = SavedComposition(1);
    EXPECT_EQ(OXLiveObjectArenaCount(), before);
    ASSERT_EQ(LoadBytes(bytes), OX_OK);
    EXPECT_EQ(OXLiveObjectArenaCount(), before + 1);
    auto* first = Named<ProbeObject>("first", ProbeObject::m_ClassID);
    auto* middle = Named<ProbeObject>("middle", ProbeObject::m_ClassID);
    ASSERT_TRUE(first && middle);
    EXPECT_EQ(first->Target, middle->GetID());
    middle->SetName("renamed");
    m_Context->DestroyObject(first);
    m_Context->DestroyObject(Named<OXGroup>("red", OXCID_GROUP));

    ASSERT_EQ(LoadBytes(bytes), OX_OK);
    EXPECT_EQ(OXLiveObjectArenaCount(), before + 2);
    EXPECT_STREQ(middle->GetName(), "renamed");
    m_Context->ClearAll();
    EXPECT_EQ(OXLiveObjectArenaCount(), before);
}

// Objects a load names borrow the table's names: each object made has its
// entry's name (most of them the entry's own bytes), and keeps it while the
// file that read the table is let go before or after the objects, while
// some are renamed and destroyed, and while a second load reads the same
// names again; the arenas go with the last of their objects.
TEST_F(OXFileLoadSaveTest, ObjectsNamedFromTheirTableKeepTheirNamesPastTheFileThatReadIt)
{
    const int before = OXLiveObjectArenaCount();
    const std::vector<uint8_t> bytes = SavedComposition(1);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::pair<OXObject*, std::string>> named;
        int borrowed = 0;
        std::vector<OXFile*> files;
        for (int load = 0; load < 2; ++load) {
            auto* file = new OXFile(m_Context);
            ASSERT_EQ(file->Load(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), OX_OK);
            for (const OXFileObject& entry : file->m_FileObjects) {
                OXObject* object = entry.CreatedObject ? m_Context->GetObjectA(entry.CreatedObject) : nullptr;
                if (!object || !entry.Name || entry.Options != OXFileObjectLoad)
                    continue;
                ASSERT_STREQ(object->GetName(), entry.Name);
                borrowed += object->GetName() == entry.Name ? 1 : 0;
                named.emplace_back(object, entry.Name);
            }
            files.push_back(file);
            if ((round & 1) == 0) {
                delete files.back();
                files.pop_back();
            }
        }
        EXPECT_GT(borrowed, static_cast<int>(named.size()) / 2);
        std::mt19937 random(static_cast<uint32_t>(round));
        for (size_t index = 0; index < named.size(); ++index) {
            auto& [object, name] = named[index];
            ASSERT_STREQ(object->GetName(), name.c_str());
            if (random() % 3 == 0) {
                name = "renamed " + std::to_string(index);
                object->SetName(name.c_str());
            }
        }
        for (auto& [object, name] : named)
            ASSERT_STREQ(object->GetName(), name.c_str());
        if (round < 2) {
            m_Context->ClearAll();
            for (OXFile* file : files)
                delete file;
        } else {
            for (OXFile* file : files)
                delete file;
            for (auto& [object, name] : named)
                ASSERT_STREQ(object->GetName(), name.c_str());
            m_Context->ClearAll();
        }
        EXPECT_EQ(OXLiveObjectArenaCount(), before);
    }
}

// Copies of objects that borrow their table names have names of their own:
// they keep them once every object the load made is destroyed and its file
// let go, which frees the arena and the names it took.
TEST_F(OXFileLoadSaveTest, CopiesOfObjectsNamedFromTheirTableOutliveTheLoadsObjects)
{
    const int before = OXLiveObjectArenaCount();
    const std::vector<uint8_t> bytes = SavedComposition(1);
    auto* file = new OXFile(m_Context);
    ASSERT_EQ(file->Load(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), OX_OK);
    std::vector<OX_ID> made;
    std::vector<std::pair<OX_ID, std::string>> copies;
    for (const OXFileObject& entry : file->m_FileObjects) {
        OXObject* object = entry.CreatedObject ? m_Context->GetObjectA(entry.CreatedObject) : nullptr;
        if (!object)
            continue;
        made.push_back(entry.CreatedObject);
        if (entry.Options != OXFileObjectLoad || !entry.Name || object->GetName() != entry.Name)
            continue;
        OXObject* copy = m_Context->CopyObject(object);
        ASSERT_NE(copy, nullptr);
        if (copy->GetName()) {
            EXPECT_NE(copy->GetName(), entry.Name);
            copies.emplace_back(copy->GetID(), copy->GetName());
        }
    }
    ASSERT_FALSE(copies.empty());
    for (const OX_ID id : made)
        if (m_Context->GetObjectA(id))
            m_Context->DestroyObject(id);
    delete file;
    EXPECT_EQ(OXLiveObjectArenaCount(), before);
    for (auto& [id, name] : copies) {
        OXObject* copy = m_Context->GetObjectA(id);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy->GetName(), name.c_str());
    }
    m_Context->ClearAll();
}

// A load takes its objects' creation serials in one run: no serial is 0 or
// one another object has, whether it was made before the load, inside it or
// after it, and two loads take two runs.
TEST_F(OXFileLoadSaveTest, ALoadsObjectsTakeSerialsNoOtherObjectHas)
{
    const std::vector<uint8_t> bytes = SavedComposition(1);
    std::vector<std::pair<uint32_t, std::string>> serials;
    const auto made = [&](const char* name) {
        OXObject* object = m_Context->CreateObject(OXCID_PARAMETERLOCAL, name);
        ASSERT_NE(object, nullptr);
        serials.emplace_back(object->GetCreationSerial(), name);
    };
    made("before");
    for (int load = 0; load < 2; ++load) {
        OXFile file(m_Context);
        ASSERT_EQ(file.Load(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), OX_OK);
        int loaded = 0;
        for (const OXFileObject& entry : file.m_FileObjects)
            if (OXObject* object = entry.CreatedObject ? m_Context->GetObjectA(entry.CreatedObject) : nullptr) {
                serials.emplace_back(object->GetCreationSerial(), "load " + std::to_string(load));
                ++loaded;
            }
        ASSERT_GE(loaded, 4);
        made(load == 0 ? "between" : "after");
    }
    std::sort(serials.begin(), serials.end());
    EXPECT_NE(serials.front().first, 0u) << serials.front().second;
    for (size_t index = 1; index < serials.size(); ++index)
        EXPECT_NE(serials[index].first, serials[index - 1].first)
            << serials[index].second << " and " << serials[index - 1].second;
    m_Context->ClearAll();
}

// The passes after the objects' loads pass by objects of other classes
// without reading them while no object has gone since they were made; once
// one has, every entry is asked again, so no pass reaches an object destroyed
// by an earlier one.
TEST_F(OXFileLoadSaveTest, AnObjectDestroyedWhileTheLoadEndsIsNotReachedAfter)
{
    OXObjectArray objects;
    objects.InsertRear(MakeProbe("victim before", 1));
    objects.InsertRear(MakeProbe("reaper", ProbeObject::ReaperValue));
    objects.InsertRear(MakeProbe("victim after", 2));
    auto* owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "owner"));
    auto* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "script"));
    ASSERT_TRUE(owner && script);
    script->SetType(1);
    owner->AddScript(script);
    objects.InsertRear(owner);
    const fs::path path = m_Folder / "reaper.olc";
    ASSERT_EQ(Save(path, objects), OX_OK);
    m_Context->ClearAll();

    ProbeObject::PostLoads.clear();
    ASSERT_EQ(LoadBytes(ReadBytes(path)), OX_OK);
    EXPECT_EQ(ProbeObject::PostLoads, std::vector<std::string>({ "victim before", "reaper" }));
    EXPECT_EQ(m_Context->GetObjectByName("victim before"), nullptr);
    EXPECT_EQ(m_Context->GetObjectByName("victim after"), nullptr);
    owner = OXBeObject::Cast(m_Context->GetObjectByName("owner"));
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->GetScriptCount(), 1);
    EXPECT_EQ(owner->GetScript(0)->GetOwner(), owner);
}

int CountLoadProgress(OXUICallbackStruct& parameters, void* count)
{
    if (parameters.Reason == OXUIM_LOADSAVEPROGRESS)
        *static_cast<int*>(count) = static_cast<int>(parameters.Param1);
    return 0;
}

// The load reads each object through the id table, as creation recorded it
// only while no object has left the table: objects destroyed by an earlier
// object's load, or by the host while later objects are made, are not
// loaded, and those left load as ever.
TEST_F(OXFileLoadSaveTest, ObjectsThatLeaveTheTableWhileTheLoadRunsAreNotLoaded)
{
    OXObjectArray objects;
    objects.InsertRear(MakeProbe("victim before", 1));
    objects.InsertRear(MakeProbe("killer", ProbeObject::LoadReaperValue));
    objects.InsertRear(MakeProbe("victim after", 2));
    objects.InsertRear(MakeProbe("keeper", 7));
    const fs::path path = m_Folder / "killer.olc";
    ASSERT_EQ(Save(path, objects), OX_OK);
    m_Context->ClearAll();

    // An object is counted as loaded only once its Load has been called.
    int loadsCounted = 0;
    m_Context->SetInterfaceMode(1, CountLoadProgress, &loadsCounted);
    ProbeObject::Loads.clear();
    ProbeObject::PostLoads.clear();
    ASSERT_EQ(LoadBytes(ReadBytes(path)), OX_OK);
    m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
    EXPECT_EQ(loadsCounted, 3);
    EXPECT_EQ(ProbeObject::Loads, std::vector<std::string>({ "victim before", "killer", "keeper" }));
    EXPECT_EQ(ProbeObject::PostLoads, std::vector<std::string>({ "killer", "keeper" }));
    EXPECT_EQ(m_Context->GetObjectByName("victim after"), nullptr);
    auto* keeper = Named<ProbeObject>("keeper", ProbeObject::m_ClassID);
    ASSERT_NE(keeper, nullptr);
    EXPECT_EQ(keeper->Value, 7);
}

// Answers a name clash by destroying the object the name is taken by.
class ClearingManager : public OXInterfaceModeManager
{
public:
    explicit ClearingManager(OXContext* context) : OXInterfaceModeManager(context, "Clearing")
    {
        context->RegisterNewManager(this);
    }
    int AskNameClash(const char* name, OX_CLASSID classId) override
    {
        if (OXObject* taken = m_Context->GetObjectByNameAndClass(name, classId))
            m_Context->DestroyObject(taken);
        return OX_NAMECLASH_CREATE;
    }
};

TEST_F(OXFileLoadSaveTest, AnObjectTheHostDestroysWhileLaterObjectsAreMadeIsNotLoaded)
{
    OXObjectArray objects;
    objects.InsertRear(MakeProbe("twin", 1));
    objects.InsertRear(MakeProbe("keeper", 7));
    objects.InsertRear(MakeProbe("twin", 2));
    const fs::path path = m_Folder / "twins.olc";
    ASSERT_EQ(Save(path, objects), OX_OK);
    m_Context->ClearAll();

    new ClearingManager(m_Context);
    constexpr OX_LOAD_FLAGS AskOnNameClash = 0x08;
    ProbeObject::Loads.clear();
    ProbeObject::PostLoads.clear();
    int loadsCounted = 0;
    m_Context->SetInterfaceMode(1, CountLoadProgress, &loadsCounted);
    ASSERT_EQ(LoadBytes(ReadBytes(path), nullptr, AskOnNameClash), OX_OK);
    m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
    EXPECT_EQ(loadsCounted, 2);
    EXPECT_EQ(ProbeObject::Loads, std::vector<std::string>({ "keeper", "twin" }));
    EXPECT_EQ(ProbeObject::PostLoads, std::vector<std::string>({ "keeper", "twin" }));
    ASSERT_EQ(m_Context->GetObjectsCountByClassID(ProbeObject::m_ClassID), 2);
    auto* twin = Named<ProbeObject>("twin", ProbeObject::m_ClassID);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->Value, 2);
}

// A large packed composition: its data section inflates while header 1 is
// read, and its header 1 deflates while the data section is gathered. The
// loaded objects, what a damaged data section reports and the saved bytes
// are those of the load that inflates the data itself and of one deflate
// after the other.
TEST_F(OXFileLoadSaveTest, ALargeCompositionInflatesAndDeflatesItsSectionsApartAlike)
{
    m_Context->SetFileWriteMode(1);
    OXObjectArray saved;
    for (int index = 0; index < 10000; ++index) {
        const std::string name = "probe " + std::to_string(index);
        ProbeObject* probe = MakeProbe(name.c_str(), index * 7);
        if (index > 0 && index % 10 == 0)
            probe->Target = m_Context->GetObjectByName(("probe " + std::to_string(index - 1)).c_str())->GetID();
        saved.InsertRear(probe);
    }
    const fs::path path = m_Folder / "large.olc";
    ASSERT_EQ(Save(path, saved), OX_OK);
    saved.Clear();
    m_Context->ClearAll();
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const int hdr1Packed = static_cast<int>(ReadWord(bytes, 28));
    const int dataPacked = static_cast<int>(ReadWord(bytes, 32));
    const int dataUnpacked = static_cast<int>(ReadWord(bytes, 36));
    const int hdr1Unpacked = static_cast<int>(ReadWord(bytes, 60));
    ASSERT_GE(hdr1Unpacked, 64 * 1024);
    ASSERT_GE(dataUnpacked, 256 * 1024);
    ASSERT_NE(hdr1Packed, hdr1Unpacked);
    ASSERT_NE(dataPacked, dataUnpacked);

    // Each section is what one deflate of its inflated bytes gives.
    for (const auto& [at, packed, unpacked] : {std::tuple{64, hdr1Packed, hdr1Unpacked},
                                               std::tuple{64 + hdr1Packed, dataPacked, dataUnpacked}}) {
        void* inflated = OXUnPackData(unpacked, bytes.data() + at, packed);
        ASSERT_NE(inflated, nullptr);
        int repackedSize = 0;
        void* repacked = OXPackData(inflated, unpacked, repackedSize, m_Context->GetCompressionLevel());
        ASSERT_EQ(repackedSize, packed);
        EXPECT_EQ(std::memcmp(repacked, bytes.data() + at, static_cast<size_t>(packed)), 0);
        OXDeletePointer(inflated);
        OXDeletePointer(repacked);
    }

    struct Outcome
    {
        OXERROR Result;
        std::string Part;
        int64_t Offset;
        std::string What;
        int Objects;
        int Value;
    };
    // inflateAhead false: the inflated bytes are dropped before the data is
    // read, so the load inflates the section itself, as it always did.
    const auto load = [&](const std::vector<uint8_t>& file, bool inflateAhead) {
        OXFile reader(m_Context);
        OXERROR result = reader.OpenMemory(file.data(), static_cast<int>(file.size()), 0);
        if (result == OX_OK) {
            if (!inflateAhead) {
                OXDeletePointer(reader.m_DataAhead.Bytes);
                reader.m_DataAhead = OXFileDataAhead();
            }
            result = reader.LoadFileData(nullptr);
        }
        auto* probe = Named<ProbeObject>("probe 4321", ProbeObject::m_ClassID);
        Outcome outcome{result, reader.GetDamage().Part.CStr() ? reader.GetDamage().Part.CStr() : "",
                        reader.GetDamage().Offset, reader.GetDamage().What.CStr() ? reader.GetDamage().What.CStr() : "",
                        m_Context->GetObjectsCountByClassID(ProbeObject::m_ClassID), probe ? probe->Value : -1};
        m_Context->ClearAll();
        return outcome;
    };
    const auto expectAlike = [&](const std::vector<uint8_t>& file) {
        const Outcome ahead = load(file, true);
        const Outcome alone = load(file, false);
        EXPECT_EQ(ahead.Result, alone.Result);
        EXPECT_EQ(ahead.Part, alone.Part);
        EXPECT_EQ(ahead.Offset, alone.Offset);
        EXPECT_EQ(ahead.What, alone.What);
        EXPECT_EQ(ahead.Objects, alone.Objects);
        EXPECT_EQ(ahead.Value, alone.Value);
        return ahead;
    };
    const Outcome whole = expectAlike(bytes);
    EXPECT_EQ(whole.Result, OX_OK);
    EXPECT_EQ(whole.Objects, 10000);
    EXPECT_EQ(whole.Value, 4321 * 7);

    // Loaded and saved again, the same bytes.
    {
        OXFile reader(m_Context);
        ASSERT_EQ(reader.Load(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), OX_OK);
        OXObjectArray roots;
        const OX_ID* ids = m_Context->GetObjectsListByClassID(ProbeObject::m_ClassID);
        for (int index = 0; index < m_Context->GetObjectsCountByClassID(ProbeObject::m_ClassID); ++index)
            roots.InsertRear(m_Context->GetObjectA(ids[index]));
        const fs::path again = m_Folder / "again.olc";
        ASSERT_EQ(Save(again, roots), OX_OK);
        EXPECT_EQ(ReadBytes(again), bytes);
        roots.Clear();
        m_Context->ClearAll();
    }

    // Damaged packed data (the checksum sealed over it again), cut short,
    // and a header 1 that does not inflate with a data section that does.
    uint32_t seed = 72;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<uint8_t> damaged = bytes;
        const size_t at = 64 + static_cast<size_t>(hdr1Packed) + next() % static_cast<uint32_t>(dataPacked);
        for (int flip = 0; flip <= round % 4; ++flip)
            damaged[std::min(at + flip * 97, damaged.size() - 1)] ^= static_cast<uint8_t>(1 + next() % 255);
        Reseal(damaged);
        expectAlike(damaged);
    }
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 100);
    EXPECT_NE(expectAlike(cut).Result, OX_OK);
    std::vector<uint8_t> badHeader1 = bytes;
    badHeader1[64 + 10] ^= 0x5A;
    Reseal(badHeader1);
    EXPECT_NE(expectAlike(badHeader1).Result, OX_OK);

    // A section whose sizes go wrong at each boundary, or that ends early,
    // packed and sealed again: what the load reads of the bytes inflated
    // ahead is what it reads of the bytes it inflates itself.
    {
        void* unpacked = OXUnPackData(dataUnpacked, bytes.data() + 64 + hdr1Packed, dataPacked);
        ASSERT_NE(unpacked, nullptr);
        const uint8_t* const inflated = static_cast<uint8_t*>(unpacked);
        const std::vector<uint8_t> section(inflated, inflated + dataUnpacked);
        OXDeletePointer(unpacked);
        OXFile layout(m_Context);
        ASSERT_EQ(layout.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), 0), OX_OK);
        ASSERT_EQ(layout.ReadFileData(&layout.m_Parser), OX_OK);
        const std::vector<int> sizesAt(layout.m_ChunkOffsets.Begin(), layout.m_ChunkOffsets.End());
        ASSERT_EQ(sizesAt.size(), 10000u);
        layout.ClearData();
        const auto sealed = [&](const std::vector<uint8_t>& data) {
            int packedSize = 0;
            void* packed = OXPackData(data.data(), static_cast<int>(data.size()), packedSize,
                                      m_Context->GetCompressionLevel());
            std::vector<uint8_t> file(bytes.begin(), bytes.begin() + 64 + hdr1Packed);
            file.insert(file.end(), static_cast<uint8_t*>(packed), static_cast<uint8_t*>(packed) + packedSize);
            file.insert(file.end(), bytes.begin() + 64 + hdr1Packed + dataPacked, bytes.end());
            OXDeletePointer(packed);
            PutWord(file, 32, static_cast<uint32_t>(packedSize));
            PutWord(file, 36, static_cast<uint32_t>(data.size()));
            Reseal(file);
            return file;
        };
        const auto withSize = [&](int at, int32_t size) {
            std::vector<uint8_t> data = section;
            std::memcpy(data.data() + at, &size, sizeof(size));
            return sealed(data);
        };
        const int first = sizesAt.front();
        const int middle = sizesAt[sizesAt.size() / 2];
        const int last = sizesAt.back();
        // Objects -1: refused. A section that ends before an entry's size
        // reads the sizes it lacks as 0, so those entries make no object.
        const std::vector<std::pair<std::vector<uint8_t>, int>> damaged = {
            {withSize(first, dataUnpacked), -1},
            {withSize(middle, -1), -1},
            {withSize(middle, dataUnpacked - middle - 3), -1},
            {withSize(last, dataUnpacked - last - 3), -1},
            {sealed(std::vector<uint8_t>(section.begin(), section.end() - 8)), -1},
            {sealed(std::vector<uint8_t>(section.begin(), section.begin() + last + 2)), 9999},
            {sealed(std::vector<uint8_t>(section.begin(), section.begin() + middle)), 5000},
        };
        for (size_t index = 0; index < damaged.size(); ++index) {
            SCOPED_TRACE(index);
            const Outcome outcome = expectAlike(damaged[index].first);
            if (damaged[index].second < 0) {
                EXPECT_NE(outcome.Result, OX_OK);
                EXPECT_EQ(outcome.Part, "data section");
                EXPECT_EQ(outcome.Objects, 0);
            } else {
                EXPECT_EQ(outcome.Result, OX_OK);
                EXPECT_EQ(outcome.Objects, damaged[index].second);
            }
        }
        // The same section packed again loads whole.
        EXPECT_EQ(expectAlike(sealed(section)).Objects, 10000);
    }

    // Its data section inflates while the checksum is summed: bytes that
    // fail the checksum are refused as before, and what they inflated to is
    // dropped with them, at the first byte, the middle and the last.
    for (const int at : {0, dataPacked / 2, dataPacked - 1}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> unsealed = bytes;
        unsealed[static_cast<size_t>(64 + hdr1Packed + at)] ^= 0x5A;
        const Outcome refused = expectAlike(unsealed);
        EXPECT_EQ(refused.Result, OXERR_CRCERROR);
        EXPECT_EQ(refused.Offset, OXFileChecksumOffset);
        EXPECT_EQ(refused.Objects, 0);
        OXFile reader(m_Context);
        EXPECT_EQ(reader.OpenMemory(unsealed.data(), static_cast<int>(unsealed.size()), 0), OXERR_CRCERROR);
        EXPECT_EQ(reader.m_DataAhead.Bytes, nullptr);
    }

    // Opened and never read: the inflated bytes go with the file.
    OXFile opened(m_Context);
    EXPECT_EQ(opened.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), 0), OX_OK);
    EXPECT_NE(opened.m_DataAhead.Bytes, nullptr);
}

// An operation's chunk names its two inputs and its output: a file holding
// the graph holds them too, and the loaded operation is wired to their copies.
// The remaps of a load pass by the chunks that hold nothing to remap,
// knowing them from the read of the data section: loaded so, a composition
// of probes that refer to each other and owners whose attributes are
// renumbered in the loading context gives what a load that asks every chunk
// gives, read through and saved again.
TEST_F(OXFileLoadSaveTest, RemapsPassingByChunksWithNothingToRemapGiveWhatAskingEveryChunkGives)
{
    OXAttributeManager* attributes = m_Context->GetAttributeManager();
    ASSERT_NE(attributes, nullptr);
    const char* const typeNames[] = {"armour", "bonus", "colour", "door", "echo"};
    for (const char* name : typeNames)
        attributes->RegisterNewAttributeType(name, OXGUID(), OXCID_BEOBJECT, 0);
    m_Context->SetFileWriteMode(1);
    std::mt19937 random(7206);
    OXObjectArray saved;
    std::vector<ProbeObject*> probes;
    for (int index = 0; index < 600; ++index) {
        const std::string name = "probe " + std::to_string(index);
        ProbeObject* target = !probes.empty() && random() % 3 == 0 ? probes[random() % probes.size()] : nullptr;
        probes.push_back(MakeProbe(name.c_str(), index, target));
        saved.InsertRear(probes.back());
        if (index % 4 == 0) {
            auto* owner = static_cast<OXBeObject*>(
                m_Context->CreateObject(OXCID_BEOBJECT, ("owner " + std::to_string(index)).c_str()));
            for (const char* name : typeNames)
                if (random() % 2 == 0)
                    owner->SetAttribute(attributes->GetAttributeTypeByName(name));
            saved.InsertRear(owner);
        }
    }
    const fs::path path = m_Folder / "remaps.olc";
    ASSERT_EQ(Save(path, saved), OX_OK);
    saved.Clear();
    const std::vector<uint8_t> bytes = ReadBytes(path);

    // Loaded into a context whose attribute types lie elsewhere, then saved
    // again, with the list of the chunks to remap kept or dropped.
    const auto loadAndSave = [&](bool askEveryChunk, std::vector<std::string>& owners) {
        OXContext* context = nullptr;
        EXPECT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        OXAttributeManager* types = context->GetAttributeManager();
        types->RegisterNewAttributeType("first here", OXGUID(), OXCID_BEOBJECT, 0);
        for (int index = 4; index >= 0; --index)
            types->RegisterNewAttributeType(typeNames[index], OXGUID(), OXCID_BEOBJECT, 0);
        {
            OXFile file(context);
            EXPECT_EQ(file.OpenMemory(bytes.data(), static_cast<int>(bytes.size()), 0), OX_OK);
            EXPECT_EQ(file.ReadFileData(&file.m_Parser), OX_OK);
            EXPECT_EQ(file.m_ChunkRemaps.Size(), file.m_FileObjects.Size());
            if (askEveryChunk)
                file.m_ChunkRemaps.Clear();
            file.m_ReadFileDataDone = 1;
            EXPECT_EQ(file.LoadFileData(nullptr), OX_OK);
        }
        OXObjectArray roots;
        for (const OX_CLASSID classId : {ProbeObject::m_ClassID, OXCID_BEOBJECT}) {
            const OX_ID* ids = context->GetObjectsListByClassID(classId);
            for (int index = 0; ids && index < context->GetObjectsCountByClassID(classId); ++index) {
                OXObject* object = context->GetObjectA(ids[index]);
                roots.InsertRear(object);
                if (OXBeObject* owner = OXBeObject::Cast(object)) {
                    std::string line = owner->GetName();
                    for (int attribute = 0; attribute < owner->GetAttributeCount(); ++attribute)
                        line += std::string(" ") + types->GetAttributeNameByType(owner->GetAttributeType(attribute));
                    owners.push_back(line);
                } else if (auto* probe = static_cast<ProbeObject*>(object); probe->Target) {
                    owners.push_back(std::string(probe->GetName()) + " -> " +
                                     context->GetObjectA(probe->Target)->GetName());
                }
            }
        }
        const fs::path again = m_Folder / (askEveryChunk ? "every.olc" : "passed.olc");
        {
            OXFile file(context);
            EXPECT_EQ(file.StartSave(again.c_str(), 0xFFFFFFFF), OX_OK);
            file.SaveObjects(&roots, 0xFFFFFFFF);
            EXPECT_EQ(file.EndSave(), OX_OK);
        }
        roots.Clear();
        OXCloseContext(context);
        return ReadBytes(again);
    };
    std::vector<std::string> passedBy;
    std::vector<std::string> everyChunk;
    const std::vector<uint8_t> passed = loadAndSave(false, passedBy);
    EXPECT_EQ(passed, loadAndSave(true, everyChunk));
    EXPECT_EQ(passedBy, everyChunk);
    EXPECT_GT(passedBy.size(), 300u);
}

TEST_F(OXFileLoadSaveTest, GraphOperationsKeepTheirInputsAndOutput)
{
    const OXGUID floatType = OXTYPE_FLOAT;
    auto* owner = OXBeObject::Cast(m_Context->CreateObject(OXCID_BEOBJECT, "owner"));
    auto* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "script"));
    script->UseGraph();
    script->SetType(1);
    ASSERT_EQ(owner->AddScript(script), OX_OK);
    auto* operation =
        m_Context->CreateOXParameterOperation("sum", OXGUID(0x51A7E001, 1), floatType, floatType, floatType);
    ASSERT_NE(operation, nullptr);
    ASSERT_EQ(script->AddParameterOperation(operation), OX_OK);
    OXObjectArray saved;
    saved.InsertRear(owner);
    const fs::path path = m_Folder / "operation.olc";
    ASSERT_EQ(Save(path, saved), OX_OK);
    const int objects = m_Context->GetObjectCount();
    m_Context->ClearAll();

    const std::vector<uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(LoadBytes(bytes), OX_OK);
    EXPECT_EQ(m_Context->GetObjectCount(), objects);
    auto* loaded = Named<OXBehavior>("script", OXCID_BEHAVIOR);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetParameterOperationCount(), 1);
    OXParameterOperation* copy = loaded->GetParameterOperation(0);
    ASSERT_NE(copy, nullptr);
    for (OXObject* part : {static_cast<OXObject*>(copy->GetFirstOperand()),
                           static_cast<OXObject*>(copy->GetSecondOperand()), static_cast<OXObject*>(copy->GetResult())}) {
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(m_Context->GetObjectA(part->GetID()), part);
    }
    EXPECT_EQ(copy->GetFirstOperand()->GetGUID(), floatType);
    EXPECT_EQ(copy->GetResult()->GetGUID(), floatType);
}

TEST_F(OXFileLoadSaveTest, SavedBytesCarryMagicVersionSizesAndChecksum)
{
    for (const OX_FILE_WRITEMODE mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        const std::vector<uint8_t> bytes = SavedComposition(mode);
        ASSERT_GE(bytes.size(), 64u);
        EXPECT_EQ(std::memcmp(bytes.data(), "Orla Fi", 8), 0);
        EXPECT_EQ(ReadWord(bytes, 12), 0x13022002u);
        EXPECT_EQ(ReadWord(bytes, 16), 8u);
        EXPECT_EQ(ReadWord(bytes, 20), 0u);
        EXPECT_EQ(ReadWord(bytes, 24), static_cast<uint32_t>(mode));
        EXPECT_EQ(64u + ReadWord(bytes, 28) + ReadWord(bytes, 32), bytes.size());
        EXPECT_EQ(ReadWord(bytes, 8), FileChecksum(bytes));
        if (mode == 0) {
            EXPECT_EQ(ReadWord(bytes, 28), ReadWord(bytes, 60));
            EXPECT_EQ(ReadWord(bytes, 32), ReadWord(bytes, 36));
        } else {
            EXPECT_LT(ReadWord(bytes, 32), ReadWord(bytes, 36));
        }
    }
}

TEST_F(OXFileLoadSaveTest, TruncationAtEverySectionBoundaryIsRefused)
{
    const fs::path included = m_Folder / "notes.txt";
    WriteBytes(included, std::vector<uint8_t>(40, 'n'));
    for (const OX_FILE_WRITEMODE mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        const std::vector<uint8_t> bytes = SavedComposition(mode, included.c_str());
        const size_t hdr1End = 64 + ReadWord(bytes, 28);
        const size_t dataEnd = hdr1End + ReadWord(bytes, 32);
        ASSERT_EQ(dataEnd + 4 + 9 + 4 + 40, bytes.size());
        const size_t cuts[] = { 0,           4,           31,          32,           63,          64,
                                hdr1End - 1, hdr1End,     hdr1End + 1, dataEnd - 1,  dataEnd,     dataEnd + 2,
                                dataEnd + 4, dataEnd + 8, dataEnd + 13, dataEnd + 16, bytes.size() - 1 };
        for (const size_t cut : cuts) {
            SCOPED_TRACE(cut);
            const std::vector<uint8_t> truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            OXFile file(m_Context);
            const OXERROR result = file.Load(truncated.data(), static_cast<int>(truncated.size()), nullptr, 0);
            EXPECT_NE(result, OX_OK);
            EXPECT_NE(result, OXERR_PLUGINSMISSING);
        }
        EXPECT_EQ(m_Context->GetObjectByName("first"), nullptr);
        EXPECT_EQ(LoadBytes(bytes), OX_OK);
        m_Context->ClearAll();
    }
}

TEST_F(OXFileLoadSaveTest, FlippedCountsAndSizesAreRefused)
{
    const std::vector<uint8_t> bytes = SavedComposition(0);
    const size_t hdr1 = 64;
    const size_t objectCount = ReadWord(bytes, 44);
    ASSERT_GT(objectCount, 0u);
    // The first table entry's name length, then the words after the table.
    size_t tableEnd = hdr1;
    for (size_t entry = 0; entry < objectCount; ++entry)
        tableEnd += 16 + ReadWord(bytes, tableEnd + 12);
    const size_t dependencyCount = tableEnd;
    size_t includedSection = dependencyCount + 4;
    for (uint32_t list = 0; list < ReadWord(bytes, dependencyCount); ++list)
        includedSection += 8 + 8 * ReadWord(bytes, includedSection + 4);
    const size_t data = 64 + ReadWord(bytes, 28);
    const uint32_t managers = ReadWord(bytes, 40);
    ASSERT_GT(managers, 0u);

    struct Case
    {
        const char* Name;
        size_t Offset;
        uint32_t Value;
    };
    const Case cases[] = {
        { "header-1 size past the end", 28, 0x7FFFFFF0 },
        { "data size past the end", 32, 0x7FFFFFF0 },
        { "negative data size", 32, 0xFFFFFFFF },
        { "packed sizes without a packing mode", 36, ReadWord(bytes, 32) + 8 },
        { "object count", 44, 0x10000000 },
        { "negative object count", 44, 0x80000000 },
        { "manager count", 40, managers + 1000 },
        { "name length", hdr1 + 12, 0x7FFFFFFF },
        { "class id", hdr1 + 4, 0x7FFF },
        { "dependency lists", dependencyCount, 0x7FFFFFFF },
        { "included section size", includedSection, 0x7FFFFFFF },
        { "included files", includedSection + 4, 1000 },
        { "first manager chunk size", data + 8, 0x7FFFFFFF },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        std::vector<uint8_t> flipped = bytes;
        PutWord(flipped, test.Offset, test.Value);
        Reseal(flipped);
        EXPECT_NE(LoadBytes(flipped), OX_OK);
        EXPECT_EQ(m_Context->GetObjectByName("first"), nullptr);
    }

    // Without resealing, any changed byte fails the checksum.
    std::vector<uint8_t> changed = bytes;
    changed[data + 2] ^= 0x40;
    EXPECT_EQ(LoadBytes(changed), OXERR_CRCERROR);
    EXPECT_TRUE(ConsoleHas("Crc Error in m_File"));

    // A huge max id saved does not size anything: the ids present do.
    std::vector<uint8_t> hugeMaxId = bytes;
    PutWord(hugeMaxId, 48, 0x7FFFFFFF);
    Reseal(hugeMaxId);
    EXPECT_EQ(LoadBytes(hugeMaxId), OX_OK);
    EXPECT_NE(m_Context->GetObjectByName("first"), nullptr);
}

TEST_F(OXFileLoadSaveTest, HostileIncludedFileNamesAreRefused)
{
    const fs::path included = m_Folder / "inc.txt";
    WriteBytes(included, { 'x' });
    std::vector<uint8_t> bytes = SavedComposition(0, included.c_str());
    const size_t dataEnd = 64 + ReadWord(bytes, 28) + ReadWord(bytes, 32);
    const std::vector<std::string> hostile = { "../escaped", "a/b", "a\\b", "c:b", ".", "..", std::string("x\x01y"),
                                               "good.txt" };
    // Rewrite the announcement and the included files, which the checksum does not cover.
    size_t announcement = 64;
    for (uint32_t entry = 0; entry < ReadWord(bytes, 44); ++entry)
        announcement += 16 + ReadWord(bytes, announcement + 12);
    size_t lists = announcement + 4;
    for (uint32_t list = 0; list < ReadWord(bytes, announcement); ++list)
        lists += 8 + 8 * ReadWord(bytes, lists + 4);
    ASSERT_EQ(ReadWord(bytes, lists + 4), 1u);
    PutWord(bytes, lists + 4, static_cast<uint32_t>(hostile.size()));
    Reseal(bytes);
    bytes.resize(dataEnd);
    for (const std::string& name : hostile) {
        PutText(bytes, name);
        PutText(bytes, "payload");
    }

    const std::string temporary = m_Context->GetPathManager()->GetLumivoreTemporaryFolder().CStr();
    ASSERT_FALSE(temporary.empty());
    const fs::path outside = m_Folder / "outside.txt";
    EXPECT_EQ(LoadBytes(bytes), OX_OK);
    EXPECT_FALSE(fs::exists(m_Folder / "escaped"));
    EXPECT_FALSE(fs::exists(fs::path(temporary).parent_path() / "escaped"));
    EXPECT_FALSE(fs::exists(fs::path(temporary) / "b"));
    EXPECT_TRUE(ConsoleHas("refused"));
    EXPECT_EQ(ReadBytes(fs::path(temporary) / "good.txt"), std::vector<uint8_t>({ 'p', 'a', 'y', 'l', 'o', 'a', 'd' }));

    // A link planted under the name is not followed.
    fs::remove(fs::path(temporary) / "good.txt");
    WriteBytes(outside, { 'o' });
    fs::create_symlink(outside, fs::path(temporary) / "good.txt");
    m_Console.clear();
    m_Context->ClearAll();
    EXPECT_EQ(LoadBytes(bytes), OX_OK);
    EXPECT_EQ(ReadBytes(outside), std::vector<uint8_t>({ 'o' }));
    EXPECT_TRUE(ConsoleHas("could not be written"));

    // A name or content larger than what is left refuses the file.
    std::vector<uint8_t> overlong(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(dataEnd));
    PutInt(overlong, 1 << 20);
    EXPECT_EQ(LoadBytes(overlong), OXERR_INVALIDFILE);
}

TEST_F(OXFileLoadSaveTest, AFailingObjectLoadIsReportedAndTheOthersStillLoad)
{
    const std::vector<uint8_t> bytes = SavedComposition(0);
    ProbeObject::FailLoad = true;
    EXPECT_EQ(LoadBytes(bytes), OX_OK);
    EXPECT_TRUE(ConsoleHas("could not be loaded"));
    auto* team = Named<OXGroup>("team", OXCID_GROUP);
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->GetObjectCount(), 2);
}

// An object whose Load runs out of memory is recorded with what
// OXLoadObjectState answers for it (kept here as the oracle), and the others
// still load: random probes, those of an odd value running out.
TEST_F(OXFileLoadSaveTest, AnObjectLoadOutOfMemoryIsRecordedAsTheWrapperAnswersIt)
{
    std::mt19937 random(7216);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::vector<uint8_t> bytes = SavedRandomProbes(random, "memory.olc");
        ProbeObject::ThrowOnOddValues = true;
        ProbeObject* alone = MakeProbe("alone", 1);
        OXStateChunk* chunk = alone->Save(nullptr, 0);
        ASSERT_NE(chunk, nullptr);
        const OXERROR expected = OXLoadObjectState(alone, chunk, nullptr);
        EXPECT_EQ(expected, OXERR_OUTOFMEMORY);
        DeleteOXStateChunk(chunk);
        m_Context->DestroyObject(alone);
        m_Console.clear();
        OXFile file(m_Context);
        ASSERT_EQ(file.Load(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), OX_OK);
        ProbeObject::ThrowOnOddValues = false;
        std::vector<OX_ID> failed;
        for (const OXFileObjectFailure& failure : file.GetObjectFailures()) {
            EXPECT_EQ(failure.Error, expected);
            failed.push_back(failure.Object);
        }
        int odd = 0;
        const int probes = m_Context->GetObjectsCountByClassID(ProbeObject::m_ClassID);
        for (int index = 0; index < probes; ++index) {
            auto* probe = static_cast<ProbeObject*>(
                m_Context->GetObjectA(m_Context->GetObjectsListByClassID(ProbeObject::m_ClassID)[index]));
            const bool listed = std::find(failed.begin(), failed.end(), probe->GetID()) != failed.end();
            EXPECT_EQ(listed, probe->Value % 2 != 0) << probe->GetName();
            odd += probe->Value % 2 != 0 ? 1 : 0;
        }
        EXPECT_EQ(ConsoleHas("could not be loaded (error " + std::to_string(expected) + ")"), odd > 0);
    }
}

// The next entry whose chunk needs a remap of some kinds is the one a walk
// of every entry in turn (kept here as the oracle) stops at: random notes,
// mostly empty, at any alignment, from any start, for every set of kinds.
TEST(OXFileChunkRemaps, TheNextChunkToRemapIsTheOneAWalkOfEveryEntryFinds)
{
    std::mt19937 random(7217);
    std::vector<uint8_t> bytes(160);
    int found = 0;
    for (int round = 0; round < 20000; ++round) {
        SCOPED_TRACE(round);
        const int size = static_cast<int>(random() % 72);
        const int offset = static_cast<int>(random() % 8);
        const int density = 1 + static_cast<int>(random() % 40);
        for (int index = 0; index < size; ++index)
            bytes[static_cast<size_t>(offset + index)] =
                random() % static_cast<uint32_t>(density) == 0 ? static_cast<uint8_t>(random() % 4) : 0;
        // What lies past the notes is never read as one of them.
        for (int index = size; index < size + 8; ++index)
            bytes[static_cast<size_t>(offset + index)] = 3;
        const uint8_t kinds = static_cast<uint8_t>(random() % 4);
        const int start = static_cast<int>(random() % static_cast<uint32_t>(size + 3)) - 2;
        int expected = size;
        for (int index = start < 0 ? 0 : start; index < size; ++index)
            if (bytes[static_cast<size_t>(offset + index)] & kinds) {
                expected = index;
                break;
            }
        ASSERT_EQ(OXNextChunkToRemap(bytes.data() + offset, start, size, kinds), expected);
        found += expected < size ? 1 : 0;
    }
    EXPECT_GT(found, 2000);
}

TEST_F(OXFileLoadSaveTest, ReferencesReadOnlyAsTheirOwnClass)
{
    ProbeObject* probe = MakeProbe("probe", 0);
    auto* group = static_cast<OXGroup*>(m_Context->CreateObject(OXCID_GROUP, "group"));
    OXStateChunk chunk(1);
    chunk.StartWrite();
    chunk.WriteObject(probe);
    chunk.WriteObject(group);
    chunk.WriteObject(group);
    chunk.CloseChunk();
    chunk.StartRead();
    EXPECT_EQ(chunk.ReadObjectOfClass(m_Context, ProbeObject::m_ClassID), probe);
    EXPECT_EQ(chunk.ReadObjectOfClass(m_Context, ProbeObject::m_ClassID), nullptr);
    EXPECT_EQ(chunk.ReadObjectOfClass(m_Context, OXCID_BEOBJECT), group);
}

TEST_F(OXFileLoadSaveTest, SavingNeverCreatesOrDestroysFilesOnFailure)
{
    OXObjectArray objects;
    BuildObjects(objects);
    const fs::path target = m_Folder / "kept.olc";

    // The probe of StartSave leaves nothing behind.
    {
        OXFile file(m_Context);
        EXPECT_EQ(file.StartSave(target.c_str()), OX_OK);
        EXPECT_EQ(m_Context->IsInSave(), 1);
        file.FinalizeSaveState();
        EXPECT_EQ(m_Context->IsInSave(), 0);
    }
    EXPECT_FALSE(fs::exists(target));
    OXFile unwritable(m_Context);
    EXPECT_EQ(unwritable.StartSave((m_Folder / "missing" / "x.olc").c_str()), OXERR_CANNOTWRITE);
    EXPECT_EQ(unwritable.StartSave(nullptr), OXERR_INVALIDFILE);

    // A write that fails half-way leaves the previous file as it was, and no temporary file.
    const std::vector<uint8_t> previous(32, 'p');
    WriteBytes(target, previous);
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = { 100, limit.rlim_max };
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const OXERROR result = Save(target, objects);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(result, OXERR_WRITEFAILED);
    EXPECT_EQ(ReadBytes(target), previous);
    int entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(m_Folder))
        ++entries;
    EXPECT_EQ(entries, 1);

    // A save that works replaces it.
    EXPECT_EQ(Save(target, objects), OX_OK);
    EXPECT_EQ(std::memcmp(ReadBytes(target).data(), "Orla", 4), 0);
}

// A save whose table is large enough for header 1 to be deflated on a
// thread while it is written, failing once that thread waits or works: an
// object's Save that throws (the throw reaches the caller), a write cut
// short, a folder gone before the file is written. Each joins the thread,
// reports the failure and leaves the previous file as it was with no
// temporary file beside it; the next save works.
TEST_F(OXFileLoadSaveTest, ALargeSaveFailingMidWayLeavesThePreviousFile)
{
    m_Context->SetFileWriteMode(1);
    m_Context->SetCompressionLevel(6);
    OXObjectArray objects;
    for (int index = 0; index < 5000; ++index)
        objects.InsertRear(MakeProbe(("probe " + std::to_string(index)).c_str(), index));
    const fs::path target = m_Folder / "kept.olc";
    const std::vector<uint8_t> previous(32, 'p');
    WriteBytes(target, previous);
    const auto entries = [this] {
        int count = 0;
        for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(m_Folder))
            ++count;
        return count;
    };

    ProbeObject::SaveThrowsAt = 4321;
    {
        OXFile file(m_Context);
        ASSERT_EQ(file.StartSave(target.c_str()), OX_OK);
        file.SaveObjects(&objects, 0xFFFFFFFF);
        EXPECT_THROW(file.EndSave(), std::bad_alloc);
        file.FinalizeSaveState();
    }
    ProbeObject::SaveThrowsAt = ProbeObject::NoSaveThrows;
    EXPECT_EQ(m_Context->IsInSave(), 0);
    EXPECT_EQ(ReadBytes(target), previous);
    EXPECT_EQ(entries(), 1);

    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit small = {4096, limit.rlim_max};
    void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const OXERROR cutShort = Save(target, objects);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(cutShort, OXERR_WRITEFAILED);
    EXPECT_EQ(ReadBytes(target), previous);
    EXPECT_EQ(entries(), 1);

    const fs::path gone = m_Folder / "gone";
    fs::create_directories(gone);
    {
        OXFile file(m_Context);
        ASSERT_EQ(file.StartSave((gone / "x.olc").c_str()), OX_OK);
        file.SaveObjects(&objects, 0xFFFFFFFF);
        fs::remove_all(gone);
        EXPECT_EQ(file.EndSave(), OXERR_CANNOTWRITE);
    }
    EXPECT_EQ(m_Context->IsInSave(), 0);
    EXPECT_EQ(entries(), 1);

    ASSERT_EQ(Save(target, objects), OX_OK);
    const std::vector<uint8_t> bytes = ReadBytes(target);
    ASSERT_GE(bytes.size(), size_t{64});
    EXPECT_EQ(std::memcmp(bytes.data(), "Orla", 4), 0);
    EXPECT_EQ(ReadWord(bytes, 44), 5000u);
    m_Context->ClearAll();
    OXFile loader(m_Context);
    ASSERT_EQ(loader.Load(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0), OX_OK);
    EXPECT_EQ(m_Context->GetObjectsCountByClassID(ProbeObject::m_ClassID), 5000);
}

// The thread that deflates header 1 makes the temporary file while the
// objects are saved. A folder removed meanwhile, with or without that file
// in it, fails the save (at the write or at the rename), joins the thread
// and leaves nothing where the folder was; the next save works.
TEST_F(OXFileLoadSaveTest, ALargeSaveWhoseFolderGoesDuringTheSavesFails)
{
    m_Context->SetFileWriteMode(1);
    OXObjectArray objects;
    for (int index = 0; index < 5000; ++index)
        objects.InsertRear(MakeProbe(("probe " + std::to_string(index)).c_str(), index));
    const fs::path gone = m_Folder / "gone";
    fs::create_directories(gone);
    ProbeObject::SaveRunsAt = 4321;
    ProbeObject::SaveRuns = [&gone] { fs::remove_all(gone); };
    {
        OXFile file(m_Context);
        ASSERT_EQ(file.StartSave((gone / "x.olc").c_str()), OX_OK);
        file.SaveObjects(&objects, 0xFFFFFFFF);
        const OXERROR result = file.EndSave();
        EXPECT_TRUE(result == OXERR_CANNOTWRITE || result == OXERR_WRITEFAILED) << result;
    }
    ProbeObject::SaveRuns = nullptr;
    EXPECT_EQ(m_Context->IsInSave(), 0);
    EXPECT_FALSE(fs::exists(gone));

    fs::create_directories(gone);
    ASSERT_EQ(Save(gone / "x.olc", objects), OX_OK);
    int entries = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(gone))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(OXFileLoadSaveTest, SaveTableOrderAndReferences)
{
    ProbeObject* last = MakeProbe("last", 3);
    ProbeObject* first = MakeProbe("first", 1, last);
    ProbeObject* hidden = MakeProbe("hidden", 4);
    hidden->ModifyObjectFlags(OX_OBJECT_NOTTOBESAVED, 0);
    ProbeObject* referenced = MakeProbe("referenced", 5);
    OXFile file(m_Context);
    ASSERT_EQ(file.StartSave((m_Folder / "order.olc").c_str()), OX_OK);
    file.SaveObject(first);
    file.SaveObject(first);
    file.SaveObject(hidden);
    file.SaveObjectAsReference(referenced);
    file.SaveObjectAsReference(first);
    // Dependencies added by PreSave come first; one entry per object.
    ASSERT_EQ(file.m_FileObjects.Size(), 3);
    EXPECT_EQ(file.m_FileObjects[0].Object, last->GetID());
    EXPECT_EQ(file.m_FileObjects[1].Object, first->GetID());
    EXPECT_EQ(file.IsObjectToBeSaved(referenced->GetID()), 1);
    EXPECT_EQ(file.IsObjectToBeSaved(hidden->GetID()), 0);
    EXPECT_EQ(file.SaveFindObjectIndex(referenced->GetID()), 2);
    ASSERT_EQ(file.EndSave(), OX_OK);

    const std::vector<uint8_t> bytes = ReadBytes(m_Folder / "order.olc");
    size_t entry = 64;
    std::vector<uint32_t> ids;
    for (uint32_t index = 0; index < ReadWord(bytes, 44); ++index) {
        ids.push_back(ReadWord(bytes, entry));
        entry += 16 + ReadWord(bytes, entry + 12);
    }
    EXPECT_EQ(ids, std::vector<uint32_t>({ last->GetID(), first->GetID(), referenced->GetID() | 0x80000000u }));
    EXPECT_EQ(referenced->GetObjectFlags() & OX_OBJECT_FILEREFERENCE, 0u);
}

int RecordScriptsToSave(OXUICallbackStruct& parameters, void* userData)
{
    auto* calls = static_cast<std::vector<std::vector<OX_ID>>*>(userData);
    if (parameters.Reason == OXUIM_OBJECTSTOSAVE) {
        const auto* ids = reinterpret_cast<const XObjectArray*>(parameters.Param1);
        calls->emplace_back(ids->Begin(), ids->End());
    }
    return 0;
}

TEST_F(OXFileLoadSaveTest, TheHostIsToldOfSavedScriptsWithoutInterfaceState)
{
    auto* bare = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "bare script"));
    auto* edited = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "edited script"));
    auto* block = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "block"));
    ASSERT_TRUE(bare && edited && block);
    bare->SetType(1);
    edited->SetType(1);
    edited->SetInterfaceChunk(CreateOXStateChunk(OXCID_OBJECT));
    OXObjectArray objects;
    objects.InsertRear(block);
    objects.InsertRear(edited);
    objects.InsertRear(bare);
    std::vector<std::vector<OX_ID>> calls;
    m_Context->SetInterfaceMode(1, RecordScriptsToSave, &calls);
    const OXERROR saved = Save(m_Folder / "scripts.olc", objects);
    m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
    ASSERT_EQ(saved, OX_OK);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::vector<OX_ID>({ bare->GetID() }));
}

// The end of a save as it was first written, step by step: every walk over
// the table its own, each object read for its class, header 1 copied out
// before it is deflated, the sections packed one after the other. It gives
// the bytes the file must hold and the scripts the host must be told of.
std::vector<uint8_t> EndSaveByTheFirstRoute(OXFile& file, std::vector<OX_ID>& announced)
{
    OXContext* context = file.GetContext();
    for (OXObject* object : file.m_ReferencedObjects)
        object->ModifyObjectFlags(OX_OBJECT_FILEREFERENCE, 0);
    for (const OXFileObject& entry : file.m_FileObjects) {
        OXBehavior* behavior = OXBehavior::Cast(context->GetObjectA(entry.Object));
        if (behavior && (behavior->GetFlags() & OXBEHAVIOR_SCRIPT) && !behavior->GetInterfaceChunk())
            announced.push_back(entry.Object);
    }
    const int count = file.m_FileObjects.Size();
    for (int index = 0; index < count; ++index) {
        const OX_ID id = file.m_FileObjects[index].Object;
        const uint32_t flags = file.m_FileObjects[index].SaveFlags;
        if (OXObject* object = context->GetObjectA(id)) {
            OXStateChunk* chunk = object->Save(&file, flags);
            if (chunk)
                chunk->CloseChunk();
            DeleteOXStateChunk(file.m_FileObjects[index].Data);
            file.m_FileObjects[index].Data = chunk;
        }
        context->SendInterfaceMessage(OXUIM_LOADSAVEPROGRESS, static_cast<uint32_t>(index),
                                      static_cast<uint32_t>(count));
    }
    context->WarnAllBehaviors(OXCB_POSTSAVE);
    for (int index = 0; index < context->GetManagerCount(); ++index) {
        OXBaseManager* manager = context->GetManager(index);
        if (OXStateChunk* chunk = manager ? manager->SaveData(&file) : nullptr) {
            OXFileManagerData entry;
            entry.data = chunk;
            entry.Manager = manager->GetGuid();
            file.m_ManagersData.PushBack(entry);
        }
    }
    if (OXPluginManager* plugins = OXGetPluginManager())
        plugins->ComputeDependenciesList(&file);
    else
        file.m_PluginsDep.Clear();

    const auto chunkSize = [](OXStateChunk* chunk) { return chunk ? chunk->ConvertToBuffer(nullptr) : 0; };
    int64_t hdr1Size = 4;
    for (const OXFilePluginDependencies& list : file.m_PluginsDep)
        hdr1Size += 8 + 8 * list.m_Guids.Size();
    hdr1Size += 8;
    int64_t managerPartSize = 0;
    for (OXFileManagerData& entry : file.m_ManagersData)
        managerPartSize += 12 + chunkSize(entry.data);
    int64_t objectPartSize = 0;
    for (OXFileObject& entry : file.m_FileObjects) {
        entry.PackSize = entry.PostPackSize = chunkSize(entry.Data);
        hdr1Size += 16 + (entry.Name ? static_cast<int64_t>(std::strlen(entry.Name)) : 0);
        objectPartSize += 4 + entry.PackSize;
    }
    int64_t offset = OXFileHeaderSize + hdr1Size + managerPartSize;
    for (OXFileObject& entry : file.m_FileObjects) {
        entry.FileIndex = static_cast<int>(offset);
        offset += 4 + entry.PackSize;
    }
    const int64_t dataSize = managerPartSize + objectPartSize;
    OXFileHeader header = OXFileFormat::MakeHeader(
        context->GetFileWriteMode(), static_cast<int>(hdr1Size), static_cast<int>(dataSize),
        file.m_ManagersData.Size(), file.m_FileObjects.Size(), file.m_SaveIDMax, context->GetLumivoreEdition(),
        context->GetLumivoreBuild());
    for (OXFileObject& entry : file.m_FileObjects) {
        OXObject* object = entry.ObjPtr ? context->GetObjectA(entry.Object) : nullptr;
        if (object && (object->GetObjectFlags() & OX_OBJECT_FILEREFERENCE)) {
            entry.Object |= OXFileReferenceBit;
            object->ModifyObjectFlags(0, OX_OBJECT_FILEREFERENCE);
        }
    }
    XArray<uint8_t> table;
    OXFileFormat::WriteObjectTable(file.m_FileObjects, table);
    OXFileFormat::WritePluginDependencies(file.m_PluginsDep, table);
    OXFileFormat::WriteIncludedFilesAnnouncement(file.m_IncludedFiles.Size(), table);
    std::vector<uint8_t> hdr1(table.Begin(), table.End());
    std::vector<uint8_t> data(static_cast<size_t>(dataSize));
    uint8_t* cursor = data.data();
    const auto store = [&cursor](int32_t value) {
        std::memcpy(cursor, &value, 4);
        cursor += 4;
    };
    for (OXFileManagerData& entry : file.m_ManagersData) {
        store(static_cast<int32_t>(entry.Manager.d1));
        store(static_cast<int32_t>(entry.Manager.d2));
        const int size = chunkSize(entry.data);
        store(size);
        if (size > 0)
            entry.data->ConvertToBuffer(cursor);
        cursor += size;
    }
    for (OXFileObject& entry : file.m_FileObjects) {
        store(entry.PackSize);
        if (entry.PackSize > 0)
            entry.Data->ConvertToBuffer(cursor);
        cursor += entry.PackSize;
    }
    const auto packIfSmaller = [context](std::vector<uint8_t>& bytes) {
        if (bytes.empty() || !OXFileFormat::IsPackedWriteMode(context->GetFileWriteMode()))
            return;
        int packedSize = 0;
        void* packed = OXPackData(bytes.data(), static_cast<int>(bytes.size()), packedSize,
                                  context->GetCompressionLevel());
        if (packed && packedSize > 0 && packedSize < static_cast<int>(bytes.size()))
            bytes.assign(static_cast<uint8_t*>(packed), static_cast<uint8_t*>(packed) + packedSize);
        OXDeletePointer(packed);
    };
    packIfSmaller(hdr1);
    packIfSmaller(data);
    header.Part0.Hdr1PackSize = static_cast<int>(hdr1.size());
    header.Part1.DataPackSize = static_cast<int>(data.size());
    header.Part0.Crc = OXFileFormat::ComputeChecksum(header, hdr1.data(), static_cast<int>(hdr1.size()), data.data(),
                                                     static_cast<int>(data.size()));
    std::vector<uint8_t> bytes(OXFileHeaderSize);
    OXFileFormat::WriteHeader(header, bytes.data());
    bytes.insert(bytes.end(), hdr1.begin(), hdr1.end());
    bytes.insert(bytes.end(), data.begin(), data.end());

    file.ClearData();
    context->SetAutomaticLoadMode(OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET, OX_LOADMODE_UNSET);
    context->SetUserLoadCallback(nullptr, nullptr);
    context->ExecuteManagersPostSave();
    context->SetInSave(0);
    return bytes;
}

// Random compositions (probes referring to each other, scripts with and
// without interface state, plain behaviours, groups, parameters; names
// empty, missing, short and long enough to need more than one block of
// names; objects saved as references, some of them later saved whole;
// tables large enough for header 1 to be packed on a thread), built alike in
// two contexts, end their save in one as the first route ends it in the
// other: the same bytes and the same scripts announced, packed at every
// level and unpacked. Between the gathering and the end an object is
// renamed, and an entry may name an id no object holds, or keep a pointer
// to another object than the one its id names.
TEST_F(OXFileLoadSaveTest, RandomCompositionsEndTheirSaveAsTheFirstRouteDid)
{
    OXContext* twin = nullptr;
    ASSERT_EQ(OXCreateContext(&twin, nullptr, 0, 0), OX_OK);
    // Both in interface mode, which a behaviour's saved state depends on.
    std::vector<OX_ID> announced;
    std::vector<OX_ID> announcedInTwin;
    const auto record = [](OXUICallbackStruct& parameters, void* userData) {
        if (parameters.Reason == OXUIM_OBJECTSTOSAVE) {
            const auto* ids = reinterpret_cast<const XObjectArray*>(parameters.Param1);
            static_cast<std::vector<OX_ID>*>(userData)->assign(ids->Begin(), ids->End());
        }
        return 0;
    };
    m_Context->SetInterfaceMode(1, record, &announced);
    twin->SetInterfaceMode(1, record, &announcedInTwin);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Both contexts are given the same composition and the same events.
        const auto run = [&](OXContext* context, bool firstRoute, std::vector<OX_ID>& scripts) {
            std::mt19937 random(7200 + round);
            const auto below = [&random](int bound) {
                return static_cast<int>(random() % static_cast<uint32_t>(bound));
            };
            const auto randomName = [&]() -> std::string {
                const int kind = below(20);
                if (kind == 0)
                    return std::string();
                if (kind == 1)
                    return std::string(static_cast<size_t>(5000 + below(12000)), static_cast<char>('a' + below(26)));
                std::string name = "object " + std::to_string(round) + " ";
                const int extra = below(40);
                for (int letter = 0; letter < extra; ++letter)
                    name += static_cast<char>(' ' + below(95));
                return name;
            };
            context->ClearAll();
            context->SetFileWriteMode(below(4) == 0 ? 0 : 1);
            context->SetCompressionLevel(below(11) - 1);
            const int count = round % 13 == 5 ? 4000 + below(3000) : 1 + below(300);
            std::vector<OXObject*> objects;
            std::vector<OXBeObject*> members;
            for (int index = 0; index < count; ++index) {
                const std::string name = randomName();
                const char* text = below(30) == 0 ? nullptr : name.c_str();
                OXObject* object = nullptr;
                const int kind = below(6);
                if (kind == 0) {
                    auto* behavior = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, text));
                    behavior->SetType(below(3) == 0 ? 0 : 1);
                    if (below(3) == 0)
                        behavior->SetInterfaceChunk(CreateOXStateChunk(OXCID_OBJECT));
                    object = behavior;
                } else if (kind == 1) {
                    auto* group = static_cast<OXGroup*>(context->CreateObject(OXCID_GROUP, text));
                    for (int member = 0; member < 3 && !members.empty(); ++member)
                        group->AddObject(members[static_cast<size_t>(below(static_cast<int>(members.size())))]);
                    members.push_back(group);
                    object = group;
                } else if (kind == 2) {
                    OXParameterLocal* parameter = context->CreateOXParameterLocal(text, "Integer");
                    parameter->SetValue(&index);
                    object = parameter;
                } else {
                    auto* probe = static_cast<ProbeObject*>(context->CreateObject(ProbeObject::m_ClassID, text));
                    probe->Value = below(1000);
                    if (!objects.empty() && below(2))
                        probe->Target = objects[static_cast<size_t>(below(static_cast<int>(objects.size())))]->GetID();
                    object = probe;
                }
                objects.push_back(object);
            }
            const fs::path path = m_Folder / (firstRoute ? "first.olc" : "route.olc");
            OXFile file(context);
            EXPECT_EQ(file.StartSave(path.c_str(), 0xFFFFFFFF), OX_OK);
            for (int index = 0; index < count; ++index)
                if (below(5) == 0)
                    file.SaveObjectAsReference(objects[static_cast<size_t>(index)]);
            for (int index = 0; index < count; ++index)
                if (below(3) > 0)
                    file.SaveObject(objects[static_cast<size_t>(index)], 0xFFFFFFFF);
            // The table keeps the name an entry was made with.
            objects[static_cast<size_t>(below(count))]->SetName(randomName().c_str());
            const int entries = file.m_FileObjects.Size();
            if (entries > 0 && below(2) == 0)
                file.m_FileObjects[below(entries)].ObjPtr = objects[static_cast<size_t>(below(count))];
            if (entries > 0 && below(4) == 0)
                file.m_FileObjects[below(entries)].Object = 0x7FFFFF00;
            if (firstRoute)
                return EndSaveByTheFirstRoute(file, scripts);
            EXPECT_EQ(file.EndSave(), OX_OK);
            for (OXObject* object : objects) {
                if (context->GetObjectA(object->GetID()) == object) {
                    EXPECT_EQ(object->GetObjectFlags() & OX_OBJECT_FILEREFERENCE, 0u);
                }
            }
            scripts = announced;
            return ReadBytes(path);
        };
        std::vector<OX_ID> told;
        std::vector<OX_ID> expectedScripts;
        announced.clear();
        const std::vector<uint8_t> saved = run(m_Context, false, told);
        const std::vector<uint8_t> expected = run(twin, true, expectedScripts);
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(saved == expected) << saved.size() << " bytes against " << expected.size();
        EXPECT_EQ(told, expectedScripts);
        OXFile reader(m_Context);
        EXPECT_EQ(reader.OpenMemory(saved.data(), static_cast<int>(saved.size()), 0), OX_OK);
    }
    m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
    OXCloseContext(twin);
}

TEST_F(OXFileLoadSaveTest, LoadFlagsMakeObjectsDynamicOrLoadBehavioursAlone)
{
    const std::vector<uint8_t> bytes = SavedComposition(0);
    ASSERT_EQ(LoadBytes(bytes, nullptr, 0x10), OX_OK);
    auto* first = Named<ProbeObject>("first", ProbeObject::m_ClassID);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->IsDynamic(), 1);
    EXPECT_EQ(first->Value, 1);
    m_Context->ClearAll();

    ASSERT_EQ(LoadBytes(bytes, nullptr, 0x100), OX_OK);
    EXPECT_EQ(m_Context->GetObjectByName("first"), nullptr);
    EXPECT_EQ(m_Context->GetObjectByName("team"), nullptr);
}

// A version-6 file: no header 1, names and classes inside the chunks, and
// references stored as plain ids that the load session turns into new ids.
TEST_F(OXFileLoadSaveTest, OlderFilesTakeNamesFromChunksAndRemapPlainIds)
{
    auto chunkBytes = [](const char* name, int value, OX_ID target) {
        OXStateChunk chunk(ProbeObject::m_ClassID);
        chunk.StartWrite();
        chunk.WriteIdentifier(1);
        chunk.WriteString(name);
        chunk.WriteIdentifier(ProbeObject::ProbeIdentifier);
        chunk.WriteInt(value);
        chunk.WriteObjectID(target);
        chunk.CloseChunk();
        std::vector<uint8_t> bytes(static_cast<size_t>(chunk.ConvertToBuffer(nullptr)));
        chunk.ConvertToBuffer(bytes.data());
        return bytes;
    };
    std::vector<uint8_t> data;
    PutInt(data, 11);
    PutInt(data, 2);
    for (const auto& [id, bytes] : { std::pair<int, std::vector<uint8_t>>{ 10, chunkBytes("first", 1, 11) },
                                     std::pair<int, std::vector<uint8_t>>{ 11, chunkBytes("second", 2, 0) } }) {
        PutInt(data, id);
        PutInt(data, static_cast<int32_t>(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> file(64, 0);
    std::memcpy(file.data(), "Orla Fi", 8);
    PutWord(file, 8, Adler32FromZero(data.data(), data.size()));
    PutWord(file, 16, 6);
    file.insert(file.end(), data.begin(), data.end());

    for (int index = 0; index < 20; ++index)
        m_Context->CreateObject(ProbeObject::m_ClassID, "filler");
    ASSERT_EQ(LoadBytes(file), OX_OK);
    EXPECT_EQ(GetCurrentFileVersion(), 6u);
    auto* first = Named<ProbeObject>("first", ProbeObject::m_ClassID);
    auto* second = Named<ProbeObject>("second", ProbeObject::m_ClassID);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Target, second->GetID());
    EXPECT_NE(second->GetID(), 11u);

    // The same file with one byte changed fails its data checksum.
    file.back() ^= 1;
    EXPECT_EQ(LoadBytes(file), OXERR_CRCERROR);
}

// Writes what tools/read_composition.py checks: one composition per write
// mode, with an included file, under the prefix the script gives.
TEST_F(OXFileLoadSaveTest, WritesCompositionsForTheIndependentReader)
{
    const char* exportPrefix = std::getenv("OX_COMPOSITION_EXPORT");
    const std::string prefix = exportPrefix ? exportPrefix : (m_Folder / "composition").string();
    const fs::path included = m_Folder / "readme.txt";
    WriteBytes(included, std::vector<uint8_t>(100, 'r'));
    for (const OX_FILE_WRITEMODE mode : { 0, 1 }) {
        const std::vector<uint8_t> bytes = SavedComposition(mode, included.c_str());
        ASSERT_FALSE(bytes.empty());
        WriteBytes(prefix + "-" + std::to_string(mode) + ".olc", bytes);
    }
}

TEST_F(OXFileLoadSaveTest, OpeningRefusesWhatIsNotAFile)
{
    OXFile file(m_Context);
    EXPECT_EQ(file.OpenFile(nullptr, 0), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(file.OpenFile((m_Folder / "none.olc").c_str(), 0), OXERR_INVALIDFILE);
    EXPECT_EQ(file.OpenMemory(nullptr, 64, 0), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(file.LoadFileData(nullptr), OXERR_INVALIDFILE);
    std::vector<uint8_t> header(32, 0);
    std::memcpy(header.data(), "Orla Fi", 8);
    PutWord(header, 16, 10);
    EXPECT_EQ(file.OpenMemory(header.data(), 32, 0), OXERR_INVALIDVERSION);
    EXPECT_TRUE(ConsoleHas("This version is too old to load this file"));
    // A bare version-4 header is an empty file.
    PutWord(header, 16, 4);
    EXPECT_EQ(file.Load(header.data(), 32, nullptr, 0), OX_OK);
    std::memcpy(header.data(), "Orlb", 4);
    EXPECT_EQ(file.OpenMemory(header.data(), 32, 0), OXERR_INVALIDFILE);
}

} // namespace
