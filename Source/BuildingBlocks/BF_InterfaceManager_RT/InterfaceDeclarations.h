#pragma once
// The library's 51 block declarations, in the order it registers them.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterInterfaceManagerDeclarations(XArray<OXObjectDeclaration*>* declarations);
