#include "OXMessage.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXParameter.h"
#include "XObjectArray.h"

namespace {

// The destruction option a message uses for the parameters it owns.
constexpr uint32_t MessageParameterDestroyOptions = 3;

} // namespace

OXMessage::~OXMessage() { delete Parameters; }

OXERROR OXMessage::AddParameter(OXParameter* parameter, int destroy)
{
    if (!parameter)
        return OXERR_INVALIDPARAMETER;
    if (!Parameters) {
        Parameters = new (std::nothrow) XObjectArray();
        if (!Parameters)
            return OXERR_OUTOFMEMORY;
    }
    if (destroy)
        parameter->ModifyObjectFlags(OX_PARAMETER_MESSAGEOWNED, 0);
    else
        parameter->ModifyObjectFlags(0, OX_PARAMETER_MESSAGEOWNED);
    Parameters->PushBack(parameter->GetID());
    return OX_OK;
}

OXERROR OXMessage::RemoveParameter(OXParameter* parameter)
{
    if (!parameter || !Parameters)
        return OXERR_INVALIDPARAMETER;
    Parameters->Remove(parameter->GetID());
    if (Parameters->Size() == 0) {
        delete Parameters;
        Parameters = nullptr;
    }
    return OX_OK;
}

OXParameter* OXMessage::GetParameter(int index)
{
    if (!Parameters || !Context || index < 0 || index >= Parameters->Size())
        return nullptr;
    OXObject* object = Context->GetObjectA((*Parameters)[index]);
    return OXIsChildClassOf(object, OXCID_PARAMETER) ? static_cast<OXParameter*>(object) : nullptr;
}

int OXMessage::GetParameterCount() const { return Parameters ? Parameters->Size() : 0; }

OXERROR OXMessage::SetBroadcastObjectType(OX_CLASSID classId)
{
    if (!OXIsChildClassOf(classId, OXCID_BEOBJECT))
        return OXERR_INVALIDPARAMETER;
    Recipient = static_cast<OX_ID>(classId);
    return OX_OK;
}

int OXMessage::Release()
{
    if (--RefCount > 0)
        return RefCount;
    // A context that is deleting everything takes the parameters itself.
    if (Parameters && Context && !Context->IsInClearAll() && !Context->IsBeingDestroyed()) {
        // A destroyed parameter may take others along, and one parameter may
        // be listed twice: look each id up again and skip what is going.
        const XObjectArray ids = *Parameters;
        for (OX_ID id : ids) {
            OXObject* object = Context->GetObjectA(id);
            if (object && (object->GetObjectFlags() & OX_PARAMETER_MESSAGEOWNED) && !object->IsToBeDeleted())
                Context->DestroyObject(object, MessageParameterDestroyOptions);
        }
    }
    delete this;
    return 0;
}
