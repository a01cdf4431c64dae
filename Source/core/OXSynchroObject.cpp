/*
 * Gives the synchronization class its id, display name, creation function and registration data.
 * Register makes three separate entries under m_ClassID: default options, an associated parameter
 * type and a request for notifications.
 */
#include "OXSynchroObject.h"

#include "OXClassRegistry.h"

OX_CLASSID OXSynchroObject::m_ClassID = 20;

OXSynchroObject::OXSynchroObject(OXContext* context, const char* name) : OXObject(context, name) {}

OXSynchroObject::~OXSynchroObject() = default;

OX_CLASSID OXSynchroObject::GetClassID() { return m_ClassID; }

OXObject* OXSynchroObject::CreateInstance(OXContext* context) { return new OXSynchroObject(context); }

const char* OXSynchroObject::GetClassNameA() { return "Synchronization Object"; }

void OXSynchroObject::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_REUSE);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x2314A763, 0xC2F49238));
    // The request names the class of behavioural objects, so it concerns that class and not this
    // one.
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXSynchroObject::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXSynchroObject::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXSynchroObject* OXSynchroObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXSynchroObject*>(object) : nullptr;
}
