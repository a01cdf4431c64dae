// The context's play cycle (reset, playing, paused), the per-frame Process,
// step-by-step debugging and the profiling statistics.
#include "NuTimeProfiler.h"
#include "OXBehaviorManager.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXCriticalSectionObject.h"
#include "OXDebugContext.h"
#include "OXLevel.h"
#include "OXObjectManager.h"
#include "OXScene.h"
#include "OXStateObject.h"
#include "OXSynchroObject.h"
#include "OXTimeManager.h"

namespace {

// Bounds every index into m_UserProfilers, m_UserProfileTimes and the UserProfiles of the
// statistics; raising it requires all three arrays to have at least that many entries.
constexpr int UserProfilerCount = 8;
// Profile categories that AddProfileTime accumulates.
constexpr OX_PROFILE_CATEGORY ProfileRendering = 3;
constexpr OX_PROFILE_CATEGORY ProfileAnimation = 6;
constexpr OX_PROFILE_CATEGORY ProfileIK = 7;
// The reset flag of SetNextActiveScene that Reset passes.
constexpr uint32_t ResetSceneOnLaunch = 1;

bool IsUserProfileIndex(int index) { return index >= 0 && index < UserProfilerCount; }

} // namespace

// ResetClass must be the class that classId stands for, because the objects are cast without a
// check. Ids that no longer resolve to an object are skipped, and a null list ends the loop at
// once.
template <class ResetClass>
void OXContext::ResetObjectsOfClass(OX_CLASSID classId)
{
    const int count = GetObjectsCountByClassID(classId);
    const OX_ID* ids = GetObjectsListByClassID(classId);
    for (int index = 0; ids && index < count; ++index)
        if (OXObject* object = GetObjectA(ids[index]))
            static_cast<ResetClass*>(object)->Reset();
}

OXERROR OXContext::Play()
{
    if (m_Playing)
        return OX_OK;
    OXLevel* level = GetCurrentLevel();
    if (!level)
        return OXERR_NOCURRENTLEVEL;
    // Tells a fresh start from a resume. Reset leaves m_Playing 0 and m_Reseted 1, so the next
    // Play activates the scripts and clears m_Reseted; after a Pause both are 0, and Play resumes
    // without touching the scripts.
    if (m_Reseted) {
        // After a load nobody has reset the level since its scripts last ran.
        if (!level->IsResetPending())
            Reset();
        // Has to follow the reset above, which would otherwise act on scripts that were already
        // activated.
        level->ActivateAllScript();
    }
    // Set before the managers are told, so they already see a playing context. m_Reseted is
    // cleared only afterwards and during the event still marks a start that follows a reset.
    m_Playing = 1;
    ExecuteManagersOnOXPlay();
    m_Reseted = 0;
    return OX_OK;
}

OXERROR OXContext::Pause()
{
    if (m_Playing) {
        // The managers are told while m_Playing is still 1. Pausing a context that isn't playing
        // sends no event.
        ExecuteManagersOnOXPause();
        m_Playing = 0;
    }
    return OX_OK;
}

OXERROR OXContext::Reset()
{
    ExecuteManagersOnOXReset();
    // The flags change before the level is looked up, so even a reset that fails with
    // OXERR_NOCURRENTLEVEL leaves the context stopped and marked as reset.
    m_Playing = 0;
    m_Reseted = 1;
    OXLevel* level = GetCurrentLevel();
    if (!level)
        return OXERR_NOCURRENTLEVEL;
    // Set ahead of the OXCB_RESET broadcast, so that the shared behaviour context names the
    // current level by the time the callbacks run.
    m_BehaviorContext.CurrentLevel = level;
    WarnAllBehaviors(OXCB_RESET);
    {
        const int count = GetObjectsCountByClassID(OXCID_CHARACTER);
        const OX_ID* ids = GetObjectsListByClassID(OXCID_CHARACTER);
        for (int index = 0; ids && index < count; ++index)
            if (OXCharacter* character = OXCharacter::Cast(GetObjectA(ids[index])))
                character->FlushSecondaryAnimations();
    }
    // Each class's own list: derived classes are not reset.
    ResetObjectsOfClass<OXSynchroObject>(OXCID_SYNCHRO);
    ResetObjectsOfClass<OXCriticalSectionObject>(OXCID_CRITICALSECTION);
    ResetObjectsOfClass<OXStateObject>(OXCID_STATEOBJECT);
    level->SetNextActiveScene(nullptr, 0, ResetSceneOnLaunch);
    level->Reset();
    // Asked for after the level's own reset, so the objects reset are those of the scene that is
    // current at that point. A level without a current scene skips this step, and the managers
    // still get their post-reset event.
    if (OXScene* scene = level->GetCurrentScene())
        scene->ResetSceneObjects();
    ExecuteManagersOnOXPostReset();
    return OX_OK;
}

