#pragma once
// "BF Extra": one power-up extra of the game. Its small balls orbit it
// while it waits; when the player's ball comes close they fly away from the
// ball, then are pulled one by one into it, each counted as a hit, and the
// block reports when all are collected. The balls are children of the
// extra, found by name, whose frame scripts the block switches.
#include "NuVector.h"
#include "OXBehaviorPrototype.h"

class OXContext;

OXERROR CreateExtraPrototype(OXBehaviorPrototype** prototype);

// The small-ball lists the context's extras hold.
int ExtraSmallBallListsHeld(OXContext* context);

// The orbit's axis of the small ball at an index of the list.
NuVector ExtraOrbitAxis(int index);
// A position in the extra's frame turned by the angle about the axis and
// put back on the orbit's radius 2.
NuVector ExtraOrbitStep(const NuVector& position, const NuVector& axis, float angle);
