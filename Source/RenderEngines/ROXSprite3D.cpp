/*
 * Registers class ID 37 with materials as its notification source, and takes its one dependency
 * name, Material, from a local table.
 */
#include "ROXSprite3D.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

OXObject* ROXSprite3D::CreateInstance(OXContext* context) { return new (std::nothrow) ROXSprite3D(context); }

void ROXSprite3D::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 30);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x23C8061B, 0x70033A27));
    // Sets the default dependency value for the copy mode; no other mode is given one here.
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

namespace {

constexpr const char* DependencyNames[] = {"Material"};

} // namespace

const char* ROXSprite3D::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXSprite3D::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
