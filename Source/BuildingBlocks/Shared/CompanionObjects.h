#pragma once
// The objects a block makes for its own use (a camera, a texture, a
// material, a sprite): interface objects, private and never saved, dynamic
// when the block is. Their ids live in the block's locals; a block that is
// created or loaded again first takes back the object its local names when
// that object is still of the class and name it made, so that nothing piles
// up when Create and Load both arrive, or Load arrives again.
#include <cstdint>

#include "OXDefines.h"

class OXBehavior;
class OXObject;

// The object flags of a block's own objects.
constexpr uint32_t CompanionObjectFlags = 0x23;

// The object of the id when it is of the class (or derived) and has the
// name; null otherwise.
OXObject* FindCompanion(OXBehavior& block, OX_ID held, OX_CLASSID classId, const char* name);

// The object of the id when FindCompanion accepts it, else a new one of the
// class and name made dynamic when the block is (object flags 0x108) and
// with no name check otherwise; with the companion flags added when asked.
OXObject* ReuseOrCreateCompanion(OXBehavior& block, OX_ID held, OX_CLASSID classId, const char* name,
                                 bool companionFlags = true);
