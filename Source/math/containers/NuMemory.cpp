#include "NuMemory.h"

#include "OxProcessMemory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

void* mynew(size_t size) { return ::operator new(size, std::nothrow); }

void* mynewarray(size_t size) { return ::operator new(size, std::nothrow); }

// Both allocations come from the one scalar global operator, so a block
// may be released by either release function.
void mydelete(void* block) { ::operator delete(block); }

void mydeletearray(void* block) { ::operator delete(block); }

namespace {

size_t EffectiveAlignment(size_t alignment)
{
    if (alignment < 8)
        return 8;
    size_t power = 8;
    while (power != 0 && power < alignment)
        power <<= 1;
    return power;
}

} // namespace

void* NuNewAligned(size_t size, size_t alignment)
{
    const size_t effective = EffectiveAlignment(alignment);
    // Rounding a size this large would wrap to a small block.
    if (effective == 0 || size > SIZE_MAX - effective)
        return nullptr;
    // aligned_alloc wants the size to be a multiple of the alignment.
    const size_t rounded = (size + effective - 1) / effective * effective;
    return std::aligned_alloc(effective, rounded == 0 ? effective : rounded);
}

void NuDeleteAligned(void* block) { std::free(block); }

uint64_t NuGetPeakMemoryUsage() { return OxPlatform::PeakResidentBytes(); }
