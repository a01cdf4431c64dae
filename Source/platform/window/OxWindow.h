#pragma once
// Windows of our own around SDL windows. A top-level window owns an SDL
// window; SDL has no child windows, so a child is a region of its parent's
// client area, placed in its parent's client coordinates. The parent
// relation is recorded for both kinds: a top-level window given a parent
// stays where it is on the screen.
//
// Handles are opaque; every call checks that the handle names a live window
// of ours and fails otherwise.

namespace OxPlatform {

struct WindowRectangle {
    int left;
    int top;
    int right;
    int bottom;
};

// How a top-level window shows: at once or hidden until shown, with or
// without the window manager's frame, resizable by the user or not.
struct TopLevelStyle {
    bool visible = true;
    bool framed = true;
    bool resizable = true;
};

void* CreateTopLevelWindow(const char* utf8Title, int x, int y, int clientWidth, int clientHeight);
void* CreateTopLevelWindow(const char* utf8Title, int x, int y, int clientWidth, int clientHeight,
                           const TopLevelStyle& style);
void* CreateChildWindow(void* parent, int x, int y, int width, int height);
// Destroys the window and every window below it.
bool DestroyWindow(void* window);
// Told of every window about to be destroyed, a window before the windows
// below it; one observer for the process, null for none.
void SetWindowDestroyObserver(void (*observer)(void* window));
bool IsWindow(void* window);

bool GetClientRectangle(void* window, WindowRectangle& rectangle);
bool GetWindowRectangle(void* window, WindowRectangle& rectangle);
bool ClientToScreen(void* window, int& x, int& y);
bool ScreenToClient(void* window, int& x, int& y);
// The outer rectangle: screen coordinates for a top-level window, the
// parent's client coordinates for a child. Negative sizes count as 0.
bool MoveWindow(void* window, int x, int y, int width, int height, bool repaint);

void* GetParent(void* window);
// Null, and nothing changes, for an unknown window or when the new parent
// is the window itself or lies below it.
void* SetParent(void* child, void* newParent, bool& succeeded);
// The deepest of our windows that shows the screen point, or null.
void* WindowFromPoint(int x, int y);

// The SDL window that shows this window (its own, or its top-level
// ancestor's), or null.
void* NativeWindowOf(void* window);

} // namespace OxPlatform
