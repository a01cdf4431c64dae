/*
 * Pushes a heading away from spherical obstacles and blends the result with the old heading by an
 * inertia weight. AvoidObstacles sums the pushes from PushFrom and only writes a direction, though
 * it may first settle its target on a floor. HomeOnEntity folds the pushes into the way to its
 * destination one by one, then turns and moves the target itself. The creators at the end bind
 * both functions to block declarations whose order fixes the input, output and parameter indices
 * used in the functions.
 */
#include "SteeringBlocks.h"

#include "CollisionAccess.h"
#include "CollisionManager.h"
#include "KeepOnFloor.h"
#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXSceneParameterTypes.h"

namespace {

// Values are positions in the DeclareInput calls of both prototypes, so the orders must stay the
// same.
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
    // Written as a negation so that a NaN reach or distance also gives no push. A reach of zero or
    // less stops here too, before it is used as a divisor.
    if (!(reach > distance) || distance <= PushEpsilon)
        return false;
    // Normalising drops the strength, so distance decides whether there is a push but not how hard
    // it is: with reach 4 and distance 1 the vector is 7.5 long before normalising and 1 after.
    push = NormalizeAboveEpsilon((point - centre) * ((1.0f - distance / reach) * 10.0f / distance));
    return true;
}

// Direction is read in the referential's frame, bent in world space and written back in the same
// frame, so the output can be fed in again as the next Direction. Error exits also fire Loop Out
// but leave New Direction unwritten.
int AvoidObstacles(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    // Switches off one input per call; when both are active, In is the one cleared.
    behavior.ActivateInput(block.IsActive(InInput) ? InInput : LoopInInput, 0);
    OX3dEntity* target = block.Target();
    if (!target) {
        block.Fire(AvoidLoopOut);
        return BlockAccess::TargetError;
    }
    NuVector direction = block.Input(0, NuVector());
    OX3dEntity* referential = OX3dEntity::Cast(block.ObjectInput(1));
    if (referential) {
        const NuVector local = direction;
        referential->TransformVector(&direction, &local);
    }
    direction = NormalizeAboveEpsilon(direction);
    const float inertia = block.Input(2, 0.5f);
    const float factor = block.Input(3, 2.0f);
    const int keepOnFloor = block.Input(4, 1);
    CollisionManager* obstacles = FindCollisionManager(context);
    OXFloorManager* floors = FindFloorManager(context);
    if (!obstacles || (keepOnFloor && !floors)) {
        block.Fire(AvoidLoopOut);
        return BlockAccess::ContextError;
    }
    // The target is settled on the floor before its barycentre is read, so the pushes are measured
    // from the corrected height. Without a floor the target stays where it is.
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
            // A null entry ends the call here, whereas HomeOnEntity skips it. The floor correction
            // above has already been applied by then.
            block.Fire(AvoidLoopOut);
            return BlockAccess::ParameterError;
        }
        NuVector push;
        if (!PushFrom(*obstacle, centre, factor, push))
            continue;
        // Flattening comes after normalising, so an obstacle mostly above or below counts for
        // less: a push of (0.6, 0.8, 0) adds only 0.6 along x.
        if (keepOnFloor)
            push.y = 0.0f;
        sum += push;
    }
    sum = NormalizeAboveEpsilon(sum);
    // The sum was normalised first so that many obstacles do not outweigh the inertia. Direction
    // (0,0,1), push (1,0,0) and inertia 0.5 give (0.5,0,0.5), which normalises to about
    // (0.71,0,0.71).
    NuVector result = direction * inertia + sum * (1.0f - inertia);
    if (referential) {
        const NuVector world = result;
        referential->InverseTransformVector(&result, &world);
    }
    result = NormalizeAboveEpsilon(result);
    behavior.SetOutputParameterValue(0, &result, static_cast<int>(sizeof(result)));
    block.Fire(AvoidLoopOut);
    return BlockAccess::Done;
}

// Makes one step per call: find the wanted direction, turn part of the way, move, then test for
// arrival. The two error exits pass 0 to ActivateOutput instead of calling Fire.
int HomeOnEntity(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.IsActive(InInput))
        block.Consume(InInput);
    else if (block.IsActive(LoopInInput))
        block.Consume(LoopInInput);
    CollisionManager* obstacles = FindCollisionManager(context);
    if (!obstacles) {
        behavior.ActivateOutput(HomeLoopOut, 0);
        return BlockAccess::ContextError;
    }
    OX3dEntity* target = block.Target();
    OX3dEntity* destination = OX3dEntity::Cast(block.ObjectInput(0));
    if (!target || !destination) {
        behavior.ActivateOutput(HomeLoopOut, 0);
        return BlockAccess::TargetError;
    }
    const float speed = block.Input(1, 1.0f);
    // Maps 0 to 1 onto 0.9 to 1, so one call turns only slightly: the default 0.5 becomes 0.95,
    // leaving a weight of 0.05 for the wanted direction.
    const float inertia = block.Input(2, 0.5f) / 10.0f + 0.9f;
    const float factor = block.Input(3, 1.5f);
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
        // Renormalising after each push makes the list order matter. From (0,0,1), pushes of
        // (1,0,0) and then (-1,0,0) do not cancel but end near (-0.38,0,0.92).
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
    // The scale was read before SetOrientation and is written back after it, so turning cannot
    // change the target's size.
    target->SetScale(&scale);
    // Moves along the forward axis read before the turn, so a new heading takes effect in the next
    // call. Speed is a distance per call and is not scaled by elapsed time.
    const NuVector moved = position + forward * speed;
    target->SetPosition(&moved);
    // Tested before the obstacles, so a target inside both spheres reports the destination.
    if (destination->GetRadius() > Magnitude(moved - goal)) {
        behavior.SetOutputParameterObject(0, destination);
        block.Fire(TargetReachOutput);
        return BlockAccess::Done;
    }
    for (int index = 0; index < obstacles->GetObstacleCount(0); ++index) {
        OX3dEntity* obstacle = obstacles->GetObstacle(index, 0);
        if (!obstacle)
            continue;
        NuVector centre;
        obstacle->GetBaryCenter(&centre);
        // A hit uses the bare radius without the influence factor: an obstacle of radius 2 with
        // factor 1.5 steers from 3 units away but is hit within 2. The first one in list order is
        // reported.
        if (obstacle->GetRadius() > Magnitude(moved - centre)) {
            behavior.SetOutputParameterObject(0, obstacle);
            block.Fire(ObstacleReachOutput);
            return BlockAccess::Done;
        }
    }
    block.Fire(HomeLoopOut);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateAvoidObstaclesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Avoid Obstacles", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Loop Out");
        // Parameter order gives the indices 0 to 4 read in AvoidObstacles. The defaults repeat the
        // fallback values there, except for Direction, whose fallback is a default NuVector.
        prototype.DeclareInParameter("Direction", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Inertia", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Influence Factor", OXTYPE_FLOAT, "2");
        prototype.DeclareInParameter("Keep On Floor", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("New Direction", OXTYPE_VECTOR);
        prototype.SetFlags(PrototypeObsolete);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(AvoidObstacles);
    });
}

OXERROR CreateHomeOnEntityPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Home on Entity", [](OXBehaviorPrototype& prototype) {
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
        prototype.SetFlags(PrototypeNormal);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(HomeOnEntity);
    });
}
