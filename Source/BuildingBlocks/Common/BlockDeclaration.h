#pragma once
// The fields of one block's declaration and the declaration made from
// them, as the building-block libraries register their blocks: behaviours
// by the libraries' author unless a block names another, with the managers
// they need.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXObjectDeclaration;

// The letters LUMIVORE in ASCII, four to a word, the first letter of each
// word in its most significant byte.
constexpr OXGUID LumivoreAuthorGuid(0x4C554D49, 0x564F5245);
constexpr const char* LumivoreAuthorName = "Lumivore";
constexpr uint32_t BlockDefaultVersion = 0x00010000;

struct BlockDeclarationFields
{
    const char* Name = nullptr;
    const char* Description = nullptr;
    const char* Category = nullptr;
    OXGUID Guid = OXGUID();
    OX_CLASSID CompatibleClass = OXCID_BEOBJECT;
    uint32_t Version = BlockDefaultVersion;
    OXPrototypeCreateFunction CreatePrototype = nullptr;
    OXGUID AuthorGuid = LumivoreAuthorGuid;
    // None when invalid.
    OXGUID NeededManager = OXGUID();
    const char* AuthorName = LumivoreAuthorName;
};

OXObjectDeclaration* DeclareBuildingBlock(const BlockDeclarationFields& fields);
