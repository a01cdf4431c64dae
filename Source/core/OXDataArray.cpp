/*
 * Supplies the class identity of data arrays, which are behavioural objects themselves. Dependency
 * queries therefore go to OXBeObject, not straight to OXObject.
 */
#include "OXDataArray.h"

#include "OXClassRegistry.h"

OX_CLASSID OXDataArray::m_ClassID = 52;

OXDataArray::OXDataArray(OXContext* context, const char* name) : OXBeObject(context, name) {}

OXDataArray::~OXDataArray() = default;

OX_CLASSID OXDataArray::GetClassID() { return m_ClassID; }

OXObject* OXDataArray::CreateInstance(OXContext* context) { return new OXDataArray(context); }

const char* OXDataArray::GetClassNameA() { return "Array"; }

// Notifications are requested from OXCID_OBJECT, a wider class than the OXCID_BEOBJECT that groups
// register for.
void OXDataArray::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x024D52F1, 0x678223B2));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_OBJECT);
}

// The class adds no dependency options of its own.
const char* OXDataArray::GetDependencies(int index, int mode) { return OXBeObject::GetDependencies(index, mode); }

int OXDataArray::GetDependenciesCount(int mode) { return OXBeObject::GetDependenciesCount(mode); }

// The class id test guards the unchecked static_cast, and a mismatch returns null.
OXDataArray* OXDataArray::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXDataArray*>(object) : nullptr;
}
