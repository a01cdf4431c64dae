/*
 * Maintains groups of behavioural objects. Membership is recorded on both sides: the group lists
 * the object, and the object is told through AddToGroup and RemoveFromGroup. Each group also takes
 * a global index from the object manager when built and returns it when destroyed.
 */
#include "OXGroup.h"

#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXObjectManager.h"

OX_CLASSID OXGroup::m_ClassID = 23;

namespace {

OXObjectManager* ObjectManagerOf(OXContext* context)
{
    return context ? static_cast<OXObjectManager*>(context->GetManagerByGuid(OBJECT_MANAGER_GUID)) : nullptr;
}

} // namespace

OXGroup::OXGroup(OXContext* context, const char* name) : OXBeObject(context, name)
{
    if (OXObjectManager* objects = ObjectManagerOf(context))
        m_GroupIndex = static_cast<int>(objects->GetGroupGlobalIndex());
}

OXGroup::~OXGroup()
{
    // The index goes back only if a manager is found and the index is not negative.
    if (OXObjectManager* objects = ObjectManagerOf(m_Context); objects && m_GroupIndex >= 0)
        objects->ReleaseGroupGlobalIndex(static_cast<uint32_t>(m_GroupIndex));
}

// Null and the group itself are refused, and an object already present is reported without being
// added twice.
OXERROR OXGroup::AddObject(OXBeObject* object)
{
    if (!object || object == this)
        return OXERR_INVALIDPARAMETER;
    if (m_ObjectArray.IsHere(object))
        return OXERR_ALREADYPRESENT;
    m_ObjectArray.PushBack(object);
    object->AddToGroup(this);
    return OX_OK;
}

// Returns the object when it was a member, else null. The object is told only after it has left
// the array, so a non-member is never notified.
OXBeObject* OXGroup::RemoveObject(OXBeObject* object)
{
    if (!object || !m_ObjectArray.Remove(object))
        return nullptr;
    object->RemoveFromGroup(this);
    return object;
}

// Valid indices run from 0 to the size minus 1; others return null.
OXBeObject* OXGroup::GetObject(int index) const
{
    if (index < 0 || index >= m_ObjectArray.Size())
        return nullptr;
    return static_cast<OXBeObject*>(m_ObjectArray[index]);
}

OX_CLASSID OXGroup::GetClassID() { return m_ClassID; }

OXObject* OXGroup::CreateInstance(OXContext* context) { return new OXGroup(context); }

const char* OXGroup::GetClassNameA() { return "Group"; }

void OXGroup::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5C0F151B, 0x6F0547FD));
    OXClassNeedNotificationFrom(m_ClassID, OXCID_BEOBJECT);
}

// The class adds no dependency options of its own.
const char* OXGroup::GetDependencies(int index, int mode) { return OXBeObject::GetDependencies(index, mode); }

int OXGroup::GetDependenciesCount(int mode) { return OXBeObject::GetDependenciesCount(mode); }

// Returns null when the class id test fails, as static_cast would not notice a wrong type.
OXGroup* OXGroup::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXGroup*>(object) : nullptr;
}
