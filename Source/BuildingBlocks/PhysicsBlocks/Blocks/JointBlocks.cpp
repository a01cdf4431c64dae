/*
 * Ties the target's body to a second one through a constraint or a spring of the physics world.
 * RunJoint serves all four blocks: "Create" hands over a deferred operation, and "Shutdown"
 * deletes what that operation made. Execute runs later, reads the parameters as they are then,
 * makes the kit object and writes its handle into the block's first local parameter. That handle
 * is the link between the two stages. Execute answers 1 when it is finished, which includes giving
 * up, and 0 to be tried again, as when a body is not there yet.
 */
#include "JointBlocks.h"

#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXIpionManager.h"
#include "OXSceneParameterTypes.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlockSupport.h"
#include "PhysicsVectors.h"

namespace {

// Inputs and outputs are numbered separately from 0, in the order DeclareJointPins declares them.
enum Pins { CreateInput = 0, ShutdownInput = 1, CreatedOutput = 0, ShutOutput = 1 };
// The prototypes must declare "IVP_Handle" as their first local. The ball joint's setting comes
// after it, which leaves index 0 to the handle.
constexpr int HandleLocal = 0;
constexpr int Object2Parameter = 0;
// The enums below number the input parameters in the order the prototypes declare them, after
// "Object2" at 0; moving a declaration means moving its value here. BallJointInputCount comes out
// as 3, the number of inputs TrimBallJointInputs keeps.
enum BallJointParameters { BallPositionParameter = 1, BallReferentialParameter, BallJointInputCount };
enum HingeParameters { JointReferentialParameter = 1, HingeLimitedParameter, HingeLowerParameter, HingeUpperParameter };
enum SliderParameters { FirstPointParameter = 1, SecondPointParameter, SliderLimitedParameter, SliderLowerParameter,
                        SliderUpperParameter };
enum SpringParameters { FirstPositionParameter = 1, FirstReferentialParameter, SecondPositionParameter,
                        SecondReferentialParameter, LengthParameter, ConstantParameter, DampingParameter,
                        GlobalDampingParameter };
// Pi / 180: the hinge's default limit of 45 degrees becomes about 0.785 radians.
constexpr float DegreesToRadians = 0.017453292f;

// The two overloads let ShutDown pick the matching delete call from its Object type.
void Forget(OxPlatform::PhysicsWorld& world, OxPlatform::PhysicsConstraint* constraint)
{
    world.DeleteConstraint(constraint);
}

void Forget(OxPlatform::PhysicsWorld& world, OxPlatform::PhysicsSpring* spring) { world.DeleteSpring(spring); }

// Deletes the kit object the block's handle names; a stale handle is only cleared.
template <class Object>
void ShutDown(BlockAccess& block, OXIpionManager* manager)
{
    if (Object* object = HandledObject<Object>(block, manager, HandleLocal)) {
        // The table entry goes before the object does, so the handle never names a deleted object.
        manager->Handles().Remove(ReadHandle(block, HandleLocal));
        // Without a world there is nothing to delete from; the handle is still cleared.
        if (manager->GetWorld())
            Forget(*manager->GetWorld(), object);
    }
    // Written on both paths, so the next "Create" finds no object and makes a new one.
    WriteHandle(block, HandleLocal, PhysicsHandleTable::NoHandle);
}

// Object is the kit type behind the handle, Operation the callback that makes it. MadeAnewOnCreate
// decides whether "Create" replaces a live object or keeps it.
template <class Object, class Operation, bool MadeAnewOnCreate>
int RunJoint(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXIpionManager* manager = PhysicsManager(block);
    // "Create" is tested first, so it wins when both inputs are active. Any other activation
    // counts as a shutdown.
    if (!block.IsActive(CreateInput)) {
        ShutDown<Object>(block, manager);
        block.Switch(ShutdownInput, ShutOutput);
        return BlockAccess::Done;
    }
    // Must come before the lookup below: with the old object gone, the lookup finds nothing and a
    // new operation is handed over.
    if (MadeAnewOnCreate)
        ShutDown<Object>(block, manager);
    // A live object is kept as it is. Parameters changed since it was made have no effect until a
    // "Shutdown" and another "Create".
    if (!HandledObject<Object>(block, manager, HandleLocal)) {
        // The target matters only when something has to be made. The error returns before the pins
        // are switched, so "Out1" does not fire.
        if (!block.Target())
            return BlockAccess::TargetError;
        // Clears a stale handle now, because the operation may wait for many frames or end without
        // writing one.
        WriteHandle(block, HandleLocal, PhysicsHandleTable::NoHandle);
        if (manager)
            HandOver(std::make_unique<Operation>(manager, &block.Behavior()));
    }
    // "Out1" reports that the request was taken, not that the joint exists; it fires even while
    // the operation still waits for bodies.
    block.Switch(CreateInput, CreatedOutput);
    return BlockAccess::Done;
}

// The world point of a position given in a referential's frame, or as it is.
NuVector WorldPoint(OX3dEntity* referential, const NuVector& position)
{
    if (!referential)
        return position;
    NuVector world;
    // For an unrotated, unscaled referential at (10,0,0), the position (1,2,3) becomes (11,2,3).
    referential->Transform(&world, &position);
    return world;
}

// A missing entity gives a default vector instead of an error, so the slider can pass its axis
// points without testing them.
NuVector PositionOf(OX3dEntity* entity)
{
    NuVector position;
    if (entity)
        entity->GetPosition(&position);
    return position;
}

// The bodies of the target and of "Object2", each looked up with report.
struct JointBodies
{
    OxPlatform::PhysicsBody* Reference = nullptr;
    OxPlatform::PhysicsBody* Attached = nullptr;

