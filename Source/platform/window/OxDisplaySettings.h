#pragma once
// The mode a display shows its full-screen windows, and which of our
// top-level windows are full screen. This is the one owner of mode
// changes: a program's request for a mode and a window made full screen
// (by the program, or by a device that draws into it) meet here, so the
// window shows the mode asked for whoever switched it.
//
// X11 and Wayland keep the desktop's colour depth: a request chooses a
// size, and the depth stays the desktop's. Without a screen (SDL's
// offscreen and dummy drivers) a full-screen window is placed over its
// display's bounds, which follow the mode asked for.
#include "OxDisplay.h"

namespace OxPlatform {

// Answers of a mode request, with the Win32 values.
constexpr int DisplayChangeSuccessful = 0;
constexpr int DisplayChangeFailed = -1;
constexpr int DisplayChangeBadMode = -2;

// Asks the primary display to show full-screen windows in the mode's size,
// or, with null, in the desktop's mode again. Windows full screen on it
// follow at once. A size the display does not offer is refused with
// DisplayChangeBadMode and changes nothing.
int ChangeDisplayMode(const DisplayMode* mode);

// The mode asked for the display; false while it shows the desktop's.
bool GetRequestedDisplayMode(int display, DisplayMode& mode);

bool IsWindowFullscreen(void* window);

// A full-screen window is not moved: the rectangle becomes the one it
// takes back when it leaves full screen. True when the window is full
// screen and kept the rectangle so.
bool KeepRectangleWhileFullscreen(void* window, const WindowRectangle& outer);

} // namespace OxPlatform
