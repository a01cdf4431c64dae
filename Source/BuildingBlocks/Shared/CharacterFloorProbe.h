#pragma once
// Where a character meets the floors: the point under it that the floor
// manager is asked about, and the floor of the manager's answer that holds
// it. Block code of the keep-on-floor blocks and of the character
// controllers.
#include "NuVector.h"

class OX3dEntity;
class OXCharacter;
class OXContext;
struct NearestFloors;
struct NuBbox;

namespace BuildingBlocksShared {

// The centre of the bottom face of a world box.
NuVector BottomCentre(const NuBbox& box);

// The world position of the character's floor reference, or the bottom
// centre of its world box.
NuVector CharacterProbePoint(OXCharacter& character);

// The floor above when the record names an existing one, else the floor
// below when it does; null without either. distance is the chosen floor's
// height above the probe (negative below it).
OX3dEntity* ChosenFloor(OXContext& context, const NearestFloors& record, float& distance);

} // namespace BuildingBlocksShared
