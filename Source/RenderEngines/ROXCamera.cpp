/*
 * Creates cameras and registers their class. Creation returns null when memory runs out, and the
 * dependency queries report none.
 */
#include "ROXCamera.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXCamera::CreateInstance(OXContext* context) { return new (std::nothrow) ROXCamera(context); }

void ROXCamera::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x3CF24D6F, 0x216204F9));
}

const char* ROXCamera::GetDependencies(int, int) { return nullptr; }

int ROXCamera::GetDependenciesCount(int) { return 0; }
