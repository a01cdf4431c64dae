#pragma once
// The plug-in information records of a block library and of its managers
// (rows of PluginInfoFields, PluginInfoAt), and the declarations of its
// blocks, each made from rows of data: what every library's three exports
// (info count, info by index, register declarations) hand the plug-in
// manager.
#include <span>

#include "BlockDeclaration.h"
#include "OXPluginInfoRecord.h"
#include "XArray.h"

class OXObjectDeclaration;

// One declaration per row, in the rows' order.
void RegisterDeclarationRows(XArray<OXObjectDeclaration*>* declarations,
                             std::span<const BlockDeclarationFields> rows);
