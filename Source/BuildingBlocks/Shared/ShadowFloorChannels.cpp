/*
 * Finds a floor's current mesh through its entity id and takes the channel of a given material off
 * that mesh.
 */
#include "ShadowFloorChannels.h"

#include "OX3dEntity.h"
#include "OXContext.h"
#include "OXMesh.h"

namespace BuildingBlocksShared {

OXMesh* FloorMesh(OXContext& context, int32_t floorId)
{
    OX3dEntity* floor = OX3dEntity::Cast(context.GetObjectA(floorId));
    return floor ? floor->GetCurrentMesh() : nullptr;
}

void RemoveShadowChannel(OXContext& context, int32_t floorId, OXMaterial* material)
{
    OXMesh* mesh = material ? FloorMesh(context, floorId) : nullptr;
    // A null material or mesh becomes -1 here, so one test covers every miss.
    const int channel = mesh ? mesh->FindChannel(material) : -1;
    if (channel >= 0)
        mesh->RemoveChannel(channel);
}

} // namespace BuildingBlocksShared
