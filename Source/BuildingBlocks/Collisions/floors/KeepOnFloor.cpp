#include "KeepOnFloor.h"

#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"

NuVector BottomCentre(const NuBbox& box)
{
    return NuVector((box.Min.x + box.Max.x) * 0.5f, box.Min.y, (box.Min.z + box.Max.z) * 0.5f);
}

NuVector CharacterProbePoint(OXCharacter& character)
{
    NuVector point;
    if (OX3dEntity* reference = character.GetFloorReference()) {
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
    return nullptr;
}

OX3dEntity* FloorOfStatus(OXContext& context, const NearestFloors& record, int status)
{
    if (status == OX_FLOOR_BELOW)
        return OX3dEntity::Cast(context.GetObjectA(record.Below.ObjectId));
    if (status == OX_FLOOR_ABOVE)
        return OX3dEntity::Cast(context.GetObjectA(record.Above.ObjectId));
    return nullptr;
}

int FloorTypeOf(OXFloorManager& floors, OX3dEntity* floor)
{
    int type = 0;
    if (floor)
        floors.GetFloorObjectParameters(floor, nullptr, nullptr, &type, nullptr, nullptr);
    return type;
}

void DeclareKeepOnFloorPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareOutput("Exit Off");
    prototype.DeclareOutput("Touched Floor Limits");
    prototype.DeclareInParameter("Follow Inclination", OXTYPE_BOOL, "FALSE");
    prototype.DeclareInParameter("Replacement Altitude", OXTYPE_FLOAT, "0");
}
