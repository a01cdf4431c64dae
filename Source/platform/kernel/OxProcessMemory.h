#pragma once
// How much memory the process holds.
#include <cstdint>

namespace OxPlatform {

// The most resident memory the process has held since it started, in
// bytes; 0 when the system does not tell.
uint64_t PeakResidentBytes();

} // namespace OxPlatform
