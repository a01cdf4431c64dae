/*
 * Registers class ID 35 with one notification source, a parameter GUID and a default for copying,
 * and reports its dependency name, Target, from a table.
 */
#include "ROXTargetCamera.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

OXObject* ROXTargetCamera::CreateInstance(OXContext* context) { return new (std::nothrow) ROXTargetCamera(context); }

void ROXTargetCamera::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x11D87565, 0x5D0B7989));
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

namespace {

// ROXTargetLight has a table of the same name and content; each is local to its source file.
constexpr const char* DependencyNames[] = {"Target"};

} // namespace

const char* ROXTargetCamera::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXTargetCamera::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
