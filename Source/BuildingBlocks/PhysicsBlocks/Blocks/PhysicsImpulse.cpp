/*
 * Runs the impulse inside the block's own call: the inputs are read, point and direction are
 * brought from their referentials' frames into the world, and the target's body is pushed before
 * the call returns, with nothing queued. A setting decides whether the third and fourth inputs are
 * a direction or a second point. The settings callback goes through RenameImpulseInputs to keep
 * the input names in step with that choice, so what the user sees and what RunPhysicsImpulse
 * computes rest on the same setting.
 */
#include "PhysicsImpulse.h"

#include <cmath>
#include <cstring>

#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXIpionManager.h"
#include "OXParameterIn.h"
#include "OXSceneParameterTypes.h"
#include "OxPhysicsBody.h"
#include "PhysicsBlockSupport.h"
#include "PhysicsVectors.h"

namespace {

// Inputs and settings are reached by index, so both enums must keep the order of the declarations
// in CreatePhysicsImpulsePrototype.
enum Parameters { PositionParameter = 0, ReferentialParameter, DirectionParameter, DirectionRefParameter, ImpulseParameter };
enum Settings { TwoPositionsSetting = 0, ConstantForceSetting };

// Both tables cover inputs 0 to 3; the impulse at index 4 keeps its name.
constexpr const char* DirectionNames[4] = { "Position", "Referential", "Direction", "Direction Ref" };
constexpr const char* TwoPositionNames[4] = { "Position 1", "Referential 1", "Position 2", "Referential 2" };

// Without a referential the point is taken as a world position already.
NuVector PointIn(OX3dEntity* referential, const NuVector& point)
{
    if (!referential)
        return point;
    NuVector world;
    referential->Transform(&world, &point);
    return world;
}

// A direction must not be shifted by the entity's position, hence TransformVector instead of
// PointIn's Transform.
NuVector DirectionIn(OX3dEntity* referential, const NuVector& direction)
{
    if (!referential)
        return direction;
    NuVector world;
    referential->TransformVector(&world, &direction);
    return world;
}

// The impulse arrives in world axes. The core branch turns it into the body's frame to match the
// point passed with it and ignores worldPoint; the other branch ignores position.
void Push(OxPlatform::PhysicsBody& body, OX3dEntity& target, OX3dEntity* referential, const NuVector& position,
          const NuVector& worldPoint, const OxPlatform::PhysicsVector& impulse)
{
    // A position in the target's own frame is a point of its core frame.
    if (referential == &target)
        body.PushAtCorePoint(ToPhysics(position), IntoFrame(body.GetWorldFrame(), impulse));
    else
        body.PushAtWorldPoint(ToPhysics(worldPoint), impulse);
}

int RunPhysicsImpulse(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    OXIpionManager* manager = PhysicsManager(block);
    const bool twoPositions = block.BoolLocal(TwoPositionsSetting, false);
    const bool constantForce = block.BoolLocal(ConstantForceSetting, false);
    const NuVector position = block.Input(PositionParameter, NuVector());
    OX3dEntity* referential = block.EntityInput(ReferentialParameter);
    const NuVector direction = block.Input(DirectionParameter, NuVector(0.0f, 0.0f, 1.0f));
    OX3dEntity* directionReferential = block.EntityInput(DirectionRefParameter);
    float impulse = block.Input(ImpulseParameter, 10.0f);
    // With a step of 0.02 an impulse of 10 becomes 0.2, so fifty such pushes in one second of
    // world time add up to 10 again.
    if (constantForce && manager)
        impulse *= manager->GetStep();
    PhysicsBodyRecord* record = manager ? manager->HasPhysics(target, 0) : nullptr;
    if (!record || !record->Body || record->Body->IsFixed()) {
        // Nothing to push: the block is done all the same, firing nothing.
        block.Consume(0);
        return BlockAccess::Done;
    }
    OxPlatform::PhysicsBody& body = *record->Body;
    body.Wake();
    const NuVector worldPoint = PointIn(referential, position);
    // With two positions (1,0,0) and (1,0,4) this is (0,0,4); scaled to unit length and by an
    // impulse of 10, the push is (0,0,10). The distance between the points does not change its
    // strength.
    const OxPlatform::PhysicsVector along =
        twoPositions ? Minus(ToPhysics(PointIn(directionReferential, direction)), ToPhysics(worldPoint))
                     : ToPhysics(DirectionIn(directionReferential, direction));
    const double squared = Dot(along, along);
    // A nearly null direction is left unscaled, which avoids a division by zero; two equal points
    // therefore give a null push.
    const OxPlatform::PhysicsVector unit = squared < SmallestDirection ? along : Scale(along, 1.0 / std::sqrt(squared));
    Push(body, *target, referential, position, worldPoint, Scale(unit, impulse));
    block.Switch(0, 0);
    return BlockAccess::Done;
}

// The parameter and, when it has one, the parameter that finally gives its
// value take the name.
void Rename(OXParameterIn* input, const char* name)
{
    if (!input)
        return;
    input->SetName(name);
    if (OXParameter* source = input->ResolveSource())
        source->SetName(name);
}

int PhysicsImpulseCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior || !behavior->GetOwner())
        return BlockAccess::TargetError;
    if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        RenameImpulseInputs(*behavior);
    return 0;
}

} // namespace

void RenameImpulseInputs(OXBehavior& behavior)
{
    const OXBehaviorContext blockContext = BlockContextOf(behavior);
    const bool twoPositions = BlockAccess(blockContext).BoolLocal(TwoPositionsSetting, false);
    OXParameterIn* third = behavior.GetInputParameter(DirectionParameter);
    const char* thirdName = third ? third->GetName() : nullptr;
    const bool namedDirection = thirdName && std::strcmp(thirdName, DirectionNames[DirectionParameter]) == 0;
    // The third name tells which table is in use. Setting off with "Direction", or setting on with
    // another name, means the names already fit; setting on with "Direction" renames all four.
    if (twoPositions == !namedDirection)
        return;
    const char* const* names = twoPositions ? TwoPositionNames : DirectionNames;
    for (int index = 0; index < 4; ++index)
        Rename(behavior.GetInputParameter(index), names[index]);
}

OXERROR CreatePhysicsImpulsePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Physics Impulse", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Referential", OXTYPE_3DENTITY);
        // This default and the impulse's 10 repeat the fallbacks in RunPhysicsImpulse; change them
        // together.
        prototype.DeclareInParameter("Direction", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Direction Ref", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Impulse", OXTYPE_FLOAT, "10");
        prototype.DeclareSetting("2 pos instead of dir ?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareSetting("Constant Force ?", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(PhysicsTargetableShaping);
        prototype.SetFunction(RunPhysicsImpulse);
        prototype.SetBehaviorCallbackFct(PhysicsImpulseCallback);
    });
}
