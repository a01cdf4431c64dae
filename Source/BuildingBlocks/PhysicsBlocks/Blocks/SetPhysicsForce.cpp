/*
 * Keeps at most one force controller per block, found again through a handle in a local parameter
 * instead of a stored pointer. Creation is handed over as a deferred operation, while shutdown
 * takes the controller out of the handle table and the world within the block's call.
 */
#include "SetPhysicsForce.h"

#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXIpionManager.h"
#include "OXSceneParameterTypes.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlockSupport.h"
#include "PhysicsForceCallback.h"

namespace {

enum Pins { CreateInput = 0, ShutdownInput = 1, CreatedOutput = 0, ShutOutput = 1 };
constexpr int HandleLocal = 0;

// The world has taken a stale handle's controller with it.
int RunSetPhysicsForce(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXIpionManager* manager = PhysicsManager(block);
    auto* controller = HandledObject<OxPlatform::PhysicsController>(block, manager, HandleLocal);
    // Create is looked at first, so a run with both inputs active does not shut anything down.
    if (block.IsActive(CreateInput)) {
        // Create on a block whose controller still exists makes no second one but fires its output
        // all the same.
        if (!controller) {
            if (!block.Target())
                return BlockAccess::TargetError;
            // The stale handle is cleared before the hand-over because an operation may execute at
            // once; clearing it afterwards would wipe a handle stored by that operation.
            WriteHandle(block, HandleLocal, PhysicsHandleTable::NoHandle);
            if (manager)
                HandOver(std::make_unique<PhysicsForceCallback>(manager, &block.Behavior()));
        }
        block.Switch(CreateInput, CreatedOutput);
        return BlockAccess::Done;
    }
    if (controller) {
        // The handle goes first, so the table never names a deleted controller.
        manager->Handles().Remove(ReadHandle(block, HandleLocal));
        if (manager->GetWorld())
            manager->GetWorld()->DeleteController(controller);
    }
    WriteHandle(block, HandleLocal, PhysicsHandleTable::NoHandle);
    block.Switch(ShutdownInput, ShutOutput);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateSetPhysicsForcePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "SetPhysicsForce", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Create");
        prototype.DeclareInput("Shutdown");
        prototype.DeclareOutput("Out1");
        prototype.DeclareOutput("Out2");
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Pos Referential", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Direction", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Direction Ref", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Force Value", OXTYPE_FLOAT, "10");
        prototype.DeclareLocalParameter("IVP_Handle", OXTYPE_POINTER);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunSetPhysicsForce);
        prototype.SetBehaviorCallbackFct(PhysicsHandleCallback);
    });
}
