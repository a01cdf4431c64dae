#pragma once
// The floors a soft shadow falls on: those under its caster, within a
// height limit, that the shadow square reaches. Compiled into every block
// library whose shadow blocks lay the square.
#include <cstdint>

#include "NuVector.h"

class OX3dEntity;
class OXBehavior;

constexpr int MaximumShadowFloors = 50;

// A shadow's material, texture, size scale and the floors it lies on.
struct SimpleShadowData
{
    int32_t MaterialId = 0;
    int32_t TextureId = -1;
    float SizeScale = 2.0f;
    int32_t FloorIds[MaximumShadowFloors] = {};
    int32_t FloorCount = 0;
};
static_assert(sizeof(SimpleShadowData) == 216, "the record is saved in compositions");

// The owner's position in each kept floor's frame and the floor's local
// scale, by the order of the record's floor ids.
struct ShadowFloorFrames
{
    NuVector Positions[MaximumShadowFloors];
    NuVector Scales[MaximumShadowFloors];
};

// The floors under the owner within the height limit whose extent the
// shadow square overlaps, at most fifty, in the order of the floor
// attribute's list; none without the floor manager.
void CollectShadowFloors(SimpleShadowData& record, OX3dEntity& owner, OXBehavior& behavior, ShadowFloorFrames& frames,
                         float maximumHeight);
