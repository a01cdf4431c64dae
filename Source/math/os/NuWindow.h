#pragma once
// Window functions over the platform's windows. A window is an opaque
// handle; every function fails (0 or null) for a handle that names no live
// window. Coordinates are screen pixels, or a parent's client pixels for a
// child window's position.
#include "NuRect.h"

// Windows of our own. A top-level window has a frame on the screen; a
// child window is a region of its parent's client area.
void* NuCreateWindow(const char* title, int x, int y, int clientWidth, int clientHeight);
void* NuCreateChildWindow(void* parent, int x, int y, int width, int height);
// Destroys the window and every window below it; nonzero on success.
int NuDestroyWindow(void* window);

int NuClientToScreen(void* window, OXPOINT* point);
int NuScreenToClient(void* window, OXPOINT* point);
int NuGetClientRect(void* window, OXRECT* rect);
int NuGetWindowRect(void* window, OXRECT* rect);
int NuMoveWindow(void* window, int x, int y, int width, int height, int repaint);
void* NuGetParent(void* window);
// The previous parent, or null (also when the window had none).
void* NuSetParent(void* child, void* newParent);
void* NuWindowFromPoint(OXPOINT point);

// Message box types and results, as the engine passes and expects them.
enum NU_MESSAGEBOX_TYPE : unsigned {
    NU_MB_OK = 0x0,
    NU_MB_OKCANCEL = 0x1,
    NU_MB_ABORTRETRYIGNORE = 0x2,
    NU_MB_YESNOCANCEL = 0x3,
    NU_MB_YESNO = 0x4,
    NU_MB_RETRYCANCEL = 0x5,
    NU_MB_CANCELTRYCONTINUE = 0x6,
    NU_MB_ICONERROR = 0x10,
    NU_MB_ICONQUESTION = 0x20,
    NU_MB_ICONWARNING = 0x30,
    NU_MB_ICONINFORMATION = 0x40,
    NU_MB_DEFBUTTON2 = 0x100,
    NU_MB_DEFBUTTON3 = 0x200
};
enum NU_MESSAGEBOX_RESULT : int {
    NU_IDOK = 1,
    NU_IDCANCEL = 2,
    NU_IDABORT = 3,
    NU_IDRETRY = 4,
    NU_IDIGNORE = 5,
    NU_IDYES = 6,
    NU_IDNO = 7,
    NU_IDTRYAGAIN = 10,
    NU_IDCONTINUE = 11
};

// Text and caption are Windows-1252. Without a screen the box is not shown:
// the caption and text go to standard error and the default button is the
// answer. 0 for an unknown window or type.
int NuMessageBox(void* window, const char* text, const char* caption, unsigned type);

// Adds 1 to the cursor's display counter when show is nonzero, takes 1
// otherwise, and returns the new counter; the cursor shows from 0 up.
int NuShowCursor(int show);
