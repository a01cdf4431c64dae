#pragma once
// The mouse cursor: the display counter and the system cursors.

namespace OxPlatform {

enum class SystemCursor { Arrow, Wait, SizeAll };

// Adds 1 (show) or takes 1 from the display counter and returns its new
// value; the cursor shows while the counter is 0 or more.
int ChangeCursorCounter(bool show);

// Makes the system cursor current unless it already is. False when the
// driver has no such cursor.
bool SetSystemCursor(SystemCursor cursor);

} // namespace OxPlatform
