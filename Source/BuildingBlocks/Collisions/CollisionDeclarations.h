#pragma once
// The library's block declarations, in the order it registers them, each
// with its category, compatible class, version and the manager it needs.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterCollisionDeclarations(XArray<OXObjectDeclaration*>* declarations);
