#pragma once
// The blocks of nodal paths: "Create Nodal Path" owns a group's graph and
// attaches it through the attribute "Nodal Path"; the others switch links
// and nodes, find paths as groups or curves, refresh distances and walk
// characters from node to node.
#include "OXBehaviorPrototype.h"

OXERROR CreateActivateLinkPrototype(OXBehaviorPrototype** result);
OXERROR CreateActivateNodePrototype(OXBehaviorPrototype** result);
OXERROR CreateCreateNodalPathPrototype(OXBehaviorPrototype** result);
OXERROR CreateEntityFindNodalPathPrototype(OXBehaviorPrototype** result);
OXERROR CreateFindCurvedNodalPathPrototype(OXBehaviorPrototype** result);
OXERROR CreateFindPathPrototype(OXBehaviorPrototype** result);
OXERROR CreateCharacterGoToNodePrototype(OXBehaviorPrototype** result);
OXERROR CreateUpdateNodalPathPrototype(OXBehaviorPrototype** result);
