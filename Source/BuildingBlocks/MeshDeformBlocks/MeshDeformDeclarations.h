#pragma once
// The library's block declarations, in the order it registers them.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterMeshDeformDeclarations(XArray<OXObjectDeclaration*>* declarations);
