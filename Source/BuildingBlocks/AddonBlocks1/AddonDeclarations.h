#pragma once
// The declarations of the add-on blocks, in the order hosts list them.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterAddonBlocksDeclarations(XArray<OXObjectDeclaration*>* declarations);
