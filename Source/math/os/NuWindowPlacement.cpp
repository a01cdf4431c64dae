/*
 * Passes window style, placement, repaint and cursor confinement calls on to OxPlatform, turning
 * its results into the 1, 0 and OXRECT values of the public functions. No state is kept here, so
 * what a later call reports comes from the platform's own records.
 */
#include "NuWindowPlacement.h"

#include "NuWindowMessages.h"
#include "OxCursorClip.h"
#include "OxMessageQueue.h"
#include "OxWindowPlacement.h"
#include "OxWindowRecords.h"

int NuSetWindowStyle(void* window, uint32_t style) { return OxPlatform::SetWindowStyle(window, style) ? 1 : 0; }

uint32_t NuGetWindowStyle(void* window)
{
    uint32_t style = 0;
    uint32_t extendedStyle = 0;
    // A failed lookup returns 0, which a caller cannot tell from a window whose style is 0.
    return OxPlatform::GetWindowStyles(window, style, extendedStyle) ? style : 0;
}

uint32_t NuGetWindowExStyle(void* window)
{
    uint32_t style = 0;
    uint32_t extendedStyle = 0;
    return OxPlatform::GetWindowStyles(window, style, extendedStyle) ? extendedStyle : 0;
}

int NuSetWindowPos(void* window, NU_WINDOW_INSERT_AFTER insertAfter, int x, int y, int width, int height,
                   uint32_t flags)
{
    // Anything but the two topmost values, NU_HWND_TOP included, keeps the Top band.
    OxPlatform::WindowBand band = OxPlatform::WindowBand::Top;
    if (insertAfter == NU_HWND_TOPMOST)
        band = OxPlatform::WindowBand::Topmost;
    else if (insertAfter == NU_HWND_NOTOPMOST)
        band = OxPlatform::WindowBand::NotTopmost;
    return OxPlatform::SetWindowPlacement(window, band, x, y, width, height, flags) ? 1 : 0;
}

int NuUpdateWindow(void* window)
{
    OxPlatform::WindowRecord record;
    // The record's contents are not used; the lookup only keeps the message from going to an
    // unknown window.
    if (!OxPlatform::FindWindowRecord(window, record))
        return 0;
    OxPlatform::SendWindowMessage(window, NU_WM_PAINT, 0, 0);
    return 1;
}

int NuClipCursor(const OXRECT* rect)
{
    if (!rect)
        return OxPlatform::ClipCursor(nullptr) ? 1 : 0;
    const OxPlatform::WindowRectangle rectangle{ rect->left, rect->top, rect->right, rect->bottom };
    return OxPlatform::ClipCursor(&rectangle) ? 1 : 0;
}

int NuGetClipCursor(OXRECT* rect)
{
    OxPlatform::WindowRectangle rectangle{};
    // On failure the caller's rectangle is left as it was.
    if (!rect || !OxPlatform::GetCursorClip(rectangle))
        return 0;
    *rect = OXRECT{ rectangle.left, rectangle.top, rectangle.right, rectangle.bottom };
    return 1;
}
