#include "SteeringBlocks.h"

#include "CollisionBlock.h"
#include "CollisionManager.h"
#include "KeepOnFloor.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXSceneParameterTypes.h"

namespace {

enum LoopInput { InInput, LoopInInput };
enum AvoidOutput { AvoidLoopOut };
enum HomeOutput { TargetReachOutput, ObstacleReachOutput, HomeLoopOut };

// An obstacle whose barycentre is this near to the measuring point gives
// no direction to push along.
constexpr float PushEpsilon = 1.1920929e-7f;

// The unit push away from an obstacle whose sphere of influence holds the
// point; false when out of reach or too near to tell a direction.
bool PushFrom(OX3dEntity& obstacle, const NuVector& point, float factor, NuVector& push)
{
    NuVector centre;
    obstacle.GetBaryCenter(&centre);
    const float reach = obstacle.GetRadius() * factor;
    const float distance = Magnitude(centre - point);
    if (!(reach > distance) || distance <= PushEpsilon)
        return false;
    push = NormalizeAboveEpsilon((point - centre) * ((1.0f - distance / reach) * 10.0f / distance));
    return true;
}

int AvoidObstacles(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    behavior.ActivateInput(behavior.IsInputActive(InInput) ? InInput : LoopInInput, 0);
    OX3dEntity* target = TargetEntity(context);
    if (!target) {
        behavior.ActivateOutput(AvoidLoopOut);
        return OXBR_TARGETERROR;
    }
    NuVector direction = ReadInput(behavior, 0, NuVector());
    OX3dEntity* referential = OX3dEntity::Cast(behavior.GetInputParameterObject(1));
    if (referential) {
        const NuVector local = direction;
        referential->TransformVector(&direction, &local);
    }
    direction = NormalizeAboveEpsilon(direction);
    const float inertia = ReadInput(behavior, 2, 0.5f);
    const float factor = ReadInput(behavior, 3, 2.0f);
    const int keepOnFloor = ReadInput(behavior, 4, 1);
    CollisionManager* obstacles = FindCollisionManager(context);
    OXFloorManager* floors = FindFloorManager(context);
    if (!obstacles || (keepOnFloor && !floors)) {
        behavior.ActivateOutput(AvoidLoopOut);
        return OXBR_CONTEXTERROR;
    }
    if (keepOnFloor) {
        const NuVector probe = BottomCentre(target->GetBoundingBox(0));
        NearestFloors record;
        if (floors->GetNearestFloors(&probe, &record, nullptr)) {
            float distance = 0.0f;
            if (ChosenFloor(*context.Context, record, distance)) {
                NuVector position;
                target->GetPosition(&position);
                position.y += distance;
                target->SetPosition(&position);
            }
        }
    }
    NuVector centre;
    target->GetBaryCenter(&centre);
    NuVector sum;
    const int count = obstacles->GetObstacleCount(0);
    for (int index = 0; index < count; ++index) {
        OX3dEntity* obstacle = obstacles->GetObstacle(index, 0);
        if (!obstacle) {
            behavior.ActivateOutput(AvoidLoopOut);
            return OXBR_PARAMETERERROR;
        }
        NuVector push;
        if (!PushFrom(*obstacle, centre, factor, push))
            continue;
        if (keepOnFloor)
            push.y = 0.0f;
        sum += push;
    }
    sum = NormalizeAboveEpsilon(sum);
    NuVector result = direction * inertia + sum * (1.0f - inertia);
    if (referential) {
        const NuVector world = result;
        referential->InverseTransformVector(&result, &world);
    }
    result = NormalizeAboveEpsilon(result);
    behavior.SetOutputParameterValue(0, &result, static_cast<int>(sizeof(result)));
    behavior.ActivateOutput(AvoidLoopOut);
    return OXBR_OK;
}

int HomeOnEntity(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (behavior.IsInputActive(InInput))
        behavior.ActivateInput(InInput, 0);
    else if (behavior.IsInputActive(LoopInInput))
        behavior.ActivateInput(LoopInInput, 0);
    CollisionManager* obstacles = FindCollisionManager(context);
    if (!obstacles) {
        behavior.ActivateOutput(HomeLoopOut, 0);
        return OXBR_CONTEXTERROR;
    }
    OX3dEntity* target = TargetEntity(context);
    OX3dEntity* destination = OX3dEntity::Cast(behavior.GetInputParameterObject(0));
    if (!target || !destination) {
        behavior.ActivateOutput(HomeLoopOut, 0);
        return OXBR_TARGETERROR;
    }
    const float speed = ReadInput(behavior, 1, 1.0f);
    const float inertia = ReadInput(behavior, 2, 0.5f) / 10.0f + 0.9f;
    const float factor = ReadInput(behavior, 3, 1.5f);
    NuVector forward0;
    NuVector up0;
    NuVector right0;
    target->GetOrientation(&forward0, &up0, &right0);
    const NuVector forward = NormalizeAboveEpsilon(forward0);
    NuVector position;
    target->GetPosition(&position);
    NuVector goal;
    destination->GetPosition(&goal);
    NuVector wanted = NormalizeAboveEpsilon(goal - position);
    // Each obstacle in reach turns the wanted direction in turn.
    for (int index = 0; index < obstacles->GetObstacleCount(0); ++index) {
        OX3dEntity* obstacle = obstacles->GetObstacle(index, 0);
        NuVector push;
        if (obstacle && PushFrom(*obstacle, position, factor, push))
            wanted = NormalizeAboveEpsilon(wanted + push);
    }
    const NuVector turned = NormalizeAboveEpsilon(wanted * (1.0f - inertia) + forward * inertia);
    NuVector scale;
    target->GetScale(&scale);
    const NuVector newForward = NormalizeAboveEpsilon(turned);
    NuVector newUp = CrossProduct(turned, forward0);
    NuVector newRight;
    // Without a turn there is no axis to turn about: the up axis stays.
    if (SquareMagnitude(newUp) <= PushEpsilon) {
        newRight = NormalizeAboveEpsilon(CrossProduct(up0, newForward));
        newUp = NormalizeAboveEpsilon(CrossProduct(newForward, newRight));
    } else {
        newUp = Normalize(newUp);
        newRight = CrossProduct(newUp, newForward);
    }
    target->SetOrientation(&newForward, &newUp, &newRight);
    target->SetScale(&scale);
    const NuVector moved = position + forward * speed;
    target->SetPosition(&moved);
    if (destination->GetRadius() > Magnitude(moved - goal)) {
        behavior.SetOutputParameterObject(0, destination);
        behavior.ActivateOutput(TargetReachOutput);
        return OXBR_OK;
    }
    for (int index = 0; index < obstacles->GetObstacleCount(0); ++index) {
        OX3dEntity* obstacle = obstacles->GetObstacle(index, 0);
        if (!obstacle)
            continue;
        NuVector centre;
        obstacle->GetBaryCenter(&centre);
        if (obstacle->GetRadius() > Magnitude(moved - centre)) {
            behavior.SetOutputParameterObject(0, obstacle);
            behavior.ActivateOutput(ObstacleReachOutput);
            return OXBR_OK;
        }
    }
    behavior.ActivateOutput(HomeLoopOut);
    return OXBR_OK;
}

} // namespace

