#pragma once
// The one millisecond clock of the input devices: the stamps of their
// buffered events and the tick count the input manager compares them with.
#include <cstdint>

namespace OxPlatform {

// Milliseconds of the monotonic clock since the layer first read it, from
// 1 up (0 means "no time" to the engine's key stamps); wraps after 49 days
// as the system's tick count does.
uint32_t GetTickCount();

// Tests drive the clock; null restores the monotonic one.
typedef uint32_t (*TickCountSource)();
void SetTickCountSource(TickCountSource source);

} // namespace OxPlatform
