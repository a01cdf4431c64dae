#pragma once
// "Object Slider" keeps its target, a ball around its position, out of the
// faces of a group's 3D entities, replaying a fast motion in sub-steps so
// that it does not cross a thin wall between two frames.
#include "OXBehaviorPrototype.h"

OXERROR CreateObjectSliderPrototype(OXBehaviorPrototype** result);

// The number of sub-steps after the first for a move of the length with
// the radius, within 0 .. accuracy whatever the values.
int SliderPassCount(double length, double radius, int accuracy);
