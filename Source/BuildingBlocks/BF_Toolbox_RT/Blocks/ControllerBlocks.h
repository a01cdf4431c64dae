#pragma once
// Joystick and key blocks: "BF Joystick Waiter" fires one output per moved
// axis or pressed button, "BF_Key Waiter" waits for a given key or any key,
// "BF_KeySwitch" keeps one key input per output, and
// "BF_JoystickVectorMapper" maps the half-axes of a vector onto X and Y.
#include "NuVector.h"
#include "OXBehaviorPrototype.h"

constexpr OXGUID BF_JOY_AXIS_TYPE_GUID(0x1ED64A6A, 0x5A24059A);

OXERROR CreateJoystickWaiterPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateKeyWaiterPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateKeySwitchPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateJoystickVectorMapperPrototype(OXBehaviorPrototype** prototype);

// The vector mapper's output for its input and the selectors of JX+, JX-, JY+ and JY-.
NuVector MapJoystickVector(const NuVector& in, const int selectors[4]);
