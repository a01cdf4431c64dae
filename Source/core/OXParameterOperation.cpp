/*
 * Provides the id, factory, registration and checked cast of parameter operations. It sits
 * directly under OXObject, beside OXParameter, and passes dependency queries to that base
 * unchanged.
 */
#include "OXParameterOperation.h"

#include "OXClassRegistry.h"

OX_CLASSID OXParameterOperation::m_ClassID = 4;

OXParameterOperation::OXParameterOperation(OXContext* context, const char* name) : OXObject(context, name) {}

OXParameterOperation::~OXParameterOperation() = default;

OX_CLASSID OXParameterOperation::GetClassID() { return m_ClassID; }

// The name is left at its default, null.
OXObject* OXParameterOperation::CreateInstance(OXContext* context) { return new OXParameterOperation(context); }

const char* OXParameterOperation::GetClassNameA() { return "Parameter Operation"; }

void OXParameterOperation::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXParameterOperation::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

// A dependency added to this class would have to change both this count and GetDependencies.
int OXParameterOperation::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXParameterOperation* OXParameterOperation::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameterOperation*>(object) : nullptr;
}