OXERROR CreateAvoidObstaclesPrototype(OXBehaviorPrototype** result)
{
    return MakeCollisionPrototype(result, "Avoid Obstacles", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Loop Out");
        prototype.DeclareInParameter("Direction", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Inertia", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Influence Factor", OXTYPE_FLOAT, "2");
        prototype.DeclareInParameter("Keep On Floor", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("New Direction", OXTYPE_VECTOR);
        prototype.SetFlags(CollisionPrototypeObsolete);
        prototype.SetBehaviorFlags(CollisionTargetable);
        prototype.SetFunction(AvoidObstacles);
    });
}

OXERROR CreateHomeOnEntityPrototype(OXBehaviorPrototype** result)
{
    return MakeCollisionPrototype(result, "Home on Entity", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Target Reach");
        prototype.DeclareOutput("Obstacle Reach");
        prototype.DeclareOutput("Loop Out");
        prototype.DeclareInParameter("Destination", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Initial Velocity", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Inertia (0 to 1)", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Obstacle Influence Factor", OXTYPE_FLOAT, "1.5");
        prototype.DeclareOutParameter("Object Hit", OXTYPE_3DENTITY);
        prototype.SetFlags(CollisionPrototypeNormal);
        prototype.SetBehaviorFlags(CollisionTargetable);
        prototype.SetFunction(HomeOnEntity);
    });
}
