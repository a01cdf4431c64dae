#pragma once
// "Play Animation 3D Entity", "Play Global Animation", "Set Animation Step
// Entity" and "Set Global Animation Step".
#include "OXBehaviorPrototype.h"

OXERROR CreatePlayAnimation3dEntityPrototype(OXBehaviorPrototype** prototype);
OXERROR CreatePlayGlobalAnimationPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetAnimationStepEntityPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetGlobalAnimationStepPrototype(OXBehaviorPrototype** prototype);
