/*
 * Flies an entity towards a destination one step a run: the direction to the goal is mixed with
 * the direction flown last, and the entity is turned and moved along the result. The last velocity
 * is kept in the block's own output parameter, written at the end of one run and read back by the
 * next loop run. One of two outputs then tells whether the goal is reached.
 */
#include "HomingMissile.h"

#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXSceneParameterTypes.h"
#include "BlockAccess.h"
#include "NuVector.h"

namespace {

enum Inputs { InInput = 0, LoopInInput };
enum Outputs { TargetReachOutput = 0, LoopOutOutput };
enum Parameters { DestinationParameter = 0, MissileSpeedParameter, AdaptationSpeedParameter };
enum OutputParameters { CurrentVelocityOutput = 0 };

// The direction of v; a vector of length 0 is not divided and stays zero,
// where the block would otherwise divide by zero on its destination or at
// speed 0.
NuVector Direction(const NuVector& v)
{
    const float length = v.Magnitude();
    return length > 0.0f ? v * (1.0f / length) : v;
}

// Needs a velocity that is not zero, which the caller checks. Direction (0, 0, 1) gives side (1,
// 0, 0) and up (0, 1, 0).
void Orient(OX3dEntity& missile, const NuVector& velocity)
{
    const NuVector direction = Direction(velocity);
    // The world Y axis crossed with the direction.
    const NuVector side = Normalize(NuVector(direction.z, 0.0f, -direction.x));
    const NuVector up = Normalize(CrossProduct(direction, side));
    missile.SetOrientation(&direction, &up, &side);
}

int RunHomingMissile(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* missile = block.Target();
    OX3dEntity* destination = block.EntityInput(DestinationParameter);
    if (!missile || !destination)
        return BlockAccess::TargetError;
    NuVector position;
    NuVector goal;
    missile->GetPosition(&position);
    destination->GetPosition(&goal);
    const NuVector toGoal = goal - position;
    // The length of this step, not a rate: speed 50 with a delta time of 20 gives 1.0.
    const float speed = block.Input(MissileSpeedParameter, 1.0f) * block.DeltaTime() * 0.001f;

    NuVector velocity;
    // A start has no earlier velocity, so it heads straight for the goal; a loop run continues
    // from the stored one.
    if (block.Take(InInput)) {
        velocity = Direction(toGoal) * speed;
    } else {
        velocity = block.Output(CurrentVelocityOutput, NuVector());
        block.Behavior().ActivateInput(LoopInInput, 0);
    }
    const float adaptation = block.Input(AdaptationSpeedParameter, 0.5f);
    // Both parts have length 1, so adaptation alone sets the mix: 1 turns straight to the goal, 0
    // keeps the old course.
    const NuVector blended = Direction(toGoal) * adaptation + Direction(velocity) * (1.0f - adaptation);
    velocity = Normalize(blended) * speed;

    // Without a direction to fly the missile holds its place and bearing.
    NuVector next = position;
    if (velocity.SquareMagnitude() > 0.0f) {
        Orient(*missile, velocity);
        next = position + velocity;
        missile->SetPosition(&next);
        block.SetOutput(CurrentVelocityOutput, velocity);
    }
    // Measured after the move; a distance equal to the radius counts as reached.
    block.Fire(destination->GetRadius() < Magnitude(next - goal) ? LoopOutOutput : TargetReachOutput);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateHomingMissilePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Homing Missile", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Loop In");
        prototype.DeclareOutput("Target Reach");
        prototype.DeclareOutput("Loop Out");
        prototype.DeclareInParameter("Destination", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Missilespeed", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Adaptationspeed", OXTYPE_FLOAT, "0.5");
        prototype.DeclareOutParameter("Current Velocity", OXTYPE_VECTOR);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunHomingMissile);
    });
}
