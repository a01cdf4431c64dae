/*
 * Attaches a lasting force to the target's body. Execute reads the block's inputs, makes a world
 * force from the direction and the force value, takes the push point into the body's core frame
 * and gives the world a controller holding both. The world takes ownership of that controller,
 * while the block keeps only a handle registered under its own id.
 */
#include "PhysicsForceCallback.h"

#include <cmath>
#include <memory>

#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXIpionManager.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlockSupport.h"
#include "PhysicsControllerForce.h"
#include "PhysicsVectors.h"

namespace {

enum Parameters { PositionParameter = 0, PositionRefParameter, DirectionParameter, DirectionRefParameter, ForceParameter };
constexpr int HandleLocal = 0;
// Directions up to this squared length push along world X.
constexpr double SmallestForceDirection = 1e-4;

} // namespace

// Returns 0 while the target has no body or there is no world, and 1 once the force is attached or
// when there is no target to push.
int PhysicsForceCallback::Execute()
{
    const OXBehaviorContext context = BlockContextOf(*GetBehavior());
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return 1;
    const NuVector position = block.Input(PositionParameter, NuVector());
    OX3dEntity* positionReferential = block.EntityInput(PositionRefParameter);
    NuVector direction = block.Input(DirectionParameter, NuVector(0.0f, 0.0f, 1.0f));
    OX3dEntity* directionReferential = block.EntityInput(DirectionRefParameter);
    const float value = block.Input(ForceParameter, 10.0f);
    OXIpionManager* manager = GetManager();
    PhysicsBodyRecord* record = manager->HasPhysics(target, 0);
    if (!record || !record->Body || !manager->GetWorld())
        return 0;
    OxPlatform::PhysicsBody& body = *record->Body;

    if (directionReferential) {
        NuVector world;
        directionReferential->TransformVector(&world, &direction);
        direction = world;
    }
    OxPlatform::PhysicsVector along = ToPhysics(direction);
    const double squared = Dot(along, along);
    // Dividing by the length after the transform removes any scale of the referential, so a
    // direction of length 2 with a force of 10 still gives a force of length 10. The limit applies
    // to the squared length, so directions up to about 0.01 long fall back to X.
    along = squared <= SmallestForceDirection ? OxPlatform::PhysicsVector{ 1.0, 0.0, 0.0 }
                                              : Scale(along, 1.0 / std::sqrt(squared));
    const OxPlatform::PhysicsVector force = Scale(along, value);

    // A point in the target's own frame is a point of its core frame; any
    // other is taken into it now, and then moves with the body.
    OxPlatform::PhysicsVector point = ToPhysics(position);
    // Without a referential the position is already in world space; with another entity it is
    // first taken from that entity's frame to the world.
    if (positionReferential != target) {
        NuVector world = position;
        if (positionReferential)
            positionReferential->Transform(&world, &position);
        point = PointIntoFrame(body.GetCoreFrame(), ToPhysics(world));
    }
    OxPlatform::PhysicsController* controller = manager->GetWorld()->AddController(
        std::make_unique<PhysicsControllerForce>(&body, point, force), body);
    WriteHandle(block, HandleLocal, manager->Handles().Add(controller, GetBehavior()->GetID()));
    return 1;
}