    JointBodies(OXIpionManager& manager, OX3dEntity* target, OX3dEntity* object2)
    {
        // Both lookups run even if the first fails, so one attempt reports both entities when
        // neither has a body.
        PhysicsBodyRecord* first = manager.HasPhysics(target, 1);
        PhysicsBodyRecord* second = manager.HasPhysics(object2, 1);
        // A record may be there while its Body is still null, so Exist tests the bodies and not
        // the records.
        Reference = first ? first->Body : nullptr;
        Attached = second ? second->Body : nullptr;
    }
    bool Exist() const { return Reference && Attached; }
};

// Makes the constraint and keeps its handle; finished whatever the kit made.
int MakeConstraint(BlockAccess& block, OXIpionManager& manager, const OxPlatform::PhysicsConstraintTemplate& joint)
{
    // Without a world, or when the kit makes nothing, the handle stays empty and the operation
    // still ends. There is no retry; a later "Create" finds no object and starts again.
    OxPlatform::PhysicsWorld* world = manager.GetWorld();
    if (OxPlatform::PhysicsConstraint* made = world ? world->CreateConstraint(joint) : nullptr)
        WriteHandle(block, HandleLocal, manager.Handles().Add(made, block.Behavior().GetID()));
    return 1;
}

// The order of declaration gives the numbers in Pins: "Out1" answers "Create" and "Out2" answers
// "Shutdown".
void DeclareJointPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("Create");
    prototype.DeclareInput("Shutdown");
    prototype.DeclareOutput("Out1");
    prototype.DeclareOutput("Out2");
}

int BallJointCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior || !behavior->GetOwner())
        return BlockAccess::TargetError;
    // Only an edit of the settings is handled here. Other messages go to PhysicsHandleCallback,
    // the callback the other three blocks use directly, and its result is not passed on.
    if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        TrimBallJointInputs(*behavior);
    else
        PhysicsHandleCallback(context);
    return 0;
}

} // namespace

void TrimBallJointInputs(OXBehavior& behavior)
{
    const OXBehaviorContext context = BlockContextOf(behavior);
    BlockAccess block(context);
    // Runs from the last index down, because destroying a parameter moves the later ones forward.
    // With five inputs it destroys 4, then 3, and leaves 0 to 2.
    for (int index = behavior.GetInputParameterCount() - 1; index >= BallJointInputCount; --index)
        block.DestroyInputParameter(index);
}

int PhysicsBallJointCallback::Execute()
{
    const OXBehaviorContext context = BlockContextOf(*GetBehavior());
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    OX3dEntity* object2 = block.EntityInput(Object2Parameter);
    // A missing entity ends the operation for good, while a missing body below only postpones it.
    if (!target || !object2)
        return 1;
    const JointBodies bodies(*GetManager(), target, object2);
    if (!bodies.Exist())
        return 0;
    OxPlatform::PhysicsConstraintTemplate joint;
    joint.Reference = bodies.Reference;
    joint.Attached = bodies.Attached;
    // The position counts in the frame of "Referential 1", or in the world when there is none. It
    // is converted once, when the joint is made.
    joint.Anchor = ToPhysics(WorldPoint(block.EntityInput(BallReferentialParameter),
                                        block.Input(BallPositionParameter, NuVector())));
    // All three translations are fixed and no rotation: the bodies stay together at the anchor and
    // turn freely about it.
    joint.FixedTranslations = 3;
    joint.FixedRotations = 0;
    return MakeConstraint(block, *GetManager(), joint);
}

