/*
 * Turns style and placement requests with Win32 flag values into SDL window calls, and keeps the
 * styles in the window's record in step with them. A placement starts from a copy of the record
 * and the window's present rectangle, and builds the target rectangle from both. A child is at
 * most moved. A top-level window passes through its band, then full screen or a move, then raising
 * and showing; the band comes first because it helps decide on full screen.
 */
#include "OxWindowPlacement.h"

#include "OxDisplaySettings.h"
#include "OxWindow.h"
#include "OxWindowCreation.h"
#include "OxWindowRecords.h"
#include "OxWindowStyles.h"

#include <SDL.h>

#include <algorithm>

namespace OxPlatform {

namespace {

bool SameRectangle(const WindowRectangle& a, const WindowRectangle& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The display whose whole bounds the rectangle covers, or -1.
int DisplayCoveredBy(const WindowRectangle& rectangle)
{
    // Only an exact match counts: with a display of 1920 x 1080 at (0, 0), a rectangle of 1920 x
    // 1079 there gives -1.
    for (int display = 0; display < DisplayCount(); ++display) {
        WindowRectangle bounds{};
        if (GetDisplayBounds(display, bounds) && SameRectangle(bounds, rectangle))
            return display;
    }
    return -1;
}

// Where the window lies now, as a placement gives it: a child in its
// parent's client coordinates.
bool PlacedRectangle(void* window, const WindowRecord& record, WindowRectangle& rectangle)
{
    if (!GetWindowRectangle(window, rectangle))
        return false;
    if (!(record.style & WindowStyle::Child))
        return true;
    // The size is taken first because ScreenToClient rewrites left and top in place; right and
    // bottom are then rebuilt from it.
    const int width = rectangle.right - rectangle.left;
    const int height = rectangle.bottom - rectangle.top;
    if (!ScreenToClient(GetParent(window), rectangle.left, rectangle.top))
        return false;
    rectangle.right = rectangle.left + width;
    rectangle.bottom = rectangle.top + height;
    return true;
}

// The rectangle a placement asks for; what it does not give stays as now.
WindowRectangle Target(const WindowRectangle& current, int x, int y, int width, int height, uint32_t flags)
{
    WindowRectangle target = current;
    if (!(flags & WindowPlacementFlag::NoMove)) {
        target.left = x;
        target.top = y;
    }
    const bool sized = !(flags & WindowPlacementFlag::NoSize);
    // Right and bottom hang on the new corner, so a move alone keeps the size: 10,10 to 110,60
    // moved to (50, 20) with NoSize becomes 50,20 to 150,70. A negative size counts as 0.
    target.right = target.left + (sized ? std::max(0, width) : current.right - current.left);
    target.bottom = target.top + (sized ? std::max(0, height) : current.bottom - current.top);
    return target;
}

bool Move(void* window, const WindowRectangle& rectangle)
{
    return MoveWindow(window, rectangle.left, rectangle.top, rectangle.right - rectangle.left,
                      rectangle.bottom - rectangle.top, true);
}

// Full screen on the display the rectangle covers: SDL makes a window full
// screen on the display it lies on.
bool CoverDisplay(void* window, int display)
{
    if (!IsWindowFullscreen(window) && DisplayOfWindow(window) != display) {
        WindowRectangle current{};
        WindowRectangle bounds{};
        if (GetWindowRectangle(window, current) && GetDisplayBounds(display, bounds))
            MoveWindow(window, bounds.left, bounds.top, current.right - current.left, current.bottom - current.top,
                       true);
    }
    return SetWindowFullscreen(window, true);
}

} // namespace

bool SetWindowStyle(void* window, uint32_t style)
{
    WindowRecord record;
    if (!FindWindowRecord(window, record))
        return false;
    // A region stays a region and a top-level window stays top-level.
    style = (style & ~WindowStyle::Child) | (record.style & WindowStyle::Child);
    SetWindowRecordStyles(window, style, record.extendedStyle);
    if (style & WindowStyle::Child)
        return true;
    SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window));
    if (!native)
        return false;
    // Taken from the merged style: 0x00CC0000 (caption and sizing border) gives a frame that can
    // be sized, a bare Popup gives neither.
    const TopLevelStyle shown = TopLevelStyleOf(style);
    SDL_SetWindowBordered(native, shown.framed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(native, shown.resizable ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool GetWindowStyles(void* window, uint32_t& style, uint32_t& extendedStyle)
{
    WindowRecord record;
    if (!FindWindowRecord(window, record))
        return false;
    style = record.style;
    extendedStyle = record.extendedStyle;
    return true;
}

bool SetWindowPlacement(void* window, WindowBand band, int x, int y, int width, int height, uint32_t flags)
{
    WindowRecord record;
    WindowRectangle current{};
    if (!FindWindowRecord(window, record) || !PlacedRectangle(window, record, current))
        return false;
    WindowRectangle target = Target(current, x, y, width, height, flags);
    const bool moves = !SameRectangle(target, current);
    // A child is done here, so the band and the ShowWindow flag have no effect on it.
    if (record.style & WindowStyle::Child)
        return !moves || Move(window, target); // regions keep no stacking order

    SDL_Window* native = static_cast<SDL_Window*>(NativeWindowOf(window));
    if (!native)
        return false;
    const bool ordered = !(flags & WindowPlacementFlag::NoZOrder);
    // The record is a copy that SetWindowRecordStyles does not update, so the current bits are
    // carried in this local.
    uint32_t extendedStyle = record.extendedStyle;
    // Band Top leaves the topmost bit as recorded, and so does NoZOrder; the recorded bit then
    // still counts in the full screen choice below.
    if (ordered && band != WindowBand::Top) {
        const bool topmost = band == WindowBand::Topmost;
        extendedStyle = topmost ? extendedStyle | WindowExtendedStyle::Topmost
                                : extendedStyle & ~WindowExtendedStyle::Topmost;
        SetWindowRecordStyles(window, record.style, extendedStyle);
        SDL_SetWindowAlwaysOnTop(native, topmost ? SDL_TRUE : SDL_FALSE);
    }
    const bool framed = TopLevelStyleOf(record.style).framed;
    const bool topmost = (extendedStyle & WindowExtendedStyle::Topmost) != 0;
    const int covered = DisplayCoveredBy(target);
    bool placed = true;
    // Asked even when nothing moves, so a frameless window that already fills a display goes full
    // screen once it becomes topmost. One that is full screen and still frameless and topmost,
    // with an unchanged rectangle, falls through all three branches and stays as it is.
    if (!framed && topmost && covered >= 0) {
        placed = CoverDisplay(window, covered);
    } else if (IsWindowFullscreen(window) && (framed || !topmost || moves)) {
        // Back in its own rectangle first, which the parts not given keep.
        SetWindowFullscreen(window, false);
        // The first target was built from the full screen rectangle. With NoMove and NoSize it
        // would put the window back at that size, so it is built again from the rectangle read
        // after leaving.
        if (PlacedRectangle(window, record, current))
            target = Target(current, x, y, width, height, flags);
        placed = Move(window, target);
    } else if (moves) {
        placed = Move(window, target);
    }
    // Top and Topmost both raise the window; NotTopmost only takes it out of the always-on-top
    // state.
    if (ordered && band != WindowBand::NotTopmost)
        SDL_RaiseWindow(native);
    if (flags & WindowPlacementFlag::ShowWindow)
        ShowWindowOfClass(window, true);
    // Tells only whether the move or the full screen change worked, not the raising or showing.
    return placed;
}

} // namespace OxPlatform
