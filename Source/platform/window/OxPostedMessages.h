#pragma once
// Posted messages travel through SDL's event queue as user events of one
// registered type (the window's record id, the number, wParam and lParam),
// so that they keep their order among the system's events, can be posted
// from any thread and wake a waiting queue.
#include "OxWindowMessages.h"

union SDL_Event;

namespace OxPlatform {

// False when the event system cannot start or the window (not null) was
// not made from a class.
bool PostMessageEvent(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
enum class PostedEvent { Other, Message, WindowGone };
// Whether the event is a posted message, and the message it carries.
PostedEvent DecodePostedMessage(const SDL_Event& event, WindowMessage& message);

} // namespace OxPlatform
