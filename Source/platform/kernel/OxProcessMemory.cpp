#include "OxProcessMemory.h"

#include <sys/resource.h>

namespace OxPlatform {

uint64_t PeakResidentBytes()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0 || usage.ru_maxrss < 0)
        return 0;
    // Linux counts it in kibibytes.
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024u;
}

} // namespace OxPlatform
