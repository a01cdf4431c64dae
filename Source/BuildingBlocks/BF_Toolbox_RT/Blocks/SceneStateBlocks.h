#pragma once
// Blocks on the engine's own objects: saving and restoring initial
// conditions in the scene being played, relinking input parameters between
// scripts at run time, tests of activity and visibility, and a router from
// activated inputs to outputs chosen by integers.
#include "OXBehaviorPrototype.h"

class OXBehavior;
class OXParameter;

OXERROR CreateSaveICPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRestoreICPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRestoreDynamicICPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateReplaceInputParameterPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateIsObjectActivePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateIsObjectVisiblePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateIsScriptActivePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateParameterMapperPrototype(OXBehaviorPrototype** prototype);

// The first output or local parameter of the name, depth first through the sub-behaviours.
OXParameter* FindScriptParameter(OXBehavior& behavior, const char* name);
