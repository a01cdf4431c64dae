#pragma once
// "Look At" and the older "Look At Pos".
#include "OXBehaviorPrototype.h"

OXERROR CreateLookAtPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateLookAtPosPrototype(OXBehaviorPrototype** prototype);
