#pragma once
// Which of our windows has the keyboard focus.

namespace OxPlatform {

// True when the window, or the top-level window it lies in, has the
// keyboard focus. Drivers without focus (offscreen, dummy) never give it.
bool HasKeyboardFocus(void* window);

} // namespace OxPlatform
