#pragma once
// "BF SpeedOMeter": the speed of its target entity in units per second
// since the block last ran, and, with "Calculate relative speed?", where
// that speed lies between a minimum and a maximum; its callback adds and
// removes the pins of the relative speed.
#include "OXBehaviorPrototype.h"

OXERROR CreateSpeedOMeterPrototype(OXBehaviorPrototype** prototype);
