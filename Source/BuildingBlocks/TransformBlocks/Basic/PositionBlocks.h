#pragma once
// "Set Position", "Translate", "Rotate" and "Rotate Around".
#include "OXBehaviorPrototype.h"

OXERROR CreateSetPositionPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateTranslatePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRotatePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRotateAroundPrototype(OXBehaviorPrototype** prototype);
