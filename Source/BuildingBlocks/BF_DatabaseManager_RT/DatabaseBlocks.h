#pragma once
// The four database blocks, in the order the library registers them.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterDatabaseDeclarations(XArray<OXObjectDeclaration*>* declarations);
