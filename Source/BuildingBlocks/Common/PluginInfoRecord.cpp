/*
 * Makes a declaration from each row and stores it in the given list; a null list is ignored.
 */
#include "PluginInfoRecord.h"

#include "OXDeclarationRegistry.h"

void RegisterDeclarationRows(XArray<OXObjectDeclaration*>* declarations, std::span<const BlockDeclarationFields> rows)
{
    if (!declarations)
        return;
    for (const BlockDeclarationFields& fields : rows)
        OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
}
