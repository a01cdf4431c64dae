/*
 * Keeps a moving target out of obstacles by testing it each frame and, on a hit, giving it the
 * world matrix the collision manager returns. Both blocks begin with StartPrevention, which
 * handles On, Off and the error cases, and they go on only when it reports Running. A running
 * block asks for the next frame, so it repeats without further input. The character version also
 * reports what was touched and can let the character walk away instead of putting it back.
 */
#include "PreventionBlocks.h"

#include <cmath>

#include "CollisionAccess.h"
#include "CollisionManager.h"
#include "CollisionsPlugin.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXParameterOut.h"
#include "OXSceneParameterTypes.h"
#include "OXStructHelper.h"

namespace {

// Runs after the blocks that move the target.
constexpr int PreventionPriority = -32000;
// The object and obstacle bits serve the three outputs, the obstacle ids also choose the entity
// for MovesAway, and the world matrix is where the character is put back.
constexpr int CharacterImpactFlags =
    IMPACT_OBJECTPART | IMPACT_NORMAL | IMPACT_WORLDMATRIX | IMPACT_TOUCHEDSUBOBSTACLE | IMPACT_TOUCHEDOBSTACLE;
// A squared length up to this counts as no side at all, which keeps a zero vector from being
// normalised.
constexpr float SideEpsilon = 1.1920929e-7f;

enum PreventionInput { OnInput, OffInput };
enum PreventionOutput { CollisionOccured, NoCollision };

struct PreventionSettings
{
    int Precision = 0;
    int Detection = 0;
    int Replacement = 0;
};

PreventionSettings ReadSettings(const BlockAccess& block)
{
    PreventionSettings settings;
    settings.Precision = block.Input(0, 0);
    settings.Detection = block.Input(1, 0);
    settings.Replacement = block.Input(2, 0);
    return settings;
}

// When Running is true, Target and Manager are both set and Settings is filled. Otherwise the
// caller only passes on Result.
struct PreventionStart
{
    OX3dEntity* Target = nullptr;
    CollisionManager* Manager = nullptr;
    // "On" came in this call.
    bool TurnedOn = false;
    // False when the block stops, answering Result.
    bool Running = false;
    int Result = OXBR_OK;
    PreventionSettings Settings;
};

// The start both blocks share. The target becomes a moving obstacle at "On".
PreventionStart StartPrevention(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    PreventionStart start;
    start.Target = block.Target();
    start.Manager = FindCollisionManager(context);
    if (!start.Target) {
        behavior.ActivateInput(block.IsActive(OffInput) ? OffInput : OnInput, 0);
        block.Fire(NoCollision);
        start.Result = OXBR_TARGETERROR;
        return start;
    }
    // Off comes before the manager check, so a block can be stopped without a manager. It ends
    // with an OK result and fires no output.
    if (block.IsActive(OffInput)) {
        block.Consume(OffInput);
        return start;
    }
    if (!start.Manager) {
        block.Consume(OnInput);
        behavior.ActivateOutput(CollisionOccured, 0);
        block.Fire(NoCollision);
        start.Result = OXBR_CONTEXTERROR;
        return start;
    }
    // Done only at On. The frames that follow come without an input and go straight to the
    // settings, which are read afresh each time.
    if (block.IsActive(OnInput)) {
        behavior.SetPriority(PreventionPriority);
        block.Consume(OnInput);
        start.Target->SetAttribute(context.Context->GetAttributeManager()->GetAttributeTypeByName("Moving Obstacle"));
        start.TurnedOn = true;
    }
    start.Settings = ReadSettings(block);
    start.Running = true;
    return start;
}

int PreventCollision(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const PreventionStart start = StartPrevention(context);
    if (!start.Running)
        return start.Result;
    OX3dEntity* target = start.Target;
    const PreventionSettings& settings = start.Settings;
    CollisionImpact impact = ZeroImpact();
    // Replacement goes before detection in this call, although its parameter comes after.
    const int hit = start.Manager->DetectCollision(target, settings.Precision, settings.Replacement, settings.Detection,
                                                   IMPACT_WORLDMATRIX, &impact);
    if (hit)
        target->SetWorldMatrix(impact.ImpactWorldMatrix);
    // Both outputs are set on each frame, so exactly one of them is active.
    behavior.ActivateOutput(CollisionOccured, hit ? 1 : 0);
    behavior.ActivateOutput(NoCollision, hit ? 0 : 1);
    return BlockAccess::ActivateNextFrame;
}

// Whether the character moves away from the side of the obstacle it
// touches: its velocity against the obstacle's box side facing it.
bool MovesAway(const OXBehaviorContext& context, OX3dEntity& character, OX3dEntity& obstacle)
{
    // An entity that is not a character gets no velocity here; this counts on NuVector starting at
    // zero, which makes the final product 0 and the answer false.
    NuVector velocity;
    if (OXCharacter* walker = OXCharacter::Cast(&character))
        walker->GetEstimatedVelocity(context.DeltaTime, &velocity);
    NuVector worldVelocity;
    character.TransformVector(&worldVelocity, &velocity);
    NuVector center;
    obstacle.GetBaryCenter(&center);
    NuVector position;
    character.GetPosition(&position);
    // Levels the character with the obstacle's centre, so that a difference in height does not by
    // itself pick the top or bottom of an upright obstacle.
    position.y = center.y;
    NuVector local;
    obstacle.InverseTransform(&local, &position);
    const NuBbox box = obstacle.GetBoundingBox(1);
    const NuVector offset = local - box.GetCenter();
    const NuVector half = box.GetHalfSize();
    NuVector side;
    // An axis counts only where the character lies beyond the box: offset (3, 0, 0.5) against half
    // size (1, 1, 1) gives side (1, 0, 0). Within the box on all axes the side stays zero and the
    // answer is false.
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(offset[axis]) > half[axis])
            side[axis] = offset[axis] > 0.0f ? 1.0f : -1.0f;
    NuVector worldSide;
    obstacle.TransformVector(&worldSide, &side);
    if (SquareMagnitude(worldSide) > SideEpsilon)
        worldSide = Normalize(worldSide);
    // For a world side of (1, 0, 0), velocity (0.2, 0, 0) gives 0.2 and moves away, while (0, 0,
    // 1) slides along the side, gives 0 and does not.
    return DotProduct(worldVelocity, worldSide) > 0.0f;
}

