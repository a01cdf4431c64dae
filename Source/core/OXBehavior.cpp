/*
 * Gives behaviours their class identity, their registration and the ordering by priority. Register
 * ties the class id to its options and parameter GUID, and Cast tests objects against that same
 * id. Owner and priority are plain stored values.
 */
#include "OXBehavior.h"

#include "OXClassRegistry.h"

OX_CLASSID OXBehavior::m_ClassID = 8;

OXBehavior::OXBehavior(OXContext* context, const char* name) : OXSceneObject(context, name) {}

OXBehavior::~OXBehavior() = default;

OX_CLASSID OXBehavior::GetClassID() { return m_ClassID; }

OXERROR OXBehavior::SetOwner(OXBeObject* owner, int)
{
    m_Owner = owner;
    return OX_OK;
}

int OXBehavior::Execute(float) { return 0; }

int OXBehavior::CallSubBehaviorsCallbackFunction(uint32_t, OXGUID*) { return 0; }

// The arguments point at array elements that are themselves behaviour pointers, hence the double
// indirection. With priorities 5 and 10 the result is 10 - 5 = 5, which is positive, so the second
// sorts first. A null entry compares equal to anything.
int OXBehavior::ComparePriority(const void* first, const void* second)
{
    const OXBehavior* left = first ? *static_cast<OXBehavior* const*>(first) : nullptr;
    const OXBehavior* right = second ? *static_cast<OXBehavior* const*>(second) : nullptr;
    if (!left || !right)
        return 0;
    return right->m_Priority - left->m_Priority;
}

OXObject* OXBehavior::CreateInstance(OXContext* context) { return new OXBehavior(context); }

const char* OXBehavior::GetClassNameA() { return "Behavior"; }

void OXBehavior::Register()
{
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x286B19DB, 0x21185D4F));
}

// The class adds no dependency options of its own.
const char* OXBehavior::GetDependencies(int index, int mode) { return OXSceneObject::GetDependencies(index, mode); }

int OXBehavior::GetDependenciesCount(int mode) { return OXSceneObject::GetDependenciesCount(mode); }

OXBehavior* OXBehavior::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXBehavior*>(object) : nullptr;
}
