#pragma once
// "BF_Debug" prints a labelled line to the console and to "Debug.log" in
// the current folder while the debug manager's switch is on; "BF_DebugON"
// and "BF_DebugOFF" turn the switch.
#include <string>

#include "OXBehaviorPrototype.h"

class OXBehavior;

OXERROR CreateDebugPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateDebugOnPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateDebugOffPrototype(OXBehaviorPrototype** prototype);

// The path from the block's script down to the graph that holds it
// ("Script/Graph"), cut to 255 characters.
std::string DebugLocation(OXBehavior& block);
