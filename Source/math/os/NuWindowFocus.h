#pragma once
// The window that receives the keyboard.

// 1 when the window, or the top-level window it lies in, has the keyboard
// focus; 0 otherwise and for a handle that names no live window.
int NuHasKeyboardFocus(void* window);
