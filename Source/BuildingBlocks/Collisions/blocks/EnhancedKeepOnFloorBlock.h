#pragma once
// "Enhanced Character Keep On Floor": a walking character sampled by four
// probe points around its root body part falls under its own gravity, is
// lifted onto steps and slopes, may tilt to the slope and be kept inside
// the floors, frame after frame.
#include <cstdint>

#include "NuVector.h"
#include "OXBehaviorPrototype.h"
#include "OXFloorManager.h"

// The block's memory between frames, saved in a Buffer local: the probe
// points of the last frame on their floors, their floors and statuses.
struct KeepOnFloorFrameState
{
    float Points[4][3];
    NearestFloors Records[4];
    int32_t Statuses[4];
};
static_assert(sizeof(KeepOnFloorFrameState) == 256, "the frame state is saved as 256 bytes");

OXERROR CreateEnhancedCharacterKeepOnFloorPrototype(OXBehaviorPrototype** result);
