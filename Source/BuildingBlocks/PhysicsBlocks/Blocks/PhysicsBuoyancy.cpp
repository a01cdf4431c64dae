/*
 * Makes the target's body a phantom that applies a liquid's buoyancy, with a surface laid through
 * three entities and a current given by two more. The block itself only hands over an operation
 * and fires its output; the work is done in Execute. There the inputs are read first, then the
 * body is looked up, and only once the phantom exists is the liquid surface registered with the
 * manager and attached. A target without a physics record makes the operation wait, while other
 * missing pieces end it.
 */
#include "PhysicsBuoyancy.h"

#include <cmath>

#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXIpionManager.h"
#include "OXSceneParameterTypes.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlockSupport.h"
#include "PhysicsVectors.h"

namespace {

// Follows the order of the declarations in the prototype. The five point entities must stay
// together at 0 to 4, because Execute loops over them and uses the same values as array indexes.
enum Parameters {
    FirstSurfacePoint = 0,
    SecondSurfacePoint,
    ThirdSurfacePoint,
    CurrentStartPoint,
    CurrentEndPoint,
    StrengthParameter,
    DensityParameter,
    DampParameter,
    FrictionParameter,
    ViscosityParameter,
    AirplaneParameter,
    SuctionParameter,
};

int RunPhysicsBuoyancy(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (!block.Target())
        return BlockAccess::TargetError;
    if (OXIpionManager* manager = PhysicsManager(block))
        HandOver(std::make_unique<PhysicsBuoyancyCallback>(manager, &block.Behavior()));
    // Fires in the same run, without waiting for the buoyancy to be in place.
    block.Fire(0);
    return BlockAccess::Done;
}

// Has no work to do for any message; it only rejects a block without an owner.
int BuoyancyCallback(const OXBehaviorContext& context)
{
    return context.Behavior && context.Behavior->GetOwner() ? 0 : BlockAccess::TargetError;
}

OxPlatform::PhysicsVector PositionOf(OX3dEntity& entity)
{
    NuVector position;
    entity.GetPosition(&position);
    return ToPhysics(position);
}

// Carries the values over under the kit's names; a factor added to the record has to be added here
// as well.
OxPlatform::PhysicsBuoyancyTemplate LayerTemplate(const PhysicsBuoyancyRecord& record)
{
    OxPlatform::PhysicsBuoyancyTemplate values;
    values.Density = record.MediumDensity;
    values.Damp = record.MediumDampFactor;
    values.Friction = record.MediumFrictionFactor;
    values.Viscosity = record.Viscosity;
    values.Airplane = record.AirplaneFactor;
    values.Suction = record.SuctionFactor;
    return values;
}

} // namespace

int PhysicsBuoyancyCallback::Execute()
{
    const OXBehaviorContext context = BlockContextOf(*GetBehavior());
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    OX3dEntity* points[5];
    for (int index = FirstSurfacePoint; index <= CurrentEndPoint; ++index) {
        points[index] = block.EntityInput(index);
        // All five points are required. One missing entity ends the operation with no retry, so
        // they must be set before the block is activated.
        if (!points[index])
            return 1;
    }
    if (!target)
        return 1;
    // The strength is read with the rest; the current is the unit vector
    // from its start to its end.
    block.Input(StrengthParameter, 1.0f);
    PhysicsBuoyancyRecord record;
    record.MediumDensity = block.Input(DensityParameter, 998.0f);
    record.MediumDampFactor = block.Input(DampParameter, 1.0f);
    record.MediumFrictionFactor = block.Input(FrictionParameter, 0.05f);
    record.Viscosity = block.Input(ViscosityParameter, 0.01f);
    record.AirplaneFactor = block.Input(AirplaneParameter, 0.0f);
    record.SuctionFactor = block.Input(SuctionParameter, 0.1f);

    OxPlatform::PhysicsVector current = Minus(PositionOf(*points[CurrentEndPoint]), PositionOf(*points[CurrentStartPoint]));
    // Compares the squared length, which saves a root for the short case. A current from (0,0,0)
    // to (3,0,4) has 25 here and is scaled by 0.2 to (0.6,0,0.8). When start and end coincide, the
    // vector is left as it is, which avoids a division by zero.
    const double squared = Dot(current, current);
    if (!(squared < SmallestDirection))
        current = Scale(current, 1.0 / std::sqrt(squared));

    OXIpionManager& manager = *GetManager();
    PhysicsBodyRecord* body = manager.HasPhysics(target, 1);
    // No record yet: answering 0 has the operation tried again, and the inputs are then read
    // afresh.
    if (!body)
        return 0;
    OxPlatform::PhysicsWorld* world = manager.GetWorld();
    // A record without a body, or a missing world, ends the operation instead of postponing it.
    if (!body->Body || !world)
        return 1;
    OxPlatform::PhysicsPhantom* phantom = world->MakePhantom(*body->Body);
    if (!phantom)
        return 1;
    // Built from the points' positions at this moment, together with the direction of the current.
    const auto surface = OxPlatform::PhysicsLiquidSurface::ThroughPoints(
        PositionOf(*points[FirstSurfacePoint]), PositionOf(*points[SecondSurfacePoint]),
        PositionOf(*points[ThirdSurfacePoint]), current);
    // The surface is filed under the target's ID, and the phantom gets what the manager returns.
    // Doing this last means that a failed phantom leaves no surface behind in the manager.
    phantom->AddBuoyancy(LayerTemplate(record), manager.AddLiquidSurface(target->GetID(), surface));
    return 1;
}

OXERROR CreatePhysicsBuoyancyPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "PhysicsBuoyancy", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The defaults declared from here on are repeated as fallbacks in Execute, so a change has
        // to be made in both places.
        prototype.DeclareInParameter("First Surface Point", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Second Surface Point", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Third Surface Point", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Current Start Point", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Current End Point", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Strength of Current (meter/sec)", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Medium Density (kg/meter^3)", OXTYPE_FLOAT, "998.0");
        prototype.DeclareInParameter("Medium Damp Factor", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Medium Friction Factor", OXTYPE_FLOAT, "0.05");
        prototype.DeclareInParameter("Viscosity", OXTYPE_FLOAT, ".01");
        prototype.DeclareInParameter("Airplane like factor", OXTYPE_FLOAT, "0.0");
        prototype.DeclareInParameter("Suction factor", OXTYPE_FLOAT, ".1");
        prototype.SetBehaviorFlags(PhysicsTargetableShaping);
        prototype.SetFunction(RunPhysicsBuoyancy);
        prototype.SetBehaviorCallbackFct(BuoyancyCallback);
    });
}