OXERROR OXContext::Process()
{
    if (!m_Playing)
        return OX_OK;
    // Started before the managers' pre-process, so ProcessTime covers the whole frame: managers,
    // level and behaviours. A call while not playing returns earlier and leaves the last value in
    // place.
    NuTimeProfiler chronometer;
    ExecuteManagersPreProcess();
    if (OXLevel* level = GetCurrentLevel())
        level->PreProcess();
    // Without a time manager the behaviours run with a delta time of 0.
    if (m_BehaviorManager)
        m_BehaviorManager->Execute(m_TimeManager ? m_TimeManager->GetLastDeltaTime() : 0.0f);
    ExecuteManagersPostProcess();
    m_CurrentStats.ProcessTime = chronometer.Current();
    return OX_OK;
}

// Does the first half of Process and hands the behaviours to the debugger. ProcessDebugStep then
// advances them, and ProcessDebugEnd runs the managers' post-process that completes the frame;
// ProcessTime is not measured on this path.
OXERROR OXContext::ProcessDebugStart(float deltaTime)
{
    if (!m_Playing)
        return OXERR_NOTPLAYING;
    ExecuteManagersPreProcess();
    if (OXLevel* level = GetCurrentLevel())
        level->PreProcess();
    return m_BehaviorManager ? m_BehaviorManager->ExecuteDebugStart(deltaTime) : OX_OK;
}

int OXContext::ProcessDebugStep()
{
    if (!m_Playing || !m_DebugContext)
        return 0;
    return m_DebugContext->DebugStep();
}

OXERROR OXContext::ProcessDebugEnd()
{
    // Refused unless a debug session is under way, so a stray call can't run the managers'
    // post-process a second time.
    if (!m_Playing || !m_DebugContext || !m_DebugContext->IsInDebugMode())
        return OXERR_NOTPLAYING;
    m_DebugContext->Clear();
    ExecuteManagersPostProcess();
    return OX_OK;
}

void OXContext::SetCurrentLevel(OXLevel* level)
{
    // The level is kept by id and looked up again on each GetCurrentLevel, while the behaviour
    // context holds the plain pointer; both have to be changed together, as here.
    m_CurrentLevelId = level ? level->GetID() : 0;
    m_BehaviorContext.CurrentLevel = level;
}

OXLevel* OXContext::GetCurrentLevel()
{
    if (!m_CurrentLevelId || !m_ObjectManager)
        return nullptr;
    return OXLevel::Cast(m_ObjectManager->GetObjectA(m_CurrentLevelId));
}

OXScene* OXContext::GetCurrentScene()
{
    OXLevel* level = GetCurrentLevel();
    return level ? level->GetCurrentScene() : nullptr;
}

void OXContext::GetProfileStats(OXStats* stats)
{
    // Copies m_LastStats, whereas the timing code here writes to m_CurrentStats, so a time just
    // added doesn't show in this result by itself.
    if (stats)
        *stats = m_LastStats;
}

void OXContext::AddProfileTime(OX_PROFILE_CATEGORY category, float time)
{
    switch (category) {
    case ProfileRendering:
        m_CurrentStats.RenderTime += time;
        break;
    case ProfileAnimation:
        m_CurrentStats.AnimationManagement += time;
        break;
    case ProfileIK:
        m_CurrentStats.IKManagement += time;
        break;
    default:
        break;
    }
}

void OXContext::UserProfileStart(int index)
{
    if (IsUserProfileIndex(index))
        m_UserProfilers[index].Reset();
}

float OXContext::UserProfileEnd(int index)
{
    if (!IsUserProfileIndex(index))
        return 0.0f;
    // Times add up over start and end pairs: a first stretch of 2 and a second of 3 make the
    // second call return 5. UserProfileStart restarts the timer but leaves the total alone.
    m_UserProfileTimes[index] += m_UserProfilers[index].Current();
    m_CurrentStats.UserProfiles[index] = m_UserProfileTimes[index];
    return m_UserProfileTimes[index];
}

float OXContext::GetLastUserProfileTime(int index)
{
    return IsUserProfileIndex(index) ? m_UserProfileTimes[index] : 0.0f;
}
