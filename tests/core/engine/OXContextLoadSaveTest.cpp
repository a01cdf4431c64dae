/*
 * Checks how OXContext reads file headers, keeps its load and save settings, and loads and saves
 * object lists. Most tests share a fixture that starts the engine and opens a fresh context, then
 * feed it hand-made headers or bad input and compare the answers. The dependency test does its own
 * setup, because its object class and model reader are registered between engine start and context
 * creation. That reader writes no file: its Save copies the ids it is given into a static list,
 * which the test then reads back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include <algorithm>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDependencies.h"
#include "OXDependenciesContext.h"
#include "OXGlobals.h"
#include "OXModelReader.h"
#include "OXObject.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXUtilities.h"

namespace {

// An object that takes one other object along wherever it goes.
class TakingObject : public OXObject
{
public:
    explicit TakingObject(OXContext* context) : OXObject(context) {}
    OX_CLASSID GetClassID() override { return m_ClassID; }
    // The base class goes first and its failure is passed on unchanged. An id in Taken that
    // resolves to no object is skipped, so an object with nothing to take still finishes normally.
    OXERROR PrepareDependencies(OXDependenciesContext& context) override
    {
        const OXERROR result = OXObject::PrepareDependencies(context);
        if (result != OX_OK)
            return result;
        if (OXObject* taken = m_Context->GetObjectA(Taken))
            context.PrepareObject(taken);
        return context.FinishPrepareDependencies(this, m_ClassID);
    }
    static OXObject* CreateInstance(OXContext* context) { return new TakingObject(context); }
    static const char* GetClassNameA() { return "Taking Object"; }
    OX_ID Taken = 0;
    inline static OX_CLASSID m_ClassID = 0;
};

// A model reader of ".tst" files that only records what it was asked to save.
std::vector<OX_ID>& SavedIds()
{
    // One list shared by the reader and the tests. Every Save clears it first, so it holds the ids
    // of the latest save only.
    static std::vector<OX_ID> ids;
    return ids;
}

OXPluginInfo& RecordingReaderInfo()
{
    // Built once on first use, so GetInfo and RecordingReaderInfoAt hand out the address of the
    // same object, which stays valid until the program ends.
    static OXPluginInfo info = [] {
        OXPluginInfo made;
        made.Guid = OXGUID(0x7E57AB1E, 0x5A7E);
        // Four bytes are the three letters and the terminating zero.
        std::memcpy(made.Extension.m_Data, "tst", 4);
        made.Type = OX_PLUGIN_MODELREADER;
        return made;
    }();
    return info;
}

class RecordingModelReader : public OXModelReader
{
public:
    // Readers come from new in MakeRecordingReader, so releasing one deletes it; it must not be
    // touched afterwards.
    void Release() override { delete this; }
    OXPluginInfo* GetInfo() override { return &RecordingReaderInfo(); }
    int GetReaderFlags() override { return OX_READER_CANSAVE; }
    OXERROR Load(OXContext*, const char*, OXObjectArray*, OX_LOAD_FLAGS, OXCharacter*) override { return OX_OK; }
    OXERROR Save(OXContext*, const char*, OXObjectArray* list, uint32_t) override
    {
        // The list is walked with its own cursor, which Reset puts at the start; the ids are
        // recorded in list order, duplicates included.
        SavedIds().clear();
        for (list->Reset(); !list->EndOfList(); list->Next())
            SavedIds().push_back(list->GetDataId());
        // A value unlike OX_OK, so the test can tell that the reader's own answer comes back
        // through OXContext::Save.
        return 42;
    }
};

OXPluginInfo* RecordingReaderInfoAt(int) { return &RecordingReaderInfo(); }
OXDataReader* MakeRecordingReader(int) { return new RecordingModelReader; }

class OXContextLoadSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    OXContext* m_Context = nullptr;
};

// The offset counts bytes. Nothing is checked here, so the buffer must hold at least offset + 4
// bytes.
void PutWord(std::vector<uint8_t>& buffer, int offset, uint32_t value)
{
    std::memcpy(buffer.data() + offset, &value, sizeof(value));
}

// A header whose every word holds its own offset plus 1000, after the magic.
std::vector<uint8_t> MakeHeader(uint32_t fileVersion, size_t size = 64)
{
    // The size must be at least 64, since the loop below writes words up to bytes 60 to 63.
    // Anything beyond stays zero.
    std::vector<uint8_t> buffer(size, 0);
    // Seven characters and the terminating zero fill the eight bytes before the first word.
    std::memcpy(buffer.data(), "Orla Fi", 8);
    for (int offset = 8; offset < 64; offset += 4)
        PutWord(buffer, offset, 1000u + static_cast<uint32_t>(offset));
    // Bytes 16 and 20 lose their pattern value: the first carries the wanted file version, the
    // second must be zero for the other words to be reported.
    PutWord(buffer, 16, fileVersion);
    PutWord(buffer, 20, 0);
    return buffer;
}

// Each expected value minus 1000 is the byte offset it was read from: ObjectCount is 1044, so it
// comes from byte 44. A field read from the wrong place shows which word it got. FileVersion is
// the 8 put at byte 16, and FileSize is the size passed in, not a header word.
TEST_F(OXContextLoadSaveTest, FileInfoTakesEveryWordFromItsOffset)
{
    std::vector<uint8_t> header = MakeHeader(8, 100);
    OXFileInfo info;
    ASSERT_EQ(m_Context->GetFileInfo(static_cast<int>(header.size()), header.data(), &info), OX_OK);
    EXPECT_EQ(info.ProductVersion, 1052u);
    EXPECT_EQ(info.ProductBuild, 1056u);
    EXPECT_EQ(info.FileWriteMode, 1024u);
    EXPECT_EQ(info.FileVersion, 8u);
    EXPECT_EQ(info.EngineVersion, 1012u);
    EXPECT_EQ(info.FileSize, 100u);
    EXPECT_EQ(info.ObjectCount, 1044u);
    EXPECT_EQ(info.ManagerCount, 1040u);
    EXPECT_EQ(info.MaxIDSaved, 1048u);
    EXPECT_EQ(info.Crc, 1008u);
    EXPECT_EQ(info.Hdr1PackSize, 1028u);
    EXPECT_EQ(info.Hdr1UnPackSize, 1060u);
    EXPECT_EQ(info.DataPackSize, 1032u);
    EXPECT_EQ(info.DataUnPackSize, 1036u);
}

TEST_F(OXContextLoadSaveTest, FileInfoOfOldOrReservedHeadersKeepsOnlyWhatExists)
{
    // With file version 4 the words from byte 32 on are not taken over, although the buffer holds
    // pattern values there.
    std::vector<uint8_t> old = MakeHeader(4);
    OXFileInfo info;
    ASSERT_EQ(m_Context->GetFileInfo(64, old.data(), &info), OX_OK);
    EXPECT_EQ(info.FileWriteMode, 1024u);
    EXPECT_EQ(info.FileVersion, 4u);
    EXPECT_EQ(info.EngineVersion, 1012u);
    EXPECT_EQ(info.Crc, 1008u);
    EXPECT_EQ(info.Hdr1PackSize, 1028u);
    // The bitwise or is zero only if all eight fields are zero, so one check covers them.
    EXPECT_EQ(info.ObjectCount | info.ManagerCount | info.MaxIDSaved | info.ProductVersion | info.ProductBuild |
                  info.Hdr1UnPackSize | info.DataPackSize | info.DataUnPackSize,
              0u);

    std::vector<uint8_t> reserved = MakeHeader(8);
    // A nonzero word at byte 20 leaves only the size. The same info is used again, so the zeros
    // also show that values of the previous call, such as FileVersion 4, are wiped.
    PutWord(reserved, 20, 1);
    ASSERT_EQ(m_Context->GetFileInfo(64, reserved.data(), &info), OX_OK);
    EXPECT_EQ(info.FileSize, 64u);
    EXPECT_EQ(info.FileVersion | info.EngineVersion | info.Crc | info.ObjectCount, 0u);
}

TEST_F(OXContextLoadSaveTest, FileInfoRefusesWhatIsNotAFile)
{
    std::vector<uint8_t> header = MakeHeader(8);
    OXFileInfo info;
    // A marker value: it must survive the refused memory calls below, which shows that they leave
    // the caller's struct alone.
    info.ObjectCount = 77;
    EXPECT_EQ(m_Context->GetFileInfo(64, nullptr, &info), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Context->GetFileInfo(64, header.data(), nullptr), OXERR_INVALIDPARAMETER);
    // One byte short of the 64-byte header, with otherwise good content.
    EXPECT_EQ(m_Context->GetFileInfo(63, header.data(), &info), OXERR_INVALIDFILE);
    std::vector<uint8_t> foreign = header;
    // Only the first four bytes change, so the refusal can come from nothing but the magic.
    std::memcpy(foreign.data(), "RIFF", 4);
    EXPECT_EQ(m_Context->GetFileInfo(64, foreign.data(), &info), OXERR_INVALIDFILE);
    EXPECT_EQ(info.ObjectCount, 77u);
    EXPECT_EQ(m_Context->GetFileInfo(static_cast<const char*>(nullptr), &info), OXERR_INVALIDFILE);
    EXPECT_EQ(m_Context->GetFileInfo("/nonexistent/file.olc", &info), OXERR_INVALIDFILE);
    // The missing info is reported ahead of the missing file, whereas a null name counts as an
    // invalid file.
    EXPECT_EQ(m_Context->GetFileInfo("/nonexistent/file.olc", nullptr), OXERR_INVALIDPARAMETER);
}

TEST_F(OXContextLoadSaveTest, FileInfoReadsAMappedFile)
{
    // The process id keeps test runs going on at the same time from sharing one file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("OXContextLoadSaveTest" + std::to_string(::getpid()) + ".olc");
    const std::vector<uint8_t> header = MakeHeader(8, 80);
    // The stream is a temporary, so it is closed at the end of this statement and the bytes are
    // written before the file is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), 80);
    OXFileInfo info;
    // A failed EXPECT lets the test go on, so the file is still removed at the end.
    EXPECT_EQ(m_Context->GetFileInfo(path.c_str(), &info), OX_OK);
    EXPECT_EQ(info.FileSize, 80u);
    EXPECT_EQ(info.ObjectCount, 1044u);
    std::filesystem::remove(path);
}

TEST_F(OXContextLoadSaveTest, SettingsIgnoreValuesOutsideTheirRange)
{
    // The starting level is 5. Both 0 and 10 are ignored rather than clamped, while 9 is accepted.
    EXPECT_EQ(m_Context->GetCompressionLevel(), 5);
    m_Context->SetCompressionLevel(0);
    m_Context->SetCompressionLevel(10);
    EXPECT_EQ(m_Context->GetCompressionLevel(), 5);
    m_Context->SetCompressionLevel(9);
    EXPECT_EQ(m_Context->GetCompressionLevel(), 9);

    // First a valid value that sticks, then one out of range that must leave it in place: 3 for
    // images, 2 for sounds.
    m_Context->SetGlobalImagesSaveOptions(1);
    m_Context->SetGlobalImagesSaveOptions(3);
    EXPECT_EQ(m_Context->GetGlobalImagesSaveOptions(), 1);
    m_Context->SetGlobalSoundsSaveOptions(1);
    m_Context->SetGlobalSoundsSaveOptions(2);
    EXPECT_EQ(m_Context->GetGlobalSoundsSaveOptions(), 1);

    m_Context->SetLumivoreVersion(3, 0x1234);
    EXPECT_EQ(m_Context->GetPVInformation(), 3);
}

TEST_F(OXContextLoadSaveTest, GlobalImagesSaveFormatIsACopy)
{
    OXBitmapProperties* format = m_Context->GetGlobalImagesSaveFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->m_Size, 88);
    EXPECT_STREQ(format->m_Ext, "bmp");
    EXPECT_EQ(format->m_Format.Size, 64u);

    OXBitmapProperties jpeg;
    std::memcpy(jpeg.m_Ext, "jpg", 4);
    m_Context->SetGlobalImagesSaveFormat(&jpeg);
    // Changing the caller's struct after the call must not reach the context, which still answers
    // "jpg".
    std::memcpy(jpeg.m_Ext, "tga", 4);
    ASSERT_NE(m_Context->GetGlobalImagesSaveFormat(), &jpeg);
    EXPECT_STREQ(m_Context->GetGlobalImagesSaveFormat()->m_Ext, "jpg");

    OXBitmapProperties empty;
    // A size of zero is turned down just like a null pointer, and the earlier format stays.
    empty.m_Size = 0;
    m_Context->SetGlobalImagesSaveFormat(&empty);
    m_Context->SetGlobalImagesSaveFormat(nullptr);
    EXPECT_STREQ(m_Context->GetGlobalImagesSaveFormat()->m_Ext, "jpg");
}

TEST_F(OXContextLoadSaveTest, LastCompositionNeedsTheExactExtension)
{
    struct Case
    {
        const char* Name;
        const char* Kept;
    };
    // The cases run in order on one context, so Kept depends on the rows before. Upper case, a
    // bare extension, another extension and null all leave "level.olc"; the last row shows that a
    // good name still replaces it.
    const Case cases[] = {
        { "level.olc", "level.olc" }, { "LEVEL.OLC", "level.olc" }, { ".olc", "level.olc" },
        { "a.olo", "level.olc" },     { nullptr, "level.olc" },     { "b.olc", "b.olc" },
    };
    EXPECT_STREQ(m_Context->GetLastOlcLoaded(), "");
    for (const Case& test : cases) {
        m_Context->SetLastOlcLoaded(test.Name);
        // Streaming a null character pointer is undefined, hence the substitute text.
        EXPECT_STREQ(m_Context->GetLastOlcLoaded(), test.Kept) << (test.Name ? test.Name : "null");
    }
}

TEST_F(OXContextLoadSaveTest, LoadByNameRecordsTheNameEvenWithoutReader)
{
    OXObjectArray list;
    EXPECT_EQ(m_Context->Load(static_cast<const char*>(nullptr), &list), OXERR_INVALIDPARAMETER);
    EXPECT_STREQ(m_Context->GetLastFileLoaded(), "");
    // No reader handles this extension, yet the name is kept as the last file loaded; a null name
    // before it left the record empty.
    EXPECT_EQ(m_Context->Load("scene.zzz", &list), OXERR_NOLOADPLUGIN);
    EXPECT_STREQ(m_Context->GetLastFileLoaded(), "scene.zzz");
    EXPECT_EQ(m_Context->Save("scene.zzz", &list, 0), OXERR_NOSAVEPLUGIN);
}

TEST_F(OXContextLoadSaveTest, MemoryLoadsNeedAListAndAnswerTheFilesOwnError)
{
    OXObjectArray list;
    char notAFile[128] = {};
    EXPECT_EQ(m_Context->Load(sizeof(notAFile), notAFile, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Context->LoadAnimationOnCharacter(sizeof(notAFile), notAFile, nullptr, nullptr, 0),
              OXERR_INVALIDPARAMETER);
    EXPECT_EQ(m_Context->LoadAnimationOnCharacter(sizeof(notAFile), nullptr, &list, nullptr, 1),
              OXERR_INVALIDPARAMETER);
    // The exact error is left open. What counts is that it is an error and that
    // LoadAnimationOnCharacter gives the same one for both values of dynamic.
    const OXERROR plainAnswer = m_Context->Load(sizeof(notAFile), notAFile, &list);
    EXPECT_NE(plainAnswer, OX_OK);
    for (const int dynamic : {0, 1})
        EXPECT_EQ(m_Context->LoadAnimationOnCharacter(sizeof(notAFile), notAFile, &list, nullptr, dynamic),
                  plainAnswer);
    // The failed loads must not leave the context marked as loading.
    EXPECT_EQ(m_Context->IsInLoad(), 0);
}

TEST(OXContextSaveTest, SaveWithDependenciesTakesEveryGatheredObjectOnce)
{
    ASSERT_EQ(OXStartUp(), OX_OK);
    // The id is stored first because the registration and every later CreateObject call use it.
    // The hierarchy table is built after the class has been registered.
    TakingObject::m_ClassID = OXClassGetNewIdentifier();
    OXClassRegister(TakingObject::m_ClassID, OXCID_OBJECT, nullptr, TakingObject::CreateInstance,
                    TakingObject::GetClassNameA, nullptr, nullptr);
    OXBuildClassHierarchyTable();
    ASSERT_EQ(OXGetPluginManager()->RegisterStaticPlugin("Recording Reader", nullptr, RecordingReaderInfoAt,
                                                         MakeRecordingReader, nullptr),
              OX_OK);
    OXContext* context = nullptr;
    ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
    auto* first = static_cast<TakingObject*>(context->CreateObject(TakingObject::m_ClassID, "first"));
    auto* second = static_cast<TakingObject*>(context->CreateObject(TakingObject::m_ClassID, "second"));
    auto* taken = static_cast<TakingObject*>(context->CreateObject(TakingObject::m_ClassID, "taken"));
    ASSERT_TRUE(first && second && taken);
    // Both listed objects take the same third one, so a gathering that does not filter repeats
    // would save it twice.
    first->Taken = taken->GetID();
    second->Taken = taken->GetID();

    OXObjectArray list;
    list.InsertRear(first->GetID());
    list.InsertRear(second->GetID());
    EXPECT_EQ(context->Save("out.tst", &list, 0), 42);
    // Without dependencies the reader gets just the listed objects, in list order.
    EXPECT_EQ(SavedIds(), (std::vector<OX_ID>{ first->GetID(), second->GetID() }));

    OXDependencies dependencies;
    EXPECT_EQ(context->Save("out.tst", &list, 0, &dependencies), 42);
    std::vector<OX_ID> saved = SavedIds();
    // The order of gathered objects is not part of the check, so both sides are sorted. A repeated
    // id would still fail, as four ids do not equal three.
    std::sort(saved.begin(), saved.end());
    std::vector<OX_ID> expected{ first->GetID(), second->GetID(), taken->GetID() };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
    // The gathered object must not be added to the caller's own list.
    EXPECT_EQ(list.GetCount(), 2);

    OXCloseContext(context);
    OXShutdown();
}

TEST_F(OXContextLoadSaveTest, FilesAreMadeAndDeletedOnTheContext)
{
    OXFile* file = m_Context->CreateOXFile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(m_Context->DeleteOXFile(file), OX_OK);
    EXPECT_EQ(m_Context->DeleteOXFile(nullptr), OXERR_INVALIDPARAMETER);
}

} // namespace
