/*
 * Provides the id, factory, registration and checked cast of parameter inputs. The class derives
 * from OXObject and not from OXParameter, so it has neither the type index nor the owner field of
 * that class.
 */
#include "OXParameterIn.h"

#include "OXClassRegistry.h"

OX_CLASSID OXParameterIn::m_ClassID = 2;

OXParameterIn::OXParameterIn(OXContext* context, const char* name) : OXObject(context, name) {}

OXParameterIn::~OXParameterIn() = default;

OX_CLASSID OXParameterIn::GetClassID() { return m_ClassID; }

OXObject* OXParameterIn::CreateInstance(OXContext* context) { return new OXParameterIn(context); }

const char* OXParameterIn::GetClassNameA() { return "Parameter In"; }

void OXParameterIn::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_PARAMETERIN);
    // An input is not an OXParameter in the class tree, so inputs and parameters are each named as
    // a source.
    OXClassNeedNotificationFrom(m_ClassID, OXCID_PARAMETER);
}

// The class adds no dependency options of its own.
const char* OXParameterIn::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXParameterIn::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXParameterIn* OXParameterIn::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameterIn*>(object) : nullptr;
}
