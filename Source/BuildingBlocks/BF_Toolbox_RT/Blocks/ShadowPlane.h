#pragma once
// "BF ShadowPlane" and "BF ShadowMapping": an object's bounding rectangle,
// scaled and projected from a light onto the floors beneath it, drawn as
// one quad before the object ("BF ShadowPlane") or mapped as an extra
// texture channel of each floor's mesh ("BF ShadowMapping").
#include <cstdint>

#include "NuVector.h"
#include "OXBehaviorPrototype.h"

class OX3dEntity;
class OXBehavior;
class OXRenderContext;

struct ShadowPlaneCorners
{
    NuVector Corners[4];
};

constexpr int MaximumMappedFloors = 16;

struct ShadowMappingFloor
{
    int32_t FloorId = 0;
    NuVector Max;
    NuVector Min;
};

// The "Data" buffer of "BF ShadowMapping", saved with the behaviour.
struct ShadowMappingData
{
    int32_t MaterialId = 0;
    int32_t TextureId = -1;
    ShadowMappingFloor Floors[MaximumMappedFloors];
    int32_t FloorCount = 0;
};
static_assert(sizeof(ShadowMappingFloor) == 28 && sizeof(ShadowMappingData) == 460,
              "the buffer is saved in compositions");

// What "BF ShadowPlane"'s pre-render callback draws before the entity:
// the corners as one textured quad without depth test or depth write.
void DrawShadowPlane(OXRenderContext& renderContext, OX3dEntity& entity, OXBehavior& behavior);

OXERROR CreateShadowPlanePrototype(OXBehaviorPrototype** result);
OXERROR CreateShadowMappingPrototype(OXBehaviorPrototype** result);

// The corners the block holds from "On" to Detach; null otherwise.
ShadowPlaneCorners* FindShadowPlaneCorners(OXBehavior& behavior);
// The buffer as stored, or a fresh record when it holds none of its size;
// the floor count kept to 0 to 16.
ShadowMappingData ReadShadowMappingData(OXBehavior& behavior);
