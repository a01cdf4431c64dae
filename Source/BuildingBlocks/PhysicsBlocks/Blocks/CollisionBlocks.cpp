/*
 * Two blocks that watch a physics body, one for collisions and one for lasting contacts. Create
 * does not build the watcher itself: the run function hands over a callback object, and its
 * Execute later makes the listener or contact state and writes a handle into a local parameter of
 * the block. Later runs find the watcher through that handle, so a second Create leaves a living
 * one alone and Stop can remove it. The handle is reset before a callback is handed over and again
 * on Stop. Between those events the run functions merely keep the block active.
 */
#include "CollisionBlocks.h"

#include <algorithm>
#include <cstdio>

#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXIpionManager.h"
#include "OXSceneParameterTypes.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlockSupport.h"
#include "PhysicsCollDetectionListener.h"
#include "PhysicsContactListener.h"
#include "PhysicsContactState.h"

namespace {

// The enums and handle constants below are indexes into what the two prototypes declare, so a
// change in the order of declaration must be made here too.
enum Pins { CreateInput = 0, StopInput = 1 };
enum CollDetectionParameters { MinimumSpeedParameter = 0, MaximumSpeedParameter, SleepParameter, CollisionIdParameter };
// The handle is local 0 in the collision block but local 1 in the contact block, where the group
// count setting is declared first.
constexpr int CollDetectionHandle = 0;
enum ContactParameters { StartDelayParameter = 0, EndDelayParameter };
enum ContactLocals { GroupCountSetting = 0, ContactHandle = 1 };
constexpr int DefaultGroupCount = 5;

int RunPhysicsCollDetection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXIpionManager* manager = PhysicsManager(block);
    // The type asked for must be the one the handle was added under. Execute adds it as the base
    // PhysicsCollisionListener, not as the derived class.
    auto* listener = HandledObject<OxPlatform::PhysicsCollisionListener>(block, manager, CollDetectionHandle);
    if (block.IsActive(CreateInput)) {
        if (!listener) {
            OX3dEntity* target = block.Target();
            if (!target)
                return BlockAccess::TargetError;
            // The old handle no longer leads to a listener, so it is cleared here and the block
            // holds none until Execute writes a new one.
            WriteHandle(block, CollDetectionHandle, PhysicsHandleTable::NoHandle);
            if (manager) {
                // Asks at once for a body that is missing.
                manager->HasPhysics(target, 1);
                HandOver(std::make_unique<PhysicsCollDetectionCallback>(manager, &block.Behavior()));
            }
        }
        block.Consume(CreateInput);
        return BlockAccess::ActivateNextFrame;
    }
    if (block.IsActive(StopInput)) {
        if (listener) {
            // The handle leaves the table before the world deletes the listener, so the table does
            // not keep an entry for a deleted object.
            manager->Handles().Remove(ReadHandle(block, CollDetectionHandle));
            if (manager->GetWorld())
                manager->GetWorld()->DeleteCollisionListener(listener);
        }
        WriteHandle(block, CollDetectionHandle, PhysicsHandleTable::NoHandle);
        block.Consume(StopInput);
        return BlockAccess::Done;
    }
    return BlockAccess::ActivateNextFrame;
}

// Follows the same Create and Stop pattern as the collision block, but the handle leads to a
// contact state, which the manager releases through the body's record.
int RunPhysicsContinuousContact(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXIpionManager* manager = PhysicsManager(block);
    PhysicsContactState* state = HandledObject<PhysicsContactState>(block, manager, ContactHandle);
    if (block.IsActive(CreateInput)) {
        if (!state) {
            if (!block.Target())
                return BlockAccess::TargetError;
            WriteHandle(block, ContactHandle, PhysicsHandleTable::NoHandle);
            // Without a manager nothing is handed over, yet the pin is still consumed and the
            // block stays active.
            if (manager)
                HandOver(std::make_unique<PhysicsContinuousContactCallback>(manager, &block.Behavior()));
        }
        block.Consume(CreateInput);
        return BlockAccess::ActivateNextFrame;
    }
    if (block.IsActive(StopInput)) {
        // The state's own record, whatever the target is now.
        if (state && state->GetRecord())
            manager->ReleaseContactState(*state->GetRecord());
        WriteHandle(block, ContactHandle, PhysicsHandleTable::NoHandle);
        block.Consume(StopInput);
        return BlockAccess::Done;
    }
    return BlockAccess::ActivateNextFrame;
}

