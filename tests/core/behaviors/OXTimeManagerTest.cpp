/*
 * Checks how the time manager turns clock readings into frame deltas, waits, saved settings and
 * frame statistics. The fixture gives each test a fresh context and swaps the manager's clock for
 * one that reads m_Now, so time moves only when a test adds to it. Frame advances that value and
 * runs PreProcess, which refuses to run while paused; the manager starts paused, so tests that use
 * Frame call OnOXPlay first. The save and load tests pass settings through a state chunk, partly
 * into a second context.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "OXContext.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXStateChunk.h"
#include "OXTimeManager.h"

namespace {

// A context whose time manager reads a clock the test advances by hand.
class OXTimeManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        m_Time = m_Context->GetTimeManager();
        ASSERT_NE(m_Time, nullptr);
        // The lambda captures the fixture and reads m_Now at the moment of the call, so the
        // fixture has to outlive the context; TearDown closes the context first.
        m_Time->SetClock([this] { return m_Now; });
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // One frame of elapsed milliseconds; returns the delta time it produced.
    float Frame(double elapsed)
    {
        m_Now += elapsed;
        // Expecting OX_OK here means Frame fits only a playing manager, since a paused PreProcess
        // answers OXERR_NOTPLAYING.
        EXPECT_EQ(m_Time->PreProcess(), OX_OK);
        return m_Time->GetDeltaTime();
    }

    OXContext* m_Context = nullptr;
    OXTimeManager* m_Time = nullptr;
    double m_Now = 1000.0;
};

TEST_F(OXTimeManagerTest, StartsPausedWithTheDefaultSettings)
{
    EXPECT_EQ(m_Time->IsPaused(), 1);
    EXPECT_EQ(m_Time->GetLimitOptions(), 0x11u);
    EXPECT_FLOAT_EQ(m_Time->GetFrameRateLimit(), 60.0f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 200.0f);
    EXPECT_FLOAT_EQ(m_Time->GetMinimumDeltaTime(), 1.0f);
    EXPECT_EQ(m_Time->GetValidFunctionsMask(), 0x4324u);
    EXPECT_EQ(m_Time->GetFunctionPriority(OXMANAGER_FUNC_PreProcess), 30000);
    EXPECT_EQ(m_Time->GetFunctionPriority(OXMANAGER_FUNC_OnOXPlay), 0);
}

TEST_F(OXTimeManagerTest, PausedPreProcessLeavesTheClocksStill)
{
    m_Now += 50.0;
    EXPECT_EQ(m_Time->PreProcess(), OXERR_NOTPLAYING);
    EXPECT_EQ(m_Time->GetFrameCount(), 0);
    EXPECT_FLOAT_EQ(m_Time->GetAbsoluteTime(), 0.0f);
}

TEST_F(OXTimeManagerTest, DeltaTimeIsClampedThenScaledAndTheRawIntervalKept)
{
    // The order of steps matters: raise to the minimum, cut to the maximum, then scale. With
    // minimum 1 and scale 2, 0.3 ms becomes 1 and then 2; with minimum 50 above maximum 20, 5 ms
    // becomes 50 and then 20.
    struct Case
    {
        float Minimum, Maximum, Scale;
        double Elapsed;
        float Expected;
    } cases[] = {
        { 1.0f, 200.0f, 1.0f, 0.3, 1.0f },   { 1.0f, 200.0f, 1.0f, 500.0, 200.0f },
        { 1.0f, 200.0f, 1.0f, 16.0, 16.0f }, { 1.0f, 200.0f, 2.0f, 0.3, 2.0f },
        { 50.0f, 20.0f, 1.0f, 5.0, 20.0f },  { 50.0f, 20.0f, 1.0f, 100.0, 20.0f },
        { 1.0f, 200.0f, 0.0f, 30.0, 0.0f },
    };
    for (const Case& test : cases) {
        m_Time->SetMinimumDeltaTime(test.Minimum);
        m_Time->SetMaximumDeltaTime(test.Maximum);
        m_Time->SetTimeScale(test.Scale);
        // Reset zeroes the absolute time left by the previous case, so after one frame the
        // absolute time equals that frame's delta.
        m_Time->OnOXReset();
        m_Time->OnOXPlay();
        EXPECT_FLOAT_EQ(Frame(test.Elapsed), test.Expected) << test.Elapsed << " ms, scale " << test.Scale;
        EXPECT_FLOAT_EQ(m_Time->GetAbsoluteTime(), test.Expected);
        EXPECT_FLOAT_EQ(m_Time->GetRawDeltaTime(), static_cast<float>(test.Elapsed)) << "raw, " << test.Elapsed;
    }
}

TEST_F(OXTimeManagerTest, SettersIgnoreValuesOfZeroOrLess)
{
    m_Time->SetFrameRateLimit(0.0f);
    m_Time->SetBehavioralRateLimit(-5.0f);
    m_Time->SetMinimumDeltaTime(0.0f);
    m_Time->SetMaximumDeltaTime(-1.0f);
    EXPECT_FLOAT_EQ(m_Time->GetFrameRateLimit(), 60.0f);
    EXPECT_FLOAT_EQ(m_Time->GetBehavioralRateLimit(), 60.0f);
    EXPECT_FLOAT_EQ(m_Time->GetMinimumDeltaTime(), 1.0f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 200.0f);
}

TEST_F(OXTimeManagerTest, FirstFrameAfterPlayMeasuresFromPlayNotFromReset)
{
    m_Time->OnOXPlay();
    Frame(20.0);
    m_Time->OnOXReset();
    EXPECT_FLOAT_EQ(m_Time->GetAbsoluteTime(), 0.0f);
    EXPECT_EQ(m_Time->GetFrameCount(), 1);
    // These 150 ms lie between reset and play and must not count: the next delta is 30, not 180.
    // Reset clears the absolute time but keeps the frame count, which goes on from 1 to 2.
    m_Now += 150.0;
    m_Time->OnOXPlay();
    EXPECT_FLOAT_EQ(Frame(30.0), 30.0f);
    EXPECT_EQ(m_Time->GetFrameCount(), 2);
    EXPECT_FLOAT_EQ(m_Time->GetAbsoluteTime(), 30.0f);
}

TEST_F(OXTimeManagerTest, PauseStopsTheAbsoluteTime)
{
    m_Time->OnOXPlay();
    Frame(10.0);
    m_Time->OnOXPause();
    // Time spent paused is dropped, so the first frame after resuming gives 12 ms, not 112.
    m_Now += 100.0;
    EXPECT_EQ(m_Time->PreProcess(), OXERR_NOTPLAYING);
    EXPECT_FLOAT_EQ(m_Time->GetAbsoluteTime(), 10.0f);
    m_Time->OnOXPlay();
    EXPECT_FLOAT_EQ(Frame(12.0), 12.0f);
}

TEST_F(OXTimeManagerTest, WaitsFollowTheLimitOptions)
{
    float frameWait = -1.0f, behavioralWait = -1.0f;
    m_Now += 5.0;
    m_Time->GetTimeToWaitForLimits(frameWait, behavioralWait);
    EXPECT_FLOAT_EQ(frameWait, 0.0f);
    EXPECT_FLOAT_EQ(behavioralWait, 0.0f);

    m_Time->ChangeLimitOptions(OX_FRAMERATE_LIMITED, 0);
    // A zero argument leaves its half of the options alone: 0x11 becomes 0x41 here, and changing
    // the behavioral half later gives 0x44.
    EXPECT_EQ(m_Time->GetLimitOptions(), 0x41u);
    m_Time->ResetChronos(1, 1);
    m_Now += 6.0;
    // With only the frame rate limited, the wait is 1000/60 - 6, about 10.67 ms, and the
    // behavioral wait follows it.
    m_Time->GetTimeToWaitForLimits(frameWait, behavioralWait);
    EXPECT_NEAR(frameWait, 1000.0f / 60.0f - 6.0f, 1e-4);
    EXPECT_FLOAT_EQ(behavioralWait, frameWait);

    m_Time->ChangeLimitOptions(0, OX_BEHRATE_LIMITED);
    EXPECT_EQ(m_Time->GetLimitOptions(), 0x44u);
    m_Time->SetFrameRateLimit(30.0f);
    m_Time->SetBehavioralRateLimit(10.0f);
    m_Time->ResetChronos(1, 1);
    m_Now += 10.0;
    // Both limits now count on their own rates: 1000/30 - 10 = 23.33 ms and 1000/10 - 10 = 90 ms.
    m_Time->GetTimeToWaitForLimits(frameWait, behavioralWait);
    EXPECT_NEAR(frameWait, 23.3333f, 1e-3);
    EXPECT_NEAR(behavioralWait, 90.0f, 1e-3);

    // Each wait counts from its own chronometer's restart, and may go negative.
    m_Time->ResetChronos(1, 0);
    // Only the frame chronometer restarted, so the frame wait is 33.33 - 40 = -6.67, while the
    // behavioral one has run 50 ms and has 100 - 50 left.
    m_Now += 40.0;
    m_Time->GetTimeToWaitForLimits(frameWait, behavioralWait);
    EXPECT_NEAR(frameWait, -6.6667f, 1e-3);
    EXPECT_NEAR(behavioralWait, 50.0f, 1e-3);
}

TEST_F(OXTimeManagerTest, FrameDeltasStayExactAfterHoursOfRunning)
{
    m_Time->OnOXPlay();
    // Ten hours: a float of milliseconds has a step of 0.5 ms there.
    m_Now += 10.0 * 3600.0 * 1000.0;
    // This frame absorbs the ten-hour jump, so the next deltas are small differences between two
    // large clock readings. The total time keeps the whole jump, although the delta of this frame
    // is limited by the maximum.
    m_Time->PreProcess();
    EXPECT_FLOAT_EQ(Frame(16.1), 16.1f);
    EXPECT_FLOAT_EQ(Frame(1.3), 1.3f);
    EXPECT_NEAR(m_Time->GetTime(), 36000017.4, 4.0);
}

TEST_F(OXTimeManagerTest, SettingsSurviveSaveAndLoad)
{
    OXFile file(m_Context);
    EXPECT_EQ(m_Time->SaveData(&file), nullptr) << "no chunk without a level in the file";
    OXFileObject level;
    level.ObjectCid = OXCID_LEVEL;
    file.m_FileObjects.PushBack(level);

    m_Time->SetFrameRateLimit(25.0f);
    m_Time->SetBehavioralRateLimit(40.0f);
    m_Time->SetTimeScale(0.5f);
    m_Time->SetMinimumDeltaTime(3.0f);
    m_Time->ChangeLimitOptions(OX_FRAMERATE_LIMITED, OX_BEHRATE_LIMITED);
    OXStateChunk* chunk = m_Time->SaveData(&file);
    ASSERT_NE(chunk, nullptr);
    chunk->StartRead();
    EXPECT_EQ(chunk->SeekIdentifierAndReturnSize(0x80), 24);
    // Rewinds and seeks again so that the two skipped words are the first two of the section, the
    // frame and behavioral rates; the third is 1000/200 = 5.
    chunk->StartRead();
    chunk->SeekIdentifier(0x80);
    chunk->Skip(2);
    EXPECT_FLOAT_EQ(chunk->ReadFloat(), 5.0f) << "a maximum of 200 ms is stored as a rate";

    OXContext* other = nullptr;
    ASSERT_EQ(OXCreateContext(&other, nullptr, 0, 0), OX_OK);
    OXTimeManager* loaded = other->GetTimeManager();
    // Loading into another context's manager shows that the values come from the chunk and not
    // from the manager that saved them.
    EXPECT_EQ(loaded->LoadData(chunk, nullptr), OX_OK);
    EXPECT_FLOAT_EQ(loaded->GetFrameRateLimit(), 25.0f);
    EXPECT_FLOAT_EQ(loaded->GetBehavioralRateLimit(), 40.0f);
    EXPECT_FLOAT_EQ(loaded->GetMaximumDeltaTime(), 200.0f);
    EXPECT_FLOAT_EQ(loaded->GetTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(loaded->GetMinimumDeltaTime(), 3.0f);
    EXPECT_EQ(loaded->GetLimitOptions(), 0x44u);
    DeleteOXStateChunk(chunk);
    OXCloseContext(other);
}

TEST_F(OXTimeManagerTest, LoadOfShortOrMissingSectionKeepsWhatIsAbsent)
{
    EXPECT_EQ(m_Time->LoadData(nullptr, nullptr), OXERR_INVALIDPARAMETER);

    OXStateChunk empty(1);
    empty.StartWrite();
    empty.WriteIdentifier(0x40);
    empty.WriteInt(7);
    empty.CloseChunk();
    m_Time->SetTimeScale(3.0f);
    EXPECT_EQ(m_Time->LoadData(&empty, nullptr), OX_OK);
    EXPECT_FLOAT_EQ(m_Time->GetTimeScale(), 3.0f);

    // The 20-byte form written before the minimum delta time existed.
    OXStateChunk old(1);
    old.StartWrite();
    old.WriteIdentifier(0x80);
    // A stored rate of zero is ignored, so the default 60 stays. The third value, 10 per second,
    // becomes a maximum of 1000/10 = 100 ms.
    old.WriteFloat(0.0f);
    old.WriteFloat(20.0f);
    old.WriteFloat(10.0f);
    old.WriteFloat(1.0f);
    old.WriteDword(0x11);
    old.CloseChunk();
    m_Time->SetMinimumDeltaTime(4.0f);
    EXPECT_EQ(m_Time->LoadData(&old, nullptr), OX_OK);
    EXPECT_FLOAT_EQ(m_Time->GetFrameRateLimit(), 60.0f);
    EXPECT_FLOAT_EQ(m_Time->GetBehavioralRateLimit(), 20.0f);
    EXPECT_FLOAT_EQ(m_Time->GetMaximumDeltaTime(), 100.0f);
    EXPECT_FLOAT_EQ(m_Time->GetMinimumDeltaTime(), 4.0f);
}

TEST_F(OXTimeManagerTest, FrameStartClosesTheStatistics)
{
    OXStats& running = m_Context->GetCurrentFrameStats();
    // The interface time is what the measured parts leave over: 10 - (4 + 3) = 3. The manager is
    // still paused here, yet PreProcess closes the statistics. The reference goes on showing the
    // live record, where IKManagement is not cleared.
    running.ProcessTime = 4.0f;
    running.RenderTime = 3.0f;
    running.IKManagement = 2.0f;
    running.ParametricOperations = 1.0f;
    m_Now += 10.0;
    m_Time->PreProcess();
    const OXStats& last = m_Context->GetLastFrameStats();
    EXPECT_FLOAT_EQ(last.TotalFrameTime, 10.0f);
    EXPECT_FLOAT_EQ(last.EstimatedInterfaceTime, 3.0f);
    EXPECT_FLOAT_EQ(last.ParametricOperations, 1.0f);
    EXPECT_FLOAT_EQ(running.ProcessTime, 0.0f);
    EXPECT_FLOAT_EQ(running.ParametricOperations, 0.0f);
    EXPECT_FLOAT_EQ(running.IKManagement, 2.0f);
    EXPECT_FLOAT_EQ(running.TotalFrameTime, 10.0f);
}

} // namespace
