/*
 * Registers class ID 39 with the same notification source and copy default as ROXTargetCamera, but
 * its own parameter GUID.
 */
#include "ROXTargetLight.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

OXObject* ROXTargetLight::CreateInstance(OXContext* context) { return new (std::nothrow) ROXTargetLight(context); }

void ROXTargetLight::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x4E5F22FC, 0x194709D4));
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

namespace {

// Both dependency functions read this table, so a name added here reaches the list and the count
// together.
constexpr const char* DependencyNames[] = {"Target"};

} // namespace

const char* ROXTargetLight::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXTargetLight::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
