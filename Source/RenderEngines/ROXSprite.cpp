/*
 * Registers class ID 28 with a parameter GUID and default options of 2; sprites report no
 * dependencies.
 */
#include "ROXSprite.h"

#include <new>

#include "OXClassRegistry.h"

OXObject* ROXSprite::CreateInstance(OXContext* context) { return new (std::nothrow) ROXSprite(context); }

void ROXSprite::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x577E2EA8, 0x5B901969));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

const char* ROXSprite::GetDependencies(int, int) { return nullptr; }

int ROXSprite::GetDependenciesCount(int) { return 0; }
