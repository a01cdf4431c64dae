#pragma once
// The camera library's sixteen declarations, in the order compositions and
// the plug-in manager see them.
#include "XArray.h"

class OXObjectDeclaration;

void RegisterCamerasDeclarations(XArray<OXObjectDeclaration*>* declarations);
