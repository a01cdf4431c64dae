/*
 * Supplies the class identity of behaviour pins: creation, registration and checked casting all go
 * through one class id, and the dependency queries are passed to OXObject.
 */
#include "OXBehaviorIO.h"

#include "OXClassRegistry.h"

OX_CLASSID OXBehaviorIO::m_ClassID = 9;

OXBehaviorIO::OXBehaviorIO(OXContext* context, const char* name) : OXObject(context, name) {}

OXBehaviorIO::~OXBehaviorIO() = default;

OX_CLASSID OXBehaviorIO::GetClassID() { return m_ClassID; }

OXObject* OXBehaviorIO::CreateInstance(OXContext* context) { return new OXBehaviorIO(context); }

const char* OXBehaviorIO::GetClassNameA() { return "Behavior IO"; }

void OXBehaviorIO::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXBehaviorIO::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXBehaviorIO::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

// A static_cast checks nothing at run time, so the class id test has to come first; an object that
// fails it gives null.
OXBehaviorIO* OXBehaviorIO::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXBehaviorIO*>(object) : nullptr;
}
