#pragma once
// The monotonic clock in nanoseconds. Served by the vDSO, so reading it
// does not enter the kernel.
#include <cstdint>

namespace OxPlatform {

uint64_t MonotonicNanoseconds();

} // namespace OxPlatform
