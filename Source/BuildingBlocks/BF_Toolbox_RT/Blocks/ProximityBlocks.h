#pragma once
// Blocks that watch or move entities: "BF Scaleable Proximity" reports
// range events, checking less often the farther apart the entities are;
// "BF Set Dynamic Position" follows an entity with a spring and damper per
// axis; "BF Switch on Layer" reports entering and leaving grid cells of a
// layer value; "BF_ShowVector" lays a curve's first two points on a vector.
#include "NuVector.h"
#include "OXBehaviorPrototype.h"

OXERROR CreateScaleableProximityPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetDynamicPositionPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSwitchOnLayerPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateShowVectorPrototype(OXBehaviorPrototype** prototype);

// Frames until the next check for a distance between the exactness
// distances and frame delays; never below 1.
int ProximityFrameDelay(float distance, float nearest, float farthest, int fewest, int most);

struct SpringStep
{
    NuVector Force;
    NuVector Damping;
    NuVector Offset;
    float Seconds = 0.0f;
};
// The follower's next position from its position, its last one and the target's.
NuVector SpringFollow(const NuVector& position, const NuVector& previous, const NuVector& target, const SpringStep& step);
// A position farther than the limit from the target, moved along the line
// to the target onto that distance; a limit of 0 or less keeps it.
NuVector LimitToTarget(const NuVector& position, const NuVector& target, float limit);
