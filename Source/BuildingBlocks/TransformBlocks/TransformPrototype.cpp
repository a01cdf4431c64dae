/*
 * Writes a prototype's flags, function and behaviour flags; the header's defaults suit a plain
 * targetable block.
 */
#include "TransformPrototype.h"

void SetTransformFunction(OXBehaviorPrototype& prototype, OXBehaviorFunction function,
                          OX_BEHAVIORPROTOTYPE_FLAGS flags, uint32_t behaviorFlags)
{
    prototype.SetFlags(flags);
    prototype.SetFunction(function);
    prototype.SetBehaviorFlags(behaviorFlags);
}
