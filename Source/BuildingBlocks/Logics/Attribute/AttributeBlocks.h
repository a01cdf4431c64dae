#pragma once
// The blocks that test whether an object carries an attribute and read its
// value, give an attribute and its value, take it away, and walk the
// objects carrying one; the obsolete forms name the object in a parameter.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateHasAttributePrototype(OXBehaviorPrototype** result);
OXERROR CreateObjectsWithAttributeIteratorPrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveAttributePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetAttributePrototype(OXBehaviorPrototype** result);
OXERROR CreateHasAttributeObsoletePrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveAttributeObsoletePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetAttributeObsoletePrototype(OXBehaviorPrototype** result);
