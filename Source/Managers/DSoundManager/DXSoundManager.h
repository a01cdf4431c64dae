#pragma once
// The device-independent half of the sound manager: the list of wave sounds
// that were played and not yet found stopped, and what pauses, scene
// changes and deletions do to them and to the minions.
#include "OXSoundManager.h"
#include "XObjectArray.h"

class OXWaveSound;

class DXSoundManager : public OXSoundManager
{
public:
    explicit DXSoundManager(OXContext* context);
    ~DXSoundManager() override;

    OXERROR OnOXPause() override;
    OXERROR OnOXPlay() override;
    OXERROR PreLaunchScene(OXScene* oldScene, OXScene* newScene) override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;

    const XObjectArray& GetPlayingSounds() const { return m_PlayingSounds; }

protected:
    void AddPlayingSound(OXWaveSound* sound);
    // The wave sound of a playing-list entry, null when it is gone.
    OXWaveSound* PlayingSound(int index);
    void ReleaseMinion(int index);

    // Object ids, each at most once.
    XObjectArray m_PlayingSounds;
};
