#pragma once
// A vehicle's engine sound: three looped samples cross-faded and pitched by
// speed from the process's motor settings, the settings file that fills
// them, and a slider value turned into a gain.
#include "OXBehaviorPrototype.h"

OXERROR CreateMotorSoundPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateLoadMotorSettingsPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateLinearVolumePrototype(OXBehaviorPrototype** prototype);

enum class MotorSettingsLoad { Loaded, NameTooLong, NotOpened };
// Reads the settings file into the process's motor settings; a name the
// scripts' buffer cannot hold is refused.
MotorSettingsLoad LoadMotorSettingsFile(const char* fileName);

// The gain of a volume slider value from 0 to 1.
float LinearVolume(float slider);
