/*
 * Gives this class its id, factory, registration and checked cast, while dependency lists come
 * from OXObject. GetClassID, Register and Cast all read m_ClassID, so they agree on one id.
 */
#include "OXInterfaceObjectManager.h"

#include "OXClassRegistry.h"

OX_CLASSID OXInterfaceObjectManager::m_ClassID = 48;

OXInterfaceObjectManager::OXInterfaceObjectManager(OXContext* context, const char* name) : OXObject(context, name) {}

OXInterfaceObjectManager::~OXInterfaceObjectManager() = default;

OX_CLASSID OXInterfaceObjectManager::GetClassID() { return m_ClassID; }

OXObject* OXInterfaceObjectManager::CreateInstance(OXContext* context) { return new OXInterfaceObjectManager(context); }

const char* OXInterfaceObjectManager::GetClassNameA() { return "LumivoreInterfaceObject"; }

void OXInterfaceObjectManager::Register()
{
    // Sets the default options only; no associated parameter or notification is asked for here.
    OXClassRegisterDefaultOptions(m_ClassID, OX_CLASSOPTION_NOCHECK);
}

// The class adds no dependency options of its own.
const char* OXInterfaceObjectManager::GetDependencies(int index, int mode) { return OXObject::GetDependencies(index, mode); }

int OXInterfaceObjectManager::GetDependenciesCount(int mode) { return OXObject::GetDependenciesCount(mode); }

OXInterfaceObjectManager* OXInterfaceObjectManager::Cast(OXObject* object)
{
    // The class test has to come first, because static_cast checks nothing at run time.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXInterfaceObjectManager*>(object) : nullptr;
}
