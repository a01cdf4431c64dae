/*
 * Drives OXMidiSound objects in a real context, first with no MIDI manager registered and then
 * with a recording one, and checks what the sound reports and what the manager is asked to do. The
 * recording manager registers itself on construction, and both tests that need it create it before
 * their sound. It hands out one fixed handle and keeps a text line for the calls it logs, so a
 * test can compare a whole sequence in order. State chunks carry the file name from one sound to
 * another, or from hand-written data into a sound.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXMidiOutManager.h"
#include "OXMidiSound.h"
#include "OXStateChunk.h"

namespace {

// Only compared, never dereferenced, so the number need not be a real address.
void* const TestHandle = reinterpret_cast<void*>(0x4D1D1);

// Logs each call with the handle it was given.
class RecordingMidiManager : public OXMidiOutManager
{
public:
    explicit RecordingMidiManager(OXContext* context) : OXMidiOutManager(context, "Recording MIDI")
    {
        context->RegisterNewManager(this);
    }

    void* CreateMidiHandle(void*) override { return TestHandle; }
    void DeleteMidiHandle(void* handle) override { Log("delete", handle); }
    int SetFileName(void* handle, const char* name) override
    {
        Log(std::string("file ") + name, handle);
        // Differs from the 1 that Log returns, so a test can tell that SetSoundFileName passes on
        // this very result.
        return 7;
    }
    int Play(void* handle) override { return Log("play", handle); }
    int Resume(void* handle, int flag) override { return Log("resume " + std::to_string(flag), handle); }
    int Stop(void* handle) override { return Log("stop", handle); }
    int Pause(void* handle, int flag) override { return Log("pause " + std::to_string(flag), handle); }
    int IsPlaying(void* handle) override { return Log("isplaying", handle); }
    int IsPaused(void* handle) override { return Log("ispaused", handle); }
    void GetRawPosition(void* handle, uint32_t* raw) override
    {
        // Logs the incoming value before overwriting it, which shows that the sound hands over a
        // position set to 0.
        Log("raw " + std::to_string(*raw), handle);
        *raw = 21;
    }
    // Not logged; it shows only in the result, where the raw 21 becomes 42.
    uint32_t ConvertPosition(void*, uint32_t raw) override { return raw * 2; }

    int Log(const std::string& call, void* handle)
    {
        calls.push_back(call + (handle == TestHandle ? "" : " (wrong handle)"));
        return 1;
    }
    std::vector<std::string> calls;
};

class OXMidiSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the context goes before the engine it was created under.
        OXCloseContext(m_Context);
        OXShutdown();
    }
    OXMidiSound* NewSound(const char* name = "tune")
    {
        return OXMidiSound::Cast(m_Context->CreateObject(OXCID_MIDISOUND, name));
    }

    OXContext* m_Context = nullptr;
};

TEST_F(OXMidiSoundTest, WithoutManagerNothingPlaysButTheFileNameTravels)
{
    OXMidiSound* sound = NewSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->SetSoundFileName("music\\theme.mid"), OXERR_NODATA);
    // The name is kept even though the call above reported that no manager took it.
    EXPECT_STREQ(sound->GetSoundFileName(), "music\\theme.mid");
    EXPECT_EQ(sound->Play(), OXERR_NODATA);
    EXPECT_EQ(sound->Stop(), OXERR_NODATA);
    EXPECT_EQ(sound->Pause(1), OXERR_NODATA);
    EXPECT_EQ(sound->Pause(0), OXERR_NODATA);
    // Without a manager the queries answer 0, while the operations above return an error.
    EXPECT_EQ(sound->IsPlaying(), 0);
    EXPECT_EQ(sound->IsPaused(), 0);
    EXPECT_EQ(sound->GetCurrentPos(), 0u);

    sound->SetSaveOptions(OX_SOUND_INCLUDED);
    OXStateChunk* chunk = sound->Save(nullptr, 0x400000);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), OXCID_MIDISOUND);
    OXMidiSound* loaded = NewSound("loaded");
    ASSERT_EQ(loaded->Load(chunk, nullptr), OX_OK);
    // Only the name and extension are kept: the sound paths find the file.
    EXPECT_STREQ(loaded->GetSoundFileName(), "theme.mid");
    EXPECT_EQ(loaded->GetSaveOptions(), OX_SOUND_INCLUDED);
    DeleteOXStateChunk(chunk);

    // A copy keeps the directory, unlike the save and load above, which cut it off.
    OXMidiSound* copy = OXMidiSound::Cast(m_Context->CopyObject(sound));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetSoundFileName(), "music\\theme.mid");
}

TEST_F(OXMidiSoundTest, OperationsGoToTheManagerWithTheSoundsHandle)
{
    auto* manager = new RecordingMidiManager(m_Context);
    OXMidiSound* sound = NewSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->SetSoundFileName("theme.mid"), 7);
    EXPECT_EQ(sound->Play(), 1);
    // The 2 reaches the manager as "pause 1", and the 0 below becomes a Resume call with flag 0
    // rather than a Pause.
    EXPECT_EQ(sound->Pause(2), 1);
    EXPECT_EQ(sound->Pause(0), 1);
    EXPECT_EQ(sound->IsPlaying(), 1);
    EXPECT_EQ(sound->IsPaused(), 1);
    EXPECT_EQ(sound->Stop(), 1);
    EXPECT_EQ(sound->GetCurrentPos(), 42u);
    // Must come before the comparison, because releasing the handle adds the final "delete" entry.
    m_Context->DestroyObject(sound);
    const std::vector<std::string> expected = {"file theme.mid", "play",  "pause 1", "resume 0", "isplaying",
                                               "ispaused",       "stop",  "raw 0",   "delete"};
    EXPECT_EQ(manager->calls, expected);
}

TEST_F(OXMidiSoundTest, OlderChunkHandsItsFileNameToTheManager)
{
    auto* manager = new RecordingMidiManager(m_Context);
    // Data version 1 with a single identifier and a plain string is enough for Load to find the
    // name.
    OXStateChunk chunk(OXCID_MIDISOUND);
    chunk.StartWrite();
    chunk.SetDataVersion(1);
    chunk.WriteIdentifier(0x100000);
    chunk.WriteString("old.mid");
    chunk.CloseChunk();
    OXMidiSound* sound = NewSound();
    ASSERT_EQ(sound->Load(&chunk, nullptr), OX_OK);
    EXPECT_STREQ(sound->GetSoundFileName(), "old.mid");
    // Guards back(), which is undefined on an empty vector. Only the last call is compared, so
    // earlier ones would not fail the test.
    ASSERT_FALSE(manager->calls.empty());
    EXPECT_EQ(manager->calls.back(), "file old.mid");
}

} // namespace
