/*
 * Creates animations and registers their class. Creation returns null when memory runs out, and
 * the dependency queries report none.
 */
#include "ROXAnimation.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXAnimation::CreateInstance(OXContext* context) { return new (std::nothrow) ROXAnimation(context); }

void ROXAnimation::Register()
{
    // 33 is the class ID of ROX3dEntity.
    OXClassNeedNotificationFrom(m_ClassID, 33);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5BFA474D, 0x19E60236));
}

const char* ROXAnimation::GetDependencies(int, int) { return nullptr; }

int ROXAnimation::GetDependenciesCount(int) { return 0; }
