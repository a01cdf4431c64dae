/*
 * Lets the declaration table name each block's factory without seeing how the block is built. The
 * functions share one signature, which is what allows their addresses to sit in the same column of
 * that table; the double pointer leaves the return value free for an error code.
 */
#pragma once
// The prototypes of the camera library's blocks: the setters and the
// montage blocks, the orbit family and the older orbit, and the effects.
#include "OXBehaviorPrototype.h"

OXERROR CreateDollyPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateOrthographicZoomPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetCameraTargetPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetClippingPlanesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetFovPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetProjectionPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetZoomPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetCurrentCameraPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetAsActiveCameraPrototype(OXBehaviorPrototype** prototype);

OXERROR CreateCameraColorFilterPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateVertigoPrototype(OXBehaviorPrototype** prototype);

// These five are the rows declared with INPUT_MANAGER_GUID and with OXCID_3DENTITY instead of a
// camera class.
OXERROR CreateCameraOrbitPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateKeyboardCameraOrbitPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateMouseCameraOrbitPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateJoystickCameraOrbitPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGenericCameraOrbitPrototype(OXBehaviorPrototype** prototype);
