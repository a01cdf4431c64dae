#pragma once
// "BF ProximityVolumeControl": while on, sets a sound's gain from the
// distance between two entities, fading over squared distances from 1.0
// within "Near-Distance" to 0.02 beyond "Far-Distance".
#include "OXBehaviorPrototype.h"

OXERROR CreateProximityVolumeControlPrototype(OXBehaviorPrototype** prototype);

// The closeness 0 to 1 of a squared distance between the squared near and far distances.
float ProximityCloseness(float squaredDistance, float squaredNear, float squaredFar);
// The gain of a closeness: 50^p * 0.02, 1 above 1 and 0 below 0.
float ProximityGain(float closeness);
