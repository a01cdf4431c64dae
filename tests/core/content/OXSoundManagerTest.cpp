/*
 * Tests the shared part of OXSoundManager through a fake whose sources are just numbers, with a
 * clock the test moves by hand. CreateMinion asks the fake for a duplicate source and lists it
 * with its parent and creation time; ProcessMinions later drops those the fake no longer reports
 * as playing. The fake logs the source calls it receives, so both the order of calls and the
 * remaining list can be compared. Other tests cover record defaults, the event mask and the
 * listener ID.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "OXContext.h"
#include "OXGlobals.h"
#include "OXObject.h"
#include "OXSoundManager.h"
#include "OXTimeManager.h"

namespace {

// Turns a number into an opaque handle that is compared and printed but never dereferenced.
void* Handle(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Sources are small numbers; the manager logs the source calls the base makes.
class FakeSoundManager : public OXSoundManager
{
public:
    explicit FakeSoundManager(OXContext* context) : OXSoundManager(context, "Fake Sound Manager") {}
    // Has to happen in this destructor: releasing minions calls the overrides below, and once the
    // base destructor runs, virtual calls no longer reach them.
    ~FakeSoundManager() override { ReleaseMinions(); }

    uint32_t GetSupportedFeatures() override { return 0; }
    void* CreateSource(OX_WAVESOUND_TYPE, OXWaveFormat*, int, int) override { return Handle(m_NextSource++); }
    void* DuplicateSource(void* source) override
    {
        // Returns before taking a number, so a refused duplicate leaves no gap in the numbering.
        if (!source || m_RefuseDuplicates)
            return nullptr;
        void* duplicate = Handle(m_NextSource++);
        // A duplicate counts as playing from the start, without a play call. A test silences it by
        // erasing it from the set.
        m_Playing.insert(duplicate);
        return duplicate;
    }
    void ReleaseSource(void* source) override { Log("release", source); }
    void Play(OXWaveSound*, void*, int) override {}
    void Pause(OXWaveSound*, void* source) override { Log("pause", source); }
    void SetPlayPosition(void* source, int offset) override { Log("position" + std::to_string(offset), source); }
    int GetPlayPosition(void*) override { return 0; }
    int IsPlaying(void* source) override { return m_Playing.count(source) ? 1 : 0; }
    OXERROR SetWaveFormat(void*, OXWaveFormat*) override { return OX_OK; }
    OXERROR GetWaveFormat(void*, OXWaveFormat*) override { return OX_OK; }
    int GetSourceSize(void*) override { return 0; }
    OXERROR Lock(void*, int, int, void**, int*, void**, int*, OX_WAVESOUND_LOCKMODE) override { return OX_OK; }
    OXERROR Unlock(void*, void*, int, void*, int) override { return OX_OK; }
    void SetSourceType(void*, OX_WAVESOUND_TYPE) override {}
    OX_WAVESOUND_TYPE GetSourceType(void*) override { return OX_WAVESOUND_BACKGROUND; }
    void ExchangeSourceSettings(void*, uint32_t, OXSourceSettings*, int) override {}
    void ExchangeSource3DSettings(void*, uint32_t, OXSource3DSettings*, int) override {}
    void ExchangeListenerSettings(uint32_t, OXListenerSettings*, int) override {}
    int IsInitialized() override { return 1; }
    void StopSource(void* source) override { Log("stop", source); }
    void PlaySource(void* source, int loop) override { Log("play" + std::to_string(loop), source); }

    void Log(const std::string& call, void* source)
    {
        m_Calls.push_back(call + " " + std::to_string(reinterpret_cast<uintptr_t>(source)));
    }
    // Keeps the list order, so a test can check the order of the minions as well as which are
    // left.
    std::vector<void*> MinionSources() const
    {
        std::vector<void*> sources;
        for (const SoundMinion* minion : m_Minions)
            sources.push_back(minion->Source);
        return sources;
    }

    using OXSoundManager::m_Listener;
    // Starts well above the small numbers the tests use as parents, so a duplicate is easy to tell
    // from its parent in the log.
    uintptr_t m_NextSource = 100;
    int m_RefuseDuplicates = 0;
    std::set<void*> m_Playing;
    std::vector<std::string> m_Calls;
};

class OXSoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Time = m_Context->GetTimeManager();
        ASSERT_NE(m_Time, nullptr);
        // The time manager reads m_Now through this function, so the clock stands still until a
        // test moves it. It captures the fixture, which outlives the context closed in TearDown.
        m_Time->SetClock([this] { return m_Now; });
        m_Time->OnOXPlay();
        m_Manager = new FakeSoundManager(m_Context);
    }
    void TearDown() override
    {
        // Deleted by the test itself, and before the context it was constructed with is closed.
        delete m_Manager;
        OXCloseContext(m_Context);
        OXShutdown();
    }

    void Advance(double milliseconds)
    {
        // Changing the value alone is not enough: PreProcess makes the time manager take the new
        // reading.
        m_Now += milliseconds;
        ASSERT_EQ(m_Time->PreProcess(), OX_OK);
    }

    OXContext* m_Context = nullptr;
    OXTimeManager* m_Time = nullptr;
    FakeSoundManager* m_Manager = nullptr;
    double m_Now = 0.0;
};

TEST(OXSoundManagerRecordsTest, EngineDefaultsFillUnmeantFields)
{
    const OXSourceSettings source;
    EXPECT_EQ(source.Gain, 1.0f);
    EXPECT_EQ(source.Tone, 1.0f);
    EXPECT_EQ(source.Pitch, 1.0f);
    EXPECT_EQ(source.Priority, 0.5f);
    EXPECT_EQ(source.Pan, 0.0f);
    const OXSource3DSettings spatial;
    EXPECT_EQ(spatial.HeadRelative, 0);
    EXPECT_EQ(spatial.InnerConeAngle, 360.0f);
    EXPECT_EQ(spatial.OuterConeAngle, 360.0f);
    EXPECT_EQ(spatial.MinimumDistance, 10.0f);
    EXPECT_EQ(spatial.MaximumDistance, 20.0f);
    EXPECT_EQ(spatial.OrientationDirection.z, 1.0f);
    EXPECT_EQ(spatial.OrientationUp.y, 1.0f);
    // Pins the byte layout: the fields before Position take up 24 bytes. Inserting or resizing one
    // of them would fail here.
    EXPECT_EQ(offsetof(OXSource3DSettings, Position), 24u);
    EXPECT_EQ(offsetof(OXWaveFormat, SamplesPerSecond), 4u);
    EXPECT_EQ(offsetof(OXWaveFormat, ExtraSize), 16u);
}

TEST_F(OXSoundManagerTest, ConstructionGivesGuidDefaultsAndEventMask)
{
    EXPECT_EQ(m_Manager->GetGuid(), SOUND_MANAGER_GUID);
    EXPECT_STREQ(m_Manager->GetName(), "Fake Sound Manager");
    EXPECT_EQ(m_Manager->GetStreamedBufferSize(), 2000u);
    EXPECT_EQ(m_Manager->GetValidFunctionsMask(), 0x22u);
    EXPECT_TRUE(m_Manager->MinionSources().empty());
    m_Manager->SetStreamedBufferSize(500);
    EXPECT_EQ(m_Manager->GetStreamedBufferSize(), 500u);
}

TEST_F(OXSoundManagerTest, StopPausesThenRewinds)
{
    // The fake ignores the sound pointer, so null will do. The log shows that Stop is built from
    // Pause followed by a move to position 0.
    m_Manager->Stop(nullptr, Handle(7));
    EXPECT_EQ(m_Manager->m_Calls, (std::vector<std::string>{"pause 7", "position0 7"}));
}

TEST_F(OXSoundManagerTest, MinimumDelayRefusesOnlyYoungMinionsOfTheSameSource)
{
    struct Case {
        float minimumDelay;
        bool secondMade;
    };
    // The first minion is 100 ms old at the second request. A minimum of 150 refuses it, 50 allows
    // it, and zero or a negative value sets no wait.
    const Case cases[] = {{150.0f, false}, {50.0f, true}, {0.0f, true}, {-10.0f, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.minimumDelay);
        // Clears the previous row's minions, which would otherwise count as earlier copies of
        // source 1.
        m_Manager->ReleaseMinions();
        ASSERT_NE(m_Manager->CreateMinion(Handle(1), test.minimumDelay), nullptr);
        Advance(100.0);
        EXPECT_EQ(m_Manager->CreateMinion(Handle(1), test.minimumDelay) != nullptr, test.secondMade);
        // Source 2 has no minion yet, so it gets one even in the 150 ms row: the delay is counted
        // per parent source.
        EXPECT_NE(m_Manager->CreateMinion(Handle(2), test.minimumDelay), nullptr);
    }
}

TEST_F(OXSoundManagerTest, MinionKeepsParentAndCreationTime)
{
    // Moves the clock first, so the creation time is compared with a later reading than the one
    // from set-up.
    Advance(40.0);
    SoundMinion* minion = m_Manager->CreateMinion(Handle(3), 0.0f);
    ASSERT_NE(minion, nullptr);
    EXPECT_EQ(minion->ParentSource, Handle(3));
    EXPECT_EQ(minion->Source, Handle(100));
    EXPECT_EQ(minion->CreationTime, m_Time->GetAbsoluteTime());
    EXPECT_EQ(minion->Entity, 0u);
    EXPECT_EQ(minion->LastWorldPosition.x, 0.0f);
}

TEST_F(OXSoundManagerTest, FailedDuplicateLeavesTheListUnchanged)
{
    ASSERT_NE(m_Manager->CreateMinion(Handle(1), 0.0f), nullptr);
    m_Manager->m_RefuseDuplicates = 1;
    EXPECT_EQ(m_Manager->CreateMinion(Handle(2), 0.0f), nullptr);
    EXPECT_EQ(m_Manager->CreateMinion(nullptr, 0.0f), nullptr);
    // Neither failure may leave an entry behind; the only one listed is the first duplicate, 100.
    EXPECT_EQ(m_Manager->MinionSources(), (std::vector<void*>{Handle(100)}));
}

TEST_F(OXSoundManagerTest, ProcessMinionsReleasesSilentOnesAndKeepsOrder)
{
    for (uintptr_t parent = 1; parent <= 3; ++parent)
        ASSERT_NE(m_Manager->CreateMinion(Handle(parent), 0.0f), nullptr);
    // The three duplicates are 100, 101 and 102. Silencing the middle one shows that the others
    // keep their order when it is taken out.
    m_Manager->m_Playing.erase(Handle(101));
    m_Manager->ProcessMinions();
    EXPECT_EQ(m_Manager->MinionSources(), (std::vector<void*>{Handle(100), Handle(102)}));
    // A minion that has gone silent is just released, without the pause and rewind that
    // ReleaseMinions performs first.
    EXPECT_EQ(m_Manager->m_Calls, (std::vector<std::string>{"release 101"}));
}

TEST_F(OXSoundManagerTest, PauseResumeAndReleaseReachEveryMinion)
{
    ASSERT_NE(m_Manager->CreateMinion(Handle(1), 0.0f), nullptr);
    ASSERT_NE(m_Manager->CreateMinion(Handle(2), 0.0f), nullptr);
    m_Manager->PauseMinions();
    m_Manager->ResumeMinions();
    m_Manager->ReleaseMinions();
    EXPECT_TRUE(m_Manager->MinionSources().empty());
    // Pausing stops every source, and resuming plays each again with loop 0. Releasing works
    // minion by minion: each is paused, rewound and released before the next is touched.
    EXPECT_EQ(m_Manager->m_Calls,
              (std::vector<std::string>{"stop 100", "stop 101", "play0 100", "play0 101", "pause 100",
                                        "position0 100", "release 100", "pause 101", "position0 101",
                                        "release 101"}));
}

TEST_F(OXSoundManagerTest, ClearAndDeletionForgetAVanishedListener)
{
    OXObject* object = m_Context->CreateObject(OXCID_BEOBJECT, "Listener");
    ASSERT_NE(object, nullptr);
    const OX_ID id = object->GetID();
    m_Manager->m_Listener = id;
    // Both hooks must leave the ID alone as long as its object still exists.
    EXPECT_EQ(m_Manager->SequenceDeleted(nullptr, 0), OX_OK);
    EXPECT_EQ(m_Manager->PostClearAll(), OX_OK);
    EXPECT_EQ(m_Manager->m_Listener, id);

    ASSERT_EQ(m_Context->DestroyObject(id), OX_OK);
    // Called with no list of deleted IDs, so the manager has to find out for itself that the
    // listener is gone.
    EXPECT_EQ(m_Manager->SequenceDeleted(nullptr, 0), OX_OK);
    EXPECT_EQ(m_Manager->m_Listener, 0u);
    // Puts the stale ID back, because the call above cleared it and PostClearAll has to be seen
    // doing the same on its own.
    m_Manager->m_Listener = id;
    EXPECT_EQ(m_Manager->PostClearAll(), OX_OK);
    EXPECT_EQ(m_Manager->m_Listener, 0u);
}

TEST_F(OXSoundManagerTest, NullListenerIsStoredAsNone)
{
    // Any non-zero value will do; it makes the change to 0 visible.
    m_Manager->m_Listener = 5;
    m_Manager->SetListener(nullptr);
    EXPECT_EQ(m_Manager->m_Listener, 0u);
    EXPECT_EQ(m_Manager->GetListener(), nullptr);
}

} // namespace
