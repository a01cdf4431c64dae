#pragma once
// What the keep-on-floor blocks share: their priority, the probe points
// under an entity and the floor that a query's answer names.
#include "CharacterFloorProbe.h"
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

// The bottom centre of a world box, the point under a character and the
// floor of a query's answer, as the character controllers see them too.
using BuildingBlocksShared::BottomCentre;
using BuildingBlocksShared::CharacterProbePoint;
using BuildingBlocksShared::ChosenFloor;

// The record's floor of the status (1 below, 2 above), or null.
OX3dEntity* FloorOfStatus(OXContext& context, const NearestFloors& record, int status);
// The floor's "Floor Type" member, 0 for none.
int FloorTypeOf(OXFloorManager& floors, OX3dEntity* floor);
