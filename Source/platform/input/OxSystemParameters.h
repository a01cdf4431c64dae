#pragma once
// The desktop settings the input manager reads.

namespace OxPlatform {

constexpr unsigned SPI_GETKEYBOARDSPEED = 0x000A;
constexpr unsigned SPI_GETKEYBOARDDELAY = 0x0016;

// Writes the setting into the unsigned int at value and answers nonzero;
// 0 for a setting that is not kept or a null value. The keyboard repeat
// answers the desktop defaults: delay 1 (500 ms) and speed 31 (about 30
// repeats a second).
int SystemParametersInfoA(unsigned action, unsigned parameter, void* value, unsigned updateFlags);

} // namespace OxPlatform
