/*
 * Holds the pointers to the current kernel tables and switches them when a back end is selected.
 * The pointers start at the reference tables, a selector is registered during static
 * initialization, and that selector later stores either the vector or the reference table into
 * each pointer. The stores are separate, so a concurrent reader can briefly see one table switched
 * and another not.
 */
#include "NuIntersectKernels.h"

#include "NuKernelSelection.h"

#include <atomic>

// Both variants of every table are constant data; a switch while a query
// runs elsewhere hands that query one complete variant or the other.
constinit std::atomic<const NuBoxQueryKernels*> NuBoxQueryKernelsSelected{ &NuBoxQueryKernelsReference };
// constinit sets the pointer before dynamic initializers run, so a query made from one of them
// already finds a valid table.
constinit std::atomic<const NuPlaneQueryKernels*> NuPlaneQueryKernelsSelected{ &NuPlaneQueryKernelsReference };
constinit std::atomic<const NuFaceQueryKernels*> NuFaceQueryKernelsSelected{ &NuFaceQueryKernelsReference };
constinit std::atomic<const NuFrustumQueryKernels*> NuFrustumQueryKernelsSelected{ &NuFrustumQueryKernelsReference };
constinit std::atomic<const NuSphereQueryKernels*> NuSphereQueryKernelsSelected{ &NuSphereQueryKernelsReference };

namespace {

// The comma expression exists for its side effect: initializing this bool performs the
// registration, and its value is just true.
[[maybe_unused]] const bool intersectionSelectorRegistered =
    (NuRegisterKernelSelector(NuKernelModule::Intersection, &NuSelectIntersectionKernels), true);

} // namespace

void NuSelectIntersectionKernels(int effectiveBackend)
{
    // Only 1 selects the reference code; any other value, 0 included, selects the vector code.
    const bool useVector = effectiveBackend != 1;
    NuBoxQueryKernelsSelected.store(useVector ? &NuBoxQueryKernelsVector : &NuBoxQueryKernelsReference,
                                    std::memory_order_relaxed);
    NuSelectPlaneKernels(useVector);
    NuSelectSphereKernels(useVector);
    NuSelectFrustumKernels(useVector);
    NuSelectFaceKernels(useVector);
}

void NuSelectPlaneKernels(bool useVector)
{
    // Relaxed order is enough because the tables are constant data, with nothing else to publish
    // alongside the pointer.
    NuPlaneQueryKernelsSelected.store(useVector ? &NuPlaneQueryKernelsVector : &NuPlaneQueryKernelsReference,
                                      std::memory_order_relaxed);
}

void NuSelectSphereKernels(bool useVector)
{
    NuSphereQueryKernelsSelected.store(useVector ? &NuSphereQueryKernelsVector : &NuSphereQueryKernelsReference,
                                       std::memory_order_relaxed);
}

void NuSelectFrustumKernels(bool useVector)
{
    NuFrustumQueryKernelsSelected.store(useVector ? &NuFrustumQueryKernelsVector : &NuFrustumQueryKernelsReference,
                                        std::memory_order_relaxed);
}

void NuSelectFaceKernels(bool useVector)
{
    NuFaceQueryKernelsSelected.store(useVector ? &NuFaceQueryKernelsVector : &NuFaceQueryKernelsReference,
                                     std::memory_order_relaxed);
}
