#pragma once
// The prototypes of the library's blocks, one creation function each, and
// what the blocks share: their wave sound and the sound manager.
#include "BlockAccess.h"
#include "OXBehaviorPrototype.h"

class OXSoundManager;
class OXWaveSound;

OXERROR CreateWavePlayerPrototype(OXBehaviorPrototype** result);
OXERROR CreatePlaySoundInstancePrototype(OXBehaviorPrototype** result);
OXERROR CreateSoundManagerSetupPrototype(OXBehaviorPrototype** result);
OXERROR CreateFadeInPrototype(OXBehaviorPrototype** result);
OXERROR CreateFadeOutPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetListenerPrototype(OXBehaviorPrototype** result);

OXERROR CreatePositionSoundPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetPriorityPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetSoundRangePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetSoundConeValuesPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetSoundTypePrototype(OXBehaviorPrototype** result);
OXERROR CreatePanningControlPrototype(OXBehaviorPrototype** result);
OXERROR CreateVolumeControlPrototype(OXBehaviorPrototype** result);
OXERROR CreatePitchControlPrototype(OXBehaviorPrototype** result);

// The target as a wave sound; null without one.
OXWaveSound* TargetSound(const BlockAccess& block);
// The sound an input names, in the older forms whose first input is the sound.
OXWaveSound* SoundInput(const BlockAccess& block, int index);
// Whether the behaviour is of the older form: its first input is the sound.
bool IsOlderForm(const BlockAccess& block);
OXSoundManager* SoundManager(const BlockAccess& block);
