#pragma once
// The library's declarations, in the order the library registers them.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterGridsDeclarations(XArray<OXObjectDeclaration*>* declarations);
