/*
 * Turns one row of declaration fields into the registry's declaration object and hands the pointer
 * back, or null when the object cannot be created.
 */
#include "BlockDeclaration.h"

#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"

OXObjectDeclaration* DeclareBuildingBlock(const BlockDeclarationFields& fields)
{
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration(fields.Name);
    if (!declaration)
        return nullptr;
    declaration->SetDescription(fields.Description);
    declaration->SetCategory(fields.Category);
    // Set here and not taken from the row, so each declaration made this way is a building block.
    declaration->SetType(OX_PLUGIN_BUILDINGBLOCKS);
    declaration->SetGuid(fields.Guid);
    declaration->SetAuthorGuid(fields.AuthorGuid);
    declaration->SetAuthorName(fields.AuthorName);
    declaration->SetVersion(fields.Version);
    declaration->SetCreationFunction(fields.CreatePrototype);
    declaration->SetCompatibleClassId(fields.CompatibleClass);
    if (fields.NeededManager.IsValid())
        declaration->NeedManager(fields.NeededManager);
    return declaration;
}
