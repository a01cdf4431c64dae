/*
 * Implements the class-level side of parameters: id, factory, registration and checked cast.
 * OXParameterLocal and OXParameterOut build on this constructor and send their dependency queries
 * here, from where they go on to OXObject.
 */
#include "OXParameter.h"

#include "OXClassRegistry.h"

OX_CLASSID OXParameter::m_ClassID = 46;

OXParameter::OXParameter(OXContext* context, const char* name) : OXObject(context, name) {}

OXParameter::~OXParameter() = default;

OX_CLASSID OXParameter::GetClassID() { return m_ClassID; }

OXObject* OXParameter::CreateInstance(OXContext* context) { return new OXParameter(context); }

const char* OXParameter::GetClassNameA() { return "Parameter"; }

void OXParameter::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
    // An owner can be any OXObject, and the request names that base class.
    OXClassNeedNotificationFrom(m_ClassID, OXCID_OBJECT);
}

// The class adds no dependency options of its own.
const char* OXParameter::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXParameter::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXParameter* OXParameter::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameter*>(object) : nullptr;
}
