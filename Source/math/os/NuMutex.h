#pragma once
// A re-entrant lock: the thread that holds it may enter again and must
// leave as often as it entered.

namespace OxPlatform {
struct CriticalSection;
}

class NuMutex
{
public:
    NuMutex();
    ~NuMutex();
    NuMutex(const NuMutex&) = delete;
    NuMutex& operator=(const NuMutex&) = delete;

    int EnterMutex();
    int LeaveMutex();
    int operator++(int) { return EnterMutex(); }
    int operator--(int) { return LeaveMutex(); }

private:
    OxPlatform::CriticalSection* m_CriticalSection;
};
