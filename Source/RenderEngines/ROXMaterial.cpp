/*
 * Registers class ID 30 and answers dependency queries from one table of names, here the single
 * entry Texture.
 */
#include "ROXMaterial.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

OXObject* ROXMaterial::CreateInstance(OXContext* context) { return new (std::nothrow) ROXMaterial(context); }

void ROXMaterial::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 31);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x55AB12CD, 0x22AE6A8B));
    OXClassRegisterDefaultOptions(m_ClassID, 2);
}

namespace {

// The unnamed namespace keeps the table local, so other classes' source files can use the same
// name for their own lists.
constexpr const char* DependencyNames[] = {"Texture"};

} // namespace

const char* ROXMaterial::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXMaterial::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
