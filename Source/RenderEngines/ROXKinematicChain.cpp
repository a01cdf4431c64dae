/*
 * Registers class ID 13 with two notification sources, a parameter GUID and default options of 1,
 * and reports no dependencies.
 */
#include "ROXKinematicChain.h"

#include <new>

#include "OXClassRegistry.h"
#include "OXDependencies.h"

// The nothrow form turns a failed allocation into a null result instead of an exception.
OXObject* ROXKinematicChain::CreateInstance(OXContext* context) { return new (std::nothrow) ROXKinematicChain(context); }

void ROXKinematicChain::Register()
{
    OXClassNeedNotificationFrom(m_ClassID, 42);
    OXClassNeedNotificationFrom(m_ClassID, 40);
    OXClassRegisterAssociatedParameter(m_ClassID, OXGUID(0x305B4E1C, 0x3DA07AE6));
    OXClassRegisterDefaultOptions(m_ClassID, 1);
}

const char* ROXKinematicChain::GetDependencies(int, int) { return nullptr; }

int ROXKinematicChain::GetDependenciesCount(int) { return 0; }
