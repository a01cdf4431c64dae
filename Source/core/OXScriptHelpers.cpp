#include "OXScriptHelpers.h"

#include <cstring>

#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXParameterOut.h"
#include "XArray.h"
#include "XObjectPointerArray.h"

namespace {

bool HoldsObjectsOfClass(const OXParameter* parameter, OX_CLASSID classId, int derived)
{
    const OX_CLASSID heldClass = parameter->GetParameterClassID();
    if (heldClass == classId)
        return true;
    if (!derived || heldClass <= 0 || classId <= 0)
        return false;
    const int classCount = OXGetClassCount();
    return heldClass < classCount && classId < classCount && OXIsChildClassOf(heldClass, classId);
}

// Object values are one id; a value of another size is not read as one.
bool HoldsId(OXParameter* parameter, OX_ID id)
{
    const void* data = parameter->GetReadDataPtr(0);
    if (!data || parameter->GetDataSize() != static_cast<int>(sizeof(OX_ID)))
        return false;
    OX_ID held = 0;
    std::memcpy(&held, data, sizeof(held));
    return held == id;
}

} // namespace

int OXMoveScript(OXBeObject* source, OXBeObject* target, OXBehavior* script)
{
    if (!source || !target || !script)
        return OXERR_INVALIDPARAMETER;
    source->RemoveScript(script->GetID());
    if (target->AddScript(script) != OX_OK)
        source->AddScript(script);
    return OX_OK;
}

int OXMoveAllScripts(OXBeObject* source, OXBeObject* target)
{
    if (!source || !target)
        return OXERR_INVALIDPARAMETER;
    // Moving changes the source's list, so the scripts to move are taken first.
    XArray<OXBehavior*> owned;
    for (int index = 0; index < source->GetScriptCount(); ++index) {
        OXBehavior* script = source->GetScript(index);
        if (script && script->GetOwner() == source)
            owned.PushBack(script);
    }
    for (OXBehavior* script : owned)
        OXMoveScript(source, target, script);
    return OX_OK;
}

int OXCopyAllAttributes(OXBeObject* source, OXBeObject* target)
{
    if (!source || !target)
        return OXERR_INVALIDPARAMETER;
    // Setting attributes on the target may not touch the source's table,
    // but the types are read first all the same: the table is walked in
    // bucket order, which growth changes.
    XArray<int> types;
    for (int index = 0; index < source->GetAttributeCount(); ++index)
        types.PushBack(source->GetAttributeType(index));
    for (const int type : types) {
        if (target->HasAttribute(type))
            return OXERR_ALREADYPRESENT;
        if (!target->SetAttribute(type))
            return OXERR_INVALIDOPERATION;
        OXParameterOut* sourceValue = source->GetAttributeParameter(type);
        OXParameterOut* targetValue = target->GetAttributeParameter(type);
        if (sourceValue && targetValue)
            targetValue->CopyValue(sourceValue);
    }
    return OX_OK;
}

void OXRemapObjectParameterValue(OXContext* context, OX_ID oldId, OX_ID newId, OX_CLASSID classId, int derived)
{
    if (!context)
        return;
    // The context hands out one shared list; setting values may refill it.
    const XObjectPointerArray outputs = context->GetObjectListByType(OXCID_PARAMETEROUT, 1);
    for (OXObject* object : outputs) {
        auto* parameter = static_cast<OXParameter*>(object);
        if (!parameter || !HoldsObjectsOfClass(parameter, classId, derived))
            continue;
        if (HoldsId(parameter, oldId))
            parameter->SetValue(&newId);
    }
}
