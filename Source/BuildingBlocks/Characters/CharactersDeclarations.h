#pragma once
// The library's twenty block declarations, stored in the order compositions
// and authors meet them, "Animation Synchronizer" first.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterCharactersDeclarations(XArray<OXObjectDeclaration*>* declarations);
