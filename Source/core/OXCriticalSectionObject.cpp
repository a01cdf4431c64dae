/*
 * Supplies the class identity of critical section objects. Creation, registration and casting use
 * one class id, and dependency queries are passed to OXObject.
 */
#include "OXCriticalSectionObject.h"

#include "OXClassRegistry.h"

OX_CLASSID OXCriticalSectionObject::m_ClassID = 49;

OXCriticalSectionObject::OXCriticalSectionObject(OXContext* context, const char* name) : OXObject(context, name) {}

OXCriticalSectionObject::~OXCriticalSectionObject() = default;

OX_CLASSID OXCriticalSectionObject::GetClassID() { return m_ClassID; }

OXObject* OXCriticalSectionObject::CreateInstance(OXContext* context) { return new OXCriticalSectionObject(context); }

const char* OXCriticalSectionObject::GetClassNameA() { return "Critical Section"; }

// Besides its options and parameter GUID, the class asks for notifications from behavioural
// objects, the kind of object that holds a section.
void OXCriticalSectionObject::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_REUSE);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x9438212A, 0xC2F4312C));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXCriticalSectionObject::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXCriticalSectionObject::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

// Returns null unless the class id test passes, since static_cast itself makes no check.
OXCriticalSectionObject* OXCriticalSectionObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXCriticalSectionObject*>(object) : nullptr;
}
