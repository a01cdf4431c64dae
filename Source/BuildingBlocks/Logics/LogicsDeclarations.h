#pragma once
// The library's one registration list: every block's declaration as a row,
// by category in the library's order, each category's blocks in their order.
#include "XArray.h"

class OXObjectDeclaration;

// Appends one declaration of every block, in registration order.
void RegisterLogicsDeclarations(XArray<OXObjectDeclaration*>* declarations);
