/*
 * Supplies the class identity of behaviour links. The static functions create, register and cast a
 * link by one class id, while dependency queries are answered by OXObject.
 */
#include "OXBehaviorLink.h"

#include "OXClassRegistry.h"

OX_CLASSID OXBehaviorLink::m_ClassID = 6;

OXBehaviorLink::OXBehaviorLink(OXContext* context, const char* name) : OXObject(context, name) {}

OXBehaviorLink::~OXBehaviorLink() = default;

OX_CLASSID OXBehaviorLink::GetClassID() { return m_ClassID; }

OXObject* OXBehaviorLink::CreateInstance(OXContext* context) { return new OXBehaviorLink(context); }

const char* OXBehaviorLink::GetClassNameA() { return "Behavior Link"; }

void OXBehaviorLink::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXBehaviorLink::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXBehaviorLink::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

// The class id is tested before the cast, because static_cast would accept any OXObject; a
// mismatch returns null.
OXBehaviorLink* OXBehaviorLink::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXBehaviorLink*>(object) : nullptr;
}
