#pragma once
// The blocks that work on the components of composite values: "Get
// Component" splits a colour, vector, box, rectangle or structure into its
// components, "Set Component" builds one from them, and "Modify Component"
// replaces the components an author chose and passes the rest through.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateGetComponentPrototype(OXBehaviorPrototype** result);
OXERROR CreateModifyComponentPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetComponentPrototype(OXBehaviorPrototype** result);
