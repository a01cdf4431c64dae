#pragma once
// "BF InputString": captures text the player types, from "On" until "Off"
// or the End Key, editing a working text that carries its caret as the
// marker byte 8, and publishes it after every frame that changed it.
#include "OXBehaviorPrototype.h"

constexpr OXGUID BF_KEYBOARD_SECTION_TYPE_GUID(0x7A4347DD, 0x59A82CCE);

OXERROR CreateInputStringPrototype(OXBehaviorPrototype** prototype);
