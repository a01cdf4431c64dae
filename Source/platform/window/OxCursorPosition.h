#pragma once
// The cursor's position on the screen and moving it there.

namespace OxPlatform {

// Where the video driver can tell the position anywhere on the screen (X11)
// it is asked; elsewhere it is read while the pointer is over one of our
// windows, and otherwise it is the last position known or set.
bool GetCursorPosition(int& x, int& y);

// Over one of our windows the pointer is warped inside that window, so that
// the motion SDL reports comes from its own window; elsewhere it is warped
// on the whole screen where the driver can. The position is kept either way.
bool SetCursorPosition(int x, int y);

} // namespace OxPlatform
