#pragma once
// What the transformation blocks need beside the block access: "Hierarchy"
// inputs turned into the keep-children argument of the entity operations,
// and the "In" and "Out" pins switched before or after the target test.
#include "BlockAccess.h"

class OX3dEntity;

// A "Hierarchy" input (TRUE without a value): TRUE moves the children
// along, so the entity operations are told not to keep them in place.
int KeepChildren(const BlockAccess& block, int hierarchyInput);

// Whether a block switches its pins before its target test (so that the
// graph goes on without a target) or only once it has a target.
enum class PinOrder { PinsFirst, TargetFirst };

// Runs action(block, target) on the block's target with the pins switched
// in the block's order; TargetError without a target, else Done.
template <class Action>
int RunOnTarget(const OXBehaviorContext& context, PinOrder order, Action&& action)
{
    BlockAccess block(context);
    if (order == PinOrder::PinsFirst)
        block.Switch();
    OX3dEntity* target = block.Target();
    if (!target)
        return BlockAccess::TargetError;
    action(block, *target);
    if (order == PinOrder::TargetFirst)
        block.Switch();
    return BlockAccess::Done;
}
