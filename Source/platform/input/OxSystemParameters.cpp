/*
 * Answers the two keyboard repeat settings with fixed values, whatever the desktop is set to. The
 * unnamed parameters have no effect, and a null value is refused before anything is written.
 */
#include "OxSystemParameters.h"

namespace OxPlatform {

namespace {
constexpr unsigned defaultKeyboardDelay = 1;
constexpr unsigned defaultKeyboardSpeed = 31;
} // namespace

int SystemParametersInfoA(unsigned action, unsigned, void* value, unsigned)
{
    if (!value)
        return 0;
    switch (action) {
    case SPI_GETKEYBOARDDELAY:
        *static_cast<unsigned*>(value) = defaultKeyboardDelay;
        return 1;
    case SPI_GETKEYBOARDSPEED:
        *static_cast<unsigned*>(value) = defaultKeyboardSpeed;
        return 1;
    default:
        return 0;
    }
}

} // namespace OxPlatform
