#pragma once
// The library's one registration list: every block's declaration function,
// by category in the library's order, each category's blocks in their order.
#include "XArray.h"

class OXObjectDeclaration;

typedef OXObjectDeclaration* (*LogicsDeclarationFunction)();

// Appends one declaration of every block, in registration order.
void RegisterLogicsDeclarations(XArray<OXObjectDeclaration*>* declarations);
