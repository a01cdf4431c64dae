/*
 * Hooks class ID 18 into the class registry, with a creator that yields null when memory runs out
 * and an empty dependency list.
 */
#include "ROXKeyedAnimation.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXKeyedAnimation::CreateInstance(OXContext* context) { return new (std::nothrow) ROXKeyedAnimation(context); }

void ROXKeyedAnimation::Register()
{
    // 15 is the class ID that ROXObjectAnimation declares.
    OXClassNeedNotificationFrom(m_ClassID, 15);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x5BFA474D, 0x19E60236));
}

const char* ROXKeyedAnimation::GetDependencies(int, int) { return nullptr; }

int ROXKeyedAnimation::GetDependenciesCount(int) { return 0; }
