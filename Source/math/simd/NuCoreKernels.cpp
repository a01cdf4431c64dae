/*
 * Keeps the pointer to the current kernel table; it is stored with release order and loaded with
 * acquire order, so readers need no lock during a switch.
 */
#include "NuCoreKernels.h"

#include "NuKernelSelection.h"

#include <atomic>

// Refers to the reference variant until the first selection.
constinit std::atomic<const NuCoreKernelTable*> NuCurrentCoreKernels{ &NuCoreKernelsReference };

const NuCoreKernelTable& NuCoreKernels() { return *NuCurrentCoreKernels.load(std::memory_order_acquire); }

void NuSelectCoreKernels(int effectiveBackend)
{
    NuCurrentCoreKernels.store(effectiveBackend == 1 ? &NuCoreKernelsReference : &NuCoreKernelsVector,
                               std::memory_order_release);
}
