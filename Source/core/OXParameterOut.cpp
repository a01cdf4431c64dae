/*
 * Makes output parameters a class of their own on top of OXParameter, which supplies type, owner
 * and dependency lists. GetClassID, Register and Cast use this class's id, 3, and not the 46 of
 * the base.
 */
#include "OXParameterOut.h"

#include "OXClassRegistry.h"

OX_CLASSID OXParameterOut::m_ClassID = 3;

OXParameterOut::OXParameterOut(OXContext* context, const char* name) : OXParameter(context, name) {}

OXParameterOut::~OXParameterOut() = default;

OX_CLASSID OXParameterOut::GetClassID() { return m_ClassID; }

OXObject* OXParameterOut::CreateInstance(OXContext* context) { return new OXParameterOut(context); }

const char* OXParameterOut::GetClassNameA() { return "Parameter Out"; }

void OXParameterOut::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXParameterOut::GetDependencies(int index, int mode) { return OXParameter::GetDependencies(index, mode); }

int OXParameterOut::GetDependenciesCount(int mode) { return OXParameter::GetDependenciesCount(mode); }

OXParameterOut* OXParameterOut::Cast(OXObject* object)
{
    // A plain OXParameter fails the class test and gives null, so the downcast is reached for
    // outputs alone.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXParameterOut*>(object) : nullptr;
}
