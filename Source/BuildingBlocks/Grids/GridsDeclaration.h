#pragma once
// How every block of the library declares itself: the fields its
// declaration carries and the frame of its prototype function.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDeclarationRegistry.h"
#include "OXDefines.h"

class OXObjectDeclaration;

// The letters LUMIVORE in ASCII, four to a word, the first letter of each
// word in its most significant byte.
constexpr OXGUID GridsAuthorGuid(0x4C554D49, 0x564F5245);
constexpr const char* GridsAuthorName = "Lumivore";
constexpr uint32_t GridsDefaultVersion = 0x00010000;
constexpr const char* GridsBasicCategory = "Grids/Basic";
constexpr const char* GridsPathFindingCategory = "Grids/Path Finding";

// Behaviour flags.
constexpr uint32_t GridsTargetable = 0x40000;

struct GridsDeclarationFields
{
    const char* Name = nullptr;
    const char* Description = nullptr;
    OXGUID Guid;
    OXPrototypeCreateFunction CreatePrototype = nullptr;
    OX_CLASSID CompatibleClass = OXCID_BEOBJECT;
    uint32_t Version = GridsDefaultVersion;
    const char* Category = GridsBasicCategory;
};

// A behaviour declaration by the library's author, needing no manager.
OXObjectDeclaration* DeclareGridsBlock(const GridsDeclarationFields& fields);

typedef OXObjectDeclaration* (*GridsDeclarationFunction)();

// Creates the prototype of the name, lets declare fill it and stores it;
// OXERR_OUTOFMEMORY when it cannot be created.
template <class Declare>
OXERROR MakeGridsPrototype(OXBehaviorPrototype** result, const char* name, Declare&& declare)
{
    OXBehaviorPrototype* prototype = CreateOXBehaviorPrototype(name);
    if (!prototype)
        return OXERR_OUTOFMEMORY;
    declare(*prototype);
    prototype->SetFlags(1);
    *result = prototype;
    return OX_OK;
}