// Rebuilds the outputs when the settings were edited. A behaviour without an owner is turned away
// with TargetError, whatever the message.
int ContinuousContactCallback(const OXBehaviorContext& context)
{
    OXBehavior* behavior = context.Behavior;
    if (!behavior || !behavior->GetOwner())
        return BlockAccess::TargetError;
    if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        RebuildContactOutputs(*behavior);
    return 0;
}

} // namespace

// Removes all the outputs and adds an on/off pair per group, so group 3 gets outputs 4 and 5. A
// count of zero or less leaves the block without outputs.
void RebuildContactOutputs(OXBehavior& behavior)
{
    const OXBehaviorContext context = BlockContextOf(behavior);
    const int groups = BlockAccess(context).Local<int>(GroupCountSetting, DefaultGroupCount);
    while (behavior.GetOutputCount() > 0)
        behavior.DeleteOutput(0);
    for (int group = 1; group <= groups; ++group) {
        // Room enough for the largest int: "contact off 2147483647" takes 22 characters and the
        // closing zero.
        char name[32];
        std::snprintf(name, sizeof(name), "contact on %d", group);
        behavior.AddOutput(name);
        std::snprintf(name, sizeof(name), "contact off %d", group);
        behavior.AddOutput(name);
    }
}

// Returns 0 in one case, when the target has no physics record yet; the other paths return 1,
// whether a listener was made or not. The parameters are read here, so the listener gets their
// values at this moment and not those at the time of Create.
int PhysicsCollDetectionCallback::Execute()
{
    const OXBehaviorContext context = BlockContextOf(*GetBehavior());
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return 1;
    PhysicsCollDetectionValues values;
    values.MinimumSpeed = block.Input(MinimumSpeedParameter, 0.3f);
    values.MaximumSpeed = block.Input(MaximumSpeedParameter, 0.3f);
    values.Sleep = block.Input(SleepParameter, 0.5f);
    values.CollisionId = block.Input(CollisionIdParameter, 1);
    OXIpionManager& manager = *GetManager();
    PhysicsBodyRecord* record = manager.HasPhysics(target, 1);
    if (!record)
        return 0;
    OxPlatform::PhysicsWorld* world = manager.GetWorld();
    if (!record->Body || !world)
        return 1;
    auto made = std::make_unique<PhysicsCollDetectionListener>(&manager, GetBehavior(), record->Body, values);
    // The reference is taken before the move, because made is empty afterwards. The world owns the
    // listener from then on, and the reference is used to fill in its handle.
    PhysicsCollDetectionListener& listener = *made;
    world->AddCollisionListener(std::move(made), *record->Body);
    listener.Handle = manager.Handles().Add<OxPlatform::PhysicsCollisionListener>(&listener, GetBehavior()->GetID());
    WriteHandle(block, CollDetectionHandle, listener.Handle);
    return 1;
}

