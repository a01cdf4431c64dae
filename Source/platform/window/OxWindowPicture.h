#pragma once
// A 32-bit picture put on a window's client area, as a device-independent
// bitmap is set to a window's device: pixels blue, green, red and a byte
// left unused, rows from top to bottom, drawn at once.
#include <cstdint>

namespace OxPlatform {

// Draws the picture with its top-left corner at (x, y) of the client area,
// the rest of the area black. False for a window that shows nowhere or a
// picture without pixels.
bool DrawWindowPicture(void* window, int x, int y, const uint8_t* pixels, int width, int height);

} // namespace OxPlatform
