#include "ROX2dEntity.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

namespace {

constexpr const char* DependencyNames[] = {"Material", "Children"};

} // namespace

OXObject* ROX2dEntity::CreateInstance(OXContext* context) { return new (std::nothrow) ROX2dEntity(context); }

void ROX2dEntity::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 30);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x181671E3, 0x1BDC1503));
    OXClassRegisterDefaultDependencies(m_ClassID, 3, OX_DEPENDENCIES_COPY);
    OXClassRegisterDefaultDependencies(m_ClassID, 3, OX_DEPENDENCIES_SAVE);
}

const char* ROX2dEntity::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROX2dEntity::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
