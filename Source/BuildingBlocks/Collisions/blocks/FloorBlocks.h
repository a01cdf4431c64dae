#pragma once
// The blocks that give scripts the floor manager: "Declare Floors" by
// name, "Floor Manager Setup", "Get Nearest Floors" above and below a
// position, and "Floor Slider", which keeps its target inside the floors'
// borders as it moves.
#include "OXBehaviorPrototype.h"

OXERROR CreateDeclareFloorsPrototype(OXBehaviorPrototype** result);
OXERROR CreateFloorManagerSetupPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetNearestFloorsPrototype(OXBehaviorPrototype** result);
OXERROR CreateFloorSliderPrototype(OXBehaviorPrototype** result);
