/*
 * Reads and moves the cursor through the platform layer; a failed read leaves the caller's point
 * unchanged.
 */
#include "NuCursorPosition.h"

#include "OxCursorPosition.h"

int NuGetCursorPos(OXPOINT* point)
{
    if (!point)
        return 0;
    int x = 0;
    int y = 0;
    if (!OxPlatform::GetCursorPosition(x, y))
        return 0;
    point->x = x;
    point->y = y;
    return 1;
}

int NuSetCursorPos(int x, int y) { return OxPlatform::SetCursorPosition(x, y) ? 1 : 0; }
