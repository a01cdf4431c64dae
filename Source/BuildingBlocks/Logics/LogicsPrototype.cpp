/*
 * Declares pins in the order the pin constants index them: "Loop In" must come second to be input
 * 1, LoopInPin, and "Loop Out" likewise.
 */
#include "LogicsPrototype.h"

void DeclareLoopPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareInput("Loop In");
    prototype.DeclareOutput("Out");
    prototype.DeclareOutput("Loop Out");
}

void DeclareInAndOutputs(OXBehaviorPrototype& prototype, const char* first, const char* second)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput(first);
    if (second)
        prototype.DeclareOutput(second);
}
