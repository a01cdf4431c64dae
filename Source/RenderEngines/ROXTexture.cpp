/*
 * Creates textures, registers their class's parameter and options, and reports no dependencies;
 * creation yields null, not an exception, when the allocation fails.
 */
#include "ROXTexture.h"

#include <new>

#include "OXClassRegistry.h"

OXObject* ROXTexture::CreateInstance(OXContext* context) { return new (std::nothrow) ROXTexture(context); }

void ROXTexture::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x155B2870, 0x183679F8));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

const char* ROXTexture::GetDependencies(int, int) { return nullptr; }

int ROXTexture::GetDependenciesCount(int) { return 0; }
