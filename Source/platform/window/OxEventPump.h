#pragma once
// The one pump of SDL's event queue: every event is taken from SDL and
// turned into the messages of the windows made from a class, in SDL's
// order. Keyboard, mouse and joystick input is also read by watchers of
// SDL's queue (the input manager), which see every event as it is queued;
// the pump makes messages only of:
//   window moved, resized, exposed and closed: Move, Size, Paint, Close;
//   the first window of the process gaining the keyboard focus and the last
//   losing it: ActivateApplication (wParam 1 or 0) to every top-level window;
//   mouse motion: SetCursor to the window under the pointer;
//   the left button: LeftButtonDown, or LeftButtonDoubleClick for every
//   second click when the window's class has DoubleClicks;
//   a key pressed with Alt held: SystemKeyDown with the virtual-key code;
//   posted messages, as they were posted;
//   the system's request to quit (SIGINT, SIGTERM, the session): Close to
//   every top-level window.
#include "OxWindowMessages.h"

#include <deque>

namespace OxPlatform {

void PumpEvents(std::deque<WindowMessage>& messages);

// The Win32 virtual-key code of an SDL key code, 0 for a key without one.
uint32_t VirtualKeyOfKeycode(int keycode);

} // namespace OxPlatform
