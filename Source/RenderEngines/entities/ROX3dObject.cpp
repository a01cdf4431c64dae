/*
 * Ties the 3D object class to the class registry: creation that yields null when memory runs out,
 * an associated parameter, no dependencies, and a cast giving null for other classes.
 */
#include "ROX3dObject.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "OXSceneCast.h"

OXObject* ROX3dObject::CreateInstance(OXContext* context) { return new (std::nothrow) ROX3dObject(context); }

void ROX3dObject::Register() { OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x362E4DF8, 0x17443539)); }

const char* ROX3dObject::GetDependencies(int, int) { return nullptr; }

int ROX3dObject::GetDependenciesCount(int) { return 0; }

ROX3dObject* ROX3dObject::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? OXSceneCast<ROX3dObject>(object) : nullptr;
}
