#pragma once
// The library's block declarations, in the order it registers them, each
// with its category, compatible class, version and the manager it needs.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDefines.h"
#include "XArray.h"

class OXObjectDeclaration;

// The letters LUMIVORE in ASCII, four to a word, the first letter of each
// word in its most significant byte. Some blocks declare the author (0, 0).
constexpr OXGUID CollisionAuthorGuid(0x4C554D49, 0x564F5245);
constexpr uint32_t CollisionDefaultVersion = 0x00010000;

struct CollisionDeclarationFields
{
    const char* Name = nullptr;
    const char* Description = nullptr;
    const char* Category = nullptr;
    OXGUID Guid;
    OXGUID AuthorGuid = CollisionAuthorGuid;
    OX_CLASSID CompatibleClass = OXCID_3DENTITY;
    // The collision or the floor manager, or none.
    OXGUID NeededManager;
    uint32_t Version = CollisionDefaultVersion;
    OXPrototypeCreateFunction CreatePrototype = nullptr;
};

OXObjectDeclaration* DeclareCollisionBlock(const CollisionDeclarationFields& fields);

void RegisterCollisionDeclarations(XArray<OXObjectDeclaration*>* declarations);
