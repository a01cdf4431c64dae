/*
 * Passes the focus question to the platform layer, answering 1 or 0.
 */
#include "NuWindowFocus.h"

#include "OxWindowFocus.h"

int NuHasKeyboardFocus(void* window) { return OxPlatform::HasKeyboardFocus(window) ? 1 : 0; }
