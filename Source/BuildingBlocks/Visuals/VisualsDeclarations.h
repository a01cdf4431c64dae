#pragma once
// The library's thirty-nine declarations, in the order compositions and
// hosts see them.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterVisualsDeclarations(XArray<OXObjectDeclaration*>* declarations);
