#pragma once
// The video subsystem that windows, cursors and screen queries stand on.

namespace OxPlatform {

// Starts the video subsystem on first use; it then stays up for the
// process. False when no video driver can start.
bool EnsureVideo();
bool IsVideoRunning();

// Vertical dots per inch of the main screen, rounded; 96 when the driver
// does not know it.
int ScreenVerticalDpi();

} // namespace OxPlatform
