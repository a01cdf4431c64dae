/*
 * Turns clock readings into the delta time and running total of a frame. PreProcess rolls the
 * statistics, then takes the time since the previous stamp, holds it between the minimum and
 * maximum and scales it. Pause, play and reset move the stamps so that stopped time stays out of
 * the next delta. The rate limits delay nothing here: GetTimeToWaitForLimits reports what is left
 * of each period, and ResetChronos starts a new one. The settings are saved only with files that
 * contain a level.
 */
#include "OXTimeManager.h"

#include <utility>

#include "OXContext.h"
#include "OXFile.h"
#include "OXStateChunk.h"

#include "NuTimeProfiler.h"

namespace {

constexpr OX_CLASSID TimeChunkClass = 1;
constexpr uint32_t TimeSettingsIdentifier = 0x80;
// Bytes of the settings section before the minimum delta time was added.
constexpr int SettingsBytesWithoutMinimum = 20;

// The default clock: NuMath's monotonic stopwatch, started with the process.
double MonotonicMilliseconds()
{
    // Built on the first call and kept, so all readings share one origin.
    static const NuTimeProfiler processClock;
    return processClock.PreciseCurrent();
}

} // namespace

OXTimeManager::OXTimeManager(OXContext* context) : OXBaseManager(context, TIME_MANAGER_GUID, "Time Manager")
{
    RestartAllClocks();
    context->RegisterNewManager(this);
}

OXTimeManager::~OXTimeManager() = default;

double OXTimeManager::Now() const { return m_Clock ? m_Clock() : MonotonicMilliseconds(); }

void OXTimeManager::SetClock(Clock clock)
{
    m_Clock = std::move(clock);
    // Two clocks need not share an origin: a start of 50000 from the old one and a reading of 10
    // from the new one would give -49990 ms.
    RestartAllClocks();
}

void OXTimeManager::RestartAllClocks()
{
    const double now = Now();
    m_MainClockStart = now;
    m_BehavioralChronometerStart = now;
    m_FrameChronometerStart = now;
    m_FrameStopwatchStart = now;
    m_PreviousStamp = 0.0;
    m_CurrentStamp = 0.0;
}

void OXTimeManager::ChangeLimitOptions(OX_FRAMERATE_LIMITS frameMode, OX_FRAMERATE_LIMITS behavioralMode)
{
    // Zero keeps that group's setting, and the masks keep a value for one group from changing the
    // other.
    if (frameMode)
        m_LimitOptions = (m_LimitOptions & ~OX_FRAMERATE_MASK) | (frameMode & OX_FRAMERATE_MASK);
    if (behavioralMode)
        m_LimitOptions = (m_LimitOptions & ~OX_BEHRATE_MASK) | (behavioralMode & OX_BEHRATE_MASK);
}

void OXTimeManager::SetFrameRateLimit(float framesPerSecond)
{
    if (framesPerSecond <= 0.0f)
        return;
    m_FrameRateLimit = framesPerSecond;
    m_FramePeriod = 1000.0f / framesPerSecond;
}

void OXTimeManager::SetBehavioralRateLimit(float framesPerSecond)
{
    if (framesPerSecond <= 0.0f)
        return;
    m_BehavioralRateLimit = framesPerSecond;
    m_BehavioralPeriod = 1000.0f / framesPerSecond;
}

void OXTimeManager::SetMinimumDeltaTime(float milliseconds)
{
    if (milliseconds > 0.0f)
        m_MinimumDeltaTime = milliseconds;
}

void OXTimeManager::SetMaximumDeltaTime(float milliseconds)
{
    if (milliseconds > 0.0f)
        m_MaximumDeltaTime = milliseconds;
}

void OXTimeManager::GetTimeToWaitForLimits(float& frameWait, float& behavioralWait)
{
    const double now = Now();
    if (m_LimitOptions & (OX_FRAMERATE_SCREENSYNC | OX_FRAMERATE_FREE))
        frameWait = 0.0f;
    else
        frameWait = m_FramePeriod - static_cast<float>(now - m_FrameChronometerStart);
    // Linked takes the frame's result, so frameWait has to be computed first. Either wait turns
    // negative once its period has passed: 25 ms into a 20 ms period gives -5.
    if (m_LimitOptions & OX_BEHRATE_LINKED)
        behavioralWait = frameWait;
    else
        behavioralWait = m_BehavioralPeriod - static_cast<float>(now - m_BehavioralChronometerStart);
}

void OXTimeManager::ResetChronos(int frame, int behavioral)
{
    const double now = Now();
    if (frame)
        m_FrameChronometerStart = now;
    if (behavioral)
        m_BehavioralChronometerStart = now;
}

