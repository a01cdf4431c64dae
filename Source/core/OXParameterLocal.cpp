/*
 * Makes local parameters a class of their own, while type, owner and dependency lists come from
 * OXParameter. Through an OXParameter pointer the virtual GetClassID still gives 45, and Cast
 * tests for the same id.
 */
#include "OXParameterLocal.h"

#include "OXClassRegistry.h"

OX_CLASSID OXParameterLocal::m_ClassID = 45;

OXParameterLocal::OXParameterLocal(OXContext* context, const char* name) : OXParameter(context, name) {}

OXParameterLocal::~OXParameterLocal() = default;

OX_CLASSID OXParameterLocal::GetClassID() { return m_ClassID; }

OXObject* OXParameterLocal::CreateInstance(OXContext* context) { return new OXParameterLocal(context); }

const char* OXParameterLocal::GetClassNameA() { return "Parameter Local"; }

void OXParameterLocal::Register()
{
    // This m_ClassID hides the static of the same name in OXParameter, so the options go to 45 and
    // not to 46.
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXParameterLocal::GetDependencies(int index, int mode) { return OXParameter::GetDependencies(index, mode); }

int OXParameterLocal::GetDependenciesCount(int mode) { return OXParameter::GetDependenciesCount(mode); }

OXParameterLocal* OXParameterLocal::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameterLocal*>(object) : nullptr;
}
