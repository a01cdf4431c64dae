#pragma once
// "Switch If Square": fires the output of every layer whose square under a
// position holds a value other than 0, or "None".
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateSwitchIfSquarePrototype(OXBehaviorPrototype** result);
