/*
 * Creates grids and registers their class, with a request for notifications from class 51.
 * Creation returns null when memory runs out.
 */
#include "ROXGrid.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXGrid::CreateInstance(OXContext* context) { return new (std::nothrow) ROXGrid(context); }

void ROXGrid::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 51);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5B8A05D5, 0x31EA28D4));
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

const char* ROXGrid::GetDependencies(int, int) { return nullptr; }

int ROXGrid::GetDependenciesCount(int) { return 0; }
