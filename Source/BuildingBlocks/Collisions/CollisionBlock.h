#pragma once
// What the collision blocks share: the frame of their prototypes, the
// collision manager of the context, and the reading of their inputs into
// values preset to the block's fallback.
#include <cstdint>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXDefines.h"
#include "OXErrors.h"

class CollisionManager;
struct CollisionImpact;
class OX3dEntity;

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
// The block's target as a 3D entity, or null.
OX3dEntity* TargetEntity(const OXBehaviorContext& context);
// The input's value, or the fallback when it cannot be read.
int ReadInputInt(OXBehavior& behavior, int index, int fallback);
// A record for the detection whose matrix, point and normal are zero.
CollisionImpact ZeroImpact();