OXERROR OXTimeManager::PreProcess()
{
    // Done before the pause test so that paused frames still get their statistics, while the frame
    // count and stamps stay as they are.
    RollFrameStatistics();
    if (m_Paused)
        return OXERR_NOTPLAYING;
    ++m_FrameCount;
    m_PreviousStamp = m_CurrentStamp;
    m_CurrentStamp = MainClock();
    float elapsed = static_cast<float>(m_CurrentStamp - m_PreviousStamp);
    m_RawDeltaTime = elapsed;
    if (m_MinimumDeltaTime > elapsed)
        elapsed = m_MinimumDeltaTime;
    // Applied second, so a minimum above the maximum yields the maximum.
    if (elapsed > m_MaximumDeltaTime)
        elapsed = m_MaximumDeltaTime;
    // The scale comes after the clamp, so the result may leave the range: 150 ms with a maximum of
    // 100 and a scale of 2 gives 200, which the absolute time gains too.
    m_DeltaTime = elapsed * m_TimeScale;
    m_AbsoluteTime += m_DeltaTime;
    return OX_OK;
}

OXERROR OXTimeManager::OnOXPause()
{
    m_Paused = 1;
    m_CurrentStamp = MainClock();
    return OX_OK;
}

OXERROR OXTimeManager::OnOXPlay()
{
    m_Paused = 0;
    // PreProcess takes this stamp as its previous one, so the paused span drops out: paused at
    // 5000, resumed at 9000 and next frame at 9020 gives 20 ms, not 4020.
    m_CurrentStamp = MainClock();
    m_PreviousStamp = m_CurrentStamp;
    return OX_OK;
}

OXERROR OXTimeManager::OnOXReset()
{
    m_Paused = 1;
    m_CurrentStamp = MainClock();
    m_PreviousStamp = m_CurrentStamp;
    m_AbsoluteTime = 0.0;
    return OX_OK;
}

int OXTimeManager::GetFunctionPriority(OXMANAGER_FUNCTIONS function)
{
    // Frame time must be measured before any other manager works.
    return function == OXMANAGER_FUNC_PreProcess ? 30000 : 0;
}

uint32_t OXTimeManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_PreProcess | OXMANAGER_FUNC_PostClearAll | OXMANAGER_FUNC_OnOXPlay |
           OXMANAGER_FUNC_OnOXPause | OXMANAGER_FUNC_OnOXReset;
}

OXStateChunk* OXTimeManager::SaveData(OXFile* file)
{
    // The settings belong to a composition: an object file without a level keeps none.
    bool holdsLevel = false;
    for (int index = 0; file && index < file->m_FileObjects.Size() && !holdsLevel; ++index)
        holdsLevel = file->m_FileObjects[index].ObjectCid == OXCID_LEVEL;
    if (!holdsLevel)
        return nullptr;
    OXStateChunk* chunk = CreateOXStateChunk(TimeChunkClass, file);
    if (!chunk)
        return nullptr;
    chunk->StartWrite();
    chunk->WriteIdentifier(TimeSettingsIdentifier);
    chunk->WriteFloat(m_FrameRateLimit);
    chunk->WriteFloat(m_BehavioralRateLimit);
    // Stored as a rate: 40 ms is written as 25, which LoadData turns back into 40.
    chunk->WriteFloat(1000.0f / m_MaximumDeltaTime);
    chunk->WriteFloat(m_TimeScale);
    chunk->WriteDword(m_LimitOptions);
    // Written last because LoadData recognises it by size: five values take 20 bytes, six take 24.
    chunk->WriteFloat(m_MinimumDeltaTime);
    chunk->CloseChunk();
    return chunk;
}

OXERROR OXTimeManager::LoadData(OXStateChunk* chunk, OXFile*)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    chunk->StartRead();
    const int size = chunk->SeekIdentifierAndReturnSize(TimeSettingsIdentifier);
    if (size <= 0)
        return OX_OK;
    SetFrameRateLimit(chunk->ReadFloat());
    SetBehavioralRateLimit(chunk->ReadFloat());
    const float rate = chunk->ReadFloat();
    // The second test refuses an infinite rate, which passes the first but would make the maximum
    // 0.
    if (rate > 0.0f && 1000.0f / rate > 0.0f)
        m_MaximumDeltaTime = 1000.0f / rate;
    m_TimeScale = chunk->ReadFloat();
    m_LimitOptions = chunk->ReadDword();
    if (size > SettingsBytesWithoutMinimum)
        SetMinimumDeltaTime(chunk->ReadFloat());
    return OX_OK;
}

void OXTimeManager::RollFrameStatistics()
{
    OXStats& current = m_Context->GetCurrentFrameStats();
    const double now = Now();
    current.TotalFrameTime = static_cast<float>(now - m_FrameStopwatchStart);
    m_FrameStopwatchStart = now;
    // Time outside processing and rendering counts as interface time: 20 - (8 + 7) = 5 ms.
    const float interfaceTime = current.TotalFrameTime - (current.ProcessTime + current.RenderTime);
    current.EstimatedInterfaceTime = interfaceTime > 0.0f ? interfaceTime : 0.0f;
    // The finished frame has to be copied before current is overwritten below.
    m_Context->GetLastFrameStats() = current;
    // The first two fields and the IK time carry over into the new frame.
    OXStats next;
    next.TotalFrameTime = current.TotalFrameTime;
    next.EstimatedInterfaceTime = current.EstimatedInterfaceTime;
    next.IKManagement = current.IKManagement;
    current = next;
    float* userTimes = m_Context->GetUserProfileTimes();
    for (int index = 0; index < 8; ++index)
        userTimes[index] = 0.0f;
}
