/*
 * Ties a platform critical section to the object's lifetime; entering and leaving both return 1
 * unconditionally.
 */
#include "NuMutex.h"

#include "OxThreads.h"

NuMutex::NuMutex() : m_CriticalSection(OxPlatform::CreateCriticalSection()) {}

NuMutex::~NuMutex() { OxPlatform::DestroyCriticalSection(m_CriticalSection); }

int NuMutex::EnterMutex()
{
    OxPlatform::EnterCriticalSection(m_CriticalSection);
    return 1;
}

int NuMutex::LeaveMutex()
{
    OxPlatform::LeaveCriticalSection(m_CriticalSection);
    return 1;
}
