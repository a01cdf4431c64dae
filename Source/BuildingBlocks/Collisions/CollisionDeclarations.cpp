#include "CollisionDeclarations.h"

#include <array>

#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"

namespace {

// The library's blocks in registration order.
constexpr std::array<CollisionDeclarationFields, 0> Declarations{};

} // namespace

OXObjectDeclaration* DeclareCollisionBlock(const CollisionDeclarationFields& fields)
{
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration(fields.Name);
    if (!declaration)
        return nullptr;
    declaration->SetDescription(fields.Description);
    declaration->SetCategory(fields.Category);
    declaration->SetType(OX_PLUGIN_BUILDINGBLOCKS);
    declaration->SetGuid(fields.Guid);
    declaration->SetAuthorGuid(fields.AuthorGuid);
    declaration->SetAuthorName("Lumivore");
    declaration->SetVersion(fields.Version);
    declaration->SetCreationFunction(fields.CreatePrototype);
    declaration->SetCompatibleClassId(fields.CompatibleClass);
    if (fields.NeededManager.IsValid())
        declaration->NeedManager(fields.NeededManager);
    return declaration;
}

void RegisterCollisionDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    for (const CollisionDeclarationFields& fields : Declarations)
        OXStoreDeclaration(declarations, DeclareCollisionBlock(fields));
}
