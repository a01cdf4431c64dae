#pragma once
// The axes along which a character steered by joystick messages walks and
// turns, by the "Direction" value that names its walking axis (X 1, -X 2,
// Y 3, -Y 4, Z 5, -Z 6): the walking axis and the side axis, a quarter
// turn from it, from the character's world orientation. Block code of the
// go-to blocks of the characters and of the nodal paths.
#include "NuVector.h"

class OX3dEntity;

namespace BuildingBlocksShared {

struct SteeringAxes
{
    NuVector Walking;
    NuVector Side;
};

// False, and both axes zero, for a value that names no axis.
bool CharacterSteeringAxes(OX3dEntity& character, int direction, SteeringAxes& axes);

} // namespace BuildingBlocksShared
