#pragma once
// The blocks that choose which outputs the activation stream leaves by, and
// the one that routes a parameter value instead.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateAllButOnePrototype(OXBehaviorPrototype** result);
OXERROR CreateBinarySwitchPrototype(OXBehaviorPrototype** result);
OXERROR CreateNopPrototype(OXBehaviorPrototype** result);
OXERROR CreateParameterSelectorPrototype(OXBehaviorPrototype** result);
OXERROR CreateSwitchOnParameterPrototype(OXBehaviorPrototype** result);
OXERROR CreateRandomSwitchPrototype(OXBehaviorPrototype** result);
OXERROR CreateSequencerPrototype(OXBehaviorPrototype** result);
OXERROR CreatePriorityPrototype(OXBehaviorPrototype** result);
OXERROR CreateOneAtATimePrototype(OXBehaviorPrototype** result);
