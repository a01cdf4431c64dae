/*
 * Carries pauses, resumes, scene changes and deletions over to two sets of sounds: the listed wave
 * sounds, held by id and looked up at each use, and the minions, which are freed here. A listed id
 * whose object has vanished is skipped until SequenceToBeDeleted drops it.
 */
#include "DXSoundManager.h"

#include "OXContext.h"
#include "OXScene.h"
#include "OXWaveSound.h"

DXSoundManager::DXSoundManager(OXContext* context) : OXSoundManager(context, "DirectX Sound Manager") {}

DXSoundManager::~DXSoundManager() = default;

void DXSoundManager::AddPlayingSound(OXWaveSound* sound) { m_PlayingSounds.AddIfNotHere(sound->GetID()); }

OXWaveSound* DXSoundManager::PlayingSound(int index)
{
    return OXWaveSound::Cast(m_Context ? m_Context->GetObjectA(m_PlayingSounds[index]) : nullptr);
}

OXERROR DXSoundManager::OnOXPause()
{
    for (int index = 0; index < m_PlayingSounds.Size(); ++index)
        if (OXWaveSound* sound = PlayingSound(index))
            sound->Pause();
    PauseMinions();
    return OX_OK;
}

OXERROR DXSoundManager::OnOXPlay()
{
    for (int index = 0; index < m_PlayingSounds.Size(); ++index)
        if (OXWaveSound* sound = PlayingSound(index))
            sound->Resume();
    ResumeMinions();
    return OX_OK;
}

void DXSoundManager::ReleaseMinion(int index)
{
    // Stopping and releasing both need minion->Source, so they come before the delete.
    SoundMinion* minion = m_Minions[index];
    OXSoundManager::Stop(nullptr, minion->Source);
    ReleaseSource(minion->Source);
    delete minion;
    m_Minions.RemoveAt(index);
}

OXERROR DXSoundManager::PreLaunchScene(OXScene*, OXScene* newScene)
{
    if (!newScene)
        return OXERR_INVALIDPARAMETER;
    for (int index = 0; index < m_PlayingSounds.Size(); ++index) {
        OXWaveSound* sound = PlayingSound(index);
        // Wave sounds outside the new scene are paused and stay listed, while their minions are
        // released below.
        if (sound && !sound->IsInScene(newScene))
            sound->Pause();
    }
    // Runs backwards because ReleaseMinion removes the entry at index. A minion whose parent is
    // gone is released as well.
    for (int index = m_Minions.Size() - 1; index >= 0; --index) {
        OXWaveSound* parent = OXWaveSound::Cast(OXGetObject(m_Minions[index]->WaveSound));
        if (!parent || !parent->IsInScene(newScene))
            ReleaseMinion(index);
    }
    return OX_OK;
}

OXERROR DXSoundManager::SequenceToBeDeleted(OX_ID* objectIds, int count)
{
    // The ids serve only for this check; the sounds are found by their own deletion marks.
    if (!objectIds || count <= 0)
        return OXERR_INVALIDPARAMETER;
    for (int index = m_PlayingSounds.Size() - 1; index >= 0; --index) {
        OXWaveSound* sound = PlayingSound(index);
        // An id without an object falls through and is dropped without a Stop.
        if (sound && !sound->IsToBeDeleted())
            continue;
        if (sound)
            sound->Stop(0.0f);
        m_PlayingSounds.RemoveAt(index);
    }
    // No minion is freed here; only its references to doomed objects are zeroed.
    for (SoundMinion* minion : m_Minions) {
        OXObject* parent = OXGetObject(minion->WaveSound);
        if (parent && parent->IsToBeDeleted())
            minion->WaveSound = 0;
        OXObject* entity = OXGetObject(minion->Entity);
        if (!entity || entity->IsToBeDeleted())
            minion->Entity = 0;
    }
    return OX_OK;
}
