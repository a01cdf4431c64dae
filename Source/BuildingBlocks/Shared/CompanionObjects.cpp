#include "CompanionObjects.h"

#include <cstring>

#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXObject.h"

OXObject* FindCompanion(OXBehavior& block, OX_ID held, OX_CLASSID classId, const char* name)
{
    OXContext* context = block.GetOXContext();
    OXObject* object = (context && held) ? context->GetObjectA(held) : nullptr;
    if (!object || !OXIsChildClassOf(object, classId) || object->IsToBeDeleted())
        return nullptr;
    const char* objectName = object->GetName();
    if (!name || !objectName || std::strcmp(objectName, name) != 0)
        return nullptr;
    return object;
}

OXObject* ReuseOrCreateCompanion(OXBehavior& block, OX_ID held, OX_CLASSID classId, const char* name,
                                 bool companionFlags)
{
    if (OXObject* reused = FindCompanion(block, held, classId, name))
        return reused;
    OXContext* context = block.GetOXContext();
    if (!context)
        return nullptr;
    const OX_OBJECTCREATION_OPTIONS options = block.IsDynamic() ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
    OXObject* created = context->CreateObject(classId, name, options);
    if (created && companionFlags)
        created->ModifyObjectFlags(CompanionObjectFlags, 0);
    return created;
}
