// The two plug-ins as the player runs them: loaded from the build's
// run-time folders, the sound manager on OpenAL's default device (its null
// back end in the tests), and a composition's wave sound read by the WAV
// reader and heard playing while the context processes its frames.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXObjectArray.h"
#include "OXPluginManager.h"
#include "OXSoundManager.h"
#include "OXSoundReader.h"
#include "OXWaveSound.h"
#include "SoxFixtures.h"

namespace {

const OXGUID SoundManagerPluginGuid(0x77135393, 0x225C679A);
const OXGUID WaveReaderPluginGuid(0x61ABC44F, 0xE1233343);

// Plug-ins are indexed within their category, so the search needs the right category as well as
// the GUID. Empty entries are skipped, and null means that no entry matched.
const OXPluginEntry* FindPlugin(OX_PLUGIN_TYPE category, const OXGUID& guid)
{
    OXPluginManager* plugins = OXGetPluginManager();
    for (int index = 0; index < plugins->GetPluginCount(category); ++index) {
        const OXPluginEntry* entry = plugins->GetPluginInfo(category, index);
        if (entry && entry->Info.Guid == guid)
            return entry;
    }
    return nullptr;
}

class DSoundPluginTest : public ::testing::Test
{
protected:
    // The order matters: the plug-in folders are parsed before the context is created, and the
    // sound manager is then looked up in that context. Nothing here makes a manager directly, so
    // the pointer is null if the plug-in did not supply one; the tests assert it before use.
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        for (const char* folder : {"RenderEngines", "Managers", "Plugins"})
            OXGetPluginManager()->ParsePlugins((std::string(OX_RUNTIME_DIR) + "/" + folder).c_str());
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Manager = static_cast<OXSoundManager*>(m_Context->GetManagerByGuid(SOUND_MANAGER_GUID));
    }
    void TearDown() override
    {
        // The context is closed first, while the engine and the plug-ins it relies on are still
        // up.
        OXCloseContext(m_Context);
        OXShutdown();
    }

    OXContext* m_Context = nullptr;
    OXSoundManager* m_Manager = nullptr;
    SoxFolder m_Files;
};

TEST_F(DSoundPluginTest, PluginsDescribeThemselves)
{
    const OXPluginEntry* manager = FindPlugin(OX_PLUGIN_MANAGER, SoundManagerPluginGuid);
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->Info.Description.CStr(), "DirectX Sound Manager");
    EXPECT_STREQ(manager->Info.Summary.CStr(), "DirectX Sound Manager");
    EXPECT_STREQ(manager->Info.Author.CStr(), "Lumivore");
    EXPECT_STREQ(manager->Info.Extension.CStr(), "");
    EXPECT_EQ(manager->Info.Version, 1u);
    EXPECT_NE(manager->Info.InitFunction, nullptr);
    EXPECT_NE(manager->Info.ExitFunction, nullptr);
    // Both entry points turn down a null context with an error code instead of using it.
    EXPECT_EQ(manager->Info.InitFunction(nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(manager->Info.ExitFunction(nullptr), OXERR_INVALIDPARAMETER);

    const OXPluginEntry* reader = FindPlugin(OX_PLUGIN_SOUNDREADER, WaveReaderPluginGuid);
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(reader->Info.Description.CStr(), "Wav Sound Files");
    OXSoundReader* made = OXGetPluginManager()->GetSoundReader(OXFileExtension("wav"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetReaderFlags(), 5);
    // The reader came from the plug-in as a new object that belongs to the caller, so it is given
    // back here.
    made->Release();

    ASSERT_NE(m_Manager, nullptr);
    EXPECT_STREQ(m_Manager->GetName(), "DirectX Sound Manager");
    EXPECT_EQ(m_Manager->IsInitialized(), 1) << "the default device opens headless";
}

TEST_F(DSoundPluginTest, ACompositionsWaveSoundPlaysWhileTheContextProcesses)
{
    ASSERT_NE(m_Manager, nullptr);
    const std::string tone = m_Files.Tone("tone.wav", "-b 16", 2.0);
    const std::string composition = m_Files.PathOf("sound.olc");
    {
        // Level and sound live in a scope of their own, because ClearAll ends it by removing them
        // from the context. Everything after works on the objects made by loading.
        OXLevel* level = static_cast<OXLevel*>(m_Context->CreateObject(OXCID_LEVEL, "Level"));
        OXWaveSound* sound = OXWaveSound::Cast(m_Context->CreateObject(OXCID_WAVESOUND, "Tone"));
        // The first argument of 0 asks for a sound that is not streamed, held whole in its buffer.
        ASSERT_EQ(sound->Create(0, tone.c_str()), OX_OK);
        level->AddObject(sound);
        OXObjectArray saved;
        saved.InsertRear(level);
        saved.InsertRear(sound);
        ASSERT_EQ(m_Context->Save(composition.c_str(), &saved, 0xFFFFFFFF), OX_OK);
        m_Context->ClearAll();
    }
    OXObjectArray loaded;
    ASSERT_EQ(m_Context->Load(composition.c_str(), &loaded), OX_OK);
    OXWaveSound* sound = OXWaveSound::Cast(m_Context->GetObjectByName("Tone"));
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(sound->GetSource(), nullptr) << "the file beside the composition is found and read";
    // The length is in milliseconds: the two-second tone gives 2000.
    EXPECT_EQ(sound->GetSoundLength(), 2000);
    // The context is reset and set playing before the sound starts, so the reset cannot undo the
    // sound's Play.
    m_Context->Reset();
    m_Context->Play();
    sound->Play();
    // The null back end mixes in real time: wait for the cursor to move,
    // however long a busy machine holds the mixer back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int played = 0;
    // The deadline only limits a failing run. Normally the loop ends once the cursor reaches 4410;
    // if time runs out first, the comparison after the loop fails with the position that was
    // reached.
    while (played < 4410 && std::chrono::steady_clock::now() < deadline) {
        // Each turn processes one frame and then sleeps, which leaves the mixer time to advance
        // before the cursor is read.
        m_Context->Process();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        played = static_cast<int>(sound->GetPlayPosition());
    }
    EXPECT_GE(played, 4410);
    EXPECT_EQ(sound->IsPlaying(), 1);
}

} // namespace
