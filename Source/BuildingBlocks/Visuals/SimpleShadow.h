#pragma once
// "Simple Shadow": a soft blob texture laid under its owner on the floors
// below it (objects carrying the floor manager's floor attribute) within a
// height limit, as an extra channel of each floor's current mesh that
// multiplies the screen by the texture, mapped as a square centred under
// the owner whose side follows the owner's width.
#include <cstdint>

#include "ShadowFloors.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OX3dEntity;
class OXBehavior;
class OXContext;
class OXMaterial;

constexpr const char* SimpleShadowMaterialName = "SimpleShadow Material";

OXERROR CreateSimpleShadowPrototype(OXBehaviorPrototype** result);

// The record the local holds, or a fresh one when it holds none of the
// record's size; the floor count is kept to 0 to 50.
SimpleShadowData ReadSimpleShadowData(OXBehavior& behavior);
// Takes the material's channel off the current mesh of each floor that is
// still a 3D entity.
void RemoveShadowChannels(OXContext& context, const int32_t* floorIds, OXMaterial* material, int count);
