#pragma once
// "Simple Shadow": a soft blob texture laid under its owner on the floors
// below it (objects carrying the floor manager's floor attribute) within a
// height limit, as an extra channel of each floor's current mesh that
// multiplies the screen by the texture, mapped as a square centred under
// the owner whose side follows the owner's width.
#include <cstdint>

#include "NuVector.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OX3dEntity;
class OXBehavior;
class OXContext;
class OXMaterial;

constexpr int MaximumShadowFloors = 50;
constexpr const char* SimpleShadowMaterialName = "SimpleShadow Material";

// The record of the "Data" local, saved with the behaviour.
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

OXERROR CreateSimpleShadowPrototype(OXBehaviorPrototype** result);

// The record the local holds, or a fresh one when it holds none of the
// record's size; the floor count is kept to 0 to 50.
SimpleShadowData ReadSimpleShadowData(OXBehavior& behavior);
// The floors under the owner within the height limit whose extent the
// shadow square overlaps, at most fifty, in the order of the floor
// attribute's list; none without the floor manager.
void CollectShadowFloors(SimpleShadowData& record, OX3dEntity& owner, OXBehavior& behavior,
                         ShadowFloorFrames& frames, float maximumHeight);
// Takes the material's channel off the current mesh of each floor that is
// still a 3D entity.
void RemoveShadowChannels(OXContext& context, const int32_t* floorIds, OXMaterial* material, int count);
