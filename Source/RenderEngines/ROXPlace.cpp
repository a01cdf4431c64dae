/*
 * Registers class ID 22 with three notification sources and a parameter GUID, and answers
 * dependency queries from a table holding the one name Portals.
 */
#include "ROXPlace.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"
#include "ROXDependencyNames.h"

OXObject* ROXPlace::CreateInstance(OXContext* context) { return new (std::nothrow) ROXPlace(context); }

void ROXPlace::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassNeedNotificationFrom(m_ClassID, 21);
    OXClassNeedNotificationFrom(m_ClassID, 34);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x249530ED, 0x4C0865F3));
}

namespace {

constexpr const char* DependencyNames[] = {"Portals"};

} // namespace

// The mode is ignored for names, while GetDependenciesCount passes it on.
const char* ROXPlace::GetDependencies(int index, int) { return ROXDependencyName(DependencyNames, index); }

int ROXPlace::GetDependenciesCount(int mode) { return ROXDependencyCount(DependencyNames, mode); }
