/*
 * Fills a new object declaration from one set of fields, and finishes a prototype with its flags
 * and function.
 */
#include "TransformDeclaration.h"

#include "OXObjectDeclaration.h"

OXObjectDeclaration* DeclareTransformBlock(const TransformDeclarationFields& fields)
{
    OXObjectDeclaration* declaration = CreateOXObjectDeclaration(fields.Name);
    // Callers must test for null, which means that no declaration was created.
    if (!declaration)
        return nullptr;
    declaration->SetDescription(fields.Description);
    declaration->SetCategory(fields.Category);
    declaration->SetType(OX_PLUGIN_BUILDINGBLOCKS);
    declaration->SetGuid(fields.Guid);
    // The author is the same for each block, so the fields carry none.
    declaration->SetAuthorGuid(TransformAuthorGuid);
    declaration->SetAuthorName(TransformAuthorName);
    declaration->SetVersion(fields.Version);
    declaration->SetCreationFunction(fields.CreatePrototype);
    declaration->SetCompatibleClassId(fields.CompatibleClass);
    return declaration;
}

void SetTransformFunction(OXBehaviorPrototype& prototype, OXBehaviorFunction function,
                          OX_BEHAVIORPROTOTYPE_FLAGS flags, uint32_t behaviorFlags)
{
    // The two flag sets are separate values with separate setters.
    prototype.SetFlags(flags);
    prototype.SetFunction(function);
    prototype.SetBehaviorFlags(behaviorFlags);
}
