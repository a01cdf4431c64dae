/*
 * Walks the level's 3D entities once and gathers those whose name contains the substring.
 */
#include "NamedEntities.h"

#include <cstring>

#include "OX3dEntity.h"
#include "OXLevel.h"
#include "XObjectPointerArray.h"

std::vector<OX3dEntity*> NamedEntities(OXLevel& level, const char* substring)
{
    std::vector<OX3dEntity*> named;
    for (OXObject* object : level.ComputeObjectList(OXCID_3DENTITY, 1)) {
        OX3dEntity* entity = OX3dEntity::Cast(object);
        const char* name = entity ? entity->GetName() : nullptr;
        // An unnamed entity is dropped first, since strstr must not be given null.
        if (name && std::strstr(name, substring ? substring : ""))
            named.push_back(entity);
    }
    return named;
}
