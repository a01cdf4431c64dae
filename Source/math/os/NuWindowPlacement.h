#pragma once
// Window styles and placement in the stacking order, repainting at once,
// and confining the cursor, over the platform's windows, with the Win32
// values. A window without a frame placed in the topmost band over the
// whole of a monitor shows full screen on it, as the desktop treats such a
// window; taken out of the band, given a frame or placed elsewhere it
// shows in its window again.
#include <cstdint>

#include "NuRect.h"

// Where NuSetWindowPos puts the window in the stacking order.
enum NU_WINDOW_INSERT_AFTER : intptr_t { NU_HWND_TOP = 0, NU_HWND_TOPMOST = -1, NU_HWND_NOTOPMOST = -2 };

enum NU_WINDOWPOS_FLAG : uint32_t {
    NU_SWP_NOSIZE = 0x0001,
    NU_SWP_NOMOVE = 0x0002,
    NU_SWP_NOZORDER = 0x0004,
    NU_SWP_FRAMECHANGED = 0x0020,
    NU_SWP_SHOWWINDOW = 0x0040,
    NU_SWP_NOOWNERZORDER = 0x0200
};

// The styles of a window made from a class (NU_WS_* of NuWindowMessages.h);
// the frame follows the style at once. 0 for any other window.
int NuSetWindowStyle(void* window, uint32_t style);
uint32_t NuGetWindowStyle(void* window);
uint32_t NuGetWindowExStyle(void* window);

// The outer rectangle: screen coordinates for a top-level window, the
// parent's client coordinates for a child. Nonzero on success.
int NuSetWindowPos(void* window, NU_WINDOW_INSERT_AFTER insertAfter, int x, int y, int width, int height,
                   uint32_t flags);

// Sends the window NU_WM_PAINT at once.
int NuUpdateWindow(void* window);

// Confines the cursor to a screen rectangle that lies in the client area
// of one of the program's windows; null frees it. Nonzero on success.
int NuClipCursor(const OXRECT* rect);
// The rectangle the cursor is confined to; 0 while it is free.
int NuGetClipCursor(OXRECT* rect);
