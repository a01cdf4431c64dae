/*
 * Passes display mode and screen rectangle requests to the platform layer and converts its
 * answers. The rectangle functions write the caller's rect only on success.
 */
#include "NuDisplaySettings.h"

#include "OxDisplay.h"
#include "OxDisplaySettings.h"

int NuChangeDisplaySettings(int width, int height, int bitsPerPixel)
{
    // Only the depth is checked here; width and height go on unchecked.
    if (bitsPerPixel <= 0)
        return NU_DISP_CHANGE_BADMODE;
    OxPlatform::DisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.bitsPerPixel = bitsPerPixel;
    return OxPlatform::ChangeDisplayMode(&mode);
}

// A null mode stands for the desktop's own.
int NuRestoreDisplaySettings() { return OxPlatform::ChangeDisplayMode(nullptr); }

int NuGetMonitorRect(void* window, OXRECT* rect)
{
    OxPlatform::WindowRectangle bounds{};
    // The window is checked before its display is looked up.
    if (!rect || !OxPlatform::IsWindow(window) ||
        !OxPlatform::GetDisplayBounds(OxPlatform::DisplayOfWindow(window), bounds))
        return 0;
    *rect = OXRECT{ bounds.left, bounds.top, bounds.right, bounds.bottom };
    return 1;
}

int NuGetWorkArea(OXRECT* rect)
{
    OxPlatform::WindowRectangle area{};
    constexpr int PrimaryDisplay = 0;
    if (!rect || !OxPlatform::GetDisplayWorkArea(PrimaryDisplay, area))
        return 0;
    *rect = OXRECT{ area.left, area.top, area.right, area.bottom };
    return 1;
}
