#pragma once
// "Portal Management" and "Set Portal".
#include "OXBehaviorPrototype.h"

OXERROR CreatePortalManagementPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetPortalPrototype(OXBehaviorPrototype** prototype);
