#include "NuCoreKernels.h"

#include "NuKernelSelection.h"

#include <atomic>

namespace {

// Refers to the reference variant until the first selection.
constinit std::atomic<const NuCoreKernelTable*> currentCoreKernels{ &NuCoreKernelsReference };

} // namespace

const NuCoreKernelTable& NuCoreKernels() { return *currentCoreKernels.load(std::memory_order_acquire); }

void NuSelectCoreKernels(int effectiveBackend)
{
    currentCoreKernels.store(effectiveBackend == 1 ? &NuCoreKernelsReference : &NuCoreKernelsVector,
                             std::memory_order_release);
}
