#pragma once
// "BF FollowCamera": moves its target camera towards a point fixed to an
// entity and turns it to a look-at point fixed to the entity, each by a
// fraction of the remaining way per frame; with "Time Based" the fractions
// are scaled by a smoothed frame time, so the chase feels the same at any
// frame rate.
#include "OXBehaviorPrototype.h"

OXERROR CreateFollowCameraPrototype(OXBehaviorPrototype** prototype);

// The frame time the attenuations are scaled by, from this frame's delta
// time and the previous smoothed one: a jump is met a fifth of the way.
float SmoothedFrameTime(float deltaTime, float previous);
