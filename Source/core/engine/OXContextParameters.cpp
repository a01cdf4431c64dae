// Shortcuts that create a parameter or an operation and type it in one call.
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"

namespace {

// Parameter classes carry the no-check option, so the name is never looked up.
OX_OBJECTCREATION_OPTIONS ParameterCreationOptions(int dynamic)
{
    // Both results leave the name-check bits at 0: OX_CREATE_DYNAMIC is 0x10, and 0x10 &
    // OX_CREATE_NAMECHECKMASK (0xF) gives 0, the same as OX_CREATE_NOCHECK.
    return dynamic ? OX_CREATE_DYNAMIC : OX_CREATE_NOCHECK;
}

bool IsKnownType(OXContext* context, int type)
{
    OXParameterManager* manager = context->GetParameterManager();
    // A type counts as known only when the manager has a description for it. Without a manager no
    // type is known, so inputs and locals are refused while outputs are still made.
    return manager && manager->GetParameterTypeDescription(type) != nullptr;
}

int TypeOfGuid(OXContext* context, OXGUID guid)
{
    OXParameterManager* manager = context->GetParameterManager();
    // The -1 stands in when there is no manager. The overloads that take an int then meet the same
    // missing manager in IsKnownType and treat the type as unknown.
    return manager ? manager->ParameterGuidToType(guid) : -1;
}

int TypeOfName(OXContext* context, const char* typeName)
{
    OXParameterManager* manager = context->GetParameterManager();
    return manager ? manager->ParameterNameToType(typeName) : -1;
}

} // namespace

OXParameterIn* OXContext::CreateOXParameterIn(const char* name, int type, int dynamic)
{
    // Checked before CreateObject, so a refused type leaves no half-made parameter behind in the
    // context.
    if (!IsKnownType(this, type))
        return nullptr;
    // The unchecked cast relies on the class id in the same call: OXCID_PARAMETERIN has to stay
    // paired with OXParameterIn. A null result stays null through the cast and is returned as it
    // is.
    auto* parameter =
        static_cast<OXParameterIn*>(CreateObject(OXCID_PARAMETERIN, name, ParameterCreationOptions(dynamic)));
    if (parameter)
        parameter->SetType(type);
    return parameter;
}

OXParameterIn* OXContext::CreateOXParameterIn(const char* name, OXGUID type, int dynamic)
{
    // The GUID and name overloads only translate their argument to a type number, so the type
    // check and the creation stay in one place, the int overload.
    return CreateOXParameterIn(name, TypeOfGuid(this, type), dynamic);
}

OXParameterIn* OXContext::CreateOXParameterIn(const char* name, const char* typeName, int dynamic)
{
    return CreateOXParameterIn(name, TypeOfName(this, typeName), dynamic);
}

// An output is created even for an unknown type; it simply stays untyped.
OXParameterOut* OXContext::CreateOXParameterOut(const char* name, int type, int dynamic)
{
    auto* parameter =
        static_cast<OXParameterOut*>(CreateObject(OXCID_PARAMETEROUT, name, ParameterCreationOptions(dynamic)));
    // Null here means that creation itself failed, not that the type was unknown; a caller that
    // needs a typed output has to check the type separately.
    if (parameter && IsKnownType(this, type))
        parameter->SetType(type);
    return parameter;
}

OXParameterOut* OXContext::CreateOXParameterOut(const char* name, OXGUID type, int dynamic)
{
    return CreateOXParameterOut(name, TypeOfGuid(this, type), dynamic);
}

OXParameterOut* OXContext::CreateOXParameterOut(const char* name, const char* typeName, int dynamic)
{
    return CreateOXParameterOut(name, TypeOfName(this, typeName), dynamic);
}

OXParameterLocal* OXContext::CreateOXParameterLocal(const char* name, int type, int dynamic)
{
    // Locals follow the rule of inputs, not of outputs: an unknown type gives null and creates
    // nothing.
    if (!IsKnownType(this, type))
        return nullptr;
    auto* parameter =
        static_cast<OXParameterLocal*>(CreateObject(OXCID_PARAMETERLOCAL, name, ParameterCreationOptions(dynamic)));
    if (parameter)
        parameter->SetType(type);
    return parameter;
}

OXParameterLocal* OXContext::CreateOXParameterLocal(const char* name, OXGUID type, int dynamic)
{
    return CreateOXParameterLocal(name, TypeOfGuid(this, type), dynamic);
}

OXParameterLocal* OXContext::CreateOXParameterLocal(const char* name, const char* typeName, int dynamic)
{
    return CreateOXParameterLocal(name, TypeOfName(this, typeName), dynamic);
}

OXParameterOperation* OXContext::CreateOXParameterOperation(const char* name, OXGUID operation, OXGUID resultType,
                                                            OXGUID firstOperandType, OXGUID secondOperandType)
{
    // Options 0 equal OX_CREATE_NOCHECK, so the operation is made without a name check and is not
    // dynamic; unlike the parameter shortcuts, this one offers no choice.
    auto* created = static_cast<OXParameterOperation*>(CreateObject(OXCID_PARAMETEROPERATION, name, 0));
    // The new operation gets its function and types only through Reconstruct, which takes the
    // GUIDs directly, so they are not translated to type numbers here.
    if (created)
        created->Reconstruct(name, operation, resultType, firstOperandType, secondOperandType);
    return created;
}
