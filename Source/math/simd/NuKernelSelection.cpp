/*
 * Keeps one selector per module and the last applied back end under one mutex, so registering and
 * applying may come in either order. Selectors are called with that mutex held, so a selector must
 * not call either function here.
 */
#include "NuKernelSelection.h"

#include <array>
#include <mutex>

namespace {

constexpr int kModuleCount = 5;

struct SelectorRegistry
{
    std::mutex mutex;
    std::array<NuKernelSelector, kModuleCount> selectors{};
    int appliedBackend = 0; // 0: no back end applied yet
};

SelectorRegistry& Registry()
{
    // Built on first use, so static initialisers elsewhere can register whatever their order.
    static SelectorRegistry registry;
    return registry;
}

} // namespace

void NuRegisterKernelSelector(NuKernelModule module, NuKernelSelector selector)
{
    const int index = static_cast<int>(module);
    if (index < 0 || index >= kModuleCount || !selector)
        return;
    SelectorRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.selectors[index] = selector;
    if (registry.appliedBackend != 0)
        selector(registry.appliedBackend);
}

void NuRunKernelSelectors(int effectiveBackend)
{
    SelectorRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    registry.appliedBackend = effectiveBackend;
    for (NuKernelSelector selector : registry.selectors)
        if (selector)
            selector(effectiveBackend);
}
