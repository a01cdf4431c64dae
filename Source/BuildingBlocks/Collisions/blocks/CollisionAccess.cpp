/*
 * Gives the collision blocks their manager lookups by GUID, block-owned objects, vector scaling
 * and the common opening of the sliders. Nothing here keeps state between calls; the context
 * passed in supplies the block and the managers. A slider calls StartSliderCall first and goes on
 * only with a non-null entity, otherwise returning the result it set.
 */
#include "CollisionAccess.h"

#include <cmath>

#include "CollisionManager.h"
#include "CollisionsPlugin.h"
#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXFloorManager.h"

CollisionManager* FindCollisionManager(const OXBehaviorContext& context)
{
    return context.Context ? static_cast<CollisionManager*>(context.Context->GetManagerByGuid(COLLISION_MANAGER_GUID))
                           : nullptr;
}

OXFloorManager* FindFloorManager(const OXBehaviorContext& context)
{
    return context.Context ? static_cast<OXFloorManager*>(context.Context->GetManagerByGuid(FLOOR_MANAGER_GUID))
                           : nullptr;
}

CollisionImpact ZeroImpact()
{
    CollisionImpact impact;
    for (auto& row : impact.ImpactWorldMatrix.Data)
        for (float& value : row)
            value = 0.0f;
    return impact;
}

NuVector NormalizeAboveEpsilon(const NuVector& v)
{
    const float square = SquareMagnitude(v);
    // With (3, 0, 4) the square is 25 and the result (0.6, 0, 0.8); a near-zero vector is passed
    // through, which avoids dividing by zero.
    return square > NuEpsilon ? v / std::sqrt(square) : v;
}

OXObject* CreateBlockObject(const OXBehaviorContext& context, OX_CLASSID classId, const char* name)
{
    const OX_OBJECTCREATION_OPTIONS options = context.Behavior->IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
    OXObject* object = context.Context->CreateObject(classId, name, options);
    if (object)
        object->ModifyObjectFlags(BlockOwnObjectFlags, 0);
    return object;
}

OX3dEntity* StartSliderCall(const OXBehaviorContext& context, int& result)
{
    constexpr int OnInput = 0;
    constexpr int OffInput = 1;
    constexpr int NoContactOutput = 1;
    BlockAccess block(context);
    result = BlockAccess::Done;
    if (block.Take(OffInput))
        return nullptr;
    OX3dEntity* target = block.Target();
    if (!target) {
        block.Consume(OnInput);
        block.Fire(NoContactOutput);
        result = BlockAccess::TargetError;
    }
    return target;
}
