/*
 * Declares one factory function per light block, each returning an error code and handing its
 * prototype back through the pointer argument.
 */
#pragma once
// The prototypes of the light library's blocks: the nine setters and the
// two effects.
#include "OXBehaviorPrototype.h"

OXERROR CreateSetLightAttenuationPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSpotLightPropertiesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetLightColorPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetLightRangePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetLightTargetPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetLightTypePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetLinearAttenuationPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetQuadraticAttenuationPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetSpecularFlagPrototype(OXBehaviorPrototype** prototype);

OXERROR CreateLightSpritePrototype(OXBehaviorPrototype** prototype);
// The prototype starts with the millisecond-float time function; on load or edited settings its
// callback swaps in the step or integer-duration one where the "Time Based" setting and behaviour
// version call for it.
OXERROR CreateLightColorProgressionPrototype(OXBehaviorPrototype** prototype);
