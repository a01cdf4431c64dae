// Until the player exists this host proves the run-time layout: it loads
// NuMath and reports what the library found.
#include "NuMemory.h"

#include <cstdio>

int main()
{
    void* probe = NuNewAligned(64, 32);
    std::printf("NuMath loaded: aligned allocation %s\n", probe ? "works" : "failed");
    NuDeleteAligned(probe);
    return probe ? 0 : 1;
}
