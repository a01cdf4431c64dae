#pragma once
// What scripts learn of the machine: an environment variable, the memory
// status, the system's version and whether a joystick is attached.
#include "OXBehaviorPrototype.h"

OXERROR CreateGetEnvironmentVariablePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetMemoryStatusPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateOperationSystemPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateTestForJoystickPrototype(OXBehaviorPrototype** prototype);
