/*
 * Gives the collision blocks null-tolerant manager lookup, target casting, input reading with a
 * fallback, and a cleared impact record.
 */
#include "CollisionBlock.h"

#include "CollisionManager.h"
#include "CollisionsPlugin.h"
#include "OX3dEntity.h"
#include "OXContext.h"

CollisionManager* FindCollisionManager(const OXBehaviorContext& context)
{
    return context.Context ? static_cast<CollisionManager*>(context.Context->GetManagerByGuid(COLLISION_MANAGER_GUID))
                           : nullptr;
}

OX3dEntity* TargetEntity(const OXBehaviorContext& context) { return OX3dEntity::Cast(context.Behavior->GetTarget()); }

int ReadInputInt(OXBehavior& behavior, int index, int fallback)
{
    int value = fallback;
    // The call receives the address of value, so a failure restores the fallback in case it was
    // written.
    if (behavior.GetInputParameterValue(index, &value) != OX_OK)
        value = fallback;
    return value;
}

CollisionImpact ZeroImpact()
{
    CollisionImpact impact;
    // Clears the matrix element by element, so no stale numbers reach the detection.
    for (auto& row : impact.ImpactWorldMatrix.Data)
        for (float& value : row)
            value = 0.0f;
    return impact;
}
