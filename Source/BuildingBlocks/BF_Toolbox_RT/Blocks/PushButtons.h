#pragma once
// "BF PushButton" turns a 2D frame into a push button whose material
// follows the mouse rolling over and pressing it; "BF PushButton2" fires the
// same events without materials and ignores a hidden cursor.
#include <vector>

#include "OXBehaviorPrototype.h"

OXERROR CreatePushButtonPrototype(OXBehaviorPrototype** prototype);
OXERROR CreatePushButton2Prototype(OXBehaviorPrototype** prototype);

// The outputs of "BF PushButton", in order; "BF PushButton2" has the first three.
enum class PushButtonEvent { Released = 0, RollOver, MouseDown, MouseUp };

// One execution's events, in the order they fire, from the mouse over the
// button and the left button's state; hover and the button memory are the
// block's two locals.
std::vector<PushButtonEvent> PushButtonStep(int& hover, bool& buttonWasDown, bool over, bool down);