int CharacterPreventFromCollision(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const PreventionStart start = StartPrevention(context);
    if (!start.Running)
        return start.Result;
    OX3dEntity* target = start.Target;
    const PreventionSettings& settings = start.Settings;
    // Needs the moving attribute that StartPrevention has just set on the target. Without its
    // parameter the block ends here and fires nothing.
    if (start.TurnedOn) {
        OXParameterOut* parameter = target->GetAttributeParameter(start.Manager->GetMovingAttribute());
        if (!parameter)
            return BlockAccess::Done;
        // Tested with its body parts.
        if (parameter->GetGUID() == OXTYPE_OBSTACLE)
            if (OXParameter* hierarchy = OXStructHelper(parameter).GetMember(1)) {
                const int on = 1;
                hierarchy->SetValue(&on, static_cast<int>(sizeof(on)));
            }
    }
    CollisionImpact impact = ZeroImpact();
    if (!start.Manager->DetectCollision(target, settings.Precision, settings.Replacement, settings.Detection,
                                        CharacterImpactFlags, &impact)) {
        block.Fire(NoCollision);
        return BlockAccess::ActivateNextFrame;
    }
    // A behaviour stored with a fourth input says whether the character may
    // walk off; made from this prototype it may.
    const int walkOff = behavior.GetInputParameterCount() > 3 ? block.Input(3, 1) : 1;
    // The sub obstacle is preferred when there is one; id 0 means none, and the whole obstacle is
    // used.
    OX3dEntity* touched = OX3dEntity::Cast(
        context.Context->GetObjectA(impact.TouchedSubObstacle ? impact.TouchedSubObstacle : impact.TouchedObstacle));
    // The character is left where it is only if it may walk off, the touched entity was found and
    // it moves away from it. The collision is reported either way.
    if (!walkOff || !touched || !MovesAway(context, *target, *touched))
        target->SetWorldMatrix(impact.ImpactWorldMatrix);
    const OX_ID ids[3] = { impact.ObjectPart, impact.TouchedObstacle, impact.TouchedSubObstacle };
    for (int output = 0; output < 3; ++output)
        behavior.SetOutputParameterValue(output, &ids[output], static_cast<int>(sizeof(OX_ID)));
    block.Fire(CollisionOccured);
    behavior.ActivateOutput(NoCollision, 0);
    return BlockAccess::ActivateNextFrame;
}

void DeclarePrevention(OXBehaviorPrototype& prototype, OXBehaviorFunction function)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Collision Occured");
    prototype.DeclareOutput("No Collision");
    // ReadSettings takes these three by position, so their order must hold.
    prototype.DeclareInParameter("Geometry Precision", OXTYPE_GEOMETRYPRECISIONBEHAVIORAL, "0");
    prototype.DeclareInParameter("Detection Tests", OXTYPE_INT, "0");
    prototype.DeclareInParameter("Safe Position Tests", OXTYPE_INT, "0");
    prototype.SetBehaviorFlags(TargetableBlock);
    prototype.SetFunction(function);
}

} // namespace

OXERROR CreatePreventCollisionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Prevent Collision", [](OXBehaviorPrototype& prototype) {
        DeclarePrevention(prototype, PreventCollision);
        prototype.SetFlags(PrototypeNormal);
    });
}

OXERROR CreateCharacterPreventFromCollisionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Character Prevent From Collision", [](OXBehaviorPrototype& prototype) {
        DeclarePrevention(prototype, CharacterPreventFromCollision);
        // These follow the order of the ids array in CharacterPreventFromCollision, which writes
        // them by number.
        prototype.DeclareOutParameter("BodyPart Touched", OXTYPE_BODYPART);
        prototype.DeclareOutParameter("Touched Obstacle", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Touched Sub Obstacle", OXTYPE_3DENTITY);
        prototype.SetFlags(PrototypeObsolete);
    });
}
