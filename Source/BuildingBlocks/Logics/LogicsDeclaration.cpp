/*
 * Turns a block's fields into a declaration and declares the pin sets that prototypes share. The
 * type, author GUID and author name are the same for each block declared here; the rest comes from
 * the fields.
 */
#include "LogicsDeclaration.h"

#include "OXDeclarationRegistry.h"
#include "OXObjectDeclaration.h"

OXObjectDeclaration* DeclareLogicsBlock(const LogicsDeclarationFields& fields)
{
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration(fields.Name);
    if (!declaration)
        return nullptr;
    declaration->SetDescription(fields.Description);
    declaration->SetCategory(fields.Category);
    declaration->SetType(OX_PLUGIN_BUILDINGBLOCKS);
    declaration->SetGuid(fields.Guid);
    declaration->SetAuthorGuid(LogicsAuthorGuid);
    declaration->SetAuthorName(LogicsAuthorName);
    declaration->SetVersion(fields.Version);
    declaration->SetCreationFunction(fields.CreatePrototype);
    declaration->SetCompatibleClassId(fields.CompatibleClass);
    return declaration;
}

// The order fixes the indices: "In" is 0 and "Loop In" 1, "Out" 0 and "Loop Out" 1, matching the
// constants of LogicsBlock.
void DeclareLoopPins(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareInput("Loop In");
    prototype.DeclareOutput("Out");
    prototype.DeclareOutput("Loop Out");
}

void DeclareInAndOutputs(OXBehaviorPrototype& prototype, const char* first, const char* second)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput(first);
    if (second)
        prototype.DeclareOutput(second);
}
