#pragma once
// What the physics blocks do the same way over the one block access: they
// find the physics manager each time they run, keep the lasting kit objects
// they make behind a handle in an "IVP_Handle" local, and hand deferred
// operations to the manager, which tries them at once and queues those
// that do not finish.
#include <memory>

#include "BlockAccess.h"
#include "OXIpionManager.h"
#include "PhysicsHandleTable.h"

class PhysicsCallback;

// The behaviour context a block's function would see, for its deferred
// operations and callbacks.
OXBehaviorContext BlockContextOf(OXBehavior& behavior);

// Null when the library's manager is missing from the context.
OXIpionManager* PhysicsManager(const BlockAccess& block);

PhysicsHandleTable::Handle ReadHandle(const BlockAccess& block, int local);
void WriteHandle(BlockAccess& block, int local, PhysicsHandleTable::Handle handle);
// The object of that kind the block's handle names in the current world,
// or null (a stale handle, another block's, or no manager).
template <class Object>
Object* HandledObject(const BlockAccess& block, OXIpionManager* manager, int local)
{
    if (!manager)
        return nullptr;
    return manager->Handles().Find<Object>(ReadHandle(block, local), block.Behavior().GetID());
}

// Tried at once, queued by the manager when it does not finish.
void HandOver(std::unique_ptr<PhysicsCallback> operation);

// The callback of blocks that keep a handle in local 0: a handle belongs to
// the world it was made in, so a reset (which destroys the world) and a load
// (whose value comes from a file) leave none, without deleting anything.
int PhysicsHandleCallback(const OXBehaviorContext& context);

// Direction inputs below this squared length are no direction.
constexpr double SmallestDirection = 1e-10;

// Behaviour flags: targetable with 0x4000000 beside it.
constexpr uint32_t PhysicsTargetableShaping = 0x4040000;
