/*
 * Maps a direction value from 1 to 6 to a walking and a side axis taken from the entity's
 * orientation.
 */
#include "CharacterSteering.h"

#include "OX3dEntity.h"

namespace BuildingBlocksShared {

bool CharacterSteeringAxes(OX3dEntity& character, int direction, SteeringAxes& axes)
{
    NuVector forward;
    NuVector up;
    NuVector right;
    character.GetOrientation(&forward, &up, &right);
    switch (direction) {
    // Opposite directions negate both axes together, so 2 is 1 turned by half a turn.
    case 1: axes = { right, -forward }; return true;
    case 2: axes = { -right, forward }; return true;
    case 3: axes = { up, right }; return true;
    case 4: axes = { -up, -right }; return true;
    case 5: axes = { forward, right }; return true;
    case 6: axes = { -forward, -right }; return true;
    default: axes = {}; return false;
    }
}

} // namespace BuildingBlocksShared
