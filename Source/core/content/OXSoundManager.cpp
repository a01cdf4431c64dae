/*
 * Tracks the listener and the minions, while the actual source operations are virtual calls
 * answered by the derived manager. CreateMinion duplicates a source and lists the record without
 * starting it; ProcessMinions later drops those no longer playing, and ReleaseMinions drops them
 * all. The listener is kept by id and checked again after deletions.
 */
#include "OXSoundManager.h"

#include <new>

#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OXTimeManager.h"

OXSoundManager::OXSoundManager(OXContext* context, const char* name)
    : OXBaseManager(context, SOUND_MANAGER_GUID, name)
{
}

// Sources cannot be released here (the implementation is gone), but records an
// implementation left behind are still freed.
OXSoundManager::~OXSoundManager()
{
    for (SoundMinion* minion : m_Minions)
        delete minion;
}

OXERROR OXSoundManager::PostClearAll()
{
    ForgetVanishedListener();
    return OX_OK;
}

OXERROR OXSoundManager::SequenceDeleted(OX_ID*, int)
{
    ForgetVanishedListener();
    return OX_OK;
}

uint32_t OXSoundManager::GetValidFunctionsMask()
{
    // Names the two callbacks overridden above; keep the mask in step with them.
    return OXMANAGER_FUNC_OnSequenceDeleted | OXMANAGER_FUNC_PostClearAll;
}

void OXSoundManager::Stop(OXWaveSound* sound, void* source)
{
    // The sound may be null here: ReleaseMinions passes none.
    Pause(sound, source);
    SetPlayPosition(source, 0);
}

void OXSoundManager::SetListener(OX3dEntity* entity)
{
    if (!entity) {
        m_Listener = 0;
        return;
    }
    // Setting the same listener again leaves the stored last position untouched.
    if (entity->GetID() == m_Listener)
        return;
    entity->GetPosition(&m_LastListenerPosition);
    m_Listener = entity->GetID();
}

// Without a listener of its own the sound is heard from the player's viewpoint.
OX3dEntity* OXSoundManager::GetListener()
{
    // An id that no longer resolves to a 3D entity falls through to the viewpoint.
    if (OX3dEntity* listener = OX3dEntity::Cast(OXGetObject(m_Listener)))
        return listener;
    OXRenderContext* renderContext = m_Context ? m_Context->GetPlayerRenderContext() : nullptr;
    return renderContext ? renderContext->GetViewpoint() : nullptr;
}

void OXSoundManager::SetStreamedBufferSize(uint32_t milliseconds) { m_StreamedBufferSize = milliseconds; }

uint32_t OXSoundManager::GetStreamedBufferSize() { return m_StreamedBufferSize; }

// The caller must start the returned minion before ProcessMinions next runs, or it is released as
// finished. A delay of 0 or less skips the age check.
SoundMinion* OXSoundManager::CreateMinion(void* source, float minimumDelay)
{
    const float now = AbsoluteTime();
    if (minimumDelay > 0.0f && IsMinionTooRecent(source, minimumDelay, now))
        return nullptr;
    SoundMinion* minion = new (std::nothrow) SoundMinion();
    if (!minion)
        return nullptr;
    minion->ParentSource = source;
    minion->CreationTime = now;
    minion->Source = DuplicateSource(source);
    if (!minion->Source) {
        delete minion;
        return nullptr;
    }
    m_Minions.PushBack(minion);
    return minion;
}

void OXSoundManager::ProcessMinions()
{
    int kept = 0;
    for (int index = 0; index < m_Minions.Size(); ++index) {
        SoundMinion* minion = m_Minions[index];
        if (IsPlaying(minion->Source)) {
            // Survivors move down in place: if B of A, B, C has ended, C goes to slot 1 and the
            // size becomes 2. The write slot never passes the read index.
            m_Minions[kept++] = minion;
            continue;
        }
        ReleaseSource(minion->Source);
        delete minion;
    }
    m_Minions.Resize(kept);
}

void OXSoundManager::PauseMinions()
{
    // The records stay listed. ProcessMinions would drop any whose source then reports it is not
    // playing, so resume first.
    for (SoundMinion* minion : m_Minions)
        StopSource(minion->Source);
}

void OXSoundManager::ResumeMinions()
{
    // Loop is 0 because minions play once.
    for (SoundMinion* minion : m_Minions)
        PlaySource(minion->Source, 0);
}

void OXSoundManager::ReleaseMinions()
{
    for (SoundMinion* minion : m_Minions) {
        Stop(nullptr, minion->Source);
        ReleaseSource(minion->Source);
        delete minion;
    }
    // The pointers are already deleted, so the list must be emptied or the destructor would delete
    // them again.
    m_Minions.Resize(0);
}

void OXSoundManager::RegisterAttribute() {}

float OXSoundManager::AbsoluteTime() const
{
    OXTimeManager* time = m_Context ? m_Context->GetTimeManager() : nullptr;
    return time ? time->GetAbsoluteTime() : 0.0f;
}

void OXSoundManager::ForgetVanishedListener()
{
    if (m_Listener && !OXGetObject(m_Listener))
        m_Listener = 0;
}

int OXSoundManager::IsMinionTooRecent(void* source, float minimumDelay, float now) const
{
    for (const SoundMinion* minion : m_Minions) {
        // With a delay of 50 and a minion created at 1000, a request at 1040 is refused (50 > 40)
        // and one at 1050 passes.
        if (minion->ParentSource == source && minimumDelay > now - minion->CreationTime)
            return 1;
    }
    return 0;
}
