/*
 * Serves collision blocks with manager lookups, input reading with a fallback, block-owned objects
 * and the opening of the sliders' calls, working directly on OXBehavior. StartSliderCall finds its
 * entity through TargetEntity and answers through both its return value and result, so a caller
 * must return result on null.
 */
#include "CollisionBlock.h"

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

OX3dEntity* TargetEntity(const OXBehaviorContext& context) { return OX3dEntity::Cast(context.Behavior->GetTarget()); }

int ReadInputInt(OXBehavior& behavior, int index, int fallback)
{
    int value = fallback;
    // The fallback is set again on failure, so the answer does not depend on what a failed read
    // left in value.
    if (behavior.GetInputParameterValue(index, &value) != OX_OK)
        value = fallback;
    return value;
}

CollisionImpact ZeroImpact()
{
    CollisionImpact impact;
    // Only the matrix is cleared here; the other members keep what their construction gives them.
    for (auto& row : impact.ImpactWorldMatrix.Data)
        for (float& value : row)
            value = 0.0f;
    return impact;
}

NuVector NormalizeAboveEpsilon(const NuVector& v)
{
    const float square = SquareMagnitude(v);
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
    OXBehavior& behavior = *context.Behavior;
    result = OXBR_OK;
    // Off is tested before the target, so a block without a target can still be switched off with
    // OXBR_OK. If On is active too, Off wins and On is left as it is.
    if (behavior.IsInputActive(OffInput)) {
        behavior.ActivateInput(OffInput, 0);
        return nullptr;
    }
    OX3dEntity* target = TargetEntity(context);
    if (!target) {
        behavior.ActivateInput(OnInput, 0);
        behavior.ActivateOutput(NoContactOutput);
        result = OXBR_TARGETERROR;
    }
    return target;
}
