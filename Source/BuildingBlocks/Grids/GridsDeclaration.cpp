/*
 * Turns a record of fields into a building-block declaration. Type and author are set here, the
 * same for each block, so a block supplies only what differs.
 */
#include "GridsDeclaration.h"

#include "OXObjectDeclaration.h"

OXObjectDeclaration* DeclareGridsBlock(const GridsDeclarationFields& fields)
{
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration(fields.Name);
    // Callers get null when no declaration could be created, and must expect it.
    if (!declaration)
        return nullptr;
    declaration->SetDescription(fields.Description);
    declaration->SetCategory(fields.Category);
    declaration->SetType(OX_PLUGIN_BUILDINGBLOCKS);
    declaration->SetGuid(fields.Guid);
    declaration->SetAuthorGuid(GridsAuthorGuid);
    declaration->SetAuthorName(GridsAuthorName);
    declaration->SetVersion(fields.Version);
    declaration->SetCreationFunction(fields.CreatePrototype);
    declaration->SetCompatibleClassId(fields.CompatibleClass);
    return declaration;
}
