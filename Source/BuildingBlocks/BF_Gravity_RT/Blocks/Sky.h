#pragma once
// "BF Sky": a ring of side faces (with optional flat caps) around the
// camera whose materials and vertex colour follow the block's inputs every
// frame, drawn under a widened projection.
#include <cstddef>
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDefines.h"
#include "SkyProjection.h"

class OXBehavior;

// The block's sky, owned by the block, its address in the "Skyaround"
// local; the sky entity's render callbacks get it as their argument.
struct SkyBlockData
{
    BuildingBlocksShared::SkyRecordHead Head;
    OX_ID SkyEntity = 0;
    OX_ID SkyMesh = 0;
    OX_ID OrientationObject = 0;
    int32_t PreRenderFlag = 0;
};
static_assert(offsetof(SkyBlockData, Head) == 0, "the shared post-render callback reads the head");

OXERROR CreateSkyPrototype(OXBehaviorPrototype** result);

// The record the block holds; null before Attach or Load.
SkyBlockData* FindSkyBlock(OXBehavior& behavior);
