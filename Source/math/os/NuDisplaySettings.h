#pragma once
// The display mode a full-screen program asks for, and the monitor a
// window lies on. X11 and Wayland keep the desktop's colour depth: a
// request chooses the size, and the depth stays the desktop's.
#include "NuRect.h"

// Answers of NuChangeDisplaySettings, the Win32 values.
enum NU_DISP_CHANGE : int { NU_DISP_CHANGE_SUCCESSFUL = 0, NU_DISP_CHANGE_FAILED = -1, NU_DISP_CHANGE_BADMODE = -2 };

// Asks the primary monitor to show full-screen windows at width x height
// (a temporary change, for this process); the depth is checked but kept.
int NuChangeDisplaySettings(int width, int height, int bitsPerPixel);
// Back to the desktop's mode.
int NuRestoreDisplaySettings();

// The screen rectangle of the monitor that shows most of the window, in the
// mode it shows now. 0 for a window that is not one of the program's.
int NuGetMonitorRect(void* window, OXRECT* rect);
// The primary monitor's work area: its screen rectangle without the docks
// and panels that windows keep clear of. 0 when no screen can be asked.
int NuGetWorkArea(OXRECT* rect);
