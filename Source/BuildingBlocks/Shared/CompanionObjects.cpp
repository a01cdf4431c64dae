/*
 * Makes, recognises and takes back the helper objects of a behaviour. A stored id is only a hint:
 * it counts when the object's class and name match and, for private companions, when its app data
 * holds the behaviour's id. Making and adopting write that tag, and the ownership test reads it.
 */
#include "CompanionObjects.h"

#include <cstdint>
#include <cstring>

#include "OXBehavior.h"
#include "OXContext.h"
#include "OXObject.h"

namespace BuildingBlocksShared {

namespace {

constexpr uint32_t CompanionObjectFlags = OX_OBJECT_INTERFACEOBJ | OX_OBJECT_PRIVATE | OX_OBJECT_NOTTOBESAVED;

// The object manager keeps the tag beside the object: the id of the
// behaviour, which is never 0.
void* OwnerTag(const OXBehavior& behavior)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

} // namespace

OX_OBJECTCREATION_OPTIONS CompanionCreationOptions(const OXBehavior& behavior)
{
    return behavior.IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
}

OXObject* MakeCompanion(OXBehavior& behavior, OX_CLASSID classId, const char* name, CompanionLife life)
{
    OXContext* context = behavior.GetOXContext();
    OXObject* object = context ? context->CreateObject(classId, name, CompanionCreationOptions(behavior)) : nullptr;
    if (!object)
        return nullptr;
    if (life == CompanionLife::Private)
        object->ModifyObjectFlags(CompanionObjectFlags, 0);
    // Saved companions are tagged as well, though their ownership test does not ask for it.
    object->SetAppData(OwnerTag(behavior));
    return object;
}

OXObject* OwnCompanion(OXBehavior& behavior, OX_ID id, OX_CLASSID classId, const char* name, CompanionLife life)
{
    OXContext* context = behavior.GetOXContext();
    OXObject* object = context && id ? context->GetObjectA(id) : nullptr;
    // The class must be equal, not derived, and an object already marked for deletion is refused
    // so that it is not taken back just before it goes.
    if (!object || object->GetClassID() != classId || object->IsToBeDeleted())
        return nullptr;
    const char* objectName = object->GetName();
    if (!objectName || !name || std::strcmp(objectName, name) != 0)
        return nullptr;
    return life == CompanionLife::Saved || object->GetAppData() == OwnerTag(behavior) ? object : nullptr;
}

void AdoptCompanion(OXBehavior& behavior, OXObject& object)
{
    // Nothing is checked here: the caller must already know that the object is the behaviour's.
    object.ModifyObjectFlags(CompanionObjectFlags, 0);
    object.SetAppData(OwnerTag(behavior));
}

OXObject* ReuseOrMakeCompanion(OXBehavior& behavior, OX_ID id, OX_CLASSID classId, const char* name,
                               CompanionLife life)
{
    if (OXObject* reused = OwnCompanion(behavior, id, classId, name, life))
        return reused;
    // An object refused above is left as it is, and the caller has to keep the new object's id to
    // find it next time.
    return MakeCompanion(behavior, classId, name, life);
}

} // namespace BuildingBlocksShared
