#pragma once
// The message queue of the process: one queue, for the thread that pumps
// it, fed by the event pump (the system's events) and by posted messages.
// Messages are for windows made from a class and are handled by their
// class procedure. Everything stays inside the process.
#include "OxWindowMessages.h"

namespace OxPlatform {

// The next message for any window, taken off the queue when remove is set;
// false at once when none waits. After PostQuitMessage, Quit comes once
// every message before it is taken.
bool PeekWindowMessage(WindowMessage& message, bool remove);
// Waits for the next message and takes it; false when it is Quit.
bool GetWindowMessage(WindowMessage& message);

// Queues a message for a window made from a class, or for no window (null);
// any thread may post. False for another window or when the event system
// cannot start.
bool PostWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Quit, with the exit code as its wParam, once no other message waits.
void PostQuitMessage(int exitCode);

// Calls the window's class procedure at once and answers its result; 0 for
// a window not made from a class.
intptr_t SendWindowMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Hands a message taken from the queue to its window's procedure.
intptr_t DispatchWindowMessage(const WindowMessage& message);

// What a procedure passes on: NonClientCreate accepts (1), Close destroys
// the window, every other message answers 0.
intptr_t DefaultWindowProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace OxPlatform
