#pragma once
// The floors that shadow blocks map a shadow texture onto, by the floor
// entity's id: its current mesh, and the channel of the shadow's material
// taken off it again.
#include <cstdint>

class OXContext;
class OXMaterial;
class OXMesh;

namespace BuildingBlocksShared {

// Null when the id names no 3D entity or the entity has no mesh.
OXMesh* FloorMesh(OXContext& context, int32_t floorId);
// Nothing when the floor has no channel of the material.
void RemoveShadowChannel(OXContext& context, int32_t floorId, OXMaterial* material);

} // namespace BuildingBlocksShared
