#pragma once
// "BF_GetSoundProperties": writes its target wave sound's gain, pitch and pan.
#include "OXBehaviorPrototype.h"

OXERROR CreateGetSoundPropertiesPrototype(OXBehaviorPrototype** prototype);
