#pragma once
// The engine's notion of time: the clamped and scaled delta time of the
// current frame, the absolute time since the last reset, the frame count,
// and the waits a host's main loop keeps between rendered frames and
// behavioural steps. At each frame start it also closes the previous frame's
// statistics.
#include <functional>

#include "OXBaseManager.h"

// Frame mode in bits 0xF0, behavioural mode in bits 0x0F.
typedef uint32_t OX_FRAMERATE_LIMITS;
constexpr OX_FRAMERATE_LIMITS OX_FRAMERATE_SCREENSYNC = 0x10;
constexpr OX_FRAMERATE_LIMITS OX_FRAMERATE_FREE = 0x20;
constexpr OX_FRAMERATE_LIMITS OX_FRAMERATE_LIMITED = 0x40;
constexpr OX_FRAMERATE_LIMITS OX_FRAMERATE_MASK = 0xF0;
constexpr OX_FRAMERATE_LIMITS OX_BEHRATE_LINKED = 0x01;
constexpr OX_FRAMERATE_LIMITS OX_BEHRATE_LIMITED = 0x04;
constexpr OX_FRAMERATE_LIMITS OX_BEHRATE_MASK = 0x0F;

class OXTimeManager : public OXBaseManager
{
public:
    // Milliseconds on a monotonic clock; the origin does not matter.
    typedef std::function<double()> Clock;

    explicit OXTimeManager(OXContext* context);
    ~OXTimeManager() override;

    OXStateChunk* SaveData(OXFile* file) override;
    OXERROR LoadData(OXStateChunk* chunk, OXFile* file) override;
    OXERROR PreProcess() override;
    OXERROR OnOXReset() override;
    OXERROR OnOXPause() override;
    OXERROR OnOXPlay() override;
    int GetFunctionPriority(OXMANAGER_FUNCTIONS function) override;
    uint32_t GetValidFunctionsMask() override;
    virtual int IsPaused() { return m_Paused; }

    void ChangeLimitOptions(OX_FRAMERATE_LIMITS frameMode, OX_FRAMERATE_LIMITS behavioralMode);
    void SetFrameRateLimit(float framesPerSecond);
    void SetBehavioralRateLimit(float framesPerSecond);
    void SetMinimumDeltaTime(float milliseconds);
    void SetMaximumDeltaTime(float milliseconds);
    // Negative waits mean the step is late.
    void GetTimeToWaitForLimits(float& frameWait, float& behavioralWait);
    void ResetChronos(int frame, int behavioral);

    float GetDeltaTime() const { return m_DeltaTime; }
    float GetLastDeltaTime() const { return m_DeltaTime; }
    // The current frame's delta, clamped and scaled (milliseconds).
    float GetFrameDelta() const { return m_DeltaTime; }
    // The measured interval between the last two frames, before the clamp and the time scale.
    float GetRawDeltaTime() const { return m_RawDeltaTime; }
    void SetLastDeltaTime(float deltaTime) { m_DeltaTime = deltaTime; }
    float GetAbsoluteTime() const { return static_cast<float>(m_AbsoluteTime); }
    int GetFrameCount() const { return m_FrameCount; }
    // The main clock: milliseconds since construction.
    float GetTime() const { return static_cast<float>(Now() - m_MainClockStart); }
    float GetTimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    float GetFrameRateLimit() const { return m_FrameRateLimit; }
    float GetBehavioralRateLimit() const { return m_BehavioralRateLimit; }
    float GetMinimumDeltaTime() const { return m_MinimumDeltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumDeltaTime; }
    OX_FRAMERATE_LIMITS GetLimitOptions() const { return m_LimitOptions; }

    // Replaces the clock every reading comes from (a null clock restores the
    // monotonic one) and restarts the main clock and the chronometers on it.
    void SetClock(Clock clock);

protected:
    double Now() const;
    double MainClock() const { return Now() - m_MainClockStart; }
    void RestartAllClocks();
    void RollFrameStatistics();

    int m_FrameCount = 0;
    // Main-clock readings. Kept in double precision: a float of milliseconds
    // loses the fraction of a frame after a few hours of running.
    double m_PreviousStamp = 0.0;
    double m_CurrentStamp = 0.0;
    double m_AbsoluteTime = 0.0;
    float m_DeltaTime = 0.0f;
    float m_RawDeltaTime = 0.0f;
    float m_FrameRateLimit = 60.0f;
    float m_BehavioralRateLimit = 60.0f;
    float m_MaximumDeltaTime = 200.0f;
    float m_MinimumDeltaTime = 1.0f;
    OX_FRAMERATE_LIMITS m_LimitOptions = OX_FRAMERATE_SCREENSYNC | OX_BEHRATE_LINKED;
    float m_FramePeriod = 1000.0f / 60.0f;
    float m_BehavioralPeriod = 1000.0f / 60.0f;
    int m_Paused = 1;
    float m_TimeScale = 1.0f;
    // Clock readings at the last restart of each chronometer.
    double m_BehavioralChronometerStart = 0.0;
    double m_FrameChronometerStart = 0.0;
    double m_FrameStopwatchStart = 0.0;
    double m_MainClockStart = 0.0;
    Clock m_Clock;
};
