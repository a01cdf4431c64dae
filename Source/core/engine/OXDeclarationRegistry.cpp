/*
 * Looks up building-block declarations by GUID in one hash table and makes a prototype the first
 * time it is asked for, keeping it on its declaration for later requests. Removing a declaration
 * first disarms the behaviours that use its prototype, in every open context, and then deletes
 * both. Clearing the table skips that step, so the contexts have to be closed beforehand, as
 * OXShutdown does.
 */
#include "OXDeclarationRegistry.h"

#include <new>

#include "OXBehavior.h"
#include "OXBehaviorPrototype.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXObjectDeclaration.h"

namespace {

constexpr int InitialBucketCount = 16;

// The table is built on the first call, so static initialisers in other source files can use it
// whatever order they run in.
OXObjectDeclarationTable& Registry()
{
    static OXObjectDeclarationTable registry(InitialBucketCount);
    return registry;
}

// Made when the core library is loaded, as every other process-wide table.
const OXObjectDeclarationTable& registryAtLoad = Registry();

// Behaviours keep copies of their prototype's function and callback, which
// would point into a library that may be about to go.
void DisarmBehaviorsOf(OXGUID guid)
{
    // GetOXContext returns null past the last open context, which ends the loop.
    for (int index = 0; OXContext* context = GetOXContext(index); ++index) {
        const int count = context->GetObjectsCountByClassID(OXCID_BEHAVIOR);
        const OX_ID* ids = context->GetObjectsListByClassID(OXCID_BEHAVIOR);
        for (int position = 0; ids && position < count; ++position) {
            OXBehavior* behavior = OXBehavior::Cast(context->GetObjectA(ids[position]));
            if (!behavior || !behavior->GetBlockData() || behavior->GetPrototypeGuid() != guid)
                continue;
            behavior->ForgetFunctions();
            context->OutputToConsoleExBeep("Warning : Behavior %s has no more a valid prototype !",
                                           behavior->GetName() ? behavior->GetName() : "");
        }
    }
}

} // namespace

OXObjectDeclaration* CreateOXObjectDeclaration(const char* name)
{
    // Running out of memory gives null instead of an exception, so callers have to check the
    // result.
    return new (std::nothrow) OXObjectDeclaration(name);
}

OXBehaviorPrototype* CreateOXBehaviorPrototype(const char* name)
{
    return new (std::nothrow) OXBehaviorPrototype(name);
}

OXBehaviorPrototype* CreateOXBehaviorPrototypeRunTime(const char* name) { return CreateOXBehaviorPrototype(name); }

void OXStoreDeclaration(XArray<OXObjectDeclaration*>* declarations, OXObjectDeclaration* declaration)
{
    if (declarations)
        declarations->PushBack(declaration);
}

OXObjectDeclaration* OXGetObjectDeclarationFromGuid(OXGUID guid)
{
    OXObjectDeclaration* const* found = Registry().FindPtr(guid);
    // FindPtr gives the address of the stored pointer, or null for an unknown GUID, so it must be
    // checked before it is followed.
    return found ? *found : nullptr;
}

OXBehaviorPrototype* OXGetPrototypeFromGuid(OXGUID guid)
{
    OXObjectDeclaration* declaration = OXGetObjectDeclarationFromGuid(guid);
    if (!declaration)
        return nullptr;
    if (declaration->GetProto())
        return declaration->GetProto();
    OXPrototypeCreateFunction create = declaration->GetCreationFunction();
    if (!create)
        return nullptr;
    OXBehaviorPrototype* prototype = nullptr;
    // A creation function has to report OX_OK and also fill in the pointer. A failure isn't
    // remembered, so the next request calls the function again.
    if (create(&prototype) != OX_OK || !prototype)
        return nullptr;
    // The GUID and class come from the declaration and replace whatever the creation function set,
    // which keeps the prototype in step with the key it is found under.
    prototype->SetGuid(guid);
    prototype->SetApplyToClassID(declaration->GetCompatibleClassId());
    declaration->SetProto(prototype);
    return prototype;
}

int OXGetPrototypeDeclarationCount() { return Registry().Size(); }

OXObjectDeclaration* OXGetPrototypeDeclaration(int index)
{
    if (index < 0 || index >= Registry().Size())
        return nullptr;
    // Walks from the start on each call, so the position follows the table's own order. Visiting
    // 100 entries by index costs 0 + 1 + ... + 99 = 4950 steps; the iterators below cover them in
    // one pass.
    OXObjectDeclarationTableIt iterator = Registry().Begin();
    for (int position = 0; position < index; ++position)
        ++iterator;
    return *iterator;
}

OXObjectDeclarationTableIt OXGetPrototypeDeclarationStartIterator() { return Registry().Begin(); }

OXObjectDeclarationTableIt OXGetPrototypeDeclarationEndIterator() { return Registry().End(); }

// Deletes the declaration even if it was never registered, so the caller's pointer is dead after a
// return of 0; -1 is returned for null only.
int OXRemovePrototypeDeclaration(OXObjectDeclaration* declaration)
{
    if (!declaration)
        return -1;
    // Another declaration registered under the same GUID stays registered.
    if (OXGetObjectDeclarationFromGuid(declaration->GetGuid()) == declaration)
        Registry().Remove(declaration->GetGuid());
    if (OXBehaviorPrototype* prototype = declaration->GetProto()) {
        // Must come before the delete, while the functions that the behaviours copied can still be
        // dropped.
        DisarmBehaviorsOf(declaration->GetGuid());
        delete prototype;
        declaration->SetProto(nullptr);
    }
    delete declaration;
    return 0;
}

bool OXInsertPrototypeDeclaration(OXObjectDeclaration* declaration)
{
    if (!declaration)
        return false;
    // The first declaration under a GUID wins. On false the table has not taken the new one, which
    // therefore still belongs to the caller.
    return Registry().TestInsert(declaration->GetGuid(), declaration).second;
}

void OXClearPrototypeDeclarations()
{
    OXObjectDeclarationTable& registry = Registry();
    // Until Clear runs, the table holds pointers to deleted declarations, so nothing may look one
    // up during this loop.
    for (OXObjectDeclaration* declaration : registry) {
        delete declaration->GetProto();
        delete declaration;
    }
    registry.Clear();
}
