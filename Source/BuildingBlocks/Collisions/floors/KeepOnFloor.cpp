/*
 * Maps a floor query's status to the entity the record names, reads that entity's floor type, and
 * declares the pins that the keep-on-floor blocks have in common.
 */
#include "KeepOnFloor.h"

#include "NuBbox.h"
#include "OX3dEntity.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXContext.h"

OX3dEntity* FloorOfStatus(OXContext& context, const NearestFloors& record, int status)
{
    if (status == OX_FLOOR_BELOW)
        return OX3dEntity::Cast(context.GetObjectA(record.Below.ObjectId));
    if (status == OX_FLOOR_ABOVE)
        return OX3dEntity::Cast(context.GetObjectA(record.Above.ObjectId));
    // Any other status, such as no floor found, names no entity.
    return nullptr;
}

int FloorTypeOf(OXFloorManager& floors, OX3dEntity* floor)
{
    // Set before the query, so a null floor gives 0.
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
    // Declared in this order because a block's own inputs follow these two.
    prototype.DeclareInParameter("Follow Inclination", OXTYPE_BOOL, "FALSE");
    prototype.DeclareInParameter("Replacement Altitude", OXTYPE_FLOAT, "0");
}
