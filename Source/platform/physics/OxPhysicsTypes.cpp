/*
 * Stores a collision group's name cut to size and zero-filled, so that groups can be compared
 * bytewise.
 */
#include "OxPhysicsTypes.h"

#include <cstring>

namespace OxPlatform {

void PhysicsTemplate::SetCollisionGroup(const char* text)
{
    std::memset(CollisionGroup, 0, sizeof(CollisionGroup));
    for (size_t index = 0; text && index + 1 < sizeof(CollisionGroup) && text[index]; ++index)
        CollisionGroup[index] = text[index];
}

} // namespace OxPlatform
