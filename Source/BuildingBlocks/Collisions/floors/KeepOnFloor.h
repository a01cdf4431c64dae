#pragma once
// What the keep-on-floor blocks share: their priority, the probe points
// under an entity and the floor that a query's answer names.
#include "NuVector.h"
#include "OXFloorManager.h"

class OX3dEntity;
class OXBehaviorPrototype;
struct NuBbox;
class OXCharacter;
class OXContext;

// After the blocks that move their target.
constexpr int KeepOnFloorPriority = -32100;
// Keeps the render engine's previous-frame matrix of the entity.
constexpr uint32_t KeepLastFrameMatrixFlag = 0x1000;
constexpr float NoFloorHeight = -1000000000.0f;

// The pins and first inputs "Object Keep On Floor V2" and "Enhanced
// Character Keep On Floor" share: "On", "Off"; "Exit On", "Exit Off",
// "Touched Floor Limits"; "Follow Inclination", "Replacement Altitude".
void DeclareKeepOnFloorPins(OXBehaviorPrototype& prototype);

// The centre of the bottom face of a world box.
NuVector BottomCentre(const NuBbox& box);
// The character's floor reference's world position, or the bottom centre
// of its world box.
NuVector CharacterProbePoint(OXCharacter& character);
// The floor above when the record names an existing one, else the floor
// below when it does; null without either. distance is the chosen floor's.
OX3dEntity* ChosenFloor(OXContext& context, const NearestFloors& record, float& distance);
// The record's floor of the status (1 below, 2 above), or null.
OX3dEntity* FloorOfStatus(OXContext& context, const NearestFloors& record, int status);
// The floor's "Floor Type" member, 0 for none.
int FloorTypeOf(OXFloorManager& floors, OX3dEntity* floor);
