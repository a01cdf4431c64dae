#pragma once
// "BF Simple Shadow" and "BF RealShadowMapping": a shadow texture laid on
// the floors under an object as an extra channel of each floor's current
// mesh, mapped in a pre-render callback of the render context that the
// block registers anew every frame.
#include <cstdint>

#include "NuVector.h"
#include "OXBehaviorPrototype.h"
#include "ShadowFloors.h"

class OXBehavior;
class OXRenderContext;

constexpr int MaximumRealShadowFloors = 16;

struct ShadowFloorRecord
{
    int32_t FloorId = 0;
    NuVector Max;
    NuVector Min;
};
static_assert(sizeof(ShadowFloorRecord) == 28, "a floor record is 28 bytes of the saved buffer");

// The "Data" buffer of "BF RealShadowMapping", saved with the behaviour.
struct RealShadowData
{
    int32_t MaterialId = 0;
    int32_t TextureId = -1;
    ShadowFloorRecord Floors[MaximumRealShadowFloors];
    int32_t FloorCount = 0;
};
static_assert(sizeof(RealShadowData) == 460, "the buffer is saved in compositions");

// What the blocks' pre-render callbacks do before the scene is drawn.
void LaySimpleShadow(OXRenderContext* renderContext, OXBehavior& behavior);
void MapRealShadow(OXRenderContext* renderContext, OXBehavior& behavior);

OXERROR CreateGravitySimpleShadowPrototype(OXBehaviorPrototype** result);
OXERROR CreateRealShadowMappingPrototype(OXBehaviorPrototype** result);

// The record "BF Simple Shadow" holds from "On" until it lets go; null
// otherwise.
SimpleShadowData* FindGravitySimpleShadow(OXBehavior& behavior);
// The buffer as stored, or a fresh record when it holds none of its size;
// the floor count kept to 0 to 16.
RealShadowData ReadRealShadowData(OXBehavior& behavior);

// The five shadow points of a floor and whether it is shadowed: the ray
// from Q through P meets the floor's height at the centre C; the corners
// lie half the caster's extent (times the size) around C.
struct RealShadowPoints
{
    NuVector Points[5];
    bool Placed[5] = {};
    NuVector RectangleMin;
    NuVector RectangleMax;
    bool Shadowed = false;
};
RealShadowPoints PlaceRealShadow(const NuVector& target, const NuVector& towardsLight, const NuVector* hit,
                                 float floorHeight, float halfX, float halfZ, const NuVector& floorMin,
                                 const NuVector& floorMax);
