/*
 * Checks the composition loader as a plug-in: which model readers it registers, that a group
 * survives being saved and loaded, and which errors bad files and arguments give. Each test starts
 * the engine, registers the loader and works in a folder of its own, all undone afterwards. Files
 * reach the readers in two ways: through the context's Save and Load, or straight through a reader
 * looked up by extension, which the test must release.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OXContext.h"
#include "OXDataReader.h"
#include "OXGlobals.h"
#include "OXGroup.h"
#include "OXModelReader.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, which the size check of the caller then
// catches.
std::vector<char> ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Binary mode and the string's own length keep zero bytes and line ends as they are. The temporary
// stream closes at the end of the statement, so the file is complete on return.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class OXOrlaLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Plugins = OXGetPluginManager();
        ASSERT_EQ(m_Plugins->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        // Process id and test name together keep the folder apart from other runs and from the
        // other tests here.
        m_Folder = fs::temp_directory_path() /
                   ("OXOrlaLoaderTest-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // The context goes before the engine that made it.
        OXCloseContext(m_Context);
        OXShutdown();
        fs::remove_all(m_Folder);
    }

    // The reader belongs to the caller, who ends with Release(). Both "Olc" and "olc" are asked
    // for, so the spelling must not matter.
    OXModelReader* Reader(const char* extension)
    {
        return m_Plugins->GetModelReader(OXFileExtension(extension));
    }

    OXContext* m_Context = nullptr;
    OXPluginManager* m_Plugins = nullptr;
    fs::path m_Folder;
};

TEST_F(OXOrlaLoaderTest, OffersFourModelReadersThatNameThemselvesAsTheComposition)
{
    struct Expected
    {
        OXGUID Guid;
        const char* Extension;
        const char* Description;
    };
    // The order counts: the plug-ins are compared by index, and the first entry's GUID is what all
    // four readers are expected to report.
    const Expected expected[] = {
        { OXGUID(0x6B013E56, 0x64BA597E), "Olc", "Lumivore Composition" },
        { OXGUID(0x6117625E, 0x247C3CF2), "Olo", "Lumivore Object" },
        { OXGUID(0x54CB32FD, 0x17E8715D), "Ols", "Lumivore Behaviors Graph/Script" },
        { OXGUID(0x28371AAB, 0x6F1A4498), "Olv", "Lumivore Player" },
    };
    // Fatal, because the loop below dereferences the plug-in at each index up to 3.
    ASSERT_EQ(m_Plugins->GetPluginCount(OX_PLUGIN_MODELREADER), 4);
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const OXPluginInfo& info = m_Plugins->GetPluginInfo(OX_PLUGIN_MODELREADER, index)->Info;
        EXPECT_EQ(info.Guid, expected[index].Guid);
        EXPECT_TRUE(info.Extension.Matches(OXFileExtension(expected[index].Extension)));
        EXPECT_STREQ(info.Description.CStr(), expected[index].Description);
        EXPECT_STREQ(info.Author.CStr(), "Lumivore");
        EXPECT_EQ(info.Version, 1u);
        OXModelReader* reader = Reader(expected[index].Extension);
        ASSERT_NE(reader, nullptr);
        // The registered entries differ, but a reader asked for its own info gives the
        // composition's GUID whatever extension led to it.
        EXPECT_EQ(reader->GetInfo()->Guid, expected[0].Guid);
        EXPECT_EQ(reader->GetReaderFlags(), 3);
        EXPECT_EQ(reader->GetOptionCount(), 0);
        EXPECT_EQ(reader->GetOptionText(0), nullptr);
        reader->Release();
    }
}

TEST_F(OXOrlaLoaderTest, ContextSavesAndLoadsThroughTheReader)
{
    auto* team = static_cast<OXGroup*>(m_Context->CreateObject(OXCID_GROUP, "team"));
    team->AddObject(static_cast<OXGroup*>(m_Context->CreateObject(OXCID_GROUP, "red")));
    OXObjectArray saved;
    // Only the outer group is listed; "red" has to reach the file as its member.
    saved.InsertRear(team);
    const fs::path path = m_Folder / "game.olc";
    ASSERT_EQ(m_Context->Save(path.c_str(), &saved, 0), OX_OK);
    const std::vector<char> bytes = ReadBytes(path);
    // Makes sure that the comparison of 8 bytes stays inside the vector. Those are the seven
    // characters and the zero that ends them.
    ASSERT_GE(bytes.size(), 64u);
    EXPECT_EQ(std::memcmp(bytes.data(), "Orla Fi", 8), 0);

    // Any of the four extensions reads the same file; so does a file image.
    fs::copy_file(path, m_Folder / "game.olv");
    for (const fs::path& name : { path, m_Folder / "game.olv" }) {
        SCOPED_TRACE(name.string());
        // Without this the groups still in the context would be found by name, even if the load
        // brought nothing.
        m_Context->ClearAll();
        OXObjectArray loaded;
        ASSERT_EQ(m_Context->Load(name.c_str(), &loaded), OX_OK);
        auto* group = static_cast<OXGroup*>(m_Context->GetObjectByNameAndClass("team", OXCID_GROUP));
        ASSERT_NE(group, nullptr);
        ASSERT_EQ(group->GetObjectCount(), 1);
        EXPECT_STREQ(group->GetObjectA(0)->GetName(), "red");
        EXPECT_TRUE(loaded.PtrSeek(group));
    }
    m_Context->ClearAll();
    // Load() is given a pointer it may write through, so it gets a copy and the bytes read stay as
    // they were.
    std::vector<char> image = bytes;
    OXObjectArray fromMemory;
    EXPECT_EQ(m_Context->Load(static_cast<int>(image.size()), image.data(), &fromMemory), OX_OK);
    EXPECT_NE(m_Context->GetObjectByNameAndClass("team", OXCID_GROUP), nullptr);
    EXPECT_EQ(m_Context->Load(0, nullptr, &fromMemory), OXERR_INVALIDPARAMETER);
}

TEST_F(OXOrlaLoaderTest, LoadRefusesWhatIsNotOneOfTheEngineFiles)
{
    WriteText(m_Folder / "empty.olc", "");
    WriteText(m_Folder / "short.olc", "Orl");
    WriteText(m_Folder / "other.olc", "RIFF and the rest of a file");
    // The magic, then a version-8 header cut short: refused by the file reader.
    std::string damaged("Orla Fi\0", 8);
    // 8 bytes of magic and 24 zeros make 32 bytes, and the byte at offset 16 is then set to 8.
    damaged.append(24, '\0');
    damaged[16] = 8;
    WriteText(m_Folder / "damaged.olc", damaged);
    OXModelReader* reader = Reader("olc");
    ASSERT_NE(reader, nullptr);
    OXObjectArray list;
    // With no list to fill, the argument is refused first: the same empty file gives
    // OXERR_INVALIDFILE once a list is passed.
    EXPECT_EQ(reader->Load(m_Context, (m_Folder / "empty.olc").c_str(), nullptr, 0, nullptr), OXERR_INVALIDPARAMETER);
    // The cases fail at different points: no bytes, fewer than the magic, another magic, no file
    // at all, and a good magic with a damaged header. The caller sees one error for all.
    for (const char* name : { "empty.olc", "short.olc", "other.olc", "missing.olc", "damaged.olc" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reader->Load(m_Context, (m_Folder / name).c_str(), &list, 0, nullptr), OXERR_INVALIDFILE);
    }
    EXPECT_EQ(reader->Save(m_Context, (m_Folder / "none.olc").c_str(), nullptr, 0), OXERR_INVALIDPARAMETER);
    // The folder "no" was never created, so the file cannot be opened for writing.
    EXPECT_EQ(reader->Save(m_Context, (m_Folder / "no" / "folder.olc").c_str(), &list, 0), OXERR_CANNOTWRITE);
    EXPECT_FALSE(fs::exists(m_Folder / "none.olc"));
    reader->Release();
}

TEST_F(OXOrlaLoaderTest, TheMidiLibraryIsNoPlugin)
{
    EXPECT_EQ(m_Plugins->RegisterPlugin(MIDI_OUT_MANAGER_PATH), OXERR_NOTAPLUGIN);
    // A refused library must not leave an entry behind either.
    EXPECT_EQ(m_Plugins->GetPluginCount(OX_PLUGIN_MANAGER), 0);
}

} // namespace
