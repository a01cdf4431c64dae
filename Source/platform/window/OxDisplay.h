#pragma once
// Displays (monitors) and their modes, over SDL's video displays. Displays
// are numbered from 0 in SDL's order; the first is the primary one.
#include "OxWindow.h"

#include <string>
#include <vector>

namespace OxPlatform {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0; // Hz
};

// At least 1: a machine whose video cannot start counts as one headless display.
int DisplayCount();
// True when the video driver draws nowhere a person sees (SDL's offscreen
// and dummy drivers) or cannot start at all.
bool IsHeadlessVideo();

// The mode the desktop runs in. An unknown refresh rate reads as 60 Hz.
bool GetDesktopDisplayMode(int display, DisplayMode& mode);
// The modes a full-screen window can ask for, largest first, each listed
// once. A headless display offers the common modes from 640x480 to
// 1920x1080 at 60 Hz.
std::vector<DisplayMode> ListDisplayModes(int display);
// Screen rectangle of the whole display, and of the part that windows use
// (without docks and panels).
bool GetDisplayBounds(int display, WindowRectangle& bounds);
bool GetDisplayWorkArea(int display, WindowRectangle& workArea);
// The display's name as the engine knows display devices: "\\.\DISPLAY1" for
// display 0, and so on.
std::string DisplayDeviceName(int display);
// The display that shows most of the window (0 for an unknown window).
int DisplayOfWindow(void* window);

// Makes the window's top-level window cover its display (true), in the mode
// asked for it (OxDisplaySettings.h), or returns it to the rectangle it had
// (false).
bool SetWindowFullscreen(void* window, bool fullscreen);

} // namespace OxPlatform
