#pragma once
// Confining the cursor to a rectangle of the screen. SDL confines it to a
// rectangle of one window (pointer barriers on X11, which hold the motion
// of the devices; a program that warps the pointer is not held), so the
// rectangle must lie in the client area of one of our top-level windows.
#include "OxWindow.h"

namespace OxPlatform {

// With null the cursor is free again. False, and the cursor free, when no
// top-level window of ours holds the whole rectangle in its client area.
bool ClipCursor(const WindowRectangle* rectangle);

// The screen rectangle the cursor is held in; false while it is free.
bool GetCursorClip(WindowRectangle& rectangle);

} // namespace OxPlatform
