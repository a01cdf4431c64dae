#pragma once
// The system cursor's position as the input manager reads and sets it,
// through the window layer. A warp is noted, so that the mouse device does
// not report the motion SDL makes of it as the user's.
#include "OxDirectInput.h"

namespace OxPlatform {

struct POINT {
    LONG x;
    LONG y;
};

// Screen pixels; 0 for a null point.
BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

} // namespace OxPlatform
