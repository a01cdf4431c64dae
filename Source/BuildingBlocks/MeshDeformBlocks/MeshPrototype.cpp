/*
 * Applies the closing settings of a block prototype; a null callback leaves the prototype's
 * callback untouched instead of setting it to null.
 */
#include "MeshPrototype.h"

void FinishMeshPrototype(OXBehaviorPrototype& prototype, OXBehaviorFunction function, uint32_t behaviorFlags,
                         OXBehaviorCallback callback, OX_BEHAVIORPROTOTYPE_FLAGS flags)
{
    prototype.SetFlags(flags);
    prototype.SetFunction(function);
    prototype.SetBehaviorFlags(behaviorFlags);
    if (callback)
        prototype.SetBehaviorCallbackFct(callback, AllCallbackMessages, nullptr);
}
