#pragma once
// The blocks that add objects to groups and take them out, fill a group
// with the objects of a class, empty it, walk it, combine groups and
// attribute sets into it, test membership and find the member nearest to
// a position.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateAddObjectToGroupPrototype(OXBehaviorPrototype** result);
OXERROR CreateAddToGroupPrototype(OXBehaviorPrototype** result);
OXERROR CreateFillGroupByClassPrototype(OXBehaviorPrototype** result);
OXERROR CreateGroupOperatorPrototype(OXBehaviorPrototype** result);
OXERROR CreateGroupClearPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetNearestInGroupPrototype(OXBehaviorPrototype** result);
OXERROR CreateGroupIteratorPrototype(OXBehaviorPrototype** result);
OXERROR CreateIsInGroupPrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveFromGroupPrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveObjectFromGroupPrototype(OXBehaviorPrototype** result);
