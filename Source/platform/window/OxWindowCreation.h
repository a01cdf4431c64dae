#pragma once
// Windows made from a registered class. A window with the child style is a
// region of its parent; any other is a top-level window, hidden until
// shown unless its style has Visible. The class procedure hears
// NonClientCreate (creation fails when it answers 0), Create (fails on
// -1) and GetMinMaxInfo before the creation returns, and Destroy when the
// window goes, by whichever call.
#include <cstdint>

namespace OxPlatform {

// Null for an unknown class, a child without a parent or a refused creation.
void* CreateWindowOfClass(uint32_t extendedStyle, const char* className, const char* utf8Title, uint32_t style,
                          int x, int y, int width, int height, void* parent, void* createParameter);
// Destroys the window and the windows below it. False for a window not
// made from a class, or one whose destruction has begun already.
bool DestroyWindowOfClass(void* window);

// Shows or hides a top-level window; children show with their parent.
bool ShowWindowOfClass(void* window, bool show);
// Raises the window's top-level window and gives it the keyboard focus.
bool FocusWindow(void* window);

// The size of the primary screen in pixels.
bool PrimaryScreenSize(int& width, int& height);

} // namespace OxPlatform
