#include "PhysicsDeclarations.h"

#include "BlockDeclaration.h"
#include "Blocks/Physicalize.h"
#include "Blocks/PhysicsImpulse.h"
#include "Blocks/SetPhysicsForce.h"
#include "OXDeclarationRegistry.h"

namespace {

constexpr const char* PhysicsCategory = "Physics";
constexpr const char* PhysicsAuthorName = "Brightfold";

BlockDeclarationFields PhysicsBlock(const char* name, const char* description, OXGUID guid, OX_CLASSID compatible,
                                    uint32_t version, OXPrototypeCreateFunction create)
{
    BlockDeclarationFields fields;
    fields.Name = name;
    fields.Description = description;
    fields.Category = PhysicsCategory;
    fields.Guid = guid;
    fields.CompatibleClass = compatible;
    fields.Version = version;
    fields.CreatePrototype = create;
    fields.AuthorName = PhysicsAuthorName;
    return fields;
}

// Compositions find a block by its GUID; the order is the library's own.
const BlockDeclarationFields Declarations[] = {
    PhysicsBlock("Physicalize", "Physicalizes ... ", OXGUID(0x7522370E, 0x37EC15EC), OXCID_3DENTITY,
                 BlockDefaultVersion, CreatePhysicalizePrototype),
    PhysicsBlock("Physics Impulse", "Give a instantaneous Impulse to the object", OXGUID(0x0C7E39BB, 0x16DB20D5),
                 OXCID_3DENTITY, BlockDefaultVersion, CreatePhysicsImpulsePrototype),
    PhysicsBlock("SetPhysicsForce", "Physics Force", OXGUID(0x56E20C57, 0x0B926068), OXCID_3DENTITY,
                 BlockDefaultVersion, CreateSetPhysicsForcePrototype),
};

} // namespace

void RegisterPhysicsDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    for (const BlockDeclarationFields& fields : Declarations)
        OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
}