// Unlike the collision callback, this one does not return 0 to wait for a body: without a record,
// a body or a world it gives up with 1.
int PhysicsContinuousContactCallback::Execute()
{
    const OXBehaviorContext context = BlockContextOf(*GetBehavior());
    BlockAccess block(context);
    OX3dEntity* target = block.Target();
    if (!target)
        return 1;
    const float startDelay = block.Input(StartDelayParameter, 0.1f);
    const float endDelay = block.Input(EndDelayParameter, 0.1f);
    // Keeps the groups within the outputs that exist, two per group. A setting of 5 with 6 outputs
    // gives 3 groups, and a negative setting gives 0.
    const int groups = std::clamp(block.Local<int>(GroupCountSetting, 0), 0, block.OutputCount() / 2);
    OXIpionManager& manager = *GetManager();
    PhysicsBodyRecord* record = manager.HasPhysics(target, 0);
    OxPlatform::PhysicsWorld* world = manager.GetWorld();
    // A body record holds a single contact state. If another block already watches this body, no
    // second state is made and this block's handle stays empty.
    if (!record || record->ContactState || !record->Body || !world)
        return 1;
    // The state is reached through the record, and Stop hands that record to ReleaseContactState.
    // It must therefore be stored in the record, or Stop could not release it that way.
    auto* state = new PhysicsContactState(&manager, record, GetBehavior(), startDelay, endDelay, groups);
    record->ContactState = state;
    // The world owns the listener, and the state keeps a plain pointer to it. The cast relies on
    // AddCollisionListener returning the listener it was given.
    state->Listener = static_cast<PhysicsContactListener*>(
        world->AddCollisionListener(std::make_unique<PhysicsContactListener>(&manager, record->Body), *record->Body));
    // Added under its own type, PhysicsContactState, which is the type RunPhysicsContinuousContact
    // asks for.
    state->Handle = manager.Handles().Add(state, GetBehavior()->GetID());
    WriteHandle(block, ContactHandle, state->Handle);
    return 1;
}

OXERROR CreatePhysicsCollDetectionPrototype(OXBehaviorPrototype** result)
{
    // The four input parameters are read by index in PhysicsCollDetectionCallback::Execute, so
    // their order here must match CollDetectionParameters.
    return MakeBlockPrototype(result, "PhysicsCollDetection", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Create");
        prototype.DeclareInput("Stop");
        prototype.DeclareOutput("Collision");
        prototype.DeclareInParameter("Min Speed m/s", OXTYPE_FLOAT, "0.3");
        prototype.DeclareInParameter("Max Speed m/s", OXTYPE_FLOAT, "10.0");
        prototype.DeclareInParameter("Sleep afterwards", OXTYPE_FLOAT, "0.5");
        prototype.DeclareInParameter("Collision ID", OXTYPE_INT, "1");
        prototype.DeclareOutParameter("Entity", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Speed (0-1)", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Collision Normal World", OXTYPE_VECTOR);
        prototype.DeclareOutParameter("Position World", OXTYPE_VECTOR);
        prototype.DeclareLocalParameter("IVP_Handle", OXTYPE_POINTER);
        prototype.DeclareSetting("Use Collision ID", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunPhysicsCollDetection);
        prototype.SetBehaviorCallbackFct(PhysicsHandleCallback);
    });
}

OXERROR CreatePhysicsContinuousContactPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "PhysicsContinuousContact", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Create");
        prototype.DeclareInput("Stop");
        // Declares five pairs, ten outputs, with the same names and order as
        // RebuildContactOutputs, so the block looks the same before and after its settings are
        // edited.
        for (int group = 1; group <= DefaultGroupCount; ++group) {
            char name[32];
            std::snprintf(name, sizeof(name), "contact on %d", group);
            prototype.DeclareOutput(name);
            std::snprintf(name, sizeof(name), "contact off %d", group);
            prototype.DeclareOutput(name);
        }
        prototype.DeclareInParameter("Time Delay Start", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Time Delay End", OXTYPE_FLOAT, "0.1");
        // This default must agree with DefaultGroupCount, which sets the number of pairs declared
        // above. Being declared before the handle, the setting is local 0.
        prototype.DeclareSetting("Number Group Output", OXTYPE_INT, "5");
        prototype.DeclareLocalParameter("IVP_Handle", OXTYPE_POINTER, "NULL");
        prototype.SetBehaviorFlags(PhysicsTargetableShaping);
        prototype.SetFunction(RunPhysicsContinuousContact);
        prototype.SetBehaviorCallbackFct(ContinuousContactCallback);
    });
}
