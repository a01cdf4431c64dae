/*
 * Registers class ID 15 with two notification sources, a parameter GUID and default options of 1,
 * and lists no dependencies.
 */
#include "ROXObjectAnimation.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXObjectAnimation::CreateInstance(OXContext* context) { return new (std::nothrow) ROXObjectAnimation(context); }

void ROXObjectAnimation::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 33);
    // 15 is this class's own ID, so it asks for notifications from its own kind.
    OXClassNeedNotificationFrom(m_ClassID, 15);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x43476550, 0x11E52C0E));
    OXClassRegisterDefaultOptions(m_ClassID, 1);
}

const char* ROXObjectAnimation::GetDependencies(int, int) { return nullptr; }

int ROXObjectAnimation::GetDependenciesCount(int) { return 0; }
