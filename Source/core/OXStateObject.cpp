/*
 * Gives the state class its id, display name, creation function, default options and associated
 * parameter type. Register ties the options and the parameter type to m_ClassID, so the id must
 * hold its final value before Register runs.
 */
#include "OXStateObject.h"

#include "OXClassRegistry.h"

OX_CLASSID OXStateObject::m_ClassID = 5;

OXStateObject::OXStateObject(OXContext* context, const char* name) : OXObject(context, name) {}

OXStateObject::~OXStateObject() = default;

OX_CLASSID OXStateObject::GetClassID() { return m_ClassID; }

OXObject* OXStateObject::CreateInstance(OXContext* context) { return new OXStateObject(context); }

const char* OXStateObject::GetClassNameA() { return "State"; }

void OXStateObject::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_REUSE);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0xABE13353, 0xA2834124));
}

// The class adds no dependency options of its own.
const char* OXStateObject::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXStateObject::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXStateObject* OXStateObject::Cast(OXObject* object)
{
    // An object of an unrelated class gives null, so the caller has to test the result.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXStateObject*>(object) : nullptr;
}