int PhysicsHingeCallback::Execute()
{
    const OXBehaviorContext context = BlockContextOf(*GetBehavior());
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    OX3dEntity* object2 = block.EntityInput(Object2Parameter);
    if (!target || !object2)
        return 1;
    OX3dEntity* referential = block.EntityInput(JointReferentialParameter);
    const bool limited = block.BoolInput(HingeLimitedParameter, false);
    // The fallbacks here match the defaults declared in the prototype and should change together
    // with them.
    const float lower = block.Input(HingeLowerParameter, -45.0f);
    const float upper = block.Input(HingeUpperParameter, 45.0f);
    const JointBodies bodies(*GetManager(), target, object2);
    if (!bodies.Exist())
        return 0;
    OxPlatform::PhysicsConstraintTemplate joint;
    joint.Reference = bodies.Reference;
    joint.Attached = bodies.Attached;
    // Without a referential: the origin, and the reference body's own axes.
    if (referential) {
        NuVector direction;
        NuVector up;
        // The call gives both vectors, but only the direction is used: the referential's viewing
        // direction is the hinge's axis.
        referential->GetOrientation(&direction, &up);
        joint.Anchor = ToPhysics(PositionOf(referential));
        joint.Axis = ToPhysics(direction);
    }
    // With three translations and two rotations fixed, one freedom is left, the turn about Axis.
    joint.FixedTranslations = 3;
    joint.FixedRotations = 2;
    joint.Limited = limited;
    // The inputs are in degrees and the template takes radians: -45 becomes about -0.785.
    joint.LowerLimit = lower * DegreesToRadians;
    joint.UpperLimit = upper * DegreesToRadians;
    return MakeConstraint(block, *GetManager(), joint);
}

int PhysicsSliderCall::Execute()
{
    const OXBehaviorContext context = BlockContextOf(*GetBehavior());
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    OX3dEntity* object2 = block.EntityInput(Object2Parameter);
    if (!target || !object2)
        return 1;
    const NuVector first = PositionOf(block.EntityInput(FirstPointParameter));
    const NuVector second = PositionOf(block.EntityInput(SecondPointParameter));
    const bool limited = block.BoolInput(SliderLimitedParameter, false);
    const float lower = block.Input(SliderLowerParameter, -1.0f);
    const float upper = block.Input(SliderUpperParameter, 1.0f);
    const JointBodies bodies(*GetManager(), target, object2);
    if (!bodies.Exist())
        return 0;
    OxPlatform::PhysicsConstraintTemplate joint;
    joint.Reference = bodies.Reference;
    joint.Attached = bodies.Attached;
    // The axis runs from the first point to the second, so swapping the points reverses the sense
    // of the limits. Points at (0,0,0) and (0,0,2) give the axis (0,0,2); its length is not
    // normalised here.
    joint.Anchor = ToPhysics(first);
    joint.Axis = ToPhysics(second - first);
    // Two translations and all rotations are fixed, so the bodies can only shift against each
    // other along Axis.
    joint.FixedTranslations = 2;
    joint.FixedRotations = 3;
    joint.Limited = limited;
    // Distances along the axis, passed on without the conversion the hinge's angles need.
    joint.LowerLimit = lower;
    joint.UpperLimit = upper;
    return MakeConstraint(block, *GetManager(), joint);
}

