#pragma once
// Window, extended-window and class styles, with the Win32 bit values, and
// the outer size a style gives a client area.
#include "OxWindow.h"

#include <cstdint>

namespace OxPlatform {

namespace WindowStyle {
constexpr uint32_t Popup = 0x80000000;
constexpr uint32_t Child = 0x40000000;
constexpr uint32_t Visible = 0x10000000;
constexpr uint32_t Caption = 0x00C00000;
constexpr uint32_t SystemMenu = 0x00080000;
constexpr uint32_t SizingBorder = 0x00040000;
constexpr uint32_t MinimizeBox = 0x00020000;
constexpr uint32_t MaximizeBox = 0x00010000;
} // namespace WindowStyle

namespace WindowExtendedStyle {
constexpr uint32_t Topmost = 0x00000008;
} // namespace WindowExtendedStyle

namespace WindowClassStyle {
constexpr uint32_t VerticalRedraw = 0x0001;
constexpr uint32_t HorizontalRedraw = 0x0002;
constexpr uint32_t DoubleClicks = 0x0008;
} // namespace WindowClassStyle

// How a top-level window of that style shows: framed when it has a caption
// or is not a popup, resizable with a sizing border, visible with Visible.
TopLevelStyle TopLevelStyleOf(uint32_t style);

// The frame of a top-level window is the window manager's and is not known
// before the window shows, so sizes given to windows are client sizes and
// the rectangle stays as it is, whatever the style.
bool AdjustWindowRectangle(WindowRectangle& rectangle, uint32_t style, bool hasMenu);

} // namespace OxPlatform
