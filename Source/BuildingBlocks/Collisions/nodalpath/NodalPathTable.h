#pragma once
// The library's table of live nodal path graphs. The "Nodal Path"
// attribute of a group holds a token of this table, never an address: a
// token saved in a composition, copied with a group or left after its
// graph went away resolves to nothing.
#include <cstdint>

#include "OXDefines.h"

class NodalPathGraph;

namespace NodalPathTable {

using Token = uint64_t;

// A new token for the graph owned by the group.
Token Register(NodalPathGraph* graph, OX_ID group);
void Unregister(Token token);
// The graph of the token when the group owns it, else null.
NodalPathGraph* Resolve(Token token, OX_ID group);

} // namespace NodalPathTable
