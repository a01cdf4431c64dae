/*
 * Offers the services of a physics block as free functions over the block access, with the
 * behaviour's local parameter as the only place where a handle is kept. Callbacks that have just a
 * behaviour can first build a context for it.
 */
#include "PhysicsBlockSupport.h"

#include "PhysicsCallback.h"

OXBehaviorContext BlockContextOf(OXBehavior& behavior)
{
    OXBehaviorContext context;
    context.Behavior = &behavior;
    context.Context = behavior.GetOXContext();
    return context;
}

OXIpionManager* PhysicsManager(const BlockAccess& block) { return block.Find<OXIpionManager>(BF_PHYSICS_MANAGER_GUID); }

PhysicsHandleTable::Handle ReadHandle(const BlockAccess& block, int local)
{
    return block.Local<PhysicsHandleTable::Handle>(local, PhysicsHandleTable::NoHandle);
}

void WriteHandle(BlockAccess& block, int local, PhysicsHandleTable::Handle handle) { block.SetLocal(local, handle); }

void HandOver(std::unique_ptr<PhysicsCallback> operation)
{
    // The manager comes from the operation itself. Without one the operation is deleted here,
    // unrun, as its owner goes out of scope.
    OXIpionManager* manager = operation ? operation->GetManager() : nullptr;
    if (manager)
        manager->AddOperation(manager->GetQueue(), operation.release());
}

int PhysicsHandleCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    if (context.CallbackMessage == OXCB_RESET || context.CallbackMessage == OXCB_LOAD) {
        BlockAccess block(context);
        WriteHandle(block, 0, PhysicsHandleTable::NoHandle);
    }
    return 0;
}
