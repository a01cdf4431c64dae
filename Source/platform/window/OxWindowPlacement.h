#pragma once
// Changing the style of a window made from a class, and placing it in the
// stacking order and on the screen, with the Win32 flag values.
//
// A top-level window without a frame that is put in the topmost band over
// the whole of a display's bounds shows full screen on that display, as
// the desktop treats such a window; it leaves full screen when it is taken
// out of the topmost band, takes a frame, or is placed elsewhere. The
// topmost band is the window manager's always-on-top state.
#include <cstdint>

namespace OxPlatform {

enum class WindowBand { Top, Topmost, NotTopmost };

namespace WindowPlacementFlag {
constexpr uint32_t NoSize = 0x0001;
constexpr uint32_t NoMove = 0x0002;
constexpr uint32_t NoZOrder = 0x0004;
constexpr uint32_t FrameChanged = 0x0020;
constexpr uint32_t ShowWindow = 0x0040;
constexpr uint32_t NoOwnerZOrder = 0x0200;
} // namespace WindowPlacementFlag

// The frame and the sizing border of a top-level window follow the style
// at once. False for a window not made from a class.
bool SetWindowStyle(void* window, uint32_t style);
bool GetWindowStyles(void* window, uint32_t& style, uint32_t& extendedStyle);

// The rectangle is the outer one: screen coordinates for a top-level
// window, the parent's client coordinates for a child. The band is
// ignored with NoZOrder. False for a window not made from a class.
bool SetWindowPlacement(void* window, WindowBand band, int x, int y, int width, int height, uint32_t flags);

} // namespace OxPlatform
