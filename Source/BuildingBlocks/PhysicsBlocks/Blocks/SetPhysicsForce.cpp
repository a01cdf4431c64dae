#include "SetPhysicsForce.h"

#include "OX3dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXIpionManager.h"
#include "OXSceneParameterTypes.h"
#include "OxPhysicsWorld.h"
#include "PhysicsBlock.h"
#include "PhysicsForceCallback.h"

namespace {

enum Pins { CreateInput = 0, ShutdownInput = 1, CreatedOutput = 0, ShutOutput = 1 };
constexpr int HandleLocal = 0;

// The controller the handle names in the current world, or null; the world
// has taken a stale handle's controller with it.
OxPlatform::PhysicsController* HandledController(const PhysicsBlock& block, OXIpionManager* manager)
{
    const PhysicsHandleTable::Handle handle = block.GetHandle(HandleLocal);
    if (!manager || handle == PhysicsHandleTable::NoHandle)
        return nullptr;
    return manager->Handles().FindController(handle, block.Behavior().GetID());
}

int RunSetPhysicsForce(const OXBehaviorContext& context)
{
    PhysicsBlock block(*context.Behavior);
    OXIpionManager* manager = block.Manager();
    OxPlatform::PhysicsController* controller = HandledController(block, manager);
    if (block.Behavior().IsInputActive(CreateInput)) {
        if (!controller) {
            if (!block.Target())
                return PhysicsBlock::TargetError;
            block.SetHandle(HandleLocal, PhysicsHandleTable::NoHandle);
            if (manager)
                block.HandOver(std::make_unique<PhysicsForceCallback>(manager, &block.Behavior()));
        }
        block.Switch(CreateInput, CreatedOutput);
        return PhysicsBlock::Done;
    }
    if (controller) {
        manager->Handles().Remove(block.GetHandle(HandleLocal));
        if (manager->GetWorld())
            manager->GetWorld()->DeleteController(controller);
    }
    block.SetHandle(HandleLocal, PhysicsHandleTable::NoHandle);
    block.Switch(ShutdownInput, ShutOutput);
    return PhysicsBlock::Done;
}

} // namespace

OXERROR CreateSetPhysicsForcePrototype(OXBehaviorPrototype** result)
{
    return MakePhysicsPrototype(result, "SetPhysicsForce", [](OXBehaviorPrototype& prototype) {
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
        prototype.SetBehaviorFlags(PhysicsTargetable);
        prototype.SetFunction(RunSetPhysicsForce);
        prototype.SetBehaviorCallbackFct(PhysicsHandleCallback);
    });
}
