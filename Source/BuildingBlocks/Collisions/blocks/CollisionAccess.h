#pragma once
// What the collision blocks share beside the block access: the collision
// and floor managers of the context, the sliders' start, the objects a block
// makes for itself and the small vector rules of the library.
#include "BlockAccess.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"

class CollisionManager;
class OXFloorManager;
struct CollisionImpact;
class OX3dEntity;
class OXObject;

// Null when the context has none.
CollisionManager* FindCollisionManager(const OXBehaviorContext& context);
// Null when the context has none.
OXFloorManager* FindFloorManager(const OXBehaviorContext& context);
// The start of the sliders' On/Off calls (inputs "On", "Off"; outputs
// "Contact", "No Contact"): "Off" ends the call with Done, a missing target
// with TargetError after "No Contact". Null when the call ends with result.
OX3dEntity* StartSliderCall(const OXBehaviorContext& context, int& result);
// v / |v| when |v|² is above 2^-23, else v unchanged.
NuVector NormalizeAboveEpsilon(const NuVector& v);
// An object the block makes for itself (BlockOwnObjectFlags), dynamic when
// the block is.
OXObject* CreateBlockObject(const OXBehaviorContext& context, OX_CLASSID classId, const char* name);
// A record for the detection whose matrix, point and normal are zero.
CollisionImpact ZeroImpact();
