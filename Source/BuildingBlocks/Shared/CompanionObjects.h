#pragma once
// Objects a block makes for its own use (sprites, meshes, materials,
// entities): private, never saved, dynamic when the block is, and tagged
// with the id of the behaviour that made them. Their ids live in the
// block's locals, which a composition saves; a block asked to make them
// again (Create or Load without a Delete in between, or a saved state read
// back) takes them back when the ids still name objects of the expected
// class and name that the same behaviour made, so they never pile up, and
// another block's objects are never taken over.
#include "OXDefines.h"

class OXBehavior;
class OXContext;
class OXObject;

namespace BuildingBlocksShared {

// Most companions are private to their block (object flags 0x23, never
// saved). A few are saved with the composition: no tag survives a save, so
// their class and name alone tell them again.
enum class CompanionLife { Private, Saved };

// Creation option 0x10 when the behaviour is dynamic (both bits of 0x108).
OX_OBJECTCREATION_OPTIONS CompanionCreationOptions(const OXBehavior& behavior);

// A new object of the class, named and tagged as the behaviour's, with
// object flags 0x23 added when private; null when it cannot be made.
OXObject* MakeCompanion(OXBehavior& behavior, OX_CLASSID classId, const char* name,
                        CompanionLife life = CompanionLife::Private);

// The object of the id when it is of exactly the class, has the name and,
// when private, was made by the behaviour; null otherwise.
OXObject* OwnCompanion(OXBehavior& behavior, OX_ID id, OX_CLASSID classId, const char* name,
                       CompanionLife life = CompanionLife::Private);

// Makes a saved object of an older composition the behaviour's private
// companion (object flags 0x23 and the behaviour's tag), so that it is not
// saved again and OwnCompanion finds it from then on.
void AdoptCompanion(OXBehavior& behavior, OXObject& object);

// The behaviour's object of the id as OwnCompanion finds it, else a new
// one; null when none can be made.
OXObject* ReuseOrMakeCompanion(OXBehavior& behavior, OX_ID id, OX_CLASSID classId, const char* name,
                               CompanionLife life = CompanionLife::Private);

} // namespace BuildingBlocksShared
