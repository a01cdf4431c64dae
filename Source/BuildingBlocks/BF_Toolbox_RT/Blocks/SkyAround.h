#pragma once
// "BF SkyAround": a ring of side faces (with optional caps) around the
// camera, drawn under a widened projection while the player's render
// context stops clearing its background.
#include <cstddef>

#include "OXBehaviorPrototype.h"
#include "OXDefines.h"
#include "SkyProjection.h"

class OXBehavior;

// The block's sky, owned by the block, its address in the "Skyaround"
// local; the sky entity's render callbacks get it as their argument.
struct SkyAroundData
{
    BuildingBlocksShared::SkyRecordHead Head;
    OX_ID SkyEntity = 0;
    OX_ID SkyMesh = 0;
    OX_ID OrientationObject = 0;
};
static_assert(offsetof(SkyAroundData, Head) == 0, "the shared post-render callback reads the head");

// The widest ring the 16-bit face indices of a mesh can draw.
constexpr int MaximumSkySides = 4096;

OXERROR CreateSkyAroundPrototype(OXBehaviorPrototype** result);

// The record the block holds; null before Attach or Load.
SkyAroundData* FindSkyAround(OXBehavior& behavior);
