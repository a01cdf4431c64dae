/*
 * Passes cursor reads and moves to the window layer, bracketing each move with the hub's warp
 * notes.
 */
#include "OxInputCursor.h"

#include "NuCursorPosition.h"
#include "OxInputHub.h"

namespace OxPlatform {

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return 0;
    OXPOINT position = {0, 0};
    if (!NuGetCursorPos(&position))
        return 0;
    point->x = position.x;
    point->y = position.y;
    return 1;
}

BOOL SetCursorPos(int x, int y)
{
    InputHub& hub = InputHub::Instance();
    // Must precede the move, because SDL's motion can arrive during it.
    hub.BeginCursorWarp(x, y);
    const int moved = NuSetCursorPos(x, y);
    hub.EndCursorWarp();
    return moved ? 1 : 0;
}

} // namespace OxPlatform
