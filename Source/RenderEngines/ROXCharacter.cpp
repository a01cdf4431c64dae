/*
 * Creates characters and registers their class, which listens to animations (16) and body parts
 * (42).
 */
#include "ROXCharacter.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

OXObject* ROXCharacter::CreateInstance(OXContext* context) { return new (std::nothrow) ROXCharacter(context); }

void ROXCharacter::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 16);
    OXClassNeedNotificationFrom(m_ClassID, 42);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x35985C64, 0x51AF1372));
    OXClassRegisterDefaultDependencies(m_ClassID, 1, OX_DEPENDENCIES_COPY);
}

const char* ROXCharacter::GetDependencies(int index, int mode)
{
    // Agrees with GetDependenciesCount: copy mode has one name, at index 0, and other modes have
    // none. Change both together.
    return index == 0 && mode == OX_DEPENDENCIES_COPY ? "Share Animations" : nullptr;
}

int ROXCharacter::GetDependenciesCount(int mode) { return mode == OX_DEPENDENCIES_COPY ? 1 : 0; }
