/*
 * Picks the point at which a character is tested against the floors, then turns the floor
 * manager's record into an entity and a distance.
 */
#include "CharacterFloorProbe.h"

#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXFloorManager.h"

namespace BuildingBlocksShared {

NuVector BottomCentre(const NuBbox& box)
{
    // Y is up: x -1..3, y 0..2, z 0..4 gives (1, 0, 2).
    return NuVector((box.Min.x + box.Max.x) * 0.5f, box.Min.y, (box.Min.z + box.Max.z) * 0.5f);
}

NuVector CharacterProbePoint(OXCharacter& character)
{
    if (OX3dEntity* reference = character.GetFloorReference()) {
        NuVector point;
        reference->GetPosition(&point);
        return point;
    }
    return BottomCentre(character.GetBoundingBox(0));
}

OX3dEntity* ChosenFloor(OXContext& context, const NearestFloors& record, float& distance)
{
    if (OX3dEntity* above = OX3dEntity::Cast(context.GetObjectA(record.Above.ObjectId))) {
        distance = record.Above.Distance;
        return above;
    }
    if (OX3dEntity* below = OX3dEntity::Cast(context.GetObjectA(record.Below.ObjectId))) {
        distance = record.Below.Distance;
        return below;
    }
    // distance is left unset here, so the caller must test the result before reading it.
    return nullptr;
}

} // namespace BuildingBlocksShared
