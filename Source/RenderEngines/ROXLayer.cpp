/*
 * Creates layers and registers class ID 51, including a default dependency setting for copying.
 */
#include "ROXLayer.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXLayer::CreateInstance(OXContext* context) { return new (std::nothrow) ROXLayer(context); }

void ROXLayer::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 50);
    OXClassRegisterDefaultOptions(m_ClassID, 1);
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

// Null goes with the count of 0 below: there is no index to ask for.
const char* ROXLayer::GetDependencies(int, int) { return nullptr; }

int ROXLayer::GetDependenciesCount(int) { return 0; }
