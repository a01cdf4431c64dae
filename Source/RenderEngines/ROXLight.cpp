/*
 * Creates lights on request and registers class ID 38 with one parameter GUID, no notification
 * sources and no dependencies.
 */
#include "ROXLight.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXLight::CreateInstance(OXContext* context) { return new (std::nothrow) ROXLight(context); }

void ROXLight::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4B6D412F, 0x5D1E1416));
}

const char* ROXLight::GetDependencies(int, int) { return nullptr; }

int ROXLight::GetDependenciesCount(int) { return 0; }