int PhysicsSpringCall::Execute()
{
    const OXBehaviorContext context = BlockContextOf(*GetBehavior());
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return 1;
    OX3dEntity* object2 = block.EntityInput(Object2Parameter);
    // Tested apart from the target because the answers differ: without a target the operation
    // ends, without an "Object2" it is tried again.
    if (!object2)
        return 0;
    OXIpionManager& manager = *GetManager();
    const JointBodies bodies(manager, target, object2);
    if (!bodies.Exist())
        return 0;
    OxPlatform::PhysicsSpringTemplate spring;
    spring.First = bodies.Reference;
    spring.Second = bodies.Attached;
    // Each end has its own position and referential, so one anchor may be given in a frame and the
    // other in world coordinates.
    spring.FirstAnchor = ToPhysics(WorldPoint(block.EntityInput(FirstReferentialParameter),
                                              block.Input(FirstPositionParameter, NuVector())));
    spring.SecondAnchor = ToPhysics(WorldPoint(block.EntityInput(SecondReferentialParameter),
                                               block.Input(SecondPositionParameter, NuVector())));
    spring.Length = block.Input(LengthParameter, 1.0f);
    spring.Constant = block.Input(ConstantParameter, 1.0f);
    spring.Damping = block.Input(DampingParameter, 0.1f);
    // The "Global Dampening" input fills RelativeDamping; "Linear Dampening" fills Damping above.
    spring.RelativeDamping = block.Input(GlobalDampingParameter, 0.1f);
    OxPlatform::PhysicsWorld* world = manager.GetWorld();
    // The same steps as MakeConstraint, which takes only constraint templates: a handle is written
    // only for a spring that was made.
    if (OxPlatform::PhysicsSpring* made = world ? world->CreateSpring(spring) : nullptr)
        WriteHandle(block, HandleLocal, manager.Handles().Add(made, GetBehavior()->GetID()));
    return 1;
}

OXERROR CreateSetPhysicsBallJointPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Physics Ball Joint", [](OXBehaviorPrototype& prototype) {
        DeclareJointPins(prototype);
        // These three inputs must stay first and in this order, since TrimBallJointInputs keeps by
        // index and not by name.
        prototype.DeclareInParameter("Object2", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Position 1", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Referential 1", OXTYPE_3DENTITY);
        prototype.DeclareLocalParameter("IVP_Handle", OXTYPE_POINTER);
        prototype.DeclareSetting("Specify 2 Points ?", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(PhysicsTargetableShaping);
        // With false, a "Create" on a live ball joint only fires "Out1".
        prototype.SetFunction(
            RunJoint<OxPlatform::PhysicsConstraint, PhysicsBallJointCallback, false>);
        prototype.SetBehaviorCallbackFct(BallJointCallback);
    });
}

OXERROR CreateSetPhysicsHingePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Physics Hinge", [](OXBehaviorPrototype& prototype) {
        DeclareJointPins(prototype);
        prototype.DeclareInParameter("Object2", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Joint Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Limitations (-180 to 180 degree)", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Lower Limit", OXTYPE_FLOAT, "-45.0");
        prototype.DeclareInParameter("Upper Limit", OXTYPE_FLOAT, "45.0");
        prototype.DeclareLocalParameter("IVP_Handle", OXTYPE_POINTER);
        prototype.SetBehaviorFlags(TargetableBlock);
        // The only block that passes true: each "Create" deletes the old hinge, so changed limits
        // or a moved referential take effect without a "Shutdown".
        prototype.SetFunction(RunJoint<OxPlatform::PhysicsConstraint, PhysicsHingeCallback, true>);
        prototype.SetBehaviorCallbackFct(PhysicsHandleCallback);
    });
}

OXERROR CreateSetPhysicsSliderPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Physics Slider", [](OXBehaviorPrototype& prototype) {
        DeclareJointPins(prototype);
        // "Object2" is followed by the two axis points, in the order SliderParameters counts them.
        prototype.DeclareInParameter("Object2", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Axis first Point", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Axis second Point", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Limitations (meter)", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Lower Limit", OXTYPE_FLOAT, "-1.0");
        prototype.DeclareInParameter("Upper Limit", OXTYPE_FLOAT, "1.0");
        prototype.DeclareLocalParameter("IVP_Handle", OXTYPE_POINTER);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunJoint<OxPlatform::PhysicsConstraint, PhysicsSliderCall, false>);
        prototype.SetBehaviorCallbackFct(PhysicsHandleCallback);
    });
}

OXERROR CreateSetPhysicsSpringPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Physics Spring", [](OXBehaviorPrototype& prototype) {
        DeclareJointPins(prototype);
        prototype.DeclareInParameter("Object2", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Position 1", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Referential 1", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Position 2", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Referential 2", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Length", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Constant", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Linear Dampening", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Global Dampening", OXTYPE_FLOAT, "0.1");
        prototype.DeclareLocalParameter("IVP_Handle", OXTYPE_POINTER);
        prototype.SetBehaviorFlags(TargetableBlock);
        // The object type must be the one PhysicsSpringCall makes, as it selects both the handle
        // lookup and the Forget overload.
        prototype.SetFunction(RunJoint<OxPlatform::PhysicsSpring, PhysicsSpringCall, false>);
        prototype.SetBehaviorCallbackFct(PhysicsHandleCallback);
    });
}
