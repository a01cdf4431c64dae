#pragma once
// What the collision blocks share: the frame of their prototypes, the
// collision manager of the context, and the reading of their inputs into
// values preset to the block's fallback.
#include <cstdint>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDeclarationRegistry.h"
#include "OXDefines.h"
#include "OXErrors.h"
#include "NuVector.h"

class CollisionManager;
class OXFloorManager;
struct CollisionImpact;
class OX3dEntity;
class OXObject;

constexpr OX_BEHAVIORPROTOTYPE_FLAGS CollisionPrototypeNormal = 1;
constexpr OX_BEHAVIORPROTOTYPE_FLAGS CollisionPrototypeObsolete = 4;
// The block may act on an object given by a "Target" input.
constexpr uint32_t CollisionTargetable = 0x40000;

// Creates the prototype of the name and lets declare fill it. -6 without a
// prototype.
template <class Declare>
OXERROR MakeCollisionPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    declare(*prototype);
    *result = prototype;
    return OX_OK;
}

// Null when the context has none.
CollisionManager* FindCollisionManager(const OXBehaviorContext& context);
// Null when the context has none.
OXFloorManager* FindFloorManager(const OXBehaviorContext& context);
// The block's target as a 3D entity, or null.
OX3dEntity* TargetEntity(const OXBehaviorContext& context);
// The input's value, or the fallback when it cannot be read.
int ReadInputInt(OXBehavior& behavior, int index, int fallback);
// The input's value, or the fallback when it cannot be read.
template <class T>
T ReadInput(OXBehavior& behavior, int index, T fallback)
{
    T value = fallback;
    if (behavior.GetInputParameterValue(index, &value) != OX_OK)
        value = fallback;
    return value;
}
// The start of the sliders' On/Off calls (inputs "On", "Off"; outputs
// "Contact", "No Contact"): "Off" ends the call with Done, a missing target
// with TargetError after "No Contact". Null when the call ends with result.
OX3dEntity* StartSliderCall(const OXBehaviorContext& context, int& result);
// v / |v| when |v|² is above 2^-23, else v unchanged.
NuVector NormalizeAboveEpsilon(const NuVector& v);
// Objects a block makes for itself: interface objects, private, never
// saved, and dynamic when the block is.
constexpr uint32_t BlockOwnObjectFlags = 0x23;
OXObject* CreateBlockObject(const OXBehaviorContext& context, OX_CLASSID classId, const char* name);
// A record for the detection whose matrix, point and normal are zero.
CollisionImpact ZeroImpact();
