#include "OXGroup.h"

#include "OXClassRegistry.h"

OX_CLASSID OXGroup::m_ClassID = 23;

OXGroup::OXGroup(OXContext* context, const char* name) : OXSceneObject(context, name) {}

OXGroup::~OXGroup() = default;

OX_CLASSID OXGroup::GetClassID() { return m_ClassID; }

OXObject* OXGroup::CreateInstance(OXContext* context) { return new OXGroup(context); }

const char* OXGroup::GetClassNameA() { return "Group"; }

void OXGroup::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5C0F151B, 0x6F0547FD));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXGroup::GetDependencies(int index, int mode) { return OXSceneObject::GetDependencies(index, mode); }

int OXGroup::GetDependenciesCount(int mode) { return OXSceneObject::GetDependenciesCount(mode); }

OXGroup* OXGroup::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXGroup*>(object) : nullptr;
}
